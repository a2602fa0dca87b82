/*
 * Checks the merge and AMVP candidate lists, the PU geometry and the vector clipping of TComDataCU
 * on small hand-made neighbourhoods. A typical test puts the picture into one slice, gives that
 * slice its references, paints inter or intra blocks around a CU, takes the CU from CuStack, sets
 * its partition size and asks for the list. The partition size has to be set before that call,
 * because the PU corners depend on it. Where the painted vectors differ, a vector in the result
 * tells which neighbour it came from.
 */
#include "CuNeighbourhood.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace cutest;

namespace
{
using Mv = TComMotionVector;

// Holds one merge result. A candidate's list 0 and list 1 entries lie side by side, so candidate
// 2, list 1 is fields[5]. In dirs, bit 0 stands for list 0 and bit 1 for list 1. count starts at
// -1 so that a call that leaves it unset shows up.
struct MergeList
{
  TComMvAndRef fields[2 * MRG_MAX_NUM_CANDS];
  uint8_t dirs[MRG_MAX_NUM_CANDS] = {};
  int count = -1;

  Mv mv(int cand, RefPicList list) const { return fields[2 * cand + list].getMv(); }
  int ref(int cand, RefPicList list) const { return fields[2 * cand + list].getRefIdx(); }
};

// absPartIdx counts from the start of the CU, not of the CTU: in a 16x16 CU split Nx2N, PU 1
// starts at 4.
MergeList buildMerge(const TComDataCU& cu, uint32_t absPartIdx, uint32_t puIdx)
{
  MergeList list;
  cu.buildMergeCandidates(absPartIdx, puIdx, list.fields, list.dirs, list.count);
  return list;
}

// References not set by a test stay null; the CTU reset reads reference 0 of each used list.
void setupSlice(TComSlice& slice, SliceType type, int numL0, int numL1, bool tmvp, TComPic* anyRef = nullptr)
{
  // With anyRef null nothing is installed here, and the caller sets the references itself.
  for (int i = 0; anyRef != nullptr && i < numL0; i++)
  {
    setRef(slice, REF_PIC_LIST_0, i, *anyRef);
  }
  for (int i = 0; anyRef != nullptr && i < numL1; i++)
  {
    setRef(slice, REF_PIC_LIST_1, i, *anyRef);
  }
  slice.setSliceType(type);
  slice.setNumRefIdx(REF_PIC_LIST_0, numL0);
  slice.setNumRefIdx(REF_PIC_LIST_1, numL1);
  slice.setMaxNumMergeCand(MRG_MAX_NUM_CANDS);
  slice.setEnableTMVPFlag(tmvp);
}

// CTU 8 (row 1, column 1) of the 7 x 4 CTU picture has all its neighbouring CTUs in the slice.
constexpr uint32_t CENTRE_CTU = 8;
} // namespace

TEST(TComDataCUCandidatesTest, PuGeometryAndCornersMatchThePuRectangles)
{
  struct Pu
  {
    PartitionSize size;
    uint32_t puIdx;
    int dx, dy, w, h;
  };
  // dx and dy are offsets from the CU corner. The asymmetric shapes split 32 samples into 8 and
  // 24.
  const Pu pus[] = {
    {SIZE_2Nx2N, 0, 0, 0, 32, 32}, {SIZE_2NxN, 0, 0, 0, 32, 16},  {SIZE_2NxN, 1, 0, 16, 32, 16},
    {SIZE_Nx2N, 0, 0, 0, 16, 32},  {SIZE_Nx2N, 1, 16, 0, 16, 32}, {SIZE_NxN, 0, 0, 0, 16, 16},
    {SIZE_NxN, 1, 16, 0, 16, 16},  {SIZE_NxN, 2, 0, 16, 16, 16},  {SIZE_NxN, 3, 16, 16, 16, 16},
    {SIZE_2NxnU, 0, 0, 0, 32, 8},  {SIZE_2NxnU, 1, 0, 8, 32, 24}, {SIZE_2NxnD, 0, 0, 0, 32, 24},
    {SIZE_2NxnD, 1, 0, 24, 32, 8}, {SIZE_nLx2N, 0, 0, 0, 8, 32},  {SIZE_nLx2N, 1, 8, 0, 24, 32},
    {SIZE_nRx2N, 0, 0, 0, 24, 32}, {SIZE_nRx2N, 1, 24, 0, 8, 32},
  };
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 64, 1); // 32x32 at (32, 0)
  for (const Pu& pu : pus)
  {
    SCOPED_TRACE(testing::Message() << "size " << pu.size << " PU " << pu.puIdx);
    cu.setPartSizeSubParts(pu.size, 0, 1);
    const uint32_t x = 32 + static_cast<uint32_t>(pu.dx);
    const uint32_t y = static_cast<uint32_t>(pu.dy);
    // Corners name the last unit inside the PU: PU 1 of nRx2N starts at x = 56 and is 8 wide, so
    // with 4-sample units its right unit is at 60.
    const uint32_t right = x + static_cast<uint32_t>(pu.w) - UNIT;
    const uint32_t bottom = y + static_cast<uint32_t>(pu.h) - UNIT;

    EXPECT_EQ(cu.countPredictionUnits(), pu.size == SIZE_2Nx2N ? 1u : pu.size == SIZE_NxN ? 4u : 2u);
    int xP = 0, yP = 0, w = 0, h = 0;
    cu.getPuPosition(pu.puIdx, xP, yP, w, h);
    EXPECT_EQ(std::to_array({xP, yP, w, h}), std::to_array({static_cast<int>(x), pu.dy, pu.w, pu.h}));
    uint32_t partAddr = 0;
    cu.getPuGeometry(pu.puIdx, partAddr, w, h);
    // This address is relative to the CU, which starts at 64, while the corner indices below count
    // from the start of the CTU. PU 1 of 2NxN lies at index 96, so partAddr is 32.
    EXPECT_EQ(partAddr, zAt(x, y) - 64);
    EXPECT_EQ(std::to_array({w, h}), std::to_array({pu.w, pu.h}));

    uint32_t lt = 0, rt = 0;
    cu.derivePuTopCorners(pu.puIdx, lt, rt);
    EXPECT_EQ(std::to_array({lt, rt}), std::to_array({zAt(x, y), zAt(right, y)}));
    EXPECT_EQ(cu.derivePuBottomLeft(pu.puIdx), zAt(x, bottom));
    EXPECT_EQ(cu.derivePuBottomRight(pu.puIdx), zAt(right, bottom));
    // Given the CU-relative address from getPuGeometry, these variants must reach the same
    // corners.
    cu.deriveTopCornerIdx(partAddr, pu.puIdx, lt, rt);
    EXPECT_EQ(std::to_array({lt, rt}), std::to_array({zAt(x, y), zAt(right, y)}));
    EXPECT_EQ(cu.deriveBottomLeftIdx(partAddr, pu.puIdx), zAt(x, bottom));
  }
}

TEST(TComDataCUCandidatesDeathTest, PuGeometryOfAnUndecidedShapeIsFatal)
{
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  // No partition size is set on this CU, so neither call has a shape to work with.
  const TComDataCU& cu = stack.at(0, 0, 2);
  uint32_t partAddr = 0;
  int w = 0, h = 0;
  EXPECT_EXIT(cu.getPuGeometry(0, partAddr, w, h), testing::ExitedWithCode(1), "m_pePartSize\\[0\\] == SIZE_2Nx2N");
  EXPECT_EXIT(cu.derivePuBottomLeft(0), testing::ExitedWithCode(1), "Assertion failed: 0,");
}

TEST(TComDataCUCandidatesTest, BipredIsRestrictedFor8x4And4x8PusOnly)
{
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu8 = stack.at(0, 0, 3);
  // The halves of an 8x8 CU are 8x4 or 4x8; the 16x8 half of the 16x16 CU further down is already
  // large enough for bi-prediction.
  for (PartitionSize size : {SIZE_2NxN, SIZE_Nx2N})
  {
    cu8.setPartSizeSubParts(size, 0, 3);
    EXPECT_TRUE(cu8.isBipredRestricted(0));
    EXPECT_TRUE(cu8.isBipredRestricted(1));
  }
  cu8.setPartSizeSubParts(SIZE_2Nx2N, 0, 3);
  EXPECT_FALSE(cu8.isBipredRestricted(0));
  TComDataCU& cu16 = stack.at(0, 0, 2);
  cu16.setPartSizeSubParts(SIZE_2NxN, 0, 2);
  EXPECT_FALSE(cu16.isBipredRestricted(1));
}

TEST(TComDataCUCandidatesTest, ZeroCandidatesFillTheListWithCappedReferenceIndices)
{
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComSlice& slice = *fixture.pic().getSlice(0);

  RefPicture ref(fixture.sps(), fixture.pps(), 4);
  setupSlice(slice, P_SLICE, 1, 0, false, &ref.pic());
  // The first CU of the picture has no neighbour to the left or above and TMVP is off, so zero
  // candidates alone fill the list.
  TComDataCU& cu = stack.at(0, 0, 2);
  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
  MergeList p = buildMerge(cu, 0, 0);
  ASSERT_EQ(p.count, 5);
  for (int i = 0; i < 5; i++)
  {
    EXPECT_EQ(p.dirs[i], 1);
    EXPECT_EQ(p.ref(i, REF_PIC_LIST_0), 0);
    EXPECT_EQ(p.ref(i, REF_PIC_LIST_1), -1);
    EXPECT_EQ(p.mv(i, REF_PIC_LIST_0), Mv());
  }

  setupSlice(slice, B_SLICE, 2, 3, false, &ref.pic());
  MergeList b = buildMerge(cu, 0, 0);
  ASSERT_EQ(b.count, 5);
  // The index counts up through the shorter list, min(2, 3) = 2 references, and then stays at 0.
  const int expectedRefs[] = {0, 1, 0, 0, 0};
  for (int i = 0; i < 5; i++)
  {
    EXPECT_EQ(b.dirs[i], 3);
    EXPECT_EQ(b.ref(i, REF_PIC_LIST_0), expectedRefs[i]);
    EXPECT_EQ(b.ref(i, REF_PIC_LIST_1), expectedRefs[i]);
  }

  slice.setMaxNumMergeCand(2);
  EXPECT_EQ(buildMerge(cu, 0, 0).count, 2);
}

TEST(TComDataCUCandidatesTest, SpatialCandidatesInOrderWithB2OnlyBelowFour)
{
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  RefPicture ref(fixture.sps(), fixture.pps(), 4);
  setupSlice(*fixture.pic().getSlice(0), P_SLICE, 1, 0, false, &ref.pic());
  TComPic& pic = fixture.pic();
  // The CU is at the top left of CTU 8, so its neighbours fall into CTUs 7 (left), 1 (above) and 0
  // (above-left). The x components number the candidates in list order: A1, B1, B0, A0, B2.
  paintInter(*pic.getCtu(7), zAt(48, 0), 2, REF_PIC_LIST_0, Mv(1, 0), 0);  // A1
  paintInter(*pic.getCtu(7), zAt(48, 16), 2, REF_PIC_LIST_0, Mv(4, 0), 0); // A0
  paintInter(*pic.getCtu(1), zAt(0, 48), 2, REF_PIC_LIST_0, Mv(2, 0), 0);  // B1
  paintInter(*pic.getCtu(1), zAt(16, 48), 2, REF_PIC_LIST_0, Mv(3, 0), 0); // B0
  paintInter(*pic.getCtu(0), 0, 0, REF_PIC_LIST_0, Mv(5, 0), 0);           // B2
  CuStack stack(pic);
  TComDataCU& cu = stack.at(CENTRE_CTU, 0, 2);
  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);

  MergeList full = buildMerge(cu, 0, 0);
  ASSERT_EQ(full.count, 5);
  // Four neighbours were found, so B2 is left out and a zero candidate takes the fifth place.
  const Mv expectedFull[] = {Mv(1, 0), Mv(2, 0), Mv(3, 0), Mv(4, 0), Mv(0, 0)};
  for (int i = 0; i < 5; i++)
  {
    EXPECT_EQ(full.mv(i, REF_PIC_LIST_0), expectedFull[i]) << "candidate " << i;
  }

  // A0 as an intra CU: B2 (above-left CTU) takes the fourth place.
  paintIntra(*pic.getCtu(7), zAt(48, 16), 2, 1);
  MergeList withB2 = buildMerge(cu, 0, 0);
  EXPECT_EQ(withB2.mv(3, REF_PIC_LIST_0), Mv(5, 0));
}

TEST(TComDataCUCandidatesTest, PruningComparesWithTheAvailableNeighboursMotion)
{
  // Every neighbour carries the same motion: only A1 stays. B0 is compared with B1 even though
  // B1 itself was dropped as a copy of A1.
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  RefPicture ref(fixture.sps(), fixture.pps(), 4);
  setupSlice(*fixture.pic().getSlice(0), P_SLICE, 1, 0, false, &ref.pic());
  TComPic& pic = fixture.pic();
  // Painting the whole CTU covers both A1 and A0.
  paintInter(*pic.getCtu(7), 0, 0, REF_PIC_LIST_0, Mv(1, 0), 0);
  paintInter(*pic.getCtu(1), zAt(0, 48), 2, REF_PIC_LIST_0, Mv(1, 0), 0);
  paintInter(*pic.getCtu(1), zAt(16, 48), 2, REF_PIC_LIST_0, Mv(1, 0), 0);
  paintInter(*pic.getCtu(0), 0, 0, REF_PIC_LIST_0, Mv(1, 0), 0);
  CuStack stack(pic);
  TComDataCU& cu = stack.at(CENTRE_CTU, 0, 2);
  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
  MergeList list = buildMerge(cu, 0, 0);
  EXPECT_EQ(list.mv(0, REF_PIC_LIST_0), Mv(1, 0));
  for (int i = 1; i < 5; i++)
  {
    EXPECT_EQ(list.mv(i, REF_PIC_LIST_0), Mv()) << "candidate " << i;
  }
}

TEST(TComDataCUCandidatesTest, SecondPuNeverMergesWithTheFirst)
{
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  RefPicture ref(fixture.sps(), fixture.pps(), 4);
  setupSlice(*fixture.pic().getSlice(0), P_SLICE, 1, 0, false, &ref.pic());
  TComPic& pic = fixture.pic();
  // Intra neighbours leave PU 0 as the one possible spatial source.
  for (uint32_t ctu : {0u, 1u, 7u})
  {
    paintIntra(*pic.getCtu(ctu), 0, 0, 1);
  }
  CuStack stack(pic);
  struct Case
  {
    PartitionSize size;
    uint32_t pu1Start;
    // Units of PU 0 in z-order: the left half of the CU is two 8x8 blocks, 0 to 3 and 8 to 11, not
    // one run.
    std::vector<uint32_t> pu0Parts;
  };
  const Case cases[] = {
    {SIZE_Nx2N, 4, {0, 1, 2, 3, 8, 9, 10, 11}},
    {SIZE_2NxN, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    TComDataCU& cu = stack.at(CENTRE_CTU, 0, 2);
    cu.setPartSizeSubParts(c.size, 0, 2);
    cu.setPredModeSubParts(MODE_INTER, 0, 2);
    for (uint32_t part : c.pu0Parts)
    {
      addMotion(cu, part, 1, REF_PIC_LIST_0, Mv(9, 0), 0);
    }
    // PU 1 with the motion of PU 0 would amount to an unsplit 2Nx2N CU, so (9, 0) must not be
    // offered.
    MergeList list = buildMerge(cu, c.pu1Start, 1);
    ASSERT_EQ(list.count, 5);
    for (int i = 0; i < 5; i++)
    {
      EXPECT_EQ(list.mv(i, REF_PIC_LIST_0), Mv()) << "candidate " << i;
    }
  }
}

TEST(TComDataCUCandidatesTest, ParallelMergeLevelHidesNeighboursOfTheSameRegion)
{
  // Levels 2 and 6 give merge regions of 4x4 and 64x64 samples. In the second the CU and its
  // neighbours share one region, so none of them may be used.
  for (uint32_t levelMinus2 : {0u, 4u})
  {
    SCOPED_TRACE(testing::Message() << "log2_parallel_merge_level " << levelMinus2 + 2);
    const PictureParams params;
    TComPPS pps = makeFixturePps(params);
    pps.setLog2ParallelMergeLevelMinus2(levelMinus2);
    PictureFixture fixture(makeFixtureSps(params), pps);
    fixture.splitIntoSlices({{0}});
    RefPicture ref(fixture.sps(), fixture.pps(), 4);
    setupSlice(*fixture.pic().getSlice(0), P_SLICE, 1, 0, false, &ref.pic());
    TComDataCU& ctu = *fixture.pic().getCtu(0);
    // Block 0 holds B2, block 64 holds B1 and B0, and block 128 holds A1 and A0. The repeats are
    // pruned, which leaves 3, 2, 1 in list order.
    paintInter(ctu, 0, 1, REF_PIC_LIST_0, Mv(1, 0), 0);
    paintInter(ctu, 64, 1, REF_PIC_LIST_0, Mv(2, 0), 0);
    paintInter(ctu, 128, 1, REF_PIC_LIST_0, Mv(3, 0), 0);
    CuStack stack(fixture.pic());
    TComDataCU& cu = stack.at(0, 192, 2); // 16x16 at (32, 32)
    cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
    MergeList list = buildMerge(cu, 0, 0);
    const std::array<Mv, 3> expected =
      levelMinus2 == 0 ? std::array<Mv, 3>{Mv(3, 0), Mv(2, 0), Mv(1, 0)} : std::array<Mv, 3>{};
    for (int i = 0; i < 3; i++)
    {
      EXPECT_EQ(list.mv(i, REF_PIC_LIST_0), expected[i]) << "candidate " << i;
    }
  }
}

TEST(TComDataCUCandidatesTest, CombinedBiPredictiveCandidateUnlessBothHalvesAreEqual)
{
  for (bool samePicture : {false, true})
  {
    SCOPED_TRACE(samePicture ? "same POC and vector" : "different POCs");
    PictureFixture fixture;
    fixture.splitIntoSlices({{0}});
    TComSlice& slice = *fixture.pic().getSlice(0);
    RefPicture ref(fixture.sps(), fixture.pps(), 4);
    setupSlice(slice, B_SLICE, 1, 1, false, &ref.pic());
    slice.setRefPOC(REF_PIC_LIST_0, 0, 4);
    // Both lists hold the same RefPicture, so the POCs that tell the two halves apart are set by
    // hand, after setupSlice.
    slice.setRefPOC(REF_PIC_LIST_1, 0, samePicture ? 4 : 12);
    TComPic& pic = fixture.pic();
    paintIntra(*pic.getCtu(0), 0, 0, 1);
    paintIntra(*pic.getCtu(1), 0, 0, 1);
    paintIntra(*pic.getCtu(7), 0, 0, 1);
    paintInter(*pic.getCtu(7), zAt(48, 0), 2, REF_PIC_LIST_0, Mv(1, 0), 0);
    paintInter(*pic.getCtu(1), zAt(0, 48), 2, REF_PIC_LIST_1, samePicture ? Mv(1, 0) : Mv(2, 0), 0);
    CuStack stack(pic);
    TComDataCU& cu = stack.at(CENTRE_CTU, 0, 2);
    cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
    MergeList list = buildMerge(cu, 0, 0);

    ASSERT_EQ(list.count, 5);
    EXPECT_EQ(list.dirs[0], 1);
    EXPECT_EQ(list.ref(0, REF_PIC_LIST_1), -1);
    EXPECT_EQ(list.dirs[1], 2);
    EXPECT_EQ(list.dirs[2], 3);
    // A zero candidate in a B slice uses both lists too, so direction 3 fits either outcome and
    // the vector has to decide.
    if (samePicture)
    {
      EXPECT_EQ(list.mv(2, REF_PIC_LIST_0), Mv()); // a zero candidate took the slot
    }
    else
    {
      EXPECT_EQ(list.mv(2, REF_PIC_LIST_0), Mv(1, 0));
      EXPECT_EQ(list.mv(2, REF_PIC_LIST_1), Mv(2, 0));
    }
  }
}

TEST(TComDataCUCandidatesTest, TemporalCandidateFromTheBottomRightOrTheCentreScaled)
{
  PictureFixture fixture;
  fixture.splitIntoSlices({{0}});
  TComSlice& slice = *fixture.pic().getSlice(0);
  slice.setPOC(8);
  setupSlice(slice, P_SLICE, 2, 0, true);
  RefPicture near(fixture.sps(), fixture.pps(), 4);
  RefPicture col(fixture.sps(), fixture.pps(), 0);
  setRef(slice, REF_PIC_LIST_0, 0, near.pic());
  setRef(slice, REF_PIC_LIST_0, 1, col.pic());
  // Motion is read from the picture at index 1, but the candidate itself refers to index 0, POC 4,
  // so vectors are scaled by 4 / 8.
  slice.setColRefIdx(1);
  col.slice().setRefPOC(REF_PIC_LIST_0, 0, -8); // collocated distance 8, current distance 4

  TComPic& colPic = col.pic();
  // The cases have decoys: the centre vectors (4, 4) and (100, 0) must lose to the bottom-right
  // ones, and (200, 0) in CTU 8 must not be read because it lies below the current CTU row. The
  // last case therefore takes (40, 0) from the centre and halves it to (20, 0).
  paintInter(*colPic.getCtu(0), zAt(16, 16), 2, REF_PIC_LIST_0, Mv(64, 0), 0);
  paintInter(*colPic.getCtu(0), 0, 2, REF_PIC_LIST_0, Mv(4, 4), 0);
  paintInter(*colPic.getCtu(1), zAt(0, 16), 2, REF_PIC_LIST_0, Mv(16, -8), 0);
  paintInter(*colPic.getCtu(0), zAt(48, 0), 2, REF_PIC_LIST_0, Mv(100, 0), 0);
  paintInter(*colPic.getCtu(0), zAt(48, 48), 2, REF_PIC_LIST_0, Mv(40, 0), 0);
  paintInter(*colPic.getCtu(8), 0, 0, REF_PIC_LIST_0, Mv(200, 0), 0);

  struct Case
  {
    const char* name;
    uint32_t x, y; // 16x16 CU of CTU 0
    Mv expected;
  };
  const Case cases[] = {
    {"bottom-right inside the CTU", 0, 0, Mv(32, 0)},
    {"bottom-right in the next CTU", 48, 0, Mv(8, -4)},
    {"bottom-right below the CTU row: the centre", 48, 48, Mv(20, 0)},
  };
  CuStack stack(fixture.pic());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    TComDataCU& cu = stack.at(0, zAt(c.x, c.y), 2);
    cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
    MergeList list = buildMerge(cu, 0, 0);
    EXPECT_EQ(list.dirs[0], 1);
    EXPECT_EQ(list.ref(0, REF_PIC_LIST_0), 0);
    EXPECT_EQ(list.mv(0, REF_PIC_LIST_0), c.expected);
  }

  // A long-term current reference never takes a short-term collocated vector.
  near.pic().setIsLongTerm(true);
  TComDataCU& cu = stack.at(0, 0, 2);
  cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
  EXPECT_EQ(buildMerge(cu, 0, 0).mv(0, REF_PIC_LIST_0), Mv());
}

// Provides a P slice at POC 8 whose references 0, 1 and 2 lie 4, 8 and 200 pictures back, and a
// 16x16 CU with block 32 on its left and block 16 above. Tests paint those two blocks and then
// call build with the wanted reference index.
class TComDataCUAmvpTest : public testing::Test
{
protected:
  TComDataCUAmvpTest()
  {
    m_fixture.splitIntoSlices({{0}});
    TComSlice& slice = *m_fixture.pic().getSlice(0);
    slice.setPOC(8);
    setupSlice(slice, P_SLICE, 3, 0, false);
    setRef(slice, REF_PIC_LIST_0, 0, m_near.pic());
    setRef(slice, REF_PIC_LIST_0, 1, m_far.pic());
    setRef(slice, REF_PIC_LIST_0, 2, m_veryFar.pic());
    // The above-left block is intra, so it can't supply a candidate.
    paintIntra(ctu(), 0, 2, 1);
  }

  TComDataCU& ctu() { return *m_fixture.pic().getCtu(0); }

  TComAmvpCandidates build(int refIdx)
  {
    TComDataCU& cu = m_stack.at(0, 48, 2); // 16x16 at (16, 16)
    cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 2);
    cu.setPredModeSubParts(MODE_INTER, 0, 2);
    TComAmvpCandidates info;
    cu.buildAmvpCandidates(0, 0, REF_PIC_LIST_0, refIdx, info);
    return info;
  }

  // Must stay the first member, because the references and the stack below are built from it.
  PictureFixture m_fixture;
  RefPicture m_near{m_fixture.sps(), m_fixture.pps(), 4};
  RefPicture m_far{m_fixture.sps(), m_fixture.pps(), 0};
  RefPicture m_veryFar{m_fixture.sps(), m_fixture.pps(), -192};
  CuStack m_stack{m_fixture.pic()};
};

TEST_F(TComDataCUAmvpTest, NegativeReferenceIndexGivesAnEmptyList)
{
  EXPECT_EQ(build(-1).m_iNumCand, 0);
}

TEST_F(TComDataCUAmvpTest, ScaledLeftAndUnscaledAboveCandidates)
{
  paintInter(ctu(), 32, 2, REF_PIC_LIST_0, Mv(16, 8), 1); // left, reference POC 0
  paintInter(ctu(), 16, 2, REF_PIC_LIST_0, Mv(4, 4), 0);  // above, reference POC 4
  TComAmvpCandidates info = build(0);
  ASSERT_EQ(info.m_iNumCand, 2);
  EXPECT_EQ(info.m_acMvCand[0], Mv(8, 4)); // distance 4 of 8
  EXPECT_EQ(info.m_acMvCand[1], Mv(4, 4));

  // The distance of 200 pictures is clipped to 127 before scaling (factor 4064, not 4095).
  info = build(2);
  // (16 * 4064 + 127) >> 8 = 254 and (8 * 4064 + 127) >> 8 = 127; a factor of 4095 would give 256
  // and 128.
  EXPECT_EQ(info.m_acMvCand[0], Mv(254, 127));
}

TEST_F(TComDataCUAmvpTest, DuplicateIsRemovedAndZeroVectorsPad)
{
  // Duplicates are found after scaling: (16, 8) becomes (8, 4) and only then equals the above
  // vector. A zero vector brings the list back to two entries.
  paintInter(ctu(), 32, 2, REF_PIC_LIST_0, Mv(16, 8), 1);
  paintInter(ctu(), 16, 2, REF_PIC_LIST_0, Mv(8, 4), 0);
  TComAmvpCandidates info = build(0);
  ASSERT_EQ(info.m_iNumCand, 2);
  EXPECT_EQ(info.m_acMvCand[0], Mv(8, 4));
  EXPECT_EQ(info.m_acMvCand[1], Mv());
}

TEST_F(TComDataCUAmvpTest, WithoutALeftCandidateTheAboveGroupIsScaled)
{
  // With the left block intra, the above vector may be scaled: going from distance 8 to 4 turns
  // (16, 8) into (8, 4).
  paintIntra(ctu(), 32, 2, 1);
  paintInter(ctu(), 16, 2, REF_PIC_LIST_0, Mv(16, 8), 1);
  TComAmvpCandidates info = build(0);
  ASSERT_EQ(info.m_iNumCand, 2);
  EXPECT_EQ(info.m_acMvCand[0], Mv(8, 4));
  EXPECT_EQ(info.m_acMvCand[1], Mv());
}

TEST(TComDataCUCandidatesTest, ClipMvToPictureKeepsTheBlockNearThePicture)
{
  PictureFixture fixture; // 416x240, 64x64 CTUs
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  TComDataCU& cu = stack.at(0, 0, 0);
  Mv mv(-10000, 10000);
  cu.clipMvToPicture(mv);
  // Limits are in quarter samples with a margin of 8 samples: left and top (-64 - 8 + 1) * 4 =
  // -284, bottom (240 + 8 - 1) * 4 = 988, right (416 + 8 - 1) * 4 = 1692.
  EXPECT_EQ(mv, Mv(-284, 988));
  mv = Mv(10000, -10000);
  cu.clipMvToPicture(mv);
  EXPECT_EQ(mv, Mv(1692, -284));
  mv = Mv(12, -12);
  cu.clipMvToPicture(mv);
  EXPECT_EQ(mv, Mv(12, -12));
}
