/*
 * Prepares a picture's slice for encoding and picks its QP and Lagrange multipliers. setUpSlice
 * derives the slice type, the depth in the GOP and a list of candidate QPs with their lambdas, and
 * starts from the first candidate. chooseSliceQP can then analyse the picture once per candidate
 * and keep the cheapest. Both hand lambdas on through setRdLambda, which keeps the cost functions,
 * the quantiser and the slice in step. create has to run before setUpSlice, which lends the
 * prediction and residual buffers to the picture.
 */
#include "TEncSlice.h"

#include "TEncCfg.h"
#include "TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int SLICE_MAX_QP = 51;

// Limits a QP to the range the luma bit depth allows: with an offset of 12, -15 becomes -12 and 54
// becomes 51.
int clipQp(int qp, int qpBdOffsetLuma)
{
  return std::max(-qpBdOffsetLuma, std::min(SLICE_MAX_QP, qp));
}
} // namespace

TEncSlice::~TEncSlice()
{
  destroy();
}

// Allocates only buffers that do not exist yet. A second call with another size therefore changes
// nothing unless destroy runs in between.
void TEncSlice::create(int width, int height, ChromaFormatIdc chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
                       uint32_t maxTotalCUDepth)
{
  for (std::unique_ptr<TComPicYuv>* buffer : {&m_apcPicYuvPred, &m_apcPicYuvResi})
  {
    if (*buffer == nullptr)
    {
      *buffer = std::make_unique<TComPicYuv>();
      (*buffer)->create(width, height, chromaFormat, int(maxCUWidth), int(maxCUHeight), int(maxTotalCUDepth));
    }
  }
}

// Can run repeatedly, as the destructor calls it too. The candidate lists end up empty and create
// does not size them, so they must be sized again before setUpSlice, which asserts their capacity.
void TEncSlice::destroy()
{
  for (std::unique_ptr<TComPicYuv>* buffer : {&m_apcPicYuvPred, &m_apcPicYuvResi})
  {
    if (*buffer != nullptr)
    {
      (*buffer)->destroy();
      buffer->reset();
    }
  }
  m_candLambdas.clear();
  m_candQpValues.clear();
  m_candQps.clear();
}

// Returns how many halvings of the GOP it takes to reach this picture, 0 for one on a GOP
// boundary.
int TEncSlice::xGopDepth(int poc, bool isField) const
{
  const int gopSize = m_encCfg->getGOPSize();
  // A field GOP of one frame has no structure to look into.
  const int period = isField ? gopSize / 2 : gopSize;
  // In field coding poc / 2 gives both fields of a frame the same position.
  const int p = period > 0 ? (isField ? poc / 2 : poc) % period : 0;
  int depth = 0;
  if (p != 0)
  {
    int step = gopSize;
    // Each round visits the midpoints left by the one before. In a GOP of 8, round one visits 4,
    // round two 2 and 6, round three 1, 3, 5 and 7, so POC 14 has p = 6 and depth 2. A position
    // that no round visits keeps the number of rounds as its depth.
    for (int i = gopSize / 2; i >= 1; i >>= 1)
    {
      bool found = false;
      for (int j = i; j < gopSize && !found; j += step)
      {
        found = j == p;
      }
      step >>= 1;
      depth++;
      if (found)
      {
        break;
      }
    }
    if (m_encCfg->getHarmonizeGopFirstFieldCoupleEnabled() && isField && poc % 2 == 1)
    {
      depth++;
    }
  }
  return depth;
}

// Computes lambda as factor * 2^((qp - 12) / 3), so it doubles every 3 QP steps before the depth
// scaling. qp may be fractional and is not clipped here.
double TEncSlice::xCandidateLambda(double qp, int gopId, int depth, SliceType sliceType, bool isField) const
{
  const GOPEntry entry = m_encCfg->getGOPEntry(gopId);
  const double t = qp - 12.0;
  int b = m_encCfg->getGOPSize() - 1;
  if (isField)
  {
    b /= 2;
  }
  // Longer GOPs lower the intra factor: a frame GOP of 8 gives b = 7 and a scale of 0.65. From b =
  // 10 on the scale stays at 0.5.
  const double lambdaScale = 1.0 - Clip3(0.0, 0.5, 0.05 * double(b));
  double factor = entry.m_qpFactor;
  if (sliceType == I_SLICE)
  {
    const double iqpFactor = m_encCfg->getIQPFactor();
    // A negative configured factor selects the computed one, as does a GOP entry that is itself of
    // type 'I'.
    factor = iqpFactor >= 0.0 && entry.m_sliceType != 'I' ? iqpFactor : 0.57 * lambdaScale;
  }
  double lambda = factor * std::pow(2.0, t / 3.0);
  if (depth > 0)
  {
    // The multiplier grows with QP: 2 up to QP 24, about 3.33 at QP 32, and 4 from QP 36.
    lambda *= Clip3(2.0, 4.0, t / 6.0);
  }
  if (!m_encCfg->getHadamardME() && sliceType != I_SLICE)
  {
    lambda *= 0.95;
  }
  return lambda;
}

// Fills slice 0 of the picture and returns it through rpcSlice. The order matters: the POC is set
// before the QP table is indexed with it, and the slice type is settled before QP, lambda and
// deblocking, which depend on it.
void TEncSlice::setUpSlice(TComPic* pic, int pocLast, int pocCurr, int gopId, TComSlice*& rpcSlice, bool isField)
{
  rpcSlice = pic->getSlice(0);
  TComSlice* slice = rpcSlice;
  forgetPictureAnalysis();
  slice->setSliceBits(0);
  slice->setPic(pic);
  slice->resetSliceState();
  slice->setPicOutputFlag(true);
  slice->setPOC(pocCurr);

  const int depth = xGopDepth(pocCurr, isField);

  TCOM_ASSERT(m_encCfg->getIntraPeriod() != 0);
  const uint32_t k = isField && m_encCfg->getDecodingRefreshType() != 3 ? 1 : 0;
  const bool periodicIntra = m_encCfg->startsIntraPeriod(pocCurr, k);
  const bool firstFieldOfIrap = isField && pocLast == 1 && m_encCfg->getEfficientFieldIRAPEnabled();
  // With efficient field IRAP enabled, the field at pocLast 1 is a B slice even where an intra
  // period starts.
  const SliceType sliceType =
      !firstFieldOfIrap && (pocLast == 0 || periodicIntra || m_encCfg->getGOPSize() == 0) ? I_SLICE : B_SLICE;
  slice->setSliceType(sliceType);

  const GOPEntry entry = m_encCfg->getGOPEntry(gopId);
  // The GOP check lets the second field of the first frame stand where the intra picture of
  // frames does: in the lowest sub-layer, a reference for the first group.
  const bool secondFieldOfFirstFrame = isField && pocLast == 1;
  slice->setTemporalLayerNonReferenceFlag(pocLast != 0 && !secondFieldOfFirstFrame && !entry.m_isReference);
  slice->setReferenced(true);

  const TComSPS& sps = *slice->getSPS();
  const TComPPS& pps = *slice->getPPS();
  const int qpBdOffsetLuma = sps.getQpBDOffset(CHANNEL_LUMA);
  double qp = double(m_encCfg->getQP());
  if (sliceType != I_SLICE)
  {
    // At the lowest QP with transform bypass enabled and no delta QP, the GOP offset is left out,
    // since it would move the slice off that QP.
    const bool losslessAtLowestQp =
        m_encCfg->getMaxDeltaQP() == 0 && qp == -qpBdOffsetLuma && pps.getTransquantBypassEnabledFlag();
    if (!losslessAtLowestQp)
    {
      qp += entry.m_qpOffset;
    }
  }
  if (m_encCfg->getDQPs() != nullptr)
  {
    // Indexed by POC, so the table must have an entry for each picture coded.
    qp += m_encCfg->getDQPs()[slice->getPOC()];
  }
  if (m_encCfg->getCostMode() == COST_LOSSLESS_CODING)
  {
    qp = 0.0;
    // This changes the configuration itself. It must precede the candidate count, which drops to
    // one, and it also makes chooseSliceQP return at once.
    m_encCfg->setDeltaQpRD(0);
  }

  const uint32_t numCandidates = 2 * m_encCfg->getDeltaQpRD() + 1;
  TCOM_ASSERT(numCandidates <= m_candQps.size());
  for (uint32_t cand = 0; cand < numCandidates; cand++)
  {
    // q, q - 1, q + 1, q - 2, q + 2, ...
    const double sign = (cand & 1) != 0 ? -1.0 : 1.0;
    const double candQp = qp + sign * double((cand + 1) >> 1);
    // Lambda comes from the unrounded QP, while the QP stored below is rounded and clipped.
    m_candLambdas[cand] = xCandidateLambda(candQp, gopId, depth, sliceType, isField);
    m_candQpValues[cand] = candQp;
    m_candQps[cand] = clipQp(int(std::floor(candQp + 0.5)), qpBdOffsetLuma);
  }

  double lambda = m_candLambdas[0];
  int sliceQp = m_candQps[0];
  const int tid = entry.m_temporalId;
  const std::vector<double>& intraModifiers = m_encCfg->getIntraLambdaModifiers();
  if (sliceType == I_SLICE && !intraModifiers.empty())
  {
    // A temporal layer beyond the end of the list uses the last modifier: layer 3 with two entries
    // takes entry 1.
    lambda *= intraModifiers[std::min<size_t>(size_t(tid), intraModifiers.size() - 1)];
  }
  else
  {
    lambda *= m_encCfg->getLambdaModifier(tid);
  }
  setRdLambda(slice, lambda, sliceQp);

  if (m_encCfg->getRecalculateQPAccordingToLambda())
  {
    // Maps the modified lambda back to a QP: 100 gives 4.2005 * 4.605 + 13.7122 = 33.06, hence 33.
    // Lambda must be positive for the logarithm.
    sliceQp = clipQp(int(std::floor(4.2005 * std::log(lambda) + 13.7122 + 0.5)), qpBdOffsetLuma);
  }

  slice->setSliceQp(sliceQp);
  slice->setSliceQpBase(sliceQp);
  slice->setSliceQpDelta(0);
  slice->setSliceChromaQpDelta(COMPONENT_Cb, 0);
  slice->setSliceChromaQpDelta(COMPONENT_Cr, 0);
  slice->setUseChromaQpAdj(pps.getPpsRangeExtension().getChromaQpOffsetListLen() > 0);
  slice->setNumRefIdx(REF_PIC_LIST_0, entry.m_numRefPicsActive);
  slice->setNumRefIdx(REF_PIC_LIST_1, entry.m_numRefPicsActive);

  if (m_encCfg->getDeblockingFilterMetric())
  {
    slice->setDeblockingFilterOverrideFlag(true);
    slice->setDeblockingFilterDisable(false);
    slice->setDeblockingFilterBetaOffsetDiv2(0);
    slice->setDeblockingFilterTcOffsetDiv2(0);
  }
  else if (pps.getDeblockingFilterControlPresentFlag())
  {
    slice->setDeblockingFilterOverrideFlag(pps.getDeblockingFilterOverrideEnabledFlag());
    slice->setDeblockingFilterDisable(pps.getPPSDeblockingFilterDisabledFlag());
    if (!slice->getDeblockingFilterDisable())
    {
      const bool withGopOffsets = slice->getDeblockingFilterOverrideFlag() && sliceType != I_SLICE;
      slice->setDeblockingFilterBetaOffsetDiv2((withGopOffsets ? entry.m_betaOffsetDiv2 : 0) +
                                               m_encCfg->getLoopFilterBetaOffsetDiv2());
      slice->setDeblockingFilterTcOffsetDiv2((withGopOffsets ? entry.m_tcOffsetDiv2 : 0) +
                                             m_encCfg->getLoopFilterTcOffsetDiv2());
    }
  }
  else
  {
    slice->setDeblockingFilterOverrideFlag(false);
    slice->setDeblockingFilterDisable(false);
    slice->setDeblockingFilterBetaOffsetDiv2(0);
    slice->setDeblockingFilterTcOffsetDiv2(0);
  }

  slice->setDepth(depth);
  const uint32_t tLayer = sliceType == I_SLICE || secondFieldOfFirstFrame ? 0 : uint32_t(entry.m_temporalId);
  pic->setTLayer(tLayer);
  slice->setTLayer(tLayer);

  TCOM_ASSERT(m_apcPicYuvPred);
  TCOM_ASSERT(m_apcPicYuvResi);
  // The picture only borrows these buffers. This object keeps ownership, so the picture must not
  // use them after destroy.
  pic->setPredictionYuv(m_apcPicYuvPred.get());
  pic->setResidualYuv(m_apcPicYuvResi.get());

  slice->setSliceMode(m_encCfg->getSliceMode());
  slice->setSliceArgument(uint32_t(m_encCfg->getSliceArgument()));
  slice->setSliceSegmentMode(m_encCfg->getSliceSegmentMode());
  slice->setSliceSegmentArgument(uint32_t(m_encCfg->getSliceSegmentArgument()));
  slice->setMaxNumMergeCand(m_encCfg->getMaxNumMergeCand());
}

// Distributes one luma lambda to the cost functions, the quantiser and the slice. Chroma lambdas
// are derived from the gap between luma and chroma QP, so qp has to be the one that belongs to
// lambda.
void TEncSlice::setRdLambda(TComSlice* slice, double lambda, int qp)
{
  const TComSPS& sps = *slice->getSPS();
  const TComPPS& pps = *slice->getPPS();
  const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
  m_rdCost->setLagrangeMultiplier(lambda, bitDepths);

  double lambdas[MAX_NUM_COMPONENT] = {lambda, lambda, lambda};
  for (ColourComponent comp : {COMPONENT_Cb, COMPONENT_Cr})
  {
    const int offset = pps.getQpOffset(comp) + slice->getSliceChromaQpDelta(comp);
    const int v = qp + offset;
    // A negative sum cannot index the table, so it falls back to the luma QP and a weight of 1;
    // large sums stop at the last entry.
    const int chromaQp =
        v < 0 ? qp : g_aucChromaQpMapping[sps.getChromaFormatIdc()][std::min(v, CHROMA_QP_MAPPING_SIZE - 1)];
    // A chroma QP 3 below luma gives a weight of 2: chroma distortion counts double and the chroma
    // lambda is halved.
    const double weight = std::pow(2.0, double(qp - chromaQp) / 3.0);
    m_rdCost->setDistortionWeight(comp, weight);
    lambdas[comp] = lambda / weight;
  }
  m_trQuant->setComponentLambdas(lambdas);
  slice->setLambdas(lambdas);
}

// Relies on the candidates setUpSlice stored. Dependent slice segments are left as they are.
void TEncSlice::chooseSliceQP(TComPic* pic)
{
  const uint32_t deltaQpRd = m_encCfg->getDeltaQpRD();
  if (deltaQpRd == 0)
  {
    return;
  }
  TComSlice* slice = pic->getSlice(m_sliceIdx);
  if (slice->getDependentSliceSegmentFlag())
  {
    return;
  }
  if (slice->getSliceMode() == FIXED_NUMBER_OF_BYTES)
  {
    std::printf("\nUnable to optimise Slice-level QP if Slice Mode is set to FIXED_NUMBER_OF_BYTES\n");
    std::exit(EXIT_FAILURE);
  }

  // One lambda, taken from the first candidate, judges all trials so that their costs are
  // comparable. QP 30 gives 0.68 * 64 = 43.52, doubled to 87.04 for a B slice in a GOP longer than
  // 1.
  double frameLambda = 0.68 * std::pow(2.0, double(m_candQps[0] - 12) / 3.0);
  if (slice->getSliceType() == B_SLICE && m_encCfg->getGOPSize() > 1)
  {
    frameLambda *= 2.0;
  }
  m_rdCost->setFrameLambda(frameLambda);

  auto applyCandidate = [&](uint32_t cand)
  {
    slice->setSliceQp(m_candQps[cand]);
    slice->setSliceQpBase(m_candQps[cand]);
    setRdLambda(slice, m_candLambdas[cand], m_candQps[cand]);
  };
  double bestCost = MAX_DOUBLE;
  uint32_t best = 0;
  for (uint32_t cand = 0; cand < 2 * deltaQpRd + 1; cand++)
  {
    applyCandidate(cand);
    decideSlice(pic, true, m_encCfg->getFastDeltaQP());
    const double distortion = double(m_picDistortion);
    const double bits = double(m_picTotalBits);
    const double cost = m_rdCost->getCostMode() == COST_STANDARD_LOSSY ? distortion + frameLambda * bits
                                                                       : distortion / frameLambda + bits;
    // On a tie the earlier candidate stays, which is never further from the starting QP.
    if (cost < bestCost)
    {
      bestCost = cost;
      best = cand;
    }
  }
  // The last trial leaves its own QP and lambdas set, so the winner's are applied again.
  applyCandidate(best);
}

// Scales the motion search range with the POC distance to each reference. The GOP size is the
// divisor and must not be 0.
void TEncSlice::setAdaptiveSearchRanges(TComSlice* slice)
{
  const int gopSize = m_encCfg->getGOPSize();
  const int searchRange = m_encCfg->getSearchRange();
  const int numLists = slice->isInterP() ? 1 : 2;
  for (int list = 0; list < numLists; list++)
  {
    const RefPicList refList = RefPicList(list);
    for (int refIdx = 0; refIdx < slice->getNumRefIdx(refList); refIdx++)
    {
      TCOM_ASSERT(list < NUM_REF_PIC_LIST_01 && refIdx < MAX_NUM_REF * 2 + 1);
      const int distance = std::abs(slice->getPOC() - slice->getRefPOC(refList, refIdx));
      // Adding half the GOP size rounds to nearest. With range 64 and GOP 8, distance 3 gives (192
      // + 4) / 8 = 24, and distances from 8 up are held at 64.
      const int range =
          Clip3(m_encCfg->getMinSearchWindow(), searchRange, (searchRange * distance + gopSize / 2) / gopSize);
      m_predSearch->setAdaptiveSearchRange(list, refIdx, range);
    }
  }
}

// Replaces QP and lambda of slice 0 together. qp is not clipped here, so the caller must pass one
// in range.
void TEncSlice::resetSliceQp(TComPic* pic, int qp, double lambda)
{
  TComSlice* slice = pic->getSlice(0);
  slice->setSliceQp(qp);
  slice->setSliceQpBase(qp);
  setRdLambda(slice, lambda, qp);
}
