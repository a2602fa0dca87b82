// Motion search on synthetic pictures: known whole-, half- and quarter-sample shifts are
// found, the window of range 0, the tie order and the exhaustive minimum of the full search.
#include "InterSearchRig.h"
#include "TEncSearchTestPeer.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace intertest;

namespace
{
struct ShiftCase
{
  int fastSearch;
  int dx; // quarter samples
  int dy;
};

class WholeSampleShift : public testing::TestWithParam<ShiftCase>
{
};

TEST_P(WholeSampleShift, EveryMethodFindsTheGlobalShift)
{
  const ShiftCase& c = GetParam();
  InterSetup setup;
  setup.fastSearch = c.fastSearch;
  InterSearchRig rig(setup, smoothHill);
  const TComMotionVector truth(c.dx, c.dy);
  rig.sourceFromMotion(truth);
  EXPECT_EQ(rig.estimate(TComMotionVector()), truth) << "method " << c.fastSearch;
}

INSTANTIATE_TEST_SUITE_P(Methods, WholeSampleShift,
                         testing::Values(ShiftCase{0, 12, -8}, ShiftCase{1, 12, -8}, ShiftCase{2, 12, -8},
                                         ShiftCase{3, 12, -8}, ShiftCase{0, -28, 20}, ShiftCase{1, -28, 20},
                                         ShiftCase{2, -28, 20}, ShiftCase{3, -28, 20}, ShiftCase{1, 40, 36},
                                         ShiftCase{2, 40, 36}, ShiftCase{3, 40, 36}));

TEST(TEncSearchMotionTest, FractionalRefinementFindsHalfAndQuarterShifts)
{
  const TComMotionVector shifts[] = {{14, -6}, {-9, 5}, {3, 2}, {-2, -7}, {6, 0}, {0, 11}, {1, -1}, {-5, -3}};
  for (bool hadamard : {false, true})
  {
    InterSetup setup;
    setup.hadamardMe = hadamard;
    InterSearchRig rig(setup, noise);
    for (const TComMotionVector& truth : shifts)
    {
      rig.sourceFromMotion(truth);
      EXPECT_EQ(rig.estimate(TComMotionVector()), truth)
          << truth.getHor() << "," << truth.getVer() << " hadamard " << hadamard;
    }
  }
}

TEST(TEncSearchMotionTest, BitsAndCostAddTheVectorToTheOverhead)
{
  InterSearchRig rig(InterSetup(), noise);
  const TComMotionVector truth(9, -5);
  rig.sourceFromMotion(truth);
  uint32_t bits = 3;
  Distortion cost = 0;
  TComMotionVector mv;
  TEncSearchTestPeer(rig.search())
      .xEstimateMotion(&rig.cu(), &rig.org(), 0, REF_PIC_LIST_0, TComMotionVector(), 0, mv, bits, cost, false);
  ASSERT_EQ(mv, truth);
  rig.rdCost().setMvPredictorForCost(TComMotionVector());
  rig.rdCost().setMvCostShift(0);
  const uint32_t mvBits = rig.rdCost().mvDifferenceBits(9, -5);
  EXPECT_EQ(bits, 3 + mvBits);
  // The prediction at the true vector is exact, so only the motion cost is left.
  EXPECT_EQ(cost, rig.rdCost().bitsToMotionCost(bits));
}

TEST(TEncSearchMotionTest, RangeZeroTestsThePredictorAloneButStillTheStartCandidates)
{
  for (int method : {0, 1, 2, 3})
  {
    InterSetup setup;
    setup.fastSearch = method;
    InterSearchRig rig(setup, noise);
    rig.search().setAdaptiveSearchRange(0, 0, 0);
    rig.sourceFromMotion(TComMotionVector());
    const TComMotionVector predictor(5 * 4, -3 * 4);
    const TComMotionVector mv = rig.estimate(predictor);
    if (method == 0)
    {
      // Only the predictor's position; the fractional step moves at most 3/4 sample.
      EXPECT_LE(std::abs(mv.getHor() - predictor.getHor()), 3);
      EXPECT_LE(std::abs(mv.getVer() - predictor.getVer()), 3);
    }
    else
    {
      // The zero vector is a start candidate outside the window and wins.
      EXPECT_EQ(mv, TComMotionVector()) << "method " << method;
    }
    EXPECT_EQ(rig.search().getSearchRange(), 0);
  }
}

TEST(TEncSearchMotionTest, WindowIsTheClippedPredictorPlusTheRangeInWholeSamples)
{
  InterSearchRig rig(InterSetup(), noise);
  TComMotionVector lt;
  TComMotionVector rb;
  TEncSearchTestPeer(rig.search()).xComputeSearchWindow(&rig.cu(), TComMotionVector(6, -10), 3, lt, rb);
  EXPECT_EQ(lt, TComMotionVector((6 - 12 + 2) >> 2, (-10 - 12 + 2) >> 2));
  EXPECT_EQ(rb, TComMotionVector((6 + 12 + 2) >> 2, (-10 + 12 + 2) >> 2));
  // Far outside the picture the window collapses onto the clip bound: the CU at (16, 16) of a
  // 64x64 picture with 16x16 CTUs reaches at most 64 + 8 - 16 - 1 = 55 samples to the right.
  TEncSearchTestPeer(rig.search()).xComputeSearchWindow(&rig.cu(), TComMotionVector(4000, 0), 2, lt, rb);
  EXPECT_EQ(rb.getHor(), 55);
  EXPECT_EQ(lt.getHor(), 53);
}

TEST(TEncSearchMotionTest, EqualCostsKeepTheFirstPositionReached)
{
  // A flat picture with no motion cost: every position costs the same.
  InterSearchRig rig(InterSetup(), [](ColourComponent, int, int) { return 100; });
  rig.sourceFromMotion(TComMotionVector());
  TComPattern pattern;
  pattern.initRoi(rig.org().getPlane(COMPONENT_Y), 16, 16, int(rig.org().getStride(COMPONENT_Y)), 8);
  const TComPicYuv* ref = rig.reference().getReconstructionYuv();
  const Sample* refY = ref->getPlaneOrigin(COMPONENT_Y) + 16 * ref->getStride(COMPONENT_Y) + 16;
  rig.rdCost().setMotionLambda(0.0);
  rig.rdCost().setMvPredictorForCost(TComMotionVector());
  rig.rdCost().setMvCostShift(2);
  TComMotionVector mv;
  Distortion sad = 1;
  TEncSearchTestPeer(rig.search())
      .xFullSearch(pattern, refY, ref->getStride(COMPONENT_Y), TComMotionVector(-3, -2), TComMotionVector(4, 5), mv,
                   sad);
  EXPECT_EQ(mv, TComMotionVector(-3, -2)); // the raster scan's first position
  EXPECT_EQ(sad, 0u);

  MotionSearchState state =
      TEncSearchTestPeer(rig.search()).xStartPointSearch(pattern, refY, ref->getStride(COMPONENT_Y));
  TEncSearchTestPeer(rig.search()).xCheckSearchPoint(pattern, state, 2, 1, 4, 1);
  TEncSearchTestPeer(rig.search()).xCheckSearchPoint(pattern, state, -1, 0, 5, 1);
  EXPECT_EQ(state.bestX, 2);
  EXPECT_EQ(state.bestY, 1);
  EXPECT_EQ(state.bestPointNumber, 4);
  TEncSearchTestPeer(rig.search())
      .xDiamondRing(pattern, state, TComMotionVector(-8, -8), TComMotionVector(8, 8), 0, 0, 4, false);
  EXPECT_EQ(state.bestX, 2);
  EXPECT_EQ(state.roundsSinceBest, 1u);

  // All nine fractional offsets cost the same: no offset.
  TComMotionVector half;
  TComMotionVector quarter;
  Distortion cost = 0;
  TEncSearchTestPeer(rig.search())
      .xFractionalSearch(false, pattern, refY, ref->getStride(COMPONENT_Y), TComMotionVector(1, 1), half, quarter,
                         cost);
  EXPECT_EQ(half, TComMotionVector());
  EXPECT_EQ(quarter, TComMotionVector());
}

TEST(TEncSearchMotionTest, FullSearchIsTheExhaustiveMinimum)
{
  InterSetup setup;
  setup.qp = 37; // a heavy motion cost makes the vector bits matter
  InterSearchRig rig(setup, noise);
  rig.sourceFromMotion(TComMotionVector(7 * 4, -2 * 4));
  TComPattern pattern;
  pattern.initRoi(rig.org().getPlane(COMPONENT_Y), 16, 16, int(rig.org().getStride(COMPONENT_Y)), 8);
  const TComPicYuv* ref = rig.reference().getReconstructionYuv();
  const int stride = ref->getStride(COMPONENT_Y);
  const Sample* refY = ref->getPlaneOrigin(COMPONENT_Y) + 16 * stride + 16;
  rig.rdCost().pickMotionLambdaForCu(false);
  // Some sources against predictors near and far from the true shift.
  for (const TComMotionVector& predictor : {TComMotionVector(), TComMotionVector(24, -4), TComMotionVector(-20, 12)})
  {
    for (int variant = 0; variant < 2; variant++)
    {
      if (variant == 1)
      {
        // A noisy source: the minimum is no longer a zero SAD.
        for (uint32_t y = 0; y < 16; y++)
        {
          for (uint32_t x = 0; x < 16; x++)
          {
            Sample& s = rig.org().getSampleAddr(COMPONENT_Y, x, y)[0];
            s = Sample(std::min(255, std::max(0, s + noise(COMPONENT_Y, int(x) + 99, int(y)) / 8 - 16)));
          }
        }
      }
      rig.rdCost().setMvPredictorForCost(predictor);
      rig.rdCost().setMvCostShift(2);
      TComMotionVector lt;
      TComMotionVector rb;
      TEncSearchTestPeer(rig.search()).xComputeSearchWindow(&rig.cu(), predictor, 9, lt, rb);
      TComMotionVector mv;
      Distortion sad = 0;
      TEncSearchTestPeer(rig.search()).xFullSearch(pattern, refY, stride, lt, rb, mv, sad);

      Distortion best = DT_NO_EARLY_EXIT;
      int bestX = 0;
      int bestY = 0;
      Distortion bestSad = 0;
      for (int y = lt.getVer(); y <= rb.getVer(); y++)
      {
        for (int x = lt.getHor(); x <= rb.getHor(); x++)
        {
          Distortion s = 0;
          for (int j = 0; j < 16; j++)
          {
            for (int i = 0; i < 16; i++)
            {
              s += Distortion(std::abs(rig.org().getSampleAddr(COMPONENT_Y, uint32_t(i), uint32_t(j))[0] -
                                       refY[(y + j) * stride + x + i]));
            }
          }
          const Distortion cost = s + rig.rdCost().mvCost(x, y);
          if (cost < best)
          {
            best = cost;
            bestX = x;
            bestY = y;
            bestSad = s;
          }
        }
      }
      EXPECT_EQ(mv, TComMotionVector(bestX, bestY)) << predictor.getHor() << " " << variant;
      EXPECT_EQ(sad, bestSad);
    }
  }
}

TEST(TEncSearchMotionTest, WholeCuVectorIsKeptForLaterShapes)
{
  InterSetup setup;
  setup.fastSearch = 1;
  InterSearchRig rig(setup, smoothHill);
  const TComMotionVector truth(-16, 12);
  rig.sourceFromMotion(truth);
  EXPECT_EQ(rig.estimate(TComMotionVector()), truth);
  // The 2Nx2N PU's integer vector starts the search of a 2NxN PU: with range 0 only the start
  // candidates are tested, and the whole-CU one is the true shift.
  rig.search().setAdaptiveSearchRange(0, 0, 0);
  rig.resetCu(SIZE_2NxN);
  EXPECT_EQ(rig.estimate(TComMotionVector()), truth);
}
} // namespace
