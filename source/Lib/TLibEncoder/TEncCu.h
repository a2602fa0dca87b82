// The coding-unit encoder: the mode decision of a CTU over the CU quadtree (with the learned
// intra partitioning shortcut), the single-mode RD trials it runs, the writing of a decided CTU
// as coding-quadtree syntax and the intra cost estimate of rate control.
#pragma once

#include "TEncSearch.h"
#include "TEncSvmFeatureDump.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TypeDef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TComDataCU;
class TComPic;
class TComRdCost;
class TComTrQuant;
class TComYuv;
class TEncBinCABAC;
class TEncCfg;
class TEncEntropy;
class TEncSbac;

class TEncCu
{
public:
  TEncCu() = default;
  ~TEncCu();
  TEncCu(const TEncCu&) = delete;
  TEncCu& operator=(const TEncCu&) = delete;

  // totalDepth: CU depths plus the partition levels below the smallest CU (4 for a 64x64 CTU
  // in 4x4 partitions). Also builds the process-wide z-order and position tables.
  void create(uint32_t totalDepth, uint32_t maxCUWidth, uint32_t maxCUHeight, ChromaFormatIdc chromaFormat);
  void destroy();
  // The tools are borrowed; rdCoderStates holds one row per CU depth.
  void init(TEncCfg* encCfg, TEncSearch* predSearch, TComTrQuant* trQuant, TComRdCost* rdCost,
            TEncEntropy* entropyCoder, TEncBinCABAC* binCoderCabac, CoderStateRow* rdCoderStates,
            TEncSbac* rdGoOnCoder);

  // Set per slice by the slice encoder.
  void setFastDeltaQp(bool fastDeltaQp) { m_fastDeltaQP = fastDeltaQp; }
  bool getFastDeltaQp() const { return m_fastDeltaQP; }
  // The rate controller's QP of the CTU about to be decided (used with rate control on).
  void setRateControlQp(int qp) { m_rateControlQp = qp; }
  // The learned intra shortcut runs: configured on and the CTU geometry it is defined for.
  bool usesSvmFastIntra() const { return m_svmFastIntra; }

  // Decision (TEncCuDecide.cpp). The CTU record must be bound (TComDataCU::resetForCtu) and the
  // entropy front end must use the RD go-on coder; afterwards the decision is in the CTU record
  // and the picture's reconstruction.
  void decideCtu(TComDataCU* ctu);

  // Writing (TEncCuWrite.cpp): the decided CTU as coding_quadtree() syntax through the entropy
  // front end.
  void writeCtu(TComDataCU* ctu);
  // Sum of the 8x8 Hadamard magnitudes (without DC) of the CTU's source luma over the whole 8x8
  // blocks of a width x height area.
  int estimateIntraCtuSatd(TComDataCU* ctu, int width, int height) const;

private:
  // Mode trials on the depth's temporary CU; rpcBestCU and rpcTempCU may be exchanged.
  // Inter trials (TEncCuInter.cpp): earlySkip is set when the merge trial finds the CU skipped.
  void xTryMerge2Nx2N(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, bool& earlySkip);
  void xTryInter(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, PartitionSize partSize, bool useMerge);
  void xMarkInterTrial(TComDataCU* cu, PartitionSize partSize) const;
  // Which asymmetric shapes to try, without and with merge, after the symmetric ones.
  static void xSelectAmpModes(const TComDataCU* bestCU, PartitionSize parentPartSize, bool& horizontal, bool& vertical,
                              bool& horizontalMerge, bool& verticalMerge);
  // Reconstruction-level statistics of the coded inter luma blocks, for adaptive QP selection.
  void xCollectCtuStats(const TComDataCU* ctu);
  static void xCollectTuStats(const Coefficient* coeffs, const Coefficient* levels, uint32_t count, double* sums,
                              uint32_t* counts);
  void xTryIntra(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, PartitionSize partSize);
  void xTryPcm(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU);
  void xAccountDeltaQP(TComDataCU* cu);
  void xKeepBetterCU(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth);
  int xComputeAdaptiveQP(const TComDataCU* cu, uint32_t depth) const;
  // Planar 2Nx2N luma RD cost of rpcTempCU (the shortcut's quick estimate).
  double xQuickPlanarCost(TComDataCU* rpcTempCU, uint32_t depth);
  // The depth's best reconstruction (and prediction) into the picture at the CU.
  void xCopyRecoToPicture(TComPic* pic, uint32_t ctuRsAddr, uint32_t zOrderIdx, uint32_t depth) const;
  void xCopyRecoToParent(uint32_t partIdx, uint32_t nextDepth);
  static void xFillPcmBuffer(TComDataCU* cu, const TComYuv* source);
  void xMarkIntraTrial(TComDataCU* cu, PartitionSize partSize) const;
  // Header bits of an intra or PCM trial up to (and with) the PCM block.
  void xCodeIntraHeader(TComDataCU* cu, uint32_t depth);
  // Bits and bins written since the last reset, added to the CU, and its cost recomputed.
  void xAddWrittenBits(TComDataCU* cu);
  double xRdCost(uint32_t bits, uint32_t distortion) const;
  void xLoadGoOn(uint32_t depth, CoderStateSlot slot);
  void xStoreGoOn(uint32_t depth, CoderStateSlot slot);
  void xResetBitCount();

  // Recursion (TEncCuDecide.cpp).
  void xDecideCU(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, PartitionSize parentPartSize);
  // The intra trials of one QP iteration, with the shortcut's verdict and post-intra step.
  void xTryIntraModes(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool lossless);
  // The inter trials of both QP passes; earlySkip and doNotBlock carry between iterations.
  void xTryFirstInterModes(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool lossless,
                           bool& earlySkip, bool& doNotBlock);
  void xTryMoreInterShapes(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool lossless,
                           PartitionSize parentPartSize, bool& doNotBlock);
  void xTryQuadSplit(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool boundary);
  // QPs tried for the CU's own modes or, with forSplit, for its split.
  void xQpRange(const TComDataCU* tempCU, uint32_t depth, bool forSplit, int baseQp, int& minQp, int& maxQp) const;
  void xSetChromaQpAdjIdx(const TComDataCU* cu);
  int xFastDeltaQpSize(const TComDataCU* cu) const;
  // The split or the NxN check can still run at this depth, so a "skip unsplit" leaves a mode.
  bool xSplitOrNxNPossible(const TComDataCU* cu, uint32_t depth, bool boundary) const;

  // Writing (TEncCuWrite.cpp).
  void xWriteCU(TComDataCU* ctu, uint32_t absPartIdx, uint32_t depth);
  void xFinishCU(TComDataCU* ctu, uint32_t absPartIdx);
  static int xSatd8x8(const Sample* samples, int stride);

  std::vector<TComDataCU*> m_bestCUByDepth;
  std::vector<TComDataCU*> m_tempCUByDepth;
  uint8_t m_totalDepth = 0;
  std::vector<TComYuv*> m_predYuvBestByDepth;
  std::vector<TComYuv*> m_resiYuvBestByDepth;
  std::vector<TComYuv*> m_recoYuvBestByDepth;
  std::vector<TComYuv*> m_predYuvTempByDepth;
  std::vector<TComYuv*> m_resiYuvTempByDepth;
  std::vector<TComYuv*> m_recoYuvTempByDepth;
  std::vector<TComYuv*> m_origYuvByDepth;
  // The merge 2Nx2N predictions per candidate, from the pass with residual for the skip pass.
  std::array<TComYuv, MRG_MAX_NUM_CANDS> m_mergePredByCandidate;
  std::unique_ptr<LumaResidualStore> m_lumaResidualStore;

  bool m_encodeDeltaQp = false;
  bool m_fastDeltaQP = false;
  bool m_codeChromaQpAdj = false;
  int m_chromaQpAdjIdxPlus1 = 0;
  int m_rateControlQp = 0;
  bool m_svmFastIntra = false;
  std::unique_ptr<TEncSvmFeatureDump> m_featureDump; // with SVMFeatureDumpFile and the 64x64 geometry

  TEncCfg* m_encCfg = nullptr;
  TEncSearch* m_predSearch = nullptr;
  TComTrQuant* m_trQuant = nullptr;
  TComRdCost* m_rdCost = nullptr;
  TEncEntropy* m_entropyCoder = nullptr;
  TEncBinCABAC* m_binCoderCabac = nullptr;
  CoderStateRow* m_rdCoderStates = nullptr;
  TEncSbac* m_rdGoOnCoder = nullptr;
};
