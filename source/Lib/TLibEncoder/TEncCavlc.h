// Fixed-length and Exp-Golomb writer of the non-CABAC syntax: VPS, SPS and PPS with their
// profile-tier-level, VUI, HRD and scaling-list structures, slice segment headers with their
// reference picture sets, weight tables and entry points. Of the CTU-level operations of the
// entropy-coder interface only cu_qp_delta is written; the others are fatal.
#pragma once

#include "TLibCommon/TComAssert.h"
#include "TLibEncoder/SyntaxElementWriter.h"
#include "TLibEncoder/TEncEntropyIf.h"

#include <cstdint>

class ConformanceWindow;
class TComHRD;
class TComProfileTierLevel;
class TComPtlEntry;
class TComReferencePictureSet;
class TComRPSList;
class TComScalingList;
class TComVUI;

// A signed record value bound for ue(v) or u(n): a negative one does not fit the element.
inline uint32_t nonNegative(int value)
{
  TCOM_ASSERT(value >= 0);
  return uint32_t(value);
}

// cpb_cnt_minus1 as a decoder sees it: not coded (so 0) when low_delay_hrd_flag is coded as 1.
uint32_t hrdCodedCpbCntMinus1(const TComHRD& hrd, int layer);
// low_delay_hrd_flag as coded: absent (so 0) when the picture rate is fixed within the CVS.
bool hrdCodedLowDelayFlag(const TComHRD& hrd, int layer);

class TEncCavlc : public SyntaxElementWriter, public TEncEntropyIf
{
public:
  TEncCavlc() = default;
  ~TEncCavlc() override = default;

  void resetCodingState(const TComSlice*) override {}
  SliceType selectCabacInitTable(const TComSlice* pcSlice) override;
  void bindBitstream(TComBitIf* p) override { SyntaxElementWriter::bindBitstream(p); }
  void resetBitCount() override { m_pcBitIf->resetBitCount(); }
  uint32_t getWrittenBitCount() override { return m_pcBitIf->getWrittenBitCount(); }

  void codeVideoParameterSet(const TComVPS* pcVPS) override;
  void codeSeqParameterSet(const TComSPS* pcSPS) override;
  void codePicParameterSet(const TComPPS* pcPPS) override;
  void codeSliceSegmentHeader(TComSlice* pcSlice) override;
  void codeEntryPointOffsets(TComSlice* pcSlice) override;

  void codeTerminatingFlag(uint32_t) override {}
  void finishSubstream() override {}

  void codeMvpFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) override;
  void codeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codePuMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codePuMergeIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeSplitCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void codePartMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void codePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codePcmBlock(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeSplitTransformFlag(uint32_t uiSymbol, uint32_t uiCtx) override;
  void codeCbf(TComTU& rTu, ColourComponent compID, bool lowestLevel) override;
  void codeRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeZeroCbf(TComTU& rTu, ChannelKind chType) override;
  void codeZeroRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeIntraLumaModes(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple) override;
  void codeIntraChromaMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeInterPredIdc(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeRefIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) override;
  void codeMotionVectorDifference(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) override;
  void codeCrossCompPred(TComTU& rTu, ColourComponent compID) override;
  void codeCuQpDelta(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCuChromaQpOffset(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCoeffNxN(TComTU& rTu, Coefficient* pcCoef, ColourComponent compID) override;
  void codeTransformSkipFlag(TComTU& rTu, ColourComponent compID) override;
  void codeSaoCtbParams(const SaoCtuParams& ctbParam, const int* bitDepths, const bool* sliceEnabled,
                        bool leftMergeAvail, bool aboveMergeAvail, bool onlyEstMergeInfo) override;
  void fillBitEstimateTables(CoeffBitEstimates*, int, int, ChannelKind) override {}
  void codeExplicitRdpcm(TComTU& rTu, ColourComponent compID) override;

  // profile_tier_level(profilePresentFlag, maxNumSubLayersMinus1), H.265 7.3.3.
  void codeProfileTierLevel(const TComProfileTierLevel* ptl, bool profilePresentFlag, int maxNumSubLayersMinus1);
  // The general_ or sub_layer_ profile part of one entry.
  void codeProfileTierFields(const TComPtlEntry* entry);
  // hrd_parameters(commonInfPresentFlag, maxNumSubLayersMinus1), H.265 E.2.2.
  void codeHrdParameterSyntax(const TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1);
  // vui_parameters(), H.265 E.2.1; the SPS gives the chroma format and the temporal layers.
  void codeVuiParameters(const TComVUI* pcVUI, const TComSPS* pcSPS);
  // scaling_list_data(), H.265 7.3.4.
  void codeScalingListData(const TComScalingList& scalingList);
  // st_ref_pic_set(idx), H.265 7.3.7. rpsList is the SPS's list: the reference of an
  // inter-predicted set is taken from it to check that the set is decodable.
  void codeStRefPicSet(const TComReferencePictureSet* rps, bool calledFromSliceHeader, int idx,
                       const TComRPSList& rpsList);
  // pred_weight_table(), H.265 7.3.6.3.
  void codePredWeightTable(const TComSlice* pcSlice);

  // First SPS long-term candidate with the POC's LSBs and the used flag.
  bool xFindLongTermPicInSps(const TComSlice* pcSlice, uint32_t& ltpIdx, int poc, bool usedFlag) const;

private:
  // The four offsets of a conformance or display window, in chroma units.
  void xCodeWindowOffsets(const ConformanceWindow& window, ChromaFormatIdc chromaFormat);
  void xCodeOneScalingList(const TComScalingList& scalingList, uint32_t sizeId, uint32_t listId);
  void xCodeSubLayerHrdParameters(const TComHRD* hrd, int layer, int nalOrVcl);
  void xCodeLongTermPictures(const TComSlice* pcSlice);
  void xCodeRefPicListModification(const TComSlice* pcSlice, int numPicTotalCurr);
  void xCodePredWeightList(const TComSlice* pcSlice, RefPicList list, uint32_t& totalSignalledWeightFlags);
};
