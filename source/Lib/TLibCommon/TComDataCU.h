// The record of one coding unit or of a whole CTU: every decision the later stages need, stored
// per minimum partition in z-order (so every quadtree block is one contiguous run), with the
// CU's coefficient, adaptive-QP-selection and PCM sample buffers.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TypeDef.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class TComPic;
class TComSlice;
class TComTU;

class TComDataCU
{
public:
  TComDataCU() = default;
  TComDataCU(const TComDataCU&) = delete;
  TComDataCU& operator=(const TComDataCU&) = delete;
  // Releases nothing: owners call destroy first.
  virtual ~TComDataCU() = default;

  // Allocates every per-partition array (numPartition entries, zeroed; the partition sizes
  // not decided and the MVP indices -1) and the component buffers for a width x height luma
  // block. With arlBuffer (3 x width x height entries) the adaptive-QP-selection arrays lie in
  // it and are not owned. decSubCu is ignored: the encoder makes no sub-CU views.
  void create(ChromaFormatIdc chromaFormat, uint32_t numPartition, uint32_t width, uint32_t height, bool decSubCu,
              int unitSize, Coefficient* arlBuffer = nullptr);
  void destroy();

  // Initialisation, copying and storing between the depths of the CU decision.
  // Binds the record to CTU ctuRsAddr of pic (its current slice) and resets every partition.
  void resetForCtu(TComPic* pic, uint32_t ctuRsAddr);
  // Resets the CU at the same position for a new trial at depth.
  void resetForEstimation(uint32_t depth, int qp, bool transquantBypass);
  // Becomes quadrant uiPartUnitIdx (0..3) of parent at depth, reset as for a trial.
  void initFromParentQuadrant(const TComDataCU* parent, uint32_t uiPartUnitIdx, uint32_t depth, int qp);
  // Copies subCu (at depth) into quadrant uiPartUnitIdx of this CU and adds its totals.
  void absorbQuadrant(const TComDataCU* subCu, uint32_t uiPartUnitIdx, uint32_t depth);
  // Writes this CU (at depth) into the picture's CTU record at the CU's z-order index.
  void storeToCtu(uint32_t depth) const;
  // Marks the CU of depth starting at absPartIdx (part of the CTU outside the picture) with
  // that depth and size.
  void markPartOutside(uint32_t absPartIdx, uint32_t depth);

  TComPic* getPic() const { return m_pcPic; }
  TComSlice* getSlice() const { return m_pcSlice; }
  uint32_t getCtuRsAddr() const { return m_uiCtuRsAddr; }
  uint32_t getZorderIdxInCtu() const { return m_uiAbsIdxInCtu; }
  uint32_t getCUPelX() const { return m_uiCUPelX; }
  uint32_t getCUPelY() const { return m_uiCUPelY; }
  uint32_t getNumPartitions() const { return m_uiNumPartition; }
  int getUnitSize() const { return m_iUnitSize; }
  ChromaFormatIdc getChromaFormat() const { return m_chromaFormat; }
  // True when absPartIdx (relative to this CU) starts a CU of depth.
  bool startsCuAtDepth(uint32_t absPartIdx, uint32_t depth) const;

  uint8_t* getWidth() { return m_puhWidth; }
  const uint8_t* getWidth() const { return m_puhWidth; }
  uint8_t getWidth(uint32_t idx) const { return m_puhWidth[idx]; }
  uint8_t* getHeight() { return m_puhHeight; }
  const uint8_t* getHeight() const { return m_puhHeight; }
  uint8_t getHeight(uint32_t idx) const { return m_puhHeight[idx]; }
  void setSizeSubParts(uint32_t width, uint32_t height, uint32_t absPartIdx, uint32_t depth);

  uint8_t* getDepth() { return m_puhDepth; }
  const uint8_t* getDepth() const { return m_puhDepth; }
  uint8_t getDepth(uint32_t idx) const { return m_puhDepth[idx]; }
  void setDepthSubParts(uint32_t depth, uint32_t absPartIdx);

  bool* getSkipFlag() { return m_pbSkipFlag; }
  const bool* getSkipFlag() const { return m_pbSkipFlag; }
  bool getSkipFlag(uint32_t idx) const { return m_pbSkipFlag[idx]; }
  void setSkipFlagSubParts(bool skip, uint32_t absPartIdx, uint32_t depth);

  int8_t* getPartitionSize() { return m_pePartSize; }
  const int8_t* getPartitionSize() const { return m_pePartSize; }
  PartitionSize getPartitionSize(uint32_t idx) const { return static_cast<PartitionSize>(m_pePartSize[idx]); }
  void setPartSizeSubParts(PartitionSize partSize, uint32_t absPartIdx, uint32_t depth);

  int8_t* getPredictionMode() { return m_pePredMode; }
  const int8_t* getPredictionMode() const { return m_pePredMode; }
  PredictionMode getPredictionMode(uint32_t idx) const { return static_cast<PredictionMode>(m_pePredMode[idx]); }
  bool isIntra(uint32_t idx) const { return m_pePredMode[idx] == MODE_INTRA; }
  bool isInter(uint32_t idx) const { return m_pePredMode[idx] == MODE_INTER; }
  void setPredModeSubParts(PredictionMode predMode, uint32_t absPartIdx, uint32_t depth);

  int8_t* getCrossComponentPredictionAlpha(ColourComponent compID) { return m_crossComponentPredictionAlpha[compID]; }
  const int8_t* getCrossComponentPredictionAlpha(ColourComponent compID) const
  {
    return m_crossComponentPredictionAlpha[compID];
  }
  int8_t getCrossComponentPredictionAlpha(uint32_t idx, ColourComponent compID) const
  {
    return m_crossComponentPredictionAlpha[compID][idx];
  }
  void setCrossComponentPredictionAlphaPartRange(int8_t alpha, ColourComponent compID, uint32_t absPartIdx,
                                                 uint32_t numParts);

  bool* getCUTransquantBypass() { return m_CUTransquantBypass; }
  const bool* getCUTransquantBypass() const { return m_CUTransquantBypass; }
  bool getCUTransquantBypass(uint32_t idx) const { return m_CUTransquantBypass[idx]; }
  void setCUTransquantBypassSubParts(bool flag, uint32_t absPartIdx, uint32_t depth);

  int8_t* getQP() { return m_phQP; }
  const int8_t* getQP() const { return m_phQP; }
  int8_t getQP(uint32_t idx) const { return m_phQP[idx]; }
  void setQPSubParts(int qp, uint32_t absPartIdx, uint32_t depth);

  // 0: no chroma QP offset; k > 0: entry k-1 of the PPS's offset list.
  uint8_t* getChromaQpAdj() { return m_ChromaQpAdj; }
  const uint8_t* getChromaQpAdj() const { return m_ChromaQpAdj; }
  uint8_t getChromaQpAdj(uint32_t idx) const { return m_ChromaQpAdj[idx]; }
  void setChromaQpAdjSubParts(uint8_t val, uint32_t absPartIdx, uint32_t depth);

  // Transform depth relative to the CU.
  uint8_t* getTransformIdx() { return m_puhTrIdx; }
  const uint8_t* getTransformIdx() const { return m_puhTrIdx; }
  uint8_t getTransformIdx(uint32_t idx) const { return m_puhTrIdx[idx]; }
  void setTrIdxSubParts(uint32_t trIdx, uint32_t absPartIdx, uint32_t depth);

  uint8_t* getTransformSkip(ColourComponent compID) { return m_puhTransformSkip[compID]; }
  const uint8_t* getTransformSkip(ColourComponent compID) const { return m_puhTransformSkip[compID]; }
  uint8_t getTransformSkip(uint32_t idx, ColourComponent compID) const { return m_puhTransformSkip[compID][idx]; }
  void setTransformSkipSubParts(uint32_t useTransformSkip, ColourComponent compID, uint32_t absPartIdx, uint32_t depth);
  void setTransformSkipSubParts(const uint32_t (&useTransformSkip)[MAX_NUM_COMPONENT], uint32_t absPartIdx,
                                uint32_t depth);
  void setTransformSkipPartRange(uint32_t useTransformSkip, ColourComponent compID, uint32_t absPartIdx,
                                 uint32_t numParts);

  // Bit d of a byte: coded block flag of the transform unit at transform depth d.
  uint8_t* getCbf(ColourComponent compID) { return m_puhCbf[compID]; }
  const uint8_t* getCbf(ColourComponent compID) const { return m_puhCbf[compID]; }
  uint8_t getCbf(uint32_t idx, ColourComponent compID) const { return m_puhCbf[compID][idx]; }
  uint8_t getCbf(uint32_t idx, ColourComponent compID, uint32_t trDepth) const
  {
    return (m_puhCbf[compID][idx] >> trDepth) & 0x1;
  }
  void setCbfSubParts(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t depth);
  void setCbfSubParts(const uint32_t (&cbf)[MAX_NUM_COMPONENT], uint32_t absPartIdx, uint32_t depth);
  void setCbfForPu(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);
  void setCbfPartRange(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t numParts);
  void bitwiseOrCbfPartRange(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t numParts);
  void clearCbf(ColourComponent compID, uint32_t absPartIdx, uint32_t numParts);

  TComCuMotionField& getCUMvField(RefPicList refPicList) { return m_acCUMvField[refPicList]; }
  const TComCuMotionField& getCUMvField(RefPicList refPicList) const { return m_acCUMvField[refPicList]; }

  // One entry per sample of the component.
  Coefficient* getCoeff(ColourComponent compID) { return m_pcTrCoeff[compID]; }
  const Coefficient* getCoeff(ColourComponent compID) const { return m_pcTrCoeff[compID]; }
  Coefficient* getArlCoeff(ColourComponent compID) { return m_pcArlCoeff[compID]; }
  const Coefficient* getArlCoeff(ColourComponent compID) const { return m_pcArlCoeff[compID]; }
  Sample* getPCMSample(ColourComponent compID) { return m_pcIPCMSample[compID]; }
  const Sample* getPCMSample(ColourComponent compID) const { return m_pcIPCMSample[compID]; }

  // Neighbouring CTUs of the picture; null where there is none.
  TComDataCU* getCtuLeft() const { return m_pCtuLeft; }
  TComDataCU* getCtuAbove() const { return m_pCtuAbove; }
  TComDataCU* getCtuAboveLeft() const { return m_pCtuAboveLeft; }
  TComDataCU* getCtuAboveRight() const { return m_pCtuAboveRight; }
  // The CTU at the same address in reference picture (list, 0); null when the list is empty.
  TComDataCU* getCUColocated(RefPicList refPicList) const { return m_apcCUColocated[refPicList]; }

  bool* getMergeFlag() { return m_pbMergeFlag; }
  const bool* getMergeFlag() const { return m_pbMergeFlag; }
  bool getMergeFlag(uint32_t idx) const { return m_pbMergeFlag[idx]; }
  void setMergeFlagForPu(bool mergeFlag, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);

  uint8_t* getMergeIndex() { return m_puhMergeIndex; }
  const uint8_t* getMergeIndex() const { return m_puhMergeIndex; }
  uint8_t getMergeIndex(uint32_t idx) const { return m_puhMergeIndex[idx]; }
  void setMergeIndexForPu(uint32_t mergeIndex, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);


  // Luma 0..34; chroma 0..34 or INTRA_DERIVED_CHROMA_IDX.
  uint8_t* getIntraDir(ChannelKind channelType) { return m_puhIntraDir[channelType]; }
  const uint8_t* getIntraDir(ChannelKind channelType) const { return m_puhIntraDir[channelType]; }
  uint8_t getIntraDir(ChannelKind channelType, uint32_t idx) const { return m_puhIntraDir[channelType][idx]; }
  void setIntraDirSubParts(ChannelKind channelType, uint32_t dir, uint32_t absPartIdx, uint32_t depth);

  // Bit 0: list 0 used, bit 1: list 1 used.
  uint8_t* getInterDir() { return m_puhInterDir; }
  const uint8_t* getInterDir() const { return m_puhInterDir; }
  uint8_t getInterDir(uint32_t idx) const { return m_puhInterDir[idx]; }
  void setInterDirForPu(uint32_t dir, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);

  int8_t* getMVPIdx(RefPicList refPicList) { return m_apiMVPIdx[refPicList]; }
  const int8_t* getMVPIdx(RefPicList refPicList) const { return m_apiMVPIdx[refPicList]; }
  int getMVPIdx(RefPicList refPicList, uint32_t idx) const { return m_apiMVPIdx[refPicList][idx]; }
  void setMVPIdxForPu(int mvpIdx, RefPicList refPicList, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);
  int8_t* getMVPNum(RefPicList refPicList) { return m_apiMVPNum[refPicList]; }
  const int8_t* getMVPNum(RefPicList refPicList) const { return m_apiMVPNum[refPicList]; }
  int getMVPNum(RefPicList refPicList, uint32_t idx) const { return m_apiMVPNum[refPicList][idx]; }
  void setMVPNumForPu(int mvpNum, RefPicList refPicList, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);

  bool* getIPCMFlag() { return m_pbIPCMFlag; }
  const bool* getIPCMFlag() const { return m_pbIPCMFlag; }
  bool getIPCMFlag(uint32_t idx) const { return m_pbIPCMFlag[idx]; }
  void setIPCMFlagSubParts(bool ipcmFlag, uint32_t absPartIdx, uint32_t depth);

  // DpcmMode values; DPCM_UNSET = not chosen.
  uint8_t* getExplicitRdpcmMode(ColourComponent compID) { return m_explicitRdpcmMode[compID]; }
  const uint8_t* getExplicitRdpcmMode(ColourComponent compID) const { return m_explicitRdpcmMode[compID]; }
  DpcmMode getExplicitRdpcmMode(ColourComponent compID, uint32_t idx) const
  {
    return static_cast<DpcmMode>(m_explicitRdpcmMode[compID][idx]);
  }
  void setExplicitRdpcmModePartRange(uint32_t rdpcmMode, ColourComponent compID, uint32_t absPartIdx,
                                     uint32_t numParts);

  // Writes value over the partitions of PU puIdx of the CU of depth whose PU starts at
  // absPartIdx, by the partition size stored there.
  template <typename T>
  void fillPuPartitions(T value, T* array, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx);

  // Coefficient scan of a width x height TU (samples of compID) at absPartIdx (H.265 7.4.9.11).
  ScanType coefficientScanIndex(uint32_t absPartIdx, uint32_t width, uint32_t height, ColourComponent compID) const;

  // MAX_DOUBLE: not evaluated.
  double& getTotalCost() { return m_dTotalCost; }
  double getTotalCost() const { return m_dTotalCost; }
  uint32_t& getTotalDistortion() { return m_uiTotalDistortion; }
  uint32_t getTotalDistortion() const { return m_uiTotalDistortion; }
  uint32_t& getTotalBits() { return m_uiTotalBits; }
  uint32_t getTotalBits() const { return m_uiTotalBits; }
  uint32_t& getTotalBins() { return m_uiTotalBins; }
  uint32_t getTotalBins() const { return m_uiTotalBins; }

  // Neighbours, QP prediction, most probable modes and context indices
  // (TComDataCUNeighbours.cpp)
  static constexpr uint32_t NOT_VALID_PART_IDX = 0xFFFFFFFFu; // partition index of a missing neighbour
  static constexpr uint32_t NUM_MOST_PROBABLE_MODES = 3;
  static constexpr uint32_t NUM_CHROMA_CANDIDATES = 5;

  // The lookups take a z-order index inside the CTU. They return the record holding the
  // neighbouring partition (this CU, the picture's CTU record or a neighbouring CTU) and its
  // partition index there, or null. Neighbours in the same CTU come from the CTU record, so
  // only CUs already stored with storeToCtu count.
  const TComDataCU* getLeftNeighbour(uint32_t& leftPartIdx, uint32_t currPartIdx, bool enforceSliceRestriction = true,
                                     bool enforceTileRestriction = true) const;
  const TComDataCU* getAboveNeighbour(uint32_t& abovePartIdx, uint32_t currPartIdx, bool enforceSliceRestriction = true,
                                      bool stopAtCtuTop = false, bool enforceTileRestriction = true) const;
  // The three below always require the same slice and tile; a neighbour not coded yet, below
  // the CTU or outside the picture is null with NOT_VALID_PART_IDX.
  const TComDataCU* getAboveLeftNeighbour(uint32_t& aboveLeftPartIdx, uint32_t currPartIdx) const;
  const TComDataCU* getBelowLeftNeighbour(uint32_t& belowLeftPartIdx, uint32_t currPartIdx,
                                          uint32_t partUnitOffset = 1) const;
  const TComDataCU* getAboveRightNeighbour(uint32_t& aboveRightPartIdx, uint32_t currPartIdx,
                                           uint32_t partUnitOffset = 1) const;
  // Left and above neighbour of the quantisation group of currPartIdx, inside the CTU only.
  const TComDataCU* getQpGroupLeft(uint32_t& leftPartIdx, uint32_t currPartIdx) const;
  const TComDataCU* getQpGroupAbove(uint32_t& abovePartIdx, uint32_t currPartIdx) const;

  // Null gives false.
  bool sharesSliceWith(const TComDataCU* other) const;
  bool sharesTileWith(const TComDataCU* other) const;
  bool sharesSliceAndTileWith(const TComDataCU* other) const;
  // With wavefronts also the same CTU row.
  bool sharesSliceTileAndRowWith(const TComDataCU* other) const;

  // The CU containing absPartIdx ends on a CTU boundary or the picture edge in both directions.
  bool reachesCtuEnd(uint32_t absPartIdx) const;
  // Predicted QP of the quantisation group of absPartIdx (H.265 8.6.1).
  int8_t predictQp(uint32_t absPartIdx) const;
  // QP of the last coded partition before the quantisation group of absPartIdx; the slice QP
  // at the start of a slice, a tile or, with wavefronts, a CTU row.
  int8_t lastCodedQp(uint32_t absPartIdx) const;
  // Gives the CUs of the quadtree below (absPartIdx, depth) the QP up to the first one with a
  // coded block, which sets foundNonZeroCbf; nothing once it is set.
  void assignQpUntilCodedBlock(int qp, uint32_t absPartIdx, uint32_t depth, bool& foundNonZeroCbf);
  bool isLossless(uint32_t absPartIdx) const;
  // The three most probable luma modes of the PU at absPartIdx (H.265 8.4.2); mode, when
  // given, becomes 1 when the left and above candidates are equal, else 2.
  void deriveMostProbableModes(uint32_t absPartIdx, uint32_t (&uiIntraDirPred)[NUM_MOST_PROBABLE_MODES],
                               int* mode = nullptr) const;
  // Planar, vertical, horizontal, DC and derived, with the luma mode replaced by mode 34.
  void deriveChromaCandidates(uint32_t absPartIdx, uint32_t (&modeList)[NUM_CHROMA_CANDIDATES]) const;
  // 0..6: log2 of the PU width minus 2 (8x8 gives 2).
  uint32_t intraSizeIndex() const;
  // Context increments 0..2 of split_cu_flag and cu_skip_flag (H.265 9.3.4.2.2).
  uint32_t splitFlagContext(uint32_t absPartIdx, uint32_t depth) const;
  uint32_t skipFlagContext(uint32_t absPartIdx) const;
  uint32_t cbfContext(const TComTU& tu, ChannelKind channelType) const;
  uint32_t getQuadtreeTULog2MinSizeInCU(uint32_t absPartIdx) const;
  bool hasRootCbf(uint32_t absPartIdx) const;

  // Merge and AMVP candidate lists
  // (TComDataCUCandidates.cpp)
  // The neighbour an AMVP step looks at.
  enum MvpNeighbourDir : int
  {
    MVP_NEIGHBOUR_LEFT = 0,
    MVP_NEIGHBOUR_ABOVE = 1,
    MVP_NEIGHBOUR_ABOVE_RIGHT = 2,
    MVP_NEIGHBOUR_BELOW_LEFT = 3,
    MVP_NEIGHBOUR_ABOVE_LEFT = 4
  };

  // PUs of the shape stored at partition 0.
  uint32_t countPredictionUnits() const;
  // First partition of PU puIdx relative to the CU, and its luma width and height.
  void getPuGeometry(uint32_t puIdx, uint32_t& partAddr, int& width, int& height) const;
  // Luma position of PU puIdx in the picture, and its width and height.
  void getPuPosition(uint32_t puIdx, int& xP, int& yP, int& width, int& height) const;
  // Z-order indices in the CTU of the PU's corner partitions, from the shape at partition 0.
  void derivePuTopCorners(uint32_t puIdx, uint32_t& partIdxLT, uint32_t& partIdxRT) const;
  uint32_t derivePuBottomLeft(uint32_t puIdx) const;
  uint32_t derivePuBottomRight(uint32_t puIdx) const;
  // The same from the shape and size stored at the PU's first partition absPartIdx (relative to
  // the CU).
  void deriveTopCornerIdx(uint32_t absPartIdx, uint32_t puIdx, uint32_t& partIdxLT, uint32_t& partIdxRT) const;
  uint32_t deriveBottomLeftIdx(uint32_t absPartIdx, uint32_t puIdx) const;

  // The motion of cu's list at absPartIdx; a zero vector with reference -1 for a null cu.
  static void readMvAndRef(const TComDataCU* cu, uint32_t absPartIdx, RefPicList refPicList, TComMvAndRef& mvAndRef);
  // Same inter direction and, for each list it uses, the same vector and reference index.
  bool sameMotionAs(uint32_t absPartIdx, const TComDataCU& candCu, uint32_t candAbsPartIdx) const;
  // The two luma positions lie in different parallel merge regions.
  bool isDiffMergeRegion(int xN, int yN, int xP, int yP) const;
  // An 8x4 or 4x8 PU, which must not be bi-predicted.
  bool isBipredRestricted(uint32_t puIdx) const;

  // Merge list of the PU puIdx starting at absPartIdx (H.265 8.5.3.2.2): candidate i uses
  // mvFieldNeighbours[2i] (list 0) and [2i + 1] (list 1), 2 x MRG_MAX_NUM_CANDS entries, and
  // interDirNeighbours[i], MRG_MAX_NUM_CANDS entries. The bi-prediction restriction of 8x4 and
  // 4x8 PUs is left to the caller.
  void buildMergeCandidates(uint32_t absPartIdx, uint32_t puIdx, TComMvAndRef* mvFieldNeighbours,
                            uint8_t* interDirNeighbours, int& numValidMergeCand) const;
  // AMVP list of PU puIdx for reference refIdx of refPicList (H.265 8.5.3.2.6): empty for a
  // negative refIdx, else always AMVP_MAX_NUM_CANDS entries. partAddr is not used.
  void buildAmvpCandidates(uint32_t puIdx, uint32_t partAddr, RefPicList refPicList, int refIdx,
                           TComAmvpCandidates& info) const;
  // Keeps the referenced block within 8 samples (plus a CTU) of the picture.
  void clipMvToPicture(TComMotionVector& mv) const;

private:
  // Last partition before absPartIdx with a decided prediction mode; may be negative.
  int xLastValidPartIdx(int absPartIdx) const;
  const TComDataCU* xMvpNeighbour(uint32_t& neighbourPartIdx, uint32_t partUnitIdx, MvpNeighbourDir dir) const;
  bool xAddSpatialMvpCandidate(TComAmvpCandidates& info, RefPicList refPicList, int refIdx, uint32_t partUnitIdx,
                               MvpNeighbourDir dir) const;
  bool xAddScaledSpatialMvpCandidate(TComAmvpCandidates& info, RefPicList refPicList, int refIdx,
                                     uint32_t partUnitIdx, MvpNeighbourDir dir) const;
  // The CTU and partition of the bottom-right collocated position of PU puIdx; false when it
  // lies outside the picture or below the CTU row.
  bool xCollocatedBottomRight(uint32_t puIdx, uint32_t& ctuRsAddr, uint32_t& partIdx) const;
  uint32_t xPuCenterIdx(uint32_t puIdx) const;
  bool xGetCollocatedMv(RefPicList refPicList, uint32_t ctuRsAddr, uint32_t partUnitIdx, TComMotionVector& mv,
                        int refIdx) const;
  // 256 = 1.0; 4096 = equal distances (H.265 8.5.3.2.8).
  static int xDistanceScaleFactor(int currPoc, int currRefPoc, int colPoc, int colRefPoc);

private:
  // A run of partition values. Runs are 1, 4, 16... parts long; the short ones of byte arrays
  // are set without the library call, which costs more than the store.
  template <typename T> static void xFillParts(T* first, uint32_t count, T value)
  {
    if constexpr (sizeof(T) == 1)
    {
      unsigned char byte = 0;
      std::memcpy(&byte, &value, 1);
      switch (count)
      {
      case 1:
        *first = value;
        return;
      case 4:
        std::memset(first, byte, 4);
        return;
      case 16:
        std::memset(first, byte, 16);
        return;
      default:
        break;
      }
    }
    std::fill_n(first, count, value);
  }
  // Partitions of a CU of depth in this picture's CTUs.
  uint32_t xPartsAtDepth(uint32_t depth) const;
  void xClearNeighbourLinks();
  // Gives every partition the reset values of the initialisers (modes not decided, no motion,
  // cost not evaluated) with the given depth, QP, transquant bypass and CU size.
  void xInitPartitions(uint32_t depth, int qp, bool transquantBypass, uint32_t width, uint32_t height);
  // Clears the coefficient and adaptive-QP-selection buffers (and the PCM samples) over the
  // component share of lumaSamples.
  void xClearBuffers(uint32_t lumaSamples, bool clearPcm);
  // Copies this CU's per-partition data into dst from dstIdx on.
  void xCopyPartitionsTo(TComDataCU& dst, uint32_t dstIdx) const;
  void xCopyBuffersTo(TComDataCU& dst, uint32_t lumaSamples, uint32_t lumaOffset) const;

  TComPic* m_pcPic = nullptr;
  TComSlice* m_pcSlice = nullptr;
  uint32_t m_uiCtuRsAddr = 0;
  uint32_t m_uiAbsIdxInCtu = 0; // z-order index of the first partition inside the CTU
  uint32_t m_uiCUPelX = 0;      // luma position in the picture
  uint32_t m_uiCUPelY = 0;
  uint32_t m_uiNumPartition = 0;
  ChromaFormatIdc m_chromaFormat = CHROMA_420;
  uint8_t* m_puhWidth = nullptr; // luma size of the CU the partition belongs to
  uint8_t* m_puhHeight = nullptr;
  uint8_t* m_puhDepth = nullptr; // 0 = CTU
  int m_iUnitSize = 0;           // luma width of one partition
  bool* m_pbSkipFlag = nullptr;
  int8_t* m_pePartSize = nullptr; // PartitionSize; NUMBER_OF_PART_SIZES = not decided
  int8_t* m_pePredMode = nullptr; // PredictionMode; NUMBER_OF_PREDICTION_MODES = not decided
  int8_t* m_crossComponentPredictionAlpha[MAX_NUM_COMPONENT] = {};
  bool* m_CUTransquantBypass = nullptr;
  int8_t* m_phQP = nullptr;
  uint8_t* m_ChromaQpAdj = nullptr;
  uint8_t* m_puhTrIdx = nullptr;
  uint8_t* m_puhTransformSkip[MAX_NUM_COMPONENT] = {};
  uint8_t* m_puhCbf[MAX_NUM_COMPONENT] = {};
  TComCuMotionField m_acCUMvField[NUM_REF_PIC_LIST_01];
  Coefficient* m_pcTrCoeff[MAX_NUM_COMPONENT] = {};
  Coefficient* m_pcArlCoeff[MAX_NUM_COMPONENT] = {};
  bool m_ArlCoeffIsAliasedAllocation = false; // the adaptive-QP-selection arrays are not owned
  Sample* m_pcIPCMSample[MAX_NUM_COMPONENT] = {};
  TComDataCU* m_pCtuAboveLeft = nullptr;
  TComDataCU* m_pCtuAboveRight = nullptr;
  TComDataCU* m_pCtuAbove = nullptr;
  TComDataCU* m_pCtuLeft = nullptr;
  TComDataCU* m_apcCUColocated[NUM_REF_PIC_LIST_01] = {};
  bool* m_pbMergeFlag = nullptr;
  uint8_t* m_puhMergeIndex = nullptr;
  uint8_t* m_puhIntraDir[NUM_CHANNEL_TYPES] = {};
  uint8_t* m_puhInterDir = nullptr;
  int8_t* m_apiMVPIdx[NUM_REF_PIC_LIST_01] = {}; // -1 = none
  int8_t* m_apiMVPNum[NUM_REF_PIC_LIST_01] = {};
  bool* m_pbIPCMFlag = nullptr;
  double m_dTotalCost = MAX_DOUBLE;
  uint32_t m_uiTotalDistortion = 0;
  uint32_t m_uiTotalBits = 0;
  uint32_t m_uiTotalBins = 0;
  uint8_t* m_explicitRdpcmMode[MAX_NUM_COMPONENT] = {};
};
