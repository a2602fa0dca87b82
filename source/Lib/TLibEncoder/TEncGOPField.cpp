// Reordering of an IRAP field with its partner field, so that a random access point starts
// with the first field of its frame in output order.
#include "TEncGOP.h"

#include "TEncCfg.h"

FieldIrapSwap TEncGOP::xLocateFieldIRAP(bool isField, int gopSize, int pocLast, int numPicRcvd, int lastIdrPoc) const
{
  FieldIrapSwap swap;
  if (!isField || !m_pcCfg->getEfficientFieldIRAPEnabled())
  {
    return swap;
  }
  const auto pocOffset = [this](int i) { return m_pcCfg->getGOPEntry(i).m_pocOffset; };
  for (int i = 0; i < gopSize; i++)
  {
    const int poc = pocLast == 0 ? 0 : pocLast == 1 ? 1 : pocLast - numPicRcvd + pocOffset(i);
    const NalUnitType type = chooseNalUnitType(poc, lastIdrPoc, isField);
    if (type < NAL_UNIT_CODED_SLICE_BLA_W_LP || type > NAL_UNIT_CODED_SLICE_CRA)
    {
      continue;
    }
    // An IRAP field of even POC swaps with the entry after it, one of odd POC with the entry
    // before it, when that entry is its partner field.
    const bool even = poc % 2 == 0;
    if (even && i < gopSize - 1 && pocOffset(i + 1) == pocOffset(i) + 1)
    {
      return {i, true, true};
    }
    if (!even && i > 0 && pocOffset(i) == pocOffset(i - 1) + 1)
    {
      return {i, true, false};
    }
  }
  return swap;
}

int TEncGOP::xMapFieldGOPIndex(const FieldIrapSwap& swap, int gopIndex)
{
  if (!swap.swapPending)
  {
    return gopIndex;
  }
  const int i = swap.irapGopIndex;
  const int partner = swap.swapForward ? i + 1 : i - 1;
  return gopIndex == i ? partner : gopIndex == partner ? i : gopIndex;
}

int TEncGOP::xRestoreFieldGOPIndex(FieldIrapSwap& swap, int gopIndex)
{
  if (!swap.swapPending)
  {
    return gopIndex;
  }
  const int i = swap.irapGopIndex;
  const int partner = swap.swapForward ? i + 1 : i - 1;
  // The pair ends at the later of its two loop steps.
  if (gopIndex == (swap.swapForward ? i : partner))
  {
    swap.swapPending = false;
  }
  return gopIndex == i ? partner : gopIndex == partner ? i : gopIndex;
}
