// Inter prediction search of P slices: the motion data it leaves in the CU for 2Nx2N and
// two-PU shapes, the prediction it builds, the merge-only path and the block-bit table.
#include "InterSearchRig.h"
#include "TEncSearchTestPeer.h"

#include <gtest/gtest.h>

using namespace intertest;

namespace
{
// Sum of squared luma differences over the area of a, so b must be at least as large. Zero means
// the two blocks are identical in luma; chroma is not looked at.
uint64_t lumaSse(const TComYuv& a, const TComYuv& b)
{
  uint64_t sum = 0;
  for (uint32_t y = 0; y < a.getHeight(COMPONENT_Y); y++)
  {
    for (uint32_t x = 0; x < a.getWidth(COMPONENT_Y); x++)
    {
      const int d = a.getSampleAddr(COMPONENT_Y, x, y)[0] - b.getSampleAddr(COMPONENT_Y, x, y)[0];
      sum += uint64_t(d * d);
    }
  }
  return sum;
}

// Checks that a PU is predicted from list 0 alone, by a coded vector difference and not by merge.
// The candidate list is rebuilt from the CU, so the stored difference is compared with the
// predictor a decoder would derive.
void expectAmvpMotion(const TComDataCU& cu, uint32_t partAddr, const TComMotionVector& mv)
{
  const TComCuMotionField& field = cu.getCUMvField(REF_PIC_LIST_0);
  EXPECT_EQ(cu.getInterDir(partAddr), 1);
  EXPECT_FALSE(cu.getMergeFlag(partAddr));
  EXPECT_EQ(field.getMv(partAddr), mv);
  EXPECT_EQ(field.getRefIdx(partAddr), 0);
  const int mvpIdx = cu.getMVPIdx(REF_PIC_LIST_0, partAddr);
  // The index is used on the candidate array below, so a value outside 0 and 1 must end the helper
  // here.
  ASSERT_TRUE(mvpIdx == 0 || mvpIdx == 1);
  EXPECT_EQ(cu.getMVPNum(REF_PIC_LIST_0, partAddr), 2);
  TComAmvpCandidates candidates;
  cu.buildAmvpCandidates(0, partAddr, REF_PIC_LIST_0, 0, candidates);
  EXPECT_EQ(field.getMvd(partAddr), mv - candidates.m_acMvCand[mvpIdx]);
  // A reference index of -1 marks a list as unused.
  EXPECT_EQ(cu.getCUMvField(REF_PIC_LIST_1).getRefIdx(partAddr), -1);
}

TEST(TEncSearchInterTest, WholeCuTakesTheShiftAndPredictsIt)
{
  for (int method : {0, 3})
  {
    InterSetup setup;
    setup.fastSearch = method;
    InterSearchRig rig(setup, noise);
    // Vectors count quarter luma samples: (-10, 7) is 2.5 samples to the left and 1.75 down, so
    // both search methods must also get the fractional part right.
    const TComMotionVector truth(-10, 7);
    rig.sourceFromMotion(truth);
    rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
    expectAmvpMotion(rig.cu(), 0, truth);
    // The source was itself made by shifting the reference, so the right vector reproduces it
    // without any error.
    EXPECT_EQ(lumaSse(rig.pred(), rig.org()), 0u);
  }
}

TEST(TEncSearchInterTest, TwoPusFindTheirOwnMotion)
{
  InterSearchRig rig(InterSetup(), noise);
  // Top half shifted by one vector, bottom half by another.
  const TComMotionVector top(8, -4);
  const TComMotionVector bottom(-13, 6);
  // The bottom source is built first and its lower half set aside, because building the top source
  // overwrites the same buffer. The saved half is then copied back over the lower part.
  rig.sourceFromMotion(bottom);
  TComYuv bottomSource;
  bottomSource.create(16, 16, CHROMA_420);
  rig.org().copyPartRegion(&bottomSource, 0, 16, 16);
  rig.sourceFromMotion(top);
  // Partitions are numbered in z-order, so the lower half of the CU begins at half their count.
  const uint32_t bottomPart = rig.cu().getNumPartitions() / 2;
  bottomSource.copyPartRegion(&rig.org(), bottomPart, 16, 8);
  bottomSource.destroy();

  rig.resetCu(SIZE_2NxN);
  rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
  EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_0).getMv(0), top);
  EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_0).getMv(bottomPart), bottom);
  EXPECT_EQ(lumaSse(rig.pred(), rig.org()), 0u);
}

TEST(TEncSearchInterTest, MergeOnlyDecidesWideTwoPuCusByMerge)
{
  InterSearchRig rig(InterSetup(), noise);
  rig.sourceFromMotion(TComMotionVector(4, 4));
  rig.resetCu(SIZE_Nx2N);
  rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), true);
  // In z-order the second quarter is the top right one, which is where the right PU of Nx2N
  // starts.
  for (uint32_t part : {0u, rig.cu().getNumPartitions() / 4})
  {
    EXPECT_TRUE(rig.cu().getMergeFlag(part));
    // A merged PU codes neither a predictor index nor a vector difference, so the index must be -1
    // and the difference zero, not values left by an earlier motion search.
    EXPECT_EQ(rig.cu().getMVPIdx(REF_PIC_LIST_0, part), -1);
    EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_0).getMvd(part), TComMotionVector());
  }
}

// The search keeps the prediction of the motion-search choice or of the best merge candidate;
// every component must equal motion compensation of the motion it leaves in the CU.
TEST(TEncSearchInterTest, PredictionOfEveryShapeIsTheCompensationOfTheMotionItChose)
{
  struct ShapeCase
  {
    PartitionSize shape;
    bool useMerge;
  };
  // Covers symmetric and asymmetric shapes, some with the merge-only path and some without. The
  // prediction buffer may come from either choice, and a stale one would no longer match the
  // motion stored in the CU.
  for (const ShapeCase& c : {ShapeCase{SIZE_2NxN, false}, ShapeCase{SIZE_Nx2N, true}, ShapeCase{SIZE_2NxnU, false},
                             ShapeCase{SIZE_nRx2N, true}, ShapeCase{SIZE_2Nx2N, false}})
  {
    InterSearchRig rig(InterSetup(), noise);
    rig.sourceFromMotion(TComMotionVector(5, -3));
    rig.resetCu(c.shape);
    rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), c.useMerge);
    TComYuv expected;
    expected.create(rig.pred().getWidth(COMPONENT_Y), rig.pred().getHeight(COMPONENT_Y), CHROMA_420);
    // Part index -1 compensates all PUs of the CU, and passing both lists leaves the choice of
    // list to the stored reference indices.
    rig.search().predictInter(&rig.cu(), &expected, REF_PIC_LIST_BOTH, -1);
    for (uint32_t comp = 0; comp < expected.getNumberValidComponents(); comp++)
    {
      const ColourComponent id = ColourComponent(comp);
      for (uint32_t y = 0; y < expected.getHeight(id); y++)
      {
        for (uint32_t x = 0; x < expected.getWidth(id); x++)
        {
          ASSERT_EQ(rig.pred().getSampleAddr(id, x, y)[0], expected.getSampleAddr(id, x, y)[0])
              << "shape " << c.shape << " component " << comp << " at " << x << "," << y;
        }
      }
    }
    expected.destroy();
  }
}

TEST(TEncSearchInterTest, BlockBitsFollowTheShapeAndTheSliceType)
{
  // The array is reused across the calls, so an expected 0 proves a write: bits[1] is 3 after the
  // first call and must be 0 after the second.
  uint32_t bits[3] = {};
  TEncSearchTestPeer::xPuOverheadBits(SIZE_2Nx2N, true, 0, 0, bits);
  EXPECT_EQ(bits[0], 1u);
  EXPECT_EQ(bits[1], 3u);
  EXPECT_EQ(bits[2], 5u);
  TEncSearchTestPeer::xPuOverheadBits(SIZE_2NxnU, true, 1, 0, bits);
  EXPECT_EQ(bits[0], 3u);
  EXPECT_EQ(bits[1], 0u);
  TEncSearchTestPeer::xPuOverheadBits(SIZE_NxN, false, 2, 0, bits);
  EXPECT_EQ(bits[0], 3u);
  TEncSearchTestPeer::xPuOverheadBits(SIZE_2NxN, false, 1, 1, bits);
  EXPECT_EQ(bits[0], 7u);
  EXPECT_EQ(bits[1], 5u);
  EXPECT_EQ(bits[2], 7u);
  TEncSearchTestPeer::xPuOverheadBits(SIZE_nRx2N, false, 0, 0, bits);
  EXPECT_EQ(bits[1], 2u);
  TEncSearchTestPeer::xPuOverheadBits(SIZE_nLx2N, false, 1, 2, bits);
  EXPECT_EQ(bits[0], 6u);
}

} // namespace

namespace
{
// Another hashed noise, unrelated to the first.
int otherNoise(ColourComponent c, int x, int y)
{
  // Swaps and scales the coordinates, so (0, 0) reads the first noise at (3, 11) and (1, 0) reads
  // it at (3, 16). No small shift of one picture then resembles the other.
  return noise(c, y * 7 + 3, x * 5 + 11);
}

// The source is the average of list 0's reference at mv0 and list 1's at mv1.
void biSource(InterSearchRig& rig, const TComMotionVector& mv0, const TComMotionVector& mv1)
{
  // Writes the motion into the CU by hand, lets the normal compensation build the averaged block
  // straight into the source buffer, then resets the CU so that the search starts without a trace
  // of the answer.
  TComDataCU& cu = rig.cu();
  rig.resetCu(SIZE_2Nx2N);
  for (int l = 0; l < 2; l++)
  {
    TComCuMotionField& field = cu.getCUMvField(RefPicList(l));
    field.setMvForPu(field.getMvArray(), l == 0 ? mv0 : mv1, SIZE_2Nx2N, 0, 0);
    field.setRefIdxForPu(0, SIZE_2Nx2N, 0, 0);
  }
  rig.search().predictInter(&cu, &rig.org(), REF_PIC_LIST_BOTH, -1);
  rig.resetCu(SIZE_2Nx2N);
}

// The two references are unrelated, so neither list alone can reproduce the average. The search
// has to refine both vectors until the luma error is zero, under either fast setting.
TEST(TEncSearchInterTest, BSlicesRefineBothListsOfAnAveragedSource)
{
  for (FastInterSearchMode fen : {FASTINTERSEARCH_DISABLED, FASTINTERSEARCH_MODE1})
  {
    InterSetup setup;
    setup.sliceType = B_SLICE;
    setup.fen = fen;
    InterSearchRig rig(setup, noise, otherNoise);
    const TComMotionVector mv0(6, -3);
    const TComMotionVector mv1(-9, 5);
    biSource(rig, mv0, mv1);
    rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
    // The direction is a bit mask: 1 for list 0, 2 for list 1, and 3 for both.
    EXPECT_EQ(rig.cu().getInterDir(0), 3) << fen;
    EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_0).getMv(0), mv0) << fen;
    EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_1).getMv(0), mv1) << fen;
    EXPECT_EQ(lumaSse(rig.pred(), rig.org()), 0u) << fen;
  }
}

TEST(TEncSearchInterTest, BSlicesTakeList1AloneWhenOnlyItPredicts)
{
  InterSetup setup;
  setup.sliceType = B_SLICE;
  InterSearchRig rig(setup, noise, otherNoise);
  const TComMotionVector truth(-7, 10);
  rig.resetCu(SIZE_2Nx2N);
  TComCuMotionField& field = rig.cu().getCUMvField(REF_PIC_LIST_1);
  field.setMvForPu(field.getMvArray(), truth, SIZE_2Nx2N, 0, 0);
  field.setRefIdxForPu(0, SIZE_2Nx2N, 0, 0);
  // Switching list 0 off makes the compensation one-sided, so the source is a pure shift of list
  // 1's reference.
  rig.cu().getCUMvField(REF_PIC_LIST_0).setRefIdxForPu(-1, SIZE_2Nx2N, 0, 0);
  rig.search().predictInter(&rig.cu(), &rig.org(), REF_PIC_LIST_BOTH, -1);
  rig.resetCu(SIZE_2Nx2N);
  rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
  EXPECT_EQ(rig.cu().getInterDir(0), 2);
  EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_1).getMv(0), truth);
  EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_0).getRefIdx(0), -1);
}

TEST(TEncSearchInterTest, ZeroMvdList1KeepsItsPredictorAndRefinesList0)
{
  InterSetup setup;
  setup.sliceType = B_SLICE;
  setup.mvdL1Zero = true;
  InterSearchRig rig(setup, noise, otherNoise);
  // Without coded neighbours the list-1 predictors are zero vectors.
  const TComMotionVector mv0(5, 8);
  biSource(rig, mv0, TComMotionVector());
  rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
  // The zero difference is a rule for bi-prediction only, so the checks below mean something only
  // if both lists are in use.
  ASSERT_EQ(rig.cu().getInterDir(0), 3);
  EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_0).getMv(0), mv0);
  // In this mode list 1's difference is not transmitted for a bi-predicted PU. Its vector must
  // therefore equal the predictor, and the refinement can move only list 0.
  EXPECT_EQ(rig.cu().getCUMvField(REF_PIC_LIST_1).getMvd(0), TComMotionVector());
}
} // namespace

namespace
{
TEST(TEncSearchInterTest, EightByFourPusAreNeverBiPredicted)
{
  InterSetup setup;
  setup.ctuSize = 8; // the CU is 8x8, its 2NxN PUs 8x4
  setup.totalDepth = 1;
  setup.sliceType = B_SLICE;
  InterSearchRig rig(setup, noise, otherNoise);
  // The source favours bi-prediction, and the whole 8x8 PU is searched first to show that it would
  // be chosen. The 8x4 PUs then see the same source, so a different direction comes from their
  // size.
  biSource(rig, TComMotionVector(4, -4), TComMotionVector(-8, 4));
  rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
  EXPECT_EQ(rig.cu().getInterDir(0), 3); // the 8x8 PU may be
  rig.resetCu(SIZE_2NxN);
  rig.search().searchInterPrediction(&rig.cu(), &rig.org(), &rig.pred(), false);
  for (uint32_t part : {0u, rig.cu().getNumPartitions() / 2})
  {
    EXPECT_NE(rig.cu().getInterDir(part), 3);
  }

  MergeCandidates candidates;
  // The fields of a merge list are interleaved as 2 * candidate + list. Index 1 is therefore list
  // 1 of candidate 0, and index 3 is list 1 of candidate 1.
  candidates.count = 2;
  candidates.interDirs[0] = 3;
  candidates.mvFields[1].setMvAndRef(TComMotionVector(4, 4), 0);
  candidates.interDirs[1] = 2;
  candidates.mvFields[3].setMvAndRef(TComMotionVector(8, 0), 0);
  TEncSearchTestPeer::xLimitBiPredMerge(&rig.cu(), 1, candidates);
  // A bi-predicted candidate is reduced to its list-0 half and not removed, and its list-1 half is
  // cleared so that no old vector or reference index remains.
  EXPECT_EQ(candidates.interDirs[0], 1);
  EXPECT_EQ(candidates.mvFields[1].getRefIdx(), -1);
  EXPECT_EQ(candidates.mvFields[1].getMv(), TComMotionVector());
  EXPECT_EQ(candidates.interDirs[1], 2); // list-1 candidates stay
}
} // namespace

namespace
{
// The vectors of a merge list's list-0 motion, in order.
std::vector<TComMotionVector> list0Vectors(const MergeCandidates& candidates)
{
  std::vector<TComMotionVector> vectors;
  for (int i = 0; i < candidates.count; i++)
  {
    // List 0 sits at the even positions of the interleaved fields.
    vectors.push_back(candidates.mvFields[2 * i].getMv());
  }
  return vectors;
}

TEST(TEncSearchInterTest, PusOfSmallCusShareTheWholeCuMergeListInAParallelMergeRegion)
{
  const TComMotionVector left(8, 0);
  const TComMotionVector above(0, -8);
  for (uint32_t level : {0u, 1u})
  {
    InterSetup setup;
    setup.ctuSize = 8;
    setup.totalDepth = 1;
    // The region is 4 << level samples wide: 4x4 at level 0 and 8x8 at level 1. Only the second
    // covers the whole 8x8 CU, whose PUs must then share one list.
    setup.log2ParallelMergeLevelMinus2 = level;
    InterSearchRig rig(setup, noise);
    // The neighbours get different vectors, so the lists differ according to which of them a PU
    // may use.
    rig.paintInterCtu(InterSearchRig::CU_CTU - 1, left);
    rig.paintInterCtu(InterSearchRig::CU_CTU - 4, above);
    rig.sourceFromMotion(TComMotionVector());
    rig.resetCu(SIZE_2NxN);

    TComDataCU& cu = rig.cu();
    MergeCandidates wholeCu;
    // The CU poses as 2Nx2N just long enough to build the list to compare with, and gets its real
    // shape back before the estimate runs.
    cu.setPartSizeSubParts(SIZE_2Nx2N, 0, 0);
    cu.buildMergeCandidates(0, 0, wholeCu.mvFields, wholeCu.interDirs, wholeCu.count);
    cu.setPartSizeSubParts(SIZE_2NxN, 0, 0);

    MergeCandidates candidates;
    uint32_t interDir = 0;
    TComMvAndRef motion[2];
    uint32_t index = 0;
    Distortion cost = 0;
    // Both PUs are estimated in order, and the outputs are overwritten by the second call, so the
    // comparison below is about PU 1.
    TEncSearchTestPeer(rig.search()).xEstimateMerge(&cu, &rig.org(), 0, interDir, motion, index, cost, candidates);
    TEncSearchTestPeer(rig.search()).xEstimateMerge(&cu, &rig.org(), 1, interDir, motion, index, cost, candidates);
    // The estimate must leave the shape as it found it, even where it builds the list of the whole
    // CU.
    EXPECT_EQ(cu.getPartitionSize(0), SIZE_2NxN);
    if (level == 0)
    {
      // PU 1 of 2NxN never takes the motion of PU 0's neighbour above.
      EXPECT_NE(list0Vectors(candidates), list0Vectors(wholeCu));
    }
    else
    {
      EXPECT_EQ(list0Vectors(candidates), list0Vectors(wholeCu));
    }
  }
}
} // namespace
