/*
 * Sets, copies and derives the slice state that is more than a plain field access. Construction
 * and resetSliceState establish starting values, and copySliceHeaderFrom carries the settings of
 * one slice over to another. Weighted prediction works in two stages: the coded fields of the
 * table are reset or edited first, then prepareWeightedPrediction turns them into the values used
 * for prediction, so it must run again after each edit. The equal-reference table is kept
 * symmetric and starts with each entry equal to itself alone. The picture-type queries rely on the
 * numeric order of the NAL unit types.
 */
#include "TLibCommon/TComSlice.h"

#include "TLibCommon/TComSPS.h"

#include <algorithm>
#include <iterator>

TComSlice::TComSlice()
{
  // The member initialiser leaves zeros, and 0 is a valid list-0 index, so the entries are set to
  // -1 for "no match".
  std::fill(std::begin(m_list1IdxToList0Idx), std::end(m_list1IdxToList0Idx), -1);
  xResetEqualRefTable();
}

// Touches just the fields listed. POC, slice type, QP, reference entries, weights and bit counters
// keep their old values and have to be set by the caller.
void TComSlice::resetSliceState()
{
  // With both counts at 0 the lists are empty for users of the count, although the stored picture
  // pointers remain.
  m_aiNumRefIdx[REF_PIC_LIST_0] = 0;
  m_aiNumRefIdx[REF_PIC_LIST_1] = 0;
  m_colFromL0Flag = true;
  m_colRefIdx = 0;
  xResetEqualRefTable();
  m_bCheckLDC = false;
  std::fill(std::begin(m_iSliceChromaQpDelta), std::end(m_iSliceChromaQpDelta), 0);
  m_bFinalized = false;
  // Raises the count from the 0 that a newly constructed slice holds.
  m_maxNumMergeCand = MRG_MAX_NUM_CANDS;
  m_substreamSizes.clear();
  m_cabacInitFlag = false;
  m_enableTMVPFlag = true;
}

// Also left alone are the output and random-access flags, the associated IRAP data, the
// dependent-segment flag, the list modification, the finalised flag and the AC/DC statistics. A
// new member has to be added here by hand if slices of a picture share it.
void TComSlice::copySliceHeaderFrom(const TComSlice* pSrc)
{
  TCOM_ASSERT(pSrc != NULL);

  m_iPOC = pSrc->m_iPOC;
  m_eNalUnitType = pSrc->m_eNalUnitType;
  m_eSliceType = pSrc->m_eSliceType;
  m_iSliceQp = pSrc->m_iSliceQp;
  m_iSliceQpBase = pSrc->m_iSliceQpBase;
  m_chromaQpAdjEnabled = pSrc->m_chromaQpAdjEnabled;
  m_deblockingFilterDisable = pSrc->m_deblockingFilterDisable;
  m_deblockingFilterOverrideFlag = pSrc->m_deblockingFilterOverrideFlag;
  m_deblockingFilterBetaOffsetDiv2 = pSrc->m_deblockingFilterBetaOffsetDiv2;
  m_deblockingFilterTcOffsetDiv2 = pSrc->m_deblockingFilterTcOffsetDiv2;
  std::copy(std::begin(pSrc->m_aiNumRefIdx), std::end(pSrc->m_aiNumRefIdx), m_aiNumRefIdx);
  std::copy(std::begin(pSrc->m_list1IdxToList0Idx), std::end(pSrc->m_list1IdxToList0Idx), m_list1IdxToList0Idx);
  m_bCheckLDC = pSrc->m_bCheckLDC;
  m_iSliceQpDelta = pSrc->m_iSliceQpDelta;
  std::copy(std::begin(pSrc->m_iSliceChromaQpDelta), std::end(pSrc->m_iSliceChromaQpDelta), m_iSliceChromaQpDelta);
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    // Copies the full arrays, including entries beyond the active counts.
    std::copy(std::begin(pSrc->m_apcRefPicList[list]), std::end(pSrc->m_apcRefPicList[list]), m_apcRefPicList[list]);
    std::copy(std::begin(pSrc->m_aiRefPOCList[list]), std::end(pSrc->m_aiRefPOCList[list]), m_aiRefPOCList[list]);
    std::copy(std::begin(pSrc->m_bIsUsedAsLongTerm[list]), std::end(pSrc->m_bIsUsedAsLongTerm[list]), m_bIsUsedAsLongTerm[list]);
  }
  m_bReferenced = pSrc->m_bReferenced;
  // Copies the pointer, not the set. If the source uses its own local set, this slice then refers
  // to that set inside the source until setRPS is called.
  m_pRPS = pSrc->m_pRPS;
  m_iLastIDR = pSrc->m_iLastIDR;
  m_pcPic = pSrc->m_pcPic;
  m_colFromL0Flag = pSrc->m_colFromL0Flag;
  m_colRefIdx = pSrc->m_colRefIdx;
  setLambdas(pSrc->m_lambdas);
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      // Goes row by row because the elements of a nested array are arrays themselves, which
      // std::copy cannot assign.
      std::copy(std::begin(pSrc->m_bEqualRef[list][i]), std::end(pSrc->m_bEqualRef[list][i]), m_bEqualRef[list][i]);
    }
  }
  m_uiTLayer = pSrc->m_uiTLayer;
  m_iDepth = pSrc->m_iDepth;
  m_sliceMode = pSrc->m_sliceMode;
  m_sliceArgument = pSrc->m_sliceArgument;
  m_sliceCurStartCtuTsAddr = pSrc->m_sliceCurStartCtuTsAddr;
  m_sliceCurEndCtuTsAddr = pSrc->m_sliceCurEndCtuTsAddr;
  m_sliceIdx = pSrc->m_sliceIdx;
  m_sliceSegmentMode = pSrc->m_sliceSegmentMode;
  m_sliceSegmentArgument = pSrc->m_sliceSegmentArgument;
  m_sliceSegmentCurStartCtuTsAddr = pSrc->m_sliceSegmentCurStartCtuTsAddr;
  m_sliceSegmentCurEndCtuTsAddr = pSrc->m_sliceSegmentCurEndCtuTsAddr;
  m_nextSlice = pSrc->m_nextSlice;
  m_nextSliceSegment = pSrc->m_nextSliceSegment;
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    for (int refIdx = 0; refIdx < MAX_NUM_REF; refIdx++)
    {
      std::copy(std::begin(pSrc->m_weightPredTable[list][refIdx]), std::end(pSrc->m_weightPredTable[list][refIdx]),
                m_weightPredTable[list][refIdx]);
    }
  }
  m_applyWeightedPred = pSrc->m_applyWeightedPred;
  m_applyWeightedBiPred = pSrc->m_applyWeightedBiPred;
  std::copy(std::begin(pSrc->m_saoEnabledFlag), std::end(pSrc->m_saoEnabledFlag), m_saoEnabledFlag);
  m_cabacInitFlag = pSrc->m_cabacInitFlag;
  m_bLMvdL1Zero = pSrc->m_bLMvdL1Zero;
  m_LFCrossSliceBoundaryFlag = pSrc->m_LFCrossSliceBoundaryFlag;
  m_enableTMVPFlag = pSrc->m_enableTMVPFlag;
  m_maxNumMergeCand = pSrc->m_maxNumMergeCand;
  m_encCABACTableIdx = pSrc->m_encCABACTableIdx;
}

void TComSlice::setLambdas(const double lambdas[MAX_NUM_COMPONENT])
{
  std::copy(lambdas, lambdas + MAX_NUM_COMPONENT, m_lambdas);
}

bool TComSlice::isEqualRef(RefPicList e, int refIdx1, int refIdx2) const
{
  TCOM_ASSERT(e<NUM_REF_PIC_LIST_01);
  // A negative index means no reference, so two unused references, -1 and -1, do not count as
  // equal.
  if (refIdx1 < 0 || refIdx2 < 0)
  {
    return false;
  }
  TCOM_ASSERT(refIdx1 < MAX_NUM_REF && refIdx2 < MAX_NUM_REF);
  return m_bEqualRef[e][refIdx1][refIdx2];
}

// Writes both (i, j) and (j, i), so isEqualRef gives the same answer in either argument order.
void TComSlice::setEqualRef(RefPicList e, int refIdx1, int refIdx2, bool equal)
{
  TCOM_ASSERT(e<NUM_REF_PIC_LIST_01);
  TCOM_ASSERT(refIdx1 >= 0 && refIdx1 < MAX_NUM_REF && refIdx2 >= 0 && refIdx2 < MAX_NUM_REF);
  m_bEqualRef[e][refIdx1][refIdx2] = equal;
  m_bEqualRef[e][refIdx2][refIdx1] = equal;
}

// Marks each index equal to itself and to no other; real duplicates in a list are added through
// setEqualRef.
void TComSlice::xResetEqualRefTable()
{
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      for (int j = 0; j < MAX_NUM_REF; j++)
      {
        m_bEqualRef[list][i][j] = i == j;
      }
    }
  }
}

// Returns the row inside the slice, so writes through the pointer change the table directly.
TComWpParam* TComSlice::getWpScaling(RefPicList e, int refIdx)
{
  TCOM_ASSERT(e<NUM_REF_PIC_LIST_01);
  TCOM_ASSERT(refIdx >= 0 && refIdx < MAX_NUM_REF);
  return m_weightPredTable[e][refIdx];
}

const TComWpParam* TComSlice::getWpScaling(RefPicList e, int refIdx) const
{
  TCOM_ASSERT(e<NUM_REF_PIC_LIST_01);
  TCOM_ASSERT(refIdx >= 0 && refIdx < MAX_NUM_REF);
  return m_weightPredTable[e][refIdx];
}

// Resets the coded fields alone; w, o, shift and round stay stale until prepareWeightedPrediction
// runs.
void TComSlice::resetWpScaling()
{
  for (auto& list : m_weightPredTable)
  {
    for (auto& ref : list)
    {
      for (TComWpParam& wp : ref)
      {
        wp.bPresentFlag = false;
        wp.uiLog2WeightDenom = 0;
        wp.iWeight = 1;
        wp.iOffset = 0;
      }
    }
  }
}

void TComSlice::prepareWeightedPrediction(const TComSPS* sps)
{
  TCOM_ASSERT(sps != nullptr);
  const bool highPrecisionOffsets = sps->getSpsRangeExtension().getHighPrecisionOffsetsEnabledFlag();
  for (auto& list : m_weightPredTable)
  {
    for (auto& ref : list)
    {
      for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
      {
        TComWpParam& wp = ref[comp];
        // An absent record becomes the neutral weight at its own denominator: denominator 6 gives
        // weight 64, which the later shift by 6 cancels. The coded fields themselves are
        // overwritten.
        if (!wp.bPresentFlag)
        {
          wp.iOffset = 0;
          wp.iWeight = 1 << wp.uiLog2WeightDenom;
        }
        const int bitDepth = sps->getBitDepth(toChannelKind(ColourComponent(comp)));
        // Without high precision, offsets are coded in 8-bit units: at 10 bits the scale is 4, so
        // an offset of 3 becomes 12. The bit depth must be at least 8 for the shift to be valid.
        const int offsetScale = highPrecisionOffsets ? 1 : 1 << (bitDepth - 8);
        wp.w = wp.iWeight;
        wp.o = wp.iOffset * offsetScale;
        wp.shift = int(wp.uiLog2WeightDenom);
        // Half of the divisor, for rounding before the right shift: 32 for denominator 6.
        // Denominator 0 is handled apart because it would shift by -1.
        wp.round = wp.uiLog2WeightDenom >= 1 ? 1 << (wp.uiLog2WeightDenom - 1) : 0;
      }
    }
  }
}

void TComSlice::clearWpAcDcParam()
{
  std::fill(std::begin(m_weightACDCParam), std::end(m_weightACDCParam), TComWpAcDcParam{});
}

// Stops at CRA, so the reserved types 22 and 23, which isIRAP accepts, return false here.
bool TComSlice::getRapPicFlag() const
{
  return m_eNalUnitType >= NAL_UNIT_CODED_SLICE_BLA_W_LP && m_eNalUnitType <= NAL_UNIT_CODED_SLICE_CRA;
}

bool TComSlice::isIRAP() const
{
  return m_eNalUnitType >= NAL_UNIT_CODED_SLICE_BLA_W_LP && m_eNalUnitType <= NAL_UNIT_RESERVED_IRAP_VCL23;
}

// Accepts IDR with or without leading pictures; BLA and CRA give false.
bool TComSlice::getIdrPicFlag() const
{
  return m_eNalUnitType == NAL_UNIT_CODED_SLICE_IDR_W_RADL || m_eNalUnitType == NAL_UNIT_CODED_SLICE_IDR_N_LP;
}
