/*
 * Tests what a coding-unit record derives from its surroundings: neighbour lookups, QP prediction,
 * intra mode candidates, entropy contexts and a few CU-level queries. A typical case builds a
 * picture, divides it into slices, paints decided CUs into the CTU records, takes a record from
 * the CuStack and queries it. Lookups return a record together with a partition index, and that
 * index counts from the start of the returned record. Data for blocks outside the queried CU
 * therefore has to be in the picture's CTU records before the query runs.
 */
#include "CuNeighbourhood.h"

#include "TLibCommon/TComTU.h"

#include <gtest/gtest.h>

using namespace cutest;

namespace
{
// 416x240 with 64x64 CTUs: 7 x 4 CTUs, the bottom row 48 samples high.
PictureParams defaultParams()
{
  return PictureParams();
}

PictureParams twoTileColumns()
{
  PictureParams params;
  params.tileColumns = 2; // uniform: 3 and 4 CTUs wide
  return params;
}

// Turns on QP changes below CTU level. A quantisation group is 64 >> dqpDepth samples wide, so
// depth 2 gives 16 and depth 3 gives 8.
TComPPS ppsWithQpGroups(const PictureParams& params, uint32_t dqpDepth)
{
  TComPPS pps = makeFixturePps(params);
  pps.setUseDQP(true);
  pps.setMaxCuDQPDepth(dqpDepth);
  return pps;
}
} // namespace

TEST(TComDataCUNeighboursTest, LeftNeighbourHonoursPictureEdgeSliceAndTile)
{
  {
    PictureFixture fixture(defaultParams());
    fixture.splitIntoSlices({{0}, {1}}); // CTU 0 alone in the first slice
    CuStack stack(fixture.pic());
    uint32_t idx = 0;

    // Column 0 has nothing to its left, so the result is null even with both restrictions switched
    // off.
    EXPECT_EQ(stack.at(0, 0, 0).getLeftNeighbour(idx, 0, false, false), nullptr);

    TComDataCU& ctu1 = stack.at(1, 0, 0);
    // CTU 1 opens the second slice. With the restrictions on, CTU 0 is hidden; with them off, it
    // is returned.
    EXPECT_EQ(ctu1.getLeftNeighbour(idx, 0, true, true), nullptr);
    EXPECT_EQ(ctu1.getLeftNeighbour(idx, 0, false, false), fixture.pic().getCtu(0));
    // The neighbour of x = 0 is the last 4x4 column of the CTU on the left, at x = 60 in the same
    // row.
    EXPECT_EQ(idx, zAt(60, 0));
    EXPECT_EQ(stack.at(2, 0, 0).getLeftNeighbour(idx, 0, true, true), fixture.pic().getCtu(1));
  }
  {
    PictureFixture fixture(twoTileColumns());
    fixture.splitIntoSlices({{0}});
    CuStack stack(fixture.pic());
    uint32_t idx = 0;
    // The first tile is 3 CTUs wide, so CTU 3 starts the second one and CTU 2 lies across the tile
    // border.
    TComDataCU& firstOfTile1 = stack.at(3, 0, 0);
    EXPECT_EQ(firstOfTile1.getLeftNeighbour(idx, 0, true, true), nullptr);
    // The last argument controls the tile check alone. Both CTUs share a slice, so dropping that
    // check is enough to reach CTU 2.
    EXPECT_EQ(firstOfTile1.getLeftNeighbour(idx, 0, true, false), fixture.pic().getCtu(2));
  }
}

TEST(TComDataCUNeighboursTest, NeighboursInsideTheCtuComeFromTheCuOrTheCtuRecord)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 64, 1); // 32x32 at (32, 0)
  uint32_t idx = 0;

  // The lookup takes an index within the CTU. x = 32 is the CU's own left edge, so the block at x
  // = 28 is outside it and comes from the CTU record with a CTU index.
  EXPECT_EQ(cu.getLeftNeighbour(idx, zAt(32, 8)), fixture.pic().getCtu(0));
  EXPECT_EQ(idx, zAt(28, 8));
  EXPECT_EQ(cu.getLeftNeighbour(idx, zAt(36, 8)), &cu);
  // The neighbour is inside the CU, which starts at partition 64. Its CTU index 72 thus becomes 8
  // in the CU's own record.
  EXPECT_EQ(idx, zAt(32, 8) - 64);
  EXPECT_EQ(cu.getAboveNeighbour(idx, zAt(40, 4)), &cu);
  EXPECT_EQ(idx, zAt(40, 0) - 64);
  // The step goes left and up at once, from (32, 4) to (28, 0), and leaves the CU through its left
  // side.
  EXPECT_EQ(cu.getAboveLeftNeighbour(idx, zAt(32, 4)), fixture.pic().getCtu(0));
  EXPECT_EQ(idx, zAt(28, 0));
}

TEST(TComDataCUNeighboursTest, AboveNeighbourStopsAtTheCtuTopOnlyWhenAsked)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(8, 0, 0); // row 1, column 1
  uint32_t idx = 0;
  // The last argument confines the lookup to the current CTU, so a block in the CTU's top row gets
  // no neighbour.
  EXPECT_EQ(cu.getAboveNeighbour(idx, zAt(20, 0), true, true), nullptr);
  EXPECT_EQ(cu.getAboveNeighbour(idx, zAt(20, 0), true, false), fixture.pic().getCtu(1));
  // The block above y = 0 is in the last 4x4 row of CTU 8 - 7 = 1, at y = 60 and the same x.
  EXPECT_EQ(idx, zAt(20, 60));
  // From the CTU's first partition the diagonal step crosses both edges and lands in the
  // bottom-right partition of CTU 0.
  EXPECT_EQ(cu.getAboveLeftNeighbour(idx, 0), fixture.pic().getCtu(0));
  EXPECT_EQ(idx, zAt(60, 60));
}

TEST(TComDataCUNeighboursTest, BelowLeftNeighbourOnlyWhenCodedInsideTheCtuRowAndPicture)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  uint32_t idx = 0;

  struct Case
  {
    uint32_t ctu, zIdx, depth, x, y; // CU and its bottom-left partition (x, y)
    bool available;
  };
  // For CU z 192 the target is (28, 48), in the quadrant that covers z 128 to 191 and is coded
  // before it. For CU z 16 the target is (12, 16), which belongs to the block starting at z 32 and
  // does not exist yet.
  const Case cases[] = {
    {8, 192, 2, 32, 44, true},  // target in the earlier 32x32 quadrant to the lower left
    {8, 16, 2, 16, 12, false},  // target lies later in z-order
    {8, 192, 1, 32, 60, false}, // target in the CTU below
    {22, 128, 2, 0, 44, false}, // bottom picture row (y 236 + 4 reaches 240)
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "CTU " << c.ctu << " z " << c.zIdx);
    TComDataCU& cu = stack.at(c.ctu, c.zIdx, c.depth);
    const TComDataCU* result = cu.getBelowLeftNeighbour(idx, zAt(c.x, c.y));
    if (c.available)
    {
      EXPECT_EQ(result, fixture.pic().getCtu(c.ctu));
      EXPECT_EQ(idx, zAt(c.x - 4, c.y + 4));
    }
    else
    {
      EXPECT_EQ(result, nullptr);
      // The index is set to an invalid marker along with the null result, so a caller cannot go on
      // using the index of an earlier lookup.
      EXPECT_EQ(idx, TComDataCU::NOT_VALID_PART_IDX);
    }
  }
  // Column 0: the left CTU, one row lower.
  TComDataCU& cu = stack.at(8, 0, 2);
  // The left CTU is complete by the time this one is coded, so its row at y = 16 can be used
  // although it lies below the CU.
  EXPECT_EQ(cu.getBelowLeftNeighbour(idx, zAt(0, 12)), fixture.pic().getCtu(7));
  EXPECT_EQ(idx, zAt(60, 16));
}

TEST(TComDataCUNeighboursTest, AboveRightNeighbourUsesTheAboveRightCtuFromTheTopRightCorner)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}, {2}});
  CuStack stack(fixture.pic());
  uint32_t idx = 0;

  TComDataCU& cornerOf8 = stack.at(8, 80, 2); // 16x16 at (48, 0) of CTU 8: above-right CTU 2
  EXPECT_EQ(cornerOf8.getAboveRightNeighbour(idx, zAt(60, 0)), fixture.pic().getCtu(2));
  // Right of x = 60 begins the next CTU column, so the target is the bottom-left partition of CTU
  // 2.
  EXPECT_EQ(idx, zAt(0, 60));
  // CTU 7's above-right CTU 1 is in the other slice.
  TComDataCU& cornerOf7 = stack.at(7, 80, 2);
  EXPECT_EQ(cornerOf7.getAboveRightNeighbour(idx, zAt(60, 0)), nullptr);
  // Inside the CTU: the target right of the CU is coded later.
  TComDataCU& inner = stack.at(8, 48, 2);
  // The CU covers z 48 to 63 and the target (32, 12) has z 74, so it follows in coding order.
  EXPECT_EQ(inner.getAboveRightNeighbour(idx, zAt(28, 16)), nullptr);
  EXPECT_EQ(idx, TComDataCU::NOT_VALID_PART_IDX);
  // The picture's right edge (416 = 6 x 64 + 32).
  TComDataCU& edge = stack.at(6, 16, 2);
  EXPECT_EQ(edge.getAboveRightNeighbour(idx, zAt(28, 0)), nullptr);
}

TEST(TComDataCUNeighboursTest, ReachesCtuEndAtCtuBoundariesAndThePictureEdge)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  // The right and the bottom edge of the CU must both lie on a CTU or picture edge. The 16x16 CU
  // at z 240 sits at (48, 48) and meets both; the one at z 192 ends at (48, 48) and meets neither.
  EXPECT_TRUE(stack.at(0, 240, 2).reachesCtuEnd(0));
  EXPECT_FALSE(stack.at(0, 0, 2).reachesCtuEnd(0));
  EXPECT_FALSE(stack.at(0, 192, 2).reachesCtuEnd(0));
  EXPECT_FALSE(stack.at(6, 16, 2).reachesCtuEnd(0)); // right picture edge, but not the bottom
  // CTU 27 is 32x48: the 16x16 CU at (16, 32) ends on both picture edges.
  EXPECT_TRUE(stack.at(27, 144, 2).reachesCtuEnd(0));
}

TEST(TComDataCUNeighboursTest, PredictQpAveragesTheGroupNeighboursOfTheCtu)
{
  const PictureParams params = defaultParams();
  PictureFixture fixture(makeFixtureSps(params), ppsWithQpGroups(params, 2)); // 16x16 groups
  fixture.splitIntoSlices({{0}});
  fixture.pic().getSlice(0)->setSliceQp(30);
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintIntra(ctu, 16, 2, 1);
  ctu.setQPSubParts(31, 16, 2);
  paintIntra(ctu, 32, 2, 1);
  ctu.setQPSubParts(26, 32, 2);

  CuStack stack(fixture.pic());
  // The group at z 48 has QP 26 on its left (z 32) and 31 above (z 16). The sum is rounded up: (26
  // + 31 + 1) >> 1 = 29.
  EXPECT_EQ(stack.at(0, 48, 2).predictQp(0), (26 + 31 + 1) >> 1);
  // A group in the CTU's first row: the above QP is the last coded one (the CU at z 48).
  paintIntra(ctu, 48, 2, 1);
  // Painted only now because z 48 was itself the group under test in the check before.
  ctu.setQPSubParts(27, 48, 2);
  EXPECT_EQ(stack.at(0, 64, 2).predictQp(0), (31 + 27 + 1) >> 1);
}

TEST(TComDataCUNeighboursTest, QpPredictionFallsBackToTheSliceQpAtSliceTileAndRowStarts)
{
  struct Case
  {
    const char* name;
    PictureParams params;
    std::vector<FixtureSlice> slices;
    uint32_t ctu;     // raster address of the CU under test (z 0)
    uint32_t prevCtu; // the CTU before it in tile scan
    int expected;
  };
  // Wavefronts alone decide the outcome at a row start, so the last two cases differ in nothing
  // else.
  PictureParams wpp = defaultParams();
  wpp.wavefronts = true;
  const Case cases[] = {
    {"first CTU of the picture", defaultParams(), {{0}}, 0, 0, 30},
    {"first CTU of a slice", defaultParams(), {{0}, {2}}, 2, 1, 30},
    {"same slice, tile and row", defaultParams(), {{0}}, 2, 1, 41},
    {"first CTU of a tile", twoTileColumns(), {{0}}, 3, 16, 30},
    {"second CTU of a tile", twoTileColumns(), {{0}}, 4, 3, 41},
    {"row start without wavefronts", defaultParams(), {{0}}, 7, 6, 41},
    {"row start with wavefronts", wpp, {{0}}, 7, 6, 30},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    PictureFixture fixture(c.params);
    fixture.splitIntoSlices(c.slices);
    // Every slice carries its own QP, so all of them need the value that the fallback cases
    // expect.
    for (uint32_t i = 0; i < c.slices.size(); i++)
    {
      fixture.pic().getSlice(i)->setSliceQp(30);
    }
    TComDataCU& prev = *fixture.pic().getCtu(c.prevCtu);
    // Equal addresses mean that no CTU comes before the tested one, so there is nothing to paint.
    if (c.prevCtu != c.ctu)
    {
      paintIntra(prev, 0, 0, 1);
      // 41 is far from the slice QP of 30, so the result shows which source was used.
      prev.setQPSubParts(41, 0, 0);
    }
    CuStack stack(fixture.pic());
    TComDataCU& cu = stack.at(c.ctu, 0, 2);
    EXPECT_EQ(cu.lastCodedQp(0), c.expected);
    // At z 0 neither neighbour lies in the CTU, so both are replaced by the last coded QP. The
    // average then returns that value unchanged: (41 + 41 + 1) >> 1 = 41.
    EXPECT_EQ(cu.predictQp(0), c.expected);
  }
}

TEST(TComDataCUNeighboursTest, LastCodedQpStepsOverUndecidedPartitionsOfASubCu)
{
  // A 16x16 CU record whose right half of the first 8x8 row lies outside the picture: the
  // undecided 8x8 CUs are one level deeper than the record itself.
  const PictureParams params = defaultParams();
  PictureFixture fixture(makeFixtureSps(params), ppsWithQpGroups(params, 3)); // 8x8 groups
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 0, 2);
  // Painted into the CU record itself, since the search has to find the QP inside the record
  // before it turns to the CTU.
  paintIntra(cu, 0, 3, 1);
  cu.setQPSubParts(33, 0, 3);
  // Sets only the depth of partitions 4 to 7 and no prediction mode, which leaves them undecided.
  cu.setDepthSubParts(3, 4);
  // Going back from partition 8, the search passes the undecided block at 4 and reaches the coded
  // one at 0 with QP 33.
  EXPECT_EQ(cu.lastCodedQp(8), 33);
}

TEST(TComDataCUNeighboursTest, AssignQpUntilCodedBlockStopsAtTheFirstCodedBlock)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  for (uint32_t q = 0; q < 4; q++)
  {
    paintIntra(ctu, 16 * q, 2, 1);
    ctu.setQPSubParts(40, 16 * q, 2);
  }
  // Marks the third 16x16 CU, partitions 32 to 47, as the first with coefficients.
  ctu.setCbfSubParts(1, COMPONENT_Cr, 32, 2); // chroma counts
  bool found = false;
  // The CUs at 0 and 16 have no coefficients and take the predicted QP 22. The walk stops at 32,
  // which keeps its 40, as does everything after it.
  ctu.assignQpUntilCodedBlock(22, 0, 1, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(ctu.getQP(0), 22);
  EXPECT_EQ(ctu.getQP(31), 22);
  EXPECT_EQ(ctu.getQP(32), 40);
  EXPECT_EQ(ctu.getQP(48), 40);

  // The flag is read as well as written. If it is already set on entry, no QP may change, which
  // lets one flag serve several calls in a row.
  bool alreadyFound = true;
  ctu.assignQpUntilCodedBlock(10, 0, 1, alreadyFound);
  EXPECT_EQ(ctu.getQP(0), 22);
}

TEST(TComDataCUNeighboursTest, MostProbableModesFromLeftAndAboveModes)
{
  struct Case
  {
    uint32_t left, above;
    std::array<uint32_t, 3> expected;
    int mode;
  };
  // Equal angular modes give that mode and its two neighbours, wrapping at the ends of the range:
  // 2 gives 33 and 3. Equal non-angular modes give 0, 1 and 26. Different modes are both kept and
  // followed by the first of 0, 1 and 26 not already present. The mode result is 1 for equal
  // neighbours and 2 otherwise.
  const Case cases[] = {
    {2, 2, {2, 33, 3}, 1},   {34, 34, {34, 33, 3}, 1}, {1, 1, {0, 1, 26}, 1}, {0, 1, {0, 1, 26}, 2},
    {10, 26, {10, 26, 0}, 2}, {0, 26, {0, 26, 1}, 2},  {26, 0, {26, 0, 1}, 2},
  };
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "left " << c.left << " above " << c.above);
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    // The CU at z 48 lies at (16, 16), so z 32 is its left neighbour and z 16 the one above.
    paintIntra(ctu, 32, 2, c.left);
    paintIntra(ctu, 16, 2, c.above);
    uint32_t modes[TComDataCU::NUM_MOST_PROBABLE_MODES] = {};
    int mode = 0;
    stack.at(0, 48, 2).deriveMostProbableModes(0, modes, &mode);
    // std::to_array turns the plain array into a std::array, which compares by content instead of
    // by address.
    EXPECT_EQ(std::to_array(modes), c.expected);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST(TComDataCUNeighboursTest, MostProbableModesTreatAboveCtuPcmAndInterNeighboursAsDc)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  uint32_t modes[TComDataCU::NUM_MOST_PROBABLE_MODES] = {};

  // Above lies in CTU 1 (intra 26): not used.
  paintIntra(*fixture.pic().getCtu(1), 240, 2, 26);
  paintIntra(*fixture.pic().getCtu(8), 0, 2, 26);
  stack.at(8, 16, 2).deriveMostProbableModes(0, modes);
  // The left mode is 26 and the one above counts as DC, which is 1, so planar fills the third
  // place. Had both counted as 26, the list would be 26, 25, 27.
  EXPECT_EQ(std::to_array(modes), (std::array<uint32_t, 3>{26, 1, 0}));

  // A PCM left neighbour (its direction says 10) and an inter above neighbour.
  TComDataCU& ctu = *fixture.pic().getCtu(0);
  paintIntra(ctu, 32, 2, 10);
  // The PCM flag must outweigh the stored direction 10, which stays in the record.
  ctu.setIPCMFlagSubParts(true, 32, 2);
  paintInter(ctu, 16, 2, REF_PIC_LIST_0, TComMotionVector(), 0);
  int mode = 0;
  stack.at(0, 48, 2).deriveMostProbableModes(0, modes, &mode);
  // Both neighbours count as DC, so they are equal and not angular, which selects the fixed list.
  EXPECT_EQ(std::to_array(modes), (std::array<uint32_t, 3>{0, 1, 26}));
  EXPECT_EQ(mode, 1);
}

TEST(TComDataCUNeighboursDeathTest, MostProbableModeOutOfRangeIsFatal)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  // Valid directions end at 34, so 35 is the smallest value that must be rejected.
  paintIntra(*fixture.pic().getCtu(0), 32, 2, 35);
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 48, 2);
  uint32_t modes[TComDataCU::NUM_MOST_PROBABLE_MODES] = {};
  EXPECT_EXIT(cu.deriveMostProbableModes(0, modes), testing::ExitedWithCode(1), "uiIntraDirPred\\[i\\] < 35");
}

TEST(TComDataCUNeighboursTest, ChromaCandidatesAndIntraSizeIndex)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 0, 3); // 8x8
  uint32_t list[TComDataCU::NUM_CHROMA_CANDIDATES] = {};
  cu.setIntraDirSubParts(CHANNEL_LUMA, 26, 0, 3);
  cu.deriveChromaCandidates(0, list);
  // Luma mode 26 equals one of the regular candidates, so that entry is replaced by 34 to avoid a
  // duplicate. Mode 5 matches none, and the second list keeps 26.
  EXPECT_EQ(std::to_array(list), (std::array<uint32_t, 5>{0, 34, 10, 1, 36}));
  cu.setIntraDirSubParts(CHANNEL_LUMA, 5, 0, 3);
  cu.deriveChromaCandidates(0, list);
  EXPECT_EQ(std::to_array(list), (std::array<uint32_t, 5>{0, 26, 10, 1, 36}));

  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 3);
  // The index is the base-2 logarithm of the prediction block's side minus one. An 8x8 block gives
  // 2, its NxN split into 4x4 blocks gives 1, and 64x64 gives 5.
  EXPECT_EQ(cu.intraSizeIndex(), 2u);
  cu.setPartSizeSubParts(SIZE_NxN, 0, 3);
  EXPECT_EQ(cu.intraSizeIndex(), 1u);
  TComDataCU& ctu = stack.at(0, 0, 0);
  ctu.setPartSizeSubParts(SIZE_2Nx2N, 0, 0);
  EXPECT_EQ(ctu.intraSizeIndex(), 5u);
}

TEST(TComDataCUNeighboursTest, SplitAndSkipContextsCountAvailableNeighbours)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}, {2}});
  CuStack stack(fixture.pic());
  TComDataCU& left = *fixture.pic().getCtu(7);
  TComDataCU& above = *fixture.pic().getCtu(1); // other slice: never counts
  paintIntra(left, 80, 2, 1);
  paintIntra(above, 160, 3, 1);
  above.setSkipFlagSubParts(true, 160, 3);

  TComDataCU& cu = stack.at(8, 0, 1);
  // A neighbour counts when it is split deeper than the depth being asked about. The left CU has
  // depth 2, which exceeds 1 but not 2.
  EXPECT_EQ(cu.splitFlagContext(0, 1), 1u);
  EXPECT_EQ(cu.splitFlagContext(0, 2), 0u);
  EXPECT_EQ(cu.skipFlagContext(0), 0u);
  left.setSkipFlagSubParts(true, 80, 2);
  EXPECT_EQ(cu.skipFlagContext(0), 1u);

  // Inside the CTU both neighbours count.
  TComDataCU& ctu = *fixture.pic().getCtu(8);
  // Partitions 4 and 8 start the 8x8 CUs at (8, 0) and (0, 8), which lie above and to the left of
  // the CU at z 12.
  paintIntra(ctu, 4, 3, 1);
  paintIntra(ctu, 8, 3, 1);
  ctu.setSkipFlagSubParts(true, 4, 3);
  ctu.setSkipFlagSubParts(true, 8, 3);
  TComDataCU& inner = stack.at(8, 12, 3);
  EXPECT_EQ(inner.splitFlagContext(0, 2), 2u);
  EXPECT_EQ(inner.skipFlagContext(0), 2u);
}

TEST(TComDataCUNeighboursTest, CbfContextFollowsTheLumaTransformDepth)
{
  PictureFixture fixture(defaultParams());
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 0, 1);
  paintIntra(cu, 0, 1, 1);
  const TComTU root(&cu, 0, 1);
  // Luma uses 1 at the root of the transform tree and 0 below it, while chroma uses the transform
  // depth itself.
  EXPECT_EQ(cu.cbfContext(root, CHANNEL_LUMA), 1u);
  EXPECT_EQ(cu.cbfContext(root, CHANNEL_CHROMA), 0u);
  const TComTU child(root, false);
  EXPECT_EQ(cu.cbfContext(child, CHANNEL_LUMA), 0u);
  EXPECT_EQ(cu.cbfContext(child, CHANNEL_CHROMA), 1u);
}

TEST(TComDataCUNeighboursTest, QuadtreeMinimumTuSizeCountsTheImplicitInterSplit)
{
  const PictureParams params = defaultParams();
  TComSPS sps = makeFixtureSps(params);
  sps.setQuadtreeTUMaxDepthInter(1);
  sps.setQuadtreeTULog2MinSize(2);
  sps.setQuadtreeTULog2MaxSize(5);
  PictureFixture fixture(sps, makeFixturePps(params));
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 0, 2);
  cu.setPredModeSubParts(MODE_INTER, 0, 2);
  cu.setPartSizeSubParts(SIZE_2NxN, 0, 2);
  // A 16x16 CU has log2 size 4. With an inter depth limit of 1, a partitioned CU is split once
  // implicitly, which gives 3; the 2Nx2N case has no such split and stays at 4.
  EXPECT_EQ(cu.getQuadtreeTULog2MinSizeInCU(0), 3u);
  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
  EXPECT_EQ(cu.getQuadtreeTULog2MinSizeInCU(0), 4u);
  TComDataCU& small = stack.at(0, 0, 4); // 4x4 partitions of an 8x8 NxN intra CU
  // The size is set to that of the whole 8x8 CU because the 4x4 record would otherwise describe
  // only one of its parts. From log2 size 3 the NxN split leads to 2, which is also the configured
  // minimum.
  small.setSizeSubParts(8, 8, 0, 4);
  small.setPredModeSubParts(MODE_INTRA, 0, 4);
  small.setPartSizeSubParts(SIZE_NxN, 0, 4);
  EXPECT_EQ(small.getQuadtreeTULog2MinSizeInCU(0), 2u);
}

TEST(TComDataCUNeighboursTest, RootCbfReadsBitZeroAndNoChromaIn400)
{
  for (ChromaFormatIdc format : {CHROMA_420, CHROMA_400})
  {
    TComDataCU cu;
    // The record is used without a picture, as the query depends only on its own flags and chroma
    // format.
    cu.create(format, 16, 16, 16, false, 4);
    cu.setCbfPartRange(0, COMPONENT_Y, 0, 16);
    // The value 2 has bit 0 clear. Only bit 0 describes the transform root, so this entry must not
    // count as coded.
    cu.setCbfPartRange(2, COMPONENT_Cb, 0, 16);
    cu.setCbfPartRange(0, COMPONENT_Cr, 0, 16);
    EXPECT_FALSE(cu.hasRootCbf(0));
    cu.setCbfPartRange(1, COMPONENT_Cr, 0, 16);
    // The same Cr flag counts in 4:2:0 but is ignored in 4:0:0, where there is no chroma.
    EXPECT_EQ(cu.hasRootCbf(0), format != CHROMA_400);
    cu.setCbfPartRange(1, COMPONENT_Y, 0, 16);
    EXPECT_TRUE(cu.hasRootCbf(0));
    cu.destroy();
  }
}

TEST(TComDataCUNeighboursTest, LosslessNeedsThePpsFlagAndTheCuFlag)
{
  const PictureParams params = defaultParams();
  for (bool enabled : {false, true})
  {
    TComPPS pps = makeFixturePps(params);
    pps.setTransquantBypassEnabledFlag(enabled);
    PictureFixture fixture(makeFixtureSps(params), pps);
    fixture.splitIntoSlices({{0}});
    CuStack stack(fixture.pic());
    TComDataCU& cu = stack.at(0, 0, 2);
    // A freshly placed record has its bypass flag cleared, so it is not lossless even when the PPS
    // allows it.
    EXPECT_FALSE(cu.isLossless(0));
    cu.setCUTransquantBypassSubParts(true, 0, 2);
    EXPECT_EQ(cu.isLossless(0), enabled);
  }
}
