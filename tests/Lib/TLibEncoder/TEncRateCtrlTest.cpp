// The sequence and GOP levels of the rate controller: budgets, hierarchy levels and bit
// ratios, the GOP lambda solver and the CPB model.
#include "TLibEncoder/TEncRateCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Runs the rate controller from set-up to single pictures and compares what its getters report
// with numbers worked out by hand. Set-up fixes the bits of the run, the hierarchy levels and the
// bit ratios; opening a GOP then derives its budget from what the sequence has left, so bits
// booked on the sequence beforehand shape that budget. The CPB tests swap the default buffer for
// one with small round figures. Each table row builds its own controller or sequence object, so no
// row depends on the state another one leaves.
constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;

// GOP entries with the given POC offsets; the listed reference flags (all when empty).
std::vector<GOPEntry> gopList(const std::vector<int>& pocs, const std::vector<bool>& reference = {})
{
  std::vector<GOPEntry> list(pocs.size());
  for (size_t i = 0; i < pocs.size(); i++)
  {
    list[i].m_pocOffset = pocs[i];
    // An empty flag list marks every entry as a reference. A list that is given must have a flag
    // for each POC, since it is indexed by the same i.
    list[i].m_isReference = reference.empty() || reference[i];
  }
  return list;
}

// A controller with one picture per GOP at 30 pictures per second, without hierarchical bits. The
// bit rate sets the share of a picture: 300000 gives 10000 bits, 3000 gives 100.
void setUpIntra(TEncRateCtrl& rc, int frames, int bitrate, bool separateModel = false)
{
  const std::vector<GOPEntry> gop = gopList({1});
  rc.setUp(frames, bitrate, 30, 1, WIDTH, HEIGHT, 64, 64, 0, separateModel, gop);
}
} // namespace

// The learning rates are chosen by bits per pixel. 1000000 / 30 over 99840 pixels is 0.334 and
// gets 0.2 and 0.1; 4000 bits over the same area is 0.04 and gets 0.05 and 0.025; 200000 bits is
// 2.0 and gets 0.4 and 0.2. The beta rate is half the alpha rate in each row.
TEST(TEncRateCtrlSeqTest, SequenceBudgetAndLearningRatesFollowTheTarget)
{
  struct Case
  {
    int frames, bitrate, frameRate, width, height, ctu;
    int64_t targetBits;
    // CTU counts round up in both directions: 1920x1080 in 64x64 CTUs is 30 x 17 = 510, the last
    // row being only 56 lines high.
    int averageBits, numberOfLCU;
    double alphaUpdate, betaUpdate;
  };
  const Case cases[] = {
      // Two seconds: twice the bit rate; 1e6 / 30 truncated per picture.
      {60, 1000000, 30, 416, 240, 64, 2000000, 33333, 28, 0.2, 0.1},
      {10, 100000, 25, 416, 240, 32, 40000, 4000, 104, 0.05, 0.025},
      // 50000 x 7 / 30 truncated; partial CTUs at the right and bottom count.
      {7, 50000, 30, 1920, 1080, 64, 11666, 1666, 510, 0.01, 0.005},
      {3, 6000000, 30, 416, 240, 16, 600000, 200000, 390, 0.4, 0.2},
      // Exactly 0.2 bits per pixel is not below 0.2.
      {1, 2000, 1, 100, 100, 64, 2000, 2000, 4, 0.2, 0.1},
      // Products that exceed 32 bits.
      {100000, 100000000, 30, 416, 240, 64, 333333333333, 3333333, 28, 0.4, 0.2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.bitrate);
    TEncRateCtrlSeq seq;
    seq.setUp(c.frames, c.bitrate, c.frameRate, 1, c.width, c.height, c.ctu, c.ctu, 3, false, 0);
    EXPECT_EQ(seq.getTargetBits(), c.targetBits);
    EXPECT_EQ(seq.getBitsLeft(), c.targetBits);
    EXPECT_EQ(seq.getAverageBits(), c.averageBits);
    EXPECT_EQ(seq.getNumberOfLCU(), c.numberOfLCU);
    EXPECT_EQ(seq.getNumPixel(), c.width * c.height);
    EXPECT_EQ(seq.getFramesLeft(), c.frames);
    EXPECT_DOUBLE_EQ(seq.getAlphaUpdate(), c.alphaUpdate);
    EXPECT_DOUBLE_EQ(seq.getBetaUpdate(), c.betaUpdate);
  }
}

// Level 0 holds the intra model, whose beta is positive, and the levels above it share the inter
// model with its negative beta. The loop runs to getNumberOfLevel(), so it follows the level count
// if that changes.
TEST(TEncRateCtrlSeqTest, InitialModelsSplitIntraFromInterLevelsAndLeftAverageShrinks)
{
  TEncRateCtrl rc;
  setUpIntra(rc, 10, 300000, true);
  TEncRateCtrlSeq& seq = *rc.getRCSeq();
  EXPECT_DOUBLE_EQ(seq.getPicPara(0).m_alpha, 6.7542);
  EXPECT_DOUBLE_EQ(seq.getPicPara(0).m_beta, 1.786);
  for (int level = 1; level < seq.getNumberOfLevel(); level++)
  {
    EXPECT_DOUBLE_EQ(seq.getPicPara(level).m_alpha, 3.2003);
    EXPECT_DOUBLE_EQ(seq.getPicPara(level).m_beta, -1.367);
  }
  // The CTU-separate model starts from the level's model in every CTU.
  EXPECT_DOUBLE_EQ(seq.getLCUPara(0, 27).m_alpha, 6.7542);
  EXPECT_DOUBLE_EQ(seq.getLCUPara(2, 0).m_beta, -1.367);

  EXPECT_EQ(seq.getLeftAverageBits(), 10000);
  // The picture costs 4000 bits more than its share of 10000, and the pictures still to come pay
  // for it: 86000 / 9 = 9555.6, truncated.
  seq.updateAfterPicture(14000);
  EXPECT_EQ(seq.getFramesLeft(), 9);
  EXPECT_EQ(seq.getBitsLeft(), 86000);
  EXPECT_EQ(seq.getLeftAverageBits(), 9555);
}

TEST(TEncRateCtrlTest, HierarchyLevelsAndBitRatiosFollowTheGopStructure)
{
  const std::vector<int> lowDelay4 = {1, 2, 3, 4};
  const std::vector<int> randomAccess8 = {8, 4, 2, 1, 3, 6, 5, 7};
  const std::vector<bool> randomAccess8Refs = {true, true, true, false, false, true, false, false};
  std::vector<int> lowDelay16(16);
  for (int i = 0; i < 16; i++)
  {
    lowDelay16[size_t(i)] = i + 1;
  }
  struct Case
  {
    const char* name;
    std::vector<int> pocs;
    std::vector<bool> refs;
    // 0 asks for flat ratios, 1 for the fixed hierarchical ones and 2 for adaptive ones. With 0
    // the low-delay ratios depend only on the reference flag: 10 for a reference picture, 2 for
    // the others.
    int keepHierBits;
    int bitrate; // 30 fps, 416x240
    // In the rows with a hierarchy this is log2 of the GOP size plus 3: 5, 6 and 7 for GOPs of 4,
    // 8 and 16. The flat low-delay GOP of 4 stays at 3.
    int numberOfLevel;
    std::vector<int> ratios;
    std::vector<int> levels;
    // Nonzero only when adaptive ratios are asked for: 1 for the low-delay GOP of 4, 2 for the
    // random-access GOP of 8.
    int adaptiveBits;
    bool unsupportedMessage;
  };
  const Case cases[] = {
      {"all intra", {1}, {}, 0, 1000000, 3, {10}, {1}, 0, false},
      {"low delay, flat", lowDelay4, {true, true, false, true}, 0, 1000000, 3, {10, 10, 2, 10}, {1, 1, 2, 1}, 0, false},
      // bpp 0.334: last ratio 6.
      {"low delay, fixed ratios", lowDelay4, {}, 1, 1000000, 5, {2, 3, 2, 6}, {3, 2, 3, 1}, 0, false},
      // bpp 0.06: last ratio 12.
      {"low delay, adaptive", lowDelay4, {}, 2, 180000, 5, {2, 3, 2, 12}, {3, 2, 3, 1}, 1, false},
      // Not low delay: always four levels of hierarchy.
      {"random access, flat",
       randomAccess8,
       randomAccess8Refs,
       0,
       1000000,
       6,
       {10, 10, 10, 2, 2, 10, 2, 2},
       {1, 2, 3, 4, 4, 3, 4, 4},
       0,
       false},
      // bpp 0.15: ratios 20 and 6.
      {"random access, adaptive",
       randomAccess8,
       randomAccess8Refs,
       2,
       450000,
       6,
       {20, 6, 4, 1, 1, 4, 1, 1},
       {1, 2, 3, 4, 4, 3, 4, 4},
       2,
       false},
      {"unsupported structure",
       lowDelay16,
       {},
       1,
       1000000,
       7,
       std::vector<int>(16, 10),
       std::vector<int>(16, 1),
       0,
       true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::vector<GOPEntry> gop = gopList(c.pocs, c.refs);
    TEncRateCtrl rc;
    // The capture has to start before setUp, which prints the message about an unsupported
    // structure. Such a structure still gets usable values: ratio 10 and level 1 at every
    // position.
    testing::internal::CaptureStdout();
    rc.setUp(32, c.bitrate, 30, int(c.pocs.size()), WIDTH, HEIGHT, 64, 64, c.keepHierBits, false, gop);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("hierarchical bit allocation is not support") != std::string::npos, c.unsupportedMessage) << out;
    const TEncRateCtrlSeq& seq = *rc.getRCSeq();
    EXPECT_EQ(seq.getNumberOfLevel(), c.numberOfLevel);
    EXPECT_EQ(seq.getAdaptiveBits(), c.adaptiveBits);
    for (size_t i = 0; i < c.pocs.size(); i++)
    {
      EXPECT_EQ(seq.getBitRatio(int(i)), c.ratios[i]) << "position " << i;
      EXPECT_EQ(seq.getGOPID2Level(int(i)), c.levels[i]) << "position " << i;
    }
    // CPB defaults: half a second of the target rate.
    EXPECT_FALSE(rc.getCpbSaturationEnabled());
    EXPECT_EQ(rc.getCpbSize(), c.bitrate);
    EXPECT_EQ(rc.getCpbState(), c.bitrate / 2);
    EXPECT_EQ(rc.getBufferingRate(), c.bitrate / 30);
  }
}

// The target per picture is (bits left - average x (pictures left - window)) / window. A fresh
// sequence gives (1000000 - 10000 x 60) / 40 = 10000. With ten pictures left the window shrinks to
// 10, so the second term vanishes and 10000 / 10 = 1000 remains.
TEST(TEncRateCtrlGOPTest, GopBudgetSpreadsTheRemainderOverAtMostFortyPictures)
{
  // 1e6 bits over 100 pictures: 10000 on average.
  struct Case
  {
    const char* name;
    int picturesCoded;
    // 90 pictures of 11090 bits use 998100 and leave 1900, which is 190 for each of the last ten;
    // the expected 200 is the lower limit of the GOP target.
    int bitsPerCodedPicture;
    int numPic;
    int expectedTarget;
  };
  const Case cases[] = {
      {"fresh sequence", 0, 0, 1, 10000},
      // 10 left with 10000 bits: the window is 10, not 40 (which would give 7750).
      {"end of the run", 90, 11000, 1, 1000},
      {"overspent end of the run", 90, 11090, 1, 200},
      {"group of four", 0, 0, 4, 40000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::vector<GOPEntry> gop = gopList({1, 2, 3, 4});
    TEncRateCtrl rc;
    rc.setUp(100, 300000, 30, 4, WIDTH, HEIGHT, 64, 64, 0, false, gop);
    for (int i = 0; i < c.picturesCoded; i++)
    {
      // Booked on the sequence alone, before any GOP is open, because startGOP reads the remaining
      // bits and pictures when it sets the budget.
      rc.getRCSeq()->updateAfterPicture(c.bitsPerCodedPicture);
    }
    rc.startGOP(c.numPic);
    const TEncRateCtrlGOP& gopLevel = *rc.getRCGOP();
    EXPECT_EQ(gopLevel.getTargetBits(), c.expectedTarget);
    EXPECT_EQ(gopLevel.getBitsLeft(), c.expectedTarget);
    EXPECT_EQ(gopLevel.getPicLeft(), c.numPic);
    rc.endGOP();
  }
}

// The ratios add up to 17, and each share is truncated on its own: 40000 x 2 / 17 = 4705.9 becomes
// 4705. The four targets therefore add up to 39997, not 40000.
TEST(TEncRateCtrlGOPTest, PositionTargetsFollowTheBitRatiosAndShrinkPerPicture)
{
  const std::vector<GOPEntry> gop = gopList({1, 2, 3, 4});
  TEncRateCtrl rc;
  rc.setUp(100, 300000, 30, 4, WIDTH, HEIGHT, 64, 64, 1, false, gop);
  // Ratios {2, 3, 2, 10} at bpp 0.10016 share 40000 bits.
  rc.startGOP(4);
  TEncRateCtrlGOP& gopLevel = *rc.getRCGOP();
  EXPECT_EQ(gopLevel.getTargetBitInGOP(0), 4705);
  EXPECT_EQ(gopLevel.getTargetBitInGOP(1), 7058);
  EXPECT_EQ(gopLevel.getTargetBitInGOP(2), 4705);
  EXPECT_EQ(gopLevel.getTargetBitInGOP(3), 23529);
  // The GOP is charged with the bits really spent, 5000, and not with the 4705 planned for
  // position 0.
  gopLevel.updateAfterPicture(5000);
  EXPECT_EQ(gopLevel.getBitsLeft(), 35000);
  EXPECT_EQ(gopLevel.getPicLeft(), 3);
}

// The term is the inter model lambda = 3.2003 x R^-1.367 turned round to give the rate for a
// lambda. A target of 0.05 bits per pixel leads to a lambda of about 192, and the result has to
// lie within 0.2 % of it.
TEST(TEncRateCtrlGOPTest, LambdaSolverMeetsTheTargetRateWithinItsRange)
{
  // One term: A x lambda^B = T has the solution (T / A)^(1 / B).
  const std::vector<double> eqA = {std::pow(1.0 / 3.2003, 1.0 / -1.367)};
  const std::vector<double> eqB = {1.0 / -1.367};
  for (double target : {0.01, 0.05, 0.2})
  {
    SCOPED_TRACE(target);
    const double exact = std::pow(target / eqA[0], 1.0 / eqB[0]);
    EXPECT_NEAR(TEncRateCtrlGOP::solveGOPLambda(eqA, eqB, target), exact, exact * 0.002);
  }
  // Rates no lambda in [0.1, 10000] reaches end at the range's ends.
  EXPECT_NEAR(TEncRateCtrlGOP::solveGOPLambda(eqA, eqB, 1e6), 0.1, 0.01);
  // The rate falls as lambda grows: this term gives about 12.6 at lambda 0.1 and about 0.0028 at
  // 10000. A target of 1e6 therefore ends at the lower limit and 1e-9 at the upper one.
  EXPECT_NEAR(TEncRateCtrlGOP::solveGOPLambda(eqA, eqB, 1e-9), 10000.0, 1.0);
}

TEST(TEncRateCtrlGOPTest, AdaptiveRatiosShareTheGopBudgetByTheLastLambda)
{
  const std::vector<GOPEntry> gop = gopList({1, 2, 3, 4});
  TEncRateCtrl rc;
  rc.setUp(100, 300000, 30, 4, WIDTH, HEIGHT, 64, 64, 2, false, gop);
  TEncRateCtrlSeq& seq = *rc.getRCSeq();
  // Set between setUp and startGOP, so that the new GOP finds a lambda to compute its ratios from.
  seq.setLastLambda(50.0);
  rc.startGOP(4);
  // r = 0.725 ln 50 + 0.5793; the inter levels share one model, so the ratios go as
  // {1.3 r, r, 1.3 r, 1}^(1 / beta) and add up to the GOP's bits.
  const double r = 0.725 * std::log(50.0) + 0.5793;
  const double exponent = 1.0 / -1.367;
  // With r about 3.42 the weights are about 0.336, 0.407, 0.336 and 1, which share the 40000 bits
  // as roughly 6465, 7833, 6465 and 19237. In this mode the ratios are bit counts and no longer
  // small numbers such as 2 or 10.
  const double weights[4] = {std::pow(1.3 * r, exponent), std::pow(r, exponent), std::pow(1.3 * r, exponent), 1.0};
  const double scale = 40000.0 / (weights[0] + weights[1] + weights[2] + weights[3]);
  int sum = 0;
  for (int i = 0; i < 4; i++)
  {
    EXPECT_NEAR(seq.getBitRatio(i), weights[i] * scale, 40000 * 0.003) << "position " << i;
    sum += seq.getBitRatio(i);
  }
  EXPECT_NEAR(sum, 40000, 40000 * 0.003);
}

// The picture's bits leave the CPB first and the refill of 100 follows. Underflow is judged
// between the two steps: 950 - 1000 is below zero and gives -1, although the state ends at 50.
// Overflow is judged after the refill, gives 0 and leaves the state unclipped at 1040; exactly
// 1000 still fits and gives 1.
TEST(TEncRateCtrlTest, CpbModelReportsOverflowAndUnderflow)
{
  struct Case
  {
    int bits;
    int result;
    int stateAfter;
  };
  // Size 1000, 100 bits per picture, 950 bits in the CPB.
  const Case cases[] = {{10, 0, 1040}, {1000, -1, 50}, {100, 1, 950}, {960, -1, 90}, {50, 1, 1000}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bits);
    TEncRateCtrl rc;
    setUpIntra(rc, 10, 3000);
    testing::internal::CaptureStdout();
    // Replaces the defaults from setUpIntra, a size of 3000 with 1500 bits in it.
    rc.setUpBufferModel(1000, 100, 1, 0.95);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nHRD - [Initial CPB state    950] [CPB Size   1000] [Buffering Rate    100]\n");
    EXPECT_TRUE(rc.getCpbSaturationEnabled());
    EXPECT_EQ(rc.updateBufferFullness(c.bits), c.result);
    EXPECT_EQ(rc.getCpbState(), c.stateAfter);
  }
}

// A tenth of the size is 214748364.7, which single precision rounds to a multiple of 16, hence
// 214748368 in the expected budget. Staying below nine tenths would call for more bits than that
// budget allows, so the limit against underflow wins.
TEST(TEncRateCtrlTest, CpbModelOfTheLargestSizeDoesNotOverflow)
{
  TEncRateCtrl rc;
  setUpIntra(rc, 10, 3000);
  testing::internal::CaptureStdout();
  rc.setUpBufferModel(2147483647u, 2147483647u, 1, 1.0);
  testing::internal::GetCapturedStdout();
  // Full after the refill: the picture may spend all but the lower tenth (single precision).
  EXPECT_EQ(rc.clipTargetBitsToCpb(100, true), 2147483647 - 214748368);
  EXPECT_EQ(rc.updateBufferFullness(0), 0);
  // Clipping has left the state alone. The refill doubles it to 4294967294, which needs a state
  // wider than 32 bits.
  EXPECT_EQ(rc.getCpbState(), int64_t{2} * 2147483647);
}

// A budget is raised until the CPB stays at or below nine tenths after the refill and lowered
// until a tenth remains before it. For 950 bits that allows 150 to 850, and 500 passes unchanged.
TEST(TEncRateCtrlTest, CpbBoundsClipThePictureBudget)
{
  struct Case
  {
    double fullness;
    int estimatedBits;
    // With 150 bits in the CPB only 50 may be spent, and the flag raises this to 200. The floor
    // belongs to the limit against underflow alone: the first row has the flag set and still
    // expects 150.
    bool underflowFloor;
    int expected;
  };
  const Case cases[] = {
      // 950 + 100 - 100 would leave the CPB above 900: spend at least 150.
      {0.95, 100, true, 150},
      {0.95, 500, true, 500},
      // 950 - 900 would leave it below 100.
      {0.95, 900, true, 850},
      {0.15, 100, true, 200},
      {0.15, 100, false, 50},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.fullness << " " << c.estimatedBits);
    TEncRateCtrl rc;
    setUpIntra(rc, 10, 3000);
    testing::internal::CaptureStdout();
    rc.setUpBufferModel(1000, 100, 1, c.fullness);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc.clipTargetBitsToCpb(c.estimatedBits, c.underflowFloor), c.expected);
  }
}

// The header bits serve as a running number from 0 to 33. After 34 pictures the one numbered 0 has
// dropped out, so the front is 1 and the back is 33.
TEST(TEncRateCtrlTest, RecentPictureListKeepsTheLast33)
{
  TEncRateCtrl rc;
  setUpIntra(rc, 100, 300000);
  rc.startGOP(1);
  for (int i = 0; i < 34; i++)
  {
    rc.startPicture(0);
    rc.getRCPic()->updateModelAfterPicture(i, 10000, 30.0, 50.0, I_SLICE);
    rc.addPictureToList();
  }
  ASSERT_EQ(rc.getPicList().size(), 33u);
  EXPECT_EQ(rc.getPicList().front()->getPicActualHeaderBits(), 1);
  EXPECT_EQ(rc.getPicList().back()->getPicActualHeaderBits(), 33);
}
