// SAO parameter decision: per CTU the cheapest of new parameters (off, band or an edge class
// per luma and per chroma pair) and merging the left or above CTU, priced with the counting
// CABAC coder; costs are distortion / lambda + bits.
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicSym.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSbac.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// The order fixes the index k of the chroma trials: 0 is Cb and 1 is Cr.
constexpr ColourComponent kChromaComponents[] = {COMPONENT_Cb, COMPONENT_Cr};

// Largest coded offset magnitude (H.265 7.4.9.3.2).
int maxCodedOffset(int bitDepth)
{
  // Gives 7 for 8 bits, as (1 << 3) - 1, and 31 for 10 bits. Higher depths stay at 31.
  return (1 << (std::min(bitDepth, 10) - 5)) - 1;
}

// Squared errors grow by a factor of four per extra bit, so shifting by two per bit brings them to
// the 8-bit scale: 4 for 10-bit samples, 0 for 8-bit ones.
int distortionShift(int bitDepth)
{
  return 2 * (bitDepth - 8);
}

// Adding offset o to n samples whose differences d sum to S changes the squared error by n*o*o -
// 2*o*S, so no pass over the samples is needed. With n = 10, S = 30 and o = 3 this is 90 - 180 =
// -90; negative means an improvement.
int64_t offsetDistortion(int64_t count, int64_t offset, int64_t sum, int shift)
{
  return (count * offset * offset - sum * offset * 2) >> shift;
}
} // namespace

int roundOffsetToBitDepth(int bitDepth, double x)
{
  // At 8 bits the shift by bitDepth - 9 below would be negative, so this depth rounds directly:
  // 2.5 gives 3 and -2.5 gives -3. At 10 bits a mean of 2.5 arrives as 10, and (10 + 2) / 4 is
  // again 3.
  if (bitDepth < 9)
  {
    return int(x >= 0 ? x + 0.5 : x - 0.5);
  }
  const int half = 1 << (bitDepth - 9);
  const int step = 1 << (bitDepth - 8);
  return x > 0 ? (int(x) + half) / step : (int(x) - half) / step;
}

TEncSampleAdaptiveOffset::TEncSampleAdaptiveOffset() = default;

TEncSampleAdaptiveOffset::~TEncSampleAdaptiveOffset()
{
  destroyEncoderData();
}

// Needs m_numCtusInPic from the base class. It may be called again, but that also clears the
// disabled rates which xDecidePictureEnable takes from earlier pictures.
void TEncSampleAdaptiveOffset::createEncoderData(bool preDeblockStatistics)
{
  destroyEncoderData();
  for (int slot = 0; slot < SAO_CODER_SLOT_COUNT; slot++)
  {
    m_binCounters[slot] = std::make_unique<TEncBinCABACCounter>();
    m_rdCoderStates[slot] = std::make_unique<TEncSbac>();
    // The coder keeps a plain pointer to its counter, so both must live equally long;
    // destroyEncoderData releases the coder of a slot before its counter.
    m_rdCoderStates[slot]->setBinIf(m_binCounters[slot].get());
  }
  m_statistics.assign(size_t(m_numCtusInPic), SaoCtuStatistics());
  if (preDeblockStatistics)
  {
    m_preDeblockStatistics.assign(size_t(m_numCtusInPic), SaoCtuStatistics());
  }
  std::fill(&m_disabledRate[0][0], &m_disabledRate[0][0] + MAX_NUM_COMPONENT * SAO_MAX_GOP_DEPTH, 0.0);

  // Columns and rows at the right and bottom CTU edges left out after deblocking: the
  // deblocking of the next CTU may still change them. With the pre-deblocking statistics the
  // strips are as narrow as each type's neighbours allow.
  constexpr int preDeblockRight[2][SAO_TYPE_COUNT] = {{5, 4, 5, 5, 4}, {3, 2, 3, 3, 2}};
  constexpr int preDeblockBottom[2][SAO_TYPE_COUNT] = {{3, 4, 4, 4, 3}, {1, 2, 2, 2, 1}};
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const int kind = c == COMPONENT_Y ? 0 : 1;
    for (int t = 0; t < SAO_TYPE_COUNT; t++)
    {
      m_skipLinesRight[c][t] = preDeblockStatistics ? preDeblockRight[kind][t] : (kind == 0 ? 5 : 3);
      m_skipLinesBottom[c][t] = preDeblockStatistics ? preDeblockBottom[kind][t] : (kind == 0 ? 4 : 2);
    }
  }
}

void TEncSampleAdaptiveOffset::destroyEncoderData()
{
  for (int slot = 0; slot < SAO_CODER_SLOT_COUNT; slot++)
  {
    m_rdCoderStates[slot].reset();
    m_binCounters[slot].reset();
  }
  m_statistics.clear();
  m_preDeblockStatistics.clear();
}

// Must follow createEncoderData, which makes the slots, and precede decidePictureSao. The working
// coder is only borrowed and has to outlive the decision of the picture.
void TEncSampleAdaptiveOffset::initRdoCoder(TEncSbac* rdGoOnCoder, const TComSlice* slice)
{
  m_rdGoOnCoder = rdGoOnCoder;
  m_rdGoOnCoder->resetCodingState(slice);
  m_rdGoOnCoder->resetBitCount();
  xStore(SAO_CODER_PICTURE_START);
}

// Puts the working coder back to a saved state. Adaptive contexts change with every coded bin, so
// competing trials are comparable only if each starts from the same state.
void TEncSampleAdaptiveOffset::xLoad(SaoCoderSlot slot)
{
  m_rdGoOnCoder->copyStateFrom(*m_rdCoderStates[slot]);
}

void TEncSampleAdaptiveOffset::xStore(SaoCoderSlot slot)
{
  m_rdCoderStates[slot]->copyStateFrom(*m_rdGoOnCoder);
}

// Bits counted since the last resetBitCount, so a trial resets the count first or takes a
// difference of two readings.
uint32_t TEncSampleAdaptiveOffset::xCountedBits()
{
  return m_rdGoOnCoder->getWrittenBitCount();
}

// Copies the deblocked picture, gathers statistics from the copy, sets the component enables and
// then decides and filters CTU by CTU. With preDeblockStatistics set, collectPreDeblockStatistics
// must already have run on this picture before deblocking.
void TEncSampleAdaptiveOffset::decidePictureSao(TComPic* pic, bool sliceEnabled[MAX_NUM_COMPONENT],
                                                const double lambdas[MAX_NUM_COMPONENT], bool testDisableAtPictureLevel,
                                                double saoEncodingRate, double saoEncodingRateChroma,
                                                bool preDeblockStatistics)
{
  TCOM_ASSERT(m_rdGoOnCoder != nullptr && !m_statistics.empty());
  std::copy(lambdas, lambdas + MAX_NUM_COMPONENT, m_lambda);

  TComPicYuv* rec = pic->getReconstructionYuv();
  // The reconstruction is overwritten during the CTU loop, while edge classification needs
  // unfiltered neighbours. This copy stays unfiltered and is the source for both statistics and
  // filtering.
  rec->copyPlanesTo(m_tempPicture);
  m_tempPicture->setBorderExtended(false);
  m_tempPicture->extendBorders();

  collectStatistics(m_statistics, pic->getOriginalYuv(), m_tempPicture, pic, false);
  if (preDeblockStatistics)
  {
    xAddPreDeblockStatistics(m_statistics);
  }

  xDecidePictureEnable(sliceEnabled, pic->getSlice(0)->getDepth(), saoEncodingRate, saoEncodingRateChroma);

  // Two parameter sets are kept: the symbol store gets what is coded, including merge modes, and
  // this local one holds the resolved offsets used for filtering and as merge candidates.
  std::vector<SaoCtuParams> reconParams(static_cast<size_t>(m_numCtusInPic));
  xDecideCtuParams(pic, sliceEnabled, m_statistics, m_tempPicture, rec, reconParams.data(),
                   pic->getSymbolStore()->getSaoCtuParams(), testDisableAtPictureLevel, saoEncodingRate,
                   saoEncodingRateChroma);
}

void TEncSampleAdaptiveOffset::xDecidePictureEnable(bool enabled[MAX_NUM_COMPONENT], int depth, double rate,
                                                    double chromaRate) const
{
  TCOM_ASSERT(depth >= 0 && depth < SAO_MAX_GOP_DEPTH);
  // Clearing the whole array first leaves chroma disabled when the format has luma only.
  std::fill(enabled, enabled + MAX_NUM_COMPONENT, false);
  for (uint32_t c = 0; c < validComponentCount(m_chromaFormat); c++)
  {
    enabled[c] = true;
    // Pictures at depth 0 are never switched off here, so the rates that deeper pictures compare
    // against keep being refreshed. A rate of 0 or less turns the early switch-off off.
    if (rate <= 0 || depth == 0)
    {
      continue;
    }
    if (chromaRate > 0)
    {
      // Switched off when most CTUs of the last picture one level up went without SAO.
      enabled[c] = m_disabledRate[c][depth - 1] <= (c == COMPONENT_Y ? rate : chromaRate);
    }
    else
    {
      // Without a chroma rate, all components share the pooled figure of the last depth 0 picture.
      // With a rate of 0.75, a stored 0.8 disables them and 0.7 keeps them on.
      enabled[c] = m_disabledRate[COMPONENT_Y][0] <= rate;
    }
  }
}

// Decides the CTUs in raster order, since each may merge with its left or above neighbour and
// inherits the coder state that the previous choice left.
void TEncSampleAdaptiveOffset::xDecideCtuParams(TComPic* pic, bool enabled[MAX_NUM_COMPONENT],
                                                const std::vector<SaoCtuStatistics>& statistics,
                                                const TComPicYuv* deblocked, TComPicYuv* rec, SaoCtuParams* reconParams,
                                                SaoCtuParams* codedParams, bool testDisableAtPictureLevel, double rate,
                                                double chromaRate)
{
  const uint32_t numComponents = validComponentCount(m_chromaFormat);
  const bool allOff = std::none_of(enabled, enabled + numComponents, [](bool on) { return on; });
  const int bitDepths[NUM_CHANNEL_TYPES] = {pic->getBitDepth(CHANNEL_LUMA), pic->getBitDepth(CHANNEL_CHROMA)};

  xLoad(SAO_CODER_PICTURE_START);
  double totalCost = 0;
  for (int ctuRsAddr = 0; ctuRsAddr < m_numCtusInPic; ctuRsAddr++)
  {
    if (allOff)
    {
      codedParams[ctuRsAddr].clear();
      continue;
    }
    // This is the state after the choice for the previous CTU, or the picture start for the first
    // one. Both searches below return to it.
    xStore(SAO_CODER_CTU_START);
    SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT] = {};
    findMergeCandidates(pic, ctuRsAddr, reconParams, candidates);

    const SaoCtuStatistics& ctuStats = statistics[size_t(ctuRsAddr)];
    double bestCost = MAX_DOUBLE;
    SaoCtuParams trial;
    double trialCost = MAX_DOUBLE;
    xNewParamsRDO(bitDepths, candidates, enabled, ctuStats, trial, trialCost);
    // On return from xNewParamsRDO the working coder has just coded the chosen parameters, so
    // storing it now captures the matching state.
    if (trialCost < bestCost)
    {
      bestCost = trialCost;
      codedParams[ctuRsAddr] = trial;
      xStore(SAO_CODER_CTU_BEST);
    }
    // Without a usable neighbour the cost stays at MAX_DOUBLE and the new parameters win. The
    // strict comparison also keeps them on a tie.
    xMergeRDO(bitDepths, candidates, enabled, ctuStats, trial, trialCost);
    if (trialCost < bestCost)
    {
      bestCost = trialCost;
      codedParams[ctuRsAddr] = trial;
      xStore(SAO_CODER_CTU_BEST);
    }
    // The cost is relative to unfiltered samples, so it is negative only if the distortion gain
    // outweighs the bits.
    totalCost += bestCost;
    xLoad(SAO_CODER_CTU_BEST);

    // Later CTUs merge with these resolved parameters; the offsets go into the reconstruction
    // at once.
    reconParams[ctuRsAddr] = codedParams[ctuRsAddr];
    // A merged entry names only its source, so it is replaced by the real offsets of that
    // neighbour. Otherwise a later CTU merging with this one would find no offsets to take.
    resolveCtuParams(reconParams[ctuRsAddr], candidates);
    applyOffsetsToCtu(ctuRsAddr, deblocked, rec, reconParams[ctuRsAddr], pic);
  }

  // A sum of 0 or more means SAO gains nothing over the picture: distortion / lambda of -35 with
  // 40 bits gives +5. The coded parameters, enables, coder state and samples must all be reverted
  // together to stay consistent.
  if (!allOff && totalCost >= 0 && testDisableAtPictureLevel)
  {
    for (int ctuRsAddr = 0; ctuRsAddr < m_numCtusInPic; ctuRsAddr++)
    {
      codedParams[ctuRsAddr].clear();
    }
    std::fill(enabled, enabled + MAX_NUM_COMPONENT, false);
    xLoad(SAO_CODER_PICTURE_START);
    // The decoder applies no offsets: the reconstruction goes back to the deblocked samples.
    deblocked->copyPlanesTo(rec);
  }

  if (rate > 0)
  {
    const int depth = pic->getSlice(0)->getDepth();
    int numOff[MAX_NUM_COMPONENT] = {};
    for (int ctuRsAddr = 0; ctuRsAddr < m_numCtusInPic; ctuRsAddr++)
    {
      for (uint32_t c = 0; c < numComponents; c++)
      {
        // Counts the resolved decisions, so a merged CTU counts by the mode it inherited. The
        // picture-level switch-off above does not alter these entries.
        numOff[c] += reconParams[ctuRsAddr][ColourComponent(c)].modeIdc == SAO_MODE_OFF ? 1 : 0;
      }
    }
    if (chromaRate > 0)
    {
      for (uint32_t c = 0; c < numComponents; c++)
      {
        m_disabledRate[c][depth] = double(numOff[c]) / double(m_numCtusInPic);
      }
    }
    else if (depth == 0)
    {
      // Pooled share over the three components, for example (60 + 90 + 90) / 300 = 0.8 with 100
      // CTUs. It is kept for depth 0 only, the one entry that xDecidePictureEnable reads in this
      // mode.
      m_disabledRate[COMPONENT_Y][0] =
          double(numOff[COMPONENT_Y] + numOff[COMPONENT_Cb] + numOff[COMPONENT_Cr]) / double(3 * m_numCtusInPic);
    }
  }
}

// Chooses the luma type first and then one type for both chroma components, comparing distortion +
// lambda * bits. Only the final cost is in the distortion / lambda + bits form that the merge
// search also uses.
void TEncSampleAdaptiveOffset::xNewParamsRDO(const int bitDepths[NUM_CHANNEL_TYPES],
                                             SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT],
                                             const bool enabled[MAX_NUM_COMPONENT], const SaoCtuStatistics& stats,
                                             SaoCtuParams& params, double& cost)
{
  const bool leftMerge = candidates[SAO_MERGE_FROM_LEFT] != nullptr;
  const bool aboveMerge = candidates[SAO_MERGE_FROM_ABOVE] != nullptr;
  params.clear();
  int64_t distortion[MAX_NUM_COMPONENT] = {};

  xLoad(SAO_CODER_CTU_START);
  // Codes the merge information alone, as it precedes the offsets whatever type is chosen. Every
  // luma trial then starts from the state behind it.
  m_rdGoOnCoder->codeSaoCtbParams(params, bitDepths, enabled, leftMerge, aboveMerge, true);
  xStore(SAO_CODER_AFTER_MERGE);

  // Luma: off, then each type.
  const int lumaBitDepth = bitDepths[CHANNEL_LUMA];
  m_rdGoOnCoder->resetBitCount();
  m_rdGoOnCoder->codeSaoOffsets(COMPONENT_Y, params[COMPONENT_Y], enabled[COMPONENT_Y], lumaBitDepth);
  double bestLumaCost = m_lambda[COMPONENT_Y] * double(xCountedBits());
  // Off is the first candidate, with zero distortion change. Storing its state here also keeps the
  // slot valid when luma is disabled and no type is tried.
  xStore(SAO_CODER_TRIAL_BEST);
  if (enabled[COMPONENT_Y])
  {
    for (int typeIdc = 0; typeIdc < SAO_TYPE_COUNT; typeIdc++)
    {
      SaoComponentParam trial;
      trial.modeIdc = SAO_MODE_NEW;
      trial.typeIdc = typeIdc;
      const SAOTypeStatistics& typeStats = stats[COMPONENT_Y][size_t(typeIdc)];
      xDeriveOffsets(COMPONENT_Y, lumaBitDepth, typeIdc, typeStats, trial.offsets, trial.auxInfo);
      int32_t sampleOffsets[SAO_BAND_COUNT];
      // Two forms of the offsets are in use: the coded ones determine the bits, the scaled ones
      // the distortion.
      scaleCodedOffsets(COMPONENT_Y, typeIdc, trial.auxInfo, sampleOffsets, trial.offsets);
      const int64_t d = xEstimateOffsetDistortion(lumaBitDepth, typeIdc, trial.auxInfo, sampleOffsets, typeStats);

      xLoad(SAO_CODER_AFTER_MERGE);
      m_rdGoOnCoder->resetBitCount();
      m_rdGoOnCoder->codeSaoOffsets(COMPONENT_Y, trial, true, lumaBitDepth);
      const double trialCost = double(d) + m_lambda[COMPONENT_Y] * double(xCountedBits());
      if (trialCost < bestLumaCost)
      {
        bestLumaCost = trialCost;
        distortion[COMPONENT_Y] = d;
        params[COMPONENT_Y] = trial;
        xStore(SAO_CODER_TRIAL_BEST);
      }
    }
  }
  xLoad(SAO_CODER_TRIAL_BEST);
  // The slot is reused: from here on it holds the state after the chosen luma offsets, which is
  // where chroma coding starts.
  xStore(SAO_CODER_AFTER_MERGE);

  // Chroma: Cb and Cr share the type; off first.
  const int chromaBitDepth = bitDepths[CHANNEL_CHROMA];
  m_rdGoOnCoder->resetBitCount();
  double bestChromaCost = 0;
  for (ColourComponent compId : kChromaComponents)
  {
    const uint32_t before = xCountedBits();
    m_rdGoOnCoder->codeSaoOffsets(compId, params[compId], enabled[compId], chromaBitDepth);
    // Cb and Cr may have different lambdas, so the bits of each are taken as a difference and
    // weighted on their own.
    bestChromaCost += m_lambda[compId] * double(xCountedBits() - before);
  }
  for (int typeIdc = 0; typeIdc < SAO_TYPE_COUNT; typeIdc++)
  {
    xLoad(SAO_CODER_AFTER_MERGE);
    m_rdGoOnCoder->resetBitCount();
    SaoComponentParam trial[2];
    int64_t trialDistortion[2] = {};
    double trialCost = 0;
    for (int k = 0; k < 2; k++)
    {
      const ColourComponent compId = kChromaComponents[k];
      // A disabled component keeps the default trial and adds neither distortion nor bits, so the
      // other one alone decides the type.
      if (!enabled[compId])
      {
        continue;
      }
      trial[k].modeIdc = SAO_MODE_NEW;
      trial[k].typeIdc = typeIdc;
      const SAOTypeStatistics& typeStats = stats[compId][size_t(typeIdc)];
      xDeriveOffsets(compId, chromaBitDepth, typeIdc, typeStats, trial[k].offsets, trial[k].auxInfo);
      int32_t sampleOffsets[SAO_BAND_COUNT];
      scaleCodedOffsets(compId, typeIdc, trial[k].auxInfo, sampleOffsets, trial[k].offsets);
      trialDistortion[k] =
          xEstimateOffsetDistortion(chromaBitDepth, typeIdc, trial[k].auxInfo, sampleOffsets, typeStats);
      const uint32_t before = xCountedBits();
      m_rdGoOnCoder->codeSaoOffsets(compId, trial[k], true, chromaBitDepth);
      trialCost += double(trialDistortion[k]) + m_lambda[compId] * double(xCountedBits() - before);
    }
    // No coder state is saved for the chroma winner, because the complete CTU is coded again
    // below.
    if (trialCost < bestChromaCost)
    {
      bestChromaCost = trialCost;
      for (int k = 0; k < 2; k++)
      {
        params[kChromaComponents[k]] = trial[k];
        distortion[kChromaComponents[k]] = trialDistortion[k];
      }
    }
  }

  cost = 0;
  for (uint32_t c = 0; c < validComponentCount(m_chromaFormat); c++)
  {
    cost += double(distortion[c]) / m_lambda[c];
  }
  // The trial bits came from separate steps, so the final choice is coded once in full from the
  // CTU start. For example, -800 of distortion at lambda 40 and 12 bits give -20 + 12 = -8. The
  // coder is left in the state the caller stores.
  xLoad(SAO_CODER_CTU_START);
  m_rdGoOnCoder->resetBitCount();
  m_rdGoOnCoder->codeSaoCtbParams(params, bitDepths, enabled, leftMerge, aboveMerge, false);
  cost += double(xCountedBits());
}

void TEncSampleAdaptiveOffset::xMergeRDO(const int bitDepths[NUM_CHANNEL_TYPES],
                                         SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT],
                                         const bool enabled[MAX_NUM_COMPONENT], const SaoCtuStatistics& stats,
                                         SaoCtuParams& params, double& cost)
{
  const bool leftMerge = candidates[SAO_MERGE_FROM_LEFT] != nullptr;
  const bool aboveMerge = candidates[SAO_MERGE_FROM_ABOVE] != nullptr;
  cost = MAX_DOUBLE;
  for (int source = SAO_MERGE_FROM_LEFT; source < SAO_MERGE_CANDIDATE_COUNT; source++)
  {
    if (candidates[source] == nullptr)
    {
      continue;
    }
    // Works on a copy, since the entries are rewritten below and the neighbour's own parameters
    // must stay intact.
    SaoCtuParams merged = *candidates[source];
    double distortion = 0;
    for (uint32_t c = 0; c < validComponentCount(m_chromaFormat); c++)
    {
      const ColourComponent compId = ColourComponent(c);
      const SaoComponentParam& candidate = merged[compId];
      if (candidate.modeIdc != SAO_MODE_OFF)
      {
        // Applies the neighbour's resolved sample offsets to the statistics of the current CTU.
        // They need no scaling here, unlike the freshly derived ones in xNewParamsRDO.
        distortion +=
            double(xEstimateOffsetDistortion(bitDepths[toChannelKind(compId)], candidate.typeIdc, candidate.auxInfo,
                                             candidate.offsets, stats[compId][size_t(candidate.typeIdc)])) /
            m_lambda[compId];
      }
    }
    // Must come after the distortion estimate, because it replaces the SAO type with the merge
    // source.
    for (SaoComponentParam& component : merged.components)
    {
      component.modeIdc = SAO_MODE_MERGE;
      component.typeIdc = source;
    }
    xLoad(SAO_CODER_CTU_START);
    m_rdGoOnCoder->resetBitCount();
    m_rdGoOnCoder->codeSaoCtbParams(merged, bitDepths, enabled, leftMerge, aboveMerge, false);
    const double mergeCost = distortion + double(xCountedBits());
    // The left neighbour is tried first and the comparison is strict, so it wins a tie with the
    // one above.
    if (mergeCost < cost)
    {
      cost = mergeCost;
      params = merged;
      xStore(SAO_CODER_TRIAL_BEST);
    }
  }
  // The last candidate tried need not be the best, so the coder returns to the winner's state for
  // the caller to store. With no candidate the loaded state is unrelated, but the cost of
  // MAX_DOUBLE keeps the caller from using it.
  xLoad(SAO_CODER_TRIAL_BEST);
}

// Starts each class from its rounded mean difference, lets xSearchBestOffset pull it towards zero
// where bits cost more than they gain, and for the band type keeps the best four neighbouring
// bands.
void TEncSampleAdaptiveOffset::xDeriveOffsets(ColourComponent compId, int bitDepth, int typeIdc,
                                              const SAOTypeStatistics& stats, int32_t offsets[SAO_BAND_COUNT],
                                              int& bandStart) const
{
  if (typeIdc < 0 || typeIdc >= SAO_TYPE_COUNT)
  {
    std::printf("Not a supported type");
    TCOM_ASSERT(false);
  }
  std::fill(offsets, offsets + SAO_BAND_COUNT, 0);
  const bool isBand = typeIdc == SAO_BAND;
  const int numClasses = isBand ? SAO_BAND_COUNT : SAO_EDGE_CLASS_COUNT;
  const int offsetShift = m_offsetBitShift[compId];
  const int maxOffset = maxCodedOffset(bitDepth);
  const int shift = distortionShift(bitDepth);
  const double lambda = m_lambda[compId];

  for (int k = 0; k < numClasses; k++)
  {
    // Samples without an edge pattern get no offset, and an empty class would divide by zero.
    if ((!isBand && k == SAO_CLASS_EO_PLAIN) || stats.counts[k] == 0)
    {
      continue;
    }
    // The factor 1 << (bitDepth - 8) is what roundOffsetToBitDepth divides out again. With 10
    // bits, a sum of 300 over 40 samples and no offset shift, 7.5 * 4 = 30 and (30 + 2) / 4 gives
    // 8.
    const double mean =
        double(stats.sums[k]) * double(1 << (bitDepth - 8)) / double(stats.counts[k] * (int64_t(1) << offsetShift));
    offsets[k] = Clip3(-maxOffset, maxOffset, roundOffsetToBitDepth(bitDepth, mean));
  }

  bandStart = 0;
  // The edge syntax carries no signs; the decoder infers them from the class. An offset of the
  // opposite sign cannot be sent and is set to 0 here.
  if (!isBand)
  {
    // Local minima and concave corners are only raised, convex corners and maxima only lowered.
    offsets[SAO_CLASS_EO_MINIMUM] = std::max(0, offsets[SAO_CLASS_EO_MINIMUM]);
    offsets[SAO_CLASS_EO_CONCAVE] = std::max(0, offsets[SAO_CLASS_EO_CONCAVE]);
    offsets[SAO_CLASS_EO_CONVEX] = std::min(0, offsets[SAO_CLASS_EO_CONVEX]);
    offsets[SAO_CLASS_EO_MAXIMUM] = std::min(0, offsets[SAO_CLASS_EO_MAXIMUM]);
    for (int k = 0; k < SAO_EDGE_CLASS_COUNT; k++)
    {
      if (offsets[k] != 0)
      {
        int64_t dist = 0;
        double classCost = 0;
        offsets[k] = xSearchBestOffset(typeIdc, lambda, offsets[k], stats.counts[k], stats.sums[k], shift, offsetShift,
                                       dist, classCost, maxOffset);
      }
    }
    return;
  }

  double bandCost[SAO_BAND_COUNT];
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    // Default for a band whose offset is 0, the same price xSearchBestOffset starts from. That
    // function leaves the cost untouched when it returns 0, so the value must be set beforehand.
    bandCost[k] = lambda;
    if (offsets[k] != 0)
    {
      int64_t dist = 0;
      offsets[k] = xSearchBestOffset(typeIdc, lambda, offsets[k], stats.counts[k], stats.sums[k], shift, offsetShift,
                                     dist, bandCost[k], maxOffset);
    }
  }
  double bestCost = MAX_DOUBLE;
  // Tries starts 0 to 28, so the four bands never run past band 31. On equal cost the lowest start
  // is kept.
  for (int start = 0; start <= SAO_BAND_COUNT - SAO_SIGNALLED_OFFSET_COUNT; start++)
  {
    const double windowCost = bandCost[start] + bandCost[start + 1] + bandCost[start + 2] + bandCost[start + 3];
    if (windowCost < bestCost)
    {
      bestCost = windowCost;
      bandStart = start;
    }
  }
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    // Only four offsets are sent. The others must be zero so that the parameters describe what a
    // decoder can reproduce.
    if (k < bandStart || k >= bandStart + SAO_SIGNALLED_OFFSET_COUNT)
    {
      offsets[k] = 0;
    }
  }
}

// With count 10, sum 30, lambda 20, an edge type, no shifts and start 3, offset 3 costs -90 + 4 *
// 20 = -10, offset 2 costs -80 + 60 = -20 and offset 1 costs -50 + 40 = -10, so 2 is returned.
int TEncSampleAdaptiveOffset::xSearchBestOffset(int typeIdc, double lambda, int startOffset, int64_t count, int64_t sum,
                                                int distortionShiftBits, int offsetBitShift, int64_t& bestDist,
                                                double& bestCost, int maxOffset)
{
  double minCost = lambda; // sending 0 costs about one bit and changes nothing
  int bestOffset = 0;
  // Walks one step at a time towards zero from either sign. Larger magnitudes are not tried, as
  // they would add both distortion and bits beyond the rounded mean. A start of 0 skips the loop.
  for (int offset = startOffset; offset != 0; offset += offset > 0 ? -1 : 1)
  {
    const int magnitude = std::abs(offset);
    // Models a truncated unary code: the magnitude plus a closing bit, which is dropped at the
    // maximum. Bands add a sign bit, so 3 costs 4 bits for an edge type and 5 for a band.
    const int rate = magnitude + (typeIdc == SAO_BAND ? 2 : 1) - (magnitude == maxOffset ? 1 : 0);
    // The statistics are in sample units, so the coded offset is scaled up before it is used.
    // Multiplying does this for negative offsets as well.
    const int64_t dist =
        offsetDistortion(count, int64_t(offset) * (int64_t(1) << offsetBitShift), sum, distortionShiftBits);
    const double candidateCost = double(dist) + lambda * double(rate);
    if (candidateCost < minCost)
    {
      minCost = candidateCost;
      bestOffset = offset;
      bestDist = dist;
      bestCost = candidateCost;
    }
  }
  return bestOffset;
}

int64_t TEncSampleAdaptiveOffset::xEstimateOffsetDistortion(int bitDepth, int typeIdc, int bandStart,
                                                            const int32_t sampleOffsets[SAO_BAND_COUNT],
                                                            const SAOTypeStatistics& stats)
{
  const int shift = distortionShift(bitDepth);
  int64_t dist = 0;
  // The range test relies on the edge types having consecutive values from SAO_EDGE_0 to
  // SAO_EDGE_45.
  if (typeIdc >= SAO_EDGE_0 && typeIdc <= SAO_EDGE_45)
  {
    for (int k = 0; k < SAO_EDGE_CLASS_COUNT; k++)
    {
      dist += offsetDistortion(stats.counts[k], sampleOffsets[k], stats.sums[k], shift);
    }
  }
  else if (typeIdc == SAO_BAND)
  {
    for (int i = 0; i < SAO_SIGNALLED_OFFSET_COUNT; i++)
    {
      // Offsets are indexed by band number, not by position among the four. The modulo keeps the
      // index within the table: a start of 30 would visit bands 30, 31, 0 and 1.
      const int k = (bandStart + i) % SAO_BAND_COUNT;
      dist += offsetDistortion(stats.counts[k], sampleOffsets[k], stats.sums[k], shift);
    }
  }
  else
  {
    std::printf("Not a supported type");
    TCOM_ASSERT(false);
  }
  return dist;
}
