// Picture parameter set (pic_parameter_set_rbsp, H.265 7.3.2.3) with its range extension.
#pragma once

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPSRExt.h"
#include "TLibCommon/TComScalingList.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <vector>

// Plain storage for the parsed or chosen syntax elements. The setters store what they are given
// without range checks or updates to related fields, so the caller keeps dependent values
// consistent, such as the tile counts and the tile size vectors. Values named Minus26, Minus1,
// Minus2 or Div2 stay in their coded form, and the reader applies the offset or factor.
class TComPPS
{
public:
  TComPPS() = default;
  virtual ~TComPPS() = default;

  int getPPSId() const { return m_PPSId; }
  void setPPSId(int id) { m_PPSId = id; }
  int getSPSId() const { return m_SPSId; }
  void setSPSId(int id) { m_SPSId = id; }
  // The slice QP is 26 plus this plus the slice's own delta: -4 here and a delta of 2 give 24.
  int getPicInitQPMinus26() const { return m_picInitQPMinus26; }
  void setPicInitQPMinus26(int value) { m_picInitQPMinus26 = value; }
  // Enables QP changes below slice level; getMaxCuDQPDepth() then sets how fine they may be.
  bool getUseDQP() const { return m_useDQP; }
  void setUseDQP(bool flag) { m_useDQP = flag; }
  // When set, intra prediction may not use samples of inter-coded neighbours, which keeps inter
  // errors from spreading into intra blocks.
  bool getConstrainedIntraPred() const { return m_bConstrainedIntraPred; }
  void setConstrainedIntraPred(bool flag) { m_bConstrainedIntraPred = flag; }
  // Tells whether slice headers carry their own Cb and Cr offsets, which add to those of
  // getQpOffset().
  bool getSliceChromaQpFlag() const { return m_bSliceChromaQpFlag; }
  void setSliceChromaQpFlag(bool flag) { m_bSliceChromaQpFlag = flag; }
  // diff_cu_qp_delta_depth.
  uint32_t getMaxCuDQPDepth() const { return m_uiMaxCuDQPDepth; }
  // Counted in quadtree splits from the CTU: with a 64x64 CTU, depth 2 makes 16x16 the smallest
  // area with its own QP delta.
  void setMaxCuDQPDepth(uint32_t depth) { m_uiMaxCuDQPDepth = depth; }

  // pps_cb_qp_offset / pps_cr_qp_offset; luma has none (0).
  int getQpOffset(ColourComponent compID) const;
  void setQpOffset(ColourComponent compID, int offset);

  // num_ref_idx_lX_default_active_minus1 + 1.
  uint32_t getNumRefIdxL0DefaultActive() const { return m_numRefIdxL0DefaultActive; }
  // Takes the real count, not the coded value: a coded 0 is stored as 1. A slice header may
  // override it.
  void setNumRefIdxL0DefaultActive(uint32_t count) { m_numRefIdxL0DefaultActive = count; }
  uint32_t getNumRefIdxL1DefaultActive() const { return m_numRefIdxL1DefaultActive; }
  void setNumRefIdxL1DefaultActive(uint32_t count) { m_numRefIdxL1DefaultActive = count; }
  // Explicit weighted prediction for P slices; getWPBiPred() is the separate switch for B slices.
  bool getUseWP() const { return m_bUseWeightPred; }
  void setUseWP(bool flag) { m_bUseWeightPred = flag; }
  bool getWPBiPred() const { return m_useWeightedBiPred; }
  void setWPBiPred(bool flag) { m_useWeightedBiPred = flag; }
  // Governs whether slice headers contain the picture output flag, so it must be known before one
  // is parsed.
  bool getOutputFlagPresentFlag() const { return m_OutputFlagPresentFlag; }
  void setOutputFlagPresentFlag(bool flag) { m_OutputFlagPresentFlag = flag; }
  // Allows single CUs to skip transform, quantization and the in-loop filters, which makes them
  // lossless.
  bool getTransquantBypassEnabledFlag() const { return m_TransquantBypassEnabledFlag; }
  void setTransquantBypassEnabledFlag(bool flag) { m_TransquantBypassEnabledFlag = flag; }
  bool getUseTransformSkip() const { return m_useTransformSkip; }
  void setUseTransformSkip(bool flag) { m_useTransformSkip = flag; }
  bool getDependentSliceSegmentsEnabledFlag() const { return m_dependentSliceSegmentsEnabledFlag; }
  void setDependentSliceSegmentsEnabledFlag(bool flag) { m_dependentSliceSegmentsEnabledFlag = flag; }
  bool getTilesEnabledFlag() const { return m_tilesEnabledFlag; }
  void setTilesEnabledFlag(bool flag) { m_tilesEnabledFlag = flag; }
  // Wavefront parallel processing.
  bool getEntropyCodingSyncEnabledFlag() const { return m_entropyCodingSyncEnabledFlag; }
  // When on, a CTU row takes its starting CABAC contexts from the row above, so rows can be
  // processed in a staggered parallel order.
  void setEntropyCodingSyncEnabledFlag(bool flag) { m_entropyCodingSyncEnabledFlag = flag; }
  // TComLoopFilter keeps its own copy of this flag, handed over through setAcrossTilesEnabled
  // before each picture.
  bool getLoopFilterAcrossTilesEnabledFlag() const { return m_loopFilterAcrossTilesEnabledFlag; }
  void setLoopFilterAcrossTilesEnabledFlag(bool flag) { m_loopFilterAcrossTilesEnabledFlag = flag; }

  // Tile layout. Without uniform spacing the column widths and row heights (in CTUs) are
  // explicit; the picture store checks that they fit the picture.
  bool getTileUniformSpacingFlag() const { return m_uniformSpacingFlag; }
  void setTileUniformSpacingFlag(bool flag) { m_uniformSpacingFlag = flag; }
  // One less than the number of columns, so the default 0 together with 0 rows means a single
  // tile.
  int getNumTileColumnsMinus1() const { return m_numTileColumnsMinus1; }
  void setNumTileColumnsMinus1(int value) { m_numTileColumnsMinus1 = value; }
  int getNumTileRowsMinus1() const { return m_numTileRowsMinus1; }
  void setNumTileRowsMinus1(int value) { m_numTileRowsMinus1 = value; }
  const std::vector<int>& getTileColumnWidths() const { return m_tileColumnWidth; }
  void setTileColumnWidths(const std::vector<int>& widths) { m_tileColumnWidth = widths; }
  // The index is checked against the stored vector, not against getNumTileColumnsMinus1(). The
  // vector is empty until setTileColumnWidths(), so any index asserts before that.
  int getTileColumnWidth(uint32_t columnIdx) const
  {
    TCOM_ASSERT(columnIdx < m_tileColumnWidth.size());
    return m_tileColumnWidth[columnIdx];
  }
  const std::vector<int>& getTileRowHeights() const { return m_tileRowHeight; }
  void setTileRowHeights(const std::vector<int>& heights) { m_tileRowHeight = heights; }
  // Same rule as for the columns: the heights must have been set and rowIdx must lie inside them.
  int getTileRowHeight(uint32_t rowIdx) const
  {
    TCOM_ASSERT(rowIdx < m_tileRowHeight.size());
    return m_tileRowHeight[rowIdx];
  }

  // With hiding on, the sign of one coefficient in a qualifying group is not coded but inferred
  // from the parity of the sum of the levels.
  bool getSignDataHidingEnabledFlag() const { return m_signDataHidingEnabledFlag; }
  void setSignDataHidingEnabledFlag(bool flag) { m_signDataHidingEnabledFlag = flag; }
  // Governs whether slice headers may carry the flag that swaps the initial CABAC tables of P and
  // B slices.
  bool getCabacInitPresentFlag() const { return m_cabacInitPresentFlag; }
  void setCabacInitPresentFlag(bool flag) { m_cabacInitPresentFlag = flag; }
  bool getSliceHeaderExtensionPresentFlag() const { return m_sliceHeaderExtensionPresentFlag; }
  void setSliceHeaderExtensionPresentFlag(bool flag) { m_sliceHeaderExtensionPresentFlag = flag; }
  bool getLoopFilterAcrossSlicesEnabledFlag() const { return m_loopFilterAcrossSlicesEnabledFlag; }
  void setLoopFilterAcrossSlicesEnabledFlag(bool flag) { m_loopFilterAcrossSlicesEnabledFlag = flag; }
  // Gates the deblocking syntax that follows it in the PPS. While it is false the override,
  // disable and offset fields should keep their defaults of false and 0.
  bool getDeblockingFilterControlPresentFlag() const { return m_deblockingFilterControlPresentFlag; }
  void setDeblockingFilterControlPresentFlag(bool flag) { m_deblockingFilterControlPresentFlag = flag; }
  // Lets a slice header replace the PPS's disable flag and offsets with its own.
  bool getDeblockingFilterOverrideEnabledFlag() const { return m_deblockingFilterOverrideEnabledFlag; }
  void setDeblockingFilterOverrideEnabledFlag(bool flag) { m_deblockingFilterOverrideEnabledFlag = flag; }
  bool getPPSDeblockingFilterDisabledFlag() const { return m_ppsDeblockingFilterDisabledFlag; }
  void setPPSDeblockingFilterDisabledFlag(bool flag) { m_ppsDeblockingFilterDisabledFlag = flag; }
  // Half the offset that is applied: 3 stands for a beta offset of 6. The tc offset below is
  // halved in the same way.
  int getDeblockingFilterBetaOffsetDiv2() const { return m_deblockingFilterBetaOffsetDiv2; }
  void setDeblockingFilterBetaOffsetDiv2(int value) { m_deblockingFilterBetaOffsetDiv2 = value; }
  int getDeblockingFilterTcOffsetDiv2() const { return m_deblockingFilterTcOffsetDiv2; }
  void setDeblockingFilterTcOffsetDiv2(int value) { m_deblockingFilterTcOffsetDiv2 = value; }

  // When true, getScalingList() takes the place of the SPS's lists; otherwise its content does not
  // apply.
  bool getScalingListPresentFlag() const { return m_scalingListPresentFlag; }
  void setScalingListPresentFlag(bool flag) { m_scalingListPresentFlag = flag; }
  TComScalingList& getScalingList() { return m_scalingList; }
  const TComScalingList& getScalingList() const { return m_scalingList; }
  bool getListsModificationPresentFlag() const { return m_listsModificationPresentFlag; }
  void setListsModificationPresentFlag(bool flag) { m_listsModificationPresentFlag = flag; }
  // Add 2 for the log2 size of the parallel merge region: 0 means 4x4, and 2 means 16x16.
  uint32_t getLog2ParallelMergeLevelMinus2() const { return m_log2ParallelMergeLevelMinus2; }
  void setLog2ParallelMergeLevelMinus2(uint32_t value) { m_log2ParallelMergeLevelMinus2 = value; }
  // Number of reserved bits in each slice header that a parser has to step over to stay aligned
  // with the syntax.
  int getNumExtraSliceHeaderBits() const { return m_numExtraSliceHeaderBits; }
  void setNumExtraSliceHeaderBits(int count) { m_numExtraSliceHeaderBits = count; }

  TComPPSRExt& getPpsRangeExtension() { return m_ppsRangeExtension; }
  const TComPPSRExt& getPpsRangeExtension() const { return m_ppsRangeExtension; }

private:
  int m_PPSId = 0;
  int m_SPSId = 0;
  int m_picInitQPMinus26 = 0;
  bool m_useDQP = false;
  bool m_bConstrainedIntraPred = false;
  bool m_bSliceChromaQpFlag = false;
  uint32_t m_uiMaxCuDQPDepth = 0;
  int m_chromaCbQpOffset = 0;
  int m_chromaCrQpOffset = 0;
  // Holds a count rather than a coded minus-one value, hence the default of 1.
  uint32_t m_numRefIdxL0DefaultActive = 1;
  uint32_t m_numRefIdxL1DefaultActive = 1;
  bool m_bUseWeightPred = false;
  bool m_useWeightedBiPred = false;
  bool m_OutputFlagPresentFlag = false;
  bool m_TransquantBypassEnabledFlag = false;
  bool m_useTransformSkip = false;
  bool m_dependentSliceSegmentsEnabledFlag = false;
  bool m_tilesEnabledFlag = false;
  bool m_entropyCodingSyncEnabledFlag = false;
  // Starts as true, the value the standard infers when the flag is not coded, and matches the
  // initial state of TComLoopFilter.
  bool m_loopFilterAcrossTilesEnabledFlag = true;
  bool m_uniformSpacingFlag = false;
  int m_numTileColumnsMinus1 = 0;
  int m_numTileRowsMinus1 = 0;
  std::vector<int> m_tileColumnWidth;
  std::vector<int> m_tileRowHeight;
  bool m_signDataHidingEnabledFlag = false;
  bool m_cabacInitPresentFlag = false;
  bool m_sliceHeaderExtensionPresentFlag = false;
  bool m_loopFilterAcrossSlicesEnabledFlag = false;
  bool m_deblockingFilterControlPresentFlag = false;
  bool m_deblockingFilterOverrideEnabledFlag = false;
  bool m_ppsDeblockingFilterDisabledFlag = false;
  int m_deblockingFilterBetaOffsetDiv2 = 0;
  int m_deblockingFilterTcOffsetDiv2 = 0;
  bool m_scalingListPresentFlag = false;
  TComScalingList m_scalingList;
  bool m_listsModificationPresentFlag = false;
  uint32_t m_log2ParallelMergeLevelMinus2 = 0;
  int m_numExtraSliceHeaderBits = 0;
  TComPPSRExt m_ppsRangeExtension;
};
