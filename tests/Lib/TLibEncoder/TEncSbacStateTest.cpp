/*
 * Codes pseudo-random CU syntax with the CABAC coder and checks it by reading the stream back, or
 * by comparing bytes, bit counts or the chosen init table. ContextProbe::code() draws a round from
 * a seeded generator, writes it into one CU and codes a fixed list of elements; decide() repeats
 * the draws and asserts what a CabacSyntaxReader returns in the same order. Reading back therefore
 * needs the same seed, round count, slice type and QP on both sides. The tests cover where
 * contexts start, which init table is selected and what a copy of coder state carries over.
 */
#include "SbacTestRig.h"

#include "TLibCommon/TComTU.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"

#include <gtest/gtest.h>

#include <random>

using namespace sbactest;

namespace
{
// A 32x32 CU at the top-left of CTU 0 (no neighbours) whose decisions a probe draws at random,
// and a sequence of CU-level elements that touches every context the CU syntax uses.
class ContextProbe
{
public:
  ContextProbe(SliceType type, int qp, bool cabacInitPresent, SliceType tableIdx)
      : m_fixture(makeFixtureSps(PictureParams()), probePps(cabacInitPresent)), m_type(type), m_qp(qp)
  {
    TComSlice& slice = singleSlice(m_fixture, type, qp);
    slice.setEncCABACTableIdx(tableIdx);
    slice.setMaxNumMergeCand(5);
    slice.setNumRefIdx(REF_PIC_LIST_0, 4);
    slice.setNumRefIdx(REF_PIC_LIST_1, 4);
    m_cu = m_fixture.pic().getCtu(0);
  }

  TComSlice& slice() { return *m_fixture.pic().getSlice(0); }

  // Codes `rounds` rounds drawn from seed; decide() must be repeated with the same seed to
  // check them.
  void code(TEncSbac& sbac, uint32_t seed, int rounds)
  {
    // The elements do not form a legal CU: a skip flag, for instance, is followed by a part mode
    // whatever its value. This works because decide() reads the same list in the same order, so
    // adding or moving a call here needs the same change there.
    std::mt19937 rng(seed);
    for (int r = 0; r < rounds; r++)
    {
      const Round d = draw(rng);
      apply(d);
      TComTU tu(m_cu, 0, DEPTH);
      sbac.codeSplitCuFlag(m_cu, 0, 0);
      sbac.codeTransquantBypassFlag(m_cu, 0);
      sbac.codeSplitTransformFlag(d.bits & 1, uint32_t(r % 3));
      sbac.codeZeroCbf(tu, CHANNEL_LUMA);
      sbac.codeZeroCbf(tu, CHANNEL_CHROMA);
      sbac.codeCuQpDelta(m_cu, 0);
      sbac.codeCuChromaQpOffset(m_cu, 0);
      sbac.codeTransformSkipFlag(tu, COMPONENT_Y);
      sbac.codeTransformSkipFlag(tu, COMPONENT_Cb);
      if (m_type == I_SLICE)
      {
        sbac.codePartMode(m_cu, 0, DEPTH);
        sbac.codeIntraLumaModes(m_cu, 0, false);
        sbac.codeIntraChromaMode(m_cu, 0);
        continue;
      }
      sbac.codeCuSkipFlag(m_cu, 0);
      sbac.codePredModeFlag(m_cu, 0);
      sbac.codePartMode(m_cu, 0, DEPTH);
      sbac.codePuMergeFlag(m_cu, 0);
      sbac.codePuMergeIdx(m_cu, 0);
      if (m_type == B_SLICE)
      {
        sbac.codeInterPredIdc(m_cu, 0);
      }
      sbac.codeRefIdx(m_cu, 0, REF_PIC_LIST_0);
      sbac.codeMotionVectorDifference(m_cu, 0, REF_PIC_LIST_0);
      sbac.codeMvpFlag(m_cu, 0, REF_PIC_LIST_0);
      sbac.codeRqtRootCbf(m_cu, 0);
      sbac.codeExplicitRdpcm(tu, COMPONENT_Y);
      sbac.codeExplicitRdpcm(tu, COMPONENT_Cr);
    }
  }

  void decide(CabacSyntaxReader& reader, uint32_t seed, int rounds)
  {
    std::mt19937 rng(seed);
    for (int r = 0; r < rounds; r++)
    {
      const Round d = draw(rng);
      ASSERT_EQ(reader.bin(SyntaxCtx::SplitCuFlag, 0), 1u);
      ASSERT_EQ(reader.bin(SyntaxCtx::CuTransquantBypassFlag, 0), uint32_t(d.bypass));
      ASSERT_EQ(reader.bin(SyntaxCtx::SplitTransformFlag, r % 3), d.bits & 1);
      ASSERT_EQ(reader.bin(SyntaxCtx::CbfLuma, 1), 0u);
      ASSERT_EQ(reader.bin(SyntaxCtx::CbfChroma, 0), 0u);
      ASSERT_EQ(reader.cuQpDelta(), d.qp - m_qp);
      ASSERT_EQ(reader.cuChromaQpOffset(CHROMA_QP_LIST), d.chromaQpAdj);
      // A transquant-bypass CU sends no transform_skip_flag; reading one here would put the reader
      // out of step for the rest of the stream.
      if (!d.bypass)
      {
        ASSERT_EQ(reader.bin(SyntaxCtx::TransformSkipFlag, 0), d.bits >> 1 & 1);
        ASSERT_EQ(reader.bin(SyntaxCtx::TransformSkipFlag, 1), d.bits >> 2 & 1);
      }
      if (m_type == I_SLICE)
      {
        // HEVC sends part_mode for an intra CU only at the minimum CU size, so for this 32x32 CU
        // the reader must give 0 without using a bin.
        ASSERT_EQ(reader.partMode(true, 5, 3, false), 0);
        const int parsed = reader.intraLumaModes(1)[0];
        // Candidates {0, 1, 26} without neighbours; other modes are sent without the candidates below them.
        const int rem = d.lumaMode - (d.lumaMode > 26 ? 3 : 2);
        // Values 0 to 2 are candidate indices and 3 + rem is a remaining mode: mode 2 has two
        // candidates below it, so rem is 0 and 3 is expected; mode 34 has three, so rem is 31 and
        // 34 is expected.
        ASSERT_EQ(parsed, d.lumaMode == 0 ? 0 : d.lumaMode == 1 ? 1 : d.lumaMode == 26 ? 2 : 3 + rem);
        ASSERT_EQ(reader.intraChromaPredMode(), d.chromaDerived ? 4 : (d.lumaMode == 0 ? 1 : 0));
        continue;
      }
      ASSERT_EQ(reader.bin(SyntaxCtx::CuSkipFlag, 0), uint32_t(d.skip));
      ASSERT_EQ(reader.bin(SyntaxCtx::PredModeFlag, 0), 0u);
      ASSERT_EQ(reader.partMode(false, 5, 3, m_fixture.sps().getUseAMP()), d.partSize);
      ASSERT_EQ(reader.bin(SyntaxCtx::MergeFlag, 0), uint32_t(d.merge));
      ASSERT_EQ(reader.mergeIdx(5), d.mergeIdx);
      if (m_type == B_SLICE)
      {
        // The first argument is PU width plus height: 32 + 32 for 2Nx2N, 32 + 16 for the two-part
        // shapes. An interDir of 1, 2 or 3 is read as 0, 1 or 2.
        ASSERT_EQ(reader.interPredIdc(d.partSize == SIZE_2Nx2N ? 64 : 48, DEPTH), d.interDir - 1);
      }
      ASSERT_EQ(reader.refIdx(4), d.refIdx);
      ASSERT_EQ(reader.mvd(), std::make_pair(d.mvdX, d.mvdY));
      ASSERT_EQ(reader.bin(SyntaxCtx::MvpFlag, 0), uint32_t(d.mvp));
      ASSERT_EQ(reader.bin(SyntaxCtx::RqtRootCbf, 0), uint32_t(d.rootCbf));
      ASSERT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmFlag, 0), d.rdpcm != 0 ? 1u : 0u);
      if (d.rdpcm != 0)
      {
        ASSERT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmDir, 0), d.rdpcm == 2 ? 1u : 0u);
      }
      ASSERT_EQ(reader.bin(SyntaxCtx::ExplicitRdpcmFlag, 1), 0u);
    }
  }

private:
  static constexpr uint32_t DEPTH = 1;
  static constexpr int CHROMA_QP_LIST = 3;

  // One round's decisions, used by both the coding and the checking side. From bit 0 upwards, bits
  // holds the split_transform_flag value, the luma transform-skip flag and the Cb transform-skip
  // flag.
  struct Round
  {
    uint32_t bits;
    bool bypass;
    int qp;
    int chromaQpAdj;
    int lumaMode;
    bool chromaDerived;
    bool skip;
    int partSize;
    bool merge;
    int mergeIdx;
    int interDir;
    int refIdx;
    int mvdX;
    int mvdY;
    int mvp;
    bool rootCbf;
    int rdpcm;
  };

  // Called while m_fixture is being initialised, when m_type and m_qp have no values yet, so it
  // must not come to depend on them.
  static TComPPS probePps(bool cabacInitPresent)
  {
    TComPPS pps = makeFixturePps(PictureParams());
    pps.setUseDQP(true);
    pps.setCabacInitPresentFlag(cabacInitPresent);
    pps.getPpsRangeExtension().setChromaQpOffsetListLen(CHROMA_QP_LIST);
    pps.getPpsRangeExtension().setLog2MaxTransformSkipBlockSize(5);
    return pps;
  }

  // The number of draws depends on m_type, as partSize and interDir take a number from rng only in
  // some slice types. Both sides stay aligned because they call this on the same probe; a new draw
  // in the middle shifts the later ones for both.
  Round draw(std::mt19937& rng) const
  {
    // Modulo on the mt19937 output gives the same values with each standard library, which
    // std::uniform_int_distribution does not promise. n must not be 0.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    Round d{};
    d.bits = rng() & 7;
    d.bypass = pick(4) == 0;
    d.qp = m_qp + pick(21) - 10;
    d.qp = std::clamp(d.qp, 0, 51);
    d.chromaQpAdj = pick(CHROMA_QP_LIST + 1);
    const int lumaModes[] = {0, 1, 26, 2, 30, 34};
    d.lumaMode = lumaModes[pick(6)];
    d.chromaDerived = pick(2) == 0;
    d.skip = pick(3) == 0;
    d.partSize = m_type == I_SLICE ? 0 : pick(3);
    d.merge = pick(2) == 0;
    d.mergeIdx = pick(5);
    d.interDir = m_type == B_SLICE ? 1 + pick(3) : 1;
    d.refIdx = pick(4);
    d.mvdX = pick(40) - 20;
    d.mvdY = pick(3) - 1;
    d.mvp = pick(2);
    d.rootCbf = pick(2) == 0;
    d.rdpcm = pick(3);
    return d;
  }

  void apply(const Round& d)
  {
    TComDataCU& cu = *m_cu;
    paintCu(cu, 0, DEPTH, m_type == I_SLICE ? MODE_INTRA : MODE_INTER, PartitionSize(d.partSize));
    cu.setSkipFlagSubParts(d.skip, 0, DEPTH);
    cu.setCUTransquantBypassSubParts(d.bypass, 0, DEPTH);
    cu.setQPSubParts(d.qp, 0, DEPTH);
    cu.setChromaQpAdjSubParts(uint8_t(d.chromaQpAdj), 0, DEPTH);
    cu.setTransformSkipSubParts(d.bits >> 1 & 1, COMPONENT_Y, 0, DEPTH);
    cu.setTransformSkipSubParts(d.bits >> 2 & 1, COMPONENT_Cb, 0, DEPTH);
    cu.setIntraDirSubParts(CHANNEL_LUMA, uint32_t(d.lumaMode), 0, DEPTH);
    // With planar luma the explicit chroma mode is 26, because planar would equal the luma mode
    // and HEVC replaces such a chroma candidate by mode 34.
    cu.setIntraDirSubParts(CHANNEL_CHROMA, d.chromaDerived ? INTRA_DERIVED_CHROMA_IDX : (d.lumaMode == 0 ? 26 : 0), 0,
                           DEPTH);
    cu.setMergeFlagForPu(d.merge, 0, DEPTH, 0);
    cu.setMergeIndexForPu(uint32_t(d.mergeIdx), 0, DEPTH, 0);
    cu.setInterDirForPu(uint32_t(d.interDir), 0, DEPTH, 0);
    cu.getCUMvField(REF_PIC_LIST_0).setRefIdx(0, d.refIdx);
    cu.getCUMvField(REF_PIC_LIST_0).getMvdArray()[0] = TComMotionVector(d.mvdX, d.mvdY);
    cu.setMVPIdxForPu(d.mvp, REF_PIC_LIST_0, 0, DEPTH, 0);
    // The root cbf depends on Cr alone here, as luma and Cb are set to 0 below.
    cu.setCbfSubParts(d.rootCbf ? 1u : 0u, COMPONENT_Cr, 0, DEPTH);
    cu.setCbfSubParts(0u, COMPONENT_Y, 0, DEPTH);
    cu.setCbfSubParts(0u, COMPONENT_Cb, 0, DEPTH);
    cu.setExplicitRdpcmModePartRange(uint32_t(d.rdpcm), COMPONENT_Y, 0, partsAtDepth(DEPTH));
    cu.setExplicitRdpcmModePartRange(DPCM_OFF, COMPONENT_Cr, 0, partsAtDepth(DEPTH));
  }

  PictureFixture m_fixture;
  SliceType m_type;
  int m_qp;
  TComDataCU* m_cu = nullptr;
};
} // namespace

TEST(TEncSbacStateTest, ContextsStartFromTheStandardRowOfTheSliceTypeAtEveryQp)
{
  struct Case
  {
    SliceType type;
    bool cabacInitPresent;
    SliceType tableIdx;
    int initType;
  };
  // cabac_init_flag swaps the P and B rows only when the PPS allows it.
  const std::vector<Case> cases = {{I_SLICE, false, I_SLICE, 0}, {I_SLICE, true, B_SLICE, 0},
                                   {P_SLICE, false, P_SLICE, 1}, {P_SLICE, false, B_SLICE, 1},
                                   {P_SLICE, true, B_SLICE, 2},  {P_SLICE, true, I_SLICE, 1},
                                   {B_SLICE, false, B_SLICE, 2}, {B_SLICE, true, P_SLICE, 1}};
  for (const Case& c : cases)
  {
    for (int qp : {0, 17, 33, 51})
    {
      ContextProbe probe(c.type, qp, c.cabacInitPresent, c.tableIdx);
      SbacRig rig(probe.slice());
      // The start state is not inspected directly. A context begun from another row or QP would
      // let the intervals of coder and reader drift apart, so that a later value or the closing
      // terminate bin no longer matches.
      probe.code(rig.sbac(), uint32_t(qp + 7), 24);
      const std::vector<uint8_t> bytes = rig.finish();
      CabacSyntaxReader reader(bytes, c.initType, qp);
      SCOPED_TRACE(::testing::Message() << "slice type " << c.type << " table " << c.tableIdx << " qp " << qp);
      probe.decide(reader, uint32_t(qp + 7), 24);
      EXPECT_EQ(reader.terminate(), 1u);
    }
  }
}

TEST(TEncSbacStateTest, CabacInitTableChoiceKeepsTheCheaperRow)
{
  ContextModel::buildTransitionTable();
  {
    ContextProbe probe(I_SLICE, 32, true, I_SLICE);
    SbacRig rig(probe.slice());
    probe.code(rig.sbac(), 1, 10);
    EXPECT_EQ(rig.sbac().selectCabacInitTable(&probe.slice()), I_SLICE);
  }
  // split_transform_flag context 0 starts weak in the P row and strongly 0 in the B row.
  for (SliceType type : {P_SLICE, B_SLICE})
  {
    ContextProbe probe(type, 32, false, type);
    SbacRig rig(probe.slice());
    EXPECT_EQ(rig.sbac().selectCabacInitTable(&probe.slice()), B_SLICE) << "nothing coded: a tie keeps B";
    for (int i = 0; i < 200; i++)
    {
      rig.sbac().codeSplitTransformFlag(0, 0);
    }
    EXPECT_EQ(rig.sbac().selectCabacInitTable(&probe.slice()), B_SLICE) << type;
    // Without this reset the 200 zeros would still weigh on the next choice, which is meant for
    // 100 zeros and 100 ones. Such an even mix is cheaper from the weak start of the P row.
    rig.sbac().resetCodingState(&probe.slice());
    for (int i = 0; i < 200; i++)
    {
      rig.sbac().codeSplitTransformFlag(uint32_t(i & 1), 0);
    }
    EXPECT_EQ(rig.sbac().selectCabacInitTable(&probe.slice()), P_SLICE) << type;
    rig.sbac().resetCodingState(&probe.slice());
    EXPECT_EQ(rig.sbac().selectCabacInitTable(&probe.slice()), B_SLICE) << "initialisation clears the coded marks";
  }
  // The counting engine prices bins without marking contexts as coded.
  ContextProbe probe(P_SLICE, 32, false, P_SLICE);
  TComBitCounter counter;
  TEncBinCABACCounter countingEngine;
  TEncSbac sbac;
  sbac.setBinIf(&countingEngine);
  sbac.bindBitstream(&counter);
  sbac.resetCodingState(&probe.slice());
  // The same alternation led to P above; here it must end in the tie that keeps B.
  for (int i = 0; i < 200; i++)
  {
    sbac.codeSplitTransformFlag(uint32_t(i & 1), 0);
  }
  EXPECT_EQ(sbac.selectCabacInitTable(&probe.slice()), B_SLICE);
}

TEST(TEncSbacStateTest, CopiedCoderStateContinuesWithTheSameBits)
{
  ContextProbe probe(B_SLICE, 29, false, B_SLICE);
  SbacRig original(probe.slice());
  probe.code(original.sbac(), 11, 9);
  // Bytes already written at this point. What the engine still holds back belongs to the state
  // copied below, so the output of the copy must begin exactly at this offset.
  const size_t bytesAtCopy = original.bitstream().getByteCount();

  SbacRig copy(probe.slice());
  probe.code(copy.sbac(), 99, 5); // a different history, overwritten by the copy
  // Emptied separately from the state copy, since the tail compared below may hold only bytes
  // written after it.
  copy.bitstream().getByteVector().clear();
  copy.sbac().copyStateFrom(original.sbac());

  probe.code(original.sbac(), 12, 9);
  probe.code(copy.sbac(), 12, 9);
  const std::vector<uint8_t> full = original.finish();
  const std::vector<uint8_t> tail = copy.finish();
  ASSERT_GT(full.size(), bytesAtCopy);
  EXPECT_EQ(std::vector<uint8_t>(full.begin() + long(bytesAtCopy), full.end()), tail);

  // Counting coders: the estimate carries over too, and saveTo / loadFrom are the same copy.
  TComBitCounter counterA;
  TComBitCounter counterB;
  TEncBinCABACCounter engineA;
  TEncBinCABACCounter engineB;
  TEncSbac a;
  TEncSbac b;
  a.setBinIf(&engineA);
  b.setBinIf(&engineB);
  a.bindBitstream(&counterA);
  b.bindBitstream(&counterB);
  a.resetCodingState(&probe.slice());
  b.resetCodingState(&probe.slice());
  probe.code(a, 5, 7);
  a.saveTo(b);
  EXPECT_EQ(b.getWrittenBitCount(), a.getWrittenBitCount());
  probe.code(a, 6, 7);
  probe.code(b, 6, 7);
  EXPECT_EQ(b.getWrittenBitCount(), a.getWrittenBitCount());
  b.loadFrom(a);
  EXPECT_EQ(b.getWrittenBitCount(), a.getWrittenBitCount());
}

TEST(TEncSbacStateTest, IntraModeContextLoadCopiesOnlyThatContextAndTheEngine)
{
  ContextModel::buildTransitionTable();
  ContextProbe probe(I_SLICE, 30, false, I_SLICE);
  TComBitCounter counterA;
  TComBitCounter counterB;
  TEncBinCABACCounter engineA;
  TEncBinCABACCounter engineB;
  TEncSbac a;
  TEncSbac b;
  a.setBinIf(&engineA);
  b.setBinIf(&engineB);
  a.bindBitstream(&counterA);
  b.bindBitstream(&counterB);
  a.resetCodingState(&probe.slice());
  b.resetCodingState(&probe.slice());
  // Adapt a's intra-mode and split-transform contexts strongly to 1.
  for (int i = 0; i < 100; i++)
  {
    a.codeSplitTransformFlag(1, 0);
    probe.code(a, uint32_t(i), 1);
  }
  // Were all contexts copied, the two counts in the last comparison would be equal and it would
  // fail.
  b.loadIntraModeContextsFrom(a);
  EXPECT_EQ(b.getWrittenBitCount(), a.getWrittenBitCount());
  // The CU still carries the modes of the last probe round, so both coders are given the same
  // element.
  TComDataCU& cu = *probe.slice().getPic()->getCtu(0);
  for (int i = 0; i < 20; i++)
  {
    a.codeIntraLumaModes(&cu, 0, false);
    b.codeIntraLumaModes(&cu, 0, false);
  }
  EXPECT_EQ(b.getWrittenBitCount(), a.getWrittenBitCount());
  // Context 0 of b is still at its I-slice start, so a run of ones costs it more bits.
  for (int i = 0; i < 20; i++)
  {
    a.codeSplitTransformFlag(1, 0);
    b.codeSplitTransformFlag(1, 0);
  }
  EXPECT_GT(b.getWrittenBitCount(), a.getWrittenBitCount()) << "b's split context was not adapted";
}
