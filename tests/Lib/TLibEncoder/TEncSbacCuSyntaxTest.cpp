/*
 * Checks the CU-level syntax elements written by TEncSbac by coding them and parsing the bytes
 * back with an independent reader. A test paints CU data into a fixture picture, calls the coder
 * through SbacRig, takes the bytes from finish() and reads the elements in the same order with
 * CabacSyntaxReader. The reader's second argument follows the slice type (0 for I, 1 for P, 2 for
 * B) and the third is the slice QP; both must match the slice, because the initial context states
 * depend on them. A closing terminate() that returns 1 shows that no bin was left over or read too
 * many. Values the syntax cannot express are expected to end in a failed assertion.
 */
#include "SbacTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace sbactest;

namespace
{
PictureParams params420()
{
  return PictureParams();
}

// CTU 8 is the second CTU of the second row: CTU 7 lies left of it, CTU 1 above.
constexpr uint32_t CTU_CENTRE = 8;
// These addresses fit a picture seven CTUs wide: 8 = 1 * 7 + 1, so 7 starts the same row and 1
// sits one row up. A different default width in the fixture would break the neighbour relations
// the tests rely on.
constexpr uint32_t CTU_LEFT = 7;
constexpr uint32_t CTU_ABOVE = 1;
} // namespace

TEST(TEncSbacCuSyntaxTest, SplitFlagContextsFollowTheNeighbourDepths)
{
  // (left depth, above depth): every depth below the minimum CU size sends a flag whose
  // context counts the neighbours deeper than it (H.265 9.3.4.2.2).
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {{0, 0}, {1, 0}, {0, 2}, {2, 3}, {3, 3}, {1, 2}};
  for (const auto& [leftDepth, aboveDepth] : cases)
    for (uint32_t cuDepth : {1u, 3u})
    {
      PictureFixture fixture(params420());
      TComSlice& slice = singleSlice(fixture, P_SLICE, 30);
      TComPic& pic = fixture.pic();
      // A CTU has 256 partitions of 4x4 samples, and each step is the size of one CU at the chosen
      // depth, so the whole CTU ends up with that depth.
      for (uint32_t z = 0; z < 256; z += partsAtDepth(leftDepth))
      {
        paintCu(*pic.getCtu(CTU_LEFT), z, leftDepth, MODE_INTRA);
      }
      for (uint32_t z = 0; z < 256; z += partsAtDepth(aboveDepth))
      {
        paintCu(*pic.getCtu(CTU_ABOVE), z, aboveDepth, MODE_INTRA);
      }
      TComDataCU& ctu = *pic.getCtu(CTU_CENTRE);
      paintCu(ctu, 0, cuDepth, MODE_INTRA);

      SbacRig rig(slice);
      // Walks down as the encoder's quadtree would: each depth above the CU's own codes a 1, and
      // the CU's own depth codes the closing 0.
      for (uint32_t d = 0; d <= cuDepth; d++)
      {
        rig.sbac().codeSplitCuFlag(&ctu, 0, d);
      }
      // Depth 3 is the 8x8 minimum, where no flag exists. This call must add no bin, which the
      // terminate() check below confirms.
      rig.sbac().codeSplitCuFlag(&ctu, 0, 3);
      const std::vector<uint8_t> bytes = rig.finish();

      CabacSyntaxReader reader(bytes, 1, 30);
      // Flags exist for depths 0 to 2 only, so a CU at depth 3 yields three ones and no closing
      // zero.
      for (uint32_t d = 0; d <= std::min(cuDepth, 2u); d++)
      {
        // For neighbours of depth 2 on the left and 3 above, the increment is 2 at depths 0 and 1
        // and falls to 1 at depth 2, where only the one above is deeper.
        const int ctxInc = (leftDepth > d ? 1 : 0) + (aboveDepth > d ? 1 : 0);
        EXPECT_EQ(reader.bin(SyntaxCtx::SplitCuFlag, ctxInc), cuDepth > d ? 1u : 0u) << leftDepth << aboveDepth << d;
      }
      EXPECT_EQ(reader.terminate(), 1u) << "nothing is sent at the minimum CU size";
    }
}

TEST(TEncSbacCuSyntaxTest, SkipFlagContextsCountSkippedNeighbours)
{
  for (bool leftSkip : {false, true})
    for (bool aboveSkip : {false, true})
    {
      PictureFixture fixture(params420());
      TComSlice& slice = singleSlice(fixture, B_SLICE, 30);
      TComPic& pic = fixture.pic();
      paintCu(*pic.getCtu(CTU_LEFT), 0, 0, MODE_INTER);
      pic.getCtu(CTU_LEFT)->setSkipFlagSubParts(leftSkip, 0, 0);
      paintCu(*pic.getCtu(CTU_ABOVE), 0, 0, MODE_INTER);
      pic.getCtu(CTU_ABOVE)->setSkipFlagSubParts(aboveSkip, 0, 0);
      TComDataCU& ctu = *pic.getCtu(CTU_CENTRE);
      paintCu(ctu, 0, 1, MODE_INTER);
      // The first CU is skipped itself, so it codes a 1 and also raises the context of the CU to
      // its right.
      ctu.setSkipFlagSubParts(true, 0, 1);
      paintCu(ctu, zAt(32, 0), 1, MODE_INTER); // left neighbour: the skipped CU before it
      SbacRig rig(slice);
      rig.sbac().codeCuSkipFlag(&ctu, 0);
      rig.sbac().codeCuSkipFlag(&ctu, zAt(32, 0));
      const std::vector<uint8_t> bytes = rig.finish();
      CabacSyntaxReader reader(bytes, 2, 30);
      EXPECT_EQ(reader.bin(SyntaxCtx::CuSkipFlag, int(leftSkip) + int(aboveSkip)), 1u);
      // The left neighbour is now inside the same CTU and always skipped, hence the constant 1.
      // The CU's own flag is 0.
      EXPECT_EQ(reader.bin(SyntaxCtx::CuSkipFlag, 1 + int(aboveSkip)), 0u);
      EXPECT_EQ(reader.terminate(), 1u);
    }
}

namespace
{
struct PartModeCase
{
  bool amp;
  int log2MinCb;
  uint32_t depth;
  bool intra;
  PartitionSize partSize;
};

// The syntax admits AMP only above the minimum size with AMP on, inter NxN only at the minimum
// size above 8x8, intra NxN only at the minimum size.
bool partModeAllowed(const PartModeCase& c)
{
  // A 64x64 CTU has log2 size 6, so an 8x8 minimum is reached at depth 3 and a 16x16 minimum at
  // depth 2.
  const uint32_t minDepth = uint32_t(6 - c.log2MinCb);
  const bool atMin = c.depth == minDepth;
  const bool is8x8 = (CTU_SIZE >> c.depth) == 8;
  if (c.intra)
  {
    return c.partSize == SIZE_2Nx2N || (c.partSize == SIZE_NxN && atMin);
  }
  switch (c.partSize)
  {
  case SIZE_2Nx2N:
  case SIZE_2NxN:
  case SIZE_Nx2N: return true;
  // With an 8x8 minimum, inter NxN would mean 4x4 prediction blocks, which HEVC does not have.
  case SIZE_NxN: return atMin && !is8x8;
  // What remains are the four asymmetric shapes.
  default: return c.amp && !atMin;
  }
}

void codePartModeCase(const PartModeCase& c, std::vector<uint8_t>& bytes)
{
  TComSPS sps = makeFixtureSps(params420());
  // The minimum size and the difference to the maximum always add up to 6, which keeps the CTU at
  // 64x64 while the minimum moves. The SPS has to be complete before the fixture is built from it.
  sps.setUseAMP(c.amp);
  sps.setLog2MinCodingBlockSize(c.log2MinCb);
  sps.setLog2DiffMaxMinCodingBlockSize(6 - c.log2MinCb);
  PictureFixture fixture(sps, makeFixturePps(params420()));
  TComSlice& slice = singleSlice(fixture, B_SLICE, 27);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, c.depth, c.intra ? MODE_INTRA : MODE_INTER, c.partSize);
  SbacRig rig(slice);
  rig.sbac().codePartMode(&ctu, 0, c.depth);
  bytes = rig.finish();
}
} // namespace

TEST(TEncSbacCuSyntaxTest, PartModeRoundTripsForEveryShapeSizeAndAmpSetting)
{
  int valid = 0;
  for (bool amp : {false, true})
    for (int log2MinCb : {3, 4})
      for (uint32_t depth : {uint32_t(5 - log2MinCb), uint32_t(6 - log2MinCb)})
        for (bool intra : {false, true})
          for (int p = 0; p < NUMBER_OF_PART_SIZES; p++)
          {
            const PartModeCase c{amp, log2MinCb, depth, intra, PartitionSize(p)};
            if (!partModeAllowed(c))
            {
              continue;
            }
            valid++;
            std::vector<uint8_t> bytes;
            codePartModeCase(c, bytes);
            CabacSyntaxReader reader(bytes, 2, 27);
            // The reader wants the log2 size of the CU, which is 6 minus its depth; depth 2 gives
            // 4, a 16x16 block.
            EXPECT_EQ(reader.partMode(intra, 6 - int(depth), log2MinCb, amp), p)
                << "amp " << amp << " minCb " << log2MinCb << " depth " << depth << " intra " << intra;
            EXPECT_EQ(reader.terminate(), 1u);
          }
  // Guards against the filter dropping cases unnoticed. Intra has 1 + 2 shapes for 4 settings, 12.
  // Inter above the minimum has 3 shapes without AMP and 7 with it, for two minimum sizes, 20.
  // Inter at the minimum has 3 shapes for 8x8 and 4 for 16x16, each with AMP off and on, 14.
  EXPECT_EQ(valid, 46); // intra 12, inter above the minimum 20, inter at the minimum 14
}

TEST(TEncSbacCuSyntaxTest, PartModeOutsideTheSyntaxIsAFatalError)
{
  const std::vector<PartModeCase> cases = {
      {false, 3, 2, false, SIZE_2NxnU}, // AMP off
      {true, 3, 3, false, SIZE_nRx2N},  // AMP at the minimum size
      {true, 3, 3, false, SIZE_NxN},    // inter 4x4 PUs
      {true, 3, 2, false, SIZE_NxN},    // inter NxN above the minimum size
      {false, 3, 2, true, SIZE_NxN},    // intra NxN above the minimum size
      {false, 3, 3, true, SIZE_2NxN},   // not an intra shape
  };
  for (const PartModeCase& c : cases)
  {
    std::vector<uint8_t> bytes;
    // The statement runs in a child process, so the parent survives the abort and goes on to the
    // next case; bytes stays empty here.
    EXPECT_DEATH(codePartModeCase(c, bytes), "Assertion failed") << c.partSize;
  }
}

TEST(TEncSbacCuSyntaxTest, MergeIndexIsTruncatedUnaryWithOneContextBin)
{
  // One candidate is the edge case in which the index is not sent at all. With five, index 2 is
  // binarised as 110 and index 4 as 1111, without a closing zero.
  for (uint32_t maxCand : {1u, 2u, 5u})
  {
    for (uint32_t idx = 0; idx < maxCand; idx++)
    {
      PictureFixture fixture(params420());
      TComSlice& slice = singleSlice(fixture, B_SLICE, 32);
      slice.setMaxNumMergeCand(maxCand);
      TComDataCU& ctu = *fixture.pic().getCtu(0);
      paintCu(ctu, 0, 1, MODE_INTER);
      ctu.setMergeFlagForPu(true, 0, 1, 0);
      ctu.setMergeIndexForPu(idx, 0, 1, 0);
      SbacRig rig(slice);
      rig.sbac().codePuMergeFlag(&ctu, 0);
      rig.sbac().codePuMergeIdx(&ctu, 0);
      const std::vector<uint8_t> bytes = rig.finish();
      CabacSyntaxReader reader(bytes, 2, 32);
      EXPECT_EQ(reader.bin(SyntaxCtx::MergeFlag, 0), 1u);
      EXPECT_EQ(reader.mergeIdx(int(maxCand)), int(idx)) << maxCand;
      EXPECT_EQ(reader.terminate(), 1u);
    }
  }
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, B_SLICE, 32);
  slice.setMaxNumMergeCand(3);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 1, MODE_INTER);
  // Three candidates allow indices 0 to 2, so 3 is the first value out of range.
  ctu.setMergeIndexForPu(3, 0, 1, 0);
  SbacRig rig(slice);
  EXPECT_DEATH(rig.sbac().codePuMergeIdx(&ctu, 0), "Assertion failed");
}

TEST(TEncSbacCuSyntaxTest, InterPredIdcUsesTheDepthContextExceptFor8x4And4x8)
{
  struct Case
  {
    uint32_t depth;
    PartitionSize partSize;
    uint32_t interDir; // 1 list 0, 2 list 1, 3 both
    // Width plus height of the prediction block. A 16x16 CU split as 2NxN has 16x8 blocks, giving
    // 24; the 8x4 and 4x8 blocks give 12, the sum that selects the short form without
    // bi-prediction.
    int nPbWPlusH;
  };
  const std::vector<Case> cases = {{0, SIZE_2Nx2N, 3, 128}, {1, SIZE_2Nx2N, 1, 64}, {2, SIZE_2NxN, 2, 24},
                                   {3, SIZE_2Nx2N, 3, 16},  {3, SIZE_2NxN, 1, 12},  {3, SIZE_Nx2N, 2, 12}};
  for (const Case& c : cases)
  {
    PictureFixture fixture(params420());
    TComSlice& slice = singleSlice(fixture, B_SLICE, 35);
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    paintCu(ctu, 0, c.depth, MODE_INTER, c.partSize);
    ctu.setInterDirForPu(c.interDir, 0, c.depth, 0);
    SbacRig rig(slice);
    rig.sbac().codeInterPredIdc(&ctu, 0);
    // The same element is coded again, so the second read also depends on both sides having
    // adapted the contexts alike.
    rig.sbac().codeInterPredIdc(&ctu, 0);
    const std::vector<uint8_t> bytes = rig.finish();
    CabacSyntaxReader reader(bytes, 2, 35);
    // The parsed value counts from 0 (list 0, list 1, both), whereas the stored direction is a bit
    // mask from 1 to 3.
    EXPECT_EQ(reader.interPredIdc(c.nPbWPlusH, int(c.depth)), int(c.interDir) - 1) << c.depth;
    EXPECT_EQ(reader.interPredIdc(c.nPbWPlusH, int(c.depth)), int(c.interDir) - 1) << c.depth;
    EXPECT_EQ(reader.terminate(), 1u);
  }
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, B_SLICE, 35);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 3, MODE_INTER, SIZE_2NxN);
  // Direction 3 asks for bi-prediction on an 8x4 block, which the short form cannot express.
  ctu.setInterDirForPu(3, 0, 3, 0);
  SbacRig rig(slice);
  EXPECT_DEATH(rig.sbac().codeInterPredIdc(&ctu, 0), "Assertion failed");
}

TEST(TEncSbacCuSyntaxTest, RefIdxRoundTripsAndRejectsInactiveReferences)
{
  // The binarisation is truncated at numRef - 1. Two references need a single bin, and index 7 of
  // 8 is seven ones with no closing zero. The loop starts at 2 because no index is sent for a
  // single active reference.
  for (int numRef : {2, 3, 4, 8})
  {
    for (int refIdx = 0; refIdx < numRef; refIdx++)
    {
      PictureFixture fixture(params420());
      TComSlice& slice = singleSlice(fixture, P_SLICE, 26);
      slice.setNumRefIdx(REF_PIC_LIST_0, numRef);
      TComDataCU& ctu = *fixture.pic().getCtu(0);
      paintCu(ctu, 0, 2, MODE_INTER);
      ctu.getCUMvField(REF_PIC_LIST_0).setRefIdx(0, refIdx);
      SbacRig rig(slice);
      rig.sbac().codeRefIdx(&ctu, 0, REF_PIC_LIST_0);
      const std::vector<uint8_t> bytes = rig.finish();
      CabacSyntaxReader reader(bytes, 1, 26);
      EXPECT_EQ(reader.refIdx(numRef), refIdx) << numRef;
      EXPECT_EQ(reader.terminate(), 1u);
    }
  }
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, P_SLICE, 26);
  slice.setNumRefIdx(REF_PIC_LIST_0, 2);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 2, MODE_INTER);
  // Index 2 is one past the last of two active references.
  ctu.getCUMvField(REF_PIC_LIST_0).setRefIdx(0, 2);
  SbacRig rig(slice);
  EXPECT_DEATH(rig.sbac().codeRefIdx(&ctu, 0, REF_PIC_LIST_0), "Assertion failed");
}

TEST(TEncSbacCuSyntaxTest, MotionVectorDifferencesRoundTripOverTheWholeRange)
{
  // The pairs cover zero in either or both components, magnitudes 1 and 2 where the greater-than
  // flags change, and the ends of the 16-bit range. For -17 the remainder after the two flags is
  // 15, followed by the sign.
  const std::vector<std::pair<int, int>> mvds = {{0, 0},      {0, -1},    {1, 0},          {-2, 2},     {3, -17},
                                                 {255, -256}, {32767, 0}, {-32768, 32767}, {-1, -32768}};
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, B_SLICE, 30);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 2, MODE_INTER);
  ctu.setInterDirForPu(1, 0, 2, 0);
  SbacRig rig(slice);
  // One partition is overwritten and coded again and again in a single stream, so the contexts
  // carry over from pair to pair and the reader must follow the same order.
  for (const auto& [x, y] : mvds)
  {
    ctu.getCUMvField(REF_PIC_LIST_0).getMvdArray()[0] = TComMotionVector(x, y);
    rig.sbac().codeMotionVectorDifference(&ctu, 0, REF_PIC_LIST_0);
  }
  const std::vector<uint8_t> bytes = rig.finish();
  CabacSyntaxReader reader(bytes, 2, 30);
  for (const auto& mvd : mvds)
  {
    EXPECT_EQ(reader.mvd(), mvd);
  }
  EXPECT_EQ(reader.terminate(), 1u);
}

TEST(TEncSbacCuSyntaxTest, MvdOfList1IsDroppedForBiPredictionWithMvdL1Zero)
{
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, B_SLICE, 30);
  slice.setMvdL1ZeroFlag(true);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 2, MODE_INTER);
  // The stored difference is the same for both calls below, and so only the prediction direction
  // decides whether it is sent.
  ctu.getCUMvField(REF_PIC_LIST_1).getMvdArray()[0] = TComMotionVector(4, 4);
  SbacRig rig(slice);
  ctu.setInterDirForPu(3, 0, 2, 0);
  // Bi-prediction with the flag set: this call must write nothing. The next one uses list 1 alone
  // and does send the difference, so the reader finds exactly one.
  rig.sbac().codeMotionVectorDifference(&ctu, 0, REF_PIC_LIST_1);
  ctu.setInterDirForPu(2, 0, 2, 0);
  rig.sbac().codeMotionVectorDifference(&ctu, 0, REF_PIC_LIST_1);
  const std::vector<uint8_t> bytes = rig.finish();
  CabacSyntaxReader reader(bytes, 2, 30);
  EXPECT_EQ(reader.mvd(), std::make_pair(4, 4));
  EXPECT_EQ(reader.terminate(), 1u);
}

TEST(TEncSbacCuSyntaxTest, MvpFlagIsOneContextBin)
{
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, P_SLICE, 30);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 2, MODE_INTER);
  SbacRig rig(slice);
  // Repeated and alternating values move the context state both ways, which a single flag would
  // not show.
  const std::vector<int> flags = {1, 0, 0, 1, 1, 1, 0};
  for (int f : flags)
  {
    ctu.setMVPIdxForPu(f, REF_PIC_LIST_0, 0, 2, 0);
    rig.sbac().codeMvpFlag(&ctu, 0, REF_PIC_LIST_0);
  }
  const std::vector<uint8_t> bytes = rig.finish();
  CabacSyntaxReader reader(bytes, 1, 30);
  for (int f : flags)
  {
    EXPECT_EQ(reader.bin(SyntaxCtx::MvpFlag, 0), uint32_t(f));
  }
  EXPECT_EQ(reader.terminate(), 1u);
}

namespace
{
// Most probable modes from the left and above candidates (H.265 8.4.2).
std::array<int, 3> mostProbableModes(int candA, int candB)
{
  if (candA == candB)
  {
    if (candA < 2)
    {
      // Both neighbours share a non-angular mode, so the list falls back to the fixed set planar,
      // DC and vertical.
      return {0, 1, 26};
    }
    // The shared angular mode is joined by its two nearest directions, wrapping inside 2 to 33.
    // Mode 26 gives 2 + 55 % 32 = 25 and 2 + 25 % 32 = 27; mode 2 gives 33 and 3.
    return {candA, 2 + ((candA + 29) % 32), 2 + ((candA - 2 + 1) % 32)};
  }
  // The third entry is the first of 0, 1 and 26 that neither neighbour uses: 26 and 0 give 1, 0
  // and 1 give 26.
  const int third = candA != 0 && candB != 0 ? 0 : candA != 1 && candB != 1 ? 1 : 26;
  return {candA, candB, third};
}

// The luma mode a decoder derives from the parsed mpm_idx or rem_intra_luma_pred_mode.
int decodedLumaMode(int parsed, std::array<int, 3> cand)
{
  // Values 0 to 2 are an index into the unsorted list; from 3 upwards the value is the remaining
  // mode plus 3.
  if (parsed < 3)
  {
    return cand[size_t(parsed)];
  }
  // The remaining mode counts the modes that are not candidates, so it is restored by stepping
  // over them in ascending order. With {0, 1, 26}, 27 becomes 28, 29 and then 30. In any other
  // order a comparison could be made too early. The array is a copy, so the caller's list keeps
  // its order.
  std::sort(cand.begin(), cand.end());
  int mode = parsed - 3;
  for (int c : cand)
  {
    mode += mode >= c ? 1 : 0;
  }
  return mode;
}
} // namespace

TEST(TEncSbacCuSyntaxTest, IntraLumaModesOfFourPusRoundTripThroughTheMostProbableModes)
{
  // Left CU at (0, 8), above CU at (8, 0), the NxN CU at (8, 8); its PUs in z-order.
  struct Case
  {
    int left;
    int above;
    std::array<int, 4> modes;
  };
  const std::vector<Case> cases = {{26, 26, {26, 27, 3, 0}},
                                   {0, 1, {30, 26, 1, 2}},
                                   {10, 26, {34, 18, 10, 5}},
                                   {1, 1, {2, 0, 33, 1}},
                                   {26, 0, {30, 30, 31, 29}}};
  for (const Case& c : cases)
  {
    PictureFixture fixture(params420());
    TComSlice& slice = singleSlice(fixture, I_SLICE, 22);
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    paintCu(ctu, zAt(0, 8), 3, MODE_INTRA);
    ctu.setIntraDirSubParts(CHANNEL_LUMA, uint32_t(c.left), zAt(0, 8), 3);
    paintCu(ctu, zAt(8, 0), 3, MODE_INTRA);
    ctu.setIntraDirSubParts(CHANNEL_LUMA, uint32_t(c.above), zAt(8, 0), 3);
    const uint32_t cuIdx = zAt(8, 8);
    paintCu(ctu, cuIdx, 3, MODE_INTRA, SIZE_NxN);
    for (uint32_t pu = 0; pu < 4; pu++)
    {
      // Each PU of an 8x8 NxN CU is one 4x4 partition, so the four modes sit at consecutive
      // z-order indices.
      ctu.getIntraDir(CHANNEL_LUMA)[cuIdx + pu] = uint8_t(c.modes[pu]);
    }
    SbacRig rig(slice);
    // With true all four PUs are coded, with false just the first; the reader therefore asks for
    // four modes and then for one.
    rig.sbac().codeIntraLumaModes(&ctu, cuIdx, true);
    rig.sbac().codeIntraLumaModes(&ctu, cuIdx, false);
    const std::vector<uint8_t> bytes = rig.finish();

    CabacSyntaxReader reader(bytes, 0, 22);
    const std::vector<int> parsed = reader.intraLumaModes(4);
    // Later PUs use earlier ones as neighbours. PU 1 has PU 0 on its left, PU 2 has PU 0 above,
    // and PU 3 has PU 2 on its left and PU 1 above; the other sides fall in the surrounding CUs.
    const std::array<std::array<int, 3>, 4> cands = {
        mostProbableModes(c.left, c.above), mostProbableModes(c.modes[0], c.above),
        mostProbableModes(c.left, c.modes[0]), mostProbableModes(c.modes[2], c.modes[1])};
    for (size_t pu = 0; pu < 4; pu++)
    {
      EXPECT_EQ(decodedLumaMode(parsed[pu], cands[pu]), c.modes[pu]) << "PU " << pu;
    }
    EXPECT_EQ(decodedLumaMode(reader.intraLumaModes(1)[0], cands[0]), c.modes[0]);
    EXPECT_EQ(reader.terminate(), 1u);
    if (c.left == 26 && c.above == 0)
    {
      EXPECT_EQ(parsed[0], 3 + 27) << "mode 30 above the sorted candidates {0, 1, 26} is sent as 27";
    }
  }
}

TEST(TEncSbacCuSyntaxTest, IntraChromaModeIndexesTheListWithTheLumaModeReplacedBy34)
{
  // (luma, chroma, intra_chroma_pred_mode; 4 = derived from luma)
  const std::vector<std::tuple<int, int, int>> cases = {{26, 36, 4}, {26, 34, 1}, {0, 26, 1}, {0, 34, 0},
                                                        {1, 0, 0},   {1, 34, 3},  {5, 10, 2}, {5, 1, 3}};
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, I_SLICE, 37);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 2, MODE_INTRA);
  SbacRig rig(slice);
  for (const auto& [luma, chroma, expected] : cases)
  {
    // Luma has to be set before the chroma mode is coded, since it decides which entry of the list
    // 0, 26, 10, 1 turns into 34. With luma 26, chroma 34 is index 1; with luma 1 it is index 3.
    ctu.setIntraDirSubParts(CHANNEL_LUMA, uint32_t(luma), 0, 2);
    ctu.setIntraDirSubParts(CHANNEL_CHROMA, uint32_t(chroma), 0, 2);
    rig.sbac().codeIntraChromaMode(&ctu, 0);
  }
  const std::vector<uint8_t> bytes = rig.finish();
  CabacSyntaxReader reader(bytes, 0, 37);
  for (const auto& [luma, chroma, expected] : cases)
  {
    EXPECT_EQ(reader.intraChromaPredMode(), expected) << luma << " " << chroma;
  }
  EXPECT_EQ(reader.terminate(), 1u);

  ctu.setIntraDirSubParts(CHANNEL_LUMA, 10, 0, 2);
  ctu.setIntraDirSubParts(CHANNEL_CHROMA, 10, 0, 2); // 10 is listed as 34 here: not codable
  EXPECT_DEATH(rig.sbac().codeIntraChromaMode(&ctu, 0), "Assertion failed");
}

TEST(TEncSbacCuSyntaxTest, CuQpDeltaWrapsIntoTheRangeTheDecoderRestores)
{
  struct Case
  {
    int bitDepth;
    int sliceQp;
    int qp;
  };
  // Small differences run past 5, where the prefix is full and a suffix follows. The far pairs
  // need the wrap: from 32 to 0 the plain difference is -32, below the limit of -26, so 20 is sent
  // and (32 + 20 + 52) % 52 gives 0 again.
  const std::vector<Case> cases = {{8, 32, 32},  {8, 32, 33},   {8, 32, 27},   {8, 32, 37},  {8, 32, 26},
                                   {8, 32, 51},  {8, 32, 0},    {8, 0, 51},    {8, 51, 0},   {10, 20, -12},
                                   {10, 30, 51}, {10, -12, 51}, {12, 40, -24}, {12, -24, 51}};
  for (const Case& c : cases)
  {
    PictureParams params;
    params.bitDepth = c.bitDepth;
    TComPPS pps = makeFixturePps(params);
    // CU QP deltas are enabled in the PPS before the fixture is constructed from it.
    pps.setUseDQP(true);
    PictureFixture fixture(makeFixtureSps(params), pps);
    TComSlice& slice = singleSlice(fixture, I_SLICE, c.sliceQp);
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    paintCu(ctu, 0, 1, MODE_INTRA);
    ctu.setQPSubParts(c.qp, 0, 1);
    SbacRig rig(slice);
    rig.sbac().codeCuQpDelta(&ctu, 0);
    const std::vector<uint8_t> bytes = rig.finish();

    CabacSyntaxReader reader(bytes, 0, c.sliceQp);
    const int delta = reader.cuQpDelta();
    const int qpBdOffset = 6 * (c.bitDepth - 8);
    // The range spans as many values as there are QPs: -26 to 25 makes 52 at 8 bits, and -38 to 37
    // makes 76 at 12 bits, where the offset is 24.
    EXPECT_GE(delta, -(26 + qpBdOffset / 2));
    EXPECT_LE(delta, 25 + qpBdOffset / 2);
    // QpY of H.265 8.6.1, the predictor being the slice QP for the first CU of a slice.
    EXPECT_EQ((c.sliceQp + delta + 52 + 2 * qpBdOffset) % (52 + qpBdOffset) - qpBdOffset, c.qp)
        << c.bitDepth << " " << c.sliceQp << " " << c.qp;
    EXPECT_EQ(reader.terminate(), 1u);
  }
}

TEST(TEncSbacCuSyntaxTest, CuChromaQpOffsetRoundTripsForEveryListLength)
{
  for (int listLen = 1; listLen <= 6; listLen++)
  {
    PictureParams params;
    TComPPS pps = makeFixturePps(params);
    pps.getPpsRangeExtension().setChromaQpOffsetListLen(listLen);
    PictureFixture fixture(makeFixtureSps(params), pps);
    TComSlice& slice = singleSlice(fixture, P_SLICE, 30);
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    paintCu(ctu, 0, 2, MODE_INTER);
    SbacRig rig(slice);
    // Value 0 means no offset and is sent as a cleared flag. From 1 on the flag is set, and an
    // index follows if the list has more than one entry.
    for (int k = 0; k <= listLen; k++)
    {
      ctu.setChromaQpAdjSubParts(uint8_t(k), 0, 2);
      rig.sbac().codeCuChromaQpOffset(&ctu, 0);
    }
    const std::vector<uint8_t> bytes = rig.finish();
    CabacSyntaxReader reader(bytes, 1, 30);
    for (int k = 0; k <= listLen; k++)
    {
      EXPECT_EQ(reader.cuChromaQpOffset(listLen), k) << listLen;
    }
    EXPECT_EQ(reader.terminate(), 1u);
    // One past the list length has no index to be sent.
    ctu.setChromaQpAdjSubParts(uint8_t(listLen + 1), 0, 2);
    EXPECT_DEATH(rig.sbac().codeCuChromaQpOffset(&ctu, 0), "Assertion failed");
  }
}

namespace
{
struct PcmSetup
{
  int pcmBitDepthLuma;
  int pcmBitDepthChroma;
  ChromaFormatIdc format;
};

TComSPS pcmSps(const PcmSetup& setup)
{
  PictureParams params;
  params.chromaFormat = setup.format;
  TComSPS sps = makeFixtureSps(params);
  sps.setUsePCM(true);
  // PCM is permitted from 8x8 to 32x32, which covers the 16x16 and 8x8 CUs used below.
  sps.setPCMLog2MinSize(3);
  sps.setPCMLog2MaxSize(5);
  sps.setPCMBitDepth(CHANNEL_LUMA, setup.pcmBitDepthLuma);
  sps.setPCMBitDepth(CHANNEL_CHROMA, setup.pcmBitDepthChroma);
  return sps;
}

// Fills the PCM samples of the CU at zIdx (partition order, the CU's rows) with a pattern that
// uses the whole range of each bit depth; returns the values in coding order.
std::vector<uint32_t> fillPcm(TComDataCU& ctu, uint32_t zIdx, uint32_t depth, const PcmSetup& setup)
{
  std::vector<uint32_t> values;
  const uint32_t numComp = setup.format == CHROMA_400 ? 1 : 3;
  for (uint32_t c = 0; c < numComp; c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const uint32_t sx = componentScaleX(comp, setup.format);
    const uint32_t sy = componentScaleY(comp, setup.format);
    // Samples per component: a CU at depth 2 has 16 * 16 = 256 in luma and 8 * 8 = 64 in each
    // 4:2:0 chroma plane.
    const uint32_t count = ((CTU_SIZE >> depth) >> sx) * ((CTU_SIZE >> depth) >> sy);
    const int bits = c == 0 ? setup.pcmBitDepthLuma : setup.pcmBitDepthChroma;
    // The buffer is laid out in partition order, so the z index times the samples per partition
    // gives the luma offset, and the shift scales it to the component. Index 16 starts at luma
    // sample 256 and at 4:2:0 chroma sample 64.
    Sample* dst = ctu.getPCMSample(comp) + ((zIdx * UNIT * UNIT) >> (sx + sy));
    for (uint32_t i = 0; i < count; i++)
    {
      // The component term shifts the pattern, so swapped planes are noticed. Sample 0 is replaced
      // by the largest value, which needs all bits of the depth.
      const uint32_t v = (i * 37 + c * 11) % (1u << bits);
      dst[i] = Sample(i == 0 ? (1u << bits) - 1 : v);
      values.push_back(uint32_t(dst[i]));
    }
  }
  return values;
}
} // namespace

TEST(TEncSbacCuSyntaxTest, PcmSamplesFollowTheAlignedFlagAndCabacRestartsAfterThem)
{
  const std::vector<PcmSetup> setups = {
      {8, 8, CHROMA_420}, {7, 5, CHROMA_420}, {8, 6, CHROMA_422}, {5, 8, CHROMA_444}, {6, 6, CHROMA_400}};
  for (const PcmSetup& setup : setups)
  {
    PictureParams params;
    params.chromaFormat = setup.format;
    PictureFixture fixture(pcmSps(setup), makeFixturePps(params));
    TComSlice& slice = singleSlice(fixture, I_SLICE, 30);
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    const uint32_t pcmIdx = zAt(16, 0);
    paintCu(ctu, 0, 2, MODE_INTRA);
    ctu.setIPCMFlagSubParts(false, 0, 2);
    paintCu(ctu, pcmIdx, 2, MODE_INTRA);
    ctu.setIPCMFlagSubParts(true, pcmIdx, 2);
    const std::vector<uint32_t> values = fillPcm(ctu, pcmIdx, 2, setup);

    SbacRig rig(slice);
    // Adapts a context before the PCM data, so that the stream holds ordinary CABAC bins on both
    // sides of it.
    rig.sbac().codeSplitTransformFlag(1, 0);
    // The first CU is not PCM and contributes just its flag, a terminating bin of 0. The second
    // sends 1 and then its samples.
    rig.sbac().codePcmBlock(&ctu, 0);
    rig.sbac().codePcmBlock(&ctu, pcmIdx);
    rig.sbac().codeSplitTransformFlag(0, 1);
    rig.sbac().codeSplitTransformFlag(1, 1);
    const std::vector<uint8_t> bytes = rig.finish();

    CabacSyntaxReader reader(bytes, 0, 30);
    EXPECT_EQ(reader.bin(SyntaxCtx::SplitTransformFlag, 0), 1u);
    EXPECT_EQ(reader.terminate(), 0u) << "pcm_flag of the first CU";
    ASSERT_EQ(reader.terminate(), 1u) << "pcm_flag of the second CU";
    CabacReferenceDecoder& decoder = reader.decoder();
    // After the flag the samples start at a byte boundary, and the bits skipped to reach it must
    // be zero.
    while (decoder.bitPosition() % 8 != 0)
    {
      EXPECT_EQ(decoder.readBits(1), 0u) << "pcm_alignment_zero_bit";
    }
    size_t i = 0;
    const uint32_t numComp = setup.format == CHROMA_400 ? 1 : 3;
    for (uint32_t c = 0; c < numComp; c++)
    {
      const ColourComponent comp = ColourComponent(c);
      const uint32_t count = (16 >> componentScaleX(comp, setup.format)) * (16 >> componentScaleY(comp, setup.format));
      const int bits = c == 0 ? setup.pcmBitDepthLuma : setup.pcmBitDepthChroma;
      for (uint32_t s = 0; s < count; s++, i++)
      {
        // Samples are raw bits at the PCM depth of their channel, not the internal depth. ASSERT
        // stops at the first mismatch, as the later positions would be meaningless.
        ASSERT_EQ(decoder.readBits(bits), values[i]) << "component " << c << " sample " << s;
      }
    }
    EXPECT_EQ(i, values.size());
    // 9.3.2.5: the arithmetic decoder is initialised again after the samples.
    const std::vector<uint8_t> rest = bitsFrom(bytes, decoder.bitPosition());
    CabacSyntaxReader after(rest, 0, 30);
    for (SyntaxCtx ctx : {SyntaxCtx::SplitTransformFlag})
    {
      // Only the arithmetic engine restarts after PCM samples; the context states continue. A new
      // reader begins with initial states, so the adapted ones are copied over before more bins
      // are read.
      after.state(ctx, 0) = reader.state(ctx, 0);
      after.state(ctx, 1) = reader.state(ctx, 1);
    }
    EXPECT_EQ(after.bin(SyntaxCtx::SplitTransformFlag, 1), 0u);
    EXPECT_EQ(after.bin(SyntaxCtx::SplitTransformFlag, 1), 1u);
    EXPECT_EQ(after.terminate(), 1u);
  }
}

TEST(TEncSbacCuSyntaxTest, PcmSampleWiderThanItsBitDepthIsAFatalError)
{
  const PcmSetup setup{7, 7, CHROMA_420};
  PictureFixture fixture(pcmSps(setup), makeFixturePps(PictureParams()));
  TComSlice& slice = singleSlice(fixture, I_SLICE, 30);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 3, MODE_INTRA);
  ctu.setIPCMFlagSubParts(true, 0, 3);
  // Fills the CU with values that fit their depth first, so the sample changed next is the only
  // one out of range.
  fillPcm(ctu, 0, 3, setup);
  ctu.getPCMSample(COMPONENT_Cb)[5] = 128; // needs 8 bits
  SbacRig rig(slice);
  EXPECT_DEATH(rig.sbac().codePcmBlock(&ctu, 0), "Assertion failed");
}

TEST(TEncSbacCuSyntaxTest, EndOfSliceAndEndOfSubStreamAreTerminatingBins)
{
  PictureFixture fixture(params420());
  TComSlice& slice = singleSlice(fixture, I_SLICE, 30);
  SbacRig rig(slice);
  TEncSbac& sbac = rig.sbac();
  // First substream: three CTUs, end_of_subset_one_bit, byte_alignment().
  for (uint32_t ctu = 0; ctu < 3; ctu++)
  {
    sbac.codeSplitTransformFlag(ctu & 1, 2);
    sbac.codeTerminatingFlag(0);
  }
  // The order matters: the terminating 1, the flush of the engine, the stop bit, then zeros up to
  // the byte boundary. The byte count taken afterwards is where the second substream starts.
  sbac.codeTerminatingFlag(1);
  sbac.finishSubstream();
  rig.bitstream().putBits(1, 1);
  rig.bitstream().padWithZeros();
  const size_t secondStart = rig.bitstream().getByteCount();
  // Second substream: contexts and engine start again.
  sbac.resetCodingState(&slice);
  sbac.codeSplitTransformFlag(1, 2);
  const std::vector<uint8_t> bytes = rig.finish();

  CabacSyntaxReader first(bytes, 0, 30);
  for (uint32_t ctu = 0; ctu < 3; ctu++)
  {
    EXPECT_EQ(first.bin(SyntaxCtx::SplitTransformFlag, 2), ctu & 1);
    EXPECT_EQ(first.terminate(), 0u);
  }
  EXPECT_EQ(first.terminate(), 1u);
  // The flush ends with the bit that doubles as the stop bit; only alignment zeros follow.
  EXPECT_EQ((first.decoder().bitPosition() + 7) / 8, secondStart);
  // The second part is parsed by a new reader with initial contexts. That matches only because the
  // coder was reset between the substreams.
  const std::vector<uint8_t> second(bytes.begin() + long(secondStart), bytes.end());
  CabacSyntaxReader reader2(second, 0, 30);
  EXPECT_EQ(reader2.bin(SyntaxCtx::SplitTransformFlag, 2), 1u);
  EXPECT_EQ(reader2.terminate(), 1u);
}

TEST(TEncSbacCuSyntaxTest, LumaModeAndQpOutsideTheirRangesAreFatalErrors)
{
  TComPPS pps = makeFixturePps(params420());
  pps.setUseDQP(true);
  PictureFixture fixture(makeFixtureSps(params420()), pps);
  TComSlice& slice = singleSlice(fixture, I_SLICE, 30);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintCu(ctu, 0, 2, MODE_INTRA);
  // Valid luma modes end one below this constant, and QP 52 set next is one above the largest
  // value, 51. Both bad values can stay in the same CU because each death check runs in its own
  // process and codes one element.
  ctu.setIntraDirSubParts(CHANNEL_LUMA, NUM_INTRA_LUMA_MODES, 0, 2);
  ctu.setQPSubParts(52, 0, 2);
  SbacRig rig(slice);
  EXPECT_DEATH(rig.sbac().codeIntraLumaModes(&ctu, 0, false), "Assertion failed");
  EXPECT_DEATH(rig.sbac().codeCuQpDelta(&ctu, 0), "Assertion failed");
}
