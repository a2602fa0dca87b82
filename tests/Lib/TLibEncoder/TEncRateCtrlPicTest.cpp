// The picture and CTU levels of the rate controller: budgets, lambda and QP with their
// clipping against earlier pictures and CTUs, the intra variants, and the model updates against
// hand-computed values.
#include "TLibEncoder/TEncRateCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
constexpr int PIXELS = WIDTH * HEIGHT;
constexpr int CTUS = 28; // 7 x 4 CTUs of 64x64, the last column 32 wide, the last row 48 high

// A controller over a low-delay GOP of 4 with hierarchical levels {3, 2, 3, 1}, its GOP open.
struct RateControlFixture
{
  TEncRateCtrl rc;

  explicit RateControlFixture(bool separateModel = false, int frames = 100)
  {
    std::vector<GOPEntry> gop(4);
    for (int i = 0; i < 4; i++)
    {
      gop[size_t(i)].m_pocOffset = i + 1;
      gop[size_t(i)].m_isReference = true;
    }
    rc.setUp(frames, 300000, 30, 4, WIDTH, HEIGHT, 64, 64, 1, separateModel, gop);
    rc.startGOP(4);
  }
  // A coded picture of the level with the given results, added to the recent pictures.
  void addCodedPicture(int level, double averageQP, double lambda, int headerBits = 0)
  {
    rc.startPicture(level);
    rc.getRCPic()->updateModelAfterPicture(headerBits, 20000, averageQP, lambda, level == 0 ? I_SLICE : B_SLICE);
    rc.addPictureToList();
  }
  TEncRateCtrlPic& start(int level)
  {
    rc.startPicture(level);
    return *rc.getRCPic();
  }
};
} // namespace

TEST(TEncRateCtrlPicTest, LambdaToQPRoundsTheFittedLine)
{
  const std::pair<double, int> cases[] = {{100.0, 33}, {1.0, 14}, {0.1, 4}, {10000.0, 52}, {50.0, 30}};
  for (const auto& [lambda, qp] : cases)
  {
    EXPECT_EQ(TEncRateCtrlPic::lambdaToQP(lambda), qp) << lambda;
  }
}

TEST(TEncRateCtrlPicTest, SetUpGivesEdgeCtusTheirPixelsAndReservesHeaderBits)
{
  RateControlFixture f;
  f.addCodedPicture(1, 30.0, 50.0, 100);
  f.addCodedPicture(2, 30.0, 50.0, 999);
  f.addCodedPicture(1, 30.0, 50.0, 201);
  TEncRateCtrlPic& pic = f.start(1);
  EXPECT_EQ(pic.getNumberOfLCU(), CTUS);
  EXPECT_EQ(pic.getLCU(0).m_numberOfPixel, 64 * 64);
  EXPECT_EQ(pic.getLCU(6).m_numberOfPixel, 32 * 64);
  EXPECT_EQ(pic.getLCU(21).m_numberOfPixel, 64 * 48);
  EXPECT_EQ(pic.getLCU(27).m_numberOfPixel, 32 * 48);
  EXPECT_DOUBLE_EQ(pic.getLCU(3).m_bitWeight, 1.0);
  EXPECT_EQ(pic.getLCULeft(), CTUS);
  EXPECT_EQ(pic.getPixelsLeft(), PIXELS);
  // Header estimate: the level-1 pictures' average, (100 + 201) / 2.
  EXPECT_EQ(pic.getEstHeaderBits(), 150);
  EXPECT_EQ(pic.getBitsLeft(), pic.getTargetBits() - 150);
  EXPECT_DOUBLE_EQ(pic.getEstLambda(), 100.0);
}

TEST(TEncRateCtrlPicTest, PictureTargetBlendsTheGopPlanWithWhatIsLeft)
{
  // 40000 bits for the GOP, ratios {2, 3, 2, 10}: plan 4705 for position 0.
  RateControlFixture f;
  EXPECT_EQ(f.start(3).getTargetBits(), 4705);
  // After an overspent first picture: left 30000 over ratios {3, 2, 10} gives 6000 for
  // position 1, blended as 0.9 x 7058 + 0.1 x 6000.
  f.rc.getRCGOP()->updateAfterPicture(10000);
  EXPECT_EQ(f.start(2).getTargetBits(), int(0.9 * 7058 + (1.0 - 0.9) * 6000));

  // Near the end of the run the plan is not used: 40000 over 4 frames, 4 pictures left.
  RateControlFixture end(false, 4);
  end.rc.getRCGOP()->updateAfterPicture(39950);
  EXPECT_EQ(end.start(2).getTargetBits(), 100) << "at least 100 bits";
}

TEST(TEncRateCtrlPicTest, PictureQPStaysNearEarlierPictures)
{
  struct Case
  {
    const char* name;
    std::vector<std::pair<int, double>> previous; // level and average QP, oldest first
    double lambda;
    int expected;
  };
  const Case cases[] = {
      {"first picture: unclipped", {}, 10000.0, 52},
      {"first picture: unclipped, low", {}, 0.1, 4},
      {"same level at 30: high", {{1, 30.0}}, 10000.0, 33},
      {"same level at 30: low", {{1, 30.0}}, 0.1, 27},
      {"last picture at 40: high", {{2, 40.0}}, 10000.0, 50},
      {"last picture at 40: low", {{2, 40.0}}, 0.1, 30},
      {"same level at 30, last at 40", {{1, 30.0}, {2, 40.0}}, 0.1, 30},
      {"same level at 30, last at 40, high", {{1, 30.0}, {2, 40.0}}, 10000.0, 33},
      // A last picture without a valid QP defers to the last one with a valid QP.
      {"last picture without QP", {{2, 40.0}, {3, 0.0}}, 0.1, 30},
      {"no picture with a QP", {{2, 0.0}}, 0.1, 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RateControlFixture f;
    for (const auto& [level, qp] : c.previous)
    {
      f.addCodedPicture(level, qp, 50.0);
    }
    EXPECT_EQ(f.start(1).computeQP(c.lambda, f.rc.getPicList()), c.expected);
  }
}

TEST(TEncRateCtrlPicTest, PictureLambdaStaysNearEarlierPictures)
{
  // 100 bits over 416x240 with the inter model gives 3.2003 x (100 / 99840)^-1.367 = 40294.
  struct Case
  {
    const char* name;
    std::vector<std::pair<int, double>> previous; // level and lambda, oldest first
    int targetBits;
    double expected;
  };
  const Case cases[] = {
      {"first picture", {}, 100, 10000.0},
      {"first picture, ample bits", {}, 100000000, 0.1},
      {"same level at 100", {{1, 100.0}}, 100, 200.0},
      {"last picture at 100", {{2, 100.0}}, 100, 100.0 * std::pow(2.0, 10.0 / 3.0)},
      {"last picture at 100, ample bits", {{2, 100.0}}, 100000000, 100.0 * std::pow(2.0, -10.0 / 3.0)},
      // Reference lambdas are clipped first: 5000 counts as 2000.
      {"last picture at 5000", {{2, 5000.0}}, 100, 2000.0 * std::pow(2.0, 10.0 / 3.0)},
      // A last picture without a lambda defers to the last one with a lambda.
      {"last picture without lambda", {{2, 100.0}, {3, 0.0}}, 100, 100.0 * std::pow(2.0, 10.0 / 3.0)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RateControlFixture f;
    for (const auto& [level, lambda] : c.previous)
    {
      f.addCodedPicture(level, 30.0, lambda);
    }
    TEncRateCtrlPic& pic = f.start(1);
    pic.setTargetBits(c.targetBits);
    const double lambda = pic.computeLambda(f.rc.getPicList(), B_SLICE);
    EXPECT_NEAR(lambda, c.expected, c.expected * 1e-12);
    EXPECT_DOUBLE_EQ(pic.getEstLambda(), lambda);
    // The CTU weights share the picture's bits.
    double weights = 0.0;
    for (int i = 0; i < CTUS; i++)
    {
      weights += pic.getLCU(i).m_bitWeight;
    }
    EXPECT_NEAR(weights, c.targetBits, c.targetBits * 1e-9);
  }
}

TEST(TEncRateCtrlPicTest, IntraPictureLambdaUsesTheIntraCost)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(0);
  pic.setTargetBits(30000);
  pic.setTotalIntraCost(2000000.0);
  const double bpp = 30000.0 / PIXELS;
  const double expected = 6.7542 / 256.0 * std::pow(std::pow(2000000.0 / PIXELS, 1.2517) / bpp, 1.786);
  EXPECT_NEAR(pic.computeLambda(f.rc.getPicList(), I_SLICE), expected, expected * 1e-12);

  // Without any intra cost the lambda falls to the floor.
  TEncRateCtrlPic& flat = f.start(0);
  flat.setTargetBits(30000);
  EXPECT_DOUBLE_EQ(flat.computeLambda(f.rc.getPicList(), I_SLICE), 0.1);
}

TEST(TEncRateCtrlPicTest, IntraTargetRefinementFollowsTheCost)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(0);
  pic.setTotalIntraCost(2000000.0);
  // Factor 0.3, and 0.25 when fewer than one bit per 40 pixels.
  EXPECT_EQ(pic.refineIntraTargetBits(30000), 203432);
  EXPECT_EQ(pic.refineIntraTargetBits(2000), 51244);
  // The budget of the largest target bit rate: factor 0.3, and a refined budget beyond the int
  // range stays at its top.
  const int huge = 357913941;
  EXPECT_EQ(pic.refineIntraTargetBits(huge), int(std::pow(8000000.0 / huge, 0.5582) * 0.3 * huge + 0.5));
  pic.setTotalIntraCost(1e15);
  EXPECT_EQ(pic.refineIntraTargetBits(huge), std::numeric_limits<int>::max());
}

TEST(TEncRateCtrlPicTest, InterCtuBudgetsCatchUpOverAShrinkingWindow)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(1);
  pic.setTargetBits(2800);
  for (int i = 0; i < CTUS; i++)
  {
    pic.getLCU(i).m_bitWeight = 100.0;
  }
  EXPECT_DOUBLE_EQ(pic.computeCtuBpp(B_SLICE), 100.0 / 4096);
  EXPECT_EQ(pic.getLCU(0).m_targetBits, 100);
  // 24 CTUs of 110 bits leave 160 bits for the last four CTUs planned at 400.
  for (int i = 0; i < 24; i++)
  {
    if (i > 0)
    {
      pic.computeCtuBpp(B_SLICE);
    }
    pic.recordCtuResult(i, 110, 30, 50.0, false);
  }
  EXPECT_EQ(pic.getBitsLeft(), 160);
  const int expected[4] = {40, 20, 1, 1}; // windows 4, 3, 2, 1; at least one bit
  for (int i = 24; i < CTUS; i++)
  {
    ASSERT_EQ(pic.getCtuIndex(), i);
    const double bpp = pic.computeCtuBpp(B_SLICE);
    EXPECT_EQ(pic.getLCU(i).m_targetBits, expected[i - 24]) << "CTU " << i;
    EXPECT_DOUBLE_EQ(bpp, double(expected[i - 24]) / pic.getLCU(i).m_numberOfPixel);
    pic.recordCtuResult(i, 100, 30, 50.0, false);
  }
  EXPECT_EQ(pic.getLCULeft(), 0);
  EXPECT_EQ(pic.getPixelsLeft(), 0);
}

TEST(TEncRateCtrlPicTest, IntraCtuBudgetsFollowTheCostShares)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(0);
  pic.setTargetBits(2800);
  for (int i = 0; i < CTUS; i++)
  {
    pic.getLCU(i).m_costIntra = 1000.0;
  }
  pic.setTotalIntraCost(28000.0);
  pic.distributeIntraBits();
  for (int i = 0; i < CTUS; i++)
  {
    EXPECT_EQ(pic.getLCU(i).m_targetBitsLeft, 100 * (CTUS - i)) << "CTU " << i;
  }
  pic.computeCtuBpp(I_SLICE);
  EXPECT_EQ(pic.getLCU(0).m_targetBits, 100);
  EXPECT_DOUBLE_EQ(pic.getRemainingCostIntra(), 27000.0);
  pic.recordCtuResult(0, 150, 30, 50.0, false);
  // (4 x 2650 + 28 x (2650 - 2700)) / 4 x 1000 / 27000 = 85.2
  pic.computeCtuBpp(I_SLICE);
  EXPECT_EQ(pic.getLCU(1).m_targetBits, 85);
}

TEST(TEncRateCtrlPicTest, IntraCtusWithoutCostShareTheBitsEvenly)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(0);
  pic.setTargetBits(2800);
  pic.distributeIntraBits();
  for (int i = 0; i < CTUS; i++)
  {
    EXPECT_EQ(pic.getLCU(i).m_targetBitsLeft, 0) << "CTU " << i;
  }
  pic.computeCtuBpp(I_SLICE);
  EXPECT_EQ(pic.getLCU(0).m_targetBits, 100);
  pic.recordCtuResult(0, 370, 30, 50.0, false);
  pic.computeCtuBpp(I_SLICE);
  EXPECT_EQ(pic.getLCU(1).m_targetBits, 90); // 2430 / 27
}

TEST(TEncRateCtrlPicTest, CtuLambdaAndQPStayNearThePictureAndThePreviousCtu)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(1); // estimated lambda 100 after set-up
  // No CTU coded yet: within 100 x 2^(+-2/3).
  EXPECT_NEAR(pic.computeCtuLambda(1e-9), 100.0 * std::pow(2.0, 2.0 / 3.0), 1e-9);
  EXPECT_NEAR(pic.computeCtuLambda(1e9), 100.0 * std::pow(2.0, -2.0 / 3.0), 1e-9);
  EXPECT_EQ(pic.computeCtuQP(1e6, 32), 34);
  EXPECT_EQ(pic.computeCtuQP(0.01, 32), 30);

  pic.recordCtuResult(0, 100, 31, 100.0, false);
  // Within a third of an octave of CTU 0, and QP within 1 of it.
  EXPECT_NEAR(pic.computeCtuLambda(1e-9), 100.0 * std::pow(2.0, 1.0 / 3.0), 1e-9);
  EXPECT_NEAR(pic.computeCtuLambda(1e9), 100.0 * std::pow(2.0, -1.0 / 3.0), 1e-9);
  EXPECT_EQ(pic.computeCtuQP(1e6, 32), 32);
  EXPECT_EQ(pic.computeCtuQP(0.01, 32), 30);

  // A skipped CTU has no QP: CTU 0 still clips.
  pic.recordCtuResult(1, 0, RC_INVALID_QP_VALUE, 100.0, false);
  EXPECT_EQ(pic.computeCtuQP(0.01, 34), 32);
}

TEST(TEncRateCtrlPicTest, IntraCtuLambdaIsClippedToTheLambdasOfItsQPRange)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(0);
  pic.getLCU(0).m_costIntra = 20000.0;
  pic.getLCU(1).m_costIntra = 20000.0;
  int qp = 0;
  const double bpp = 0.05;
  const double unclipped = 6.7542 / 256.0 * std::pow(std::pow(20000.0 / 4096, 1.2517) / bpp, 1.786);
  const double lambda = pic.computeCtuIntraLambdaAndQP(bpp, 30, qp);
  // Picture QP 30: QPs 28 .. 32, lambdas exp((QP -+ 0.49 - 13.7122) / 4.2005).
  EXPECT_DOUBLE_EQ(lambda, std::clamp(unclipped, std::exp((28 - 0.49 - 13.7122) / 4.2005),
                                      std::exp((32 + 0.49 - 13.7122) / 4.2005)));
  EXPECT_EQ(qp, std::clamp(TEncRateCtrlPic::lambdaToQP(lambda), 28, 32));

  pic.recordCtuResult(0, 100, 31, lambda, false);
  // Now QPs 30 .. 32: a very cheap CTU gets QP 30 and the lambda of QP 30's lower edge.
  pic.getLCU(1).m_costIntra = 0.0;
  EXPECT_NEAR(pic.computeCtuIntraLambdaAndQP(bpp, 30, qp), std::exp((30 - 0.49 - 13.7122) / 4.2005), 1e-12);
  EXPECT_EQ(qp, 30);
}

TEST(TEncRateCtrlPicTest, ModelUpdateRuleMatchesHandComputedValues)
{
  struct Case
  {
    TEncRateCtrlAlphaBeta para;
    double bpp, inputLambda, alphaUpdate, betaUpdate;
    double alpha, beta;
    bool degenerate;
  };
  const Case cases[] = {
      {{3.2003, -1.367}, 0.05, 50.0, 0.1, 0.05, 2.769415586635, -1.165329165502, false},
      // Measured lambda below 0.01: the fixed shrinking step.
      {{3.2003, -1.367}, 0.05, 0.005, 0.1, 0.05, 3.040285, -1.332825, true},
      // Calculated lambda clipped to 10 x input, ln R to -5.
      {{3.2003, -1.367}, 0.001, 1.0, 0.1, 0.05, 2.463403692689, -0.791353726751, false},
      // alpha clipped to 0.05 and to 500.
      {{0.06, -1.0}, 0.5, 0.02, 0.4, 0.2, 0.05, -0.751609395133, false},
      {{450.0, -1.0}, 0.5, 5000.0, 0.4, 0.2, 500.0, -1.237721539132, false},
      // Rate below 0.0001: shrinking step, beta clipped to -0.1.
      {{3.0, -0.1}, 0.00005, 20.0, 0.1, 0.05, 2.85, -0.1, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.para.m_alpha << " " << c.bpp << " " << c.inputLambda);
    bool degenerate = !c.degenerate;
    const TEncRateCtrlAlphaBeta result =
        TEncRateCtrlPic::updateAlphaBeta(c.para, c.bpp, c.inputLambda, c.alphaUpdate, c.betaUpdate, degenerate);
    EXPECT_NEAR(result.m_alpha, c.alpha, 1e-9);
    EXPECT_NEAR(result.m_beta, c.beta, 1e-9);
    EXPECT_EQ(degenerate, c.degenerate);
  }
}

TEST(TEncRateCtrlPicTest, IntraModelUpdateStepsTowardsTheActualBits)
{
  struct Case
  {
    int actualBits;
    double alpha, beta;
  };
  // Target 30000 bits, intra cost 2e6 over 416x240, model (6.7542, 1.786).
  const Case cases[] = {{40000, 7.653511281704, 1.819317674820}, {31000, 6.853813341012, 1.789902340897}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.actualBits);
    RateControlFixture f;
    TEncRateCtrlPic& pic = f.start(0);
    pic.setTargetBits(30000);
    pic.setTotalIntraCost(2000000.0);
    pic.updateModelAfterPicture(500, c.actualBits, 30.5, 80.0, I_SLICE);
    EXPECT_NEAR(f.rc.getRCSeq()->getPicPara(0).m_alpha, c.alpha, 1e-9);
    EXPECT_NEAR(f.rc.getRCSeq()->getPicPara(0).m_beta, c.beta, 1e-9);
    EXPECT_EQ(pic.getPicActualQP(), 31);
    EXPECT_EQ(pic.getPicActualHeaderBits(), 500);
    EXPECT_DOUBLE_EQ(pic.getPicActualLambda(), 80.0);
  }
}

TEST(TEncRateCtrlPicTest, InterModelUpdateSmoothsTheLastLambdaOfLevelOne)
{
  RateControlFixture f;
  TEncRateCtrlPic& pic = f.start(1);
  // 4992 bits over 99840 pixels: R = 0.05.
  pic.updateModelAfterPicture(0, 4992, 30.4, 50.0, B_SLICE);
  EXPECT_NEAR(f.rc.getRCSeq()->getPicPara(1).m_alpha, 2.769415586635, 1e-9);
  EXPECT_NEAR(f.rc.getRCSeq()->getPicPara(1).m_beta, -1.165329165502, 1e-9);
  EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getLastLambda(), 25.0);
  EXPECT_EQ(pic.getPicActualQP(), 30);

  // A degenerate measurement updates the model but not the last lambda; no QP: invalid.
  TEncRateCtrlPic& degenerate = f.start(1);
  degenerate.updateModelAfterPicture(0, 4992, 0.0, 0.001, B_SLICE);
  EXPECT_NEAR(f.rc.getRCSeq()->getPicPara(1).m_alpha, 2.769415586635 * (1 - 0.1 / 2), 1e-9);
  EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getLastLambda(), 25.0);
  EXPECT_EQ(degenerate.getPicActualQP(), RC_INVALID_QP_VALUE);

  // Other levels leave the last lambda alone.
  f.start(2).updateModelAfterPicture(0, 4992, 30.0, 50.0, B_SLICE);
  EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getLastLambda(), 25.0);
}

TEST(TEncRateCtrlPicTest, CtuResultsUpdateTheSeparateModelOnlyWhenAsked)
{
  for (const bool separate : {false, true})
  {
    SCOPED_TRACE(separate);
    RateControlFixture f(separate);
    TEncRateCtrlPic& pic = f.start(1);
    pic.setTargetBits(3000);
    // 204.8 bits over 4096 pixels is R = 0.05: with an update the CTU model moves as in the rule.
    pic.recordCtuResult(0, 205, 30, 50.0, false);
    pic.recordCtuResult(1, 205, 30, 50.0, true);
    EXPECT_EQ(pic.getBitsLeft(), 3000 - 410);
    EXPECT_EQ(pic.getLCULeft(), CTUS - 2);
    EXPECT_EQ(pic.getPixelsLeft(), PIXELS - 2 * 4096);
    EXPECT_EQ(pic.getLCU(1).m_QP, 30);
    EXPECT_DOUBLE_EQ(pic.getLCU(1).m_lambda, 50.0);
    if (separate)
    {
      bool degenerate = false;
      const TEncRateCtrlAlphaBeta moved =
          TEncRateCtrlPic::updateAlphaBeta({3.2003, -1.367}, 205.0 / 4096, 50.0, 0.1, 0.05, degenerate);
      EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getLCUPara(1, 0).m_alpha, 3.2003);
      EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getLCUPara(1, 1).m_alpha, moved.m_alpha);
      EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getLCUPara(1, 1).m_beta, moved.m_beta);
    }
    // The picture model is left to the update after the picture.
    EXPECT_DOUBLE_EQ(f.rc.getRCSeq()->getPicPara(1).m_alpha, 3.2003);
  }
}

TEST(TEncRateCtrlPicTest, PictureAveragesSkipCtusWithoutLambdaOrQP)
{
  RateControlFixture f;
  TEncRateCtrlPic& empty = f.start(1);
  EXPECT_DOUBLE_EQ(empty.meanCtuLambda(), -1.0);
  EXPECT_DOUBLE_EQ(empty.meanCtuQP(), double(RC_INVALID_QP_VALUE));

  TEncRateCtrlPic& pic = f.start(1);
  pic.recordCtuResult(0, 100, 30, 10.0, false);
  pic.recordCtuResult(1, 100, 33, 1000.0, false);
  pic.recordCtuResult(2, 0, RC_INVALID_QP_VALUE, 0.005, false);
  // Geometric mean with the constant 2.7183 for e.
  EXPECT_NEAR(pic.meanCtuLambda(), std::pow(2.7183, std::log(100.0)), 1e-9);
  EXPECT_DOUBLE_EQ(pic.meanCtuQP(), 31.5);
}
