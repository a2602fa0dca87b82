/*
 * Builds and holds the CTU structure of one picture: create copies the parameter sets, derives the
 * CTU and partition counts, and makes the CTU records, a first slice and the tile layout. Tile
 * sizes come from the PPS, then tile edges and a per-CTU tile index, and finally the two maps
 * between raster and tile-scan order. Each of these steps reads the result of the one before, so
 * their order is fixed. Slices keep pointers to the parameter-set copies inside this object. The
 * filter-boundary query comes later and needs a slice set in the CTU records it looks at.
 */
#include "TLibCommon/TComPicSym.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Flushes stdout first so that earlier normal output appears ahead of the error. Because it never
// returns, callers need no fallback value after it.
[[noreturn]] void reportTileError(const char* message)
{
  std::fflush(stdout);
  std::fputs(message, stderr);
  std::fflush(stderr);
  std::exit(1);
}

// Explicit sizes of the first count - 1 tiles of one direction; the last tile takes the rest.
// Ends the process unless every tile gets at least one CTU.
std::vector<uint32_t> explicitTileSizes(const std::vector<int>& given, int count, uint32_t sizeInCtus,
                                        const char* direction, const char* sizeName)
{
  char message[256];
  // Only count - 1 sizes are needed, since the last one is derived; surplus entries are ignored.
  // With one tile the list may be empty.
  if (given.size() < static_cast<size_t>(count - 1))
  {
    std::snprintf(message, sizeof(message), "Error: %d tile %ss need %d %ss, %zu are given\n", count, direction,
                  count - 1, sizeName, given.size());
    reportTileError(message);
  }
  std::vector<uint32_t> sizes(count);
  // Summed in 64 bits so that large given sizes cannot wrap around and slip past the comparison
  // below.
  int64_t sum = 0;
  for (int i = 0; i < count - 1; i++)
  {
    if (given[i] < 1)
    {
      std::snprintf(message, sizeof(message), "Error: tile %s %d has a %s of %d CTUs\n", direction, i, sizeName,
                    given[i]);
      reportTileError(message);
    }
    sizes[i] = static_cast<uint32_t>(given[i]);
    sum += given[i];
  }
  // Equality is refused too, because it would leave the last tile with 0 CTUs. Widths 4 and 6 in a
  // 10-CTU row fail, while 4 and 5 leave 1.
  if (sum >= static_cast<int64_t>(sizeInCtus))
  {
    std::snprintf(message, sizeof(message),
                  "Error: the %ss of the first %d tile %ss sum to %lld CTUs, leaving no CTU of the %u for the last "
                  "tile %s\n",
                  sizeName, count - 1, direction, static_cast<long long>(sum), sizeInCtus, direction);
    reportTileError(message);
  }
  sizes[count - 1] = sizeInCtus - static_cast<uint32_t>(sum);
  return sizes;
}

// Spreads the CTUs evenly by taking differences of rounded-down cumulative positions, so the sizes
// differ by at most one and add up exactly to the total. For 10 CTUs in 3 tiles the positions are
// 0, 3, 6 and 10, which gives sizes 3, 3 and 4.
std::vector<uint32_t> uniformTileSizes(int count, uint32_t sizeInCtus, const char* direction)
{
  // More tiles than CTUs would give some tiles a size of 0.
  if (static_cast<int64_t>(count) > static_cast<int64_t>(sizeInCtus))
  {
    char message[160];
    std::snprintf(message, sizeof(message), "Error: %d tile %ss do not fit a picture of %u CTU %ss\n", count, direction,
                  sizeInCtus, direction);
    reportTileError(message);
  }
  std::vector<uint32_t> sizes(count);
  const uint64_t total = sizeInCtus;
  for (int i = 0; i < count; i++)
  {
    sizes[i] = static_cast<uint32_t>(((i + 1) * total) / count - (i * total) / count);
  }
  return sizes;
}
} // namespace

// May be called again on a filled object, since it starts by releasing the old contents. The
// parameter sets are copied before the first slice is made because appendSlice hands out their
// addresses.
void TComPicSym::create(const TComSPS& sps, const TComPPS& pps, uint32_t maxDepth)
{
  destroy();
  m_sps = sps;
  m_pps = pps;

  const ChromaFormatIdc chromaFormat = m_sps.getChromaFormatIdc();
  const uint32_t ctuWidth = m_sps.getMaxCUWidth();
  const uint32_t ctuHeight = m_sps.getMaxCUHeight();
  checkCtuGeometry(static_cast<int>(ctuWidth), static_cast<int>(ctuHeight), static_cast<int>(maxDepth));

  m_uhTotalDepth = maxDepth;
  // Each depth level splits a unit into four. A 64x64 CTU with depth 4 has 256 partitions of 4x4
  // luma samples, 16 per row and 16 per column.
  m_numPartitionsInCtu = 1u << (2 * m_uhTotalDepth);
  m_uiMinCUWidth = ctuWidth >> m_uhTotalDepth;
  m_uiMinCUHeight = ctuHeight >> m_uhTotalDepth;
  m_numPartInCtuWidth = ctuWidth / m_uiMinCUWidth;
  m_numPartInCtuHeight = ctuHeight / m_uiMinCUHeight;
  // Rounds up so that a partly covered CTU at the right or bottom edge counts as a whole one. For
  // 1920x1080 and 64x64 CTUs this gives 30 x 17 = 510.
  m_frameWidthInCtus = (static_cast<uint32_t>(m_sps.getPicWidthInLumaSamples()) + ctuWidth - 1) / ctuWidth;
  m_frameHeightInCtus = (static_cast<uint32_t>(m_sps.getPicHeightInLumaSamples()) + ctuHeight - 1) / ctuHeight;
  m_numCtusInFrame = m_frameWidthInCtus * m_frameHeightInCtus;

  m_pictureCtuArray.assign(m_numCtusInFrame, nullptr);

  deleteAllSlices();
  appendSlice();

  // Must have its final size before the loop below, as the CTU records are given its data pointer;
  // a later reallocation would leave them pointing at freed memory.
  m_dqpSharedBuffer.assign(static_cast<size_t>(MAX_NUM_COMPONENT) * ctuWidth * ctuHeight, 0);
  for (TComDataCU*& ctu : m_pictureCtuArray)
  {
    ctu = new TComDataCU;
    ctu->create(chromaFormat, m_numPartitionsInCtu, ctuWidth, ctuHeight, false, static_cast<int>(m_uiMinCUWidth),
                m_dqpSharedBuffer.data());
  }

  m_ctuTsToRsAddrMap.resize(m_numCtusInFrame + 1);
  m_ctuRsToTsAddrMap.resize(m_numCtusInFrame + 1);
  m_puiTileIdxMap.assign(m_numCtusInFrame, 0);
  // Starts with the identity order, including the extra end entry; buildCtuScanMaps overwrites it
  // once the tiles are known.
  for (uint32_t i = 0; i <= m_numCtusInFrame; i++)
  {
    m_ctuTsToRsAddrMap[i] = i;
    m_ctuRsToTsAddrMap[i] = i;
  }

  m_saoCtuParams.assign(m_numCtusInFrame, SaoCtuParams());

  // Needs the frame size in CTUs and an already sized tile index map, which it fills by index. The
  // scan maps follow because they walk the finished tile edges.
  setupTiles();
  buildCtuScanMaps();
}

// The class destructor frees neither slices nor CTU records, so this has to run before the object
// goes away. A second call finds empty containers and does nothing more. The dimensions and
// parameter-set copies keep their values.
void TComPicSym::destroy()
{
  deleteAllSlices();

  for (TComDataCU*& ctu : m_pictureCtuArray)
  {
    if (ctu != nullptr)
    {
      ctu->destroy();
      delete ctu;
      ctu = nullptr;
    }
  }
  m_pictureCtuArray.clear();

  m_ctuTsToRsAddrMap.clear();
  m_ctuRsToTsAddrMap.clear();
  m_puiTileIdxMap.clear();
  m_saoCtuParams.clear();
  m_dqpSharedBuffer.clear();
}

// The slice points at m_sps and m_pps rather than owning copies, so it must not outlive this
// object.
void TComPicSym::appendSlice()
{
  TComSlice* slice = new TComSlice;
  slice->setSPS(&m_sps);
  slice->setPPS(&m_pps);
  slice->setPPSId(m_pps.getPPSId());
  if (!m_apSlices.empty())
  {
    slice->copySliceHeaderFrom(m_apSlices.back());
    slice->resetSliceState();
  }
  m_apSlices.push_back(slice);
}

// Invalidates every pointer obtained from getSlice.
void TComPicSym::deleteAllSlices()
{
  for (TComSlice* slice : m_apSlices)
  {
    delete slice;
  }
  m_apSlices.clear();
}

void TComPicSym::setupTiles()
{
  m_iNumColumnsMinus1 = m_pps.getNumTileColumnsMinus1();
  m_iNumRowsMinus1 = m_pps.getNumTileRowsMinus1();
  // Checked before getNumTiles is used as an array size; a value of -1 means zero columns or rows.
  if (m_iNumColumnsMinus1 < 0 || m_iNumRowsMinus1 < 0)
  {
    char message[128];
    std::snprintf(message, sizeof(message), "Error: a picture needs at least one tile column and row, not %d x %d\n",
                  m_iNumColumnsMinus1 + 1, m_iNumRowsMinus1 + 1);
    reportTileError(message);
  }
  // Gives every tile a fresh record before xInitTileSizes writes into the array by index.
  m_tileParameters.assign(getNumTiles(), TComTile());

  xInitTileSizes();
  xCheckTileSizes();

  const uint32_t numColumns = static_cast<uint32_t>(m_iNumColumnsMinus1 + 1);
  const uint32_t numRows = static_cast<uint32_t>(m_iNumRowsMinus1 + 1);
  for (uint32_t row = 0; row < numRows; row++)
  {
    for (uint32_t col = 0; col < numColumns; col++)
    {
      // Sums the widths up to and including this column, which gives the first column after the
      // tile; the stored edge is one less. Widths 3, 3 and 4 give right edges 2, 5 and 9.
      uint32_t rightEdge = 0;
      for (uint32_t i = 0; i <= col; i++)
      {
        rightEdge += m_tileParameters[row * numColumns + i].getTileWidthInCtus();
      }
      uint32_t bottomEdge = 0;
      for (uint32_t j = 0; j <= row; j++)
      {
        bottomEdge += m_tileParameters[j * numColumns + col].getTileHeightInCtus();
      }
      TComTile& tile = m_tileParameters[row * numColumns + col];
      tile.setRightEdgeInCtus(rightEdge - 1);
      tile.setBottomEdgeInCtus(bottomEdge - 1);
      // Steps back from the exclusive edges by the tile's own size to reach its top-left CTU. In a
      // 10-CTU-wide picture, a tile of width 3 ending at column 5 whose rows start at 2 gets 2 *
      // 10 + 6 - 3 = 23.
      tile.setFirstCtuRsAddr((bottomEdge - tile.getTileHeightInCtus()) * m_frameWidthInCtus + rightEdge -
                             tile.getTileWidthInCtus());
    }
  }

  for (uint32_t ctuRsAddr = 0; ctuRsAddr < m_numCtusInFrame; ctuRsAddr++)
  {
    uint32_t col = 0;
    // Tiles form a regular grid, so the first tile row is enough to find the column, and the first
    // tile column to find the row. Both searches end because the last edges are the last CTU
    // column and row of the picture.
    while (ctuRsAddr % m_frameWidthInCtus > m_tileParameters[col].getRightEdgeInCtus())
    {
      col++;
    }
    uint32_t row = 0;
    while (ctuRsAddr / m_frameWidthInCtus > m_tileParameters[row * numColumns].getBottomEdgeInCtus())
    {
      row++;
    }
    m_puiTileIdxMap[ctuRsAddr] = col + row * numColumns;
  }
}

// One PPS flag selects uniform or explicit spacing for both directions. Every tile of a column
// gets the same width and every tile of a row the same height.
void TComPicSym::xInitTileSizes()
{
  const int numColumns = m_iNumColumnsMinus1 + 1;
  const int numRows = m_iNumRowsMinus1 + 1;
  const std::vector<uint32_t> widths =
      m_pps.getTileUniformSpacingFlag()
          ? uniformTileSizes(numColumns, m_frameWidthInCtus, "column")
          : explicitTileSizes(m_pps.getTileColumnWidths(), numColumns, m_frameWidthInCtus, "column", "width");
  const std::vector<uint32_t> heights =
      m_pps.getTileUniformSpacingFlag()
          ? uniformTileSizes(numRows, m_frameHeightInCtus, "row")
          : explicitTileSizes(m_pps.getTileRowHeights(), numRows, m_frameHeightInCtus, "row", "height");
  for (int row = 0; row < numRows; row++)
  {
    for (int col = 0; col < numColumns; col++)
    {
      TComTile& tile = m_tileParameters[row * numColumns + col];
      tile.setTileWidthInCtus(widths[col]);
      tile.setTileHeightInCtus(heights[row]);
    }
  }
}

// Main and Main 10 limit tiles to at least 256 luma samples wide and 64 high (H.265 A.3.2). A
// smaller layout still codes and decodes; the stream just does not meet its profile, which is
// said once per run.
void TComPicSym::xCheckTileSizes() const
{
  const Profile::Name profile = m_sps.getPTL().getGeneralPTL()->getProfileIdc();
  if (!(profile == Profile::MAIN || profile == Profile::MAIN10) || !m_pps.getTilesEnabledFlag())
  {
    return;
  }
  // Shared by all objects of the process, so later pictures stay silent, and the loop stops at the
  // first tile that is too small.
  static bool warned = false;
  // The limits in CTUs depend on the CTU size: 4 x 1 for 64x64 CTUs, 16 x 4 for 16x16.
  const uint32_t minWidth = 256 / m_sps.getMaxCUWidth();
  const uint32_t minHeight = 64 / m_sps.getMaxCUHeight();
  for (uint32_t tileIdx = 0; tileIdx < m_tileParameters.size() && !warned; tileIdx++)
  {
    const TComTile& tile = m_tileParameters[tileIdx];
    if (tile.getTileWidthInCtus() < minWidth || tile.getTileHeightInCtus() < minHeight)
    {
      std::fprintf(stderr,
                   "Warning: tile %u is %u x %u CTUs, below the %u x %u CTUs of %ux%u that the Main and Main 10 "
                   "profiles require; the stream does not conform to its profile\n",
                   tileIdx, tile.getTileWidthInCtus(), tile.getTileHeightInCtus(), minWidth, minHeight,
                   m_sps.getMaxCUWidth(), m_sps.getMaxCUHeight());
      warned = true;
    }
  }
}

// Moves right within the tile, then to the start of the tile's next row, then to the next tile.
// With tile widths 3, 3 and 4 and two CTU rows, address 2 is followed by 2 + 10 - 3 + 1 = 10, and
// address 12 by 3, the start of tile 1. After the last CTU it returns the number of CTUs.
uint32_t TComPicSym::xNextCtuRsAddr(uint32_t ctuRsAddr) const
{
  const uint32_t tileIdx = m_puiTileIdxMap[ctuRsAddr];
  const TComTile& tile = m_tileParameters[tileIdx];
  if (ctuRsAddr % m_frameWidthInCtus != tile.getRightEdgeInCtus())
  {
    return ctuRsAddr + 1;
  }
  if (ctuRsAddr / m_frameWidthInCtus != tile.getBottomEdgeInCtus())
  {
    return ctuRsAddr + m_frameWidthInCtus - tile.getTileWidthInCtus() + 1;
  }
  return tileIdx + 1 < m_tileParameters.size() ? m_tileParameters[tileIdx + 1].getFirstCtuRsAddr() : m_numCtusInFrame;
}

// Follows the tile-scan order from CTU 0 and records each step in both directions, so the two maps
// stay inverse to each other. It must run again whenever the tile layout changes.
void TComPicSym::buildCtuScanMaps()
{
  uint32_t ctuRsAddr = 0;
  for (uint32_t ctuTsAddr = 0; ctuTsAddr < m_numCtusInFrame; ctuTsAddr++)
  {
    setCtuTsToRs(ctuTsAddr, ctuRsAddr);
    setCtuRsToTs(ctuRsAddr, ctuTsAddr);
    ctuRsAddr = xNextCtuRsAddr(ctuRsAddr);
  }
  setCtuTsToRs(m_numCtusInFrame, m_numCtusInFrame);
  setCtuRsToTs(m_numCtusInFrame, m_numCtusInFrame);
}

// Across a slice boundary the slice that starts later in coding order decides.
bool TComPicSym::xNeighbourUsable(uint32_t ctuRsAddr, uint32_t neighbourRsAddr) const
{
  const TComSlice* currentSlice = m_pictureCtuArray[ctuRsAddr]->getSlice();
  const TComSlice* neighbourSlice = m_pictureCtuArray[neighbourRsAddr]->getSlice();
  // Slices are told apart by their start address in tile-scan order, not by pointer. If the
  // current slice starts at 20 and the neighbour's at 0, the current slice's flag decides; if the
  // neighbour's starts at 40, the neighbour's flag does.
  const uint32_t currentStart = currentSlice->getSliceCurStartCtuTsAddr();
  const uint32_t neighbourStart = neighbourSlice->getSliceCurStartCtuTsAddr();
  bool usable = true;
  if (currentStart != neighbourStart)
  {
    const TComSlice* laterSlice = neighbourStart < currentStart ? currentSlice : neighbourSlice;
    usable = laterSlice->getLFCrossSliceBoundaryFlag();
  }
  // The tile rule can only restrict further: a neighbour already refused by the slice rule stays
  // refused.
  if (usable && !currentSlice->getPPS()->getLoopFilterAcrossTilesEnabledFlag())
  {
    usable = m_puiTileIdxMap[ctuRsAddr] == m_puiTileIdxMap[neighbourRsAddr];
  }
  return usable;
}

void TComPicSym::deriveCtuFilterBoundaries(uint32_t ctuRsAddr, bool& isLeftAvail, bool& isRightAvail,
                                           bool& isAboveAvail, bool& isBelowAvail, bool& isAboveLeftAvail,
                                           bool& isAboveRightAvail, bool& isBelowLeftAvail,
                                           bool& isBelowRightAvail) const
{
  const uint32_t width = m_frameWidthInCtus;
  isLeftAvail = ctuRsAddr % width != 0;
  isRightAvail = ctuRsAddr % width != width - 1;
  isAboveAvail = ctuRsAddr >= width;
  isBelowAvail = ctuRsAddr + width < m_numCtusInFrame;
  // The diagonals are derived while the flags still describe picture position only. After the
  // checks below, a refused left or above neighbour would wrongly rule out a diagonal one that is
  // judged by its own slice and tile.
  isAboveLeftAvail = isAboveAvail && isLeftAvail;
  isAboveRightAvail = isAboveAvail && isRightAvail;
  isBelowLeftAvail = isBelowAvail && isLeftAvail;
  isBelowRightAvail = isBelowAvail && isRightAvail;

  // The short circuit matters: for a CTU at the picture edge the neighbour address may wrap or lie
  // outside the arrays, and it is then never looked up.
  const auto check = [&](bool& available, uint32_t neighbourRsAddr)
  { available = available && xNeighbourUsable(ctuRsAddr, neighbourRsAddr); };
  check(isLeftAvail, ctuRsAddr - 1);
  check(isRightAvail, ctuRsAddr + 1);
  check(isAboveAvail, ctuRsAddr - width);
  check(isBelowAvail, ctuRsAddr + width);
  check(isAboveLeftAvail, ctuRsAddr - width - 1);
  check(isAboveRightAvail, ctuRsAddr - width + 1);
  check(isBelowLeftAvail, ctuRsAddr + width - 1);
  check(isBelowRightAvail, ctuRsAddr + width + 1);
}
