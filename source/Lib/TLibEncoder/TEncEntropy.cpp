/*
 * Decides which CU syntax elements are present and passes those to the bound syntax coder, which
 * produces the bins. For a whole CU, encodePredictionInfo comes first and encodeCuResidual second,
 * the latter walking the transform tree recursively down to the coefficients. Smaller entry points
 * code single elements under the same kind of conditions. The only state held here is the coder
 * pointer, which must be set before any encode call; the pending QP delta and chroma QP offset
 * flags belong to the caller and travel by reference.
 */
#include "TEncEntropy.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"

namespace
{
// The direction is a bit mask indexed by list number, so 3 means that both lists are used.
bool usesList(const TComDataCU& cu, uint32_t absPartIdx, RefPicList list)
{
  return (cu.getInterDir(absPartIdx) >> list) & 1;
}

// Start of the second and later PUs in sixteenths of the CU's partitions, by PartitionSize.
constexpr uint32_t PU_OFFSET_SIXTEENTHS[NUMBER_OF_PART_SIZES] = {0, 8, 4, 4, 2, 10, 1, 5};
} // namespace

void TEncEntropy::encodeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD)
{
  m_entropyCoderIf->codeTransquantBypassFlag(pcCU, bRD ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD)
{
  if (pcCU->getSlice()->getSliceType() == I_SLICE)
  {
    return;
  }
  m_entropyCoderIf->codeCuSkipFlag(pcCU, bRD ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD)
{
  if (pcCU->getSlice()->getSliceType() == I_SLICE)
  {
    return;
  }
  m_entropyCoderIf->codePredModeFlag(pcCU, bRD ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeSplitCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bRD)
{
  m_entropyCoderIf->codeSplitCuFlag(pcCU, bRD ? 0 : uiAbsPartIdx, uiDepth);
}

void TEncEntropy::encodePartMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bRD)
{
  m_entropyCoderIf->codePartMode(pcCU, bRD ? 0 : uiAbsPartIdx, uiDepth);
}

void TEncEntropy::encodePcmBlock(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD)
{
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  // Outside the permitted size range the PCM flag itself is absent. Log2 limits of 3 and 5 allow
  // widths of 8 to 32, both ends included. The width is read at the given partition even when the
  // RD flag moves the coding to partition 0.
  if (sps.getUsePCM() && width >= (1u << sps.getPCMLog2MinSize()) && width <= (1u << sps.getPCMLog2MaxSize()))
  {
    m_entropyCoderIf->codePcmBlock(pcCU, bRD ? 0 : uiAbsPartIdx);
  }
}

void TEncEntropy::encodePuMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_entropyCoderIf->codePuMergeFlag(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodePuMergeIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool bRD)
{
  if (bRD)
  {
    // The RD form codes the index at partition 0 only, which describes the whole CU just when it
    // has a single PU.
    TCOM_ASSERT(pcCU->getPartitionSize(0) == SIZE_2Nx2N);
  }
  m_entropyCoderIf->codePuMergeIdx(pcCU, bRD ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodePredictionInfo(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (!pcCU->isIntra(uiAbsPartIdx))
  {
    encodeInterPuSyntax(pcCU, uiAbsPartIdx);
    return;
  }
  // Passing true codes the luma modes of all PUs in one call, so they precede every chroma mode,
  // as the syntax requires.
  m_entropyCoderIf->codeIntraLumaModes(pcCU, uiAbsPartIdx, true);
  const ChromaFormatIdc format = pcCU->getChromaFormat();
  if (format == CHROMA_400)
  {
    return;
  }
  m_entropyCoderIf->codeIntraChromaMode(pcCU, uiAbsPartIdx);
  // Only 4:4:4 gives each NxN PU its own chroma mode.
  if (format == CHROMA_444 && pcCU->getPartitionSize(uiAbsPartIdx) == SIZE_NxN)
  {
    const uint32_t partsPerCtu = 1u << (2 * pcCU->getSlice()->getSPS()->getMaxTotalCUDepth());
    // Distance between the four PUs: with a total depth of 4 a CTU has 256 partitions, a CU at
    // depth 3 has 256 >> 6 = 4, and the PUs lie 1 apart. PU 0 was coded above, so the loop starts
    // at 1.
    const uint32_t quarter = (partsPerCtu >> (2 * pcCU->getDepth(uiAbsPartIdx))) >> 2;
    for (uint32_t pu = 1; pu < 4; pu++)
    {
      m_entropyCoderIf->codeIntraChromaMode(pcCU, uiAbsPartIdx + pu * quarter);
    }
  }
}

// Writes the motion syntax PU by PU. Each PU is complete before the next begins, and within a PU
// list 0 is complete before list 1; the decoder parses in exactly this order.
void TEncEntropy::encodeInterPuSyntax(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const PartitionSize partSize = pcCU->getPartitionSize(uiAbsPartIdx);
  TCOM_ASSERT(partSize >= SIZE_2Nx2N && partSize < NUMBER_OF_PART_SIZES);
  const uint32_t numPu = partSize == SIZE_2Nx2N ? 1 : partSize == SIZE_NxN ? 4 : 2;
  const uint32_t cuDepth = pcCU->getDepth(uiAbsPartIdx);
  const uint32_t cuParts = 1u << (2 * (pcCU->getSlice()->getSPS()->getMaxTotalCUDepth() - cuDepth));
  // Multiplying before the shift keeps small CUs exact: 4 partitions with a table entry of 8 give
  // 32 >> 4 = 2, the second half, whereas dividing first would give 0. With 64 partitions the same
  // entry gives 32.
  const uint32_t puOffset = (cuParts * PU_OFFSET_SIXTEENTHS[partSize]) >> 4;
  const TComSlice& slice = *pcCU->getSlice();

  for (uint32_t pu = 0; pu < numPu; pu++)
  {
    const uint32_t partIdx = uiAbsPartIdx + pu * puOffset;
    m_entropyCoderIf->codePuMergeFlag(pcCU, partIdx);
    // A merged PU inherits its direction, reference indices and vectors from the candidate, so
    // nothing more is sent for it.
    if (pcCU->getMergeFlag(partIdx))
    {
      m_entropyCoderIf->codePuMergeIdx(pcCU, partIdx);
      continue;
    }
    // A P slice can only predict from list 0, so the direction is implied.
    if (slice.getSliceType() == B_SLICE)
    {
      m_entropyCoderIf->codeInterPredIdc(pcCU, partIdx);
    }
    for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
    {
      if (slice.getNumRefIdx(list) <= 0 || !usesList(*pcCU, partIdx, list))
      {
        continue;
      }
      TCOM_ASSERT(pcCU->isInter(partIdx));
      // With a single reference picture the index is inferred as 0.
      if (slice.getNumRefIdx(list) > 1)
      {
        m_entropyCoderIf->codeRefIdx(pcCU, partIdx, list);
      }
      m_entropyCoderIf->codeMotionVectorDifference(pcCU, partIdx, list);
      m_entropyCoderIf->codeMvpFlag(pcCU, partIdx, list);
    }
  }
}

void TEncEntropy::encodeIntraLumaModes(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiplePU)
{
  m_entropyCoderIf->codeIntraLumaModes(pcCU, uiAbsPartIdx, isMultiplePU);
}

void TEncEntropy::encodeIntraChromaMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_entropyCoderIf->codeIntraChromaMode(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeInterPredIdc(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->getSliceType() == B_SLICE)
  {
    m_entropyCoderIf->codeInterPredIdc(pcCU, uiAbsPartIdx);
  }
}

void TEncEntropy::encodeRefIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  TCOM_ASSERT(pcCU->isInter(uiAbsPartIdx));
  // With exactly one reference picture the index is implied and costs no bits, so an estimate made
  // through this call agrees with encodeInterPuSyntax.
  if (pcCU->getSlice()->getNumRefIdx(eRefList) != 1 && usesList(*pcCU, uiAbsPartIdx, eRefList))
  {
    m_entropyCoderIf->codeRefIdx(pcCU, uiAbsPartIdx, eRefList);
  }
}

void TEncEntropy::encodeMotionVectorDifference(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  TCOM_ASSERT(pcCU->isInter(uiAbsPartIdx));
  if (usesList(*pcCU, uiAbsPartIdx, eRefList))
  {
    m_entropyCoderIf->codeMotionVectorDifference(pcCU, uiAbsPartIdx, eRefList);
  }
}

void TEncEntropy::encodeMvpFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  if (usesList(*pcCU, uiAbsPartIdx, eRefList))
  {
    m_entropyCoderIf->codeMvpFlag(pcCU, uiAbsPartIdx, eRefList);
  }
}

void TEncEntropy::encodeCbf(TComTU& rTu, ColourComponent compID, bool lowestLevel)
{
  m_entropyCoderIf->codeCbf(rTu, compID, lowestLevel);
}

void TEncEntropy::encodeSplitTransformFlag(uint32_t uiSymbol, uint32_t uiCtx)
{
  m_entropyCoderIf->codeSplitTransformFlag(uiSymbol, uiCtx);
}

void TEncEntropy::encodeRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_entropyCoderIf->codeRqtRootCbf(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeZeroCbf(TComTU& rTu, ChannelKind chType)
{
  m_entropyCoderIf->codeZeroCbf(rTu, chType);
}

void TEncEntropy::encodeZeroRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_entropyCoderIf->codeZeroRqtRootCbf(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeCrossCompPred(TComTU& rTu, ColourComponent compID)
{
  m_entropyCoderIf->codeCrossCompPred(rTu, compID);
}

void TEncEntropy::encodeCuQpDelta(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->getPPS()->getUseDQP())
  {
    m_entropyCoderIf->codeCuQpDelta(pcCU, uiAbsPartIdx);
  }
}

// Unconditional, unlike encodeCuQpDelta: the caller has to establish that the offset is enabled
// and still pending, as xEncodeTransformTree does for its own call.
void TEncEntropy::encodeCuChromaQpOffset(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_entropyCoderIf->codeCuChromaQpOffset(pcCU, uiAbsPartIdx);
}

void TEncEntropy::fillBitEstimateTables(CoeffBitEstimates* pcEstBitsSbac, int width, int height, ChannelKind chType)
{
  // A non-square block is coded as two squares, so the tables are made for one of them: 8x16
  // becomes 8x8.
  m_entropyCoderIf->fillBitEstimateTables(pcEstBitsSbac, width, width != height ? height / 2 : height, chType);
}

uint32_t TEncEntropy::countSignificantCoeffs(const Coefficient* pcCoef, uint32_t uiSize)
{
  uint32_t count = 0;
  for (uint32_t i = 0; i < uiSize; i++)
  {
    count += pcCoef[i] != 0 ? 1 : 0;
  }
  return count;
}

void TEncEntropy::encodeCuResidual(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool& bCodeDQP,
                                   bool& codeChromaQpAdj)
{
  if (!pcCU->isIntra(uiAbsPartIdx))
  {
    // For a merged 2Nx2N CU rqt_root_cbf is inferred as 1, since without a residual it would have
    // been coded as skipped. Other inter CUs state it explicitly.
    if (!(pcCU->getMergeFlag(uiAbsPartIdx) && pcCU->getPartitionSize(uiAbsPartIdx) == SIZE_2Nx2N))
    {
      m_entropyCoderIf->codeRqtRootCbf(pcCU, uiAbsPartIdx);
    }
    const uint32_t numComponents = validComponentCount(pcCU->getChromaFormat());
    bool anyCbf = false;
    for (uint32_t c = 0; c < numComponents; c++)
    {
      anyCbf = anyCbf || pcCU->getCbf(uiAbsPartIdx, static_cast<ColourComponent>(c), 0);
    }
    // Nothing coded at the root means no transform tree follows, and both flags stay pending for
    // the next CU. Intra CUs bypass this test, because their tree is present even when all blocks
    // are zero.
    if (!anyCbf)
    {
      return;
    }
  }
  TComTU tu(pcCU, uiAbsPartIdx, uiDepth);
  xEncodeTransformTree(bCodeDQP, codeChromaQpAdj, tu);
}

// pcCoef points at the first coefficient of this TU's block, not at the component's CTU buffer as
// in xEncodeTransformTree, so no TU offset is added.
void TEncEntropy::encodeComponentResidual(TComTU& rTu, Coefficient* pcCoef, ColourComponent compID)
{
  TComDataCU* cu = rTu.getCu();
  const uint32_t trDepth = rTu.getTransformDepth(COMPONENT_Y);
  if (!cu->getCbf(rTu.getTuAbsPartIdx(compID), compID, trDepth))
  {
    return;
  }
  const TComRect& rect = rTu.getComponentRect(compID);
  if (rect.width == rect.height)
  {
    m_entropyCoderIf->codeCoeffNxN(rTu, pcCoef, compID);
    return;
  }
  // Coefficients in one square half: an 8x16 block has 64, so the second half begins at pcCoef +
  // 64.
  const uint32_t sectionSize = rect.width * rect.width;
  TComTUIterator sub(rTu, false, TU_VERTICAL_SPLIT, true, compID);
  do
  {
    // The halves keep their own coded block flags one level below the TU's, so either can be empty
    // while the flag tested above is set.
    if (cu->getCbf(sub.getTuAbsPartIdx(compID), compID, trDepth + 1))
    {
      m_entropyCoderIf->codeCoeffNxN(sub, pcCoef + sub.getSection() * sectionSize, compID);
    }
  } while (sub.advance(rTu));
}

// The decoder infers the split in several cases, so a flag written there would desynchronise
// parsing. The tests run from the special root cases to the size limits, and each one asserts that
// the encoder's choice equals the inferred value; only what remains is a free choice and is coded.
void TEncEntropy::xEncodeTransformSplit(const TComTU& rTu, bool split)
{
  const TComDataCU* cu = rTu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t trDepth = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t log2Size = static_cast<uint32_t>(rTu.getLog2LumaSize());
  const PartitionSize partSize = cu->getPartitionSize(absPartIdx);
  const uint32_t log2MinSizeInCu = cu->getQuadtreeTULog2MinSizeInCU(absPartIdx);

  // interSplitFlag and the intra NxN split are implied (H.265 7.4.9.8).
  if (cu->isIntra(absPartIdx) && partSize == SIZE_NxN && trDepth == 0)
  {
    TCOM_ASSERT(split);
    return;
  }
  // With an inter depth limit of 1, a CU with several PUs splits at the root by inference, unless
  // it is already at the smallest size allowed in this CU.
  if (cu->isInter(absPartIdx) && partSize != SIZE_2Nx2N && trDepth == 0 && sps.getQuadtreeTUMaxDepthInter() == 1)
  {
    TCOM_ASSERT(split == (log2Size > log2MinSizeInCu));
    return;
  }
  // A block above the largest transform size has to split.
  if (log2Size > sps.getQuadtreeTULog2MaxSize())
  {
    TCOM_ASSERT(split);
    return;
  }
  // At the minimum size no further split is possible, so 0 is inferred.
  if (log2Size == sps.getQuadtreeTULog2MinSize() || log2Size == log2MinSizeInCu)
  {
    TCOM_ASSERT(!split);
    return;
  }
  TCOM_ASSERT(log2Size > log2MinSizeInCu);
  // The context follows the size: 32x32 uses 0, 16x16 uses 1 and 8x8 uses 2.
  m_entropyCoderIf->codeSplitTransformFlag(split ? 1 : 0, 5 - log2Size);
}

// Codes one node: split flag, chroma coded block flags, then either the four children or the
// leaf's luma flag, QP syntax and coefficients. The two flags are shared by the whole recursion,
// so the first leaf that qualifies consumes them.
void TEncEntropy::xEncodeTransformTree(bool& bCodeDQP, bool& codeChromaQpAdj, TComTU& rTu)
{
  TComDataCU* cu = rTu.getCu();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t cuPartIdx = rTu.getCuPartIdx();
  const uint32_t trDepth = rTu.getTransformDepth(COMPONENT_Y);
  // The stored index is the depth of the leaf covering this partition: a value of 2 splits at
  // depths 0 and 1 and stops at 2.
  const bool split = cu->getTransformIdx(absPartIdx) > trDepth;
  const uint32_t numComponents = validComponentCount(cu->getChromaFormat());

  xEncodeTransformSplit(rTu, split);

  // Chroma flags are sent at inner nodes too, ahead of the children, so that a 0 here spares the
  // whole subtree its chroma flags.
  for (uint32_t c = COMPONENT_Cb; c < numComponents; c++)
  {
    const ColourComponent compID = static_cast<ColourComponent>(c);
    if (trDepth == 0)
    {
      m_entropyCoderIf->codeCbf(rTu, compID, !split);
    }
    else if (rTu.coversAllSections(compID))
    {
      // If the parent's flag is 0 this one is inferred as 0 and must not be written.
      if (cu->getCbf(absPartIdx, compID, trDepth - 1))
      {
        m_entropyCoderIf->codeCbf(rTu, compID, !split);
      }
    }
    else
    {
      // Coded with the parent: a chroma block too small to split.
      TCOM_ASSERT(cu->getCbf(absPartIdx, compID, trDepth) == cu->getCbf(absPartIdx, compID, trDepth - 1));
    }
  }

  if (split)
  {
    TComTUIterator child(rTu, true);
    do
    {
      xEncodeTransformTree(bCodeDQP, codeChromaQpAdj, child);
    } while (child.advance(rTu));
    return;
  }

  bool cbf[MAX_NUM_COMPONENT] = {};
  for (uint32_t c = 0; c < numComponents; c++)
  {
    cbf[c] = cu->getCbf(absPartIdx, static_cast<ColourComponent>(c), trDepth) != 0;
  }
  // Where several small luma blocks share one chroma block, each sees the parent's chroma flag.
  // The QP syntax can therefore be due at the first of them, even if its own luma is zero and the
  // chroma coefficients come later.
  const bool chromaCbf = cbf[COMPONENT_Cb] || cbf[COMPONENT_Cr];

  // An inter CU's only luma block at the root is implied coded by rqt_root_cbf.
  const bool bypassLumaCbf = cu->isInter(absPartIdx) && trDepth == 0 && !chromaCbf;
  if (bypassLumaCbf)
  {
    // encodeCuResidual enters the tree of an inter CU only if some component is coded, so with no
    // chroma at an unsplit root it must be luma.
    TCOM_ASSERT(cbf[COMPONENT_Y]);
  }
  else
  {
    m_entropyCoderIf->codeCbf(rTu, COMPONENT_Y, true);
  }

  // A leaf without coefficients needs no QP, so the flags are left for a later one.
  if (!cbf[COMPONENT_Y] && !chromaCbf)
  {
    return;
  }
  // The delta must precede the coefficients, and is sent once per quantisation group. It is read
  // at the CU's first partition, since it belongs to the CU and not to this TU.
  if (cu->getSlice()->getPPS()->getUseDQP() && bCodeDQP)
  {
    m_entropyCoderIf->codeCuQpDelta(cu, cuPartIdx);
    bCodeDQP = false;
  }
  // The offset matters only where chroma is quantised, so luma-only leaves and lossless CUs leave
  // it pending.
  if (cu->getSlice()->getUseChromaQpAdj() && chromaCbf && codeChromaQpAdj && !cu->getCUTransquantBypass(cuPartIdx))
  {
    m_entropyCoderIf->codeCuChromaQpOffset(cu, cuPartIdx);
    codeChromaQpAdj = false;
  }

  for (uint32_t c = 0; c < numComponents; c++)
  {
    const ColourComponent compID = static_cast<ColourComponent>(c);
    // Skips a component whose block is not carried by this TU, such as chroma shared by four 4x4
    // luma blocks.
    if (!rTu.ProcessComponentSection(compID))
    {
      continue;
    }
    const TComRect& rect = rTu.getComponentRect(compID);
    Coefficient* coeff = cu->getCoeff(compID);
    if (rect.width != rect.height)
    {
      TComTUIterator sub(rTu, false, TU_VERTICAL_SPLIT, true, compID);
      do
      {
        // Each half of a 4:2:2 chroma block is tested by its own flag one level down, and its
        // offset into the CTU's coefficient buffer comes from the iterator.
        if (cu->getCbf(sub.getTuAbsPartIdx(compID), compID, trDepth + 1))
        {
          m_entropyCoderIf->codeCoeffNxN(sub, coeff + sub.getCoeffOffset(compID), compID);
        }
      } while (sub.advance(rTu));
      continue;
    }
    // Cross-component prediction derives chroma residual from luma residual, so it needs coded
    // luma. It comes before the chroma test because a chroma block without coefficients can still
    // receive a predicted residual.
    if (isChromaComponent(compID) && cbf[COMPONENT_Y])
    {
      m_entropyCoderIf->codeCrossCompPred(rTu, compID);
    }
    if (cbf[c])
    {
      m_entropyCoderIf->codeCoeffNxN(rTu, coeff + rTu.getCoeffOffset(compID), compID);
    }
  }
}
