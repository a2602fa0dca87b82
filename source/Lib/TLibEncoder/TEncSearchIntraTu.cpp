// Intra TU coding during the search (predict, transform, quantise, reconstruct), the luma
// residual quadtree RD, and the save and hand-over of the chosen TU data.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"

#include <algorithm>

namespace
{
// Residual kinds handed to the caller's store: the decoded one always, the pre-transform one
// only when the chroma weights are estimated from it.
bool carriesResidual(const TEncCfg& cfg, LumaResidualKind kind)
{
  // The pre-transform residual serves the chroma weight estimate alone, so when that estimate
  // works from the decoded residual this kind is neither saved nor copied, and its blocks must not
  // be read.
  return kind == LUMA_RESI_DECODED || !cfg.getReconBasedCrossCPredictionEstimate();
}
} // namespace

// Hands a trial's luma residual up to the store its caller will read, before a later trial reuses
// src. Both stores are addressed by the TU's luma position, so a block lands in dst at the place
// it had in src.
void TEncSearch::xCopyCarriedResiduals(const TEncCfg& cfg, LumaResidualStore& dst, LumaResidualStore& src,
                                       const TComTU& rTu)
{
  const TComRect& rect = rTu.getComponentRect(COMPONENT_Y);
  for (int k = 0; k < NUM_LUMA_RESIDUAL_KINDS; k++)
  {
    const LumaResidualKind kind = LumaResidualKind(k);
    // A kind that is not carried leaves its block in dst as it was.
    if (carriesResidual(cfg, kind))
    {
      xSaveCrossComponentResidual(dst.blocks[kind], src.blocks[kind], rTu, static_cast<int>(rect.x0),
                                  static_cast<int>(rect.y0), static_cast<int>(LUMA_RESIDUAL_STRIDE));
    }
  }
}

// Opens a span in which the reference samples of one partition may be reused between trials. It
// has to be called again once the neighbouring reconstruction may have changed, because
// xGatherTuReferences decides by TU, component and filter flag and does not compare sample values.
void TEncSearch::xSetReferenceScope(uint32_t puPartIdx)
{
  m_referenceScopePart = puPartIdx;
  // Dropping the held samples forces a fresh gather even when the new partition index equals the
  // previous one.
  forgetReferences();
}

void TEncSearch::xGatherTuReferences(const TComTU& rTu, ColourComponent compID, bool filter)
{
  // A TU outside the scope partition is gathered afresh, since its neighbours may have been
  // rebuilt since the last trial. For the scope partition the samples are fetched once and kept
  // until another component or filter setting is asked for.
  if (rTu.getTuAbsPartIdx(compID) != m_referenceScopePart || !holdsReferences(rTu, compID, filter))
  {
    gatherIntraReferenceSamples(rTu, compID, filter);
  }
}

// Codes one component of one TU: predict, subtract, optionally remove the part predicted from
// luma, transform and quantise, then rebuild. The results go to the buffers of this TU's layer and
// to the picture. reuseMode 0 predicts normally, 1 also keeps the prediction, and 2 takes the kept
// one back, so a call with 2 must follow a call with 1 for the same TU, component and mode.
void TEncSearch::xCodeIntraTuBlock(TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                                   LumaResidualStore& resiLuma, bool checkCrossCPrediction, uint32_t& ruiDist,
                                   ColourComponent compID, TComTU& rTu, int reuseMode)
{
  // A component without a section of its own in this TU is skipped, and ruiDist stays unchanged.
  if (!rTu.ProcessComponentSection(compID))
  {
    return;
  }
  TComDataCU* pcCU = rTu.getCu();
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const TComPPS& pps = *pcCU->getSlice()->getPPS();
  const bool bIsLuma = isLumaComponent(compID);
  const ChannelKind chType = toChannelKind(compID);
  const ChromaFormatIdc chFmt = pcOrgYuv->getChromaFormat();
  const TComRect& rect = rTu.getComponentRect(compID);
  const TComRect& lumaRect = rTu.getComponentRect(COMPONENT_Y);
  const uint32_t uiWidth = rect.width;
  const uint32_t uiHeight = rect.height;
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(compID);
  const uint32_t uiStride = pcOrgYuv->getStride(compID);
  const int bitDepth = sps.getBitDepth(chType);
  const uint32_t layer = xLayerOf(rTu);

  const Sample* piOrg = pcOrgYuv->getPartSampleAddr(compID, uiAbsPartIdx);
  Sample* piPred = pcPredYuv->getPartSampleAddr(compID, uiAbsPartIdx);
  Sample* piResi = pcResiYuv->getPartSampleAddr(compID, uiAbsPartIdx);
  TComYuv& layerYuv = m_tempYuvByLayer[layer];
  Sample* piRecQt = layerYuv.getPartSampleAddr(compID, uiAbsPartIdx);
  const uint32_t uiRecQtStride = layerYuv.getStride(compID);
  TComPicYuv* picRec = pcCU->getPic()->getReconstructionYuv();
  Sample* piRecIPred = picRec->getPartOrigin(compID, static_cast<int>(pcCU->getCtuRsAddr()),
                                             static_cast<int>(pcCU->getZorderIdxInCtu() + uiAbsPartIdx));
  const uint32_t uiRecIPredStride = static_cast<uint32_t>(picRec->getStride(compID));
  // The layer buffers use the same coefficient offset as the CU's own buffers, so
  // xStoreIntraLumaResult can copy a chosen block straight across.
  Coefficient* pcCoeff = m_tempCoeffByLayer[compID][layer].data() + rTu.getCoeffOffset(compID);
  Coefficient* pcArlCoeff = m_tempArlCoeffByLayer[compID][layer].data() + rTu.getCoeffOffset(compID);
  const bool useTransformSkip = pcCU->getTransformSkip(uiAbsPartIdx, compID) != 0;

  const uint32_t uiChPredMode = pcCU->getIntraDir(chType, uiAbsPartIdx);
  // Partitions in a minimum-size CU, four per depth step. With a total depth of 4 and a size
  // difference of 3 this gives 1 << 2 = 4.
  const uint32_t partsPerMinCU =
      1u << (2 * (sps.getMaxTotalCUDepth() - static_cast<uint32_t>(sps.getLog2DiffMaxMinCodingBlockSize())));
  // Derived chroma has no direction of its own and takes the one of the luma partition that covers
  // it.
  const uint32_t uiChCodedMode =
      (uiChPredMode == INTRA_DERIVED_CHROMA_IDX && !bIsLuma)
          ? pcCU->getIntraDir(CHANNEL_LUMA, correspondingLumaPartIdx(uiAbsPartIdx, chFmt, partsPerMinCU))
          : uiChPredMode;
  // In 4:2:2 chroma has half the horizontal but the full vertical resolution, so an angle taken
  // from luma has to be remapped to keep its direction in the picture.
  const uint32_t uiChFinalMode =
      (chFmt == CHROMA_422 && !bIsLuma) ? g_aucIntraMode422Map[uiChCodedMode] : uiChCodedMode;

  // Prediction, or the prediction kept from an earlier trial of this TU.
  Sample* shared = m_sharedPredTransformSkip[compID].data();
  if (reuseMode == 2)
  {
    // The prediction must come from the kept copy, because the earlier trial turned piPred into
    // its reconstruction. The copy is packed, with the block width as its stride.
    copySampleRows(shared, int(uiWidth), piPred, int(uiStride), uiWidth, uiHeight);
  }
  else
  {
    const bool useFiltered = TComPrediction::useFilteredReference(
        compID, uiChFinalMode, uiWidth, uiHeight, chFmt, sps.getSpsRangeExtension().getIntraSmoothingDisabledFlag());
    // The filter decision is made first, since filtered and unfiltered references count as
    // different sets when deciding whether to gather again.
    xGatherTuReferences(rTu, compID, useFiltered);
    // The coded residual is the true prediction's: the DPCM itself is the transform driver's.
    predictIntra(compID, uiChFinalMode, nullptr, 0, piPred, uiStride, rTu, useFiltered, false);
    if (reuseMode == 1)
    {
      // Kept now, before addClip below writes the reconstruction over piPred.
      copySampleRows(piPred, int(uiStride), shared, int(uiWidth), uiWidth, uiHeight);
    }
  }

  m_pcKernels->residual.subtract(piOrg, int(uiStride), piPred, int(uiStride), piResi, int(uiStride), int(uiWidth),
                                 int(uiHeight));

  const bool crossComponentEnabled = pps.getPpsRangeExtension().getCrossComponentPredictionEnabledFlag();
  // Chroma can be predicted from the luma residual just when it uses the derived mode and the
  // caller asks for this trial.
  const bool useCrossComponent =
      crossComponentEnabled && !bIsLuma && uiChPredMode == INTRA_DERIVED_CHROMA_IDX && checkCrossCPrediction;
  const bool reconBasedEstimate = m_encCfg->getReconBasedCrossCPredictionEstimate();
  Sample* decodedLuma = resiLuma.at(LUMA_RESI_DECODED, lumaRect.x0, lumaRect.y0);
  Sample* preTransformLuma = resiLuma.at(LUMA_RESI_PRE_TRANSFORM, lumaRect.x0, lumaRect.y0);
  const int storeStride = static_cast<int>(LUMA_RESIDUAL_STRIDE);
  if (useCrossComponent)
  {
    // The weight may be estimated from the residual before or after luma coding. The subtraction
    // below uses the decoded one in both cases, because that is the residual a decoder has.
    const Sample* lumaForEstimate = reconBasedEstimate ? decodedLuma : preTransformLuma;
    // A weight of zero would repeat the trial without cross-component prediction. The method
    // returns before coding, so the flags, coefficients, reconstruction and ruiDist are not
    // updated, and the caller must not take them as a result of this trial.
    if (xCrossComponentAlpha(rTu, compID, lumaForEstimate, piResi, static_cast<int>(uiWidth),
                             static_cast<int>(uiHeight), storeStride, static_cast<int>(uiStride)) == 0)
    {
      return;
    }
    // The final false selects the forward direction, which takes the weighted luma residual out of
    // piResi. The matching call after the inverse transform passes true and adds it back.
    TComTrQuant::applyCrossComponentResidual(rTu, compID, decodedLuma, piResi, piResi, static_cast<int>(uiWidth),
                                             static_cast<int>(uiHeight), storeStride, static_cast<int>(uiStride),
                                             static_cast<int>(uiStride), false);
  }
  else if (crossComponentEnabled && bIsLuma && !reconBasedEstimate)
  {
    // This has to happen before the transform stage, which later overwrites piResi with the
    // decoded residual.
    xSaveCrossComponentResidual(preTransformLuma, piResi, rTu, 0, 0, static_cast<int>(uiStride));
  }

  // Rate-distortion optimised quantisation needs current bit estimates for this block size and
  // channel. Transform-skip blocks have their own switch, so the tables are filled only if the
  // switch for the block at hand is on.
  if ((useTransformSkip && m_encCfg->getRDOQTS()) || (!useTransformSkip && m_encCfg->getRDOQ()))
  {
    m_entropyCoder->fillBitEstimateTables(m_trQuant->getBitEstimates(), static_cast<int>(uiWidth),
                                          static_cast<int>(uiHeight), chType);
  }

  if (bIsLuma)
  {
    // Marks the partitions as a leaf at this depth. xHoldsIntraTuState asserts this for luma, and
    // xStoreIntraLumaResult stops its descent by it.
    pcCU->setTrIdxSubParts(rTu.getTransformDepth(COMPONENT_Y), uiAbsPartIdx, rTu.getTransformDepthTotal(COMPONENT_Y));
  }
  const QuantParams qp = QuantParams::fromCodingUnit(*pcCU, compID);
  // Selects the lambda of this component before quantisation; a previous block may have left that
  // of another one.
  m_trQuant->useComponentLambda(compID);
  uint32_t absSum = 0;
  m_trQuant->forwardTransformAndQuantise(rTu, compID, piResi, uiStride, pcCoeff, pcArlCoeff, absSum, qp);
  // The syntax reads every coded-block flag at the luma transform depth, also for a chroma
  // block handled whole below a luma split.
  const uint32_t numParts = rTu.getComponentPartCount(compID);
  // The flag is stored as a bit at the position of the luma transform depth: a coded block at
  // depth 2 stores 1 << 2 = 4, an uncoded one 0. Bits for shallower depths are added later by the
  // split branch of xIntraLumaTreeRD.
  pcCU->setCbfPartRange((absSum > 0 ? 1u : 0u) << rTu.getTransformDepth(COMPONENT_Y), compID, uiAbsPartIdx, numParts);

  if (absSum > 0)
  {
    // The decoded residual replaces the original one in piResi, so the reconstruction contains the
    // quantisation error a decoder would see.
    m_trQuant->dequantiseAndInverseTransform(rTu, compID, piResi, uiStride, pcCoeff, qp);
  }
  else
  {
    // With no level left the decoded residual is zero. piResi still holds the input residual and
    // must be cleared, or the reconstruction would come out as if it were lossless.
    clearSampleRows(piResi, int(uiStride), uiWidth, uiHeight);
    std::fill_n(pcCoeff, uiWidth * uiHeight, Coefficient(0));
  }

  if (crossComponentEnabled)
  {
    if (useCrossComponent)
    {
      // Needed even if no chroma level survived, since the weighted luma part was taken out before
      // the transform and still belongs to the block.
      TComTrQuant::applyCrossComponentResidual(rTu, compID, decodedLuma, piResi, piResi, static_cast<int>(uiWidth),
                                               static_cast<int>(uiHeight), storeStride, static_cast<int>(uiStride),
                                               static_cast<int>(uiStride), true);
    }
    else if (bIsLuma)
    {
      // Keeps the decoded luma residual for the chroma blocks of this TU, which are predicted from
      // it.
      xSaveCrossComponentResidual(decodedLuma, piResi, rTu, 0, 0, static_cast<int>(uiStride));
    }
  }

  // Works in place, so from here on piPred holds the reconstruction. The upper clip limit is 1023
  // for 10-bit samples.
  m_pcKernels->residual.addClip(piPred, int(uiStride), piResi, int(uiStride), piPred, int(uiStride), int(uiWidth),
                                int(uiHeight), (1 << bitDepth) - 1);
  // The layer copy survives trials on other layers and is the source for the save, restore and
  // final store.
  copySampleRows(piPred, int(uiStride), piRecQt, int(uiRecQtStride), uiWidth, uiHeight);
  // The picture copy supplies the neighbouring samples for the intra prediction of later blocks.
  copySampleRows(piPred, int(uiStride), piRecIPred, int(uiRecIPredStride), uiWidth, uiHeight);

  // The distortion is added to ruiDist, so a caller can sum several blocks; it must start the
  // value at zero for a single one.
  ruiDist +=
      m_rdCost->measureBlockDistortion(bitDepth, piPred, static_cast<int>(uiStride), piOrg, static_cast<int>(uiStride),
                                       static_cast<int>(uiWidth), static_cast<int>(uiHeight), compID, DIST_SSE);
}

// Chooses between coding a luma TU whole and splitting it, recursing through the children.
// Distortion and cost of the winner are added to ruiDistY and dRDCost. On return the CU flags,
// entropy coder state, picture and resiLuma match the winner, while its samples and coefficients
// stay in the layer buffers until xStoreIntraLumaResult collects them.
void TEncSearch::xIntraLumaTreeRD(TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                                  LumaResidualStore& resiLuma, uint32_t& ruiDistY, bool bCheckFirst, double& dRDCost,
                                  TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const TComPPS& pps = *pcCU->getSlice()->getPPS();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiFullDepth = rTu.getTransformDepthTotal(COMPONENT_Y);
  const uint32_t uiTrDepth = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t uiLog2TrSize = static_cast<uint32_t>(rTu.getLog2LumaSize());
  const uint32_t numParts = rTu.getPartIdxStep();
  const bool crossComponentEnabled = pps.getPpsRangeExtension().getCrossComponentPredictionEnabledFlag();
  const bool isIntraSlice = pcCU->getSlice()->getSliceType() == I_SLICE;
  const uint32_t maxLog2TrSize = sps.getQuadtreeTULog2MaxSize();

  // A TU above the largest transform size cannot be coded whole, and one at the smallest size
  // allowed in this CU cannot be split.
  bool bCheckFull = uiLog2TrSize <= maxLog2TrSize;
  bool bCheckSplit = uiLog2TrSize > pcCU->getQuadtreeTULog2MinSizeInCU(uiAbsPartIdx);
  bool mayStayWhole = bCheckFull;
  if (m_encCfg->getRDpenalty() != 0 && !isIntraSlice)
  {
    // With the penalty on, non-intra slices treat 16x16 (log2 size 4) as the largest size that
    // ends the search early. Setting 1 still tries a 32x32 block at a higher cost, while setting 2
    // rules it out.
    mayStayWhole = uiLog2TrSize <= std::min(maxLog2TrSize, 4u);
    if (m_encCfg->getRDpenalty() == 2)
    {
      bCheckFull = mayStayWhole;
    }
  }
  if (bCheckFirst && mayStayWhole)
  {
    // In the quick first pass the largest permitted size is taken without looking at a split.
    bCheckSplit = false;
  }

  // Transform skip is tried up to the configured block width: a log2 limit of 2 allows widths up
  // to 4. Lossless CUs are left out because they have no transform to skip.
  bool checkTransformSkip = pps.getUseTransformSkip() &&
                            (1u << pps.getPpsRangeExtension().getLog2MaxTransformSkipBlockSize()) >=
                                rTu.getComponentRect(COMPONENT_Y).width &&
                            !pcCU->getCUTransquantBypass(0);
  if (m_encCfg->getTransformSkipFast())
  {
    checkTransformSkip = checkTransformSkip && pcCU->getPartitionSize(uiAbsPartIdx) == SIZE_NxN;
  }
  TCOM_ASSERT(rTu.ProcessComponentSection(COMPONENT_Y));

  double dSingleCost = MAX_DOUBLE;
  uint32_t uiSingleDistLuma = 0;
  uint32_t uiSingleCbfLuma = 0;
  uint32_t bestModeId = 0;
  // The stores are picked by TU size, so the trials of a child do not overwrite the residual its
  // parent still needs.
  LumaResidualStore& resiLumaSingle = m_lumaResiSingleBySize[LOG2_MAX_CTU_SIZE - uiLog2TrSize];

  if (bCheckFull)
  {
    if (checkTransformSkip)
    {
      xStoreCoder(uiFullDepth, CODER_STATE_TU_START);
      for (uint32_t modeId = 0; modeId < 2; modeId++)
      {
        uint32_t singleDistTmp = 0;
        pcCU->setTransformSkipPartRange(modeId, COMPONENT_Y, uiAbsPartIdx, numParts);
        // The first trial keeps its prediction and the second reuses it, since both differ just in
        // the transform.
        xCodeIntraTuBlock(pcOrgYuv, pcPredYuv, pcResiYuv, resiLumaSingle, false, singleDistTmp, COMPONENT_Y, rTu,
                          modeId == 0 ? 1 : 2);
        const uint32_t singleCbfTmp = pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, uiTrDepth);
        double singleCostTmp = MAX_DOUBLE;
        // A transform-skip block without coefficients keeps the maximum cost and cannot win, as
        // the skip flag is not sent for an uncoded block.
        if (modeId == 0 || singleCbfTmp != 0)
        {
          singleCostTmp = xRdCost(xIntraTreeBits(rTu, true, false), singleDistTmp);
        }
        if (singleCostTmp < dSingleCost)
        {
          dSingleCost = singleCostTmp;
          uiSingleDistLuma = singleDistTmp;
          uiSingleCbfLuma = singleCbfTmp;
          bestModeId = modeId;
          // Just the first trial needs saving. If the second wins, its data is still in place when
          // the loop ends.
          if (modeId == 0)
          {
            xSaveIntraTuState(COMPONENT_Y, rTu);
            xStoreCoder(uiFullDepth, CODER_STATE_TEMP_BEST);
          }
          if (crossComponentEnabled)
          {
            // Copied at each win, because the next trial writes into resiLumaSingle again.
            xCopyCarriedResiduals(*m_encCfg, resiLuma, resiLumaSingle, rTu);
          }
        }
        if (modeId == 0)
        {
          // Both trials must count their bits from the same coder state, or the comparison would
          // depend on their order.
          xLoadCoder(uiFullDepth, CODER_STATE_TU_START);
        }
      }
      pcCU->setTransformSkipPartRange(bestModeId, COMPONENT_Y, uiAbsPartIdx, numParts);
      if (bestModeId == 0)
      {
        // The second trial overwrote samples, coefficients, picture and flags, so the first one's
        // are put back. The restore relies on the transform index still being at this depth.
        xRestoreIntraTuState(COMPONENT_Y, rTu);
        pcCU->setCbfPartRange(uiSingleCbfLuma << uiTrDepth, COMPONENT_Y, uiAbsPartIdx, numParts);
        xLoadCoder(uiFullDepth, CODER_STATE_TEMP_BEST);
      }
    }
    else
    {
      // The starting state is loaded again just for a split trial, so without one the store is
      // saved.
      if (bCheckSplit)
      {
        xStoreCoder(uiFullDepth, CODER_STATE_TU_START);
      }
      pcCU->setTransformSkipPartRange(0, COMPONENT_Y, uiAbsPartIdx, numParts);
      xCodeIntraTuBlock(pcOrgYuv, pcPredYuv, pcResiYuv, resiLumaSingle, false, uiSingleDistLuma, COMPONENT_Y, rTu, 0);
      uiSingleCbfLuma = pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, uiTrDepth);
      uint32_t uiSingleBits = xIntraTreeBits(rTu, true, false);
      if (m_encCfg->getRDpenalty() != 0 && uiLog2TrSize == 5 && !isIntraSlice)
      {
        // The penalty makes a 32x32 block win only when it is far cheaper: 50 bits count as 200.
        uiSingleBits *= 4;
      }
      dSingleCost = xRdCost(uiSingleBits, uiSingleDistLuma);
      if (crossComponentEnabled)
      {
        xCopyCarriedResiduals(*m_encCfg, resiLuma, resiLumaSingle, rTu);
      }
    }
  }

  if (bCheckSplit)
  {
    if (bCheckFull)
    {
      // The coder state after the whole-TU trial is kept in case that trial wins, and the split
      // then starts from the same state as the whole TU did.
      xStoreCoder(uiFullDepth, CODER_STATE_TU_UNSPLIT);
      xLoadCoder(uiFullDepth, CODER_STATE_TU_START);
    }
    else
    {
      xStoreCoder(uiFullDepth, CODER_STATE_TU_START);
    }

    double dSplitCost = 0.0;
    uint32_t uiSplitDistLuma = 0;
    uint32_t uiSplitCbfLuma = 0;
    LumaResidualStore& resiLumaSplit = m_lumaResiSplitBySize[LOG2_MAX_CTU_SIZE - uiLog2TrSize];
    TComTUIterator child(rTu, false);
    do
    {
      // The children add up distortion and cost. The summed cost is replaced below, because it
      // lacks the split signalling of this level.
      xIntraLumaTreeRD(pcOrgYuv, pcPredYuv, pcResiYuv, resiLumaSplit, uiSplitDistLuma, bCheckFirst, dSplitCost, child);
      uiSplitCbfLuma |=
          pcCU->getCbf(child.getTuAbsPartIdx(COMPONENT_Y), COMPONENT_Y, child.getTransformDepth(COMPONENT_Y));
    } while (child.advance(rTu));
    if (uiSplitCbfLuma != 0)
    {
      // The parent's flag bit says that some child is coded. Children at depth 2 set the value 4,
      // and the parent at depth 1 adds 2, giving 6. Uncoded siblings receive the parent's bit as
      // well.
      pcCU->bitwiseOrCbfPartRange(1u << uiTrDepth, COMPONENT_Y, uiAbsPartIdx, numParts);
    }

    // The children moved the coder on, so the bits of the whole subtree are counted anew from the
    // starting state.
    xLoadCoder(uiFullDepth, CODER_STATE_TU_START);
    const uint32_t uiSplitBits = xIntraTreeBits(rTu, true, false);
    dSplitCost = xRdCost(uiSplitBits, uiSplitDistLuma);

    // On a tie the unsplit TU is kept. If the whole TU was not tried, its cost is still MAX_DOUBLE
    // and the split is taken.
    if (dSplitCost < dSingleCost)
    {
      ruiDistY += uiSplitDistLuma;
      dRDCost += dSplitCost;
      if (crossComponentEnabled)
      {
        xCopyCarriedResiduals(*m_encCfg, resiLuma, resiLumaSplit, rTu);
      }
      return;
    }

    // The children changed the coder, the CU flags and the picture, so the unsplit result is put
    // back piece by piece. Samples can be taken from this TU's layer buffer because the children
    // used other layers.
    xLoadCoder(uiFullDepth, CODER_STATE_TU_UNSPLIT);
    pcCU->setTrIdxSubParts(uiTrDepth, uiAbsPartIdx, uiFullDepth);
    pcCU->setCbfPartRange(uiSingleCbfLuma << uiTrDepth, COMPONENT_Y, uiAbsPartIdx, numParts);
    pcCU->setTransformSkipPartRange(bestModeId, COMPONENT_Y, uiAbsPartIdx, numParts);
    xCopyToPicture(m_tempYuvByLayer[xLayerOf(rTu)], COMPONENT_Y, rTu);
  }
  ruiDistY += uiSingleDistLuma;
  dRDCost += dSingleCost;
}

// Walks the chosen transform tree and gathers each leaf from its layer buffers into the CU
// coefficients and pcRecoYuv. Run it before another mode is tried, which would reuse those
// buffers.
void TEncSearch::xStoreIntraLumaResult(TComYuv* pcRecoYuv, TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  // A transform index deeper than this TU means that the split won here, so the data lies in the
  // children's layers.
  if (pcCU->getTransformIdx(uiAbsPartIdx) > rTu.getTransformDepth(COMPONENT_Y))
  {
    TComTUIterator child(rTu, false);
    do
    {
      xStoreIntraLumaResult(pcRecoYuv, child);
    } while (child.advance(rTu));
    return;
  }
  const TComRect& rect = rTu.getComponentRect(COMPONENT_Y);
  if (rect.width == 0)
  {
    return;
  }
  const uint32_t layer = xLayerOf(rTu);
  const uint32_t offset = rTu.getCoeffOffset(COMPONENT_Y);
  const uint32_t count = rect.width * rect.height;
  std::copy_n(m_tempCoeffByLayer[COMPONENT_Y][layer].data() + offset, count, pcCU->getCoeff(COMPONENT_Y) + offset);
  std::copy_n(m_tempArlCoeffByLayer[COMPONENT_Y][layer].data() + offset, count,
              pcCU->getArlCoeff(COMPONENT_Y) + offset);
  m_tempYuvByLayer[layer].copyPartRegionComponent(COMPONENT_Y, pcRecoYuv, uiAbsPartIdx, rect.width, rect.height);
}

// A TU component whose state the transform-skip trial saves and restores: one with samples, at the
// CU's own transform depth (chroma blocks coded with a deeper luma split are left out).
bool TEncSearch::xHoldsIntraTuState(ColourComponent compID, const TComTU& rTu) const
{
  const uint32_t uiTrDepth = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t uiTrMode = rTu.getCu()->getTransformIdx(rTu.getTuAbsPartIdx(COMPONENT_Y));
  // For chroma a deeper luma split is a normal case and gives false. For luma the depths have to
  // agree, which the assertion below checks.
  if (isChromaComponent(compID) && uiTrMode != uiTrDepth)
  {
    return false;
  }
  TCOM_ASSERT(uiTrMode == uiTrDepth);
  return rTu.getComponentRect(compID).width != 0;
}

// There is one save slot per component, filled from its start whatever the TU's offset. A second
// save of the same component replaces the first, so save and restore must be paired for the same
// TU.
void TEncSearch::xSaveIntraTuState(ColourComponent compID, TComTU& rTu)
{
  if (!xHoldsIntraTuState(compID, rTu))
  {
    return;
  }
  const TComRect& rect = rTu.getComponentRect(compID);
  const uint32_t layer = xLayerOf(rTu);
  const uint32_t offset = rTu.getCoeffOffset(compID);
  const uint32_t count = rect.width * rect.height;
  m_tempYuvByLayer[layer].copyPartRegionComponent(compID, &m_tempTransformSkipYuv, rTu.getTuAbsPartIdx(compID),
                                                  rect.width, rect.height);
  std::copy_n(m_tempCoeffByLayer[compID][layer].data() + offset, count, m_tempTuCoeff[compID].data());
  std::copy_n(m_tempArlCoeffByLayer[compID][layer].data() + offset, count, m_tempTuArlCoeff[compID].data());
}

void TEncSearch::xRestoreIntraTuState(ColourComponent compID, TComTU& rTu)
{
  if (!xHoldsIntraTuState(compID, rTu))
  {
    return;
  }
  const TComRect& rect = rTu.getComponentRect(compID);
  const uint32_t layer = xLayerOf(rTu);
  const uint32_t offset = rTu.getCoeffOffset(compID);
  const uint32_t count = rect.width * rect.height;
  m_tempTransformSkipYuv.copyPartRegionComponent(compID, &m_tempYuvByLayer[layer], rTu.getTuAbsPartIdx(compID),
                                                 rect.width, rect.height);
  std::copy_n(m_tempTuCoeff[compID].data(), count, m_tempCoeffByLayer[compID][layer].data() + offset);
  std::copy_n(m_tempTuArlCoeff[compID].data(), count, m_tempArlCoeffByLayer[compID][layer].data() + offset);
  // The picture was overwritten by the later trial too. The save needs no picture copy, as the
  // layer buffer holds the same samples.
  xCopyToPicture(m_tempYuvByLayer[layer], compID, rTu);
}
