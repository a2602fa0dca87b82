/*
 * Drives the entropy front end, TEncEntropy, with a coder that writes no bits and only records
 * which syntax operations it was asked for. Each test paints CU data into CTU 0 of a fixture
 * picture, calls an encode method and compares the recorded list with the expected order, so the
 * tests cover the presence, order and addressing of syntax elements and not their binarization.
 * The list keeps growing across calls until a test clears it. Transform depths and coded block
 * flags must be set before residual coding, because the front end walks the transform tree from
 * them.
 */
#include "SbacTestRig.h"

#include "TLibCommon/TComTU.h"
#include "TLibEncoder/TEncEntropy.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace sbactest;

namespace
{
// Records the syntax operations the front end asks for, with the partition they address.
class RecordingCoder : public TEncEntropyIf
{
public:
  // One entry per logged call, in call order: the name, then its numeric arguments separated by
  // single spaces. Operations with empty bodies, such as resetBitCount, leave no trace here.
  std::vector<std::string> calls;

  void resetCodingState(const TComSlice*) override { log("resetCodingState"); }
  SliceType selectCabacInitTable(const TComSlice*) override { return B_SLICE; }
  void bindBitstream(TComBitIf*) override {}
  void resetBitCount() override {}
  uint32_t getWrittenBitCount() override { return 0; }
  void codeVideoParameterSet(const TComVPS*) override { log("vps"); }
  void codeSeqParameterSet(const TComSPS*) override { log("sps"); }
  void codePicParameterSet(const TComPPS*) override { log("pps"); }
  void codeSliceSegmentHeader(TComSlice*) override { log("sliceHeader"); }
  void codeEntryPointOffsets(TComSlice*) override { log("entryPoints"); }
  void codeTerminatingFlag(uint32_t bin) override { log("terminate", bin); }
  void finishSubstream() override { log("finish"); }
  void codeMvpFlag(TComDataCU*, uint32_t p, RefPicList l) override { log("mvp", p, l); }
  void codeTransquantBypassFlag(TComDataCU*, uint32_t p) override { log("bypass", p); }
  void codeCuSkipFlag(TComDataCU*, uint32_t p) override { log("skip", p); }
  void codePuMergeFlag(TComDataCU*, uint32_t p) override { log("mergeFlag", p); }
  void codePuMergeIdx(TComDataCU*, uint32_t p) override { log("mergeIdx", p); }
  void codeSplitCuFlag(TComDataCU*, uint32_t p, uint32_t d) override { log("splitCu", p, d); }
  void codePartMode(TComDataCU*, uint32_t p, uint32_t d) override { log("partMode", p, d); }
  void codePredModeFlag(TComDataCU*, uint32_t p) override { log("predMode", p); }
  void codePcmBlock(TComDataCU*, uint32_t p) override { log("pcm", p); }
  void codeSplitTransformFlag(uint32_t v, uint32_t ctx) override { log("splitTu", v, ctx); }
  // Logs the component, the partition the TU has for that component, and the lowest flag, so "cbf
  // 1 4 0" is component 1 at partition 4 with lowest false.
  void codeCbf(TComTU& tu, ColourComponent c, bool lowest) override { log("cbf", c, tu.getTuAbsPartIdx(c), lowest); }
  void codeRqtRootCbf(TComDataCU*, uint32_t p) override { log("rootCbf", p); }
  void codeZeroCbf(TComTU&, ChannelKind ch) override { log("zeroCbf", ch); }
  void codeZeroRqtRootCbf(TComDataCU*, uint32_t p) override { log("zeroRootCbf", p); }
  void codeIntraLumaModes(TComDataCU*, uint32_t p, bool m) override { log("luma", p, m); }
  void codeIntraChromaMode(TComDataCU*, uint32_t p) override { log("chroma", p); }
  void codeInterPredIdc(TComDataCU*, uint32_t p) override { log("interDir", p); }
  void codeRefIdx(TComDataCU*, uint32_t p, RefPicList l) override { log("refIdx", p, l); }
  void codeMotionVectorDifference(TComDataCU*, uint32_t p, RefPicList l) override { log("mvd", p, l); }
  void codeCrossCompPred(TComTU& tu, ColourComponent c) override { log("ccp", c, tu.getTuAbsPartIdx(c)); }
  void codeCuQpDelta(TComDataCU*, uint32_t p) override { log("dqp", p); }
  void codeCuChromaQpOffset(TComDataCU*, uint32_t p) override { log("chromaQpOffset", p); }
  void codeCoeffNxN(TComTU& tu, Coefficient* coeff, ColourComponent c) override
  {
    const TComRect& r = tu.getComponentRect(c);
    // The last number is the distance of the passed pointer from the start of the CU's buffer for
    // this component. It shows where a block's coefficients are read from without looking at their
    // values.
    log("coeff", c, tu.getTuAbsPartIdx(c), r.width, r.height, coeff - tu.getCu()->getCoeff(c));
  }
  void codeTransformSkipFlag(TComTU&, ColourComponent c) override { log("tsFlag", c); }
  void codeSaoCtbParams(const SaoCtuParams&, const int*, const bool*, bool, bool, bool) override { log("sao"); }
  void fillBitEstimateTables(CoeffBitEstimates*, int w, int h, ChannelKind ch) override { log("estimates", w, h, ch); }
  void codeExplicitRdpcm(TComTU&, ColourComponent c) override { log("rdpcm", c); }

private:
  // The fold expression appends the arguments from left to right. The cast to long long lets enums
  // and bools print as plain numbers, so log("luma", 0, true) records "luma 0 1".
  template <typename... Args> void log(const char* name, Args... args)
  {
    std::ostringstream s;
    s << name;
    ((s << ' ' << static_cast<long long>(args)), ...);
    calls.push_back(s.str());
  }
};

// Ties a front end to its recorder for one slice of a fixture. The slice is a reference and cu a
// raw pointer into the fixture's picture, so the fixture must outlive this object. The recorder is
// declared before entropy and is therefore destroyed after it.
struct FrontEnd
{
  explicit FrontEnd(PictureFixture& fixture, SliceType type) : slice(singleSlice(fixture, type, 30))
  {
    entropy.setEntropyCoder(&coder);
    cu = fixture.pic().getCtu(0);
  }
  TComSlice& slice;
  RecordingCoder coder;
  TEncEntropy entropy;
  TComDataCU* cu = nullptr;
};

using Calls = std::vector<std::string>;

// Coded block flags of one component over a TU of depth (CU depth + transform depth): bit t
// for each transform depth t of the path.
void setCbf(TComDataCU& cu, ColourComponent c, uint32_t absPartIdx, uint32_t tuDepth, uint32_t bits)
{
  // With bits 1 only the flag at transform depth 0 is set; 0b11 sets it at depths 0 and 1. The
  // same value goes to the whole area that one TU of tuDepth covers.
  cu.setCbfSubParts(bits, c, absPartIdx, tuDepth);
}
} // namespace

// Both calls see the same CU without residual; only the merge flag differs. Merged, it logs
// nothing, since such a CU would have been sent as skipped and the root flag can be inferred.
// Unmerged, it logs the root flag and stops there. The list needs no clearing in between because
// the first call leaves it empty.
TEST(TEncEntropyTest, MergedSkipShapeSendsNoRootCbfAndEmptyCusStopAfterIt)
{
  PictureFixture fixture{PictureParams()};
  FrontEnd fe(fixture, B_SLICE);
  paintCu(*fe.cu, 0, 1, MODE_INTER);
  fe.cu->setTrIdxSubParts(0, 0, 1);
  for (ColourComponent c : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
  {
    setCbf(*fe.cu, c, 0, 1, 0);
  }
  bool dqp = true;
  bool chromaQp = true;
  fe.cu->setMergeFlagForPu(true, 0, 1, 0);
  fe.entropy.encodeCuResidual(fe.cu, 0, 1, dqp, chromaQp);
  EXPECT_EQ(fe.coder.calls, Calls{});
  fe.cu->setMergeFlagForPu(false, 0, 1, 0);
  fe.entropy.encodeCuResidual(fe.cu, 0, 1, dqp, chromaQp);
  EXPECT_EQ(fe.coder.calls, Calls{"rootCbf 0"});
  // No TU with residual was reached, so the pending QP delta request is still set for the caller.
  EXPECT_TRUE(dqp);
}

// The expected list has no "cbf 0" entry. The root flag says that something is coded and both
// chroma flags are zero at transform depth 0, so the luma flag can only be one and is not sent.
// The ccp calls still come for both chroma components although their flags are zero.
TEST(TEncEntropyTest, InterRootTuWithOnlyLumaResidualImpliesCbfLuma)
{
  PictureFixture fixture{PictureParams()};
  FrontEnd fe(fixture, P_SLICE);
  paintCu(*fe.cu, 0, 1, MODE_INTER);
  fe.cu->setMergeFlagForPu(false, 0, 1, 0);
  fe.cu->setTrIdxSubParts(0, 0, 1);
  setCbf(*fe.cu, COMPONENT_Y, 0, 1, 1);
  setCbf(*fe.cu, COMPONENT_Cb, 0, 1, 0);
  setCbf(*fe.cu, COMPONENT_Cr, 0, 1, 0);
  bool dqp = false;
  bool chromaQp = false;
  fe.entropy.encodeCuResidual(fe.cu, 0, 1, dqp, chromaQp);
  // 32x32 CU, TUs of 4 to 32 with three levels: the root split flag is coded (context 5 - 5).
  EXPECT_EQ(fe.coder.calls,
            (Calls{"rootCbf 0", "splitTu 0 0", "cbf 1 0 1", "cbf 2 0 1", "coeff 0 0 32 32 0", "ccp 1 0", "ccp 2 0"}));
}

TEST(TEncEntropyTest, FourByFourLumaTusShareOneChromaBlockIn420)
{
  PictureFixture fixture{PictureParams()};
  FrontEnd fe(fixture, I_SLICE);
  // A CU that does not start at partition 0 shows that partitions and coefficient offsets count
  // from the start of the CTU. Luma position (8, 0) is partition 4 in z-order.
  const uint32_t cuIdx = zAt(8, 0); // an 8x8 intra NxN CU: the split is implied
  paintCu(*fe.cu, cuIdx, 3, MODE_INTRA, SIZE_NxN);
  fe.cu->setTrIdxSubParts(1, cuIdx, 3);
  for (uint32_t k = 0; k < 4; k++)
  {
    // Bit 0 stands for the 8x8 root and bit 1 for the 4x4 TU. The second TU (k is 1) lacks bit 1,
    // so partition 5 logs its flag but no coefficients.
    fe.cu->setCbfPartRange(k == 1 ? 0b01 : 0b11, COMPONENT_Y, cuIdx + k, 1);
  }
  fe.cu->setCbfPartRange(0b11, COMPONENT_Cb, cuIdx, 4); // coded at depth 1, inherited from depth 0
  fe.cu->setCbfPartRange(0b00, COMPONENT_Cr, cuIdx, 4);
  bool dqp = false;
  bool chromaQp = false;
  fe.entropy.encodeCuResidual(fe.cu, cuIdx, 3, dqp, chromaQp);
  // Each 4x4 partition owns 16 luma coefficients, so partition 4 starts at 64 and the TUs at
  // partitions 6 and 7 start at 96 and 112. In 4:2:0 chroma has a quarter as many, which puts the
  // Cb block at 16. Chroma follows the fourth luma TU and is addressed by the first one's
  // partition.
  const long c0 = cuIdx * 16;
  const Calls expected = {"cbf 1 4 0",
                          "cbf 2 4 0",
                          "cbf 0 4 1",
                          "coeff 0 4 4 4 " + std::to_string(c0),
                          "cbf 0 5 1",
                          "cbf 0 6 1",
                          "coeff 0 6 4 4 " + std::to_string(c0 + 32),
                          "cbf 0 7 1",
                          "coeff 0 7 4 4 " + std::to_string(c0 + 48),
                          "ccp 1 4",
                          "coeff 1 4 4 4 " + std::to_string(c0 / 4),
                          "ccp 2 4"};
  EXPECT_EQ(fe.coder.calls, expected);
}

TEST(TEncEntropyTest, ChromaOf422IsTwoSquaresEachWithItsOwnFlag)
{
  PictureParams params;
  params.chromaFormat = CHROMA_422;
  PictureFixture fixture(params);
  FrontEnd fe(fixture, I_SLICE);
  paintCu(*fe.cu, 0, 2, MODE_INTRA); // 16x16 luma, 8x16 chroma
  fe.cu->setTrIdxSubParts(0, 0, 2);
  setCbf(*fe.cu, COMPONENT_Y, 0, 2, 1);
  // Bit 0: the whole block; bit 1: each square (upper half of the partitions, lower half).
  fe.cu->setCbfPartRange(0b11, COMPONENT_Cb, 0, 8);
  fe.cu->setCbfPartRange(0b11, COMPONENT_Cb, 8, 8);
  // The upper Cr square has bit 1 clear, so it gets no coefficient call even though the flag for
  // the whole block is set. Only the square at partition 8 is coded.
  fe.cu->setCbfPartRange(0b01, COMPONENT_Cr, 0, 8);
  fe.cu->setCbfPartRange(0b11, COMPONENT_Cr, 8, 8);
  bool dqp = false;
  bool chromaQp = false;
  fe.entropy.encodeCuResidual(fe.cu, 0, 2, dqp, chromaQp);
  // A 16x16 CU has 16 partitions, so the lower chroma square is addressed at partition 8. Its
  // coefficients follow the 8x8 = 64 of the upper square, hence offset 64. All flags come before
  // the first coefficients.
  const Calls expected = {"splitTu 0 1",       "cbf 1 0 1",       "cbf 2 0 1",        "cbf 0 0 1",
                          "coeff 0 0 16 16 0", "coeff 1 0 8 8 0", "coeff 1 8 8 8 64", "coeff 2 8 8 8 64"};
  EXPECT_EQ(fe.coder.calls, expected);

  fe.coder.calls.clear();
  TComTU tu(fe.cu, 0, 2);
  // The offset of a square is added to the pointer passed in, not to the CU's own buffer: 1000 +
  // 64 gives 1064. The recorder only subtracts pointers and never reads through them.
  fe.entropy.encodeComponentResidual(tu, fe.cu->getCoeff(COMPONENT_Cr) + 1000, COMPONENT_Cr);
  EXPECT_EQ(fe.coder.calls, Calls{"coeff 2 8 8 8 1064"});
}

// The two bools go in as "still to be sent" and come back false once sent. The first TU has no
// residual, the second is the first with luma, and the third is the first with chroma, so the two
// elements belong to different TUs.
TEST(TEncEntropyTest, CuQpDeltaAndChromaOffsetGoWithTheFirstCodedTuOnly)
{
  PictureParams params;
  TComPPS pps = makeFixturePps(params);
  pps.setUseDQP(true);
  pps.getPpsRangeExtension().setChromaQpOffsetListLen(2);
  PictureFixture fixture(makeFixtureSps(params), pps);
  FrontEnd fe(fixture, I_SLICE);
  fe.slice.setUseChromaQpAdj(true);
  paintCu(*fe.cu, 0, 2, MODE_INTRA); // 16x16 split into four 8x8 TUs
  fe.cu->setTrIdxSubParts(1, 0, 2);
  for (uint32_t k = 0; k < 4; k++)
  {
    // Four partitions make one 8x8 TU. Cb has bit 0 set everywhere because the root flag covers
    // the whole CU, but bit 1 only in the third TU, which starts at partition 8.
    fe.cu->setCbfPartRange(k == 0 ? 0b00 : 0b11, COMPONENT_Y, k * 4, 4);
    fe.cu->setCbfPartRange(k == 2 ? 0b11 : 0b01, COMPONENT_Cb, k * 4, 4);
    fe.cu->setCbfPartRange(0, COMPONENT_Cr, k * 4, 4);
  }
  bool dqp = true;
  bool chromaQp = true;
  fe.entropy.encodeCuResidual(fe.cu, 0, 2, dqp, chromaQp);
  EXPECT_FALSE(dqp);
  EXPECT_FALSE(chromaQp);
  const Calls& calls = fe.coder.calls;
  // Gives the index of an entry in the call list, or the list's size if it is absent. Positions
  // are compared because the test fixes only the relative order of a few calls.
  const auto at = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "dqp 0"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "chromaQpOffset 0"), 1);
  // The TU at partition 4 reads from 4 * 16 = 64. The QP delta is logged with partition 0, the
  // start of the CU, and not with the partition of the TU that triggers it.
  EXPECT_LT(at("dqp 0"), at("coeff 0 4 8 8 64")) << "before the first coded TU's residual";
  EXPECT_GT(at("dqp 0"), at("cbf 0 4 1"));
  EXPECT_GT(at("chromaQpOffset 0"), at("cbf 0 8 1")) << "with the first TU that has a chroma flag";
  EXPECT_LT(at("chromaQpOffset 0"), at("coeff 1 8 4 4 32"));
}

TEST(TEncEntropyTest, InterPuSyntaxVisitsEachPuAtItsPartitionOffset)
{
  PictureFixture fixture{PictureParams()};
  FrontEnd fe(fixture, B_SLICE);
  fe.slice.setNumRefIdx(REF_PIC_LIST_0, 2);
  fe.slice.setNumRefIdx(REF_PIC_LIST_1, 1);
  // In z-order the lower left quadrant starts at 32 and its lower half 8 partitions later, which
  // gives 40.
  paintCu(*fe.cu, 0, 1, MODE_INTER, SIZE_2NxnD); // 64 partitions: the second PU starts at 40
  fe.cu->setMergeFlagForPu(false, 0, 1, 0);
  // Direction 3 uses both lists. List 0 has two references and so logs a refIdx; list 1 has one,
  // so its index is implied and only mvd and mvp appear.
  fe.cu->setInterDirForPu(3, 0, 1, 0);
  fe.cu->setMergeFlagForPu(true, 40, 1, 1); // the PU's own first partition
  fe.entropy.encodePredictionInfo(fe.cu, 0);
  EXPECT_EQ(fe.coder.calls, (Calls{"mergeFlag 0", "interDir 0", "refIdx 0 0", "mvd 0 0", "mvp 0 0", "mvd 0 1",
                                   "mvp 0 1", "mergeFlag 40", "mergeIdx 40"}));

  fe.coder.calls.clear();
  fe.slice.setSliceType(P_SLICE);
  fe.slice.setNumRefIdx(REF_PIC_LIST_1, 0);
  paintCu(*fe.cu, 0, 1, MODE_INTER, SIZE_nLx2N);
  // The left PU of nLx2N is a quarter of 32 samples wide, so the second PU starts at x = 8, which
  // is partition 4. In a P slice no interDir is logged, as only list 0 can be used.
  for (uint32_t pu = 0; pu < 2; pu++)
  {
    fe.cu->setMergeFlagForPu(false, pu * 4, 1, pu);
    fe.cu->setInterDirForPu(1, pu * 4, 1, pu);
  }
  fe.entropy.encodePredictionInfo(fe.cu, 0);
  EXPECT_EQ(fe.coder.calls, (Calls{"mergeFlag 0", "refIdx 0 0", "mvd 0 0", "mvp 0 0", "mergeFlag 4", "refIdx 4 0",
                                   "mvd 4 0", "mvp 4 0"}));
}

TEST(TEncEntropyTest, IntraPredictionInfoSendsChromaPerPuOnlyIn444)
{
  for (ChromaFormatIdc format : {CHROMA_400, CHROMA_420, CHROMA_444})
  {
    PictureParams params;
    params.chromaFormat = format;
    PictureFixture fixture(params);
    FrontEnd fe(fixture, I_SLICE);
    paintCu(*fe.cu, 0, 3, MODE_INTRA, SIZE_NxN);
    // One luma call covers all four PUs, as its last argument shows. An 8x8 NxN CU has one
    // partition per PU, so the 4:4:4 chroma calls go to partitions 0 to 3.
    fe.entropy.encodePredictionInfo(fe.cu, 0);
    const Calls expected = format == CHROMA_400   ? Calls{"luma 0 1"}
                           : format == CHROMA_420 ? Calls{"luma 0 1", "chroma 0"}
                                                  : Calls{"luma 0 1", "chroma 0", "chroma 1", "chroma 2", "chroma 3"};
    EXPECT_EQ(fe.coder.calls, expected) << format;
  }
}

TEST(TEncEntropyTest, ForwardersApplyTheirPresenceConditions)
{
  PictureParams params;
  TComSPS sps = makeFixtureSps(params);
  sps.setUsePCM(true);
  sps.setPCMLog2MinSize(3);
  // The limits are log2 values: 3 to 4 allows PCM for CUs of 8x8 and 16x16.
  sps.setPCMLog2MaxSize(4);
  PictureFixture fixture(sps, makeFixturePps(params));
  FrontEnd fe(fixture, I_SLICE);
  paintCu(*fe.cu, 16, 2, MODE_INTRA);
  fe.entropy.encodeCuSkipFlag(fe.cu, 16);
  fe.entropy.encodePredModeFlag(fe.cu, 16);
  fe.entropy.encodeInterPredIdc(fe.cu, 16);
  fe.entropy.encodeCuQpDelta(fe.cu, 16);
  fe.entropy.encodePcmBlock(fe.cu, 16);       // 16x16: in range
  fe.entropy.encodePcmBlock(fe.cu, 16, true); // RD: partition 0 of a stand-alone CU
  fe.entropy.encodeSplitCuFlag(fe.cu, 16, 2, true);
  fe.entropy.encodeTransquantBypassFlag(fe.cu, 16);
  paintCu(*fe.cu, 0, 1, MODE_INTRA);
  fe.entropy.encodePcmBlock(fe.cu, 0); // 32x32: above the PCM sizes
  // The 8x16 chroma size arrives at the coder as 8x8, the square shape in which chroma is
  // transformed. The null table is fine here because the recorder ignores it.
  fe.entropy.fillBitEstimateTables(nullptr, 8, 16, CHANNEL_CHROMA);
  fe.entropy.fillBitEstimateTables(nullptr, 8, 8, CHANNEL_LUMA);
  EXPECT_EQ(fe.coder.calls,
            (Calls{"pcm 16", "pcm 0", "splitCu 0 2", "bypass 16", "estimates 8 8 1", "estimates 8 8 0"}));

  fe.coder.calls.clear();
  fe.slice.setSliceType(P_SLICE);
  fe.slice.setNumRefIdx(REF_PIC_LIST_0, 1);
  fe.slice.setNumRefIdx(REF_PIC_LIST_1, 3);
  paintCu(*fe.cu, 0, 1, MODE_INTER);
  // Direction 2 uses list 1 only. That silences the list 0 motion vector difference below, while
  // the three list 1 references make its refIdx appear.
  fe.cu->setInterDirForPu(2, 0, 1, 0);
  fe.entropy.encodeCuSkipFlag(fe.cu, 0);
  fe.entropy.encodePredModeFlag(fe.cu, 0, true);
  fe.entropy.encodeInterPredIdc(fe.cu, 0);
  fe.entropy.encodeRefIdx(fe.cu, 0, REF_PIC_LIST_0); // one reference: no ref_idx
  fe.entropy.encodeRefIdx(fe.cu, 0, REF_PIC_LIST_1);
  fe.entropy.encodeMotionVectorDifference(fe.cu, 0, REF_PIC_LIST_0); // list 0 unused
  fe.entropy.encodeMvpFlag(fe.cu, 0, REF_PIC_LIST_1);
  EXPECT_EQ(fe.coder.calls, (Calls{"skip 0", "predMode 0", "refIdx 0 1", "mvp 0 1"}));

  paintCu(*fe.cu, 0, 1, MODE_INTER, SIZE_2NxN);
  // With the last argument true the call addresses partition 0 for the whole CU, so a CU with two
  // PUs is refused. Death tests run the call in a child process, which leaves the state here
  // unchanged.
  EXPECT_DEATH(fe.entropy.encodePuMergeIdx(fe.cu, 0, true), "Assertion failed");
  paintCu(*fe.cu, 0, 1, MODE_INTRA);
  EXPECT_DEATH(fe.entropy.encodeRefIdx(fe.cu, 0, REF_PIC_LIST_0), "Assertion failed");
}

TEST(TEncEntropyTest, TransformTreeChecksImpliedDecisions)
{
  PictureFixture fixture{PictureParams()};
  FrontEnd fe(fixture, I_SLICE);
  bool dqp = false;
  bool chromaQp = false;
  // An intra NxN CU must split its root TU.
  paintCu(*fe.cu, 0, 3, MODE_INTRA, SIZE_NxN);
  // Transform index 0 says the TU is not split. No split flag is sent where the split is implied,
  // so a decoder would split anyway and lose step; the front end asserts instead.
  fe.cu->setTrIdxSubParts(0, 0, 3);
  EXPECT_DEATH(fe.entropy.encodeCuResidual(fe.cu, 0, 3, dqp, chromaQp), "Assertion failed");
  // A 64x64 CU must split down to the 32x32 maximum TU.
  paintCu(*fe.cu, 0, 0, MODE_INTRA);
  fe.cu->setTrIdxSubParts(0, 0, 0);
  EXPECT_DEATH(fe.entropy.encodeCuResidual(fe.cu, 0, 0, dqp, chromaQp), "Assertion failed");
}
