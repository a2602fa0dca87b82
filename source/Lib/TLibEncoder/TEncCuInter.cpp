// The inter mode trials of the CU encoder (merge and skip, one partition shape with motion
// search), the choice of asymmetric shapes and the reconstruction-level statistics of inter CTUs.
#include "TEncCu.h"

#include "TEncCfg.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComYuv.h"

#include <cstdlib>

namespace
{
constexpr int AQS_ESCAPE_SCALE = 128; // reconstruction level per unit of an escape magnitude

// Sum of |mvd| components of partition 0 over the lists that have references.
int absMvdSum(const TComDataCU& cu)
{
  int sum = 0;
  for (const RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    // A list without references has no motion vector difference to count.
    if (cu.getSlice()->getNumRefIdx(list) > 0)
    {
      const TComMotionVector& mvd = cu.getCUMvField(list).getMvd(0);
      sum += std::abs(mvd.getHor()) + std::abs(mvd.getVer());
    }
  }
  return sum;
}
} // namespace

void TEncCu::xMarkInterTrial(TComDataCU* cu, PartitionSize partSize) const
{
  const uint32_t depth = cu->getDepth(0);
  cu->setPartSizeSubParts(partSize, 0, depth);
  cu->setPredModeSubParts(MODE_INTER, 0, depth);
  // A lossless CU is not quantised, so a chroma QP adjustment has no use there.
  cu->setChromaQpAdjSubParts(uint8_t(cu->getCUTransquantBypass(0) ? 0 : m_chromaQpAdjIdxPlus1), 0, depth);
}

// Tries each merge candidate with its residual in pass 0 and without it in pass 1. Between the
// passes it decides on early skip, which lets xDecideCU drop the remaining modes.
void TEncCu::xTryMerge2Nx2N(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, bool& earlySkip)
{
  TCOM_ASSERT(rpcTempCU->getSlice()->getSliceType() != I_SLICE);
  if (m_fastDeltaQP)
  {
    return;
  }
  const uint32_t depth = rpcTempCU->getDepth(0);
  rpcTempCU->setPartSizeSubParts(SIZE_2Nx2N, 0, depth);
  // Two entries per candidate, one for each reference list: candidate 2 uses entries 4 and 5.
  TComMvAndRef candidates[2 * MRG_MAX_NUM_CANDS];
  uint8_t interDirs[MRG_MAX_NUM_CANDS] = {};
  int numCandidates = 0;
  rpcTempCU->buildMergeCandidates(0, 0, candidates, interDirs, numCandidates);
  bool noResidual[MRG_MAX_NUM_CANDS] = {};
  bool predictionKept[MRG_MAX_NUM_CANDS] = {};

  const bool lossless =
      rpcTempCU->getSlice()->getPPS()->getTransquantBypassEnabledFlag() && rpcTempCU->getCUTransquantBypass(0);
  // A lossless CU gets only the pass with residual.
  const uint32_t numPasses = lossless ? 1 : 2;
  bool bestIsSkip = false;
  for (uint32_t pass = 0; pass < numPasses; pass++)
  {
    const bool skipResidual = pass == 1;
    for (int c = 0; c < numCandidates; c++)
    {
      // A candidate whose residual came out as zero has already been tried in its skip form, so
      // pass 1 leaves it out. Once the best CU has no residual (FDM), pass 0 stops trying
      // residuals, but pass 1 still visits the candidates it passed over.
      if ((skipResidual && noResidual[c]) || (!skipResidual && bestIsSkip))
      {
        continue;
      }
      xMarkInterTrial(rpcTempCU, SIZE_2Nx2N);
      rpcTempCU->setMergeFlagForPu(true, 0, depth, 0);
      rpcTempCU->setMergeIndexForPu(uint32_t(c), 0, depth, 0);
      rpcTempCU->setInterDirForPu(interDirs[c], 0, depth, 0);
      rpcTempCU->getCUMvField(REF_PIC_LIST_0).setMvAndRefForPu(candidates[2 * c], SIZE_2Nx2N, 0, 0);
      rpcTempCU->getCUMvField(REF_PIC_LIST_1).setMvAndRefForPu(candidates[2 * c + 1], SIZE_2Nx2N, 0, 0);

      TComYuv* pred = m_predYuvTempByDepth[depth];
      const uint32_t width = rpcTempCU->getWidth(0);
      const uint32_t height = rpcTempCU->getHeight(0);
      // Motion compensation is reused from pass 0 where it was kept. Candidates that pass 0 passed
      // over have no stored prediction and are predicted here for the first time.
      if (predictionKept[c])
      {
        m_mergePredByCandidate[c].copyPartRegion(pred, 0, width, height);
      }
      else
      {
        m_predSearch->predictInter(rpcTempCU, pred, REF_PIC_LIST_BOTH, -1);
      }
      m_predSearch->codeInterResidualRD(rpcTempCU, m_origYuvByDepth[depth], pred, m_resiYuvTempByDepth[depth],
                                        m_resiYuvBestByDepth[depth], m_recoYuvTempByDepth[depth], skipResidual);
      if (!skipResidual && !rpcTempCU->hasRootCbf(0))
      {
        noResidual[c] = true;
      }
      else if (!skipResidual && numPasses == 2)
      {
        // Kept for the skip pass, which tries the same motion without residual.
        pred->copyPartRegion(&m_mergePredByCandidate[c], 0, width, height);
        predictionKept[c] = true;
      }
      // Read before xKeepBetterCU, which may exchange the two CUs; afterwards rpcTempCU can be the
      // former best, with another QP or bypass flag.
      const int qp = rpcTempCU->getQP(0);
      const bool bypass = rpcTempCU->getCUTransquantBypass(0);
      xAccountDeltaQP(rpcTempCU);
      xKeepBetterCU(rpcBestCU, rpcTempCU, depth);
      rpcTempCU->resetForEstimation(depth, qp, bypass);
      if (m_encCfg->getFDM() && !bestIsSkip)
      {
        bestIsSkip = !rpcBestCU->hasRootCbf(0);
      }
    }

    // Early skip detection looks at the best CU after the residual pass. Without residual, a merge
    // CU qualifies at once, and any other CU only if its motion vector differences are all zero
    // and the search method is not the selective one.
    if (pass == 0 && m_encCfg->getESD() && !rpcBestCU->hasRootCbf(0))
    {
      if (rpcBestCU->getMergeFlag(0))
      {
        earlySkip = true;
      }
      else if (m_encCfg->getMotionEstimationSearchMethod() != MESEARCH_SELECTIVE && absMvdSum(*rpcBestCU) == 0)
      {
        earlySkip = true;
      }
    }
  }
}

// One trial of a partition shape: motion search, residual coding, cost, comparison. The caller
// must reset the temporary CU afterwards, since it then holds the trial or the beaten best.
void TEncCu::xTryInter(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, PartitionSize partSize, bool useMerge)
{
  // Fast delta QP keeps only 2Nx2N, and only up to the size limit.
  if (m_fastDeltaQP && (partSize != SIZE_2Nx2N || int(rpcTempCU->getWidth(0)) > xFastDeltaQpSize(rpcTempCU)))
  {
    return;
  }
  const uint32_t depth = rpcTempCU->getDepth(0);
  xMarkInterTrial(rpcTempCU, partSize);
  TComYuv* orig = m_origYuvByDepth[depth];
  TComYuv* pred = m_predYuvTempByDepth[depth];
  TComYuv* resi = m_resiYuvTempByDepth[depth];
  TComYuv* reco = m_recoYuvTempByDepth[depth];
  m_predSearch->searchInterPrediction(rpcTempCU, orig, pred, useMerge);
  m_predSearch->codeInterResidualRD(rpcTempCU, orig, pred, resi, m_resiYuvBestByDepth[depth], reco, false);
  rpcTempCU->getTotalCost() = xRdCost(rpcTempCU->getTotalBits(), rpcTempCU->getTotalDistortion());
  xAccountDeltaQP(rpcTempCU);
  xKeepBetterCU(rpcBestCU, rpcTempCU, depth);
}

void TEncCu::xTryFirstInterModes(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool lossless,
                                 bool& earlySkip, bool& doNotBlock)
{
  // With early skip detection 2Nx2N has to run before merge, because the merge trial checks the
  // motion vector differences of the best CU so far. Without it merge goes first.
  if (m_encCfg->getESD())
  {
    xTryInter(rpcBestCU, rpcTempCU, SIZE_2Nx2N, false);
    rpcTempCU->resetForEstimation(depth, qp, lossless);
  }
  xTryMerge2Nx2N(rpcBestCU, rpcTempCU, earlySkip);
  rpcTempCU->resetForEstimation(depth, qp, lossless);
  if (!m_encCfg->getESD())
  {
    xTryInter(rpcBestCU, rpcTempCU, SIZE_2Nx2N, false);
    rpcTempCU->resetForEstimation(depth, qp, lossless);
    if (m_encCfg->getCFM())
    {
      // Evaluated anew for each QP, so the value after the last one decides whether
      // xTryMoreInterShapes runs its shapes.
      doNotBlock = rpcBestCU->hasRootCbf(0);
    }
  }
}

void TEncCu::xTryMoreInterShapes(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth, int qp, bool lossless,
                                 PartitionSize parentPartSize, bool& doNotBlock)
{
  // Each shape runs while the shapes before it left a residual (CBF fast mode).
  const auto tryShape = [&](PartitionSize partSize, bool useMerge)
  {
    if (!doNotBlock)
    {
      return;
    }
    xTryInter(rpcBestCU, rpcTempCU, partSize, useMerge);
    rpcTempCU->resetForEstimation(depth, qp, lossless);
    // Only a shape that has just become the best can stop the rest; a shape that lost says nothing
    // about the residual of the best CU.
    if (m_encCfg->getCFM() && rpcBestCU->getPartitionSize(0) == partSize)
    {
      doNotBlock = rpcBestCU->hasRootCbf(0);
    }
  };
  const TComSPS& sps = *rpcTempCU->getSlice()->getSPS();
  const uint32_t deepest = uint32_t(sps.getLog2DiffMaxMinCodingBlockSize());
  // Inter NxN is limited to the smallest CU size and left out for 8x8 CUs, where it would need 4x4
  // prediction blocks. Above the smallest size, the split covers the same partitioning.
  if (!(rpcBestCU->getWidth(0) == 8 && rpcBestCU->getHeight(0) == 8) && depth == deepest && doNotBlock)
  {
    xTryInter(rpcBestCU, rpcTempCU, SIZE_NxN, false);
    rpcTempCU->resetForEstimation(depth, qp, lossless);
  }
  tryShape(SIZE_Nx2N, false);
  tryShape(SIZE_2NxN, false);
  if (sps.getUseAMP() && depth < deepest)
  {
    bool horizontal = false;
    bool vertical = false;
    bool horizontalMerge = false;
    bool verticalMerge = false;
    // Comes after the symmetric shapes because the choice depends on which of them is the best
    // now.
    xSelectAmpModes(rpcBestCU, parentPartSize, horizontal, vertical, horizontalMerge, verticalMerge);
    if (horizontal || horizontalMerge)
    {
      // useMerge is true only when the shape was selected for merge alone; if the plain flag is
      // set as well, the plain trial takes precedence.
      tryShape(SIZE_2NxnU, !horizontal);
      tryShape(SIZE_2NxnD, !horizontal);
    }
    if (vertical || verticalMerge)
    {
      tryShape(SIZE_nLx2N, !vertical);
      tryShape(SIZE_nRx2N, !vertical);
    }
  }
}

// Derives the flags from the best shape so far and the parent's shape. The merge flags are
// selected more generously than the plain ones.
void TEncCu::xSelectAmpModes(const TComDataCU* bestCU, PartitionSize parentPartSize, bool& horizontal, bool& vertical,
                             bool& horizontalMerge, bool& verticalMerge)
{
  horizontal = vertical = horizontalMerge = verticalMerge = false;
  const PartitionSize best = bestCU->getPartitionSize(0);
  if (best == SIZE_2NxN)
  {
    horizontal = true;
  }
  else if (best == SIZE_Nx2N)
  {
    // The asymmetric shapes follow the direction that won among the symmetric ones; a 2Nx2N winner
    // that is neither merged nor skipped gives no direction, so both are tried.
    vertical = true;
  }
  else if (best == SIZE_2Nx2N && !bestCU->getMergeFlag(0) && !bestCU->getSkipFlag(0))
  {
    horizontal = vertical = true;
  }

  if (parentPartSize == SIZE_2NxnU || parentPartSize == SIZE_2NxnD || parentPartSize == SIZE_nLx2N ||
      parentPartSize == SIZE_nRx2N)
  {
    horizontalMerge = verticalMerge = true;
  }
  // Without a parent shape to go by, the winning direction of this CU also selects merge.
  if (parentPartSize == NUMBER_OF_PART_SIZES)
  {
    horizontalMerge |= best == SIZE_2NxN;
    verticalMerge |= best == SIZE_Nx2N;
  }
  if (best == SIZE_2Nx2N && !bestCU->getSkipFlag(0))
  {
    horizontalMerge = verticalMerge = true;
  }
  // At width 64 only the merge variants remain. If 2NxN won in a 64x64 CU without a parent shape,
  // horizontal is cleared but horizontalMerge stays, so 2NxnU and 2NxnD run with useMerge set.
  if (bestCU->getWidth(0) == 64)
  {
    horizontal = vertical = false;
  }
}

void TEncCu::xCollectCtuStats(const TComDataCU* ctu)
{
  // Magnitudes 1..29 each, 30 and above together.
  double sums[AQS_LEVEL_RANGE + 1] = {};
  uint32_t counts[AQS_LEVEL_RANGE + 1] = {};
  const TComSPS& sps = *ctu->getSlice()->getSPS();
  // Side of the smallest partition: a 64 wide CTU with total depth 4 gives 64 >> 4 = 4, so 16
  // coefficients per partition.
  const uint32_t unitWidth = sps.getMaxCUWidth() >> sps.getMaxTotalCUDepth();
  const uint32_t coeffsPerUnit = unitWidth * unitWidth;
  const Coefficient* coeffs = ctu->getCoeff(COMPONENT_Y);
  const Coefficient* levels = ctu->getArlCoeff(COMPONENT_Y);
  for (uint32_t part = 0; part < ctu->getNumPartitions(); part++)
  {
    // The coded block flag is read at the partition's own transform depth, so blocks without
    // coefficients are left out.
    if (ctu->isInter(part) && ctu->getCbf(part, COMPONENT_Y, ctu->getTransformIdx(part)) != 0)
    {
      xCollectTuStats(coeffs, levels, coeffsPerUnit, sums, counts);
    }
    // Advances for skipped partitions too; otherwise the buffers would fall out of step with the
    // partition index.
    coeffs += coeffsPerUnit;
    levels += coeffsPerUnit;
  }
  double* sliceSums = m_trQuant->levelSums();
  int32_t* sliceCounts = m_trQuant->levelCounts();
  // Added to the totals held by the transform object, so they accumulate over CTUs. Index 0 is
  // left out because zero magnitudes are not counted.
  for (int u = 1; u <= AQS_LEVEL_RANGE; u++)
  {
    sliceSums[u] += sums[u];
    sliceCounts[u] += int32_t(counts[u]);
  }
}

// Sorts the coefficients by quantised magnitude and sums the finer reconstruction levels of each
// class, so that sum and count together give a class average.
void TEncCu::xCollectTuStats(const Coefficient* coeffs, const Coefficient* levels, uint32_t count, double* sums,
                             uint32_t* counts)
{
  for (uint32_t i = 0; i < count; i++)
  {
    const int magnitude = std::abs(coeffs[i]);
    if (magnitude == 0)
    {
      continue;
    }
    const int level = levels[i];
    if (magnitude < AQS_LEVEL_RANGE)
    {
      sums[magnitude] += level;
      counts[magnitude]++;
    }
    else
    {
      // The last class holds many magnitudes, so only the deviation from the nominal level is
      // summed. Magnitude 35 with level 4500 adds 4500 - 35 * 128 = 20.
      sums[AQS_LEVEL_RANGE] += level - magnitude * AQS_ESCAPE_SCALE;
      counts[AQS_LEVEL_RANGE]++;
    }
  }
}
