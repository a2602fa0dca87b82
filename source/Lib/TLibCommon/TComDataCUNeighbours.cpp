// Neighbour access of TComDataCU and what is derived from it: QP prediction, most probable
// intra modes and the context indices of the CU-level flags.
#include "TLibCommon/TComDataCU.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"

#include <algorithm>

namespace
{
// Predicates on raster indices inside a CTU of unitsPerRow partitions per row (a power of two).
bool isEqualCol(uint32_t a, uint32_t b, uint32_t unitsPerRow)
{
  // XOR cancels the bits both indices share and the mask keeps the column bits, so zero means the
  // same column. With 16 partitions per row, 35 (row 2, column 3) and 19 (row 1, column 3) give 35
  // ^ 19 = 48, whose low four bits are 0.
  return ((a ^ b) & (unitsPerRow - 1)) == 0;
}
bool isEqualRow(uint32_t a, uint32_t b, uint32_t unitsPerRow)
{
  // The inverted mask keeps the row bits instead: 35 and 44 both lie in row 2 of 16, and 35 ^ 44 =
  // 15 vanishes under it.
  return ((a ^ b) & ~(unitsPerRow - 1)) == 0;
}
bool isEqualRowOrCol(uint32_t a, uint32_t b, uint32_t unitsPerRow)
{
  return isEqualCol(a, b, unitsPerRow) || isEqualRow(a, b, unitsPerRow);
}
bool isZeroCol(uint32_t a, uint32_t unitsPerRow)
{
  return (a & (unitsPerRow - 1)) == 0;
}
bool isZeroRow(uint32_t a, uint32_t unitsPerRow)
{
  return (a & ~(unitsPerRow - 1)) == 0;
}
bool lessThanCol(uint32_t a, uint32_t col, uint32_t unitsPerRow)
{
  return (a & (unitsPerRow - 1)) < col;
}
bool lessThanRow(uint32_t a, uint32_t row, uint32_t unitsPerRow)
{
  // No division is needed, because the indices of all rows above the given one lie below row *
  // unitsPerRow: a limit of 15 rows of 16 accepts 0 to 239.
  return a < row * unitsPerRow;
}

// The null test has to stay first, since the other tests dereference cu. It also lets callers pass
// a partIdx that was never set, as long as cu is null with it.
uint32_t intraModeOf(const TComDataCU* cu, uint32_t partIdx)
{
  // Unavailable, inter and PCM neighbours count as DC (H.265 8.4.2).
  if (cu == nullptr || !cu->isIntra(partIdx) || cu->getIPCMFlag(partIdx))
  {
    return INTRA_DC_IDX;
  }
  return cu->getIntraDir(CHANNEL_LUMA, partIdx);
}
} // namespace

// currPartIdx counts from the start of the CTU, not of this CU, so callers add m_uiAbsIdxInCtu
// first. The returned index belongs to the returned record: relative to this CU when this is
// returned, relative to the CTU otherwise. leftPartIdx is written even when a restriction turns
// the result into null, so test the pointer and not the index.
const TComDataCU* TComDataCU::getLeftNeighbour(uint32_t& leftPartIdx, uint32_t currPartIdx,
                                               bool enforceSliceRestriction, bool enforceTileRestriction) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t absPartIdx = g_auiZOrderToRaster[currPartIdx];
  const uint32_t absZorderCuIdx = g_auiZOrderToRaster[m_uiAbsIdxInCtu];

  if (!isZeroCol(absPartIdx, unitsPerRow))
  {
    leftPartIdx = g_auiRasterToZOrder[absPartIdx - 1];
    // A partition in the CU's own first column has its left neighbour outside the CU, so the
    // record of the whole CTU is returned and the index stays CTU-relative.
    if (isEqualCol(absPartIdx, absZorderCuIdx, unitsPerRow))
    {
      return m_pcPic->getCtu(m_uiCtuRsAddr);
    }
    // Inside the CU the index is rebased to the CU's first partition. For a CU at z-order 16 in a
    // CTU of 16 partitions per row, raster 5 has raster 4 on its left, which is z-order 16 and
    // becomes 0.
    leftPartIdx -= m_uiAbsIdxInCtu;
    return this;
  }

  // In column 0 the neighbour is the last column of the same row in the CTU to the left: raster 32
  // of a 16-wide CTU maps to 32 + 15 = 47.
  leftPartIdx = g_auiRasterToZOrder[absPartIdx + unitsPerRow - 1];
  if (enforceSliceRestriction && !sharesSliceWith(m_pCtuLeft))
  {
    return nullptr;
  }
  if (enforceTileRestriction && !sharesTileWith(m_pCtuLeft))
  {
    return nullptr;
  }
  // With both restrictions off, this pointer is passed on untested and may be null, so callers
  // still have to check it.
  return m_pCtuLeft;
}

// Works like getLeftNeighbour, turned by 90 degrees, with the same index convention. stopAtCtuTop
// additionally hides the CTU above; that exit leaves abovePartIdx unwritten.
const TComDataCU* TComDataCU::getAboveNeighbour(uint32_t& abovePartIdx, uint32_t currPartIdx,
                                                bool enforceSliceRestriction, bool stopAtCtuTop,
                                                bool enforceTileRestriction) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t absPartIdx = g_auiZOrderToRaster[currPartIdx];
  const uint32_t absZorderCuIdx = g_auiZOrderToRaster[m_uiAbsIdxInCtu];

  if (!isZeroRow(absPartIdx, unitsPerRow))
  {
    abovePartIdx = g_auiRasterToZOrder[absPartIdx - unitsPerRow];
    if (isEqualRow(absPartIdx, absZorderCuIdx, unitsPerRow))
    {
      return m_pcPic->getCtu(m_uiCtuRsAddr);
    }
    abovePartIdx -= m_uiAbsIdxInCtu;
    return this;
  }

  if (stopAtCtuTop)
  {
    return nullptr;
  }
  // Adding all rows but one moves from the top row to the bottom row of the CTU above, in the same
  // column: with 256 partitions and 16 per row, raster 5 becomes 245.
  abovePartIdx = g_auiRasterToZOrder[absPartIdx + m_pcPic->getNumPartitionsInCtu() - unitsPerRow];
  if (enforceSliceRestriction && !sharesSliceWith(m_pCtuAbove))
  {
    return nullptr;
  }
  if (enforceTileRestriction && !sharesTileWith(m_pCtuAbove))
  {
    return nullptr;
  }
  return m_pCtuAbove;
}

// Four cases follow from whether the partition touches the left and the top border of the CTU:
// same CTU, CTU above, CTU to the left, CTU above left. Slice and tile limits are always enforced
// when the CTU is left.
const TComDataCU* TComDataCU::getAboveLeftNeighbour(uint32_t& aboveLeftPartIdx, uint32_t currPartIdx) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t partsPerCtu = m_pcPic->getNumPartitionsInCtu();
  const uint32_t absPartIdx = g_auiZOrderToRaster[currPartIdx];
  const uint32_t absZorderCuIdx = g_auiZOrderToRaster[m_uiAbsIdxInCtu];

  if (!isZeroCol(absPartIdx, unitsPerRow))
  {
    if (!isZeroRow(absPartIdx, unitsPerRow))
    {
      aboveLeftPartIdx = g_auiRasterToZOrder[absPartIdx - unitsPerRow - 1];
      // One shared row or column with the CU's first partition is enough to put the diagonal
      // neighbour outside the CU, hence the test for either.
      if (isEqualRowOrCol(absPartIdx, absZorderCuIdx, unitsPerRow))
      {
        return m_pcPic->getCtu(m_uiCtuRsAddr);
      }
      aboveLeftPartIdx -= m_uiAbsIdxInCtu;
      return this;
    }
    // Bottom row of the CTU above, one column to the left; the column is not 0 here, so the
    // subtraction stays in that row.
    aboveLeftPartIdx = g_auiRasterToZOrder[absPartIdx + partsPerCtu - unitsPerRow - 1];
    return sharesSliceAndTileWith(m_pCtuAbove) ? m_pCtuAbove : nullptr;
  }

  if (!isZeroRow(absPartIdx, unitsPerRow))
  {
    // In column 0, the raster index minus 1 is already the last column of the row above, so no
    // further row offset is needed: 32 becomes 31, row 1, column 15.
    aboveLeftPartIdx = g_auiRasterToZOrder[absPartIdx - 1];
    return sharesSliceAndTileWith(m_pCtuLeft) ? m_pCtuLeft : nullptr;
  }

  aboveLeftPartIdx = g_auiRasterToZOrder[partsPerCtu - 1];
  return sharesSliceAndTileWith(m_pCtuAboveLeft) ? m_pCtuAboveLeft : nullptr;
}

// currPartIdx is the bottom-left partition of the block, counted in the CTU, and partUnitOffset
// tells how many partitions further down to look. Null is returned below the picture, below the
// CTU, for partitions later in z-order and across a slice or tile border. belowLeftPartIdx is
// NOT_VALID_PART_IDX in the first three cases, but not in the last.
const TComDataCU* TComDataCU::getBelowLeftNeighbour(uint32_t& belowLeftPartIdx, uint32_t currPartIdx,
                                                    uint32_t partUnitOffset) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t unitsPerColumn = m_pcPic->getNumPartInCtuHeight();
  const uint32_t minCuHeight = m_pcPic->getMinCUHeight();
  const uint32_t absPartIdxLB = g_auiZOrderToRaster[currPartIdx];
  // Raster index of the CU's bottom-left partition. A 16-high CU with 4-high partitions adds (16 /
  // 4 - 1) = 3 rows to its first partition.
  const uint32_t absZorderCuIdxLB =
    g_auiZOrderToRaster[m_uiAbsIdxInCtu] + (m_puhHeight[0] / minCuHeight - 1) * unitsPerRow;
  const uint32_t ctuPelY = (m_uiCtuRsAddr / m_pcPic->getFrameWidthInCtus()) * getSlice()->getSPS()->getMaxCUHeight();

  belowLeftPartIdx = NOT_VALID_PART_IDX;
  // The picture may end inside the CTU, so the luma position is tested as well as the row in the
  // CTU.
  if (ctuPelY + g_auiRasterToLumaPosY[absPartIdxLB] + minCuHeight * partUnitOffset >=
      static_cast<uint32_t>(getSlice()->getSPS()->getPicHeightInLumaSamples()))
  {
    return nullptr;
  }
  if (!lessThanRow(absPartIdxLB, unitsPerColumn - partUnitOffset, unitsPerRow))
  {
    return nullptr; // the CTU below is coded later
  }

  if (!isZeroCol(absPartIdxLB, unitsPerRow))
  {
    const uint32_t target = g_auiRasterToZOrder[absPartIdxLB + partUnitOffset * unitsPerRow - 1];
    // Z-order is coding order, so a target with a higher index has no data yet. With offset 1,
    // z-order 1 (column 1, row 0) looks at 2 and gets null, while z-order 4 (column 2, row 0)
    // looks at 3, which is available.
    if (currPartIdx <= target)
    {
      return nullptr; // not coded yet
    }
    belowLeftPartIdx = target;
    if (isEqualRowOrCol(absPartIdxLB, absZorderCuIdxLB, unitsPerRow))
    {
      return m_pcPic->getCtu(m_uiCtuRsAddr);
    }
    belowLeftPartIdx -= m_uiAbsIdxInCtu;
    return this;
  }

  // Last column of the left CTU, partUnitOffset rows further down. Raster 32 with offset 1 and 16
  // per row gives 32 + 2 * 16 - 1 = 63, row 3, column 15. No z-order test is needed, since the
  // left CTU precedes this one within the slice and tile.
  belowLeftPartIdx = g_auiRasterToZOrder[absPartIdxLB + (partUnitOffset + 1) * unitsPerRow - 1];
  return sharesSliceAndTileWith(m_pCtuLeft) ? m_pCtuLeft : nullptr;
}

// Mirror of getBelowLeftNeighbour: currPartIdx is the top-right partition of the block and
// partUnitOffset counts partitions to the right. The picture's right border takes the place of its
// bottom border.
const TComDataCU* TComDataCU::getAboveRightNeighbour(uint32_t& aboveRightPartIdx, uint32_t currPartIdx,
                                                     uint32_t partUnitOffset) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t partsPerCtu = m_pcPic->getNumPartitionsInCtu();
  const uint32_t absPartIdxRT = g_auiZOrderToRaster[currPartIdx];
  // Raster index of the CU's top-right partition, the reference for deciding whether the neighbour
  // lies outside the CU.
  const uint32_t absZorderCuIdx = g_auiZOrderToRaster[m_uiAbsIdxInCtu] + m_puhWidth[0] / m_pcPic->getMinCUWidth() - 1;
  const uint32_t ctuPelX = (m_uiCtuRsAddr % m_pcPic->getFrameWidthInCtus()) * getSlice()->getSPS()->getMaxCUWidth();

  aboveRightPartIdx = NOT_VALID_PART_IDX;
  // Partitions are square: the minimum height measures the offset.
  if (ctuPelX + g_auiRasterToLumaPosX[absPartIdxRT] + m_pcPic->getMinCUHeight() * partUnitOffset >=
      static_cast<uint32_t>(getSlice()->getSPS()->getPicWidthInLumaSamples()))
  {
    return nullptr;
  }

  // True while the target column is still inside this CTU's width; otherwise the target belongs to
  // a CTU further right.
  if (lessThanCol(absPartIdxRT, unitsPerRow - partUnitOffset, unitsPerRow))
  {
    if (!isZeroRow(absPartIdxRT, unitsPerRow))
    {
      const uint32_t target = g_auiRasterToZOrder[absPartIdxRT - unitsPerRow + partUnitOffset];
      // With offset 1, z-order 3 (column 1, row 1) looks at 4, which comes later, and gets null.
      // Z-order 2 (column 0, row 1) looks at 1, which is already coded.
      if (currPartIdx <= target)
      {
        return nullptr; // not coded yet
      }
      aboveRightPartIdx = target;
      if (isEqualRowOrCol(absPartIdxRT, absZorderCuIdx, unitsPerRow))
      {
        return m_pcPic->getCtu(m_uiCtuRsAddr);
      }
      aboveRightPartIdx -= m_uiAbsIdxInCtu;
      return this;
    }
    aboveRightPartIdx = g_auiRasterToZOrder[absPartIdxRT + partsPerCtu - unitsPerRow + partUnitOffset];
    return sharesSliceAndTileWith(m_pCtuAbove) ? m_pCtuAbove : nullptr;
  }

  if (!isZeroRow(absPartIdxRT, unitsPerRow))
  {
    return nullptr; // right of the CTU, coded later
  }
  // Bottom row of the CTU above right. Offset 1 gives its column 0, the sample position directly
  // beyond the last column of this CTU.
  aboveRightPartIdx = g_auiRasterToZOrder[partsPerCtu - unitsPerRow + partUnitOffset - 1];
  return sharesSliceAndTileWith(m_pCtuAboveRight) ? m_pCtuAboveRight : nullptr;
}

namespace
{
// Quantisation groups are aligned runs of 1 << shift partitions.
uint32_t qpGroupShift(const TComSlice* slice)
{
  // A depth level splits a block into four, which is two bits of the z-order index. With a total
  // depth of 4 and a QP depth of 2 the shift is 4, so a group has 16 partitions. The QP depth must
  // not exceed the total depth.
  return 2 * (slice->getSPS()->getMaxTotalCUDepth() - slice->getPPS()->getMaxCuDQPDepth());
}
} // namespace

// Looks left of the whole quantisation group, not of the partition, so all partitions of a group
// get the same answer. Null means that the group starts at the CTU's left border, and leftPartIdx
// is then left unwritten.
const TComDataCU* TComDataCU::getQpGroupLeft(uint32_t& leftPartIdx, uint32_t currPartIdx) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t shift = qpGroupShift(getSlice());
  // Clearing the low bits yields the group's first partition: with shift 4, partition 37 belongs
  // to the group that starts at 32.
  const uint32_t absRorderQpMinCuIdx = g_auiZOrderToRaster[(currPartIdx >> shift) << shift];
  if (isZeroCol(absRorderQpMinCuIdx, unitsPerRow))
  {
    return nullptr;
  }
  leftPartIdx = g_auiRasterToZOrder[absRorderQpMinCuIdx - 1];
  // The index remains relative to the CTU because the CTU record is returned, never this CU.
  return m_pcPic->getCtu(m_uiCtuRsAddr);
}

// Counterpart of getQpGroupLeft for the row above the group; the CTU above is not consulted
// either.
const TComDataCU* TComDataCU::getQpGroupAbove(uint32_t& abovePartIdx, uint32_t currPartIdx) const
{
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t shift = qpGroupShift(getSlice());
  const uint32_t absRorderQpMinCuIdx = g_auiZOrderToRaster[(currPartIdx >> shift) << shift];
  if (isZeroRow(absRorderQpMinCuIdx, unitsPerRow))
  {
    return nullptr;
  }
  abovePartIdx = g_auiRasterToZOrder[absRorderQpMinCuIdx - unitsPerRow];
  return m_pcPic->getCtu(m_uiCtuRsAddr);
}

// Slices are compared by the tile-scan address of their first CTU. A missing CTU, or one without a
// slice, counts as not shared, so callers can pass their neighbour pointers unchecked.
bool TComDataCU::sharesSliceWith(const TComDataCU* other) const
{
  return other != nullptr && other->getSlice() != nullptr &&
         other->getSlice()->getSliceCurStartCtuTsAddr() == getSlice()->getSliceCurStartCtuTsAddr();
}

bool TComDataCU::sharesTileWith(const TComDataCU* other) const
{
  const TComPicSym* picSym = m_pcPic->getSymbolStore();
  return other != nullptr && other->getSlice() != nullptr &&
         picSym->getTileIndex(other->getCtuRsAddr()) == picSym->getTileIndex(m_uiCtuRsAddr);
}

bool TComDataCU::sharesSliceAndTileWith(const TComDataCU* other) const
{
  return sharesSliceWith(other) && sharesTileWith(other);
}

bool TComDataCU::sharesSliceTileAndRowWith(const TComDataCU* other) const
{
  if (!sharesSliceAndTileWith(other))
  {
    return false;
  }
  const uint32_t widthInCtus = m_pcPic->getFrameWidthInCtus();
  // With entropy coding synchronisation on, the other CTU must also lie in the same CTU row;
  // integer division by the picture width in CTUs gives that row.
  return !getSlice()->getPPS()->getEntropyCodingSyncEnabledFlag() ||
         other->getCtuRsAddr() / widthInCtus == m_uiCtuRsAddr / widthInCtus;
}

// True when the CU's right and bottom edges both fall on a CTU border or on the picture border, so
// no CU of this CTU follows it.
bool TComDataCU::reachesCtuEnd(uint32_t absPartIdx) const
{
  const TComSPS& sps = *getSlice()->getSPS();
  const uint32_t picWidth = static_cast<uint32_t>(sps.getPicWidthInLumaSamples());
  const uint32_t picHeight = static_cast<uint32_t>(sps.getPicHeightInLumaSamples());
  const uint32_t granularity = sps.getMaxCUWidth();
  const uint32_t raster = g_auiZOrderToRaster[absPartIdx];
  const uint32_t right = m_uiCUPelX + g_auiRasterToLumaPosX[raster] + getWidth(absPartIdx);
  const uint32_t bottom = m_uiCUPelY + g_auiRasterToLumaPosY[raster] + getHeight(absPartIdx);
  // The comparison with the picture size covers cropped CTUs: with 64-sample CTUs and a height of
  // 1080, the last row ends at 1080, and 1080 % 64 = 56 would fail the first test.
  return (right % granularity == 0 || right == picWidth) && (bottom % granularity == 0 || bottom == picHeight);
}

// Averages the QPs left of and above the quantisation group and rounds up on a tie: 30 and 33 give
// (30 + 33 + 1) >> 1 = 32. A side that lies outside the CTU is replaced by lastCodedQp, so at the
// CTU's top-left corner both terms are the same value.
int8_t TComDataCU::predictQp(uint32_t absPartIdx) const
{
  uint32_t leftPartIdx = NOT_VALID_PART_IDX;
  uint32_t abovePartIdx = NOT_VALID_PART_IDX;
  const TComDataCU* left = getQpGroupLeft(leftPartIdx, m_uiAbsIdxInCtu + absPartIdx);
  const TComDataCU* above = getQpGroupAbove(abovePartIdx, m_uiAbsIdxInCtu + absPartIdx);
  const int leftQp = left != nullptr ? left->getQP(leftPartIdx) : lastCodedQp(absPartIdx);
  const int aboveQp = above != nullptr ? above->getQP(abovePartIdx) : lastCodedQp(absPartIdx);
  return static_cast<int8_t>((leftQp + aboveQp + 1) >> 1);
}

// Searches backwards from the partition before absPartIdx for one whose prediction mode is set. A
// negative result means that this record has none; signed arithmetic is needed for the index to
// drop below zero.
int TComDataCU::xLastValidPartIdx(int absPartIdx) const
{
  int lastValidPartIdx = absPartIdx - 1;
  while (lastValidPartIdx >= 0 && getPredictionMode(static_cast<uint32_t>(lastValidPartIdx)) == NUMBER_OF_PREDICTION_MODES)
  {
    // Step over the whole undecided CU; its size is counted in CTU partitions so that a
    // record of a sub-CU never steps by zero.
    lastValidPartIdx -= static_cast<int>(xPartsAtDepth(getDepth(static_cast<uint32_t>(lastValidPartIdx))));
  }
  return lastValidPartIdx;
}

// Walks back in coding order from the start of the quantisation group: first through this CU, then
// the CTU that contains it, then the previous CTUs in tile scan. The slice QP is the answer when
// the walk would leave the slice, the tile or, with synchronisation on, the CTU row.
int8_t TComDataCU::lastCodedQp(uint32_t absPartIdx) const
{
  // Masking moves the search to the group's start, so CUs of the same group never predict from
  // each other. With shift 4, index 37 becomes 32 and the search begins at 31.
  const uint32_t groupMask = ~((1u << qpGroupShift(getSlice())) - 1);
  const TComPicSym* picSym = m_pcPic->getSymbolStore();
  const TComDataCU* cu = this;
  uint32_t partIdx = absPartIdx;
  for (;;)
  {
    const TComSlice* slice = cu->getSlice();
    const int lastValidPartIdx = cu->xLastValidPartIdx(static_cast<int>(partIdx & groupMask));
    const bool firstCtuOfSlice = picSym->getCtuTsToRs(slice->getSliceCurStartCtuTsAddr()) == cu->getCtuRsAddr();
    // Nothing coded precedes this position in the slice's first CTU. For a sub-CU the sum can be 0
    // or more even if its own record is empty, and the search then goes on in the CTU record.
    if (firstCtuOfSlice && static_cast<int>(cu->getZorderIdxInCtu()) + lastValidPartIdx < 0)
    {
      return static_cast<int8_t>(slice->getSliceQp());
    }
    if (lastValidPartIdx >= 0)
    {
      return cu->getQP(static_cast<uint32_t>(lastValidPartIdx));
    }
    if (cu->getZorderIdxInCtu() > 0)
    {
      // Continue in the CTU record at the place where this CU begins; the mask of the next pass
      // moves that back to the group's start if the CU begins in mid-group.
      partIdx = cu->getZorderIdxInCtu();
      cu = m_pcPic->getCtu(cu->getCtuRsAddr());
      continue;
    }
    const uint32_t ctuTsAddr = picSym->getCtuRsToTs(cu->getCtuRsAddr());
    if (ctuTsAddr == 0)
    {
      return static_cast<int8_t>(slice->getSliceQp());
    }
    const TComDataCU* previous = m_pcPic->getCtu(picSym->getCtuTsToRs(ctuTsAddr - 1));
    if (!cu->sharesSliceTileAndRowWith(previous))
    {
      return static_cast<int8_t>(slice->getSliceQp());
    }
    cu = previous;
    // One past the last partition, so that the search in the previous CTU begins at its final
    // partition.
    partIdx = m_pcPic->getNumPartitionsInCtu();
  }
}

// Descends the CU quadtree in z-order and gives qp to the CUs before the first one with a non-zero
// coded block flag. That CU and all after it keep their QP. foundNonZeroCbf is shared by the whole
// recursion and must be false at the outermost call, or nothing is set.
void TComDataCU::assignQpUntilCodedBlock(int qp, uint32_t absPartIdx, uint32_t depth, bool& foundNonZeroCbf)
{
  if (foundNonZeroCbf)
  {
    return;
  }
  if (getDepth(absPartIdx) > depth)
  {
    // A quarter of the partitions at this depth is the z-order distance between the four
    // sub-blocks; 64 partitions give offsets 0, 16, 32 and 48.
    const uint32_t quarter = xPartsAtDepth(depth) >> 2;
    for (uint32_t partUnitIdx = 0; partUnitIdx < 4; partUnitIdx++)
    {
      assignQpUntilCodedBlock(qp, absPartIdx + partUnitIdx * quarter, depth + 1, foundNonZeroCbf);
    }
    return;
  }
  // Chroma flags are read only when the picture has more than one component.
  const bool hasChroma = m_pcPic->validComponentCount() > 1;
  if (getCbf(absPartIdx, COMPONENT_Y) != 0 ||
      (hasChroma && (getCbf(absPartIdx, COMPONENT_Cb) != 0 || getCbf(absPartIdx, COMPONENT_Cr) != 0)))
  {
    foundNonZeroCbf = true;
  }
  else
  {
    setQPSubParts(qp, absPartIdx, depth);
  }
}

bool TComDataCU::isLossless(uint32_t absPartIdx) const
{
  return getSlice()->getPPS()->getTransquantBypassEnabledFlag() && getCUTransquantBypass(absPartIdx);
}

// Builds three different candidates from the luma modes to the left and above. mode, if given,
// receives 1 when the two neighbours agree and 2 when they differ.
void TComDataCU::deriveMostProbableModes(uint32_t absPartIdx, uint32_t (&uiIntraDirPred)[NUM_MOST_PROBABLE_MODES],
                                         int* mode) const
{
  const uint32_t currPartIdx = m_uiAbsIdxInCtu + absPartIdx;

  uint32_t leftPartIdx = NOT_VALID_PART_IDX;
  const TComDataCU* left = getLeftNeighbour(leftPartIdx, currPartIdx);
  const uint32_t leftIntraDir = intraModeOf(left, leftPartIdx);

  // The CTU above is never used (H.265 8.4.2: candidate B above the CTB is DC).
  uint32_t abovePartIdx = NOT_VALID_PART_IDX;
  const TComDataCU* above = getAboveNeighbour(abovePartIdx, currPartIdx, true, true);
  const uint32_t aboveIntraDir = intraModeOf(above, abovePartIdx);

  if (leftIntraDir == aboveIntraDir)
  {
    if (mode != nullptr)
    {
      *mode = 1;
    }
    if (leftIntraDir > INTRA_DC_IDX)
    {
      uiIntraDirPred[0] = leftIntraDir;
      // The two angular modes next to the shared one, wrapped within 2 to 33. Mode 10 gives 9 and
      // 11, and mode 2 gives (31 % 32) + 2 = 33 and 3. Adding 29 instead of subtracting 3 keeps
      // the unsigned value from going below zero.
      uiIntraDirPred[1] = ((leftIntraDir + 29) % 32) + 2;
      uiIntraDirPred[2] = ((leftIntraDir - 1) % 32) + 2;
    }
    else
    {
      uiIntraDirPred[0] = PLANAR_IDX;
      uiIntraDirPred[1] = INTRA_DC_IDX;
      uiIntraDirPred[2] = INTRA_VER_IDX;
    }
  }
  else
  {
    if (mode != nullptr)
    {
      *mode = 2;
    }
    uiIntraDirPred[0] = leftIntraDir;
    uiIntraDirPred[1] = aboveIntraDir;
    if (leftIntraDir != PLANAR_IDX && aboveIntraDir != PLANAR_IDX)
    {
      uiIntraDirPred[2] = PLANAR_IDX;
    }
    else
    {
      // One neighbour is planar here. If the other is DC the sum is 0 + 1, and vertical is the
      // mode still free; with an angular neighbour the sum is at least 2 and DC is free.
      uiIntraDirPred[2] = leftIntraDir + aboveIntraDir < 2 ? INTRA_VER_IDX : INTRA_DC_IDX;
    }
  }
  for (uint32_t i = 0; i < NUM_MOST_PROBABLE_MODES; i++)
  {
    TCOM_ASSERT(uiIntraDirPred[i] < 35);
  }
}

// A luma mode equal to one of the four fixed candidates would duplicate the derived entry, so that
// slot is given another mode. For vertical luma, modeList[1] becomes 34; a luma mode outside the
// four leaves the list as it is.
void TComDataCU::deriveChromaCandidates(uint32_t absPartIdx, uint32_t (&modeList)[NUM_CHROMA_CANDIDATES]) const
{
  modeList[0] = PLANAR_IDX;
  modeList[1] = INTRA_VER_IDX;
  modeList[2] = INTRA_HOR_IDX;
  modeList[3] = INTRA_DC_IDX;
  modeList[4] = INTRA_DERIVED_CHROMA_IDX;

  const uint32_t lumaMode = getIntraDir(CHANNEL_LUMA, absPartIdx);
  // The last entry stands for the luma mode itself and is left out of the comparison.
  for (uint32_t i = 0; i < NUM_CHROMA_CANDIDATES - 1; i++)
  {
    if (lumaMode == modeList[i])
    {
      modeList[i] = 34; // the angular mode that replaces a duplicate (H.265 Table 8-2)
      break;
    }
  }
}

// Counts the bits of the prediction block width and subtracts 2: width 4 has 3 bits and gives 1,
// width 64 has 7 and gives 5. NxN halves the width first, so an 8-wide NxN CU also gives 1. Widths
// outside the range fall back to 6.
uint32_t TComDataCU::intraSizeIndex() const
{
  const uint32_t shift = getPartitionSize(0) == SIZE_NxN ? 1 : 0;
  uint32_t width = static_cast<uint32_t>(m_puhWidth[0]) >> shift;
  uint32_t bits = 0;
  while (width != 0)
  {
    bits++;
    width >>= 1;
  }
  return bits >= 2 && bits <= 8 ? bits - 2 : 6;
}

// Counts the neighbours, left and above, that are split deeper than depth, giving 0 to 2. A
// missing neighbour adds nothing, and its null test guards the index, which both lookups share.
uint32_t TComDataCU::splitFlagContext(uint32_t absPartIdx, uint32_t depth) const
{
  uint32_t neighbourPartIdx = NOT_VALID_PART_IDX;
  uint32_t ctx = 0;
  const TComDataCU* left = getLeftNeighbour(neighbourPartIdx, m_uiAbsIdxInCtu + absPartIdx);
  ctx += left != nullptr && left->getDepth(neighbourPartIdx) > depth ? 1 : 0;
  const TComDataCU* above = getAboveNeighbour(neighbourPartIdx, m_uiAbsIdxInCtu + absPartIdx);
  ctx += above != nullptr && above->getDepth(neighbourPartIdx) > depth ? 1 : 0;
  return ctx;
}

// Same counting as splitFlagContext, with the neighbours' skip flags as the condition.
uint32_t TComDataCU::skipFlagContext(uint32_t absPartIdx) const
{
  uint32_t neighbourPartIdx = NOT_VALID_PART_IDX;
  uint32_t ctx = 0;
  const TComDataCU* left = getLeftNeighbour(neighbourPartIdx, m_uiAbsIdxInCtu + absPartIdx);
  ctx += left != nullptr && left->getSkipFlag(neighbourPartIdx) ? 1 : 0;
  const TComDataCU* above = getAboveNeighbour(neighbourPartIdx, m_uiAbsIdxInCtu + absPartIdx);
  ctx += above != nullptr && above->getSkipFlag(neighbourPartIdx) ? 1 : 0;
  return ctx;
}

// Chroma uses the transform depth itself as the context, taken from the luma component of tu. Luma
// distinguishes just the root of the transform tree (1) from the deeper levels (0).
uint32_t TComDataCU::cbfContext(const TComTU& tu, ChannelKind channelType) const
{
  const uint32_t transformDepth = tu.getTransformDepth(COMPONENT_Y);
  if (isChromaChannel(channelType))
  {
    return transformDepth;
  }
  return transformDepth == 0 ? 1 : 0;
}

// Gives the log2 of the smallest transform size reachable in this CU: its own size less the
// permitted split levels, held between the SPS minimum and maximum.
uint32_t TComDataCU::getQuadtreeTULog2MinSizeInCU(uint32_t absPartIdx) const
{
  const TComSPS& sps = *getSlice()->getSPS();
  const uint32_t log2CbSize = static_cast<uint32_t>(g_aucConvertToBit[getWidth(absPartIdx)] + 2);
  const PartitionSize partSize = getPartitionSize(absPartIdx);
  const bool intra = isIntra(absPartIdx);
  const uint32_t maxDepth = intra ? sps.getQuadtreeTUMaxDepthIntra() : sps.getQuadtreeTUMaxDepthInter();
  const uint32_t intraSplit = intra && partSize == SIZE_NxN ? 1 : 0;
  // With a maximum depth of 1, an inter CU with several partitions still gets one extra split
  // level.
  const uint32_t interSplit = maxDepth == 1 && isInter(absPartIdx) && partSize != SIZE_2Nx2N ? 1 : 0;
  const uint32_t log2MinSize = sps.getQuadtreeTULog2MinSize();
  const uint32_t implicitLevels = maxDepth - 1 + intraSplit + interSplit;
  // Testing the sum first keeps the unsigned subtraction below from wrapping. With a minimum of 2
  // and 2 levels, a 32-wide CU has 5 >= 4 and gives 3 (8x8), if the maximum allows it; an 8-wide
  // CU has 3 < 4 and gives 2.
  if (log2CbSize < log2MinSize + implicitLevels)
  {
    return log2MinSize;
  }
  return std::min(sps.getQuadtreeTULog2MaxSize(), log2CbSize - implicitLevels);
}

// Reads the flags at transform depth 0, which cover the whole CU. Chroma is left out for 4:0:0.
bool TComDataCU::hasRootCbf(uint32_t absPartIdx) const
{
  if (getCbf(absPartIdx, COMPONENT_Y, 0) != 0)
  {
    return true;
  }
  return m_chromaFormat != CHROMA_400 &&
         (getCbf(absPartIdx, COMPONENT_Cb, 0) != 0 || getCbf(absPartIdx, COMPONENT_Cr, 0) != 0);
}
