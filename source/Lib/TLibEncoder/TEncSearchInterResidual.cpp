// Residual RD of an inter CU whose motion is fixed: the skip pricing, the residual quadtree
// search (whole TU with transform skip and cross-component choices against the split), the
// zero-residual check, and the writing and commit of the chosen tree.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"

#include <algorithm>

namespace
{
// Marks a sub-TU for which no mode has been kept yet; the first mode tried replaces it with the
// value held in the CU.
constexpr uint32_t NO_RDPCM_DECIDED = 3;
// Sizes the stack buffers of the mode trial, so no component block handed to that trial may hold
// more than 1024 samples. A 32x32 chroma block in 4:4:4 fills them exactly.
constexpr uint32_t MAX_TU_SAMPLES = 32 * 32; // one component block of the largest TU

// Sums the squared error over the components that the original holds. Width and height are given
// in luma samples and shifted down per component, so a 16x16 CU in 4:2:0 measures 8x8 chroma
// blocks. Each component uses the bit depth of its own channel.
Distortion reconstructionDistortion(const TComRdCost& rdCost, const TComSPS& sps, const TComYuv& reco,
                                    const TComYuv& org, uint32_t width, uint32_t height)
{
  Distortion distortion = 0;
  for (uint32_t c = 0; c < org.getNumberValidComponents(); c++)
  {
    const ColourComponent compID = ColourComponent(c);
    distortion += rdCost.measureBlockDistortion(
        sps.getBitDepth(toChannelKind(compID)), reco.getPlane(compID), static_cast<int>(reco.getStride(compID)),
        org.getPlane(compID), static_cast<int>(org.getStride(compID)), int(width >> org.getComponentScaleX(compID)),
        int(height >> org.getComponentScaleY(compID)), compID, DIST_SSE);
  }
  return distortion;
}

// Copies row by row because the strides may differ; the two areas must not overlap.
void copyRect(const Sample* src, int srcStride, Sample* dst, int dstStride, uint32_t width, uint32_t height)
{
  for (uint32_t y = 0; y < height; y++)
  {
    std::copy_n(src + y * srcStride, width, dst + y * dstStride);
  }
}
} // namespace

// Prices one inter CU whose prediction is already in pcPredYuv. The skip path only measures that
// prediction. The other path searches the residual tree, compares it with sending no residual,
// commits the winner to the CU, and then recounts bits and distortion on the final result. Both
// paths start from the coder state in CODER_STATE_CU_BEST, leave the state after the CU in
// CODER_STATE_TEMP_BEST, and fill the CU's total bits, distortion and cost.
void TEncSearch::codeInterResidualRD(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                                     TComYuv* pcResiBestYuv, TComYuv* pcRecoYuv, bool skipResidual)
{
  TCOM_ASSERT(!pcCU->isIntra(0));
  const TComSlice& slice = *pcCU->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const uint32_t depth = pcCU->getDepth(0);
  const uint32_t width = pcCU->getWidth(0);
  const uint32_t height = pcCU->getHeight(0);
  const uint32_t numValid = pcOrgYuv->getNumberValidComponents();
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();

  // Without a residual the reconstruction is the prediction itself, so the syntax to price is just
  // the optional bypass flag, the skip flag and the merge index.
  if (skipResidual)
  {
    pcCU->setSkipFlagSubParts(true, 0, depth);
    pcResiYuv->clear();
    pcPredYuv->copyPartRegion(pcRecoYuv, 0, width, height);
    const Distortion distortion = reconstructionDistortion(*m_rdCost, sps, *pcRecoYuv, *pcOrgYuv, width, height);
    // Adaptive contexts make the bit count depend on the starting state, so the state from before
    // this CU has to be loaded before anything is counted.
    xLoadCoder(depth, CODER_STATE_CU_BEST);
    xResetBitCount();
    if (slice.getPPS()->getTransquantBypassEnabledFlag())
    {
      m_entropyCoder->encodeTransquantBypassFlag(pcCU, 0, true);
    }
    m_entropyCoder->encodeCuSkipFlag(pcCU, 0, true);
    m_entropyCoder->encodePuMergeIdx(pcCU, 0, true);
    const uint32_t bits = xWrittenBits();
    pcCU->getTotalBits() = bits;
    pcCU->getTotalDistortion() = distortion;
    pcCU->getTotalCost() = xRdCost(bits, distortion);
    xStoreCoder(depth, CODER_STATE_TEMP_BEST);
    return;
  }

  pcResiYuv->computeResidual(pcOrgYuv, pcPredYuv, width);
  for (uint32_t c = 0; c < numValid; c++)
  {
    // The tree search reads these for each block it quantises, so they must be set before the
    // first call of xInterResidualTreeRD.
    m_interResidualQp[c] = QuantParams::fromCodingUnit(*pcCU, ColourComponent(c));
  }
  TComTUIterator root(pcCU, 0);
  // The tree search adds to its cost, bits and distortion arguments instead of assigning them, so
  // they have to start at zero. The zero distortion collects the error that would remain if the
  // whole residual were dropped.
  double nonZeroCost = 0;
  uint32_t nonZeroBits = 0;
  Distortion nonZeroDistortion = 0;
  Distortion zeroDistortion = 0;
  xLoadCoder(depth, CODER_STATE_CU_BEST);
  xInterResidualTreeRD(pcResiYuv, nonZeroCost, nonZeroBits, nonZeroDistortion, &zeroDistortion, root);

  // Prices the alternative of sending no residual at all, which takes a single root flag.
  xResetBitCount();
  coder->codeZeroRqtRootCbf(pcCU, 0);
  const uint32_t zeroBits = xWrittenBits();
  // A lossless CU must not lose its residual to a cheaper cost, so the alternative is priced one
  // above the tree and the comparison below cannot choose it.
  const double zeroCost = pcCU->isLossless(0) ? nonZeroCost + 1 : xRdCost(zeroBits, zeroDistortion);
  // A tie keeps the tree. The second test also catches a tree that ended without any coefficient,
  // whatever the costs say.
  if (zeroCost < nonZeroCost || !pcCU->hasRootCbf(0))
  {
    const uint32_t numParts = pcCU->getNumPartitions();
    // Turns the CU into one unsplit TU and clears the flags left by the search, so that later
    // coding of this CU does not follow the rejected tree.
    pcCU->setTrIdxSubParts(0, 0, depth);
    for (uint32_t c = 0; c < numValid; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      pcCU->setCbfPartRange(0, compID, 0, numParts);
      pcCU->setCrossComponentPredictionAlphaPartRange(0, compID, 0, numParts);
    }
    const uint32_t noTransformSkip[MAX_NUM_COMPONENT] = {0, 0, 0};
    pcCU->setTransformSkipSubParts(noTransformSkip, 0, depth);
  }
  else
  {
    // Copies the winning levels into the CU. This has to come before xInterHeaderBits, whose
    // residual coder is given only the CU and no search buffer. The null residual is fine here
    // because this mode does not touch it.
    xApplyInterResidualTree(nullptr, false, root);
  }

  // The search has moved the coder on, so the final count starts again from the state before the
  // CU.
  xLoadCoder(depth, CODER_STATE_CU_BEST);
  uint32_t finalBits = 0;
  xInterHeaderBits(pcCU, finalBits);
  // The spatial residual is still in the search layers; it is gathered leaf by leaf, following the
  // transform depths now recorded in the CU.
  if (pcCU->hasRootCbf(0))
  {
    xApplyInterResidualTree(pcResiBestYuv, true, root);
  }
  else
  {
    pcResiBestYuv->clear();
  }
  xStoreCoder(depth, CODER_STATE_TEMP_BEST);

  const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
  pcRecoYuv->addResidualClipped(pcPredYuv, pcResiBestYuv, width, bitDepths);
  // The search compared residuals, which are not clipped; the final figure is taken from clipped
  // samples and can differ. With 8-bit samples, an original of 255, a prediction of 250 and a
  // decoded residual of 10, the search sees an error of 5, while the clipped sample 255 has none.
  const Distortion finalDistortion = reconstructionDistortion(*m_rdCost, sps, *pcRecoYuv, *pcOrgYuv, width, height);
  pcCU->getTotalBits() = finalBits;
  pcCU->getTotalDistortion() = finalDistortion;
  pcCU->getTotalCost() = xRdCost(finalBits, finalDistortion);
}

// The mode kept for one sub-TU of a component (4:2:2 chroma has two per TU) in the whole-TU trial.
struct InterSubTuChoice
{
  // Starts at the maximum so that the first mode with a finite cost is kept.
  double minCost = MAX_DOUBLE;
  // Zero means that no levels are sent; the coded block flag is derived from this.
  uint32_t absSum = 0;
  Distortion distortion = 0;
  uint32_t transformSkip = 0;
  uint32_t rdpcmMode = NO_RDPCM_DECIDED;
  // Zero means no prediction from luma.
  int8_t alpha = 0;
  uint32_t subTuCbf = 0; // the sub-TU's own flag (4:2:2)
};

// The whole-TU trial of one TU, and the flags it left, restored when the split loses.
struct InterTuChoice
{
  // A square block uses entry 0 only. Entry 1 then keeps its zero distortion, which lets the total
  // add both without a test.
  InterSubTuChoice sub[MAX_NUM_COMPONENT][2];
  // Plain flag values, not yet shifted to their depth; filled by xKeepUnsplitCbfs and shifted back
  // by xRestoreInterUnsplit.
  uint32_t cbf[MAX_NUM_COMPONENT] = {}; // at the TU's depth
};

// Chooses between coding a TU whole and splitting it in four, and recurses through
// xInterSplitTrial. The winner's cost, bits and distortion are added to the arguments. On return
// the CU flags and the coder state are the winner's, so a following sibling continues from the
// right contexts, while levels and residual stay in the layer buffers. puiZeroDist may be null,
// which means that the dropped-residual error is not wanted.
void TEncSearch::xInterResidualTreeRD(TComYuv* pcResi, double& rdCost, uint32_t& ruiBits, Distortion& ruiDist,
                                      Distortion* puiZeroDist, TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiDepth = rTu.getTransformDepthTotal(COMPONENT_Y);
  // clang-format off
  TCOM_ASSERT(pcCU->getDepth( 0 ) == pcCU->getDepth( uiAbsPartIdx ));
  // clang-format on
  const uint32_t uiLog2TrSize = static_cast<uint32_t>(rTu.getLog2LumaSize());
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const uint32_t minLog2InCu = pcCU->getQuadtreeTULog2MinSizeInCU(uiAbsPartIdx);

  // With an inter transform depth of 1, a CU cut into several prediction parts is split at its
  // root without a flag, so the whole TU is not a legal choice there. For example, a 32x32 CU with
  // two 32x16 parts goes straight to four 16x16 TUs if its minimum TU size allows that.
  const bool impliedSplit = sps.getQuadtreeTUMaxDepthInter() == 1 && pcCU->isInter(uiAbsPartIdx) &&
                            pcCU->getPartitionSize(uiAbsPartIdx) != SIZE_2Nx2N &&
                            uiDepth == pcCU->getDepth(uiAbsPartIdx) && uiLog2TrSize > minLog2InCu;
  // A block above the largest transform can only be split: a 64x64 CU (log2 size 6) with 32x32
  // transforms (5) gets no whole-TU trial.
  const bool bCheckFull = !impliedSplit && uiLog2TrSize <= sps.getQuadtreeTULog2MaxSize();
  const bool bCheckSplit = uiLog2TrSize > minLog2InCu;
  TCOM_ASSERT(bCheckFull || bCheckSplit);

  // Each trial at this depth restarts from this state. Slots are indexed by depth, so the
  // children's own saves do not overwrite it.
  xStoreCoder(uiDepth, CODER_STATE_TU_START);

  double singleCost = MAX_DOUBLE;
  uint32_t singleBits = 0;
  Distortion singleDist = 0;
  InterTuChoice choice;
  if (bCheckFull)
  {
    xInterTuModeChoice(pcResi, puiZeroDist, rTu, choice);
    // The mode choice prices each block alone; this second pass prices the whole TU in syntax
    // order, and only its result competes with the split.
    xInterUnsplitTotal(rTu, choice, singleBits, singleDist);
    singleCost = xRdCost(singleBits, singleDist);
  }
  if (!bCheckSplit)
  {
    rdCost += singleCost;
    ruiBits += singleBits;
    ruiDist += singleDist;
    return;
  }

  // The children overwrite the CU flags and move the coder, so what the whole TU left is kept
  // first. Its levels and residual need no copy as they are in this TU's own layer.
  if (bCheckFull)
  {
    xStoreCoder(uiDepth, CODER_STATE_TU_UNSPLIT);
    xLoadCoder(uiDepth, CODER_STATE_TU_START);
    xKeepUnsplitCbfs(rTu, choice);
  }
  double splitCost = 0;
  uint32_t splitBits = 0;
  Distortion splitDist = 0;
  // When the whole TU was tried, its blocks have already been added to the zero distortion;
  // passing null keeps the children from counting the same area twice.
  if (xInterSplitTrial(pcResi, bCheckFull ? nullptr : puiZeroDist, !bCheckFull, singleCost, rTu, splitCost, splitBits,
                       splitDist))
  {
    // Nothing has to be reloaded here: the split trial ended by writing its tree, so the coder
    // already stands after it.
    rdCost += splitCost;
    ruiBits += splitBits;
    ruiDist += splitDist;
    return;
  }
  rdCost += singleCost;
  ruiBits += singleBits;
  ruiDist += singleDist;
  // The split lost, so the children's flags and coder state are replaced by those kept from the
  // whole TU.
  xRestoreInterUnsplit(rTu, choice);
  xLoadCoder(uiDepth, CODER_STATE_TU_UNSPLIT);
}

// Finds the best mode for each component block of an unsplit TU and writes it into the CU flags.
// Components run in order, luma first, because chroma prediction from luma needs the luma flag and
// the luma residual already decided.
void TEncSearch::xInterTuModeChoice(TComYuv* pcResi, Distortion* puiZeroDist, TComTU& rTu, InterTuChoice& choice)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiTrMode = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t numValid = validComponentCount(rTu.getChromaFormat());
  const TComPPS& pps = *pcCU->getSlice()->getPPS();
  pcCU->setTrIdxSubParts(uiTrMode, rTu.getTuAbsPartIdx(COMPONENT_Y), rTu.getTransformDepthTotal(COMPONENT_Y));
  xResetBitCount();
  // Converts the log2 limit to a width, so 2 allows blocks up to 4 samples wide.
  const uint32_t maxTsWidth = 1u << pps.getPpsRangeExtension().getLog2MaxTransformSkipBlockSize();
  for (uint32_t c = 0; c < numValid; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    if (!rTu.ProcessComponentSection(compID))
    {
      continue;
    }
    const TComRect& compRect = rTu.getComponentRect(compID);
    // Transform skip is left out for lossless CUs and for blocks wider than the PPS limit.
    const bool tryTransformSkip = pps.getUseTransformSkip() && compRect.width <= maxTsWidth && !pcCU->isLossless(0);
    // The trial leaves the CU with the flags of the last mode tried, not the best one, so the kept
    // values are written back after each sub-TU.
    const auto chooseSubTu = [&](TComTU& subTu, InterSubTuChoice& kept)
    {
      const uint32_t subAbsPartIdx = subTu.getTuAbsPartIdx(compID);
      const uint32_t partsPerSubTu = subTu.getComponentPartCount(compID);
      xInterSubTuModeChoice(pcResi, puiZeroDist, subTu, compID, tryTransformSkip, kept);
      pcCU->setExplicitRdpcmModePartRange(kept.rdpcmMode, compID, subAbsPartIdx, partsPerSubTu);
      pcCU->setTransformSkipPartRange(kept.transformSkip, compID, subAbsPartIdx, partsPerSubTu);
      // The flag is stored as a bit at the TU's transform depth: at depth 2, a block with levels
      // stores 4.
      pcCU->setCbfPartRange((kept.absSum > 0 ? 1u : 0u) << uiTrMode, compID, subAbsPartIdx, partsPerSubTu);
      pcCU->setCrossComponentPredictionAlphaPartRange(kept.alpha, compID, subAbsPartIdx, partsPerSubTu);
    };
    // In 4:2:2 a chroma block is twice as high as wide; an 8x16 block is handled as two 8x8
    // sub-TUs.
    const bool splitIntoSubTus = compRect.width != compRect.height;
    if (!splitIntoSubTus && rTu.coversAllSections(compID))
    {
      // A square block split with luma is its own only sub-TU: the TU serves for it.
      chooseSubTu(rTu, choice.sub[compID][0]);
      continue;
    }
    TComTUIterator subTu(rTu, false, splitIntoSubTus ? TU_VERTICAL_SPLIT : TU_NO_SPLIT, true, compID);
    do
    {
      chooseSubTu(subTu, choice.sub[compID][subTu.getSection()]);
    } while (splitIntoSubTus && subTu.advance(rTu)); // a square block is its only section
  }
}

// Tries up to four modes for one square block: plain, predicted from luma, transform skip, and
// both together. Each is quantised, coded and reconstructed from the same coder state, then judged
// by bits and squared error against the source residual. The best result ends up in the layer
// buffers and in kept, and the caller must copy the flags from kept to the CU.
void TEncSearch::xInterSubTuModeChoice(TComYuv* pcResi, Distortion* puiZeroDist, TComTU& subTu, ColourComponent compID,
                                       bool tryTransformSkip, InterSubTuChoice& kept)
{
  TComDataCU* pcCU = subTu.getCu();
  const uint32_t uiDepth = subTu.getTransformDepthTotal(COMPONENT_Y);
  const uint32_t uiTrMode = subTu.getTransformDepth(COMPONENT_Y);
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();
  const int bitDepth = sps.getBitDepth(toChannelKind(compID));
  const QuantParams& qp = m_interResidualQp[compID];
  const uint32_t layer = xLayerOf(subTu);
  // The layer buffers hold the best result so far for this TU size; the total, the tree writer and
  // the commit read from them.
  TComYuv& layerYuv = m_tempYuvByLayer[layer];
  const uint32_t subAbsPartIdx = subTu.getTuAbsPartIdx(compID);
  const uint32_t partsPerSubTu = subTu.getComponentPartCount(compID);
  const TComRect& rect = subTu.getComponentRect(compID);
  const uint32_t numCoeff = rect.width * rect.height;
  Coefficient* layerCoeff = m_tempCoeffByLayer[compID][layer].data() + subTu.getCoeffOffset(compID);
  Coefficient* layerArlCoeff = m_tempArlCoeffByLayer[compID][layer].data() + subTu.getCoeffOffset(compID);
  Sample* layerResi = layerYuv.getSampleAddr(compID, rect.x0, rect.y0);
  const int layerStride = static_cast<int>(layerYuv.getStride(compID));
  const Sample* srcResi = pcResi->getSampleAddr(compID, rect.x0, rect.y0);
  const int srcStride = static_cast<int>(pcResi->getStride(compID));
  // Luma is addressed with the chroma block's coordinates, which agree only in 4:4:4, the format
  // in which cross-component prediction is defined.
  const Sample* layerLuma = layerYuv.getSampleAddr(COMPONENT_Y, rect.x0, rect.y0);
  const int lumaStride = static_cast<int>(layerYuv.getStride(COMPONENT_Y));

  // Without luma levels there is neither a prediction nor an alpha to send. The flag tested here
  // was stored when luma was chosen for this same TU.
  const bool crossComponentAvailable =
      isChromaComponent(compID) &&
      pcCU->getSlice()->getPPS()->getPpsRangeExtension().getCrossComponentPredictionEnabledFlag() &&
      pcCU->getCbf(subAbsPartIdx, COMPONENT_Y, uiTrMode) != 0;
  int8_t alpha = 0;
  if (crossComponentAvailable)
  {
    // The setting affects only the estimate of alpha, from either the reconstructed or the source
    // luma residual. Applying the prediction uses the reconstructed one in both cases.
    const bool reconBased = m_encCfg->getReconBasedCrossCPredictionEstimate();
    const Sample* lumaForEstimate = reconBased ? layerLuma : pcResi->getSampleAddr(COMPONENT_Y, rect.x0, rect.y0);
    const int lumaEstimateStride = reconBased ? lumaStride : static_cast<int>(pcResi->getStride(COMPONENT_Y));
    alpha = xCrossComponentAlpha(subTu, compID, lumaForEstimate, srcResi, int(rect.width), int(rect.height),
                                 lumaEstimateStride, srcStride);
  }
  const int transformSkipModes = tryTransformSkip ? 2 : 1;
  // An alpha of zero would repeat the plain mode, so it is not tried a second time.
  const int crossComponentModes = alpha != 0 ? 2 : 1;
  // The first mode always wins and works in the layer; a later one works apart and is copied
  // into the layer only when it wins.
  Coefficient trialCoeff[MAX_TU_SAMPLES];
  Coefficient trialArlCoeff[MAX_TU_SAMPLES];
  Sample trialResi[MAX_TU_SAMPLES];
  Sample crossPredicted[MAX_TU_SAMPLES];
  bool estimatesFilled = false;

  for (int ts = 0; ts < transformSkipModes; ts++)
  {
    for (int cc = 0; cc < crossComponentModes; cc++)
    {
      const bool firstMode = ts == 0 && cc == 0;
      const bool useCrossComponent = cc != 0;
      Coefficient* coeff = firstMode ? layerCoeff : trialCoeff;
      Coefficient* arlCoeff = firstMode ? layerArlCoeff : trialArlCoeff;
      Sample* resi = firstMode ? layerResi : trialResi;
      const int resiStride = firstMode ? layerStride : int(rect.width);
      // Restarting for each mode keeps the bit counts comparable; otherwise a mode would profit
      // from contexts adapted by the one before it.
      xLoadCoder(uiDepth, CODER_STATE_TU_START);
      xResetBitCount();
      // The transform and the coder take no mode argument, so the mode under trial has to be in
      // the CU before they run.
      pcCU->setTransformSkipPartRange(uint32_t(ts), compID, subAbsPartIdx, partsPerSubTu);
      pcCU->setCrossComponentPredictionAlphaPartRange(useCrossComponent ? alpha : 0, compID, subAbsPartIdx,
                                                      partsPerSubTu);
      // Every mode starts from the same coder state: one fill serves them all.
      if (!estimatesFilled && compID != COMPONENT_Cr && (ts == 1 ? m_encCfg->getRDOQTS() : m_encCfg->getRDOQ()))
      {
        m_entropyCoder->fillBitEstimateTables(m_trQuant->getBitEstimates(), int(rect.width), int(rect.height),
                                              toChannelKind(compID));
        estimatesFilled = true;
      }
      m_trQuant->useComponentLambda(compID);

      uint32_t absSum = 0;
      // The scaled luma residual is taken off first, and only the remainder is transformed. The
      // decoding direction, with the last argument true, adds it back.
      if (useCrossComponent)
      {
        TComTrQuant::applyCrossComponentResidual(subTu, compID, layerLuma, srcResi, crossPredicted, int(rect.width),
                                                 int(rect.height), lumaStride, srcStride, int(rect.width), false);
        m_trQuant->forwardTransformAndQuantise(subTu, compID, crossPredicted, rect.width, coeff, arlCoeff, absSum, qp);
      }
      else
      {
        m_trQuant->forwardTransformAndQuantise(subTu, compID, srcResi, uint32_t(srcStride), coeff, arlCoeff, absSum,
                                               qp);
      }

      Distortion nonCoeffDist = 0;
      double nonCoeffCost = 0;
      // Transform skip without coefficients cannot win: its cost of coding nothing is not needed.
      if (firstMode || (absSum == 0 && useCrossComponent))
      {
        const Sample* zeroResi = m_zeroResidual.data();
        int zeroStride = int(rect.width);
        if (useCrossComponent)
        {
          // Coding nothing leaves the part predicted from luma.
          TComTrQuant::applyCrossComponentResidual(subTu, compID, layerLuma, m_zeroResidual.data(), resi,
                                                   int(rect.width), int(rect.height), lumaStride, int(rect.width),
                                                   resiStride, true);
          zeroResi = resi;
          zeroStride = resiStride;
        }
        // With no levels the error is the whole source residual, or what is left of it after
        // prediction from luma.
        nonCoeffDist = m_rdCost->measureBlockDistortion(bitDepth, zeroResi, zeroStride, srcResi, srcStride,
                                                        int(rect.width), int(rect.height), compID, DIST_SSE);
        coder->codeZeroCbf(subTu, toChannelKind(compID));
        // Alpha is sent whenever luma has levels, even if this block has none, so its bits belong
        // to this cost too.
        if (crossComponentAvailable)
        {
          coder->codeCrossCompPred(subTu, compID);
        }
        nonCoeffCost = xRdCost(xWrittenBits(), nonCoeffDist);
      }
      // Only the first mode adds here, so each block is counted once however many modes are tried.
      if (firstMode && puiZeroDist != nullptr)
      {
        *puiZeroDist += nonCoeffDist;
      }

      Distortion currDist = 0;
      double currCost = 0;
      if (absSum > 0)
      {
        // Only the first mode has already written something, namely the price of coding nothing,
        // and that must not leak into the bits counted here.
        if (firstMode)
        {
          xLoadCoder(uiDepth, CODER_STATE_TU_START);
          xResetBitCount();
        }
        coder->codeCbf(subTu, compID, true);
        if (crossComponentAvailable)
        {
          coder->codeCrossCompPred(subTu, compID);
        }
        m_entropyCoder->encodeComponentResidual(subTu, coeff, compID);
        const uint32_t codedBits = xWrittenBits();
        m_trQuant->dequantiseAndInverseTransform(subTu, compID, resi, uint32_t(resiStride), coeff, qp);
        // The decoded remainder is completed in place with the luma prediction before the error is
        // measured.
        if (useCrossComponent)
        {
          TComTrQuant::applyCrossComponentResidual(subTu, compID, layerLuma, resi, resi, int(rect.width),
                                                   int(rect.height), lumaStride, resiStride, resiStride, true);
        }
        currDist = m_rdCost->measureBlockDistortion(bitDepth, resi, resiStride, srcResi, srcStride, int(rect.width),
                                                    int(rect.height), compID, DIST_SSE);
        currCost = xRdCost(codedBits, currDist);
        // Makes the drop test further down fail, so a lossless block keeps its levels.
        if (pcCU->isLossless(0))
        {
          nonCoeffCost = MAX_DOUBLE;
        }
      }
      else if (ts == 1 && !useCrossComponent)
      {
        currCost = MAX_DOUBLE;
      }
      else
      {
        currDist = nonCoeffDist;
        currCost = nonCoeffCost;
      }

      // Transform skip wins ties.
      if (!(currCost < kept.minCost || (ts == 1 && currCost == kept.minCost)))
      {
        continue;
      }
      kept.rdpcmMode = pcCU->getExplicitRdpcmMode(compID, subAbsPartIdx);
      // Coding nothing may beat the first mode's own levels. With a cost of 900 for the levels and
      // 850 without them, the levels are cleared and later modes have to compete with 850.
      if (firstMode && absSum != 0 && nonCoeffCost < currCost)
      {
        // Levels summing to zero are zero already.
        std::fill_n(coeff, numCoeff, Coefficient(0));
        absSum = 0;
        currDist = nonCoeffDist;
        currCost = nonCoeffCost;
      }
      kept.distortion = currDist;
      kept.minCost = currCost;
      kept.absSum = absSum;
      kept.transformSkip = uint32_t(ts);
      kept.alpha = useCrossComponent ? pcCU->getCrossComponentPredictionAlpha(subAbsPartIdx, compID) : 0;
      if (absSum == 0)
      {
        if (useCrossComponent)
        {
          TComTrQuant::applyCrossComponentResidual(subTu, compID, layerLuma, m_zeroResidual.data(), resi,
                                                   int(rect.width), int(rect.height), lumaStride, int(rect.width),
                                                   resiStride, true);
        }
        else if (subTu.getSplitMode() == TU_VERTICAL_SPLIT)
        {
          // The other half of the block may be coded, and the tree is applied by whole blocks.
          clearSampleRows(resi, resiStride, rect.width, rect.height);
        }
      }
      // Later readers look only in the layer, and chroma predicts from the luma residual found
      // there, so a later winner replaces the levels and samples of the earlier one.
      if (!firstMode)
      {
        std::copy_n(trialCoeff, numCoeff, layerCoeff);
        std::copy_n(trialArlCoeff, numCoeff, layerArlCoeff);
        copyRect(trialResi, int(rect.width), layerResi, layerStride, rect.width, rect.height);
      }
    }
  }
}

// Recounts the chosen whole TU as one run of syntax: split flag, chroma flags, luma flag, then
// alpha and levels per component. The bits from the mode trial cannot simply be added, because
// each of those blocks started from the same state instead of following the one before. Distortion
// carries over unchanged.
void TEncSearch::xInterUnsplitTotal(TComTU& rTu, const InterTuChoice& choice, uint32_t& ruiBits, Distortion& ruiDist)
{
  const uint32_t uiDepth = rTu.getTransformDepthTotal(COMPONENT_Y);
  const uint32_t uiLog2TrSize = static_cast<uint32_t>(rTu.getLog2LumaSize());
  const uint32_t numValid = validComponentCount(rTu.getChromaFormat());
  const uint32_t layer = xLayerOf(rTu);
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();
  for (uint32_t c = 0; c < numValid; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    const TComRect& rect = rTu.getComponentRect(compID);
    // The flags of the two 4:2:2 halves must be combined before codeCbf is called for the whole
    // TU.
    if (rTu.ProcessComponentSection(compID) && rect.width != rect.height)
    {
      combineSubTuCbfs(rTu, compID);
    }
  }

  xLoadCoder(uiDepth, CODER_STATE_TU_START);
  xResetBitCount();
  // At the minimum size no split is possible, so no flag is sent. The context index is 5 minus the
  // log2 size: 0 for 32x32, 1 for 16x16, 2 for 8x8.
  if (uiLog2TrSize > rTu.getCu()->getQuadtreeTULog2MinSizeInCU(rTu.getTuAbsPartIdx(COMPONENT_Y)))
  {
    coder->codeSplitTransformFlag(0, 5 - uiLog2TrSize);
  }
  // Chroma flags come before the luma flag.
  for (uint32_t c = 0; c < numValid; c++)
  {
    // Rotates the order so that luma comes last: with three components the indices run 1, 2, 0,
    // and with luma alone just 0.
    const ColourComponent compID = ColourComponent(c + 1 == numValid ? 0 : c + 1);
    if (rTu.ProcessComponentSection(compID))
    {
      coder->codeCbf(rTu, compID, true);
    }
  }
  Distortion distortion = 0;
  for (uint32_t c = 0; c < numValid; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    if (!rTu.ProcessComponentSection(compID))
    {
      continue;
    }
    // Same condition as in the mode trial and the tree writer; all three must agree, or the bits
    // compared would not match the bits sent.
    if (isChromaComponent(compID) && choice.sub[COMPONENT_Y][0].absSum != 0)
    {
      coder->codeCrossCompPred(rTu, compID);
    }
    m_entropyCoder->encodeComponentResidual(rTu, m_tempCoeffByLayer[compID][layer].data() + rTu.getCoeffOffset(compID),
                                            compID);
    distortion += choice.sub[compID][0].distortion + choice.sub[compID][1].distortion;
  }
  ruiBits = xWrittenBits();
  ruiDist = distortion;
}

// Saves the flags the split trial will overwrite. It must run after xInterUnsplitTotal, which
// combines the 4:2:2 halves, and before any child is searched. Alpha, transform skip and RDPCM
// mode are already in the choice.
void TEncSearch::xKeepUnsplitCbfs(TComTU& rTu, InterTuChoice& choice)
{
  const TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiTrMode = rTu.getTransformDepth(COMPONENT_Y);
  for (uint32_t c = 0; c < validComponentCount(rTu.getChromaFormat()); c++)
  {
    const ColourComponent compID = ColourComponent(c);
    if (!rTu.ProcessComponentSection(compID))
    {
      continue;
    }
    choice.cbf[compID] = pcCU->getCbf(uiAbsPartIdx, compID, uiTrMode);
    const TComRect& rect = rTu.getComponentRect(compID);
    if (rect.width != rect.height)
    {
      const uint32_t partsPerSubTu = rTu.getComponentPartCount(compID) >> 1;
      for (uint32_t s = 0; s < 2; s++)
      {
        // The flag of each half sits one bit above the flag of the whole TU.
        choice.sub[compID][s].subTuCbf = pcCU->getCbf(uiAbsPartIdx + s * partsPerSubTu, compID, uiTrMode + 1);
      }
    }
  }
}

// Searches the four children, merges their flags into this level and prices the complete subtree.
// Returns true if the split is to be used. On false the CU flags and the coder are left as the
// children set them, and the caller has to restore the whole TU.
bool TEncSearch::xInterSplitTrial(TComYuv* pcResi, Distortion* puiZeroDist, bool splitOnly, double unsplitCost,
                                  TComTU& rTu, double& splitCost, uint32_t& splitBits, Distortion& splitDist)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiDepth = rTu.getTransformDepthTotal(COMPONENT_Y);
  const uint32_t uiTrMode = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t numValid = validComponentCount(rTu.getChromaFormat());
  TComTUIterator child(rTu, false);
  const uint32_t partsPerChild = child.getPartIdxStep();
  do
  {
    // Children run in coding order, each starting from the coder state its predecessor left.
    xInterResidualTreeRD(pcResi, splitCost, splitBits, splitDist, puiZeroDist, child);
  } while (child.advance(rTu));

  uint32_t cbfAny = 0;
  for (uint32_t c = 0; c < numValid; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    uint32_t childCbf = 0;
    for (uint32_t q = 0; q < 4; q++)
    {
      // A parent's flag says whether any child has levels. At depth 1, if only the third child has
      // its flag set, the value 2 is or-ed into the partitions of all four, leaving the deeper
      // bits as they are. The tree writer depends on this to prune.
      childCbf |= pcCU->getCbf(uiAbsPartIdx + q * partsPerChild, compID, uiTrMode + 1);
    }
    uint8_t* cbf = pcCU->getCbf(compID);
    for (uint32_t p = 0; p < 4 * partsPerChild; p++)
    {
      cbf[uiAbsPartIdx + p] = static_cast<uint8_t>(cbf[uiAbsPartIdx + p] | (childCbf << uiTrMode));
    }
    cbfAny |= childCbf;
  }
  // A split without coefficients, or whose distortion alone costs as much as the whole TU, cannot
  // win: its bits are not needed.
  if (!splitOnly && (cbfAny == 0 || xRdCost(0, splitDist) >= unsplitCost))
  {
    return false;
  }

  // The children's bits were counted TU by TU, while the stream sends all flags of the tree before
  // the levels of each component. The subtree is therefore written again from the start state,
  // replacing the summed bits and cost; only the summed distortion is kept.
  xLoadCoder(uiDepth, CODER_STATE_TU_START);
  xResetBitCount();
  xWriteInterResidualTree(MAX_NUM_COMPONENT, rTu);
  for (uint32_t c = 0; c < numValid; c++)
  {
    xWriteInterResidualTree(int(c), rTu);
  }
  splitBits = xWrittenBits();
  splitCost = xRdCost(splitBits, splitDist);
  // On equal cost the whole TU stays.
  return splitOnly || splitCost < unsplitCost;
}

// Puts the whole TU's transform depth and per-block flags back over those of the children. Levels
// and residual need no restoring, since the children worked in other layers.
void TEncSearch::xRestoreInterUnsplit(TComTU& rTu, const InterTuChoice& choice)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiTrMode = rTu.getTransformDepth(COMPONENT_Y);
  pcCU->setTrIdxSubParts(uiTrMode, uiAbsPartIdx, rTu.getTransformDepthTotal(COMPONENT_Y));
  for (uint32_t c = 0; c < validComponentCount(rTu.getChromaFormat()); c++)
  {
    const ColourComponent compID = ColourComponent(c);
    if (!rTu.ProcessComponentSection(compID))
    {
      continue;
    }
    const TComRect& rect = rTu.getComponentRect(compID);
    const uint32_t sections = rect.width != rect.height ? 2 : 1;
    const uint32_t partsPerSubTu = rTu.getComponentPartCount(compID) / sections;
    for (uint32_t s = 0; s < sections; s++)
    {
      const InterSubTuChoice& kept = choice.sub[compID][s];
      const uint32_t subAbsPartIdx = uiAbsPartIdx + s * partsPerSubTu;
      // For 4:2:2 both depths are rebuilt. At depth 1 with the TU flag set, a half with levels
      // stores 4 + 2 = 6 and a half without stores 2.
      const uint32_t cbf = sections == 2 ? (kept.subTuCbf << (uiTrMode + 1)) | (choice.cbf[compID] << uiTrMode)
                                         : choice.cbf[compID] << uiTrMode;
      pcCU->setCbfPartRange(cbf, compID, subAbsPartIdx, partsPerSubTu);
      pcCU->setCrossComponentPredictionAlphaPartRange(kept.alpha, compID, subAbsPartIdx, partsPerSubTu);
      pcCU->setTransformSkipPartRange(kept.transformSkip, compID, subAbsPartIdx, partsPerSubTu);
      pcCU->setExplicitRdpcmModePartRange(kept.rdpcmMode, compID, subAbsPartIdx, partsPerSubTu);
    }
  }
}

// Writes one pass over the tree recorded in the CU. MAX_NUM_COMPONENT selects the pass for split
// and coded block flags; a component index selects that component's alpha and levels. The caller
// runs the flag pass first, then one pass per component.
void TEncSearch::xWriteInterResidualTree(int compID, TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiCurrTrMode = rTu.getTransformDepth(COMPONENT_Y);
  // clang-format off
  TCOM_ASSERT(pcCU->getDepth( 0 ) == pcCU->getDepth( uiAbsPartIdx ));
  // clang-format on
  const uint32_t uiTrMode = pcCU->getTransformIdx(uiAbsPartIdx);
  // A recorded transform depth other than the current one means that this node is split further.
  const bool bSubdiv = uiCurrTrMode != uiTrMode;
  const uint32_t uiLog2TrSize = static_cast<uint32_t>(rTu.getLog2LumaSize());
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();

  if (compID == MAX_NUM_COMPONENT)
  {
    // The split flag is sent only where both outcomes are possible; above the largest or at the
    // smallest size the decoder infers it.
    if (uiLog2TrSize <= sps.getQuadtreeTULog2MaxSize() &&
        uiLog2TrSize > pcCU->getQuadtreeTULog2MinSizeInCU(uiAbsPartIdx))
    {
      if (sps.getQuadtreeTUMaxDepthInter() == 1 && pcCU->getPartitionSize(uiAbsPartIdx) != SIZE_2Nx2N)
      {
        TCOM_ASSERT(bSubdiv);
      }
      else
      {
        coder->codeSplitTransformFlag(bSubdiv ? 1 : 0, 5 - uiLog2TrSize);
      }
    }
    // clang-format off
    TCOM_ASSERT(!pcCU->isIntra(uiAbsPartIdx));
    // clang-format on
    const bool firstCbfOfCu = uiCurrTrMode == 0;
    for (uint32_t c = COMPONENT_Cb; c < validComponentCount(rTu.getChromaFormat()); c++)
    {
      const ColourComponent compIdInner = ColourComponent(c);
      // When small luma TUs share one chroma block, its flag was already sent with the parent, so
      // here it is only checked to be equal.
      if (firstCbfOfCu || rTu.coversAllSections(compIdInner))
      {
        // A chroma flag is sent only below a parent whose flag is set; under a zero parent it is
        // known to be zero.
        if (firstCbfOfCu || pcCU->getCbf(uiAbsPartIdx, compIdInner, uiCurrTrMode - 1) != 0)
        {
          coder->codeCbf(rTu, compIdInner, !bSubdiv);
        }
      }
      else
      {
        // clang-format off
        TCOM_ASSERT(pcCU->getCbf( uiAbsPartIdx, compIdInner, uiCurrTrMode ) == pcCU->getCbf( uiAbsPartIdx, compIdInner, uiCurrTrMode - 1 ));
        // clang-format on
      }
    }
    // Luma has no flag at inner nodes, only at leaves.
    if (!bSubdiv)
    {
      coder->codeCbf(rTu, COMPONENT_Y, true);
    }
  }

  if (!bSubdiv)
  {
    if (compID == MAX_NUM_COMPONENT)
    {
      return;
    }
    const ColourComponent comp = ColourComponent(compID);
    if (!rTu.ProcessComponentSection(comp))
    {
      return;
    }
    if (isChromaComponent(comp) && pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, uiTrMode) != 0)
    {
      coder->codeCrossCompPred(rTu, comp);
    }
    if (pcCU->getCbf(uiAbsPartIdx, comp, uiTrMode) != 0)
    {
      m_entropyCoder->encodeComponentResidual(
          rTu, m_tempCoeffByLayer[comp][xLayerOf(rTu)].data() + rTu.getCoeffOffset(comp), comp);
    }
    return;
  }
  // A component pass can leave out a subtree whose merged flag is zero. The flag pass has to visit
  // every child, since the luma flags are at the leaves.
  if (compID == MAX_NUM_COMPONENT || pcCU->getCbf(uiAbsPartIdx, ColourComponent(compID), uiCurrTrMode) != 0)
  {
    TComTUIterator child(rTu, false);
    do
    {
      xWriteInterResidualTree(compID, child);
    } while (child.advance(rTu));
  }
}

// Walks to the leaves of the chosen tree and copies from each leaf's layer. With bSpatial true it
// fills pcResi with the residual; with false it copies the levels into the CU, and pcResi may then
// be null.
void TEncSearch::xApplyInterResidualTree(TComYuv* pcResi, bool bSpatial, TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiCurrTrMode = rTu.getTransformDepth(COMPONENT_Y);
  // clang-format off
  TCOM_ASSERT(pcCU->getDepth( 0 ) == pcCU->getDepth( uiAbsPartIdx ));
  // clang-format on
  if (uiCurrTrMode != pcCU->getTransformIdx(uiAbsPartIdx))
  {
    TComTUIterator child(rTu, false);
    do
    {
      xApplyInterResidualTree(pcResi, bSpatial, child);
    } while (child.advance(rTu));
    return;
  }
  // Taken at the leaf, because leaves of different sizes have their results in different layers.
  const uint32_t layer = xLayerOf(rTu);
  for (uint32_t c = 0; c < validComponentCount(rTu.getChromaFormat()); c++)
  {
    const ColourComponent compID = ColourComponent(c);
    if (!rTu.ProcessComponentSection(compID))
    {
      continue;
    }
    const TComRect& rect = rTu.getComponentRect(compID);
    if (bSpatial)
    {
      // The trials leave the layer of a square block without coefficients or luma prediction
      // uncleared.
      if (pcCU->getCbf(uiAbsPartIdx, compID, uiCurrTrMode) == 0 &&
          pcCU->getCrossComponentPredictionAlpha(uiAbsPartIdx, compID) == 0)
      {
        clearSampleRows(pcResi->getSampleAddr(compID, rect.x0, rect.y0), int(pcResi->getStride(compID)), rect.width,
                        rect.height);
      }
      else
      {
        // A block without levels still has a residual when alpha is not zero, namely the part
        // predicted from luma.
        m_tempYuvByLayer[layer].copyComponentRect(compID, pcResi, rect);
      }
      continue;
    }
    // Covers both halves of a 4:2:2 block at once: 8x16 copies 128 levels. The offset is the same
    // in the layer and in the CU.
    const uint32_t numCoeff = rect.width * rect.height;
    const uint32_t offset = rTu.getCoeffOffset(compID);
    std::copy_n(m_tempCoeffByLayer[compID][layer].data() + offset, numCoeff, pcCU->getCoeff(compID) + offset);
    std::copy_n(m_tempArlCoeffByLayer[compID][layer].data() + offset, numCoeff, pcCU->getArlCoeff(compID) + offset);
  }
}

// Counts the bits of the complete CU, residual included, and adds them to ruiBits. The chosen
// flags and levels must already be in the CU. It may also change the CU, by turning it into a
// skipped one.
void TEncSearch::xInterHeaderBits(TComDataCU* pcCU, uint32_t& ruiBits)
{
  const bool transquantBypass = pcCU->getSlice()->getPPS()->getTransquantBypassEnabledFlag();
  xResetBitCount();
  if (transquantBypass)
  {
    m_entropyCoder->encodeTransquantBypassFlag(pcCU, 0, true);
  }
  // A merged, undivided CU without residual is exactly what skip mode expresses, so it is marked
  // as skipped and saves the prediction mode, partition and residual syntax.
  if (pcCU->getMergeFlag(0) && pcCU->getPartitionSize(0) == SIZE_2Nx2N && !pcCU->hasRootCbf(0))
  {
    pcCU->setSkipFlagSubParts(true, 0, pcCU->getDepth(0));
    m_entropyCoder->encodeCuSkipFlag(pcCU, 0, true);
    m_entropyCoder->encodePuMergeIdx(pcCU, 0, true);
  }
  else
  {
    m_entropyCoder->encodeCuSkipFlag(pcCU, 0, true);
    m_entropyCoder->encodePredModeFlag(pcCU, 0, true);
    m_entropyCoder->encodePartMode(pcCU, 0, pcCU->getDepth(0), true);
    m_entropyCoder->encodePredictionInfo(pcCU, 0);
    // Both start as false, so the residual coder is not asked for a QP change or a chroma QP
    // adjustment; whatever it writes back is not used here.
    bool codeDeltaQp = false;
    bool codeChromaQpAdj = false;
    m_entropyCoder->encodeCuResidual(pcCU, 0, pcCU->getDepth(0), codeDeltaQp, codeChromaQpAdj);
  }
  ruiBits += xWrittenBits();
}
