// Neighbour availability and the substituted reference line of intra prediction.
#include "TLibCommon/TComPattern.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"

#include <algorithm>

namespace
{
// partIdx is the neighbour's own index, as set by the lookup, not that of the current block. The
// null test must come first, since isIntra is called through the pointer.
bool isUsable(const TComDataCU* neighbour, uint32_t partIdx, bool constrainedIntra)
{
  return neighbour != nullptr && (!constrainedIntra || neighbour->isIntra(partIdx));
}

// Longest line: 2H left samples + (2W + unitWidth) above with corner, sides at most 64.
constexpr int MAX_REFERENCE_LINE = 5 * MAX_CTU_SIZE;
} // namespace

bool aboveLeftUnitAvailable(const TComDataCU* cu, uint32_t partIdxLT, bool constrainedIntra, bool* validFlags)
{
  uint32_t partIdx = 0;
  const TComDataCU* neighbour = cu->getAboveLeftNeighbour(partIdx, partIdxLT);
  validFlags[0] = isUsable(neighbour, partIdx, constrainedIntra);
  return validFlags[0];
}

int countAboveUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxRT, bool constrainedIntra,
                             bool* validFlags)
{
  const uint32_t rasterLT = g_auiZOrderToRaster[partIdxLT];
  // Both corners must lie in the same unit row, so that their raster distance is a column count:
  // raster 34 to 37 gives 4 units.
  const uint32_t numUnits = g_auiZOrderToRaster[partIdxRT] - rasterLT + 1;
  int count = 0;
  for (uint32_t k = 0; k < numUnits; k++)
  {
    uint32_t partIdx = 0;
    // Stepping right is a plain increment only in raster order, while the lookup takes z-order,
    // hence the conversion for each unit.
    const TComDataCU* neighbour = cu->getAboveNeighbour(partIdx, g_auiRasterToZOrder[rasterLT + k], true, false, true);
    validFlags[k] = isUsable(neighbour, partIdx, constrainedIntra);
    count += validFlags[k] ? 1 : 0;
  }
  return count;
}

int countAboveRightUnitsAvailable(const TComDataCU* cu, uint32_t partIdxRT, uint32_t numUnits, bool constrainedIntra,
                                  bool* validFlags)
{
  int count = 0;
  for (uint32_t offset = 1; offset <= numUnits; offset++)
  {
    uint32_t partIdx = 0;
    const TComDataCU* neighbour = cu->getAboveRightNeighbour(partIdx, partIdxRT, offset);
    // Offsets count from 1, the unit just right of partIdxRT, so offset 1 lands in flag 0.
    validFlags[offset - 1] = isUsable(neighbour, partIdx, constrainedIntra);
    count += validFlags[offset - 1] ? 1 : 0;
  }
  return count;
}

int countLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxLB, bool constrainedIntra,
                            bool* validFlags)
{
  const uint32_t unitsPerRow = cu->getPic()->getNumPartInCtuWidth();
  const uint32_t rasterLT = g_auiZOrderToRaster[partIdxLT];
  // The corners share a column, so their raster distance is a whole number of rows: with 16 units
  // per row, raster 34 to 82 gives 48 / 16 + 1 = 4 units.
  const uint32_t numUnits = (g_auiZOrderToRaster[partIdxLB] - rasterLT) / unitsPerRow + 1;
  int count = 0;
  for (uint32_t k = 0; k < numUnits; k++)
  {
    uint32_t partIdx = 0;
    const TComDataCU* neighbour =
        cu->getLeftNeighbour(partIdx, g_auiRasterToZOrder[rasterLT + k * unitsPerRow], true, true);
    // The walk goes down the block but the flags run upwards: with 4 units, the top one (k = 0)
    // sets flag 3 and the lowest sets flag 0.
    bool& flag = validFlags[numUnits - 1 - k];
    flag = isUsable(neighbour, partIdx, constrainedIntra);
    count += flag ? 1 : 0;
  }
  return count;
}

int countBelowLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLB, uint32_t numUnits, bool constrainedIntra,
                                 bool* validFlags)
{
  int count = 0;
  for (uint32_t offset = 1; offset <= numUnits; offset++)
  {
    uint32_t partIdx = 0;
    const TComDataCU* neighbour = cu->getBelowLeftNeighbour(partIdx, partIdxLB, offset);
    // Offset 1 is the unit nearest partIdxLB and takes the last flag of the group; the farthest
    // one takes flag 0.
    bool& flag = validFlags[numUnits - offset];
    flag = isUsable(neighbour, partIdx, constrainedIntra);
    count += flag ? 1 : 0;
  }
  return count;
}

// Handles the two simple cases, nothing available and everything available, without a temporary
// line. A mixed case gathers the available units into one linear array, fills the gaps along it
// and then splits it into row 0 and column 0 of refBuf.
void buildReferenceLine(int bitDepth, const Sample* roiOrigin, Sample* refBuf, const bool* neighbourFlags,
                        int numIntraNeighbour, int unitWidth, int unitHeight, int aboveUnits, int leftUnits,
                        int bufWidth, int bufHeight, int picStride)
{
  const int totalUnits = aboveUnits + leftUnits + 1;
  // Half of the sample range, for example 128 at 8 bits and 512 at 10 bits.
  const Sample dcValue = static_cast<Sample>(1 << (bitDepth - 1));
  const int leftSamples = bufHeight - 1; // 2H
  const int aboveSamples = bufWidth - 1; // 2W
  const Sample* above = roiOrigin - picStride;

  // The count must agree with the flags: the search for the first available unit further down has
  // no bound and relies on this return when no flag is set.
  if (numIntraNeighbour == 0)
  {
    std::fill_n(refBuf, bufWidth, dcValue);
    for (int y = 1; y < bufHeight; y++)
    {
      refBuf[y * bufWidth] = dcValue;
    }
    return;
  }

  if (numIntraNeighbour == totalUnits)
  {
    // Starts one sample left of the above row, so the corner lands in refBuf[0] and the 2W above
    // samples follow it.
    std::copy_n(above - 1, bufWidth, refBuf);
    for (int y = 1; y < bufHeight; y++)
    {
      refBuf[y * bufWidth] = roiOrigin[(y - 1) * picStride - 1];
    }
    return;
  }

  // The line runs from the lowest left sample upwards, through unitWidth copies of the corner,
  // then along the above row; unit k of the flags covers [start(k), start(k + 1)).
  Sample line[MAX_REFERENCE_LINE];
  // An 8x8 block with 4x4 units gives 16 + 4 + 16 = 36 entries.
  const int lineLength = leftSamples + unitWidth + aboveSamples;
  TCOM_ASSERT(lineLength <= MAX_REFERENCE_LINE);
  std::fill_n(line, lineLength, dcValue);
  // Unit leftUnits is the corner. Both formulas meet there only if leftUnits * unitHeight equals
  // leftSamples. With 4 left units of height 4 and a unitWidth of 4, the corner starts at 16 and
  // the first above unit at 20.
  auto unitStart = [&](int unit)
  { return unit <= leftUnits ? unit * unitHeight : leftSamples + (unit - leftUnits) * unitWidth; };
  auto unitSize = [&](int unit) { return unit < leftUnits ? unitHeight : unitWidth; };

  for (int unit = 0; unit < totalUnits; unit++)
  {
    if (!neighbourFlags[unit])
    {
      continue;
    }
    // The unit's left samples, its corner copies and its above samples.
    const int start = unitStart(unit);
    const int end = start + unitSize(unit);
    const int cornerStart = leftSamples;
    const int aboveStart = leftSamples + unitWidth;
    for (int pos = start; pos < std::min(end, cornerStart); pos++)
    {
      // Position 0 reads the lowest row, 2H - 1, and position leftSamples - 1 reads row 0, in the
      // column just left of the block.
      line[pos] = roiOrigin[(leftSamples - 1 - pos) * picStride - 1];
    }
    for (int pos = std::max(start, cornerStart); pos < std::min(end, aboveStart); pos++)
    {
      line[pos] = above[-1];
    }
    if (end > aboveStart)
    {
      const int from = std::max(start, aboveStart);
      std::copy_n(above + (from - aboveStart), end - from, line + from);
    }
  }

  int firstAvailable = 0;
  while (!neighbourFlags[firstAvailable])
  {
    firstAvailable++;
  }
  // Units before the first available one have no predecessor to copy, so they take that unit's
  // first sample.
  std::fill_n(line, unitStart(firstAvailable), line[unitStart(firstAvailable)]);
  // Must run in ascending order: each gap repeats the sample just before it, which may itself have
  // been substituted in the previous step, so one value carries across a run of missing units.
  for (int unit = firstAvailable + 1; unit < totalUnits; unit++)
  {
    if (!neighbourFlags[unit])
    {
      const int start = unitStart(unit);
      std::fill_n(line + start, unitSize(unit), line[start - 1]);
    }
  }

  // Begins at the last corner copy, so just one corner sample goes into refBuf[0]; in the 8x8
  // example, entries 19 to 35 fill the 17 samples of row 0.
  std::copy_n(line + leftSamples + unitWidth - 1, bufWidth, refBuf);
  for (int y = 1; y < bufHeight; y++)
  {
    // Turns the upward order back into top to bottom: with leftSamples 16, y = 1 takes entry 15
    // and y = 16 takes entry 0.
    refBuf[y * bufWidth] = line[leftSamples - y];
  }
}
