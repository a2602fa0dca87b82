// The SPS's short-term reference picture sets, fixed from the GOP structure, and the choice of
// one of them for each picture.
#include "TEncTop.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <cstdint>
#include <cstdio>

namespace
{
// inter_ref_pic_set_prediction derived from the previous set: every delta of the previous set
// shifted by deltaRps, and the previous picture itself (delta 0), is marked as carried (used
// or not) or dropped.
void predictFromPreviousSet(TComReferencePictureSet& rps, const TComReferencePictureSet& ref, int deltaRps)
{
  // Example: the previous set holds deltas -8 and -16 and deltaRps is 4. The candidates are then
  // -4 and -12, plus 4 for the previous picture itself, and each is looked up among the deltas
  // already configured in rps.
  rps.setDeltaRPS(deltaRps);
  // One more than the previous set has pictures: the last idc stands for the previous picture
  // itself.
  rps.setNumRefIdc(ref.getNumberOfPictures() + 1);
  int numMatched = 0;
  for (int j = 0; j <= ref.getNumberOfPictures(); j++)
  {
    const int candidate = deltaRps + (j < ref.getNumberOfPictures() ? ref.getDeltaPOC(j) : 0);
    int refIdc = 0;
    for (int k = 0; k < rps.getNumberOfPictures(); k++)
    {
      if (rps.getDeltaPOC(k) == candidate)
      {
        // 1 carries the picture as used by the current one, 2 carries it unused, and the initial 0
        // drops the candidate.
        refIdc = rps.getUsed(k) ? 1 : 2;
        numMatched++;
        break;
      }
    }
    rps.setRefIdc(j, refIdc);
  }
  // The idcs can describe this set only if every one of its pictures was reached by a candidate.
  // Otherwise the configured deltas stay as they are and just the prediction flag goes off.
  if (numMatched != rps.getNumberOfPictures())
  {
    std::printf("Warning: Unable fully predict all delta POCs using the reference RPS index given in the config file.  "
                "Setting Inter RPS to false for this RPS.\n");
    rps.setInterRPSPrediction(false);
  }
}

// inter_ref_pic_set_prediction with the configured ref idcs: the set they describe replaces
// the explicitly configured one wherever the two disagree.
void predictWithRefIdcs(TComReferencePictureSet& rps, const TComReferencePictureSet& ref, const GOPEntry& entry)
{
  // Here the shift comes from the configuration; xBuildRPSList works it out from two POC offsets
  // for the other mode.
  const int deltaRps = entry.m_deltaRpsIdx;
  rps.setDeltaRPS(deltaRps);
  rps.setNumRefIdc(entry.m_numRefIdc);
  for (int j = 0; j < entry.m_numRefIdc; j++)
  {
    rps.setRefIdc(j, entry.m_refIdc[j]);
  }

  TComReferencePictureSet derived;
  int numNegative = 0;
  int numPositive = 0;
  for (int j = 0; j < entry.m_numRefIdc; j++)
  {
    if (entry.m_refIdc[j] == 0)
    {
      continue;
    }
    // The index one past the previous set's pictures stands for the previous picture itself, so
    // its delta is deltaRps alone.
    const int deltaPoc = deltaRps + (j < ref.getNumberOfPictures() ? ref.getDeltaPOC(j) : 0);
    // The sum of both counters is the next free position, so dropped candidates leave no gaps.
    derived.setDeltaPOC(numNegative + numPositive, deltaPoc);
    derived.setUsed(numNegative + numPositive, entry.m_refIdc[j] == 1);
    if (deltaPoc < 0)
    {
      numNegative++;
    }
    else
    {
      numPositive++;
    }
  }
  if (numNegative != rps.getNumberOfNegativePictures())
  {
    std::printf("Warning: number of negative pictures in RPS is different between intra and inter RPS specified in "
                "the config file.\n");
    rps.setNumberOfNegativePictures(numNegative);
    // Both count checks store the same total, so it is right whichever of the two sides differed.
    rps.setNumberOfPictures(numNegative + numPositive);
  }
  if (numPositive != rps.getNumberOfPositivePictures())
  {
    std::printf("Warning: number of positive pictures in RPS is different between intra and inter RPS specified in "
                "the config file.\n");
    rps.setNumberOfPositivePictures(numPositive);
    rps.setNumberOfPictures(numNegative + numPositive);
  }
  derived.setNumberOfPictures(numNegative + numPositive);
  derived.setNumberOfNegativePictures(numNegative);
  derived.setNumberOfPositivePictures(numPositive);
  // The loop below compares position by position, so the derived pictures, collected in the order
  // of the previous set, are put in order first.
  derived.orderDeltaPocs();
  for (int j = 0; j < entry.m_numRefIdc; j++)
  {
    if (derived.getDeltaPOC(j) != rps.getDeltaPOC(j))
    {
      std::printf("Warning: delta POC is different between intra RPS and inter RPS specified in the config file.\n");
      rps.setDeltaPOC(j, derived.getDeltaPOC(j));
    }
    if (derived.getUsed(j) != rps.getUsed(j))
    {
      std::printf("Warning: Used by Current in RPS is different between intra and inter RPS specified in the config "
                  "file.\n");
      rps.setUsed(j, derived.getUsed(j));
    }
  }
}
} // namespace

// Sets are built in ascending index because a predicted set reads the finished set right before
// it. One slot more than the configured sets is created in either case, but it is filled for field
// coding alone.
void TEncTop::xBuildRPSList(bool isFieldCoding)
{
  const int numSets = getGOPSize() + getExtraRPSs();
  TComRPSList& rpsList = m_cSPS.getRPSList();
  m_cSPS.createRPSList(numSets + 1);

  for (int i = 0; i < numSets; i++)
  {
    const GOPEntry entry = getGOPEntry(i);
    TComReferencePictureSet& rps = *rpsList.getReferencePictureSet(i);
    TCOM_ASSERT(entry.m_numRefPics >= 0 && entry.m_numRefPics <= MAX_NUM_REF_PICS);
    rps.setNumberOfPictures(entry.m_numRefPics);
    int numNegative = 0;
    for (int k = 0; k < entry.m_numRefPics; k++)
    {
      rps.setDeltaPOC(k, entry.m_refPicDeltas[k]);
      rps.setUsed(k, entry.m_refPicUsed[k] != 0);
      numNegative += entry.m_refPicDeltas[k] <= 0 ? 1 : 0;
    }
    // The positive count is the remainder, so both counts add up to m_numRefPics: deltas -8, -4
    // and 4 give 2 and 1.
    rps.setNumberOfNegativePictures(numNegative);
    rps.setNumberOfPositivePictures(entry.m_numRefPics - numNegative);
    rps.setNumberOfLongtermPictures(0);
    rps.setDeltaRIdxMinus1(0);
    rps.setNumRefIdc(entry.m_numRefIdc);
    // Must come before the prediction below, which may switch the flag off again.
    rps.setInterRPSPrediction(entry.m_interRpsMode > 0);

    const TComReferencePictureSet* rpsRef = i > 0 ? rpsList.getReferencePictureSet(i - 1) : nullptr;
    if (entry.m_interRpsMode == 2)
    {
      // Set 0 has no predecessor, so neither prediction mode is allowed for it.
      TCOM_ASSERT(rpsRef != nullptr);
      // With a previous offset of 8 and an offset of 4 here, deltaRps is 4: seen from this
      // picture, the previous one lies 4 later.
      predictFromPreviousSet(rps, *rpsRef, getGOPEntry(i - 1).m_pocOffset - entry.m_pocOffset);
    }
    else if (entry.m_interRpsMode == 1)
    {
      TCOM_ASSERT(rpsRef != nullptr);
      predictWithRefIdcs(rps, *rpsRef, entry);
    }
  }

  if (isFieldCoding)
  {
    // The second field of the first frame refers to the first field only.
    TComReferencePictureSet& rps = *rpsList.getReferencePictureSet(numSets);
    rps.setNumberOfPictures(1);
    rps.setNumberOfNegativePictures(1);
    rps.setNumberOfPositivePictures(0);
    rps.setNumberOfLongtermPictures(0);
    rps.setDeltaPOC(0, -1);
    rps.setUsed(0, true);
    rps.setInterRPSPrediction(false);
    rps.setDeltaRIdxMinus1(0);
    rps.setDeltaRPS(0);
    rps.setNumRefIdc(0);
  }
}

// Starts from the set of the GOP position and lets an extra set whose POC offset matches replace
// it. The loop does not stop at a match, so the last matching extra set wins.
int TEncTop::findRPSIndex(int poc, int gopIndex) const
{
  int rpsIdx = gopIndex;
  for (int extra = getGOPSize(); extra < getGOPSize() + getExtraRPSs(); extra++)
  {
    const int extraPoc = getGOPEntry(extra).m_pocOffset;
    if (getIntraPeriod() != 0 && getDecodingRefreshType() != 0)
    {
      // Unsigned, so that an intra period of -1 (only the first picture) leaves the POC whole.
      const uint32_t period = static_cast<uint32_t>(getIntraPeriod());
      uint32_t pocInPeriod = static_cast<uint32_t>(poc) % period;
      if (pocInPeriod == 0)
      {
        // A picture on a period boundary counts as the end of the period, not its start. With
        // period 32, POC 40 becomes 8, while POC 32 becomes 32 and can match an extra set with
        // offset 32.
        pocInPeriod = period;
      }
      if (pocInPeriod == static_cast<uint32_t>(extraPoc))
      {
        rpsIdx = extra;
      }
    }
    else if (poc == extraPoc)
    {
      rpsIdx = extra;
    }
  }
  return rpsIdx;
}

void TEncTop::assignRPSToSlice(TComSlice* slice, int poc, int gopIndex) const
{
  TCOM_ASSERT(slice != nullptr && slice->getPic() != nullptr && slice->getSPS() != nullptr);
  int rpsIdx = findRPSIndex(poc, gopIndex);
  if (poc == 1 && slice->getPic()->isField())
  {
    // Overrides any match found above with the slot after the configured sets. xBuildRPSList fills
    // that slot only when called with isFieldCoding.
    rpsIdx = getGOPSize() + getExtraRPSs();
  }
  slice->setRPSidx(rpsIdx);
  slice->setRPS(slice->getSPS()->getRPSList().getReferencePictureSet(rpsIdx));
}
