#include "TLibCommon/TComSlice.h"

#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"

#include <gtest/gtest.h>

namespace
{
// Distinct picture addresses; the slice only stores them.
TComPic* fakePicture(int n)
{
  // Static storage gives a stable address for each n across calls, which lets a test compare the
  // pointer it stored with a later fakePicture(n). Valid n is 0 to 7. Each row is 16 bytes long,
  // so aligning the array aligns every row.
  alignas(16) static unsigned char storage[8][16];
  return reinterpret_cast<TComPic*>(storage[n]);
}

// Expects each reference index to equal itself and no other in both lists. ASSERT_EQ stops at the
// first mismatch, so a broken table doesn't print a failure per cell, but it returns only from
// this helper: the calling test carries on. The function must stay void for ASSERT_EQ to compile.
void expectIdentityEqualRefTable(const TComSlice& slice)
{
  for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      for (int j = 0; j < MAX_NUM_REF; j++)
      {
        ASSERT_EQ(slice.isEqualRef(list, i, j), i == j) << list << " " << i << " " << j;
      }
    }
  }
}
} // namespace

TEST(TComSliceTest, NewSliceIsAnIdrIntraSliceWithoutParameterSets)
{
  const TComSlice slice;
  EXPECT_EQ(slice.getNalUnitType(), NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  EXPECT_EQ(slice.getSliceType(), I_SLICE);
  EXPECT_EQ(slice.getPOC(), 0);
  EXPECT_EQ(slice.getPPSId(), -1);
  EXPECT_EQ(slice.getRPS(), nullptr);
  EXPECT_EQ(slice.getRPSidx(), 0);
  EXPECT_EQ(slice.getAssociatedIRAPType(), NAL_UNIT_NONE);
  EXPECT_TRUE(slice.getPicOutputFlag());
  EXPECT_TRUE(slice.getColFromL0Flag());
  EXPECT_TRUE(slice.getEnableTMVPFlag());
  // A new slice holds 0 merge candidates; the maximum is filled in only by resetSliceState, as the
  // next test shows.
  EXPECT_EQ(slice.getMaxNumMergeCand(), 0u);
  EXPECT_EQ(slice.getEncCABACTableIdx(), I_SLICE);
  EXPECT_EQ(slice.getSPS(), nullptr);
  EXPECT_EQ(slice.getPPS(), nullptr);
  EXPECT_EQ(slice.getPic(), nullptr);
  EXPECT_FALSE(slice.isReferenced());
  EXPECT_EQ(slice.getNumberOfSubstreamSizes(), 0u);
  for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    EXPECT_EQ(slice.getNumRefIdx(list), 0);
    // The bound is inclusive because the picture, POC and long-term arrays have one entry more
    // than MAX_NUM_REF. The weight table below doesn't have it, and asking for that index there
    // ends the process.
    for (int refIdx = 0; refIdx <= MAX_NUM_REF; refIdx++)
    {
      EXPECT_EQ(slice.getRefPic(list, refIdx), nullptr);
      EXPECT_EQ(slice.getRefPOC(list, refIdx), 0);
      EXPECT_FALSE(slice.getIsUsedAsLongTerm(list, refIdx));
    }
    for (int refIdx = 0; refIdx < MAX_NUM_REF; refIdx++)
    {
      for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
      {
        const TComWpParam& wp = slice.getWpScaling(list, refIdx)[comp];
        EXPECT_FALSE(wp.bPresentFlag);
        EXPECT_EQ(wp.uiLog2WeightDenom, 0u);
        // The neutral weight is 1, not 0: with denominator 0 it leaves a prediction sample
        // unchanged.
        EXPECT_EQ(wp.iWeight, 1);
        EXPECT_EQ(wp.iOffset, 0);
      }
    }
  }
  for (int i = 0; i < MAX_NUM_REF; i++)
  {
    EXPECT_EQ(slice.getList1IdxToList0Idx(i), -1) << i;
  }
  for (ColourComponent comp : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
  {
    EXPECT_EQ(slice.getSliceChromaQpDelta(comp), 0);
    EXPECT_EQ(slice.getLambdas()[comp], 0.0);
  }
  expectIdentityEqualRefTable(slice);
}

// Every field checked for a reset is first moved away from its reset value, so a field that
// resetSliceState skipped would fail here. POC and slice QP are the counterpart: they must survive
// the call.
TEST(TComSliceTest, ResetSliceStatePreparesPerPictureStateAndKeepsHeaderValues)
{
  TComSlice slice;
  slice.setPOC(12);
  slice.setSliceQp(30);
  slice.setNumRefIdx(REF_PIC_LIST_0, 3);
  slice.setNumRefIdx(REF_PIC_LIST_1, 2);
  slice.setColFromL0Flag(false);
  slice.setColRefIdx(2);
  // One off-diagonal cell is set to true and, below, one diagonal cell to false. Resetting the
  // table therefore has to write both values; only clearing it, or only filling the diagonal,
  // would fail.
  slice.setEqualRef(REF_PIC_LIST_1, 0, 3, true);
  slice.setEqualRef(REF_PIC_LIST_0, 5, 5, false);
  slice.setCheckLDC(true);
  slice.setSliceChromaQpDelta(COMPONENT_Cb, 2);
  slice.setSliceChromaQpDelta(COMPONENT_Cr, -1);
  slice.setFinalized(true);
  slice.addSubstreamSize(100);
  slice.setCabacInitFlag(true);
  slice.setEnableTMVPFlag(false);

  slice.resetSliceState();

  EXPECT_EQ(slice.getNumRefIdx(REF_PIC_LIST_0), 0);
  EXPECT_EQ(slice.getNumRefIdx(REF_PIC_LIST_1), 0);
  EXPECT_TRUE(slice.getColFromL0Flag());
  EXPECT_EQ(slice.getColRefIdx(), 0u);
  expectIdentityEqualRefTable(slice);
  EXPECT_FALSE(slice.getCheckLDC());
  EXPECT_EQ(slice.getSliceChromaQpDelta(COMPONENT_Cb), 0);
  EXPECT_EQ(slice.getSliceChromaQpDelta(COMPONENT_Cr), 0);
  EXPECT_FALSE(slice.getFinalized());
  EXPECT_EQ(slice.getMaxNumMergeCand(), static_cast<uint32_t>(MRG_MAX_NUM_CANDS));
  EXPECT_EQ(slice.getNumberOfSubstreamSizes(), 0u);
  EXPECT_FALSE(slice.getCabacInitFlag());
  EXPECT_TRUE(slice.getEnableTMVPFlag());
  // Values that were set before the reset and belong to the header stay as they were.
  EXPECT_EQ(slice.getPOC(), 12);
  EXPECT_EQ(slice.getSliceQp(), 30);
}

TEST(TComSliceTest, EqualReferenceTableIsSymmetricAndFalseForMissingEntries)
{
  TComSlice slice;
  // One call sets both (1, 4) and (4, 1) of the given list; the other list is not affected.
  slice.setEqualRef(REF_PIC_LIST_0, 1, 4, true);
  EXPECT_TRUE(slice.isEqualRef(REF_PIC_LIST_0, 4, 1));
  EXPECT_FALSE(slice.isEqualRef(REF_PIC_LIST_1, 4, 1));
  // A negative index stands for a missing reference. It equals nothing, not even another -1, so
  // callers may pass such an index without a check of their own.
  EXPECT_FALSE(slice.isEqualRef(REF_PIC_LIST_0, -1, -1));
  EXPECT_FALSE(slice.isEqualRef(REF_PIC_LIST_0, 0, -1));
}

// Source and target of copySliceHeaderFrom, each filled with values of its own.
class SliceCopyTest : public testing::Test
{
protected:
  void SetUp() override
  {
    m_source.setPOC(17);
    m_source.setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
    m_source.setSliceType(B_SLICE);
    m_source.setSliceQp(33);
    m_source.setSliceQpBase(31);
    m_source.setUseChromaQpAdj(true);
    m_source.setDeblockingFilterDisable(true);
    m_source.setDeblockingFilterOverrideFlag(true);
    m_source.setDeblockingFilterBetaOffsetDiv2(-2);
    m_source.setDeblockingFilterTcOffsetDiv2(3);
    m_source.setNumRefIdx(REF_PIC_LIST_0, 2);
    m_source.setNumRefIdx(REF_PIC_LIST_1, 1);
    m_source.setList1IdxToList0Idx(0, 1);
    m_source.setCheckLDC(true);
    m_source.setSliceQpDelta(4);
    m_source.setSliceChromaQpDelta(COMPONENT_Cr, -5);
    m_source.setRefPic(REF_PIC_LIST_0, 1, fakePicture(1));
    m_source.setRefPOC(REF_PIC_LIST_0, 1, 16);
    m_source.setIsUsedAsLongTerm(REF_PIC_LIST_1, 0, true);
    // Fills the extra entry at MAX_NUM_REF, so a copy loop that stops one entry early is noticed.
    m_source.setIsUsedAsLongTerm(REF_PIC_LIST_1, MAX_NUM_REF, true);
    m_source.setReferenced(true);
    m_source.getLocalRPS()->setNumberOfPictures(1);
    // The source's pointer refers to the set inside the source itself. After the copy the target
    // points there too, so the source must outlive any use of the target's getRPS().
    m_source.setRPS(m_source.getLocalRPS());
    // This index is not carried over, although the pointer is: the target is expected to keep its
    // own 2.
    m_source.setRPSidx(-1);
    m_source.setLastIDR(8);
    m_source.setPic(fakePicture(0));
    m_source.setColFromL0Flag(false);
    m_source.setColRefIdx(1);
    const double lambdas[MAX_NUM_COMPONENT] = {57.0, 40.5, 41.5};
    m_source.setLambdas(lambdas);
    // Set as (0, 1) and later read from the target as (1, 0), which covers the mirrored cell as
    // well.
    m_source.setEqualRef(REF_PIC_LIST_0, 0, 1, true);
    m_source.setTLayer(2);
    m_source.setDepth(3);
    m_source.setSliceMode(1);
    m_source.setSliceArgument(20);
    m_source.setSliceCurStartCtuTsAddr(20);
    m_source.setSliceCurEndCtuTsAddr(40);
    m_source.setSliceIdx(1);
    m_source.setSliceSegmentMode(2);
    m_source.setSliceSegmentArgument(1500);
    m_source.setSliceSegmentCurStartCtuTsAddr(25);
    m_source.setSliceSegmentCurEndCtuTsAddr(30);
    m_source.setNextSlice(true);
    m_source.setNextSliceSegment(true);
    // A record deep in the table, at list 1, index 15, component 2, shows that the copy reaches
    // beyond the first entries.
    m_source.getWpScaling(REF_PIC_LIST_1, 15)[2].iOffset = 9;
    m_source.setSaoEnabledFlag(CHANNEL_CHROMA, true);
    m_source.setCabacInitFlag(true);
    m_source.setMvdL1ZeroFlag(true);
    m_source.setLFCrossSliceBoundaryFlag(true);
    m_source.setEnableTMVPFlag(false);
    m_source.setMaxNumMergeCand(3);
    m_source.setEncCABACTableIdx(P_SLICE);
    // Not copied:
    m_source.setPPSId(4);
    // From here on each value differs from what the target holds, by default or by the settings
    // below, so an unwanted copy would change a checked result.
    m_source.setPicOutputFlag(false);
    m_source.setAssociatedIRAPPOC(16);
    m_source.setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_CRA);
    m_source.getRefPicListModification()->setRefPicListModificationFlagL0(true);
    m_source.setDependentSliceSegmentFlag(true);
    m_source.setNoOutputPriorPicsFlag(true);
    m_source.setSliceBits(900);
    m_source.setSliceSegmentBits(300);
    m_source.setFinalized(true);
    m_source.getWpAcDcParam()[0].iAC = 11;
    m_source.addSubstreamSize(7);
    m_source.setTemporalLayerNonReferenceFlag(true);

    m_target.setSPS(&m_targetSps);
    m_target.setPPS(&m_targetPps);
    m_target.setPPSId(1);
    m_target.setRPSidx(2);
    m_target.getLocalRPS()->setNumberOfPictures(5);
    m_target.setSliceBits(12);
    // Two entries against the source's one: a copy that replaced the list would change the count
    // to 1, one that appended would make it 3.
    m_target.addSubstreamSize(1);
    m_target.addSubstreamSize(2);
  }

  // The parameter sets are declared before the slices, so they are destroyed after them and the
  // target's pointers stay valid throughout.
  TComSPS m_targetSps;
  TComPPS m_targetPps;
  TComSlice m_source;
  TComSlice m_target;
};

TEST_F(SliceCopyTest, CopiesTheSharedHeaderFields)
{
  m_target.copySliceHeaderFrom(&m_source);

  EXPECT_EQ(m_target.getPOC(), 17);
  EXPECT_EQ(m_target.getNalUnitType(), NAL_UNIT_CODED_SLICE_TRAIL_R);
  EXPECT_EQ(m_target.getSliceType(), B_SLICE);
  EXPECT_EQ(m_target.getSliceQp(), 33);
  EXPECT_EQ(m_target.getSliceQpBase(), 31);
  EXPECT_TRUE(m_target.getUseChromaQpAdj());
  EXPECT_TRUE(m_target.getDeblockingFilterDisable());
  EXPECT_TRUE(m_target.getDeblockingFilterOverrideFlag());
  EXPECT_EQ(m_target.getDeblockingFilterBetaOffsetDiv2(), -2);
  EXPECT_EQ(m_target.getDeblockingFilterTcOffsetDiv2(), 3);
  EXPECT_EQ(m_target.getNumRefIdx(REF_PIC_LIST_0), 2);
  EXPECT_EQ(m_target.getNumRefIdx(REF_PIC_LIST_1), 1);
  EXPECT_EQ(m_target.getList1IdxToList0Idx(0), 1);
  // Never set in the source, so the unset marker -1 is expected to arrive as it is.
  EXPECT_EQ(m_target.getList1IdxToList0Idx(1), -1);
  EXPECT_TRUE(m_target.getCheckLDC());
  EXPECT_EQ(m_target.getSliceQpDelta(), 4);
  EXPECT_EQ(m_target.getSliceChromaQpDelta(COMPONENT_Cr), -5);
  EXPECT_EQ(m_target.getRefPic(REF_PIC_LIST_0, 1), fakePicture(1));
  EXPECT_EQ(m_target.getRefPOC(REF_PIC_LIST_0, 1), 16);
  EXPECT_TRUE(m_target.getIsUsedAsLongTerm(REF_PIC_LIST_1, 0));
  EXPECT_TRUE(m_target.getIsUsedAsLongTerm(REF_PIC_LIST_1, MAX_NUM_REF));
  EXPECT_TRUE(m_target.isReferenced());
  EXPECT_EQ(m_target.getLastIDR(), 8);
  EXPECT_EQ(m_target.getPic(), fakePicture(0));
  EXPECT_FALSE(m_target.getColFromL0Flag());
  EXPECT_EQ(m_target.getColRefIdx(), 1u);
  EXPECT_EQ(m_target.getLambdas()[0], 57.0);
  EXPECT_EQ(m_target.getLambdas()[2], 41.5);
  EXPECT_TRUE(m_target.isEqualRef(REF_PIC_LIST_0, 1, 0));
  EXPECT_EQ(m_target.getTLayer(), 2u);
  EXPECT_EQ(m_target.getDepth(), 3);
  EXPECT_EQ(m_target.getSliceMode(), 1);
  EXPECT_EQ(m_target.getSliceArgument(), 20u);
  EXPECT_EQ(m_target.getSliceCurStartCtuTsAddr(), 20u);
  EXPECT_EQ(m_target.getSliceCurEndCtuTsAddr(), 40u);
  EXPECT_EQ(m_target.getSliceIdx(), 1u);
  EXPECT_EQ(m_target.getSliceSegmentMode(), 2);
  EXPECT_EQ(m_target.getSliceSegmentArgument(), 1500u);
  EXPECT_EQ(m_target.getSliceSegmentCurStartCtuTsAddr(), 25u);
  EXPECT_EQ(m_target.getSliceSegmentCurEndCtuTsAddr(), 30u);
  EXPECT_TRUE(m_target.isNextSlice());
  EXPECT_TRUE(m_target.isNextSliceSegment());
  EXPECT_EQ(m_target.getWpScaling(REF_PIC_LIST_1, 15)[2].iOffset, 9);
  EXPECT_TRUE(m_target.getSaoEnabledFlag(CHANNEL_CHROMA));
  // Only chroma was switched on, so this catches a copy that mixes up the two channel types.
  EXPECT_FALSE(m_target.getSaoEnabledFlag(CHANNEL_LUMA));
  EXPECT_TRUE(m_target.getCabacInitFlag());
  EXPECT_TRUE(m_target.getMvdL1ZeroFlag());
  EXPECT_TRUE(m_target.getLFCrossSliceBoundaryFlag());
  EXPECT_FALSE(m_target.getEnableTMVPFlag());
  EXPECT_EQ(m_target.getMaxNumMergeCand(), 3u);
  EXPECT_EQ(m_target.getEncCABACTableIdx(), P_SLICE);
}

TEST_F(SliceCopyTest, KeepsItsOwnSetsAndCountersButTakesTheSourceRpsPointer)
{
  m_target.copySliceHeaderFrom(&m_source);

  // The pointer is shared with the source, while the target's own local set keeps its 5 pictures.
  // Reading the target through getRPS() and through getLocalRPS() thus gives different sets after
  // a copy.
  EXPECT_EQ(m_target.getRPS(), m_source.getLocalRPS());
  EXPECT_EQ(m_target.getRPSidx(), 2);
  EXPECT_EQ(m_target.getLocalRPS()->getNumberOfPictures(), 5);
  EXPECT_EQ(m_target.getSPS(), &m_targetSps);
  EXPECT_EQ(m_target.getPPS(), &m_targetPps);
  EXPECT_EQ(m_target.getPPSId(), 1);
  EXPECT_TRUE(m_target.getPicOutputFlag());
  EXPECT_EQ(m_target.getAssociatedIRAPPOC(), 0);
  EXPECT_EQ(m_target.getAssociatedIRAPType(), NAL_UNIT_NONE);
  EXPECT_FALSE(m_target.getRefPicListModification()->getRefPicListModificationFlagL0());
  EXPECT_FALSE(m_target.getDependentSliceSegmentFlag());
  EXPECT_FALSE(m_target.getNoOutputPriorPicsFlag());
  EXPECT_EQ(m_target.getSliceBits(), 12u);
  EXPECT_EQ(m_target.getSliceSegmentBits(), 0u);
  EXPECT_FALSE(m_target.getFinalized());
  EXPECT_EQ(m_target.getWpAcDcParam()[0].iAC, 0);
  // ASSERT rather than EXPECT, because reading index 1 below ends the process when fewer than two
  // sizes are stored.
  ASSERT_EQ(m_target.getNumberOfSubstreamSizes(), 2u);
  EXPECT_EQ(m_target.getSubstreamSize(1), 2u);
  EXPECT_FALSE(m_target.getTemporalLayerNonReferenceFlag());
}

// One row of coded input and the expected derived values. Rows are filled by position, so the
// order of the fields matters.
struct WeightCase
{
  const char* name;
  ColourComponent comp;
  bool present;
  uint32_t log2Denom;
  int weight;
  int offset;
  // Applied to the chroma channel only; the luma row sets 10 here and still expects its offset
  // unscaled.
  int chromaBitDepth;
  bool highPrecisionOffsets;
  // Expected results: weight, scaled offset, shift and rounding term.
  int w, o, shift, round;
};

TEST(TComSliceTest, PrepareWeightedPredictionDerivesScalingFromTheCodedValues)
{
  // An absent record ignores its coded weight and offset: denominator 6 gives w = 1 << 6 = 64, o =
  // 0. A present one keeps its weight and scales the offset by the bit depth above 8: 3 << 2 = 12
  // at 10 bits, -2 * 16 = -32 at 12 bits, but 3 stays 3 with high-precision offsets. The shift
  // equals the denominator, and round is half of 1 << shift: 16 for shift 5, 1 for shift 1, and 0
  // for shift 0, where there is nothing to round.
  const WeightCase cases[] = {
    {"absent, denominator 6", COMPONENT_Y, false, 6, 40, 5, 8, false, 64, 0, 6, 32},
    {"absent, denominator 0", COMPONENT_Cb, false, 0, 7, 2, 8, false, 1, 0, 0, 0},
    {"present luma 8-bit", COMPONENT_Y, true, 5, 40, 3, 10, false, 40, 3, 5, 16},
    {"present chroma 10-bit", COMPONENT_Cr, true, 1, 3, 3, 10, false, 3, 12, 1, 1},
    {"present chroma 10-bit, high-precision offsets", COMPONENT_Cb, true, 2, -4, 3, 10, true, -4, 3, 2, 2},
    {"present chroma 12-bit, negative offset", COMPONENT_Cb, true, 0, 1, -2, 12, false, 1, -32, 0, 0},
  };
  for (const WeightCase& c : cases)
  {
    TComSPS sps;
    sps.setBitDepth(CHANNEL_CHROMA, c.chromaBitDepth);
    sps.getSpsRangeExtension().setHighPrecisionOffsetsEnabledFlag(c.highPrecisionOffsets);
    TComSlice slice;
    // The reference points into the slice's own table, so the values derived by the call below can
    // be read through it.
    TComWpParam& wp = slice.getWpScaling(REF_PIC_LIST_1, 7)[c.comp];
    wp.bPresentFlag = c.present;
    wp.uiLog2WeightDenom = c.log2Denom;
    wp.iWeight = c.weight;
    wp.iOffset = c.offset;
    slice.prepareWeightedPrediction(&sps);
    EXPECT_EQ(wp.w, c.w) << c.name;
    EXPECT_EQ(wp.o, c.o) << c.name;
    EXPECT_EQ(wp.shift, c.shift) << c.name;
    EXPECT_EQ(wp.round, c.round) << c.name;
    // A record left at its defaults is absent with denominator 0, so its weight comes out as 1 <<
    // 0 = 1 with no rounding.
    const TComWpParam& untouched = slice.getWpScaling(REF_PIC_LIST_0, 0)[0];
    EXPECT_EQ(untouched.w, 1) << c.name;
    EXPECT_EQ(untouched.round, 0) << c.name;
  }
}

TEST(TComSliceTest, ResetWpScalingAndAcDcClearingRestoreTheNeutralRecords)
{
  TComSlice slice;
  TComWpParam& wp = slice.getWpScaling(REF_PIC_LIST_0, 3)[1];
  wp = {true, 4, 20, -6};
  slice.getWpAcDcParam()[2] = {5, -9};
  // Weight records and AC/DC records are separate tables, each with its own call to clear it.
  slice.resetWpScaling();
  slice.clearWpAcDcParam();
  EXPECT_FALSE(wp.bPresentFlag);
  EXPECT_EQ(wp.uiLog2WeightDenom, 0u);
  EXPECT_EQ(wp.iWeight, 1);
  EXPECT_EQ(wp.iOffset, 0);
  EXPECT_EQ(slice.getWpAcDcParam()[2].iAC, 0);
  EXPECT_EQ(slice.getWpAcDcParam()[2].iDC, 0);
}

struct NalPredicateCase
{
  // Kept as an int so that a row can hold the bare value 22, and so that a failure prints a
  // number; it is cast to NalUnitType when used.
  int nalUnitType;
  bool rap;
  bool irap;
  bool idr;
};

TEST(TComSliceTest, NalUnitTypePredicates)
{
  // The RAP and IRAP answers differ only for the reserved types 22 and 23, which count as IRAP but
  // not as RAP. IDR holds for just the two IDR types; BLA and CRA are random access points without
  // being IDR. The trailing, RASL and VPS rows answer false to all three.
  const NalPredicateCase cases[] = {
    {NAL_UNIT_CODED_SLICE_TRAIL_R, false, false, false}, {NAL_UNIT_CODED_SLICE_RASL_R, false, false, false},
    {NAL_UNIT_CODED_SLICE_BLA_W_LP, true, true, false},  {NAL_UNIT_CODED_SLICE_IDR_W_RADL, true, true, true},
    {NAL_UNIT_CODED_SLICE_IDR_N_LP, true, true, true},   {NAL_UNIT_CODED_SLICE_CRA, true, true, false},
    {22, false, true, false},                            {NAL_UNIT_RESERVED_IRAP_VCL23, false, true, false},
    {NAL_UNIT_VPS, false, false, false},
  };
  for (const NalPredicateCase& c : cases)
  {
    TComSlice slice;
    slice.setNalUnitType(NalUnitType(c.nalUnitType));
    EXPECT_EQ(slice.getRapPicFlag(), c.rap) << c.nalUnitType;
    EXPECT_EQ(slice.isIRAP(), c.irap) << c.nalUnitType;
    EXPECT_EQ(slice.getIdrPicFlag(), c.idr) << c.nalUnitType;
  }
  TComSlice slice;
  EXPECT_TRUE(slice.isIntra());
  slice.setSliceType(P_SLICE);
  EXPECT_TRUE(slice.isInterP());
  EXPECT_FALSE(slice.isInterB());
}

// GoogleTest runs suites whose names end in DeathTest before the others, which is why these tests
// don't share the TComSliceTest name. Each EXPECT_EXIT runs its statement in a child process and
// matches the message on stderr, so the test itself continues afterwards.
TEST(TComSliceDeathTest, CopyFromNullSourceIsAnInternalError)
{
  TComSlice slice;
  EXPECT_EXIT(slice.copySliceHeaderFrom(nullptr), testing::ExitedWithCode(1),
              "Assertion failed: pSrc != NULL, file source/Lib/TLibCommon/TComSlice.cpp");
}

TEST(TComSliceDeathTest, SubstreamSizeIndexMustBeBelowTheCount)
{
  TComSlice slice;
  slice.addSubstreamSize(10);
  EXPECT_EQ(slice.getSubstreamSize(0), 10u);
  // With one size stored, index 1 equals the count and is the first one refused. The parentheses
  // are escaped because the expected text is a regular expression.
  EXPECT_EXIT(slice.getSubstreamSize(1), testing::ExitedWithCode(1), "Assertion failed: idx<getNumberOfSubstreamSizes\\(\\)");
}

TEST(TComSliceDeathTest, WeightedPredictionTableRejectsListsAndIndicesBeyondIt)
{
  TComSlice slice;
  // The list count used as a list is the first value out of range.
  EXPECT_EXIT(slice.getWpScaling(NUM_REF_PIC_LIST_01, 0), testing::ExitedWithCode(1), "Assertion failed: e<NUM_REF_PIC_LIST_01");
  // MAX_NUM_REF is refused here, although getRefPic, getRefPOC and getIsUsedAsLongTerm accept it.
  EXPECT_EXIT(slice.getWpScaling(REF_PIC_LIST_0, MAX_NUM_REF), testing::ExitedWithCode(1),
              "Assertion failed: refIdx >= 0 && refIdx < MAX_NUM_REF");
  EXPECT_EXIT(slice.getWpScaling(REF_PIC_LIST_0, -1), testing::ExitedWithCode(1), "Assertion failed: refIdx >= 0");
}
