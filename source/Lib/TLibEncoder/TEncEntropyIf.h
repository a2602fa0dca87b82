// The one interface through which every syntax element of the bitstream is written. The CABAC
// syntax coder writes slice data (real bits or, with the counting engine, estimates); the
// CAVLC writer writes parameter sets and slice segment headers. Each implementation turns the
// operations it cannot code into fatal assertions. Nothing passed in is owned.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>

class TComBitIf;
class TComDataCU;
class TComPPS;
class TComSPS;
class TComSlice;
class TComTU;
class TComVPS;
struct CoeffBitEstimates;
struct SaoCtuParams;

class TEncEntropyIf
{
public:
  TEncEntropyIf() = default;
  TEncEntropyIf(const TEncEntropyIf&) = default;
  TEncEntropyIf& operator=(const TEncEntropyIf&) = default;

  // Initialises all contexts for the slice's type and QP and restarts the bin coder.
  virtual void resetCodingState(const TComSlice* pcSlice) = 0;
  // I_SLICE for an I slice, else whichever of B_SLICE and P_SLICE rows would have cost fewer
  // bits for the contexts coded so far.
  virtual SliceType selectCabacInitTable(const TComSlice* pcSlice) = 0;
  virtual void bindBitstream(TComBitIf* p) = 0;
  virtual void resetBitCount() = 0;
  // Bits since the last reset, including bits still held inside the engine.
  virtual uint32_t getWrittenBitCount() = 0;

  virtual void codeVideoParameterSet(const TComVPS* pcVPS) = 0;
  virtual void codeSeqParameterSet(const TComSPS* pcSPS) = 0;
  virtual void codePicParameterSet(const TComPPS* pcPPS) = 0;
  virtual void codeSliceSegmentHeader(TComSlice* pcSlice) = 0;
  virtual void codeEntryPointOffsets(TComSlice* pcSlice) = 0;

  // end_of_slice_segment_flag or end_of_subset_one_bit.
  virtual void codeTerminatingFlag(uint32_t uilsLast) = 0;
  // Flushes the arithmetic coder into the bound sink.
  virtual void finishSubstream() = 0;

  virtual void codeMvpFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) = 0;
  virtual void codeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codePuMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codePuMergeIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeSplitCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void codePartMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void codePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codePcmBlock(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // uiCtx = 5 - log2 of the TU size.
  virtual void codeSplitTransformFlag(uint32_t uiSymbol, uint32_t uiCtx) = 0;
  virtual void codeCbf(TComTU& rTu, ColourComponent compID, bool lowestLevel) = 0;
  virtual void codeRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // A cbf bin of value 0, for estimating an all-zero TU.
  virtual void codeZeroCbf(TComTU& rTu, ChannelKind chType) = 0;
  virtual void codeZeroRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // One PU, or all four of an SIZE_NxN CU when isMultiple is set.
  virtual void codeIntraLumaModes(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple) = 0;
  virtual void codeIntraChromaMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeInterPredIdc(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeRefIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) = 0;
  virtual void codeMotionVectorDifference(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) = 0;
  virtual void codeCrossCompPred(TComTU& rTu, ColourComponent compID) = 0;
  virtual void codeCuQpDelta(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeCuChromaQpOffset(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // pcCoef: the TU component in raster order, row stride = TU width.
  virtual void codeCoeffNxN(TComTU& rTu, Coefficient* pcCoef, ColourComponent compID) = 0;
  virtual void codeTransformSkipFlag(TComTU& rTu, ColourComponent compID) = 0;
  // bitDepths: luma, chroma; sliceEnabled: per component.
  virtual void codeSaoCtbParams(const SaoCtuParams& ctbParam, const int* bitDepths, const bool* sliceEnabled,
                                bool leftMergeAvail, bool aboveMergeAvail, bool onlyEstMergeInfo) = 0;
  virtual void fillBitEstimateTables(CoeffBitEstimates* pcEstBitsSbac, int width, int height, ChannelKind chType) = 0;
  virtual void codeExplicitRdpcm(TComTU& rTu, ColourComponent compID) = 0;

  virtual ~TEncEntropyIf() = default;
};
