// HRD timing SEI messages of an access unit: picture timing from the two picture counters,
// decoding-unit information from the tallies gathered while the slices were written, and the
// two-pass write that measures the leading SEI NAL units before the delays are final.
#include "TEncGOP.h"

#include "TEncCfg.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>

namespace
{
// Both the VUI and at least one kind of HRD parameters, NAL or VCL, must be present. Otherwise
// xCreatePictureTimingAndDUInfoSEIs adds no message, because the field lengths and tick divisor
// behind its delays come from the HRD parameters.
bool hasHrdParameters(const TComSPS& sps)
{
  const TComHRD& hrd = sps.getVuiParameters().getHrdParameters();
  return sps.getVuiParametersPresentFlag() &&
         (hrd.getNalHrdParametersPresentFlag() || hrd.getVclHrdParametersPresentFlag());
}

// Adds up the bytes held in the list's NAL units; an empty list gives 0.
// xAccumulateDecodingUnitSizes uses it on the trial write of the leading SEIs.
uint32_t accessUnitBytes(const AccessUnitNalList& accessUnit)
{
  uint32_t bytes = 0;
  for (const auto& nalu : accessUnit)
  {
    bytes += uint32_t(nalu->m_nalUnitData.view().size());
  }
  return bytes;
}
} // namespace

// Needs the tallies of the finished slices, and the order of its steps matters. Messages are
// created first and nested copies wrapped into leading; then the leading SEIs are measured and
// written, which adds their size to m_duTallies; last, the decoding-unit info goes in at positions
// counted from those grown totals.
void TEncGOP::xWriteTimingAndLeadingSEIs(AccessUnitNalList& accessUnit, SEIMessageList& leading, SEIMessageList& nested,
                                         TComSlice* lastSlice, bool isField, int irapGopIndex)
{
  const TComSPS& sps = *lastSlice->getSPS();
  const int temporalId = int(lastSlice->getTLayer());
  SEIMessageList duInfo;
  xCreatePictureTimingAndDUInfoSEIs(irapGopIndex, leading, nested, duInfo, lastSlice, isField, m_duTallies);
  if (m_pcCfg->getSEIScalableNesting())
  {
    xWrapInScalableNesting(leading, nested);
  }
  xWriteLeadingSEIs(leading, duInfo, accessUnit, temporalId, sps, m_duTallies);
  xWriteDecodingUnitInfoSEIs(duInfo, accessUnit, temporalId, sps, m_duTallies);
  // After the wrapping above nested is already empty; with nesting off this releases whatever the
  // caller put there.
  deleteSeiList(nested);
}

// Builds one picture timing object and, with sub-picture parameters, one info message per tally.
// The per-unit numbers set here rest on the tallies as passed in; xWriteLeadingSEIs computes them
// again once the SEI sizes are known.
void TEncGOP::xCreatePictureTimingAndDUInfoSEIs(int irapGopIndex, SEIMessageList& leading, SEIMessageList& nested,
                                                SEIMessageList& duInfo, const TComSlice* slice, bool isField,
                                                const std::vector<DecodingUnitTally>& tallies)
{
  const TEncCfg& cfg = *m_pcCfg;
  const TComSPS& sps = *slice->getSPS();
  if (!(cfg.getSEIPictureTiming() || cfg.getSEIDecodingUnitInfo()) || !hasHrdParameters(sps))
  {
    return;
  }
  const TComHRD& hrd = sps.getVuiParameters().getHrdParameters();
  const bool subPicture = hrd.getSubPicCpbParamsPresentFlag();

  auto* pictureTiming = new SEIPictureTiming;
  if (subPicture)
  {
    // With no tallies the "minus 1" count below would wrap to a huge value, hence the assertion.
    const size_t numDecodingUnits = tallies.size();
    TCOM_ASSERT(numDecodingUnits > 0);
    pictureTiming->m_numDecodingUnitsMinus1 = uint32_t(numDecodingUnits - 1);
    pictureTiming->m_duCommonCpbRemovalDelayFlag = false;
    pictureTiming->m_numNalusInDuMinus1.assign(numDecodingUnits, 0);
    pictureTiming->m_duCpbRemovalDelayIncrementMinus1.assign(numDecodingUnits, 0);
  }
  // The delay field holds au_cpb_removal_delay_length_minus1 + 1 bits and counts modulo 2 to
  // that power: a decoder adds the wraps it sees from one access unit to the next, so a long
  // period keeps distinct removal times instead of repeating the largest value.
  const uint32_t maxCpbRemovalDelay = 1u << (hrd.getCpbRemovalDelayLengthMinus1() + 1);
  const int sinceBufferingPeriod = int(m_numPicturesCodedTotal - m_lastBufferingPeriodPicture);
  // Keeps the delay within 1 to maxCpbRemovalDelay. With a maximum of 32, a distance of 32 gives
  // 31 % 32 + 1 = 32 and a distance of 33 gives 32 % 32 + 1 = 1; a distance of 0 counts as 1.
  pictureTiming->m_auCpbRemovalDelay = (uint32_t(std::max(1, sinceBufferingPeriod)) - 1) % maxCpbRemovalDelay + 1;

  const int highestLayer = int(sps.getMaxTLayers()) - 1;
  // A reorder count of 2, POC 4 and 3 pictures coded give a delay of 2 + 4 - 3 = 3.
  int outputDelay = sps.getReorderPictureCount(uint32_t(highestLayer)) + slice->getPOC() - int(m_numPicturesCodedTotal);
  if (cfg.getEfficientFieldIRAPEnabled() && irapGopIndex >= 1 && irapGopIndex < m_iGopSize)
  {
    outputDelay++; // the IRAP field was coded ahead of its partner
  }
  pictureTiming->m_picDpbOutputDelay = uint32_t(outputDelay);
  // The same delay in sub-picture ticks: with getTickDivisorMinus2() at 98, a delay of 3 becomes
  // 300.
  pictureTiming->m_picDpbOutputDuDelay = pictureTiming->m_picDpbOutputDelay * (hrd.getTickDivisorMinus2() + 2);
  const uint32_t subPictureOutputDelay = cfg.getSEIDecodingUnitInfo() ? pictureTiming->m_picDpbOutputDuDelay : 0;

  if (m_bBufferingPeriodInAu)
  {
    // Moved only after the removal delay was taken: a picture with a buffering period still counts
    // its own delay from the previous one, and later pictures count from here.
    m_lastBufferingPeriodPicture = m_numPicturesCodedTotal;
  }
  if (subPicture)
  {
    xSetPictureTimingDUFields(*pictureTiming, tallies, sps, cfg.getTargetBitrate());
  }

  if (cfg.getSEIPictureTiming())
  {
    // 1 top field, 2 bottom field, 0 frame.
    pictureTiming->m_picStruct = isField ? (slice->getPic()->isTopField() ? 1 : 2) : 0;
    leading.push_back(pictureTiming);
    if (cfg.getSEIScalableNesting())
    {
      // The nested message needs its own object. The nesting SEI takes ownership of it while the
      // original stays in leading, so sharing one would free it twice.
      auto* copy = new SEIPictureTiming;
      pictureTiming->copyInto(*copy);
      nested.push_back(copy);
    }
  }

  if (cfg.getSEIDecodingUnitInfo() && subPicture)
  {
    for (uint32_t i = 0; i <= pictureTiming->m_numDecodingUnitsMinus1; i++)
    {
      auto* info = new SEIDecodingUnitInfo;
      info->m_decodingUnitIdx = i;
      // The array stores increments minus one, so 1 is added back. xNumberDecodingUnitInfoSEIs
      // refreshes the value if leading holds a picture timing message.
      info->m_duSptCpbRemovalDelayIncrement = pictureTiming->m_duCpbRemovalDelayIncrementMinus1[i] + 1;
      info->m_dpbOutputDuDelayPresentFlag = false;
      info->m_picSptDpbOutputDuDelay = subPictureOutputDelay;
      duInfo.push_back(info);
    }
  }

  if (!cfg.getSEIPictureTiming())
  {
    delete pictureTiming; // it only served the decoding-unit info messages
  }
}

// Rewrites the per-unit arrays in full, so it can run again when the tallies have grown. Delays
// are worked out backwards from the last unit, since each increment is the distance to the unit
// that follows.
void TEncGOP::xSetPictureTimingDUFields(SEIPictureTiming& pictureTiming, const std::vector<DecodingUnitTally>& tallies,
                                        const TComSPS& sps, int targetBitrate)
{
  const TComVUI& vui = sps.getVuiParameters();
  const TComHRD& hrd = vui.getHrdParameters();
  if (!hrd.getSubPicCpbParamsPresentFlag() || tallies.empty())
  {
    return;
  }
  const size_t numDecodingUnits = tallies.size();
  pictureTiming.m_numDecodingUnitsMinus1 = uint32_t(numDecodingUnits - 1);
  pictureTiming.m_numNalusInDuMinus1.resize(numDecodingUnits);
  pictureTiming.m_duCpbRemovalDelayIncrementMinus1.resize(numDecodingUnits);
  for (size_t i = 0; i < numDecodingUnits; i++)
  {
    const int previous = i == 0 ? 0 : tallies[i - 1].accumulatedNalUnits;
    // Running totals of 3, 7 and 12 mean 3, 4 and 5 NAL units, stored as 2, 3 and 4. The totals
    // must rise from one tally to the next, or the subtraction wraps.
    pictureTiming.m_numNalusInDuMinus1[i] = uint32_t(tallies[i].accumulatedNalUnits - previous - 1);
  }
  std::vector<uint32_t>& delayMinus1 = pictureTiming.m_duCpbRemovalDelayIncrementMinus1;
  delayMinus1[numDecodingUnits - 1] = 0;
  if (numDecodingUnits == 1)
  {
    return;
  }

  // Removal time of each earlier decoding unit before the last, in sub-picture ticks, at the
  // target rate (unsigned arithmetic that wraps, as the delays are coded).
  const uint32_t tickDivisor = hrd.getTickDivisorMinus2() + 2;
  const uint32_t maxDiff = hrd.getTickDivisorMinus2() + 1;
  const uint32_t ticksPerSecond = vui.getTimingInfo().getTimeScale() / vui.getTimingInfo().getNumUnitsInTick();
  const uint32_t lastBits = uint32_t(tallies[numDecodingUnits - 1].accumulatedBits);
  std::vector<uint32_t> ticks(numDecodingUnits, 0);
  uint32_t extra = 0;
  for (size_t i = numDecodingUnits - 1; i-- > 0;)
  {
    // With 5000 bits still to come, 50 ticks per second, a divisor of 100 and a target of 1000000
    // bits per second, the unit lies 5000 * 50 * 100 / 1000000 = 25 sub-picture ticks before the
    // last.
    ticks[i] =
        ((lastBits - uint32_t(tallies[i].accumulatedBits)) * ticksPerSecond * tickDivisor) / uint32_t(targetBitrate);
    if (ticks[i] > maxDiff)
    {
      extra++;
    }
  }

  // Delays beyond the sub-picture clock period are squeezed so that every unit keeps at least
  // one tick from its successor.
  uint32_t prev = 0;
  uint32_t accum = 0;
  bool clamped = false;
  for (size_t i = numDecodingUnits - 1; i-- > 0;)
  {
    uint32_t t = ticks[i];
    if (ticks[i] > maxDiff)
    {
      if (prev >= maxDiff - extra)
      {
        t = prev + 1;
        clamped = true;
      }
      else
      {
        t = maxDiff - extra + 1;
      }
    }
    // With ticks 60, 25 and 0 and maxDiff 99, the middle unit stores 25 - 0 - 1 = 24 and the first
    // 60 - 25 - 1 = 34. A unit no further out than its successor comes out negative and stores 0,
    // which still means one tick.
    const int delay = int(t - prev - 1);
    if (delay < 0)
    {
      delayMinus1[i] = 0;
    }
    else
    {
      delayMinus1[i] = uint32_t(delay);
      if (extra > 0 && clamped)
      {
        extra--;
      }
    }
    accum += delayMinus1[i] + 1;
    // Follows the sum of the stored increments, not ticks[i], so a unit that was pushed out also
    // shifts the reference for the units before it.
    prev = accum;
  }
}

// Numbers the messages in list order and copies the recomputed increments into them. The increment
// array must have at least as many entries as duInfo has messages.
void TEncGOP::xNumberDecodingUnitInfoSEIs(SEIMessageList& duInfo, const SEIPictureTiming& pictureTiming)
{
  uint32_t index = 0;
  for (SEI* message : duInfo)
  {
    auto* info = static_cast<SEIDecodingUnitInfo*>(message);
    info->m_decodingUnitIdx = index;
    info->m_duSptCpbRemovalDelayIncrement = pictureTiming.m_duCpbRemovalDelayIncrementMinus1[index] + 1;
    info->m_dpbOutputDuDelayPresentFlag = false;
    index++;
  }
}

void TEncGOP::xWrapInScalableNesting(SEIMessageList& leading, SEIMessageList& nested) const
{
  while (!nested.empty())
  {
    // Each message is wrapped alone, and its nesting SEI goes behind what leading already holds.
    SEIMessageList single;
    single.push_back(nested.front());
    nested.pop_front();
    auto* nesting = new SEIScalableNesting; // owns the nested message from here on
    m_seiEncoder.fillScalableNesting(nesting, single);
    leading.push_back(nesting);
  }
}

// The timing fields describe decoding units whose size includes the SEI NAL units written here. A
// trial write into scratch therefore supplies the sizes, the tallies and timing fields are updated
// from them, and only then does the real write go to accessUnit.
void TEncGOP::xWriteLeadingSEIs(SEIMessageList& leading, SEIMessageList& duInfo, AccessUnitNalList& accessUnit,
                                int temporalId, const TComSPS& sps, std::vector<DecodingUnitTally>& tallies)
{
  const SEIMessageList pictureTimings = selectSeisByType(leading, SEI::PICTURE_TIMING);
  TCOM_ASSERT(pictureTimings.size() < 2);
  AccessUnitNalList scratch;
  xWriteLeadingSEIsInOrder(leading, duInfo, scratch, temporalId, sps, true);
  xAccumulateDecodingUnitSizes(scratch, tallies);
  if (!pictureTimings.empty())
  {
    auto& pictureTiming = *static_cast<SEIPictureTiming*>(pictureTimings.front());
    xSetPictureTimingDUFields(pictureTiming, tallies, sps, m_pcCfg->getTargetBitrate());
    if (!duInfo.empty())
    {
      xNumberDecodingUnitInfoSEIs(duInfo, pictureTiming);
    }
  }
  xWriteLeadingSEIsInOrder(leading, duInfo, accessUnit, temporalId, sps, false);
}

void TEncGOP::xAccumulateDecodingUnitSizes(const AccessUnitNalList& scratchAccessUnit,
                                           std::vector<DecodingUnitTally>& tallies) const
{
  if (tallies.empty())
  {
    return;
  }
  const int seiBits = int(accessUnitBytes(scratchAccessUnit)) * 8;
  const int seiNalUnits = int(scratchAccessUnit.size());
  const bool duInfoNalUnits = m_pcCfg->getSEIDecodingUnitInfo();
  for (size_t i = 0; i < tallies.size(); i++)
  {
    // One decoding-unit info NAL unit, counted as 40 bits, precedes every later unit.
    const int duInfoBefore = duInfoNalUnits ? int(i) : 0;
    // For the third unit, i = 2, after 50 bytes of leading SEIs in 2 NAL units, this adds 400 + 80
    // = 480 bits, and the next line adds 2 + 2 = 4 NAL units.
    tallies[i].accumulatedBits += seiBits + 40 * duInfoBefore;
    tallies[i].accumulatedNalUnits += seiNalUnits + duInfoBefore;
  }
  // The hash follows the last unit's slices, so just the last running total grows.
  if (m_pcCfg->getPictureHashMethod() != HASHTYPE_NONE)
  {
    // The suffix hash NAL unit, taken as 20 bytes.
    tallies.back().accumulatedBits += 160;
    tallies.back().accumulatedNalUnits += 1;
  }
}

// Relies on accessUnit already holding the leading SEIs, and on totals that count both those and
// the info NAL units inserted here. The first unit gets no message from this loop.
void TEncGOP::xWriteDecodingUnitInfoSEIs(SEIMessageList& duInfo, AccessUnitNalList& accessUnit, int temporalId,
                                         const TComSPS& sps, const std::vector<DecodingUnitTally>& tallies)
{
  const TComHRD& hrd = sps.getVuiParameters().getHrdParameters();
  if (m_pcCfg->getSEIDecodingUnitInfo() && hrd.getSubPicCpbParamsPresentFlag() && !tallies.empty())
  {
    auto position = accessUnit.begin();
    int index = 0;
    while (position != accessUnit.end() && index < tallies[0].accumulatedNalUnits)
    {
      ++position;
      index++;
    }
    for (size_t unit = 1; unit < tallies.size(); unit++)
    {
      TCOM_ASSERT(!duInfo.empty()); // one message per decoding unit
      SEIMessageList single;
      single.push_back(duInfo.front());
      duInfo.pop_front();
      xWriteSEIsInOneNalUnit(single, accessUnit, position, temporalId, sps);
      deleteSeiList(single);
      // The inserted NAL unit counts towards its own unit's total. With totals of 3 and 7, the
      // first skip passes 3 NAL units, the message becomes the fourth, and the loop below passes 3
      // more.
      index++;
      while (position != accessUnit.end() && index < tallies[unit].accumulatedNalUnits)
      {
        ++position;
        index++;
      }
    }
  }
  // Frees the messages that were not inserted, including the whole list when the branch above is
  // skipped.
  deleteSeiList(duInfo);
}
