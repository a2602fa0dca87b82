/*
 * Fills the process-wide tables that turn block positions into scan order and partition units into
 * raster and luma positions. buildScanTables steps ScanGenerator objects through blocks of 1 to 32
 * samples a side, and the arrays it allocates live until freeScanTables. initCtuTables handles the
 * unit maps: it checks the geometry, writes the z-order map recursively, then inverts it and
 * derives the luma offsets. Geometry that does not fit ends the process, so the fill loops index
 * the tables without further bounds tests.
 */
#include "TLibCommon/TComRom.h"

#include <cstdio>
#include <cstdlib>

uint32_t g_auiZOrderToRaster[MAX_PARTS_PER_CTU] = {};
uint32_t g_auiRasterToZOrder[MAX_PARTS_PER_CTU] = {};
uint32_t g_auiRasterToLumaPosX[MAX_PARTS_PER_CTU] = {};
uint32_t g_auiRasterToLumaPosY[MAX_PARTS_PER_CTU] = {};
int8_t g_aucConvertToBit[MAX_CTU_SIZE + 1] = {};
// The pointers start null, so the first buildScanTables call can release them like those of an
// earlier build. Width is indexed before height: an 8x4 block is found at [3][2].
uint32_t* g_scanOrderTables[SCAN_NUMBER_OF_GROUP_TYPES][SCAN_NUMBER_OF_TYPES][MAX_LOG2_SCAN_SIZE]
                           [MAX_LOG2_SCAN_SIZE] = {};

namespace
{
// Guards the shifts below; any depth that fits the tables is far smaller.
constexpr int MAX_PART_GRID_LOG2_SIDE = 15;

[[noreturn]] void reportGeometryError(const char* message)
{
  // Flushed first so that earlier progress output appears ahead of the error.
  std::fflush(stdout);
  std::fputs(message, stderr);
  std::fflush(stderr);
  std::exit(1);
}

// The range test must come first to keep the product inside int: depth 15 gives 2^30 units, while
// 16 would already need 2^32.
bool partitionGridFits(int totalDepth)
{
  return totalDepth >= 0 && totalDepth <= MAX_PART_GRID_LOG2_SIDE &&
         (1 << totalDepth) * (1 << totalDepth) <= MAX_PARTS_PER_CTU;
}

[[noreturn]] void reportOversizedGrid(int totalDepth)
{
  char message[160];
  std::snprintf(message, sizeof(message),
                "Error: a CTU split %d times has more partition units than the %d of the CTU tables\n", totalDepth,
                MAX_PARTS_PER_CTU);
  reportGeometryError(message);
}
} // namespace

ScanGenerator::ScanGenerator(uint32_t blockWidth, uint32_t blockHeight, uint32_t stride, ScanType scanType)
  : m_blockWidth(blockWidth), m_blockHeight(blockHeight), m_stride(stride), m_scanType(scanType)
{
}

// Computes the index before moving, so afterwards GetCurrentX and GetCurrentY give the position
// the next call will return. Call it at most width x height times, because the walk leaves the
// block after the last position. A 4x4 diagonal with stride 4 starts 0, 4, 1, 8, 5, 2.
uint32_t ScanGenerator::GetNextIndex(uint32_t blockOffsetX, uint32_t blockOffsetY)
{
  const uint32_t index = (m_line + blockOffsetY) * m_stride + m_column + blockOffsetX;

  switch (m_scanType)
  {
  case SCAN_DIAGONAL:
    if (m_column == m_blockWidth - 1 || m_line == 0)
    {
      // Next anti-diagonal, entered at its bottom-left end.
      m_line += m_column + 1;
      m_column = 0;
      if (m_line >= m_blockHeight)
      {
        m_column = m_line - m_blockHeight + 1;
        m_line = m_blockHeight - 1;
      }
    }
    else
    {
      m_column++;
      m_line--;
    }
    break;
  case SCAN_HORIZONTAL:
    if (m_column == m_blockWidth - 1)
    {
      m_line++;
      m_column = 0;
    }
    else
    {
      m_column++;
    }
    break;
  case SCAN_VERTICAL:
    if (m_line == m_blockHeight - 1)
    {
      m_column++;
      m_line = 0;
    }
    else
    {
      m_line++;
    }
    break;
  default:
    std::fprintf(stderr, "ERROR: Unknown scan type \"%d\"in ScanGenerator::GetNextIndex\n", static_cast<int>(m_scanType));
    std::fflush(stderr);
    std::exit(1);
  }

  return index;
}

void buildScanTables()
{
  freeScanTables();

  for (int8_t& entry : g_aucConvertToBit)
  {
    entry = -1;
  }
  int8_t log2SizeMinus2 = 0;
  // Size 4 maps to 0 and 64 to 4; sizes the loop does not visit keep -1.
  for (int size = 4; size <= MAX_CTU_SIZE; size *= 2)
  {
    g_aucConvertToBit[size] = log2SizeMinus2++;
  }

  for (uint32_t log2Height = 0; log2Height < MAX_LOG2_SCAN_SIZE; log2Height++)
  {
    for (uint32_t log2Width = 0; log2Width < MAX_LOG2_SCAN_SIZE; log2Width++)
    {
      const uint32_t width = 1u << log2Width;
      const uint32_t height = 1u << log2Height;
      const uint32_t total = width * height;

      for (int type = 0; type < SCAN_NUMBER_OF_TYPES; type++)
      {
        const ScanType scanType = static_cast<ScanType>(type);

        uint32_t* plain = new uint32_t[total]();
        ScanGenerator fullBlock(width, height, width, scanType);
        for (uint32_t pos = 0; pos < total; pos++)
        {
          plain[pos] = fullBlock.GetNextIndex(0, 0);
        }
        g_scanOrderTables[SCAN_UNGROUPED][type][log2Width][log2Height] = plain;

        // Allocated even for blocks too small to hold a group, so the entry is non-null and its
        // zeros remain.
        uint32_t* grouped = new uint32_t[total]();
        g_scanOrderTables[SCAN_GROUPED_4x4][type][log2Width][log2Height] = grouped;
        if (width < SCAN_GROUP_SIDE || height < SCAN_GROUP_SIDE)
        {
          continue;
        }
        const uint32_t groupsWide = width / SCAN_GROUP_SIDE;
        const uint32_t groupsHigh = height / SCAN_GROUP_SIDE;
        ScanGenerator groups(groupsWide, groupsHigh, groupsWide, scanType);
        for (uint32_t group = 0; group < groupsWide * groupsHigh; group++)
        {
          // This walk counts in whole groups, so its position is scaled to samples here, before
          // the step at the end of the loop. The index returned by that step is not needed.
          const uint32_t offsetX = groups.GetCurrentX() * SCAN_GROUP_SIDE;
          const uint32_t offsetY = groups.GetCurrentY() * SCAN_GROUP_SIDE;
          // The stride is the full block width, so results are raster positions in the block
          // rather than in the group. In an 8x8 diagonal scan, group 1 has offset (0, 4), and
          // entry 16 becomes 4 x 8 = 32.
          ScanGenerator inGroup(SCAN_GROUP_SIDE, SCAN_GROUP_SIDE, width, scanType);
          for (uint32_t pos = 0; pos < SCAN_GROUP_SIDE * SCAN_GROUP_SIDE; pos++)
          {
            grouped[group * SCAN_GROUP_SIDE * SCAN_GROUP_SIDE + pos] = inGroup.GetNextIndex(offsetX, offsetY);
          }
          groups.GetNextIndex(0, 0);
        }
      }
    }
  }
}

void freeScanTables()
{
  for (auto& byType : g_scanOrderTables)
  {
    for (auto& byWidth : byType)
    {
      for (auto& byHeight : byWidth)
      {
        // Taken by reference so that the slot itself is nulled, which makes a second release a
        // no-op.
        for (uint32_t*& table : byHeight)
        {
          delete[] table;
          table = nullptr;
        }
      }
    }
  }
}

void checkCtuGeometry(int ctuWidth, int ctuHeight, int totalDepth)
{
  char message[160];
  if (ctuWidth != ctuHeight || ctuWidth < 1 || ctuWidth > MAX_CTU_SIZE)
  {
    std::snprintf(message, sizeof(message),
                  "Error: CTU size %dx%d is not supported: CTUs are square with at most %dx%d luma samples\n", ctuWidth,
                  ctuHeight, MAX_CTU_SIZE, MAX_CTU_SIZE);
    reportGeometryError(message);
  }
  // Must precede the shift below, whose count has to be non-negative and smaller than the width of
  // int.
  if (!partitionGridFits(totalDepth))
  {
    reportOversizedGrid(totalDepth);
  }
  const int unitSize = ctuWidth >> totalDepth;
  // Shifting back exposes a lost remainder: 24 samples split 4 times give 24 >> 4 = 1, but 1 << 4
  // = 16, so the size is refused.
  if (unitSize == 0 || (unitSize << totalDepth) != ctuWidth)
  {
    std::snprintf(message, sizeof(message), "Error: a %dx%d CTU cannot be split %d times into whole partition units\n",
                  ctuWidth, ctuHeight, totalDepth);
    reportGeometryError(message);
  }
}

void fillZscanToRaster(int maxDepth, int depth, uint32_t startValue, uint32_t*& cursor)
{
  // Checked at the outermost level alone; a caller entering at a greater depth skips it.
  if (depth == 1 && !partitionGridFits(maxDepth - 1))
  {
    reportOversizedGrid(maxDepth - 1);
  }
  if (depth == maxDepth)
  {
    *cursor = startValue;
    cursor++;
    return;
  }
  const uint32_t unitsPerRow = 1u << (maxDepth - 1);
  // Distance in units between neighbouring quadrants. With maxDepth 5 a row has 16 units, so depth
  // 1 uses step 8 and its quadrants start at 0, 8, 128 and 136.
  const uint32_t step = unitsPerRow >> depth;
  fillZscanToRaster(maxDepth, depth + 1, startValue, cursor);
  fillZscanToRaster(maxDepth, depth + 1, startValue + step, cursor);
  fillZscanToRaster(maxDepth, depth + 1, startValue + step * unitsPerRow, cursor);
  fillZscanToRaster(maxDepth, depth + 1, startValue + step * unitsPerRow + step, cursor);
}

// Reads g_auiZOrderToRaster, so fillZscanToRaster must have run for the same geometry.
void fillRasterToZscan(int ctuWidth, int ctuHeight, int maxDepth)
{
  checkCtuGeometry(ctuWidth, ctuHeight, maxDepth - 1);
  const int unitsPerRow = ctuWidth / (ctuWidth >> (maxDepth - 1));
  const int unitsPerColumn = ctuHeight / (ctuHeight >> (maxDepth - 1));
  for (int zIdx = 0; zIdx < unitsPerRow * unitsPerColumn; zIdx++)
  {
    g_auiRasterToZOrder[g_auiZOrderToRaster[zIdx]] = zIdx;
  }
}

void fillRasterToPelXY(int ctuWidth, int ctuHeight, int maxDepth)
{
  checkCtuGeometry(ctuWidth, ctuHeight, maxDepth - 1);
  const uint32_t unitSize = ctuWidth >> (maxDepth - 1);
  const uint32_t unitsPerRow = ctuWidth / unitSize;
  const uint32_t unitCount = unitsPerRow * (ctuHeight / unitSize);

  for (uint32_t column = 0; column < unitsPerRow; column++)
  {
    g_auiRasterToLumaPosX[column] = column * unitSize;
  }
  // Later rows repeat the X offsets of the row above, starting from the first row filled before.
  for (uint32_t raster = unitsPerRow; raster < unitCount; raster++)
  {
    g_auiRasterToLumaPosX[raster] = g_auiRasterToLumaPosX[raster - unitsPerRow];
  }
  for (uint32_t raster = 0; raster < unitCount; raster++)
  {
    // The division truncates before the multiplication: with 16 units of 4 samples per row, raster
    // 17 gives 17 / 16 * 4 = 4.
    g_auiRasterToLumaPosY[raster] = raster / unitsPerRow * unitSize;
  }
}

void initCtuTables(int ctuWidth, int ctuHeight, int totalDepth)
{
  checkCtuGeometry(ctuWidth, ctuHeight, totalDepth);
  // A separate pointer is needed because the recursion advances it through the reference
  // parameter.
  uint32_t* cursor = g_auiZOrderToRaster;
  fillZscanToRaster(totalDepth + 1, 1, 0, cursor);
  fillRasterToZscan(ctuWidth, ctuHeight, totalDepth + 1);
  fillRasterToPelXY(ctuWidth, ctuHeight, totalDepth + 1);
}
