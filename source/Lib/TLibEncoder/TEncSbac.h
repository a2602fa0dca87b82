// CABAC syntax coder of slice data (H.265 9.3): binarises each syntax element and codes its
// bins with the contexts below through a bin engine, which either writes real bits or only
// prices them. The search copies whole coder states between objects of this class.
#pragma once

#include "TEncBinCoder.h"
#include "TEncBinCoderCABACCounter.h"
#include "TEncEntropyIf.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/ContextModel3DBuffer.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSaoParams.h"
#include "TLibCommon/TComTU.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t MAX_NUM_CTX_MOD = 512;

class TEncSbac : public TEncEntropyIf
{
public:
  TEncSbac();
  TEncSbac(const TEncSbac&) = delete;
  TEncSbac& operator=(const TEncSbac&) = delete;
  ~TEncSbac() override = default;

  void resetCodingState(const TComSlice* pcSlice) override;
  SliceType selectCabacInitTable(const TComSlice* pcSlice) override;
  void bindBitstream(TComBitIf* p) override;
  void resetBitCount() override;
  uint32_t getWrittenBitCount() override;

  void codeVideoParameterSet(const TComVPS* pcVPS) override;
  void codeSeqParameterSet(const TComSPS* pcSPS) override;
  void codePicParameterSet(const TComPPS* pcPPS) override;
  void codeSliceSegmentHeader(TComSlice* pcSlice) override;
  void codeEntryPointOffsets(TComSlice* pcSlice) override;

  void codeTerminatingFlag(uint32_t uilsLast) override;
  void finishSubstream() override;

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
  void codeTransformSkipFlag(TComTU& rTu, ColourComponent compID) override;
  void codeExplicitRdpcm(TComTU& rTu, ColourComponent compID) override;

  // Residual coding, SAO syntax and bit estimation (TEncSbacResidual.cpp)
  void codeCoeffNxN(TComTU& rTu, Coefficient* pcCoef, ColourComponent compID) override;
  void codeSaoCtbParams(const SaoCtuParams& ctbParam, const int* bitDepths, const bool* sliceEnabled,
                        bool leftMergeAvail, bool aboveMergeAvail, bool onlyEstMergeInfo) override;
  // Skips the refill when the tables were last filled from the same sizes and states.
  void fillBitEstimateTables(CoeffBitEstimates* pcEstBitsSbac, int width, int height, ChannelKind chType) override;
  // The sao() offsets of one component; also prices a component for the SAO decision.
  void codeSaoOffsets(ColourComponent compIdx, const SaoComponentParam& ctbParam, bool sliceEnabled, int bitDepth);
  // End of residual coding, SAO syntax and bit estimation

  // Whole coder state: engine registers, every context and the Rice statistics.
  void copyStateFrom(const TEncSbac& src);
  void loadFrom(const TEncSbac& src) { copyStateFrom(src); }
  void saveTo(TEncSbac& dst) const { dst.copyStateFrom(*this); }
  // Engine registers and the prev_intra_luma_pred_flag context only.
  void loadIntraModeContextsFrom(const TEncSbac& src);
  // Contexts and Rice statistics, not the engine registers (slice segment and wavefront states).
  void loadContextModels(const TEncSbac& src) { xCopyContextModels(src); }

  // The engine is owned elsewhere; the slice writer points it at the real engine.
  TEncBinIf* getBinIf() const { return m_binIf; }
  void setBinIf(TEncBinIf* binIf)
  {
    m_binIf = binIf;
    m_binCounter = dynamic_cast<TEncBinCABACCounter*>(binIf);
  }

private:
  // Calls visit(set, init table) for each of the context sets in array order.
  template <typename Visit> void xForEachContextSet(Visit&& visit);
  // Whether source holds the sizes followed by the contexts [first, end); otherwise records them
  // there.
  static bool xSameEstimateSource(uint8_t* source, int& sourceLength, const void* sizes, std::size_t sizeBytes,
                                  const ContextModel* first, const ContextModel* end);
  void xCopyContextModels(const TEncSbac& src);
  // Truncated unary: the first bin with ctx[0], the others with ctx[offset].
  void xCodeTruncatedUnary(uint32_t symbol, ContextModel* ctx, uint32_t offset, uint32_t maxSymbol);
  // k-th order Exp-Golomb (H.265 9.3.3.3), all bins bypass.
  void xCodeExpGolombBypass(uint32_t symbol, uint32_t k);
  // The bins after the direction: symmetric (1) or asymmetric (0 and the bypass position bin).
  void xCodePartModeAmpTail(bool amp, bool asymmetric, uint32_t lowerOrRight);
  void xCodeMvdComponent(int value);
  // Cbf context of the channel at the TU's luma transform depth.
  ContextModel& xCbfContext(const TComTU& rTu, ChannelKind chType);

  // Residual coding, SAO syntax and bit estimation: helpers (TEncSbacResidual.cpp)
  void xCodeLastSigCoeffPos(uint32_t posX, uint32_t posY, int width, int height, ChannelKind chType, ScanType scanType);
  void xCodeCoeffRemainder(uint32_t symbol, uint32_t rParam, bool useLimitedPrefixLength, int maxLog2TrDynamicRange);
  void xCodeSaoTypeIndex(uint32_t typeIdx);
  void xCodeSaoMergeFlag(uint32_t flag);
  void xCodeBypassTruncatedUnary(uint32_t symbol, uint32_t maxSymbol);
  void xCodeBypassFixedLength(uint32_t numBins, uint32_t symbol) { m_binIf->codeBypassBins(symbol, numBins); }
  // The rate-distortion search prices most bins: a counting engine gets them inline.
  void xCodeBin(uint32_t bin, ContextModel& ctx)
  {
    if (m_binCounter != nullptr)
    {
      m_binCounter->countBin(bin, ctx);
    }
    else
    {
      m_binIf->codeBin(bin, ctx);
    }
  }
  // End of residual coding helpers

  TComBitIf* m_bitIf = nullptr;
  TEncBinIf* m_binIf = nullptr;
  TEncBinCABACCounter* m_binCounter = nullptr; // m_binIf when it is a counter, else null
  ContextModel m_contextModels[MAX_NUM_CTX_MOD];
  uint32_t m_numContextModels = 0;

  // The context sets in array order; each takes the next contexts of m_contextModels.
  ContextModel3DBuffer m_ctxSplitCuFlag;
  ContextModel3DBuffer m_ctxCuSkipFlag;
  ContextModel3DBuffer m_ctxMergeFlag;
  ContextModel3DBuffer m_ctxMergeIdx;
  ContextModel3DBuffer m_ctxPartMode;
  ContextModel3DBuffer m_ctxPredModeFlag;
  ContextModel3DBuffer m_ctxIntraLumaPredFlag;
  ContextModel3DBuffer m_ctxIntraChromaPredMode;
  ContextModel3DBuffer m_ctxCuQpDelta;
  ContextModel3DBuffer m_ctxInterPredIdc;
  ContextModel3DBuffer m_ctxRefIdx;
  ContextModel3DBuffer m_ctxMvd;
  ContextModel3DBuffer m_ctxCbf;
  ContextModel3DBuffer m_ctxSplitTransformFlag;
  ContextModel3DBuffer m_ctxRqtRootCbf;
  ContextModel3DBuffer m_ctxCodedSubBlockFlag;
  ContextModel3DBuffer m_ctxSigCoeffFlag;
  ContextModel3DBuffer m_ctxLastXPrefix;
  ContextModel3DBuffer m_ctxLastYPrefix;
  ContextModel3DBuffer m_ctxGreater1Flag;
  ContextModel3DBuffer m_ctxGreater2Flag;
  ContextModel3DBuffer m_ctxMvpFlag;
  ContextModel3DBuffer m_ctxSaoMergeFlag;
  ContextModel3DBuffer m_ctxSaoTypeIdx;
  ContextModel3DBuffer m_ctxTransformSkipFlag;
  ContextModel3DBuffer m_ctxTransquantBypassFlag;
  ContextModel3DBuffer m_ctxExplicitRdpcmFlag;
  ContextModel3DBuffer m_ctxExplicitRdpcmDir;
  ContextModel3DBuffer m_ctxCrossCompPred;
  ContextModel3DBuffer m_ctxCuChromaQpOffsetFlag;
  ContextModel3DBuffer m_ctxCuChromaQpOffsetIdx;

  // Golomb-Rice statistics per statistics set (TComTU::riceStatisticsSet), zeroed per slice.
  uint32_t m_riceStatistics[RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS] = {};
};
