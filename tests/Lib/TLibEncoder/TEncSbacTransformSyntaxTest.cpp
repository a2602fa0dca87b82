/*
 * Codes single transform-tree elements (cbf, root cbf, cross-component weights, transform skip,
 * explicit RDPCM) for hand-painted CUs and reads them back bin by bin. Each round trip sets up a
 * PictureFixture and slice, fills CU fields, codes through an SbacRig, and gives the finished
 * bytes to a CabacSyntaxReader with the init type and QP of that slice. Nothing marks an element
 * that must not be sent: an extra one shows up because the following reads, or the final terminate
 * bin, no longer fit. Invalid input is covered by death tests.
 */
#include "SbacTestRig.h"

#include "TLibCommon/TComTU.h"

#include <gtest/gtest.h>

using namespace sbactest;

namespace
{
PictureParams withFormat(ChromaFormatIdc format)
{
  PictureParams params;
  params.chromaFormat = format;
  return params;
}
} // namespace

TEST(TEncSbacTransformSyntaxTest, CbfContextsFollowTheTransformDepth)
{
  PictureFixture fixture(withFormat(CHROMA_420));
  TComSlice& slice = singleSlice(fixture, I_SLICE, 31);
  TComDataCU& cu = *fixture.pic().getCtu(0);
  paintCu(cu, 0, 1, MODE_INTRA); // 32x32, split once
  cu.setTrIdxSubParts(1, 0, 1);
  // Bit 0 at the root, bit 1 in the four children: luma 1/0101, Cb 1/0011, Cr 0.
  for (uint32_t k = 0; k < 4; k++)
  {
    // The 32x32 CU has 64 partitions of 4x4, so each child owns 16. In coding order k = 0 to 3
    // this gives child flags 1, 0, 1, 0 for luma and 1, 1, 0, 0 for Cb.
    cu.setCbfPartRange(0b01 | (k % 2 == 0 ? 0b10 : 0), COMPONENT_Y, k * 16, 16);
    cu.setCbfPartRange(0b01 | (k < 2 ? 0b10 : 0), COMPONENT_Cb, k * 16, 16);
    cu.setCbfPartRange(0, COMPONENT_Cr, k * 16, 16);
  }
  SbacRig rig(slice);
  TComTU root(&cu, 0, 1);
  rig.sbac().codeCbf(root, COMPONENT_Y, false);
  rig.sbac().codeCbf(root, COMPONENT_Cb, false);
  rig.sbac().codeCbf(root, COMPONENT_Cr, false);
  TComTUIterator child(root, true);
  do
  {
    rig.sbac().codeCbf(child, COMPONENT_Y, true);
    rig.sbac().codeCbf(child, COMPONENT_Cb, true);
    // Writes a 0 in the context of the child's depth, standing in for Cr, so each child yields one
    // luma and two chroma bins.
    rig.sbac().codeZeroCbf(child, CHANNEL_CHROMA);
  } while (child.advance(root));
  rig.sbac().codeZeroCbf(root, CHANNEL_LUMA);
  const std::vector<uint8_t> bytes = rig.finish();

  // cbf_luma: ctxInc 1 at trafoDepth 0, else 0; cbf_cb/cbf_cr: ctxInc = trafoDepth.
  CabacSyntaxReader reader(bytes, 0, 31);
  EXPECT_EQ(reader.bin(SyntaxCtx::CbfLuma, 1), 1u);
  EXPECT_EQ(reader.bin(SyntaxCtx::CbfChroma, 0), 1u);
  EXPECT_EQ(reader.bin(SyntaxCtx::CbfChroma, 0), 0u);
  for (uint32_t k = 0; k < 4; k++)
  {
    EXPECT_EQ(reader.bin(SyntaxCtx::CbfLuma, 0), k % 2 == 0 ? 1u : 0u) << k;
    EXPECT_EQ(reader.bin(SyntaxCtx::CbfChroma, 1), k < 2 ? 1u : 0u) << k;
    EXPECT_EQ(reader.bin(SyntaxCtx::CbfChroma, 1), 0u) << k;
  }
  EXPECT_EQ(reader.bin(SyntaxCtx::CbfLuma, 1), 0u);
  EXPECT_EQ(reader.terminate(), 1u);
}

TEST(TEncSbacTransformSyntaxTest, ChromaFlagsOfSmallAndNonSquareBlocks)
{
  struct Case
  {
    ChromaFormatIdc format;
    // Depth 2 is a 16x16 CU with 16 partitions, depth 3 an 8x8 CU with 4; the partition ranges in
    // cbf count in these units.
    uint32_t depth; // CU depth; the CU is one TU at the root
    bool lowest;
    // Flags as bits per partition range: (first partition, count, bits)
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> cbf;
    std::vector<uint32_t> expectedBins; // all with cbf_cb ctxInc 0
  };
  // In the first case partitions 0 to 7 hold 0b01 and 8 to 15 hold 0b11. Bit 0 is set in both
  // halves, but bit 1 is 0 and then 1, so the bins are 0, 1. Reading the wrong bit would give 1,
  // 1.
  const std::vector<Case> cases = {
      // 4:2:2 16x16: 8x16 chroma as two 8x8 squares, each with its flag (bit 1).
      {CHROMA_422, 2, true, {{0, 8, 0b01}, {8, 8, 0b11}}, {0, 1}},
      {CHROMA_422, 2, true, {{0, 8, 0b11}, {8, 8, 0b01}}, {1, 0}},
      // 4:2:0 8x8 about to split into 4x4 luma: the 4x4 chroma flag (bit 1) is sent here.
      {CHROMA_420, 3, false, {{0, 4, 0b10}}, {1}},
      {CHROMA_420, 3, false, {{0, 4, 0b01}}, {0}},
      // 4:2:2 8x8 about to split: the 4x8 chroma as two 4x4 squares (bit 2), two partitions apart.
      {CHROMA_422, 3, false, {{0, 2, 0b000}, {2, 2, 0b100}}, {0, 1}},
  };
  for (const Case& c : cases)
  {
    PictureFixture fixture(withFormat(c.format));
    TComSlice& slice = singleSlice(fixture, I_SLICE, 31);
    TComDataCU& cu = *fixture.pic().getCtu(0);
    paintCu(cu, 0, c.depth, MODE_INTRA);
    for (const auto& [first, count, bits] : c.cbf)
    {
      cu.setCbfPartRange(bits, COMPONENT_Cb, first, count);
    }
    SbacRig rig(slice);
    TComTU root(&cu, 0, c.depth);
    rig.sbac().codeCbf(root, COMPONENT_Cb, c.lowest);
    const std::vector<uint8_t> bytes = rig.finish();
    CabacSyntaxReader reader(bytes, 0, 31);
    for (uint32_t expected : c.expectedBins)
    {
      EXPECT_EQ(reader.bin(SyntaxCtx::CbfChroma, 0), expected) << c.format << " depth " << c.depth;
    }
    EXPECT_EQ(reader.terminate(), 1u) << c.format << " depth " << c.depth;
  }
}

TEST(TEncSbacTransformSyntaxTest, RqtRootCbfLooksAtChromaOnlyWhenThePictureHasIt)
{
  for (ChromaFormatIdc format : {CHROMA_400, CHROMA_420})
  {
    PictureFixture fixture(withFormat(format));
    TComSlice& slice = singleSlice(fixture, P_SLICE, 31);
    TComDataCU& cu = *fixture.pic().getCtu(0);
    paintCu(cu, 0, 1, MODE_INTER);
    cu.setCbfSubParts(0u, COMPONENT_Y, 0, 1);
    // Set for 4:0:0 as well, where it must be ignored: the first root flag is then 0, while 4:2:0
    // gives 1. Once luma is set further down, both formats give 1.
    cu.setCbfSubParts(1u, COMPONENT_Cr, 0, 1);
    SbacRig rig(slice);
    rig.sbac().codeRqtRootCbf(&cu, 0);
    rig.sbac().codeZeroRqtRootCbf(&cu, 0);
    cu.setCbfSubParts(1u, COMPONENT_Y, 0, 1);
    rig.sbac().codeRqtRootCbf(&cu, 0);
    const std::vector<uint8_t> bytes = rig.finish();
    CabacSyntaxReader reader(bytes, 1, 31);
    EXPECT_EQ(reader.bin(SyntaxCtx::RqtRootCbf, 0), format == CHROMA_400 ? 0u : 1u);
    EXPECT_EQ(reader.bin(SyntaxCtx::RqtRootCbf, 0), 0u);
    EXPECT_EQ(reader.bin(SyntaxCtx::RqtRootCbf, 0), 1u);
    EXPECT_EQ(reader.terminate(), 1u);
  }
}

TEST(TEncSbacTransformSyntaxTest, CrossComponentWeightsRoundTripAndAreSentOnlyWhereAllowed)
{
  PictureParams params = withFormat(CHROMA_444);
  TComPPS pps = makeFixturePps(params);
  pps.getPpsRangeExtension().setCrossComponentPredictionEnabledFlag(true);
  PictureFixture fixture(makeFixtureSps(params), pps);
  TComSlice& slice = singleSlice(fixture, P_SLICE, 31);
  TComDataCU& cu = *fixture.pic().getCtu(0);
  // Zero and both signs of 1, 2, 4 and 8 are the weights the HEVC syntax can express, as it sends
  // a log2 magnitude and a sign.
  const std::vector<int> alphas = {0, 1, -1, 2, -2, 4, -4, 8, -8};
  SbacRig rig(slice);
  for (int alpha : alphas)
  {
    paintCu(cu, 0, 2, MODE_INTER);
    cu.setCrossComponentPredictionAlphaPartRange(int8_t(alpha), COMPONENT_Cb, 0, 16);
    cu.setCrossComponentPredictionAlphaPartRange(int8_t(-alpha), COMPONENT_Cr, 0, 16);
    TComTU tu(&cu, 0, 2);
    rig.sbac().codeCrossCompPred(tu, COMPONENT_Y); // never for luma
    rig.sbac().codeCrossCompPred(tu, COMPONENT_Cb);
    rig.sbac().codeCrossCompPred(tu, COMPONENT_Cr);
    // Intra with a chroma mode of its own: no weight.
    paintCu(cu, 0, 2, MODE_INTRA);
    // Mode 26 must produce no bins at all; a weight sent here would shift the third read of this
    // round and those after it.
    cu.setIntraDirSubParts(CHANNEL_CHROMA, 26, 0, 2);
    rig.sbac().codeCrossCompPred(tu, COMPONENT_Cb);
    // The Cr weight set before the repaint is still in the CU, so this call sends -alpha a second
    // time, which is why the reader takes three values per alpha.
    cu.setIntraDirSubParts(CHANNEL_CHROMA, INTRA_DERIVED_CHROMA_IDX, 0, 2);
    rig.sbac().codeCrossCompPred(tu, COMPONENT_Cr);
  }
  const std::vector<uint8_t> bytes = rig.finish();
  CabacSyntaxReader reader(bytes, 1, 31);
  for (int alpha : alphas)
  {
    EXPECT_EQ(reader.resScaleVal(0), alpha);
    EXPECT_EQ(reader.resScaleVal(1), -alpha);
    EXPECT_EQ(reader.resScaleVal(1), -alpha) << "intra CU with the derived chroma mode";
  }
  EXPECT_EQ(reader.terminate(), 1u);

  paintCu(cu, 0, 2, MODE_INTER);
  cu.setCrossComponentPredictionAlphaPartRange(3, COMPONENT_Cb, 0, 16);
  TComTU tu(&cu, 0, 2);
  // A weight of 3 is neither zero nor a power of two. The death test runs the call in a child
  // process, so the coder here is left unchanged, and it needs a build in which the assertion is
  // active.
  EXPECT_DEATH(rig.sbac().codeCrossCompPred(tu, COMPONENT_Cb), "Assertion failed");
}

TEST(TEncSbacTransformSyntaxTest, TransformSkipAndExplicitRdpcmFlags)
{
  PictureParams params = withFormat(CHROMA_420);
  TComPPS pps = makeFixturePps(params);
  pps.setUseTransformSkip(true);
  // Log2 size 3 limits transform skip to 8x8 blocks, the boundary that the two CUs below lie on
  // either side of with their luma.
  pps.getPpsRangeExtension().setLog2MaxTransformSkipBlockSize(3);
  PictureFixture fixture(makeFixtureSps(params), pps);
  TComSlice& slice = singleSlice(fixture, B_SLICE, 31);
  TComDataCU& cu = *fixture.pic().getCtu(0);
  SbacRig rig(slice);
  // 8x8 CU: luma 8x8 and chroma 4x4 may be transform-skipped; a 16x16 CU's luma may not.
  paintCu(cu, 0, 3, MODE_INTER);
  cu.setTransformSkipSubParts(1, COMPONENT_Y, 0, 3);
  cu.setTransformSkipSubParts(0, COMPONENT_Cr, 0, 3);
  cu.setExplicitRdpcmModePartRange(DPCM_VERTICAL, COMPONENT_Y, 0, 4);
  cu.setExplicitRdpcmModePartRange(DPCM_HORIZONTAL, COMPONENT_Cr, 0, 4);
  TComTU small(&cu, 0, 3);
  rig.sbac().codeTransformSkipFlag(small, COMPONENT_Y);
  rig.sbac().codeExplicitRdpcm(small, COMPONENT_Y);
  rig.sbac().codeTransformSkipFlag(small, COMPONENT_Cr);
  rig.sbac().codeExplicitRdpcm(small, COMPONENT_Cr);
  cu.setExplicitRdpcmModePartRange(DPCM_OFF, COMPONENT_Y, 0, 4);
  rig.sbac().codeExplicitRdpcm(small, COMPONENT_Y);
  cu.setCUTransquantBypassSubParts(true, 0, 3);
  rig.sbac().codeTransformSkipFlag(small, COMPONENT_Y); // bypassed: nothing
  paintCu(cu, 16, 2, MODE_INTER);
  cu.setCUTransquantBypassSubParts(false, 16, 2);
  // In 4:2:0 the chroma of this 16x16 CU is 8x8 and thus within the limit, so the Cb flag is sent
  // although the luma flag is not.
  cu.setTransformSkipSubParts(1, COMPONENT_Cb, 16, 2);
  TComTU large(&cu, 16, 2);
  rig.sbac().codeTransformSkipFlag(large, COMPONENT_Y); // 16x16: nothing
  rig.sbac().codeTransformSkipFlag(large, COMPONENT_Cb);
  const std::vector<uint8_t> bytes = rig.finish();

  CabacSyntaxReader reader(bytes, 2, 31);
  EXPECT_EQ(reader.bin(SyntaxCtx::TransformSkipFlag, 0), 1u);
  EXPECT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmFlag, 0), 1u);
  EXPECT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmDir, 0), 1u);
  EXPECT_EQ(reader.bin(SyntaxCtx::TransformSkipFlag, 1), 0u);
  EXPECT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmFlag, 1), 1u);
  EXPECT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmDir, 1), 0u);
  // This is the DPCM_OFF call, a lone 0 with no direction bin. The next read must already be the
  // Cb flag of the 16x16 CU, since the two calls in between send nothing.
  EXPECT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmFlag, 0), 0u);
  EXPECT_EQ(reader.bin(SyntaxCtx::TransformSkipFlag, 1), 1u);
  EXPECT_EQ(reader.terminate(), 1u);

  cu.setExplicitRdpcmModePartRange(DPCM_UNSET, COMPONENT_Y, 16, 16);
  EXPECT_DEATH(rig.sbac().codeExplicitRdpcm(large, COMPONENT_Y), "Assertion failed");
}

TEST(TEncSbacTransformSyntaxTest, ExplicitRdpcmNeedsASquareBlock)
{
  PictureFixture fixture(withFormat(CHROMA_422));
  TComSlice& slice = singleSlice(fixture, P_SLICE, 31);
  TComDataCU& cu = *fixture.pic().getCtu(0);
  paintCu(cu, 0, 2, MODE_INTER);
  // DPCM_OFF is a valid mode, so the assertion expected below can only concern the shape of the
  // block, not the value.
  cu.setExplicitRdpcmModePartRange(DPCM_OFF, COMPONENT_Cb, 0, 16);
  SbacRig rig(slice);
  TComTU tu(&cu, 0, 2); // chroma 8x16
  EXPECT_DEATH(rig.sbac().codeExplicitRdpcm(tu, COMPONENT_Cb), "Assertion failed");
}
