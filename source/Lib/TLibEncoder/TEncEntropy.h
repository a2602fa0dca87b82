// Front end of CU syntax: applies the presence conditions of the coding_unit, prediction_unit,
// transform_tree and transform_unit syntax (H.265 7.3.8) and forwards each element present to
// the syntax coder in use. With the RD flag set, some elements are coded at partition 0 of a
// stand-alone CU record.
#pragma once

#include "TEncEntropyIf.h"

#include "TLibCommon/TypeDef.h"

#include <cstdint>

class TEncEntropy
{
public:
  void setEntropyCoder(TEncEntropyIf* e) { m_entropyCoderIf = e; }
  TEncEntropyIf* getEntropyCoder() const { return m_entropyCoderIf; }

  void encodeVideoParameterSet(const TComVPS* pcVPS) { m_entropyCoderIf->codeVideoParameterSet(pcVPS); }
  void encodeSeqParameterSet(const TComSPS* pcSPS) { m_entropyCoderIf->codeSeqParameterSet(pcSPS); }
  void encodePicParameterSet(const TComPPS* pcPPS) { m_entropyCoderIf->codePicParameterSet(pcPPS); }
  void encodeSliceSegmentHeader(TComSlice* pcSlice) { m_entropyCoderIf->codeSliceSegmentHeader(pcSlice); }
  void encodeEntryPointOffsets(TComSlice* pcSlice) { m_entropyCoderIf->codeEntryPointOffsets(pcSlice); }
  void encodeTerminatingFlag(uint32_t uiIsLast) { m_entropyCoderIf->codeTerminatingFlag(uiIsLast); }
  void finishSubstream() { m_entropyCoderIf->finishSubstream(); }

  void encodeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD = false);
  void encodeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD = false);
  void encodePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD = false);
  void encodeSplitCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bRD = false);
  void encodePartMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bRD = false);
  void encodePcmBlock(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD = false);
  void encodePuMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodePuMergeIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD = false);

  void encodePredictionInfo(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeInterPuSyntax(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeIntraLumaModes(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiplePU = false);
  void encodeIntraChromaMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeInterPredIdc(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeRefIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList);
  void encodeMotionVectorDifference(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList);
  void encodeMvpFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList);

  void encodeCbf(TComTU& rTu, ColourComponent compID, bool lowestLevel);
  void encodeSplitTransformFlag(uint32_t uiSymbol, uint32_t uiCtx);
  void encodeRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeZeroCbf(TComTU& rTu, ChannelKind chType);
  void encodeZeroRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeCrossCompPred(TComTU& rTu, ColourComponent compID);
  void encodeCuQpDelta(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeCuChromaQpOffset(TComDataCU* pcCU, uint32_t uiAbsPartIdx);

  // The residual of a CU: rqt_root_cbf of inter CUs, then the transform tree. Each flag is
  // cleared once cu_qp_delta or cu_chroma_qp_offset has been coded.
  void encodeCuResidual(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool& bCodeDQP,
                        bool& codeChromaQpAdj);
  // One component of a TU when its coded block flag is set; a 4:2:2 chroma block as two squares.
  void encodeComponentResidual(TComTU& rTu, Coefficient* pcCoef, ColourComponent compID);

  // The height is halved for non-square (4:2:2 chroma) blocks.
  void fillBitEstimateTables(CoeffBitEstimates* pcEstBitsSbac, int width, int height, ChannelKind chType);

  static uint32_t countSignificantCoeffs(const Coefficient* pcCoef, uint32_t uiSize);

private:
  void xEncodeTransformTree(bool& bCodeDQP, bool& codeChromaQpAdj, TComTU& rTu);
  // Codes the transform-tree split flag or checks the implied value.
  void xEncodeTransformSplit(const TComTU& rTu, bool split);

  TEncEntropyIf* m_entropyCoderIf = nullptr;
};
