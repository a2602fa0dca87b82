// The encoder's search object: the intra mode and residual-quadtree searches, the motion search
// and inter prediction search with the inter residual-quadtree RD, the scratch buffers of their
// trials, and the bit estimates of transform-tree, intra- and inter-header syntax, taken by
// writing that syntax into the counting CABAC coder.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDistortionKernels.h"
#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComYuv.h"
#include "TLibCommon/TypeDef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TComDataCU;
class TComRdCost;
class TComTrQuant;
class TEncCfg;
class TEncEntropy;
class TEncSbac;

// The coder states kept per CU depth; slot 3 is not used.
enum CoderStateSlot : int
{
  CODER_STATE_CU_BEST = 0,      // at the start of the current CU decision
  CODER_STATE_CU_NEXT_BEST = 1, // after the best mode of the CU so far
  CODER_STATE_TEMP_BEST = 2,    // after the best trial of one TU (CU level: the mode just tried)
  CODER_STATE_TU_UNSPLIT = 4,   // after coding a TU unsplit, kept while its split is tried
  CODER_STATE_TU_START = 5,     // before a TU is coded
  NUM_CODER_STATE_SLOTS = 6
};

// The six states of one depth; the encoder top owns the states and one row per depth.
using CoderStateRow = std::array<TEncSbac*, NUM_CODER_STATE_SLOTS>;

// Luma residuals kept for the cross-component prediction of chroma.
enum LumaResidualKind : int
{
  LUMA_RESI_DECODED = 0,       // after quantisation and inverse transform
  LUMA_RESI_PRE_TRANSFORM = 1, // before transform
  NUM_LUMA_RESIDUAL_KINDS = 2
};

constexpr uint32_t LUMA_RESIDUAL_STRIDE = MAX_CTU_SIZE;
constexpr uint32_t LOG2_MAX_CTU_SIZE = 6;
constexpr uint32_t LUMA_TREE_LEVELS = LOG2_MAX_CTU_SIZE - 1; // luma TU sizes 64 down to 4

// Two 64x64 luma residual blocks, stride 64, positions relative to the CU's top-left sample.
struct LumaResidualStore
{
  Sample blocks[NUM_LUMA_RESIDUAL_KINDS][LUMA_RESIDUAL_STRIDE * LUMA_RESIDUAL_STRIDE] = {};

  Sample* at(LumaResidualKind kind, uint32_t x, uint32_t y) { return blocks[kind] + y * LUMA_RESIDUAL_STRIDE + x; }
};

// Bounds of the adaptive search ranges: two lists, reference indices below 33.
constexpr int MAX_NUM_REF_LIST_ADAPT_SR = 2;
constexpr int MAX_IDX_ADAPT_SR = 33;
// Merge candidates of one PU: two motion records (list 0, list 1) per candidate.
constexpr int MERGE_CANDIDATE_FIELDS = 2 * MRG_MAX_NUM_CANDS;

// State of one integer-sample search. Positions are whole samples relative to the PU.
struct MotionSearchState
{
  const Sample* refOrigin = nullptr; // reference luma at the PU's position
  int refStride = 0;
  int bestX = 0;
  int bestY = 0;
  uint32_t roundsSinceBest = 0; // diamond rings since the last improvement
  uint32_t bestDistance = 0;    // distance tag of the best point
  Distortion bestCost = DT_NO_EARLY_EXIT;
  uint8_t bestPointNumber = 0;  // 1 2 3 / 4 0 5 / 6 7 8 around the ring's centre
  bool progressiveRows = false; // the selective search's row-by-row early exit
};

// The merge candidates of the PUs of one CU trial.
struct MergeCandidates
{
  TComMvAndRef mvFields[MERGE_CANDIDATE_FIELDS];
  uint8_t interDirs[MRG_MAX_NUM_CANDS] = {};
  int count = 0;
};

struct InterPuSearch;
struct InterSubTuChoice;
struct InterTuChoice;

// The zero-MVD list-1 choice of mvd_l1_zero slices; kept across the PUs of a CU.
struct ZeroMvdChoice
{
  int mvpIdx = 0;
  int refIdx = 0;
};

class TEncSearch : public TComPrediction
{
public:
  TEncSearch() = default;
  ~TEncSearch() override;
  TEncSearch(const TEncSearch&) = delete;
  TEncSearch& operator=(const TEncSearch&) = delete;

  // rdCoderStates: one row per CU depth 0..maxTotalCUDepth; rdGoOnCoder: the working counting
  // coder. Both belong to the caller and must outlive the search.
  void init(TEncCfg* encCfg, TComTrQuant* trQuant, int searchRange, int bipredSearchRange, int searchMethod,
            uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxTotalCUDepth, TEncEntropy* entropyCoder,
            TComRdCost* rdCost, CoderStateRow* rdCoderStates, TEncSbac* rdGoOnCoder);
  void destroy();
  bool isInitialized() const { return m_isInitialized; }

  // Motion-search settings kept for the inter searches; the adaptive ranges are written by the
  // slice set-up per list and reference index.
  int getSearchRange() const { return m_currentSearchRange; }
  int getBipredSearchRange() const { return m_biSearchRange; }
  int getSearchMethod() const { return m_searchMethod; }
  void setAdaptiveSearchRange(int list, int refIdx, int range)
  {
    TCOM_ASSERT(list < MAX_NUM_REF_LIST_ADAPT_SR && refIdx < MAX_IDX_ADAPT_SR);
    m_adaptiveSearchRange[list][refIdx] = range;
  }
  int getAdaptiveSearchRange(int list, int refIdx) const { return m_adaptiveSearchRange[list][refIdx]; }
  // Bits of MVP index idx among num candidates (num 0..2); INT_MAX where idx >= num.
  uint32_t getMvpIdxBits(int idx, int num) const { return m_mvpIdxBits[idx][num]; }

  // Intra luma search (TEncSearchIntraModes.cpp). The CU's depth, part size, prediction mode,
  // bypass flag and QP must be set; buffers are those of the CU's depth.
  void searchIntraLumaModes(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                            TComYuv* pcRecoYuv, LumaResidualStore& resiLuma);
  // Intra chroma search over the transform tree the luma search chose.
  void searchIntraChromaModes(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                              TComYuv* pcRecoYuv, LumaResidualStore& resiLuma);
  // The CU sent as PCM: total bits, distortion 0, total cost; stored into the CTU.
  void searchPcm(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv, TComYuv* pcRecoYuv);
  // Planar 2Nx2N luma cost of the CU with the check-first tree RD; the cost is also the CU's
  // total cost and the distortion goes to g_planarLumaDistortion.
  double estimatePlanarLumaCost(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv);

  // Motion of every PU of the CU for the shape stored in it, and their prediction
  // (TEncSearchInter.cpp). With useMerge a CU wider than 8 with two PUs is decided by merge
  // alone.
  void searchInterPrediction(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, bool useMerge);
  // Residual coding of the inter CU with its motion fixed, and its bits, distortion and cost
  // (TEncSearchInterResidual.cpp). skipResidual codes the CU as skipped. The coder state after
  // the CU goes to the CODER_STATE_TEMP_BEST slot of the CU's depth.
  void codeInterResidualRD(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                           TComYuv* pcResiBestYuv, TComYuv* pcRecoYuv, bool skipResidual);

private:
  // Tests reach the helpers below through their peer.
  friend class TEncSearchTestPeer;

  // Integer-sample motion search (TEncSearchMotion.cpp). bits enters with the overhead bits of
  // the choice and leaves with the vector's bits added; cost is the full cost.
  void xEstimateMotion(TComDataCU* pcCU, TComYuv* pcYuvOrg, int iPartIdx, RefPicList eRefPicList,
                       const TComMotionVector& rcMvPred, int iRefIdxPred, TComMotionVector& rcMv, uint32_t& ruiBits,
                       Distortion& ruiCost, bool bBi);
  // Window around a quarter-sample centre, in whole samples, bounds inclusive.
  void xComputeSearchWindow(const TComDataCU* pcCU, const TComMotionVector& rcMvCentre, int iSrchRng,
                            TComMotionVector& rcMvSrchRngLT, TComMotionVector& rcMvSrchRngRB) const;
  // The state of a point search on the reference at refOrigin; prepares the search distortion.
  MotionSearchState xStartPointSearch(const TComPattern& pattern, const Sample* refOrigin, int refStride);
  void xCheckSearchPoint(const TComPattern& pattern, MotionSearchState& state, int iSearchX, int iSearchY,
                         uint8_t ucPointNr, uint32_t uiDistance);
  void xDiamondRing(const TComPattern& pattern, MotionSearchState& state, const TComMotionVector& rcMvSrchRngLT,
                    const TComMotionVector& rcMvSrchRngRB, int iStartX, int iStartY, int iDist, bool bCheckCorners);
  void xTwoPointRefine(const TComPattern& pattern, MotionSearchState& state, const TComMotionVector& rcMvSrchRngLT,
                       const TComMotionVector& rcMvSrchRngRB);
  // The out distortion of the three searches is the best cost without its motion cost.
  void xFullSearch(const TComPattern& pattern, const Sample* piRefY, int iRefStride,
                   const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB, TComMotionVector& rcMv,
                   Distortion& ruiSAD);
  void xDiamondSearch(const TComDataCU* pcCU, const TComPattern& pattern, const Sample* piRefY, int iRefStride,
                      const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB,
                      TComMotionVector& rcMv, Distortion& ruiSAD, const TComMotionVector* pIntegerMv2Nx2NPred,
                      bool bExtendedSettings);
  void xSelectiveSearch(const TComDataCU* pcCU, const TComPattern& pattern, const Sample* piRefY, int iRefStride,
                        const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB,
                        TComMotionVector& rcMv, Distortion& ruiSAD, const TComMotionVector* pIntegerMv2Nx2NPred);
  // Rings around the best until a round brings no improvement.
  void xRefineAroundBest(const TComPattern& pattern, MotionSearchState& state, const TComMotionVector& rcMvSrchRngLT,
                         const TComMotionVector& rcMvSrchRngRB, bool bCheckCorners);
  // Weighted-prediction parameters of the search distortion; a negative index switches them off.
  void xSetDistortionWeights(TComDataCU* pcCU, int iRefIdx, RefPicList eRefPicListCur);

  // Half- and quarter-sample refinement (TEncSearchMotionFrac.cpp); offsets in half and
  // quarter samples around the integer vector.
  void xFractionalSearch(bool bIsLosslessCoded, const TComPattern& pattern, const Sample* piRefY, int iRefStride,
                         const TComMotionVector& rcMvInt, TComMotionVector& rcMvHalf, TComMotionVector& rcMvQter,
                         Distortion& ruiCost);
  void xInterpolateHalfPel(const TComPattern& refPattern);
  void xInterpolateQuarterPel(const TComPattern& refPattern, const TComMotionVector& halfPelRef);
  // The vertical phase of the whole-sample columns into m_fracBlocks[vertical][0], filtered from
  // the reference samples: rows from half a sample above the block, moved down by rowOffset.
  void xVerticalFromWholeSamples(const TComPattern& refPattern, int vertical, int rowOffset, int rows, int phase);
  // Best of the nine pattern offsets around baseRefMv; rcMvFrac enters as the vector the offsets
  // are costed against and leaves as the best offset. A centreCost other than DT_NO_EARLY_EXIT
  // is the known cost of the first offset.
  Distortion xRefineFractional(const TComPattern& pattern, const TComMotionVector& baseRefMv, int iFrac,
                               TComMotionVector& rcMvFrac, bool bAllowUseOfHadamard, Distortion centreCost);

  // Inter prediction search helpers (TEncSearchInter.cpp). Uni-prediction on every reference
  // of the first numLists lists, then the iterative bi-prediction refinement of B slices.
  void xUniPredictionSearch(TComDataCU* pcCU, TComYuv* pcOrgYuv, uint32_t pu, int numLists, InterPuSearch& search,
                            ZeroMvdChoice& zeroMvd);
  void xBiPredictionSearch(TComDataCU* pcCU, TComYuv* pcOrgYuv, uint32_t pu, InterPuSearch& search,
                           const ZeroMvdChoice& zeroMvd);
  void xChooseAmvpPredictor(TComDataCU* pcCU, TComYuv* pcOrgYuv, uint32_t uiPartIdx, RefPicList eRefPicList,
                            int iRefIdx, TComMotionVector& rcMvPred, Distortion& ruiTemplateCost);
  Distortion xMvpCandidateCost(TComDataCU* pcCU, uint32_t uiPartAddr, TComYuv* pcOrgYuv, TComYuv* pcTemplateCand,
                               TComMotionVector cMvCand, int iMVPIdx, int iMVPNum, RefPicList eRefPicList, int iRefIdx,
                               int iSizeX, int iSizeY);
  void xReselectMvp(TComDataCU* pcCU, RefPicList eRefPicList, const TComMotionVector& cMv, TComMotionVector& rcMvPred,
                    int& riMVPIdx, uint32_t& ruiBits, Distortion& ruiCost);
  void xEstimateMerge(TComDataCU* pcCU, TComYuv* pcYuvOrg, int iPUIdx, uint32_t& uiInterDir,
                      TComMvAndRef cMvField[NUM_REF_PIC_LIST_01], uint32_t& uiMergeIndex, Distortion& ruiCost,
                      MergeCandidates& candidates);
  static void xLimitBiPredMerge(const TComDataCU* pcCU, uint32_t puIdx, MergeCandidates& candidates);
  // The PU's luma predicted into pcYuvPred and its error against the source.
  void xInterPredictionError(TComDataCU* pcCU, TComYuv* pcYuvOrg, int iPartIdx, TComYuv* pcYuvPred, Distortion& ruiErr);
  static void xPuOverheadBits(PartitionSize eCUMode, bool bPSlice, int iPartIdx, uint32_t uiLastMode,
                              uint32_t uiBlkBit[3]);

  // Inter residual quadtree (TEncSearchInterResidual.cpp). zeroDist, when given, collects the
  // distortion of coding nothing.
  void xInterResidualTreeRD(TComYuv* pcResi, double& rdCost, uint32_t& ruiBits, Distortion& ruiDist,
                            Distortion* puiZeroDist, TComTU& rTu);
  // The whole-TU trial: per component and sub-TU the best of transform skip, cross-component
  // prediction and coding nothing; the layer buffers and the CU take the winners.
  void xInterTuModeChoice(TComYuv* pcResi, Distortion* puiZeroDist, TComTU& rTu, InterTuChoice& choice);
  void xInterSubTuModeChoice(TComYuv* pcResi, Distortion* puiZeroDist, TComTU& subTu, ColourComponent compID,
                             bool tryTransformSkip, InterSubTuChoice& kept);
  // Bits and distortion of the TU coded whole with the chosen modes, from the TU's start state.
  void xInterUnsplitTotal(TComTU& rTu, const InterTuChoice& choice, uint32_t& ruiBits, Distortion& ruiDist);
  void xKeepUnsplitCbfs(TComTU& rTu, InterTuChoice& choice);
  // The four children searched and the split tree costed; true when the split is kept
  // (always with splitOnly, else when it beats unsplitCost).
  bool xInterSplitTrial(TComYuv* pcResi, Distortion* puiZeroDist, bool splitOnly, double unsplitCost, TComTU& rTu,
                        double& splitCost, uint32_t& splitBits, Distortion& splitDist);
  void xRestoreInterUnsplit(TComTU& rTu, const InterTuChoice& choice);
  // compID 3 (MAX_NUM_COMPONENT) writes the split flags and CBFs only.
  void xWriteInterResidualTree(int compID, TComTU& rTu);
  void xApplyInterResidualTree(TComYuv* pcResi, bool bSpatial, TComTU& rTu);
  void xInterHeaderBits(TComDataCU* pcCU, uint32_t& ruiBits);

  // Syntax writers of the bit estimates (TEncSearch.cpp); the caller resets and reads the count.
  void xWriteTransformFlags(TComTU& rTu, bool bLuma, bool bChroma);
  void xWriteCoefficients(TComTU& rTu, ColourComponent compID, bool bRealCoeff);
  void xWriteIntraHeader(TComDataCU* pcCU, uint32_t uiTrDepth, uint32_t uiAbsPartIdx, bool bLuma, bool bChroma);
  // Cross-component weight of chroma from the luma residual; written into the CU over the TU.
  int8_t xCrossComponentAlpha(TComTU& rTu, ColourComponent compID, const Sample* piResiL, const Sample* piResiC,
                              int width, int height, int strideL, int strideC);
  // The TU's luma rectangle from resiSrc at (xOffset, yOffset) to the store block at the same
  // position.
  static void xSaveCrossComponentResidual(Sample* pResiDst, const Sample* pResiSrc, const TComTU& rTu, int xOffset,
                                          int yOffset, int strideSrc);
  // The carried residual kinds of the TU's luma rectangle from src to dst.
  static void xCopyCarriedResiduals(const TEncCfg& cfg, LumaResidualStore& dst, LumaResidualStore& src,
                                    const TComTU& rTu);
  // 4:2:2: each square half's flag one level below the TU, their OR at the TU's level.
  static void combineSubTuCbfs(TComTU& rTu, ColourComponent compID);

  // Intra TU coding and the luma tree RD (TEncSearchIntraTu.cpp).
  // reuseMode: 0 predict, 1 predict and keep the prediction, 2 reuse the kept prediction.
  void xCodeIntraTuBlock(TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv, LumaResidualStore& resiLuma,
                         bool checkCrossCPrediction, uint32_t& ruiDist, ColourComponent compID, TComTU& rTu,
                         int reuseMode);
  void xIntraLumaTreeRD(TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv, LumaResidualStore& resiLuma,
                        uint32_t& ruiDistY, bool bCheckFirst, double& dRDCost, TComTU& rTu);
  void xStoreIntraLumaResult(TComYuv* pcRecoYuv, TComTU& rTu);
  // The mode search of the PU whose top-left part (z-order index in the CU) is puPartIdx
  // begins or (NO_REFERENCE_SCOPE) ends.
  void xSetReferenceScope(uint32_t puPartIdx);
  void xGatherTuReferences(const TComTU& rTu, ColourComponent compID, bool filter);
  bool xHoldsIntraTuState(ColourComponent compID, const TComTU& rTu) const;
  void xSaveIntraTuState(ColourComponent compID, TComTU& rTu);
  void xRestoreIntraTuState(ColourComponent compID, TComTU& rTu);

  // Mode search helpers (TEncSearchIntraModes.cpp).
  uint32_t xIntraModeBits(TComDataCU* pcCU, uint32_t uiMode, uint32_t uiPartOffset, uint32_t uiDepth);
  static uint32_t xInsertSortedCandidate(uint32_t uiMode, double uiCost, uint32_t uiFastCandNum,
                                         uint32_t CandModeList[], double CandCostList[]);
  void xIntraChromaTreeRD(TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv, LumaResidualStore& resiLuma,
                          uint32_t& ruiDist, TComTU& rTu);
  void xStoreIntraChromaResult(TComYuv* pcRecoYuv, TComTU& rTu);
  void xQuantisePcmSamples(TComDataCU* pcCU, const Sample* piOrg, Sample* piPCM, Sample* piPred, Sample* piResi,
                           Sample* piReco, uint32_t uiStride, uint32_t uiWidth, uint32_t uiHeight,
                           ColourComponent compID);

  // Transform layer of a TU: largest log2 TU size minus its log2 luma size.
  uint32_t xLayerOf(const TComTU& rTu) const;
  // Bits of the intra header, transform flags and coefficients (layer buffers) of the subtree.
  uint32_t xIntraTreeBits(TComTU& rTu, bool bLuma, bool bChroma);
  void xResetBitCount();
  uint32_t xWrittenBits();
  double xRdCost(uint32_t bits, uint32_t distortion) const;
  void xStoreCoder(uint32_t depth, CoderStateSlot slot);
  void xLoadCoder(uint32_t depth, CoderStateSlot slot);
  // The TU's samples of the component from a CU-sized buffer into the picture reconstruction.
  static void xCopyToPicture(const TComYuv& src, ColourComponent compID, TComTU& rTu);

  std::vector<std::vector<Coefficient>> m_tempCoeffByLayer[MAX_NUM_COMPONENT];
  std::vector<std::vector<Coefficient>> m_tempArlCoeffByLayer[MAX_NUM_COMPONENT];
  std::vector<uint8_t> m_tempTrIdx;
  std::vector<uint8_t> m_tempCbf[MAX_NUM_COMPONENT];
  std::unique_ptr<TComYuv[]> m_tempYuvByLayer;
  uint32_t m_numLayers = 0;
  std::vector<int8_t> m_tempCrossComponentAlpha[MAX_NUM_COMPONENT];
  std::vector<Sample> m_sharedPredTransformSkip[MAX_NUM_COMPONENT];
  std::vector<Coefficient> m_tempTuCoeff[MAX_NUM_COMPONENT];
  std::vector<uint8_t> m_tempTransformSkipFlag[MAX_NUM_COMPONENT];
  TComYuv m_tempTransformSkipYuv;
  std::vector<Coefficient> m_tempTuArlCoeff[MAX_NUM_COMPONENT];
  // A TU at the searched PU's top-left reads only references outside the PU, which its search
  // leaves unchanged, so their gather is reused for every trial there.
  static constexpr uint32_t NO_REFERENCE_SCOPE = UINT32_MAX;
  uint32_t m_referenceScopePart = NO_REFERENCE_SCOPE;
  // Luma residuals of the trials: the whole-TU and the split trial by 6 - log2 TU size (TUs
  // above the largest TU size have no layer), and one PU's.
  std::vector<LumaResidualStore> m_lumaResiSingleBySize;
  std::vector<LumaResidualStore> m_lumaResiSplitBySize;
  std::unique_ptr<LumaResidualStore> m_lumaResiPu;
  // The QPs of the CU in codeInterResidualRD, the same for all its TUs.
  QuantParams m_interResidualQp[MAX_NUM_COMPONENT];

  TEncCfg* m_encCfg = nullptr;
  TComTrQuant* m_trQuant = nullptr;
  TComRdCost* m_rdCost = nullptr;
  TEncEntropy* m_entropyCoder = nullptr;

  int m_currentSearchRange = 0;
  int m_biSearchRange = 0;
  int m_searchMethod = 0;
  int m_adaptiveSearchRange[MAX_NUM_REF_LIST_ADAPT_SR][MAX_IDX_ADAPT_SR] = {};
  // Extra start vectors of the diamond and selective searches: the CU's neighbour vectors,
  // which stay zero in this encoder.
  TComMotionVector m_auxStartMv[3];
  uint32_t m_mvpIdxBits[3][3] = {};
  DtParam m_searchDistParam;
  // Integer vector found for the 2Nx2N PU per list and reference, the start of later shapes.
  TComMotionVector m_wholeCuIntegerMv[NUM_REF_PIC_LIST_01][MAX_NUM_REF];
  // Luma predictions of the merge trials; m_bestMergePred points at the best candidate's.
  TComYuv m_errorPredYuv[2];
  TComYuv* m_bestMergePred = nullptr;
  // Zero samples standing for a TU coded without residual.
  std::vector<Sample> m_zeroResidual;

  CoderStateRow* m_rdCoderStates = nullptr;
  TEncSbac* m_rdGoOnCoder = nullptr;
  bool m_isInitialized = false;
};
