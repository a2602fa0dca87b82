/*
 * Checks how a picture is divided into CTUs, tiles, slices and substreams, and which neighbours
 * filtering and SAO merging may use. Small helpers build a PictureParams value, PictureFixture
 * turns it into a picture with its symbol store, and the tests query that picture. Expected
 * results come from literal tables or from simple reference loops that walk the tiles without
 * using the scan maps under test. The filter and merge tests first split the picture into slices,
 * because their answers depend on slice membership. Layouts that cannot be coded are tested as
 * process exits.
 */
#include "support/PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{
// Makes a picture whose sides are whole multiples of the CTU size, so it has no partial CTUs at
// the right or bottom.
PictureParams ctuGrid(uint32_t widthInCtus, uint32_t heightInCtus, uint32_t ctuSize = 64)
{
  PictureParams params;
  params.width = static_cast<int>(widthInCtus * ctuSize);
  params.height = static_cast<int>(heightInCtus * ctuSize);
  params.ctuSize = ctuSize;
  // Keeps the smallest partition at 4x4 for both CTU sizes in use: 64 >> 4 = 4 and 16 >> 2 = 4.
  params.totalDepth = ctuSize == 64 ? 4 : 2;
  return params;
}

// Works on its own copy of params, so one base layout can serve several cases.
PictureParams withTiles(PictureParams params, int columns, int rows)
{
  params.tileColumns = columns;
  params.tileRows = rows;
  return params;
}

// The lists leave out the last column and the last row, which take whatever remains. Widths {2} on
// a picture 4 CTUs wide give two columns of 2, and an empty list gives a single column or row.
PictureParams withExplicitTiles(PictureParams params, std::vector<int> widths, std::vector<int> heights)
{
  // The counts are read before the vectors are moved from below; afterwards their sizes could no
  // longer be relied on.
  params.tileColumns = static_cast<int>(widths.size()) + 1;
  params.tileRows = static_cast<int>(heights.size()) + 1;
  params.uniformTileSpacing = false;
  params.tileColumnWidths = std::move(widths);
  params.tileRowHeights = std::move(heights);
  return params;
}

// Independent tile-scan order: tiles in raster order, CTUs of each tile in raster order.
std::vector<uint32_t> referenceTileScan(uint32_t widthInCtus, const std::vector<uint32_t>& columnWidths,
                                        const std::vector<uint32_t>& rowHeights)
{
  // For 4 x 2 CTUs with column widths {2, 2} the result is 0, 1, 4, 5, 2, 3, 6, 7: the position is
  // the tile-scan address and the value the raster address.
  std::vector<uint32_t> order;
  uint32_t y0 = 0;
  for (uint32_t rowHeight : rowHeights)
  {
    uint32_t x0 = 0;
    for (uint32_t columnWidth : columnWidths)
    {
      for (uint32_t y = y0; y < y0 + rowHeight; y++)
      {
        for (uint32_t x = x0; x < x0 + columnWidth; x++)
        {
          order.push_back(y * widthInCtus + x);
        }
      }
      x0 += columnWidth;
    }
    y0 += rowHeight;
  }
  return order;
}

// Holds a layout and the sizes expected from it. The expected lists name every column and row,
// including the last one that the explicit parameters leave out.
struct TileLayoutCase
{
  std::string name;
  PictureParams params;
  std::vector<uint32_t> columnWidths;
  std::vector<uint32_t> rowHeights;
};

TEST(TComPicSymTileTest, TileLayoutsAndScanMaps)
{
  PictureParams notMultiple; // 416x240 with 64x64 CTUs: 7 x 4 CTUs, partial right column and bottom row
  // Uniform column i ends at (i + 1) * width / columns, rounded down. Ten CTUs in 3 columns end at
  // 3, 6 and 10, which gives widths 3, 3 and 4, so the surplus falls on later tiles. Four rows in
  // 3 end at 1, 2 and 4, giving 1, 1 and 2.
  const TileLayoutCase cases[] = {
      {"one tile", ctuGrid(5, 3), {5}, {3}},
      {"uniform 3x2 on 10x5", withTiles(ctuGrid(10, 5), 3, 2), {3, 3, 4}, {2, 3}},
      {"explicit 2x1 on 4x2", withExplicitTiles(ctuGrid(4, 2), {2}, {}), {2, 2}, {2}},
      {"explicit 3x3 on 416x240", withExplicitTiles(notMultiple, {2, 3}, {1, 2}), {2, 3, 2}, {1, 2, 1}},
      {"uniform 4x1 columns of one CTU", withTiles(ctuGrid(4, 3), 4, 1), {1, 1, 1, 1}, {3}},
      {"uniform 1x3 on 416x240", withTiles(notMultiple, 1, 3), {7}, {1, 1, 2}},
      {"uniform 2x2 with 16x16 CTUs", withTiles(ctuGrid(9, 7, 16), 2, 2), {4, 5}, {3, 4}},
  };
  for (const TileLayoutCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    PictureFixture fixture(c.params);
    const TComPicSym& sym = *fixture.pic().getSymbolStore();
    const uint32_t width = sym.getWidthInCtus();
    const uint32_t numColumns = static_cast<uint32_t>(c.columnWidths.size());
    // Fatal checks, since the loops below use these sizes to form tile indices and CTU addresses.
    ASSERT_EQ(width, std::accumulate(c.columnWidths.begin(), c.columnWidths.end(), 0u));
    ASSERT_EQ(sym.getHeightInCtus(), std::accumulate(c.rowHeights.begin(), c.rowHeights.end(), 0u));
    ASSERT_EQ(sym.getNumTiles(), numColumns * c.rowHeights.size());

    uint32_t y0 = 0;
    for (uint32_t row = 0; row < c.rowHeights.size(); row++)
    {
      uint32_t x0 = 0;
      for (uint32_t col = 0; col < numColumns; col++)
      {
        const TComTile* tile = sym.getTile(row * numColumns + col);
        EXPECT_EQ(tile->getTileWidthInCtus(), c.columnWidths[col]) << "tile " << row << "," << col;
        EXPECT_EQ(tile->getTileHeightInCtus(), c.rowHeights[row]) << "tile " << row << "," << col;
        // The edges are inclusive: they name the last column and row inside the tile, hence the -
        // 1.
        EXPECT_EQ(tile->getRightEdgeInCtus(), x0 + c.columnWidths[col] - 1);
        EXPECT_EQ(tile->getBottomEdgeInCtus(), y0 + c.rowHeights[row] - 1);
        EXPECT_EQ(tile->getFirstCtuRsAddr(), y0 * width + x0);
        for (uint32_t y = y0; y < y0 + c.rowHeights[row]; y++)
        {
          for (uint32_t x = x0; x < x0 + c.columnWidths[col]; x++)
          {
            EXPECT_EQ(sym.getTileIndex(y * width + x), row * numColumns + col) << "CTU " << x << "," << y;
          }
        }
        x0 += c.columnWidths[col];
      }
      y0 += c.rowHeights[row];
    }

    const std::vector<uint32_t> expected = referenceTileScan(width, c.columnWidths, c.rowHeights);
    // Must hold before the loop, which indexes expected by every tile-scan address of the picture.
    ASSERT_EQ(expected.size(), sym.getNumCtus());
    for (uint32_t ts = 0; ts < sym.getNumCtus(); ts++)
    {
      EXPECT_EQ(sym.getCtuTsToRs(ts), expected[ts]) << "ts " << ts;
      // Checks the reverse map with the same pair, so the two maps are shown to be inverses of
      // each other.
      EXPECT_EQ(sym.getCtuRsToTs(expected[ts]), ts) << "rs " << expected[ts];
    }
    // One past the end maps to itself; later addresses are limited to it.
    EXPECT_EQ(sym.getCtuTsToRs(sym.getNumCtus()), sym.getNumCtus());
    EXPECT_EQ(sym.getCtuRsToTs(sym.getNumCtus()), sym.getNumCtus());
    EXPECT_EQ(sym.getCtuTsToRs(sym.getNumCtus() + 100), sym.getNumCtus());
  }
}

TEST(TComPicSymTileTest, HandCheckedLayouts)
{
  {
    PictureFixture fixture(withTiles(ctuGrid(10, 5), 3, 2));
    // Tile 4 is row 1, column 1 of the 3 x 2 layout. With columns 3, 3, 4 and rows 2, 3 it spans
    // columns 3 to 5 and rows 2 to 4, and its first CTU is 2 * 10 + 3 = 23.
    const TComTile* tile = fixture.picSym().getTile(4);
    EXPECT_EQ(tile->getRightEdgeInCtus(), 5u);
    EXPECT_EQ(tile->getBottomEdgeInCtus(), 4u);
    EXPECT_EQ(tile->getFirstCtuRsAddr(), 23u);
  }
  {
    PictureFixture fixture(withExplicitTiles(ctuGrid(4, 2), {2}, {}));
    // CTU 2 opens the second tile. It comes after the four CTUs of the first one, so its tile-scan
    // address is 4.
    const std::vector<uint32_t> rsToTs = {0, 1, 4, 5, 2, 3, 6, 7};
    for (uint32_t rs = 0; rs < rsToTs.size(); rs++)
    {
      EXPECT_EQ(fixture.picSym().getCtuRsToTs(rs), rsToTs[rs]) << "rs " << rs;
    }
  }
}

TEST(TComPicSymTest, GeometryOf1080pWith64x64Ctus)
{
  PictureParams params;
  params.width = 1920;
  params.height = 1080;
  PictureFixture fixture(params);
  const TComPicSym& sym = *fixture.pic().getSymbolStore();
  // 1920 / 64 is exactly 30, while 1080 / 64 = 16.875 is rounded up to 17 because the partial
  // bottom row needs CTUs too. That makes 30 * 17 = 510.
  EXPECT_EQ(sym.getWidthInCtus(), 30u);
  EXPECT_EQ(sym.getHeightInCtus(), 17u);
  EXPECT_EQ(sym.getNumCtus(), 510u);
  EXPECT_EQ(sym.getTotalDepth(), 4u);
  // Depth 4 halves the CTU side four times: 64 / 16 = 4 samples per partition, 16 partitions a
  // side and 16 * 16 = 256 in all.
  EXPECT_EQ(sym.getPartsPerCtu(), 256u);
  EXPECT_EQ(sym.getPartsPerCtuRow(), 16u);
  EXPECT_EQ(sym.getPartsPerCtuColumn(), 16u);
  EXPECT_EQ(sym.getMinCUWidth(), 4u);
  EXPECT_EQ(sym.getMinCUHeight(), 4u);
  EXPECT_EQ(sym.getNumTiles(), 1u);
  for (uint32_t addr = 0; addr < sym.getNumCtus(); addr++)
  {
    // With a single tile, tile scan and raster scan are the same.
    ASSERT_EQ(sym.getCtuTsToRs(addr), addr);
    ASSERT_EQ(sym.getTileIndex(addr), 0u);
    ASSERT_NE(sym.getCtu(addr), nullptr);
  }
}

TEST(TComPicSymTest, CtuRecordsAndSaoRecordsAreMadeAndCleared)
{
  PictureFixture fixture;
  TComPicSym& sym = fixture.picSym();
  for (uint32_t addr = 0; addr < sym.getNumCtus(); addr++)
  {
    const TComDataCU* ctu = sym.getCtu(addr);
    ASSERT_NE(ctu, nullptr);
    for (uint32_t part = 0; part < sym.getPartsPerCtu(); part++)
    {
      // The enumerator that counts the partition shapes is not a shape itself, so it marks a
      // partition with no coded data yet.
      ASSERT_EQ(ctu->getPartitionSize(part), NUMBER_OF_PART_SIZES);
    }
    const SaoCtuParams& sao = sym.getSaoCtuParams()[addr];
    for (const SaoComponentParam& component : sao.components)
    {
      // Off with type -1 is the cleared state, checked for every component of every CTU.
      EXPECT_EQ(component.modeIdc, SAO_MODE_OFF);
      EXPECT_EQ(component.typeIdc, -1);
    }
  }
}

TEST(TComPicSymTest, KeepsPrivateCopiesOfTheParameterSets)
{
  PictureParams params = withTiles(ctuGrid(8, 4), 2, 2);
  TComSPS sps = makeFixtureSps(params);
  TComPPS pps = makeFixturePps(params);
  pps.setPPSId(5);
  PictureFixture fixture(sps, pps);
  const TComPic& pic = fixture.pic();
  // The caller's sets are changed after the picture was made. The picture must go on reporting 8 *
  // 64 = 512 samples and two tile columns.
  sps.setPicWidthInLumaSamples(64);
  pps.setNumTileColumnsMinus1(0);
  EXPECT_EQ(pic.getSps().getPicWidthInLumaSamples(), 512);
  EXPECT_EQ(pic.getPps().getNumTileColumnsMinus1(), 1);
  // Slices point at the sets held by the picture, so they do not depend on the lifetime of the
  // caller's objects.
  EXPECT_EQ(pic.getSlice(0)->getSPS(), &pic.getSps());
  EXPECT_EQ(pic.getSlice(0)->getPPS(), &pic.getPps());
  EXPECT_EQ(pic.getSlice(0)->getPPSId(), 5);
}

// A tile layout that does not fit the picture must end the run before any CTU is coded: an
// explicit size summing to the picture size would leave the last tile a wrapped-around size.
TEST(TComPicSymTileDeathTest, TileLayoutsThatDoNotFitAreRejected)
{
  // In each row a tile would get no CTUs or reach past the picture. Widths {2, 2} on 4 CTUs leave
  // 0 for the third column, and 4 uniform columns on 3 CTUs make the first one end at 1 * 3 / 4 =
  // 0.
  const struct
  {
    std::string name;
    PictureParams params;
  } cases[] = {
      {"column widths sum to the picture width", withExplicitTiles(ctuGrid(4, 2), {2, 2}, {})},
      {"column widths exceed the picture width", withExplicitTiles(ctuGrid(4, 2), {3, 3}, {})},
      {"row heights sum to the picture height", withExplicitTiles(ctuGrid(4, 3), {}, {1, 2})},
      {"a zero column width", withExplicitTiles(ctuGrid(4, 2), {0}, {})},
      {"more uniform columns than CTU columns", withTiles(ctuGrid(3, 2), 4, 1)},
      {"more uniform rows than CTU rows", withTiles(ctuGrid(3, 2), 1, 3)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The fixture is built inside the statement, because the rejection happens during
    // construction.
    EXPECT_EXIT(PictureFixture fixture(c.params), testing::ExitedWithCode(1), "^Error: ");
  }

  // Set by hand because withExplicitTiles derives the column count from the list and so cannot
  // produce a list that is too short.
  PictureParams missingWidths = withTiles(ctuGrid(6, 2), 3, 1);
  missingWidths.uniformTileSpacing = false;
  missingWidths.tileColumnWidths = {2};
  EXPECT_EXIT(PictureFixture fixture(missingWidths), testing::ExitedWithCode(1), "^Error: 3 tile columns need 2");
}

TEST(TComPicSymTileTest, MainProfilesWarnOnceAboutTilesBelowTheirMinimumSize)
{
  // Six 64x64 CTUs in two uniform columns of 3 CTUs (192 samples): Main needs 256. The layout is
  // still coded; the warning comes once per process.
  PictureParams params = withTiles(ctuGrid(6, 2), 2, 1);
  params.profile = Profile::MAIN;
  // The child process builds two fixtures in turn. The pattern allows one line from start to end
  // of stderr, so a second warning would break the match. Exit code 2 instead of 0 would reveal a
  // changed tile width.
  EXPECT_EXIT(
      {
        {
          PictureFixture first(params);
        }
        PictureFixture second(params);
        std::exit(second.picSym().getTile(1)->getTileWidthInCtus() == 3 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "^Warning: tile 0 is 3 x 2 CTUs, below the 4 x 1 CTUs of 64x64[^\n]*\n$");
  // The same layout under this profile must print nothing. The child's warning left the state of
  // this process untouched, so the silence is not an effect of the earlier one.
  params.profile = Profile::MAINREXT;
  testing::internal::CaptureStderr();
  {
    PictureFixture fixture(params);
    EXPECT_EQ(fixture.picSym().getTile(1)->getTileWidthInCtus(), 3u);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TComPicSymDeathTest, UnsupportedCtuGeometryIsRejected)
{
  PictureParams large = ctuGrid(2, 2, 64);
  TComSPS sps = makeFixtureSps(large);
  sps.setMaxCUWidth(128);
  sps.setMaxCUHeight(128);
  // 128 >> 5 = 4 keeps the partitions at 4x4, so the CTU size is what gets this set refused.
  sps.setMaxTotalCUDepth(5);
  const TComPPS pps = makeFixturePps(large);
  EXPECT_EXIT(
      {
        TComPic pic;
        pic.create(sps, pps);
      },
      testing::ExitedWithCode(1), "^Error: CTU size 128x128");

  TComSPS deep = makeFixtureSps(large);
  // Here the CTU size is an accepted one and the depth is at fault: 64 >> 5 = 2.
  deep.setMaxTotalCUDepth(5); // 1024 partitions of 2x2
  EXPECT_EXIT(
      {
        TComPic pic;
        pic.create(deep, pps);
      },
      testing::ExitedWithCode(1), "^Error: ");
}

TEST(TComPicSymTest, AppendSliceCopiesTheHeaderOfThePreviousSliceAndResetsIt)
{
  PictureFixture fixture;
  TComPic& pic = fixture.pic();
  ASSERT_EQ(pic.getNumAllocatedSlice(), 1u);
  TComSlice* first = pic.getSlice(0);
  EXPECT_EQ(first->getPic(), &pic);
  // POC and QP are expected to carry over to the next slice. The reference count, merge candidates
  // and RPS index are given values other than their reset ones, so that a plain copy would be
  // noticed.
  first->setPOC(7);
  first->setSliceQp(31);
  first->setNumRefIdx(REF_PIC_LIST_0, 2);
  first->setMaxNumMergeCand(3);
  first->setRPSidx(4);

  pic.appendSlice();
  ASSERT_EQ(pic.getNumAllocatedSlice(), 2u);
  const TComSlice* second = pic.getSlice(1);
  EXPECT_EQ(second->getPOC(), 7);
  EXPECT_EQ(second->getSliceQp(), 31);
  EXPECT_EQ(second->getNumRefIdx(REF_PIC_LIST_0), 0);
  // 5 is the reset value, not the 3 set on the first slice.
  EXPECT_EQ(second->getMaxNumMergeCand(), 5u);
  EXPECT_EQ(second->getRPSidx(), 0);
  EXPECT_EQ(second->getSPS(), &pic.getSps());
  EXPECT_EQ(second->getPPS(), &pic.getPps());
  EXPECT_EQ(second->getPic(), &pic);

  pic.setCurrSliceIdx(1);
  // The picture's POC is read from its current slice, here the one just appended.
  EXPECT_EQ(pic.getPOC(), 7);

  pic.deleteAllSlices();
  EXPECT_EQ(pic.getNumAllocatedSlice(), 0u);
  // With the list empty there is no previous slice to copy, so the new one starts from defaults
  // and its POC is 0 rather than 7.
  pic.appendSlice();
  EXPECT_EQ(pic.getNumAllocatedSlice(), 1u);
  EXPECT_EQ(pic.getSlice(0)->getPOC(), 0);
}

// Reference numbering of substreams: tiles in order; with wavefronts one per CTU row of each tile.
std::vector<uint32_t> referenceSubstreams(const TComPicSym& sym, bool wavefronts)
{
  // Indexed by raster address, although the numbers are handed out in tile order.
  std::vector<uint32_t> substream(sym.getNumCtus());
  uint32_t next = 0;
  for (uint32_t tileIdx = 0; tileIdx < sym.getNumTiles(); tileIdx++)
  {
    const TComTile* tile = sym.getTile(tileIdx);
    // Splits the raster address of the tile's first CTU into column and row: 23 on a picture 10
    // CTUs wide gives column 3, row 2.
    const uint32_t x0 = tile->getFirstCtuRsAddr() % sym.getWidthInCtus();
    const uint32_t y0 = tile->getFirstCtuRsAddr() / sym.getWidthInCtus();
    for (uint32_t y = y0; y < y0 + tile->getTileHeightInCtus(); y++)
    {
      for (uint32_t x = x0; x < x0 + tile->getTileWidthInCtus(); x++)
      {
        substream[y * sym.getWidthInCtus() + x] = next;
      }
      // Exactly one of the two increments takes effect: per CTU row with wavefronts, per tile
      // without. The 3 x 2 layout on 10 x 5 CTUs has 6 substreams without wavefronts and 3 * 2 + 3
      // * 3 = 15 with them.
      next += wavefronts ? 1 : 0;
    }
    next += wavefronts ? 0 : 1;
  }
  return substream;
}

TEST(TComPicSubstreamTest, SubstreamsOfTilesAndWavefronts)
{
  const struct
  {
    std::string name;
    PictureParams params;
  } cases[] = {
      {"one tile", ctuGrid(5, 4)},
      {"uniform 3x2 tiles", withTiles(ctuGrid(10, 5), 3, 2)},
      {"explicit 3x3 tiles on 416x240", withExplicitTiles(PictureParams(), {2, 3}, {1, 2})},
      {"two tile rows", withTiles(ctuGrid(4, 5), 1, 2)},
  };
  for (const auto& c : cases)
  {
    for (bool wavefronts : {false, true})
    {
      SCOPED_TRACE(c.name + (wavefronts ? " with wavefronts" : " without wavefronts"));
      PictureParams params = c.params;
      params.wavefronts = wavefronts;
      PictureFixture fixture(params);
      const TComPic& pic = fixture.pic();
      const TComPicSym& sym = *pic.getSymbolStore();
      const TComSlice* slice = pic.getSlice(0);
      const std::vector<uint32_t> expected = referenceSubstreams(sym, wavefronts);
      for (uint32_t rs = 0; rs < sym.getNumCtus(); rs++)
      {
        // The flag tells which scan the address is in: true for raster, false for tile scan. Both
        // forms must name the same substream for the same CTU.
        EXPECT_EQ(pic.substreamOfCtu(rs, true, slice), expected[rs]) << "rs " << rs;
        EXPECT_EQ(pic.substreamOfCtu(sym.getCtuRsToTs(rs), false, slice), expected[rs]) << "ts of rs " << rs;
      }
    }
  }
}

TEST(TComPicSubstreamTest, OneSubstreamForOneTileWithoutWavefrontsOrOneCtuRow)
{
  PictureParams params = ctuGrid(6, 1);
  // Wavefronts are on, but a substream per CTU row is still a single one when the picture has one
  // row.
  params.wavefronts = true;
  PictureFixture fixture(params);
  for (uint32_t rs = 0; rs < 6; rs++)
  {
    EXPECT_EQ(fixture.pic().substreamOfCtu(rs, true, fixture.pic().getSlice(0)), 0u);
  }
}

// Boundaries as left, right, above, below, above-left, above-right, below-left, below-right.
std::vector<bool> boundaries(const TComPicSym& sym, uint32_t ctuRsAddr)
{
  // The eight results are written through the arguments in the order given above; every expected
  // list in the tests below relies on that order.
  bool flags[8] = {};
  sym.deriveCtuFilterBoundaries(ctuRsAddr, flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6],
                                flags[7]);
  return std::vector<bool>(flags, flags + 8);
}

TEST(TComPicSymFilterBoundaryTest, PictureEdgesInOneSlice)
{
  PictureFixture fixture(ctuGrid(4, 3));
  // Each pair gives the first CTU of a slice and its filter-across-slices flag. The flag is false
  // here, yet inner neighbours stay available because no slice boundary is crossed.
  fixture.splitIntoSlices({{0, false}});
  const TComPicSym& sym = fixture.picSym();
  // CTU 0 is the top-left corner, so only right, below and below-right exist. CTU 5 is an inner
  // one with all eight neighbours, and 3, 8 and 11 are the other corners.
  EXPECT_EQ(boundaries(sym, 0), std::vector<bool>({false, true, false, true, false, false, false, true}));
  EXPECT_EQ(boundaries(sym, 5), std::vector<bool>(8, true));
  EXPECT_EQ(boundaries(sym, 3), std::vector<bool>({true, false, false, true, false, false, true, false}));
  EXPECT_EQ(boundaries(sym, 8), std::vector<bool>({false, true, true, false, false, true, false, false}));
  EXPECT_EQ(boundaries(sym, 11), std::vector<bool>({true, false, true, false, true, false, false, false}));
}

TEST(TComPicSymFilterBoundaryTest, SliceBoundariesFollowTheLaterSlicesFlag)
{
  // 4 x 3 CTUs; slice 1 starts at CTU 5 (row 1, column 1). CTU 5 has its left, above,
  // above-left and above-right neighbours in slice 0; CTU 4 (slice 0) has its right, below
  // and below-right neighbours in slice 1.
  const struct
  {
    // The first two rows differ in firstFlag alone and expect the same result. Slice 1 is the
    // later one at every shared boundary, so its flag decides for the CTUs on both sides.
    bool firstFlag;
    bool secondFlag;
    std::vector<bool> ctu5;
    std::vector<bool> ctu4;
  } cases[] = {
      {false,
       false,
       {false, true, false, true, false, false, true, true},
       {false, false, true, false, false, true, false, false}},
      {true,
       false,
       {false, true, false, true, false, false, true, true},
       {false, false, true, false, false, true, false, false}},
      {false,
       true,
       {true, true, true, true, true, true, true, true},
       {false, true, true, true, false, true, false, true}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string("flags ") + (c.firstFlag ? "1" : "0") + (c.secondFlag ? "1" : "0"));
    PictureFixture fixture(ctuGrid(4, 3));
    // With a single tile, the start address 5 means the same CTU in tile scan and in raster scan.
    fixture.splitIntoSlices({{0, c.firstFlag}, {5, c.secondFlag}});
    EXPECT_EQ(boundaries(fixture.picSym(), 5), c.ctu5);
    EXPECT_EQ(boundaries(fixture.picSym(), 4), c.ctu4);
  }
}

TEST(TComPicSymFilterBoundaryTest, TileBoundariesFollowThePpsFlag)
{
  // Two tile columns of 2 on 4 x 2 CTUs, one slice; CTU 1 is at the right edge of tile 0.
  for (bool acrossTiles : {true, false})
  {
    SCOPED_TRACE(acrossTiles ? "across tiles" : "not across tiles");
    PictureParams params = withExplicitTiles(ctuGrid(4, 2), {2}, {});
    params.loopFilterAcrossTiles = acrossTiles;
    PictureFixture fixture(params);
    // One slice covers both tiles, so its false flag plays no part and the PPS flag alone decides.
    fixture.splitIntoSlices({{0, false}});
    // Right is CTU 2 and below-right is CTU 6, both in tile 1, so these two follow the flag. CTUs
    // 0, 4 and 5 share the tile and stay available; the row above does not exist.
    const std::vector<bool> expected = {true, acrossTiles, false, true, false, false, true, acrossTiles};
    EXPECT_EQ(boundaries(fixture.picSym(), 1), expected);
  }
}

TEST(TComPicSymFilterBoundaryTest, DiagonalNeighboursDecidedByTheLaterSlice)
{
  // Two tile columns of 2 on 4 x 2 CTUs, each tile its own slice: tile 0 = CTUs 0, 1, 4, 5
  // (slice 0), tile 1 = CTUs 2, 3, 6, 7 (slice 1). The two slices have opposite flags, so
  // every result across the slice boundary shows whose flag was read: always slice 1's.
  for (bool secondFlag : {false, true})
  {
    SCOPED_TRACE(secondFlag ? "slice 1 filters across" : "slice 1 does not filter across");
    PictureFixture fixture(withExplicitTiles(ctuGrid(4, 2), {2}, {}));
    // Slice starts are tile-scan addresses: 4 is the first CTU of tile 1, which has raster address
    // 2.
    fixture.splitIntoSlices({{0, !secondFlag}, {4, secondFlag}});
    // Later means later in tile scan. CTU 2 has the smaller raster address but tile-scan address
    // 4, while CTU 5 has 3, so a raster comparison would read the wrong slice's flag for this
    // diagonal pair.
    const TComPicSym& sym = fixture.picSym();
    // CTU 5: right CTU 6 and above-right CTU 2 lie in the later slice 1.
    EXPECT_EQ(boundaries(sym, 5), std::vector<bool>({true, secondFlag, true, false, true, secondFlag, false, false}));
    // CTU 2: left CTU 1 and below-left CTU 5 lie in the earlier slice 0.
    EXPECT_EQ(boundaries(sym, 2), std::vector<bool>({secondFlag, true, false, true, false, false, secondFlag, true}));
    // CTU 1: right CTU 2 and below-right CTU 6 in slice 1; CTU 6: left and above-left in slice 0.
    EXPECT_EQ(boundaries(sym, 1), std::vector<bool>({true, secondFlag, false, true, false, false, true, secondFlag}));
    // Left is CTU 5 and above-left is CTU 1, both in slice 0. CTU 6 itself belongs to the later
    // slice, so its own flag applies.
    EXPECT_EQ(boundaries(sym, 6), std::vector<bool>({secondFlag, true, true, false, secondFlag, true, false, false}));
  }
}

TEST(TComPicSaoMergeTest, CandidatesInsideTheSliceAndTile)
{
  PictureFixture fixture(withExplicitTiles(ctuGrid(4, 3), {2}, {}));
  // Tile 0: CTUs 0,1,4,5,8,9 (ts 0..5); tile 1: 2,3,6,7,10,11 (ts 6..11). Slice 1 starts at ts 3 (rs 5).
  fixture.splitIntoSlices({{0, false}, {3, false}});
  const TComPic& pic = fixture.pic();
  // The arguments are the current CTU and the merge candidate, both as raster addresses. The
  // candidate must lie in the same slice and the same tile.
  EXPECT_TRUE(pic.getSaoMergeAvailability(1, 0));
  EXPECT_FALSE(pic.getSaoMergeAvailability(6, 5)); // same slice, another tile
  EXPECT_FALSE(pic.getSaoMergeAvailability(5, 1)); // CTU 1 precedes slice 1's first CTU 5
  EXPECT_TRUE(pic.getSaoMergeAvailability(9, 8));
  // CTU 5 is the first CTU of the slice and still a valid candidate, so the lower bound is
  // inclusive.
  EXPECT_TRUE(pic.getSaoMergeAvailability(9, 5));
  EXPECT_TRUE(pic.getSaoMergeAvailability(7, 6));
  // Raster comparison with the slice's first CTU (5), as the SAO syntax does: CTU 3 above CTU 7.
  EXPECT_FALSE(pic.getSaoMergeAvailability(7, 3));
}
} // namespace
