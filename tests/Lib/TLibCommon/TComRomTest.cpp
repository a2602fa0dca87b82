/*
 * Checks the global scan-order tables, the scan generator and the maps between z-order, raster
 * order and luma position inside a CTU. Expected orders are written out by hand or rebuilt with
 * simple loops, and positions are raster indices, y * width + x. The scan tables exist only
 * between building and freeing, which the fixture does around each test. The CTU maps are global
 * arrays that a fill overwrites, so each test fills them for its own geometry before reading.
 */
#include "TLibCommon/TComRom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
// Builds the tables afresh for each test and frees them afterwards, so a test may rebuild or free
// them itself without affecting the next.
class ScanTablesTest : public testing::Test
{
protected:
  void SetUp() override { buildScanTables(); }
  void TearDown() override { freeScanTables(); }

  // Tables are selected by the log2 of width and height and hold one entry per position: 3 and 1
  // select an 8x2 block with 16 entries. The result is a copy and outlives the table, but the
  // tables must be built when this is called, since freed entries are null.
  static std::vector<uint32_t> scan(ScanGrouping grouping, ScanType type, int log2Width, int log2Height)
  {
    const uint32_t* table = g_scanOrderTables[grouping][type][log2Width][log2Height];
    return std::vector<uint32_t>(table, table + (1u << log2Width) * (1u << log2Height));
  }
};

// Up-right diagonal scan of H.265 clause 6.5.3, written independently of the generator.
std::vector<uint32_t> referenceDiagonal(uint32_t width, uint32_t height)
{
  std::vector<uint32_t> order;
  int x = 0;
  int y = 0;
  bool done = false;
  while (!done)
  {
    // Walks one anti-diagonal up and to the right from the left edge. Positions outside the block
    // are stepped over but not recorded, which handles blocks that are not square.
    while (y >= 0)
    {
      if (x < static_cast<int>(width) && y < static_cast<int>(height))
      {
        order.push_back(y * width + x);
      }
      y--;
      x++;
    }
    // After a walk that began at row d, x is d + 1, the starting row of the next diagonal. A 2x2
    // block gives 0, then 2 and 1, then 3; the last walk begins below the block at row 2.
    y = x;
    x = 0;
    done = order.size() >= width * height;
  }
  return order;
}

TEST_F(ScanTablesTest, ConvertToBitHoldsLog2MinusTwoOfBlockSizes)
{
  // Sizes below 4 and sizes that are not powers of two have no valid entry and hold -1.
  for (int size : {0, 1, 2, 3, 5, 12, 24, 48, 63})
  {
    EXPECT_EQ(g_aucConvertToBit[size], -1) << "size " << size;
  }
  EXPECT_EQ(g_aucConvertToBit[4], 0);
  EXPECT_EQ(g_aucConvertToBit[8], 1);
  EXPECT_EQ(g_aucConvertToBit[16], 2);
  EXPECT_EQ(g_aucConvertToBit[32], 3);
  EXPECT_EQ(g_aucConvertToBit[64], 4);
}

TEST_F(ScanTablesTest, FourByFourScansOfEveryType)
{
  EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_DIAGONAL, 2, 2),
            (std::vector<uint32_t>{0, 4, 1, 8, 5, 2, 12, 9, 6, 3, 13, 10, 7, 14, 11, 15}));
  std::vector<uint32_t> inOrder(16);
  std::iota(inOrder.begin(), inOrder.end(), 0u);
  EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_HORIZONTAL, 2, 2), inOrder);
  EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_VERTICAL, 2, 2),
            (std::vector<uint32_t>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
  // A single 4x4 group: the grouped scan equals the plain one.
  for (ScanType type : {SCAN_DIAGONAL, SCAN_HORIZONTAL, SCAN_VERTICAL})
  {
    EXPECT_EQ(scan(SCAN_GROUPED_4x4, type, 2, 2), scan(SCAN_UNGROUPED, type, 2, 2)) << "type " << type;
  }
}

TEST_F(ScanTablesTest, WideDiagonalScanWalksShortAntiDiagonals)
{
  // With two rows, a diagonal holds at most two positions: 0, then 8 and 1, then 9 and 2, ending
  // with 15 alone.
  EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_DIAGONAL, 3, 1),
            (std::vector<uint32_t>{0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15}));
}

TEST_F(ScanTablesTest, PlainScansMatchTheStandardAndVisitEveryPositionOnce)
{
  // Covers every pair of sizes below the limit, including blocks one sample wide or high.
  for (int log2Width = 0; log2Width < MAX_LOG2_SCAN_SIZE; log2Width++)
  {
    for (int log2Height = 0; log2Height < MAX_LOG2_SCAN_SIZE; log2Height++)
    {
      const uint32_t width = 1u << log2Width;
      const uint32_t height = 1u << log2Height;
      EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_DIAGONAL, log2Width, log2Height), referenceDiagonal(width, height))
        << width << "x" << height;
      std::vector<uint32_t> horizontal;
      std::vector<uint32_t> vertical;
      for (uint32_t y = 0; y < height; y++)
      {
        for (uint32_t x = 0; x < width; x++)
        {
          horizontal.push_back(y * width + x);
        }
      }
      // The index formula is the same as for the horizontal order; only the nesting of the loops
      // is swapped.
      for (uint32_t x = 0; x < width; x++)
      {
        for (uint32_t y = 0; y < height; y++)
        {
          vertical.push_back(y * width + x);
        }
      }
      EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_HORIZONTAL, log2Width, log2Height), horizontal) << width << "x" << height;
      EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_VERTICAL, log2Width, log2Height), vertical) << width << "x" << height;
    }
  }
}

TEST_F(ScanTablesTest, GroupedDiagonalScanOfEightByEightVisitsGroupsDiagonally)
{
  // Each 4x4 group fills 16 consecutive entries, so indices 16, 32 and 48 are the first positions
  // of the later groups. Entries are still raster indices of the whole block, which is why the
  // second one is 8 and not 4.
  const std::vector<uint32_t> order = scan(SCAN_GROUPED_4x4, SCAN_DIAGONAL, 3, 3);
  EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 6), (std::vector<uint32_t>{0, 8, 1, 16, 9, 2}));
  EXPECT_EQ(order[16], 32u); // bottom-left group
  EXPECT_EQ(order[32], 4u);  // top-right group
  EXPECT_EQ(order[48], 36u); // bottom-right group
  EXPECT_EQ(order[63], 63u);
}

TEST_F(ScanTablesTest, GroupedScansAreGroupOrderTimesInGroupOrder)
{
  for (ScanType type : {SCAN_DIAGONAL, SCAN_HORIZONTAL, SCAN_VERTICAL})
  {
    for (int log2Width = 2; log2Width < MAX_LOG2_SCAN_SIZE; log2Width++)
    {
      for (int log2Height = 2; log2Height < MAX_LOG2_SCAN_SIZE; log2Height++)
      {
        const uint32_t width = 1u << log2Width;
        // The order of the groups is the plain scan of a block a quarter as wide and high: a 16x8
        // block has 4x2 groups.
        const std::vector<uint32_t> groupOrder = scan(SCAN_UNGROUPED, type, log2Width - 2, log2Height - 2);
        const std::vector<uint32_t> inGroup = scan(SCAN_UNGROUPED, type, 2, 2);
        const std::vector<uint32_t> grouped = scan(SCAN_GROUPED_4x4, type, log2Width, log2Height);
        const uint32_t groupsWide = width / 4;
        for (size_t group = 0; group < groupOrder.size(); group++)
        {
          const uint32_t groupX = groupOrder[group] % groupsWide * 4;
          const uint32_t groupY = groupOrder[group] / groupsWide * 4;
          for (size_t pos = 0; pos < 16; pos++)
          {
            // Positions within a group are numbered with a stride of 4 and must be converted to
            // the block's stride. In a block 16 wide, group 5 starts at x 4, y 4; position 6 in it
            // is row 1, column 2, giving (4 + 1) * 16 + 4 + 2 = 86.
            const uint32_t expected = (groupY + inGroup[pos] / 4) * width + groupX + inGroup[pos] % 4;
            ASSERT_EQ(grouped[group * 16 + pos], expected)
              << "type " << type << ", " << width << "x" << (1u << log2Height) << ", group " << group;
          }
        }
      }
    }
  }
}

TEST_F(ScanTablesTest, RebuildingAndFreeingTwiceIsSafe)
{
  // The fixture has already built the tables, so this is a build on top of existing ones.
  buildScanTables();
  EXPECT_EQ(scan(SCAN_UNGROUPED, SCAN_VERTICAL, 1, 1), (std::vector<uint32_t>{0, 2, 1, 3}));
  freeScanTables();
  // Freed entries are set to null, which lets the call be repeated; TearDown frees once more after
  // this.
  freeScanTables();
  EXPECT_EQ(g_scanOrderTables[SCAN_UNGROUPED][SCAN_DIAGONAL][0][0], nullptr);
}

TEST(ScanGeneratorTest, GeneratorReportsPositionAndAppliesOffsetsAndStride)
{
  ScanGenerator generator(2, 2, 10, SCAN_HORIZONTAL);
  // Offset x 4 and y 3 with a stride of 10 give 3 * 10 + 4 = 34. The call then moves on, so the
  // getters report the next position, without offsets, and not the one just returned.
  EXPECT_EQ(generator.GetNextIndex(4, 3), 34u);
  EXPECT_EQ(generator.GetCurrentX(), 1u);
  EXPECT_EQ(generator.GetCurrentY(), 0u);
  EXPECT_EQ(generator.GetNextIndex(4, 3), 35u);
  EXPECT_EQ(generator.GetNextIndex(4, 3), 44u);
}

TEST(ScanGeneratorDeathTest, UnknownScanTypeEndsTheProcess)
{
  // The constructor accepts the unknown type; the error comes only when an index is requested.
  ScanGenerator generator(4, 4, 4, static_cast<ScanType>(7));
  EXPECT_EXIT(generator.GetNextIndex(0, 0), testing::ExitedWithCode(1),
              "^ERROR: Unknown scan type \"7\"in ScanGenerator::GetNextIndex\n$");
}

TEST(CtuTablesTest, SixtyFourSquareCtuWithDepthFour)
{
  // Four splits of 64 give 16x16 units of 4 samples, so a raster index is row * 16 + column.
  initCtuTables(64, 64, 4);
  EXPECT_EQ(std::vector<uint32_t>(g_auiZOrderToRaster, g_auiZOrderToRaster + 8),
            (std::vector<uint32_t>{0, 1, 16, 17, 2, 3, 18, 19}));
  // Every 64 z-order steps complete one quarter of the CTU. The second quarter starts at column 8
  // of row 0, the third at row 8, which is 8 * 16 = 128, and the fourth at 136.
  EXPECT_EQ(g_auiZOrderToRaster[64], 8u);
  EXPECT_EQ(g_auiZOrderToRaster[128], 128u);
  EXPECT_EQ(g_auiZOrderToRaster[192], 136u);
  EXPECT_EQ(g_auiZOrderToRaster[255], 255u);
  EXPECT_EQ(g_auiRasterToLumaPosX[17], 4u);
  EXPECT_EQ(g_auiRasterToLumaPosY[17], 4u);
  EXPECT_EQ(g_auiRasterToLumaPosX[255], 60u);
  EXPECT_EQ(g_auiRasterToLumaPosY[255], 60u);
  // The two maps must undo each other for every unit of the largest grid.
  for (uint32_t zIdx = 0; zIdx < MAX_PARTS_PER_CTU; zIdx++)
  {
    ASSERT_EQ(g_auiRasterToZOrder[g_auiZOrderToRaster[zIdx]], zIdx);
  }
}

TEST(CtuTablesTest, SmallGridsAgainstHandCheckedMaps)
{
  struct Case
  {
    int ctuSize;
    int totalDepth;
    std::vector<uint32_t> zToRaster;
    std::vector<uint32_t> posX;
    std::vector<uint32_t> posY;
  };
  // The unit size is the CTU size shifted right by the depth: 64, 16 and 4 samples in these cases.
  const std::vector<Case> cases = {
    {64, 0, {0}, {0}, {0}},
    {32, 1, {0, 1, 2, 3}, {0, 16, 0, 16}, {0, 0, 16, 16}},
    {16, 2,
     {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15},
     {0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12},
     {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12}},
  };
  for (const Case& c : cases)
  {
    initCtuTables(c.ctuSize, c.ctuSize, c.totalDepth);
    // Only the entries of the current grid are compared, 1, 4 or 16 of them. Those beyond may
    // still hold values from an earlier geometry.
    const size_t n = c.zToRaster.size();
    EXPECT_EQ(std::vector<uint32_t>(g_auiZOrderToRaster, g_auiZOrderToRaster + n), c.zToRaster) << c.ctuSize;
    EXPECT_EQ(std::vector<uint32_t>(g_auiRasterToLumaPosX, g_auiRasterToLumaPosX + n), c.posX) << c.ctuSize;
    EXPECT_EQ(std::vector<uint32_t>(g_auiRasterToLumaPosY, g_auiRasterToLumaPosY + n), c.posY) << c.ctuSize;
    for (uint32_t zIdx = 0; zIdx < n; zIdx++)
    {
      EXPECT_EQ(g_auiRasterToZOrder[c.zToRaster[zIdx]], zIdx) << c.ctuSize;
    }
  }
}

TEST(CtuTablesTest, SeparateFillersGiveTheSameTablesAsInit)
{
  // The cursor is passed by reference and moves past each entry written. The depth argument of the
  // separate fillers is one more than the number of splits: 4 means 3 splits and 4 * 4 * 4 = 64
  // units.
  uint32_t* cursor = g_auiZOrderToRaster;
  fillZscanToRaster(4, 1, 0, cursor);
  EXPECT_EQ(cursor, g_auiZOrderToRaster + 64);
  fillRasterToZscan(32, 32, 4);
  fillRasterToPelXY(32, 32, 4);
  EXPECT_EQ(g_auiZOrderToRaster[4], 2u);
  EXPECT_EQ(g_auiRasterToZOrder[2], 4u);
  // Three splits of 32 give 8 units of 4 samples per row, so raster 9 is row 1, column 1.
  EXPECT_EQ(g_auiRasterToLumaPosX[9], 4u);
  EXPECT_EQ(g_auiRasterToLumaPosY[9], 4u);
}

TEST(CtuTablesDeathTest, GeometriesThatDoNotFitTheTablesAreRejectedBeforeFilling)
{
  // The depth is too large as well, but the size is what gets reported.
  EXPECT_EXIT(initCtuTables(128, 128, 5), testing::ExitedWithCode(1), "^Error: CTU size 128x128 is not supported");
  EXPECT_EXIT(initCtuTables(64, 32, 2), testing::ExitedWithCode(1), "^Error: CTU size 64x32 is not supported");
  // Five splits would need 4 to the power of 5, or 1024, units.
  EXPECT_EXIT(initCtuTables(64, 64, 5), testing::ExitedWithCode(1),
              "^Error: a CTU split 5 times has more partition units than the 256 of the CTU tables\n$");
  // 8 >> 4 is 0, so a unit would be smaller than one sample.
  EXPECT_EXIT(initCtuTables(8, 8, 4), testing::ExitedWithCode(1),
              "^Error: a 8x8 CTU cannot be split 4 times into whole partition units\n$");
  EXPECT_EXIT(initCtuTables(64, 64, -1), testing::ExitedWithCode(1), "^Error: a CTU split -1 times");
  // The separate fillers take the depth plus one, so 6 is reported as 5 splits.
  EXPECT_EXIT(fillRasterToPelXY(64, 64, 6), testing::ExitedWithCode(1), "^Error: a CTU split 5 times");
  EXPECT_EXIT(fillRasterToZscan(128, 128, 5), testing::ExitedWithCode(1), "^Error: CTU size 128x128");
  // This filler is given no CTU size, so only the number of splits can be rejected.
  EXPECT_EXIT(
    {
      uint32_t* cursor = g_auiZOrderToRaster;
      fillZscanToRaster(6, 1, 0, cursor);
    },
    testing::ExitedWithCode(1), "^Error: a CTU split 5 times");
}
} // namespace
