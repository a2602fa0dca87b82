// Intra mode decisions: the luma mode search (Hadamard pre-selection, then the residual
// quadtree RD of the candidates), the chroma mode search with the chroma residual RD, PCM, and
// the quick planar estimate of the learned partitioning.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSvmState.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Capacity of the candidate list. The larger table entry without appended modes is 9; with
// appended modes at most 8 ranked candidates are followed by the three most probable modes of
// HEVC, 8 + 3 = 11. Raising a table entry may require raising this too.
constexpr uint32_t MAX_FULL_RD_MODES = 9 + 2; // candidates plus the appended most probable modes

// Candidates for the full RD by log2(PU width) - 1.
constexpr uint32_t NUM_MODES_FAST_USE_MPM[6] = {3, 8, 8, 3, 3, 3};
// Indexed by block size: a 4x4 PU has log2 width 2, so index 1 and 9 candidates, while a 32x32 PU
// has index 4 and only 4.
constexpr uint32_t NUM_MODES_FAST_NOT_USE_MPM[6] = {3, 9, 9, 4, 4, 5};

// Writes one QP over the whole CU before any block is coded: the CU's own QP when the PPS allows
// delta QP, otherwise the slice QP.
void setCuQp(TComDataCU* pcCU)
{
  const int qp = pcCU->getSlice()->getPPS()->getUseDQP() ? pcCU->getQP(0) : pcCU->getSlice()->getSliceQp();
  pcCU->setQPSubParts(qp, 0, pcCU->getDepth(0));
}
} // namespace

// Counts the bits for signalling one luma mode at a partition. The contexts are reloaded from the
// best state of this CU depth first, so each count starts from the same point and does not depend
// on the mode counted before.
uint32_t TEncSearch::xIntraModeBits(TComDataCU* pcCU, uint32_t uiMode, uint32_t uiPartOffset, uint32_t uiDepth)
{
  m_rdGoOnCoder->loadIntraModeContextsFrom(*m_rdCoderStates[uiDepth][CODER_STATE_CU_BEST]);
  // The entropy coder takes the CU and a partition offset rather than a mode, so the mode is
  // planted in the CU for the call and the old value is put back afterwards.
  uint8_t& entry = pcCU->getIntraDir(CHANNEL_LUMA)[uiPartOffset];
  const uint8_t saved = entry;
  entry = static_cast<uint8_t>(uiMode);
  xResetBitCount();
  m_entropyCoder->getEntropyCoder()->codeIntraLumaModes(pcCU, uiPartOffset, false);
  entry = saved;
  return xWrittenBits();
}

// Keeps the two parallel lists sorted by rising cost and of fixed length: a better mode pushes out
// the last entry. Returns 1 if the mode entered and 0 if it did not. With costs {10, 20, 30} and a
// new cost of 15, shift ends at 2, the mode goes to index 1 and the entry with 30 drops out,
// giving {10, 15, 20}.
uint32_t TEncSearch::xInsertSortedCandidate(uint32_t uiMode, double uiCost, uint32_t uiFastCandNum,
                                            uint32_t CandModeList[], double CandCostList[])
{
  uint32_t shift = 0;
  // The bound on shift is tested first because the index is unsigned and would wrap once shift
  // equals the list length. The strict comparison leaves an earlier mode ahead of a later one of
  // equal cost.
  while (shift < uiFastCandNum && uiCost < CandCostList[uiFastCandNum - 1 - shift])
  {
    shift++;
  }
  if (shift == 0)
  {
    return 0;
  }
  const uint32_t insertAt = uiFastCandNum - shift;
  // Moves from the end towards the insertion point, so that each entry is copied before it is
  // overwritten.
  for (uint32_t i = uiFastCandNum - 1; i > insertAt; i--)
  {
    CandModeList[i] = CandModeList[i - 1];
    CandCostList[i] = CandCostList[i - 1];
  }
  CandModeList[insertAt] = uiMode;
  CandCostList[insertAt] = uiCost;
  return 1;
}

// Handles each PU in two stages: all luma modes are ranked by a cheap prediction cost, then the
// short list goes through xIntraLumaTreeRD. Every trial overwrites the CU's transform data, so the
// best result is kept aside in member buffers and copied back once the PU is decided. On return
// the CU holds the chosen modes and the luma distortion, and the coder is back in its CU_BEST
// state.
void TEncSearch::searchIntraLumaModes(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                                      TComYuv* pcRecoYuv, LumaResidualStore& resiLuma)
{
  const uint32_t uiDepth = pcCU->getDepth(0);
  // Any partitioning other than 2Nx2N starts one transform level down, which gives four PUs with a
  // mode each.
  const uint32_t uiInitTrDepth = pcCU->getPartitionSize(0) == SIZE_2Nx2N ? 0 : 1;
  const uint32_t numberValidComponents = validComponentCount(pcCU->getChromaFormat());
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const TComPPS& pps = *pcCU->getSlice()->getPPS();
  const ChromaFormatIdc chFmt = pcCU->getChromaFormat();
  const int lumaBitDepth = sps.getBitDepth(CHANNEL_LUMA);
  const bool crossComponentEnabled = pps.getPpsRangeExtension().getCrossComponentPredictionEnabledFlag();
  const bool carryPreTransform = !m_encCfg->getReconBasedCrossCPredictionEstimate();

  // The lossless blocks of mixed coding are ranked with the lambda of QP' 4.
  const double sqrtLambdaForFirstPass =
      (m_encCfg->getCostMode() == COST_MIXED_LOSSLESS_LOSSY_CODING && pcCU->getCUTransquantBypass(0))
          ? std::sqrt(0.57 * std::pow(2.0, (40 - 6 * lumaBitDepth) / 3.0))
          : m_rdCost->getLambdaRoot();

  setCuQp(pcCU);

  uint32_t uiOverallDistY = 0;
  // Scratch residual that each trial overwrites; only the winner's part is copied to resiLuma,
  // which the chroma search reads later for cross-component prediction.
  LumaResidualStore& resiLumaPU = *m_lumaResiPu;
  TComTUIterator tuRecurseCU(pcCU, 0);
  TComTUIterator tuRecurseWithPU(tuRecurseCU, false, uiInitTrDepth == 0 ? TU_NO_SPLIT : TU_QUAD_SPLIT);
  do
  {
    const uint32_t uiPartOffset = tuRecurseWithPU.getTuAbsPartIdx(COMPONENT_Y);
    const uint32_t uiQPartNum = tuRecurseWithPU.getPartIdxStep();
    const TComRect& puRect = tuRecurseWithPU.getComponentRect(COMPONENT_Y);
    TCOM_ASSERT(tuRecurseWithPU.ProcessComponentSection(COMPONENT_Y));
    xSetReferenceScope(uiPartOffset);
    // The neighbouring samples do not depend on the mode, so one gathering per PU serves the whole
    // ranking loop below.
    gatherIntraReferenceSamples(tuRecurseWithPU, COMPONENT_Y, true);

    const uint32_t sizeIndex = static_cast<uint32_t>(g_aucConvertToBit[puRect.width] + 1);
    uint32_t numModesForFullRD =
        m_encCfg->getFastUDIUseMPMEnabled() ? NUM_MODES_FAST_USE_MPM[sizeIndex] : NUM_MODES_FAST_NOT_USE_MPM[sizeIndex];
    uint32_t uiRdModeList[MAX_FULL_RD_MODES] = {};
    double candCostList[MAX_FULL_RD_MODES] = {};
    const uint32_t numModesAvailable = NUM_INTRA_LUMA_MODES;
    // More modes are tried than there are slots, so every ranked slot ends up with a real mode and
    // none keeps its initial zero.
    TCOM_ASSERT(numModesForFullRD < numModesAvailable);
    // The insertion compares against these values, so the slots start at the maximum and the first
    // modes tried always enter. Only the ranked slots are filled; the room for appended modes
    // takes no part in the sorting.
    std::fill_n(candCostList, numModesForFullRD, MAX_DOUBLE);

    const Sample* piOrg = pcOrgYuv->getPartSampleAddr(COMPONENT_Y, uiPartOffset);
    Sample* piPred = pcPredYuv->getPartSampleAddr(COMPONENT_Y, uiPartOffset);
    const uint32_t uiStride = pcPredYuv->getStride(COMPONENT_Y);
    DtParam distParam;
    // The kernel is bound once to fixed addresses, so each prediction has to be written to the
    // same piPred before the kernel is called. The prediction stride is also passed for the
    // original, which requires both buffers to have the same luma stride.
    m_rdCost->prepareDtParamForBlocks(distParam, lumaBitDepth, piOrg, static_cast<int>(uiStride), piPred,
                                      static_cast<int>(uiStride), static_cast<int>(puRect.width),
                                      static_cast<int>(puRect.height), !pcCU->getCUTransquantBypass(0));
    distParam.bWeighted = false;
    // A mode's bits depend only on its place among the most probable modes (which do not depend
    // on it), so each place is counted once; the last mode is always coded, leaving the coder as
    // coding every mode would.
    uint32_t uiPreds[TComDataCU::NUM_MOST_PROBABLE_MODES] = {};
    // Stays negative unless the derivation sets a count; further down a negative value means that
    // all the most probable modes are considered.
    int iMode = -1;
    pcCU->deriveMostProbableModes(uiPartOffset, uiPreds, &iMode);
    // One slot for each most probable mode plus a final one shared by all the remaining modes.
    uint32_t bitsByPlace[TComDataCU::NUM_MOST_PROBABLE_MODES + 1] = {};
    bool placeCounted[TComDataCU::NUM_MOST_PROBABLE_MODES + 1] = {};
    for (uint32_t uiMode = 0; uiMode < numModesAvailable; uiMode++)
    {
      const bool bUseFilter =
          TComPrediction::useFilteredReference(COMPONENT_Y, uiMode, puRect.width, puRect.height, chFmt,
                                               sps.getSpsRangeExtension().getIntraSmoothingDisabledFlag());
      predictIntra(COMPONENT_Y, uiMode, piOrg, uiStride, piPred, uiStride, tuRecurseWithPU, bUseFilter,
                   TComPrediction::dpcmForFirstIntraPass(tuRecurseWithPU, uiMode));
      const uint32_t uiSad = distParam.pfnKernel(&distParam);
      // A mode that is not found yields the end position, which is the shared last slot. With most
      // probable modes {0, 1, 26}, mode 1 gives place 1 and mode 10 gives place 3.
      const size_t place = size_t(std::find(std::begin(uiPreds), std::end(uiPreds), uiMode) - std::begin(uiPreds));
      if (!placeCounted[place] || uiMode + 1 == numModesAvailable)
      {
        bitsByPlace[place] = xIntraModeBits(pcCU, uiMode, uiPartOffset, uiDepth);
        placeCounted[place] = true;
      }
      const uint32_t modeBits = bitsByPlace[place];
      // The distortion here is a sum of absolute values rather than of squares, hence the square
      // root of lambda as the weight of the bits. A distortion of 400 with 5 bits and a root of 6
      // costs 430.
      const double cost = double(uiSad) + double(modeBits) * sqrtLambdaForFirstPass;
      xInsertSortedCandidate(uiMode, cost, numModesForFullRD, uiRdModeList, candCostList);
    }

    if (m_encCfg->getFastUDIUseMPMEnabled())
    {
      // A non-negative count from the derivation limits how many of the predicted modes are worth
      // appending.
      const uint32_t numCand = iMode >= 0 ? uint32_t(iMode) : TComDataCU::NUM_MOST_PROBABLE_MODES;
      for (uint32_t j = 0; j < numCand; j++)
      {
        const uint32_t mostProbableMode = uiPreds[j];
        // The search runs up to the current end of the list, which includes modes appended in
        // earlier rounds, so no mode is tried twice. Appended modes are not ranked; their order
        // only matters for ties.
        if (std::find(uiRdModeList, uiRdModeList + numModesForFullRD, mostProbableMode) ==
            uiRdModeList + numModesForFullRD)
        {
          uiRdModeList[numModesForFullRD++] = mostProbableMode;
        }
      }
    }

    uint32_t uiBestPUMode = 0;
    uint32_t uiBestPUDistY = 0;
    double dBestPUCost = MAX_DOUBLE;
    // Takes a snapshot of the trial just finished if it is strictly cheaper than the best so far.
    // It must be called before the next trial, which reuses the same layer buffers, residual
    // scratch and CU arrays.
    const auto adoptIfBetter = [&](uint32_t mode, uint32_t dist, double cost)
    {
      if (!(cost < dBestPUCost))
      {
        return;
      }
      uiBestPUMode = mode;
      uiBestPUDistY = dist;
      dBestPUCost = cost;
      xStoreIntraLumaResult(pcRecoYuv, tuRecurseWithPU);
      // The chroma search predicts from the luma residual, so the residual has to come from the
      // winning mode and not from the last one tried.
      if (crossComponentEnabled)
      {
        const int x0 = static_cast<int>(puRect.x0);
        const int y0 = static_cast<int>(puRect.y0);
        const int stride = static_cast<int>(LUMA_RESIDUAL_STRIDE);
        xSaveCrossComponentResidual(resiLuma.blocks[LUMA_RESI_DECODED], resiLumaPU.blocks[LUMA_RESI_DECODED],
                                    tuRecurseWithPU, x0, y0, stride);
        // The residual before the transform is only carried along when the cross-component
        // estimate is not based on the reconstruction.
        if (carryPreTransform)
        {
          xSaveCrossComponentResidual(resiLuma.blocks[LUMA_RESI_PRE_TRANSFORM],
                                      resiLumaPU.blocks[LUMA_RESI_PRE_TRANSFORM], tuRecurseWithPU, x0, y0, stride);
        }
      }
      // The temporary arrays are indexed from zero for the current PU, whereas the CU arrays are
      // indexed from the PU's offset; the restore below relies on the same mapping.
      std::copy_n(pcCU->getTransformIdx() + uiPartOffset, uiQPartNum, m_tempTrIdx.data());
      for (uint32_t c = 0; c < numberValidComponents; c++)
      {
        const ColourComponent compID = ColourComponent(c);
        std::copy_n(pcCU->getCbf(compID) + uiPartOffset, uiQPartNum, m_tempCbf[c].data());
        std::copy_n(pcCU->getTransformSkip(compID) + uiPartOffset, uiQPartNum, m_tempTransformSkipFlag[c].data());
      }
    };

    for (uint32_t i = 0; i < numModesForFullRD; i++)
    {
      const uint32_t uiOrgMode = uiRdModeList[i];
      // The added transform depth confines the mode to this PU: with four PUs, each write covers a
      // quarter of the CU.
      pcCU->setIntraDirSubParts(CHANNEL_LUMA, uiOrgMode, uiPartOffset, uiDepth + uiInitTrDepth);
      // Every candidate starts from the same coder state; otherwise its cost would depend on the
      // candidates tried before it.
      xLoadCoder(uiDepth, CODER_STATE_CU_BEST);
      uint32_t uiPUDistY = 0;
      double dPUCost = 0.0;
      xIntraLumaTreeRD(pcOrgYuv, pcPredYuv, pcResiYuv, resiLumaPU, uiPUDistY, true, dPUCost, tuRecurseWithPU);
      adoptIfBetter(uiOrgMode, uiPUDistY, dPUCost);
    }

    // The winner once more with the split tried at every size.
    {
      const uint32_t uiOrgMode = uiBestPUMode;
      pcCU->setIntraDirSubParts(CHANNEL_LUMA, uiOrgMode, uiPartOffset, uiDepth + uiInitTrDepth);
      xLoadCoder(uiDepth, CODER_STATE_CU_BEST);
      uint32_t uiPUDistY = 0;
      double dPUCost = 0.0;
      // The flag is now false, unlike in the loop above. The result still has to beat the cost of
      // the first round, so this extra pass can never make the choice worse.
      xIntraLumaTreeRD(pcOrgYuv, pcPredYuv, pcResiYuv, resiLumaPU, uiPUDistY, false, dPUCost, tuRecurseWithPU);
      adoptIfBetter(uiOrgMode, uiPUDistY, dPUCost);
    }

    uiOverallDistY += uiBestPUDistY;
    // The CU arrays still describe the last trial, which need not be the winner, so the saved
    // values are copied back.
    std::copy_n(m_tempTrIdx.data(), uiQPartNum, pcCU->getTransformIdx() + uiPartOffset);
    for (uint32_t c = 0; c < numberValidComponents; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      std::copy_n(m_tempCbf[c].data(), uiQPartNum, pcCU->getCbf(compID) + uiPartOffset);
      std::copy_n(m_tempTransformSkipFlag[c].data(), uiQPartNum, pcCU->getTransformSkip(compID) + uiPartOffset);
    }

    // The next PU of this CU takes its reference samples from the picture, so the winner's
    // reconstruction must be there before the iterator advances. After the last PU no further one
    // in this CU needs it.
    if (tuRecurseWithPU.getSection() + 1 < tuRecurseWithPU.getSectionCount())
    {
      xCopyToPicture(*pcRecoYuv, COMPONENT_Y, tuRecurseWithPU);
    }
    // The trials left the last tested mode in the CU. It has to be corrected before the next PU,
    // whose most probable modes can depend on this one.
    pcCU->setIntraDirSubParts(CHANNEL_LUMA, uiBestPUMode, uiPartOffset, uiDepth + uiInitTrDepth);
  } while (tuRecurseWithPU.advance(tuRecurseCU));
  xSetReferenceScope(NO_REFERENCE_SCOPE);

  // The PUs were coded at transform depth 1, so the coded block flag at depth 0 still has to be
  // derived from them.
  if (uiInitTrDepth != 0)
  {
    const uint32_t uiQNumParts = pcCU->getNumPartitions() >> 2;
    for (uint32_t c = 0; c < numberValidComponents; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      uint32_t combCbf = 0;
      for (uint32_t part = 0; part < 4; part++)
      {
        combCbf |= pcCU->getCbf(part * uiQNumParts, compID, 1);
      }
      // Bit 0 holds the flag of depth 0 and must be set over the whole CU as soon as one quarter
      // has coefficients. With 256 partitions the quarters start at 0, 64, 128 and 192; a flag at
      // 128 alone sets the bit in all 256.
      if (combCbf != 0)
      {
        pcCU->bitwiseOrCbfPartRange(1, compID, 0, 4 * uiQNumParts);
      }
    }
  }

  xLoadCoder(uiDepth, CODER_STATE_CU_BEST);
  // This assigns the total while the chroma search adds to it, so luma has to be searched first.
  pcCU->getTotalDistortion() = uiOverallDistY;
}

// Runs a single luma tree trial with the planar mode and returns its RD cost, with no ranking and
// no comparison. The reconstruction is not stored in an output buffer, but the CU keeps the planar
// mode, the trial's transform data and the cost.
double TEncSearch::estimatePlanarLumaCost(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv)
{
  const uint32_t uiDepth = pcCU->getDepth(0);
  setCuQp(pcCU);
  TComTUIterator tuRecurseCU(pcCU, 0);
  // The CU is treated as one PU here, whatever partition size is set in it.
  TComTUIterator tuRecurseWithPU(tuRecurseCU, false, TU_NO_SPLIT);
  xSetReferenceScope(0);
  gatherIntraReferenceSamples(tuRecurseWithPU, COMPONENT_Y, true);
  pcCU->setIntraDirSubParts(CHANNEL_LUMA, PLANAR_IDX, 0, uiDepth);
  xLoadCoder(uiDepth, CODER_STATE_CU_BEST);
  uint32_t distortion = 0;
  double cost = 0.0;
  xIntraLumaTreeRD(pcOrgYuv, pcPredYuv, pcResiYuv, *m_lumaResiPu, distortion, true, cost, tuRecurseWithPU);
  xSetReferenceScope(NO_REFERENCE_SCOPE);
  pcCU->getTotalCost() = cost;
  // The distortion leaves through this global, since the return value carries only the cost. Each
  // call overwrites it, so it must be read before the next estimate.
  g_planarLumaDistortion = double(distortion);
  return pcCU->getTotalCost();
}

// Tries each chroma candidate over the transform tree that the luma search settled, and so needs
// that search's transform depths, luma flags and residual. The structure mirrors the luma search:
// trial, snapshot of the best, restore, then a copy to the picture for the next PU.
void TEncSearch::searchIntraChromaModes(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                                        TComYuv* pcRecoYuv, LumaResidualStore& resiLuma)
{
  const ChromaFormatIdc chFmt = pcCU->getChromaFormat();
  // Only 4:4:4 gives each of the four PUs its own chroma mode. In the other formats the CU has one
  // chroma mode even when luma is split.
  const uint32_t uiInitTrDepth = pcCU->getPartitionSize(0) != SIZE_2Nx2N && isChroma444(chFmt) ? 1 : 0;
  const uint32_t uiDepthCU = pcCU->getDepth(0);
  const uint32_t numberValidComponents = validComponentCount(chFmt);

  TComTUIterator tuRecurseCU(pcCU, 0);
  TComTUIterator tuRecurseWithPU(tuRecurseCU, false, uiInitTrDepth == 0 ? TU_NO_SPLIT : TU_QUAD_SPLIT);
  const uint32_t uiQNumParts = tuRecurseWithPU.getPartIdxStep();
  do
  {
    uint32_t uiBestMode = 0;
    uint32_t uiBestDist = 0;
    double dBestCost = MAX_DOUBLE;
    const uint32_t uiPartOffset = tuRecurseWithPU.getTuAbsPartIdx(COMPONENT_Y);

    if (tuRecurseWithPU.ProcessComponentSection(COMPONENT_Cb))
    {
      xSetReferenceScope(tuRecurseWithPU.getTuAbsPartIdx(COMPONENT_Cb));
      uint32_t uiModeList[TComDataCU::NUM_CHROMA_CANDIDATES] = {};
      pcCU->deriveChromaCandidates(uiPartOffset, uiModeList);
      for (const uint32_t mode : uiModeList)
      {
        xLoadCoder(uiDepthCU, CODER_STATE_CU_BEST);
        uint32_t uiDist = 0;
        // The mode must be in the CU before the tree is coded, because xIntraChromaTreeRD reads it
        // from there.
        pcCU->setIntraDirSubParts(CHANNEL_CHROMA, mode, uiPartOffset, uiDepthCU + uiInitTrDepth);
        xIntraChromaTreeRD(pcOrgYuv, pcPredYuv, pcResiYuv, resiLuma, uiDist, tuRecurseWithPU);
        // Transform skip trials write coefficients through the coder and move its state, so the
        // starting state is loaded again before the bits of the whole tree are counted.
        if (pcCU->getSlice()->getPPS()->getUseTransformSkip())
        {
          xLoadCoder(uiDepthCU, CODER_STATE_CU_BEST);
        }
        const uint32_t uiBits = xIntraTreeBits(tuRecurseWithPU, false, true);
        const double dCost = xRdCost(uiBits, uiDist);
        // The comparison is strict, so among equal costs the earlier candidate in the list is
        // kept.
        if (dCost < dBestCost)
        {
          dBestCost = dCost;
          uiBestDist = uiDist;
          uiBestMode = mode;
          xStoreIntraChromaResult(pcRecoYuv, tuRecurseWithPU);
          for (uint32_t c = COMPONENT_Cb; c < numberValidComponents; c++)
          {
            const ColourComponent compID = ColourComponent(c);
            std::copy_n(pcCU->getCbf(compID) + uiPartOffset, uiQNumParts, m_tempCbf[c].data());
            std::copy_n(pcCU->getTransformSkip(compID) + uiPartOffset, uiQNumParts, m_tempTransformSkipFlag[c].data());
            // The cross-component weight is chosen per block inside the trial, so it belongs to
            // the snapshot along with the flags.
            std::copy_n(pcCU->getCrossComponentPredictionAlpha(compID) + uiPartOffset, uiQNumParts,
                        m_tempCrossComponentAlpha[c].data());
          }
        }
      }
      // Brings back the winner's flags and weights, as the last candidate tried has left its own
      // in the CU.
      for (uint32_t c = COMPONENT_Cb; c < numberValidComponents; c++)
      {
        const ColourComponent compID = ColourComponent(c);
        std::copy_n(m_tempCbf[c].data(), uiQNumParts, pcCU->getCbf(compID) + uiPartOffset);
        std::copy_n(m_tempTransformSkipFlag[c].data(), uiQNumParts, pcCU->getTransformSkip(compID) + uiPartOffset);
        std::copy_n(m_tempCrossComponentAlpha[c].data(), uiQNumParts,
                    pcCU->getCrossComponentPredictionAlpha(compID) + uiPartOffset);
      }
      xSetReferenceScope(NO_REFERENCE_SCOPE);
    }

    if (tuRecurseWithPU.getSection() + 1 < tuRecurseWithPU.getSectionCount())
    {
      // In 4:4:4 the next PU predicts its chroma from this reconstruction, so the picture must
      // hold the winner and not the last trial.
      for (uint32_t c = COMPONENT_Cb; c < numberValidComponents; c++)
      {
        xCopyToPicture(*pcRecoYuv, ColourComponent(c), tuRecurseWithPU);
      }
    }
    pcCU->setIntraDirSubParts(CHANNEL_CHROMA, uiBestMode, uiPartOffset, uiDepthCU + uiInitTrDepth);
    // Adds to the luma distortion already stored in the CU.
    pcCU->getTotalDistortion() += uiBestDist;
  } while (tuRecurseWithPU.advance(tuRecurseCU));

  if (uiInitTrDepth != 0)
  {
    const uint32_t quarter = pcCU->getNumPartitions() >> 2;
    for (uint32_t c = COMPONENT_Cb; c < numberValidComponents; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      uint32_t combCbf = 0;
      for (uint32_t part = 0; part < 4; part++)
      {
        combCbf |= pcCU->getCbf(part * quarter, compID, 1);
      }
      if (combCbf != 0)
      {
        pcCU->bitwiseOrCbfPartRange(1, compID, 0, 4 * quarter);
      }
    }
  }
  xLoadCoder(uiDepthCU, CODER_STATE_CU_BEST);
}

// Walks the existing transform tree and makes no split decision itself; at each leaf it chooses
// between transform skip and cross-component prediction. The distortion is added to ruiDist, so
// the caller has to start it at zero.
void TEncSearch::xIntraChromaTreeRD(TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                                    LumaResidualStore& resiLuma, uint32_t& ruiDist, TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiTrDepth = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t numValid = validComponentCount(rTu.getChromaFormat());

  if (pcCU->getTransformIdx(uiAbsPartIdx) > uiTrDepth)
  {
    uint32_t uiSplitCbf[MAX_NUM_COMPONENT] = {};
    TComTUIterator child(rTu, false);
    do
    {
      xIntraChromaTreeRD(pcOrgYuv, pcPredYuv, pcResiYuv, resiLuma, ruiDist, child);
      for (uint32_t c = COMPONENT_Cb; c < numValid; c++)
      {
        // The children set their flags at the next depth. They are gathered per component and then
        // written as the bit of this depth: at depth 1 the mask is 1 << 1 = 2.
        uiSplitCbf[c] |= pcCU->getCbf(child.getTuAbsPartIdx(COMPONENT_Y), ColourComponent(c), uiTrDepth + 1);
      }
    } while (child.advance(rTu));
    for (uint32_t c = COMPONENT_Cb; c < numValid; c++)
    {
      if (uiSplitCbf[c] != 0)
      {
        pcCU->bitwiseOrCbfPartRange(1u << uiTrDepth, ColourComponent(c), uiAbsPartIdx, rTu.getPartIdxStep());
      }
    }
    return;
  }

  // Small luma blocks can share one chroma block, as four 4x4 luma blocks do in 4:2:0. It is coded
  // in one section only, and the others return without adding distortion.
  if (!rTu.ProcessComponentSection(COMPONENT_Cb))
  {
    return;
  }
  const uint32_t uiFullDepth = rTu.getTransformDepthTotal(COMPONENT_Y);
  const TComPPS& pps = *pcCU->getSlice()->getPPS();
  const uint32_t maxTransformSkipSize = 1u << pps.getPpsRangeExtension().getLog2MaxTransformSkipBlockSize();
  bool checkTransformSkip =
      pps.getUseTransformSkip() && maxTransformSkipSize >= rTu.getComponentRect(COMPONENT_Cb).width;
  // In the fast setting transform skip is tried for chroma only if the luma block is small enough
  // too and luma itself has chosen it.
  if (m_encCfg->getTransformSkipFast())
  {
    checkTransformSkip = checkTransformSkip && maxTransformSkipSize >= rTu.getComponentRect(COMPONENT_Y).width;
    if (checkTransformSkip)
    {
      // A chroma block that stands for four luma blocks looks at four consecutive partitions. From
      // index 8 these are 8 to 11, and a single one with transform skip is enough to keep the
      // trial.
      const uint32_t lumaParts = rTu.coversAllSections(COMPONENT_Cb) ? 1 : 4;
      uint32_t nbLumaSkip = 0;
      for (uint32_t idx = uiAbsPartIdx; idx < uiAbsPartIdx + lumaParts; idx++)
      {
        nbLumaSkip += pcCU->getTransformSkip(idx, COMPONENT_Y);
      }
      checkTransformSkip = nbLumaSkip > 0;
    }
  }

  // Only a block with more than one trial (transform skip or cross-component prediction) goes
  // back to the state before it.
  const bool severalTrials =
      checkTransformSkip || pps.getPpsRangeExtension().getCrossComponentPredictionEnabledFlag();
  for (uint32_t c = COMPONENT_Cb; c < numValid; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    if (severalTrials)
    {
      xStoreCoder(uiFullDepth, CODER_STATE_TU_START);
    }
    const TComRect& rect = rTu.getComponentRect(compID);
    // In 4:2:2 the chroma block is twice as high as wide. Transforms are square, so an 8x16 block
    // is coded as two 8x8 blocks, one above the other.
    const bool splitIntoSubTUs = rect.width != rect.height;
    TComTUIterator subTu(rTu, false, splitIntoSubTUs ? TU_VERTICAL_SPLIT : TU_NO_SPLIT, true, compID);
    const uint32_t partsPerSubTu = subTu.getComponentPartCount(compID);
    do
    {
      const uint32_t subTuAbsPartIdx = subTu.getTuAbsPartIdx(compID);
      // The prediction scales the luma residual, so it needs a luma block with coefficients, and
      // it is limited to chroma that takes over the luma mode.
      const bool checkCrossComponent = pcCU->getIntraDir(CHANNEL_CHROMA, subTuAbsPartIdx) == INTRA_DERIVED_CHROMA_IDX &&
                                       pps.getPpsRangeExtension().getCrossComponentPredictionEnabledFlag() &&
                                       pcCU->getCbf(subTuAbsPartIdx, COMPONENT_Y, uiTrDepth) != 0;
      const int crossModes = checkCrossComponent ? 2 : 1;
      const int skipModes = checkTransformSkip ? 2 : 1;
      // With both tools available there are 2 * 2 = 4 trials, numbered from 1. The plain one comes
      // first and is never ruled out below, so a valid result always exists.
      const int totalModes = crossModes * skipModes;
      double dSingleCost = MAX_DOUBLE;
      int bestModeId = 0;
      uint32_t singleDistC = 0;
      uint32_t singleCbfC = 0;
      int8_t bestAlpha = 0;
      uint32_t bestSkip = 0;
      int currModeId = 0;
      for (int skipMode = 0; skipMode < skipModes; skipMode++)
      {
        for (int crossMode = 0; crossMode < crossModes; crossMode++)
        {
          // Clears the weight left by the previous trial, so that a trial without cross-component
          // prediction is coded with zero.
          pcCU->setCrossComponentPredictionAlphaPartRange(0, compID, subTuAbsPartIdx, partsPerSubTu);
          pcCU->setTransformSkipPartRange(uint32_t(skipMode), compID, subTuAbsPartIdx, partsPerSubTu);
          currModeId++;
          const bool isOneMode = totalModes == 1;
          const bool isLastMode = currModeId == totalModes;
          // A lone trial passes 0, the first of several passes 1 and the later ones pass 2; four
          // trials give 1, 2, 2, 2.
          const int reuseMode = isOneMode ? 0 : (currModeId == 1 ? 1 : 2);
          uint32_t singleDistTmp = 0;
          xCodeIntraTuBlock(pcOrgYuv, pcPredYuv, pcResiYuv, resiLuma, crossMode != 0, singleDistTmp, compID, subTu,
                            reuseMode);
          const uint32_t singleCbfTmp = pcCU->getCbf(subTuAbsPartIdx, compID, uiTrDepth);
          double singleCostTmp = 0.0;
          // A zero weight repeats the trial without cross-component prediction, and transform skip
          // without coefficients has nothing to gain. Neither may win, so both get the maximum
          // cost, which fails the strict comparison.
          if ((crossMode == 1 && pcCU->getCrossComponentPredictionAlpha(subTuAbsPartIdx, compID) == 0) ||
              (skipMode == 1 && singleCbfTmp == 0))
          {
            singleCostTmp = MAX_DOUBLE;
          }
          else if (!isOneMode)
          {
            xResetBitCount();
            xWriteCoefficients(subTu, compID, false);
            singleCostTmp = xRdCost(xWrittenBits(), singleDistTmp);
          }
          if (singleCostTmp < dSingleCost)
          {
            dSingleCost = singleCostTmp;
            singleDistC = singleDistTmp;
            bestAlpha = crossMode != 0 ? pcCU->getCrossComponentPredictionAlpha(subTuAbsPartIdx, compID) : int8_t(0);
            bestSkip = uint32_t(skipMode);
            bestModeId = currModeId;
            singleCbfC = singleCbfTmp;
            // The last trial needs no copy, because its data is still in place if it wins.
            if (!isOneMode && !isLastMode)
            {
              xSaveIntraTuState(compID, subTu);
              xStoreCoder(uiFullDepth, CODER_STATE_TEMP_BEST);
            }
          }
          // The next trial has to start from the coder state before this block; after the last one
          // the state is left for the check below.
          if (!isOneMode && !isLastMode)
          {
            xLoadCoder(uiFullDepth, CODER_STATE_TU_START);
          }
        }
      }
      // True when an earlier trial than the last has won, for example number 2 of 4. Its samples,
      // coefficients and coder state were saved and now replace those of the last trial.
      if (bestModeId < totalModes)
      {
        xRestoreIntraTuState(compID, subTu);
        // The saved flag is a plain 0 or 1, so it is shifted back to the bit of this transform
        // depth.
        pcCU->setCbfPartRange(singleCbfC << uiTrDepth, compID, subTuAbsPartIdx, partsPerSubTu);
        xLoadCoder(uiFullDepth, CODER_STATE_TEMP_BEST);
      }
      // Both settings are written even if the last trial won, which makes the CU agree with the
      // chosen trial in every case.
      pcCU->setTransformSkipPartRange(bestSkip, compID, subTuAbsPartIdx, partsPerSubTu);
      pcCU->setCrossComponentPredictionAlphaPartRange(bestAlpha, compID, subTuAbsPartIdx, partsPerSubTu);
      ruiDist += singleDistC;
    } while (subTu.advance(rTu));

    if (splitIntoSubTUs)
    {
      combineSubTuCbfs(rTu, compID);
    }
  }
}

// Copies the chroma coefficients and reconstruction of the current trial from the per-layer
// buffers to the CU and pcRecoYuv. It descends by the same transform depths as xIntraChromaTreeRD,
// so it has to run before these or the buffers change.
void TEncSearch::xStoreIntraChromaResult(TComYuv* pcRecoYuv, TComTU& rTu)
{
  TComDataCU* pcCU = rTu.getCu();
  if (pcCU->getTransformIdx(rTu.getTuAbsPartIdx(COMPONENT_Y)) > rTu.getTransformDepth(COMPONENT_Y))
  {
    TComTUIterator child(rTu, false);
    do
    {
      xStoreIntraChromaResult(pcRecoYuv, child);
    } while (child.advance(rTu));
    return;
  }
  if (!rTu.ProcessComponentSection(COMPONENT_Cb))
  {
    return;
  }
  const uint32_t layer = xLayerOf(rTu);
  const TComRect& rectCb = rTu.getComponentRect(COMPONENT_Cb);
  const uint32_t count = rectCb.width * rectCb.height;
  // The layer buffers and the CU's coefficient arrays share one layout, so the same offset applies
  // to source and destination.
  const uint32_t offset = rTu.getCoeffOffset(COMPONENT_Cb);
  const uint32_t numValid = validComponentCount(rTu.getChromaFormat());
  for (uint32_t c = COMPONENT_Cb; c < numValid; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    std::copy_n(m_tempCoeffByLayer[c][layer].data() + offset, count, pcCU->getCoeff(compID) + offset);
    std::copy_n(m_tempArlCoeffByLayer[c][layer].data() + offset, count, pcCU->getArlCoeff(compID) + offset);
    m_tempYuvByLayer[layer].copyPartRegionComponent(compID, pcRecoYuv, rTu.getTuAbsPartIdx(COMPONENT_Cb), rectCb.width,
                                                    rectCb.height);
  }
}

// Codes the CU as raw samples for every component and leaves bits, distortion and cost in the CU.
// The distortion is entered as zero, so the cost comes from the bits alone.
void TEncSearch::searchPcm(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, TComYuv* pcResiYuv,
                           TComYuv* pcRecoYuv)
{
  const uint32_t uiDepth = pcCU->getDepth(0);
  const ChromaFormatIdc chFmt = pcCU->getChromaFormat();
  for (uint32_t c = 0; c < validComponentCount(chFmt); c++)
  {
    const ColourComponent compID = ColourComponent(c);
    const uint32_t width = pcCU->getWidth(0) >> componentScaleX(compID, chFmt);
    const uint32_t height = pcCU->getHeight(0) >> componentScaleY(compID, chFmt);
    xQuantisePcmSamples(pcCU, pcOrgYuv->getPlane(compID), pcCU->getPCMSample(compID), pcPredYuv->getPlane(compID),
                        pcResiYuv->getPlane(compID), pcRecoYuv->getPlane(compID), pcPredYuv->getStride(compID), width,
                        height, compID);
  }
  xResetBitCount();
  xWriteIntraHeader(pcCU, uiDepth, 0, true, false);
  // The count is read before the coder is reset to the state from which other modes of this depth
  // start.
  const uint32_t uiBits = xWrittenBits();
  xLoadCoder(uiDepth, CODER_STATE_CU_BEST);
  pcCU->getTotalBits() = uiBits;
  pcCU->getTotalDistortion() = 0;
  pcCU->getTotalCost() = xRdCost(uiBits, 0);
  pcCU->storeToCtu(uiDepth);
}

// Reduces samples to the PCM bit depth and expands them again for the reconstruction. With 8-bit
// video and 5-bit PCM the shift is 3: a sample of 173 is stored as 21 and reconstructed as 168.
void TEncSearch::xQuantisePcmSamples(TComDataCU* pcCU, const Sample* piOrg, Sample* piPCM, Sample* piPred,
                                     Sample* piResi, Sample* piReco, uint32_t uiStride, uint32_t uiWidth,
                                     uint32_t uiHeight, ColourComponent compID)
{
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const ChannelKind chType = toChannelKind(compID);
  TComPicYuv* picRec = pcCU->getPic()->getReconstructionYuv();
  Sample* pRecoPic = picRec->getPartOrigin(compID, static_cast<int>(pcCU->getCtuRsAddr()),
                                           static_cast<int>(pcCU->getZorderIdxInCtu()));
  const uint32_t uiReconStride = static_cast<uint32_t>(picRec->getStride(compID));
  const int pcmShiftRight = sps.getBitDepth(chType) - sps.getPCMBitDepth(chType);
  // A PCM depth above the sample depth would give a negative shift, which C++ leaves undefined.
  TCOM_ASSERT(pcmShiftRight >= 0);
  for (uint32_t y = 0; y < uiHeight; y++)
  {
    for (uint32_t x = 0; x < uiWidth; x++)
    {
      // The original, prediction, residual and reconstruction buffers are all addressed with one
      // stride and must share it. The PCM samples are packed without gaps by the block width, and
      // the picture has its own stride.
      const uint32_t pos = y * uiStride + x;
      // PCM uses no prediction, so prediction and residual are cleared and hold nothing from an
      // earlier mode.
      piPred[pos] = 0;
      piResi[pos] = 0;
      const Sample pcm = static_cast<Sample>(piOrg[pos] >> pcmShiftRight);
      piPCM[y * uiWidth + x] = pcm;
      piReco[pos] = static_cast<Sample>(pcm << pcmShiftRight);
      // The picture is updated directly as well, so blocks that predict from it find the PCM
      // reconstruction.
      pRecoPic[y * uiReconStride + x] = piReco[pos];
    }
  }
}
