// The CTU and CU decision recursion with the call points of the learned intra shortcut.
#include "TEncCu.h"

#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TEncSvmFeatureDump.h"
#include "TEncSvmFeatures.h"
#include "TEncSvmState.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPPSRExt.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComYuv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Raw bits of a CU sent as samples (the bound of the PCM check).
uint32_t rawBitsOf(const TComSPS& sps, uint32_t width, uint32_t height)
{
  const uint32_t luma = uint32_t(sps.getBitDepth(CHANNEL_LUMA));
  const uint32_t chroma = uint32_t(sps.getBitDepth(CHANNEL_CHROMA));
  const uint32_t samples = width * height;
  switch (sps.getChromaFormatIdc())
  {
  case CHROMA_400: return samples * luma;
  // Each chroma plane has a quarter of the luma samples, so the two together add half a chroma
  // sample per luma sample. An 8x8 CU at 8 bits gives 64 * (16 + 8) / 2 = 768 bits.
  case CHROMA_420: return samples * (2 * luma + chroma) / 2;
  case CHROMA_422: return samples * (luma + chroma);
  case CHROMA_444: return samples * (luma + 2 * chroma);
  default: std::fprintf(stderr, "ERROR: Unrecognised chroma format in getTotalSamples()\n"); std::exit(1);
  }
}

// Partition 0 has a coded block in some transform depth of a valid component.
bool anyCodedBlockAt0(const TComDataCU& cu)
{
  const uint32_t components = validComponentCount(cu.getChromaFormat());
  for (uint32_t c = 0; c < components; c++)
  {
    if (cu.getCbf(0, ColourComponent(c)) != 0)
    {
      return true;
    }
  }
  return false;
}

// Some partition of the CU has a coded block in a valid component.
bool anyCodedBlock(const TComDataCU& cu)
{
  const uint32_t components = validComponentCount(cu.getChromaFormat());
  for (uint32_t part = 0; part < cu.getNumPartitions(); part++)
  {
    for (uint32_t c = 0; c < components; c++)
    {
      if (cu.getCbf(part, ColourComponent(c)) != 0)
      {
        return true;
      }
    }
  }
  return false;
}
} // namespace

// Binds the depth 0 CUs, runs the recursion from there and hands the result to the optional
// consumers. The deeper CUs need no binding here, because xTryQuadSplit initialises them from
// their parent.
void TEncCu::decideCtu(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  m_bestCUByDepth[0]->resetForCtu(pic, ctu->getCtuRsAddr());
  m_tempCUByDepth[0]->resetForCtu(pic, ctu->getCtuRsAddr());
  m_codeChromaQpAdj = ctu->getSlice()->getUseChromaQpAdj();
  if (m_svmFastIntra || m_featureDump)
  {
    svmCtuFeatureStep(*ctu, m_encCfg->getSourceWidth());
  }
  if (m_featureDump)
  {
    m_featureDump->beginCtu();
  }
  // NUMBER_OF_PART_SIZES stands for "no parent shape". The slots are passed by reference, so when
  // the recursion exchanges best and temporary CU, slot 0 still names the winner that is read
  // below.
  xDecideCU(m_bestCUByDepth[0], m_tempCUByDepth[0], 0, NUMBER_OF_PART_SIZES);
  if (m_featureDump)
  {
    m_featureDump->writeCtu(*m_bestCUByDepth[0]);
  }
  if (m_svmFastIntra && isSvmTrainingPicture(g_svmCodingIndex))
  {
    svmWriteTrainingSamples(*m_bestCUByDepth[0]);
  }
  if (m_encCfg->getAdaptiveQpSelection() && !ctu->getSlice()->isIntra())
  {
    // Works on the CTU record, which the recursion has filled through storeToCtu by now. Intra
    // slices have no inter blocks to count.
    xCollectCtuStats(ctu);
  }
}

// Decides one CU in a fixed order: the unsplit modes over the QP range, the bits of the split
// flag, then the four-way split, which recurses into this method. The winner ends in rpcBestCU, in
// the CTU record and in the picture. A CU across the picture edge gets no unsplit trial and can
// only be split.
void TEncCu::xDecideCU(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, PartitionSize parentPartSize)
{
  TComPic* pic = rpcBestCU->getPic();
  const TComSlice& slice = *rpcTempCU->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  m_origYuvByDepth[depth]->loadFromPicture(pic->getOriginalYuv(), int(rpcBestCU->getCtuRsAddr()),
                                           int(rpcBestCU->getZorderIdxInCtu()));

  const uint32_t width = rpcBestCU->getWidth(0);
  // True when the CU reaches past the right or bottom edge. In a picture 1080 lines high, a 64x64
  // CU at y = 1024 ends at 1088 and is a boundary CU, while its upper 32x32 sub-CUs end at 1056
  // and are decided normally.
  const bool boundary = rpcBestCU->getCUPelX() + width > uint32_t(sps.getPicWidthInLumaSamples()) ||
                        rpcBestCU->getCUPelY() + rpcBestCU->getHeight(0) > uint32_t(sps.getPicHeightInLumaSamples());
  if (m_svmFastIntra || m_featureDump)
  {
    // The features need the whole CU; a CU across the picture edge is only split.
    if (boundary)
    {
      // The flag is global and may still hold the value of an earlier CU. Left set, it would
      // suppress the split below, the one choice a boundary CU has.
      g_earlyTerminateCU = false;
    }
    else
    {
      svmCuFeatureStep(*rpcBestCU, depth);
    }
  }

  const int baseQp = xComputeAdaptiveQP(rpcBestCU, depth);
  int minQp = 0;
  int maxQp = 0;
  xQpRange(rpcTempCU, depth, false, baseQp, minQp, maxQp);
  // The lossless trial runs first, as an extra iteration below the lowest QP.
  const int lowestQp = minQp;
  // Example: a range of 30 to 32 becomes 29 to 32, where iteration 29 is the lossless trial and
  // runs with QP 30 (lowestQp). When bypass is forced, the range shrinks to that single iteration.
  const bool addLosslessTrial = pps.getTransquantBypassEnabledFlag();
  if (addLosslessTrial)
  {
    minQp--;
    if (m_encCfg->getCUTransquantBypassFlagForce())
    {
      maxQp = minQp;
    }
  }

  if (!boundary)
  {
    const bool interSlice = slice.getSliceType() != I_SLICE;
    xSetChromaQpAdjIdx(rpcTempCU);
    bool earlySkip = false;
    // True lets further inter shapes run; CBF fast mode clears it once the best CU has no
    // residual.
    bool doNotBlock = true;
    if (interSlice)
    {
      // Merge and 2Nx2N run for the whole QP range before any other mode. An early skip found at
      // one QP therefore cancels the complete second loop, with its remaining inter shapes, intra
      // and PCM trials.
      for (int qp = minQp; qp <= maxQp; qp++)
      {
        const bool lossless = addLosslessTrial && qp == minQp;
        const int trialQp = lossless ? lowestQp : qp;
        rpcTempCU->resetForEstimation(depth, trialQp, lossless);
        xTryFirstInterModes(rpcBestCU, rpcTempCU, depth, trialQp, lossless, earlySkip, doNotBlock);
      }
    }
    for (int qp = minQp; qp <= maxQp && !earlySkip; qp++)
    {
      const bool lossless = addLosslessTrial && qp == minQp;
      const int trialQp = lossless ? lowestQp : qp;
      rpcTempCU->resetForEstimation(depth, trialQp, lossless);
      if (interSlice)
      {
        xTryMoreInterShapes(rpcBestCU, rpcTempCU, depth, trialQp, lossless, parentPartSize, doNotBlock);
      }
      // In an inter slice, intra is worth a trial only if the best inter mode left a coded block
      // at partition 0; without one the prediction is taken as good enough.
      if (!interSlice || (!m_encCfg->getDisableIntraInInter() && anyCodedBlockAt0(*rpcBestCU)))
      {
        xTryIntraModes(rpcBestCU, rpcTempCU, depth, trialQp, lossless);
      }

      if (sps.getUsePCM() && width >= (1u << sps.getPCMLog2MinSize()) && width <= (1u << sps.getPCMLog2MaxSize()))
      {
        const uint32_t rawBits = rawBitsOf(sps, width, rpcBestCU->getHeight(0));
        // PCM can win only if the best mode needs more bits than the raw samples, or costs more
        // than those bits at zero distortion. The test also passes when no mode has been found
        // yet, as the cost is then MAX_DOUBLE.
        if (rpcBestCU->getTotalBits() > rawBits || rpcBestCU->getTotalCost() > xRdCost(rawBits, 0))
        {
          xTryPcm(rpcBestCU, rpcTempCU);
          rpcTempCU->resetForEstimation(depth, trialQp, lossless);
        }
      }
    }

    // The cost is still MAX_DOUBLE if the shortcut left out the unsplit trial and nothing else
    // produced a mode; there is then no CU to charge the flag to. Otherwise the flag is coded from
    // the state the best mode ended in, and the state is stored back so that the next CU continues
    // after the flag.
    if (rpcBestCU->getTotalCost() != MAX_DOUBLE)
    {
      xLoadGoOn(depth, CODER_STATE_CU_NEXT_BEST);
      xResetBitCount();
      m_entropyCoder->encodeSplitCuFlag(rpcBestCU, 0, depth, true);
      xAddWrittenBits(rpcBestCU);
      xStoreGoOn(depth, CODER_STATE_CU_NEXT_BEST);
    }
    if (m_featureDump && depth < uint32_t(sps.getLog2DiffMaxMinCodingBlockSize()))
    {
      // With the bits of split_cu_flag = 0: the cost the split is compared with.
      m_featureDump->recordUnsplitCost(depth, svmSlotOf(*rpcBestCU, depth), rpcBestCU->getTotalCost());
    }
  }

  // A lossless CU reconstructs to its source samples, so its PCM buffer can be filled straight
  // from the source block.
  if (rpcBestCU->getTotalCost() != MAX_DOUBLE && rpcBestCU->isLossless(0) && !rpcBestCU->getIPCMFlag(0))
  {
    xFillPcmBuffer(rpcBestCU, m_origYuvByDepth[depth]);
  }

  // Read before the sub-CUs overwrite the shortcut's state.
  const bool earlyTerminate = m_svmFastIntra && g_earlyTerminateCU;
  // With ECU on, a skipped best CU ends the quadtree here. The skip flag means nothing while no
  // mode has been found, and a boundary CU has to split, so both cases pass regardless.
  const bool subBranchAllowed =
      boundary || !m_encCfg->getECU() || rpcBestCU->getTotalCost() == MAX_DOUBLE || !rpcBestCU->getSkipFlag(0);
  const bool belowDeepest = depth < uint32_t(sps.getLog2DiffMaxMinCodingBlockSize());
  // Under fast delta QP only CUs wider than the limit are split, which complements the unsplit
  // trials that run up to that limit.
  if (!earlyTerminate && subBranchAllowed && belowDeepest &&
      (!m_fastDeltaQP || int(width) > xFastDeltaQpSize(rpcBestCU) || boundary))
  {
    int splitMinQp = 0;
    int splitMaxQp = 0;
    xQpRange(rpcTempCU, depth, true, baseQp, splitMinQp, splitMaxQp);
    for (int qp = splitMinQp; qp <= splitMaxQp; qp++)
    {
      xTryQuadSplit(rpcBestCU, rpcTempCU, depth, qp, boundary);
    }
  }

  // The sub-CUs have already written their own decisions and samples to the CTU record and the
  // picture. If the unsplit CU won, these two calls overwrite them, so that later CUs predict from
  // the final choice.
  rpcBestCU->storeToCtu(depth);
  xCopyRecoToPicture(pic, rpcBestCU->getCtuRsAddr(), rpcBestCU->getZorderIdxInCtu(), depth);
  if (!boundary)
  {
    // Every CU inside the picture must leave with a mode. The shortcut may skip the unsplit trial
    // only because xSplitOrNxNPossible, or a mode already found, assures an alternative.
    TCOM_ASSERT(rpcBestCU->getPartitionSize(0) != NUMBER_OF_PART_SIZES);
    TCOM_ASSERT(rpcBestCU->getPredictionMode(0) != NUMBER_OF_PREDICTION_MODES);
    TCOM_ASSERT(rpcBestCU->getTotalCost() != MAX_DOUBLE);
  }
}

// Runs a quick planar estimate first when the shortcut or the dump needs it, then 2Nx2N unless the
// verdict rules it out, then NxN at the smallest CU size. The temporary CU is reset after each
// trial, so the caller gets it back ready for the next one.
void TEncCu::xTryIntraModes(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool lossless)
{
  const TComSPS& sps = *rpcTempCU->getSlice()->getSPS();
  const uint32_t width = rpcTempCU->getWidth(0);
  // Where fast delta QP rules the unsplit intra check out, the shortcut has nothing to decide.
  const bool intraRuns = !m_fastDeltaQP || int(width) <= xFastDeltaQpSize(rpcTempCU);
  const bool shortcut = m_svmFastIntra && intraRuns;
  SvmVerdict verdict = SvmVerdict::Undecided;
  if (shortcut || (m_featureDump && intraRuns))
  {
    g_planarLumaDistortion = 0.0;
    const double planarCost = xQuickPlanarCost(rpcTempCU, depth);
    // The planar estimate used the temporary CU, so it is reset before the real trial.
    rpcTempCU->resetForEstimation(depth, qp, lossless);
    // In inter slices an inter or merge trial may already have left a mode.
    const bool otherModePossible =
        rpcBestCU->getTotalCost() != MAX_DOUBLE || xSplitOrNxNPossible(rpcTempCU, depth, false);
    const SvmVerdict offline = svmOfflineVerdict(depth, planarCost, otherModePossible);
    // With only the dump active the verdict is computed but not obeyed, so the recorded CUs still
    // get their full 2Nx2N trial.
    verdict = shortcut ? offline : SvmVerdict::Undecided;
    if (m_featureDump)
    {
      m_featureDump->recordCu(depth, svmSlotOf(*rpcTempCU, depth));
    }
  }
  const bool dumped = m_featureDump && intraRuns;
  if (verdict != SvmVerdict::SkipUnsplit)
  {
    xTryIntra(rpcBestCU, rpcTempCU, SIZE_2Nx2N);
    if (shortcut)
    {
      svmPostIntraStep(*rpcBestCU, depth, g_svmCodingIndex);
    }
    if (dumped)
    {
      m_featureDump->recordLumaCoded(depth, svmSlotOf(*rpcTempCU, depth), rpcBestCU->getCbf(0, COMPONENT_Y) != 0);
    }
    rpcTempCU->resetForEstimation(depth, qp, lossless);
  }
  const bool earlyTerminate = m_svmFastIntra && g_earlyTerminateCU;
  const bool deepest = depth == uint32_t(sps.getLog2DiffMaxMinCodingBlockSize());
  if (dumped && deepest)
  {
    // At the deepest depth the 2Nx2N result competes with NxN, which stands for the split.
    m_featureDump->recordUnsplitCost(depth, svmSlotOf(*rpcTempCU, depth), rpcBestCU->getTotalCost());
  }
  // NxN needs transform blocks smaller than the CU. An 8x8 CU with a 4x4 minimum transform passes
  // (8 > 4); with an 8x8 minimum it does not.
  if (!earlyTerminate && deepest && width > (1u << sps.getQuadtreeTULog2MinSize()))
  {
    const double bestBefore = rpcBestCU->getTotalCost();
    xTryIntra(rpcBestCU, rpcTempCU, SIZE_NxN);
    // Must come before the reset below, which clears the losing CU. If the best was 1000 and is
    // now 900, NxN cost 900; if it is still 1000, the NxN cost is read from the temporary CU.
    if (dumped)
    {
      // The loser of the comparison stays in the temp CU.
      const double nxnCost =
          rpcBestCU->getTotalCost() < bestBefore ? rpcBestCU->getTotalCost() : rpcTempCU->getTotalCost();
      m_featureDump->recordSplitCost(depth, svmSlotOf(*rpcTempCU, depth), nxnCost);
    }
    rpcTempCU->resetForEstimation(depth, qp, lossless);
  }
}

// Mirrors the size and depth conditions of the split in xDecideCU and of NxN in xTryIntraModes.
// Change them together: a wrong "true" here lets the shortcut skip a CU's last mode and trips the
// assertions at the end of xDecideCU.
bool TEncCu::xSplitOrNxNPossible(const TComDataCU* cu, uint32_t depth, bool boundary) const
{
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const uint32_t deepest = uint32_t(sps.getLog2DiffMaxMinCodingBlockSize());
  const int width = int(cu->getWidth(0));
  const bool fastDeltaQpLimits = m_fastDeltaQP && width > xFastDeltaQpSize(cu);
  if (depth < deepest)
  {
    return !m_fastDeltaQP || fastDeltaQpLimits || boundary;
  }
  return width > (1 << sps.getQuadtreeTULog2MinSize()) && !fastDeltaQpLimits;
}

// Builds the split candidate in the temporary CU from four recursively decided quadrants, adds the
// split flag and delta QP bits, and lets it compete with the best CU so far.
void TEncCu::xTryQuadSplit(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool boundary)
{
  const TComSlice& slice = *rpcTempCU->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  rpcTempCU->resetForEstimation(depth, qp, false);
  const uint32_t next = depth + 1;
  // References to the array slots, not copies of the pointers: exchanges made during the recursion
  // stay visible, and subBest is the winner after each call.
  TComDataCU*& subBest = m_bestCUByDepth[next];
  TComDataCU*& subTemp = m_tempCUByDepth[next];
  for (uint32_t p = 0; p < 4; p++)
  {
    subBest->initFromParentQuadrant(rpcTempCU, p, next, qp);
    subTemp->initFromParentQuadrant(rpcTempCU, p, next, qp);
    if (subBest->getCUPelX() < uint32_t(sps.getPicWidthInLumaSamples()) &&
        subBest->getCUPelY() < uint32_t(sps.getPicHeightInLumaSamples()))
    {
      // The first quadrant starts from the state in which this CU began; each later one continues
      // from where the previous quadrant ended.
      const CoderStateSlot from = p == 0 ? CODER_STATE_CU_BEST : CODER_STATE_CU_NEXT_BEST;
      m_rdCoderStates[next][CODER_STATE_CU_BEST]->copyStateFrom(*m_rdCoderStates[p == 0 ? depth : next][from]);
      // The shape of this CU's best inter mode guides the choice of asymmetric shapes in the
      // sub-CUs; without an inter mode they get "no parent shape".
      const PartitionSize childParent = rpcBestCU->getTotalCost() != MAX_DOUBLE && rpcBestCU->isInter(0)
                                            ? rpcBestCU->getPartitionSize(0)
                                            : NUMBER_OF_PART_SIZES;
      xDecideCU(subBest, subTemp, next, childParent);
      rpcTempCU->absorbQuadrant(subBest, p, next);
      xCopyRecoToParent(subBest->getNumPartitions() * p, next);
    }
    else
    {
      // A quadrant wholly outside the picture is stored and absorbed without a decision, so the
      // partition data stays complete. It leaves the coder state of the last decided quadrant in
      // place; quadrant 0 shares its corner with the parent and is inside.
      subBest->storeToCtu(next);
      rpcTempCU->absorbQuadrant(subBest, p, next);
    }
  }

  xLoadGoOn(next, CODER_STATE_CU_NEXT_BEST);
  // At the picture edge the split is implied and no flag is sent, so no bits are charged.
  if (!boundary)
  {
    xResetBitCount();
    m_entropyCoder->encodeSplitCuFlag(rpcTempCU, 0, depth, true);
    xAddWrittenBits(rpcTempCU);
  }
  rpcTempCU->getTotalCost() = xRdCost(rpcTempCU->getTotalBits(), rpcTempCU->getTotalDistortion());

  // The quantisation group is exactly this CU, so its sub-CUs share one cu_qp_delta, which is
  // charged here once for all four.
  if (depth == pps.getMaxCuDQPDepth() && pps.getUseDQP())
  {
    if (anyCodedBlock(*rpcTempCU))
    {
      xResetBitCount();
      m_entropyCoder->encodeCuQpDelta(rpcTempCU, 0);
      xAddWrittenBits(rpcTempCU);
      bool foundNonZeroCbf = false;
      // Partitions ahead of the first coded block are decoded before the delta is known, so they
      // must carry the predicted QP.
      rpcTempCU->assignQpUntilCodedBlock(rpcTempCU->predictQp(0), 0, depth, foundNonZeroCbf);
      TCOM_ASSERT(foundNonZeroCbf);
    }
    else
    {
      // Without a coded block no delta is sent, and the decoder uses the predicted QP.
      rpcTempCU->setQPSubParts(rpcTempCU->predictQp(0), 0, depth);
    }
  }
  xStoreGoOn(depth, CODER_STATE_TEMP_BEST);
  if (m_featureDump && !boundary)
  {
    m_featureDump->recordSplitCost(depth, svmSlotOf(*rpcTempCU, depth), rpcTempCU->getTotalCost());
  }

  if (rpcBestCU->getTotalCost() != MAX_DOUBLE)
  {
    // A slice or slice segment limited in bytes keeps at least its first CTU.
    const uint32_t ctuTsAddr = rpcBestCU->getPic()->getSymbolStore()->getCtuRsToTs(rpcBestCU->getCtuRsAddr());
    const uint32_t bestBits = rpcBestCU->getTotalBits();
    // The arguments are in bytes and the counters in bits. With a limit of 1500 bytes, 11800 bits
    // already in the slice and 300 for this CU make 12100 > 12000, so the limit is passed.
    const bool endOfSlice =
        slice.getSliceMode() == 2 && slice.getSliceBits() + bestBits > 8 * slice.getSliceArgument() &&
        ctuTsAddr != slice.getSliceCurStartCtuTsAddr() && ctuTsAddr != slice.getSliceSegmentCurStartCtuTsAddr();
    const bool endOfSegment = slice.getSliceSegmentMode() == 2 &&
                              slice.getSliceSegmentBits() + bestBits > 8 * slice.getSliceSegmentArgument() &&
                              ctuTsAddr != slice.getSliceSegmentCurStartCtuTsAddr();
    if (endOfSlice || endOfSegment)
    {
      // Makes the best CU lose the comparison below to the split candidate.
      rpcBestCU->getTotalCost() = MAX_DOUBLE;
    }
  }
  xKeepBetterCU(rpcBestCU, rpcTempCU, depth);
}

// Both bounds are inclusive. The later blocks override the earlier ones: rate control replaces any
// range by its own QP, and forced bypass reduces the split to a single pass.
void TEncCu::xQpRange(const TComDataCU* tempCU, uint32_t depth, bool forSplit, int baseQp, int& minQp, int& maxQp) const
{
  const TComSlice& slice = *tempCU->getSlice();
  const uint32_t maxDqpDepth = slice.getPPS()->getMaxCuDQPDepth();
  const int lowest = -slice.getSPS()->getQpBDOffset(CHANNEL_LUMA);
  if (!slice.getPPS()->getUseDQP())
  {
    // Without cu_qp_delta every CU decodes at the slice QP; the lossless cost modes leave it out
    // even with a delta QP range or adaptive QP configured.
    minQp = maxQp = slice.getSliceQp();
  }
  else if (forSplit ? depth == maxDqpDepth : depth <= maxDqpDepth)
  {
    // Only CUs at or above the quantisation-group depth may choose a QP; a split varies it only at
    // that depth, where the sub-CUs must share it. With base QP 50 and a maximum delta of 3 the
    // range is 47 to 51, cut off at the top.
    minQp = Clip3(lowest, 51, baseQp - m_encCfg->getMaxDeltaQP());
    maxQp = Clip3(lowest, 51, baseQp + m_encCfg->getMaxDeltaQP());
  }
  else if (forSplit && depth < maxDqpDepth)
  {
    // A split below the quantisation-group depth keeps the base QP for all its sub-CUs.
    minQp = maxQp = baseQp;
  }
  else
  {
    // Below the group depth the CU keeps the QP it was initialised with by its parent.
    minQp = maxQp = tempCU->getQP(0);
  }
  if (m_encCfg->getRateControl())
  {
    minQp = maxQp = m_rateControlQp;
  }
  if (forSplit && m_encCfg->getCUTransquantBypassFlagForce())
  {
    maxQp = minQp;
  }
}

void TEncCu::xSetChromaQpAdjIdx(const TComDataCU* cu)
{
  m_chromaQpAdjIdxPlus1 = 0;
  const TComSlice& slice = *cu->getSlice();
  if (!slice.getUseChromaQpAdj())
  {
    return;
  }
  const TComSPS& sps = *slice.getSPS();
  const TComPPSRExt& ext = slice.getPPS()->getPpsRangeExtension();
  // Log2 of the area that shares one index. With a minimum CU of 8 (log2 3), a depth difference of
  // 3 and an offset depth of 1 this is 3 + 2 = 5, so 32x32 areas.
  const int lg = sps.getLog2MinCodingBlockSize() +
                 std::max(0, sps.getLog2DiffMaxMinCodingBlockSize() - int(ext.getDiffCuChromaQpOffsetDepth()));
  // The index cycles along both axes, and 0 means no adjustment. With a list of 2 and 32x32 areas,
  // position (32, 32) gives (1 + 1) % 3 = 2, and (64, 32) gives 3 % 3 = 0.
  m_chromaQpAdjIdxPlus1 =
      int(((cu->getCUPelX() >> lg) + (cu->getCUPelY() >> lg)) % uint32_t(ext.getChromaQpOffsetListLen() + 1));
}

int TEncCu::xFastDeltaQpSize(const TComDataCU* cu) const
{
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const int maxHeight = int(sps.getMaxCUHeight());
  // The limit is 32, kept between the smallest and largest CU height: 64x64 CTUs with a depth
  // difference of 3 give 32, and 16x16 CTUs give 16.
  return Clip3(maxHeight >> sps.getLog2DiffMaxMinCodingBlockSize(), maxHeight, 32);
}
