/*
 * Checks the weighted SAD, squared-error and Hadamard costs against slow per-sample formulas
 * written out here. A test sets one weighting, builds a record over a pair of sample blocks, runs
 * a kernel chosen by slot or a weighted function called directly, and compares the result with the
 * formula for the same record. The record only points at the fixture's weight table, so the
 * weighting has to be in place before either side is evaluated.
 */
#include "DistortionReference.h"

#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRdCostWeightPrediction.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace disttest;

namespace
{
// Except where shift is 0, the table pairs shift with a round of half of 1 << shift. So 64, 6, 32
// is a weight of one: (64 * 50 + 32) >> 6 gives 50 again.
struct Weighting
{
  int w;
  int shift;
  int round;
  int offset;
};

// Unit weights with and without offsets (the cheap paths), general weights that overshoot both
// ends of the sample range, and a negative weight.
const Weighting WEIGHTINGS[] = {{64, 6, 32, 0},    {64, 6, 32, 10},  {64, 6, 32, -10}, {64, 6, 32, 300},
                                {1, 0, 0, 0},      {45, 6, 32, -5},  {90, 6, 32, 20},  {40, 7, 64, -3},
                                {-20, 6, 32, 100}, {128, 6, 32, -40}};

TComWpParam wpParam(const Weighting& wt)
{
  TComWpParam wp;
  wp.w = wt.w;
  wp.shift = wt.shift;
  wp.round = wt.round;
  wp.offset = wt.offset;
  return wp;
}

// ((w x c + round) >> shift) + offset as a 16-bit sample.
int general(const TComWpParam& wp, int c)
{
  // The sum is formed in int and only the result is narrowed. The shift rounds down for negative
  // sums too: with -20, 6, 32, 100 and c = 100 it is -1968 >> 6 = -31, and the offset makes it 69.
  return Sample(((wp.w * c + wp.round) >> wp.shift) + wp.offset);
}

int clipped(int v, int bitDepth)
{
  // Both ends are inclusive: 0 to 255 at 8 bits, 0 to 1023 at 10 bits.
  return std::clamp(v, 0, (1 << bitDepth) - 1);
}

// Uni-prediction is clipped to the sample range, bi-prediction is not. Rows 0, step, 2 x step, ...
// (step = 1 << iSubShift) with the sum scaled back; only a measure of every row stops early.
uint64_t referenceWeightedSad(const DtParam& p)
{
  const TComWpParam& wp = p.pcWeights[p.eComp];
  uint64_t sum = 0;
  for (int y = 0; y < p.iRows; y += 1 << p.iSubShift)
  {
    for (int x = 0; x < p.iCols; x++)
    {
      const int c = p.pCandBlk[y * p.iCandStride + x];
      const int predicted = p.bBiPredWeighted ? general(wp, c) : clipped(general(wp, c), p.iBitDepth);
      sum += std::abs(p.pOrgBlk[y * p.iOrgStride + x] - predicted);
    }
    // The limit is tested after a whole row has been added, so the row that crosses it is part of
    // the result. It is compared with the depth-scaled sum and must be exceeded: at 10 bits a raw
    // sum of 403 scales to 100 and passes a limit of 100 without stopping.
    if (p.iSubShift == 0 && (sum >> (p.iBitDepth - 8)) > p.uiEarlyExitLimit)
    {
      break;
    }
  }
  // Scaling up for the skipped rows comes before the depth shift, which keeps the low bits. At 10
  // bits with iSubShift 1, a sum of 7 gives 14 >> 2 = 3; the other order would give 2.
  return (sum << p.iSubShift) >> (p.iBitDepth - 8);
}

// Visits every row and does not look at iSubShift, so it is a valid reference only for records
// where that is 0.
uint64_t referenceWeightedSse(const DtParam& p)
{
  const TComWpParam& wp = p.pcWeights[p.eComp];
  uint64_t sum = 0;
  for (int y = 0; y < p.iRows; y++)
  {
    for (int x = 0; x < p.iCols; x++)
    {
      const int o = p.pOrgBlk[y * p.iOrgStride + x];
      const int c = p.pCandBlk[y * p.iCandStride + x];
      // Bi-prediction subtracts in int and narrows only the difference. Uni-prediction narrows and
      // clips the prediction first, then subtracts.
      const int d = p.bBiPredWeighted ? Sample(o - ((wp.w * c + wp.round) >> wp.shift) - wp.offset)
                                      : Sample(o - clipped(general(wp, c), p.iBitDepth));
      // Each square is scaled on its own, so small differences vanish at high depth. At 12 bits
      // the shift is 8: a difference of 15 adds 225 >> 8 = 0, one of 16 adds 1.
      sum += uint64_t(int64_t(d) * d) >> (2 * (p.iBitDepth - 8));
    }
  }
  return sum;
}

// Always the unclipped general form.
uint64_t referenceWeightedHadamard(const DtParam& p)
{
  const TComWpParam& wp = p.pcWeights[p.eComp];
  // Only the candidate column is multiplied by iStep; source columns advance by one.
  auto diffAt = [&](int y, int x) -> int64_t
  { return p.pOrgBlk[y * p.iOrgStride + x] - general(wp, p.pCandBlk[y * p.iCandStride + x * p.iStep]); };
  // The depth shift is applied once to the total, unlike the squared error, which shifts per
  // sample.
  return referenceHadamardSum(p.iRows, p.iCols, largestTile(p.iRows, p.iCols), diffAt) >> (p.iBitDepth - 8);
}

// Owns the weight table that the records point into. A later setWeighting therefore also changes
// what an existing record computes.
class WeightedDistortion : public testing::Test
{
protected:
  // The weighting under test sits at Cb, so a kernel that looked up another entry would work with
  // default weights and miss the reference.
  DtParam weighted(const BlockPair& blocks, int width, int height, int bitDepth, bool biPred)
  {
    DtParam p = blocks.param(width, height, bitDepth);
    p.bWeighted = true;
    p.bBiPredWeighted = biPred;
    p.pcWeights = m_weights;
    p.eComp = COMPONENT_Cb;
    return p;
  }

  // Rewrites all three entries, so nothing from the previous round of a loop stays behind.
  void setWeighting(const Weighting& wt)
  {
    m_weights[COMPONENT_Y] = TComWpParam();
    m_weights[COMPONENT_Cb] = wpParam(wt);
    m_weights[COMPONENT_Cr] = TComWpParam();
  }

  const TComRdCost m_rdCost;
  TComWpParam m_weights[3] = {};
};
} // namespace

// The kernels hand weighted records over, whatever slot they sit in.
TEST_F(WeightedDistortion, SadAndSseOfEveryKernelMatchFormulas)
{
  for (const Weighting& wt : WEIGHTINGS)
  {
    setWeighting(wt);
    for (int bitDepth : {8, 10, 12})
    {
      for (Fill fill : {Fill::RANDOM, Fill::EXTREME, Fill::CHECKERBOARD})
      {
        const BlockPair blocks(bitDepth, fill, 17);
        for (bool biPred : {false, true})
        {
          for (int width : {1, 3, 4, 8, 12, 16, 20, 24, 32, 48, 64})
          {
            // Nine rows is an odd height, so a kernel working on pairs of rows would have one left
            // over.
            DtParam p = weighted(blocks, width, 9, bitDepth, biPred);
            const std::string where = "w " + std::to_string(wt.w) + " offset " + std::to_string(wt.offset) + " bi " +
                                      std::to_string(biPred) + " width " + std::to_string(width) + " depth " +
                                      std::to_string(bitDepth);
            for (DistKind kind : {DIST_SAD, DIST_SADS})
            {
              // One record serves all three kernels in turn. The references do not read pfnKernel,
              // so swapping it changes only the side being tested.
              p.pfnKernel = m_rdCost.getKernel(distortionSlotForWidth(kind, width));
              ASSERT_EQ(p.pfnKernel(&p), referenceWeightedSad(p)) << where;
            }
            p.pfnKernel = m_rdCost.getKernel(distortionSlotForWidth(DIST_SSE, width));
            ASSERT_EQ(p.pfnKernel(&p), referenceWeightedSse(p)) << where;
          }
        }
      }
    }
  }
}

TEST_F(WeightedDistortion, HadamardMatchesDirectTransformOfUnclippedPrediction)
{
  struct Size
  {
    int width;
    int height;
  };
  // 8x8 tiles (8x8, 16x8), 4x4 tiles (4x4, 8x12), 2x2 tiles (2x2, 6x6, 10x4).
  const Size sizes[] = {{8, 8}, {16, 8}, {64, 64}, {4, 4}, {8, 12}, {2, 2}, {6, 6}, {10, 4}};
  for (const Weighting& wt : WEIGHTINGS)
  {
    setWeighting(wt);
    for (int bitDepth : {8, 10, 12})
    {
      const BlockPair blocks(bitDepth, Fill::RANDOM, 23);
      // The reference ignores the bi-prediction flag, so running both values also shows that the
      // flag makes no difference to this cost.
      for (bool biPred : {false, true})
      {
        for (const Size& s : sizes)
        {
          DtParam p = weighted(blocks, s.width, s.height, bitDepth, biPred);
          p.pfnKernel = m_rdCost.getKernel(distortionSlotForWidth(DIST_HADS, s.width));
          ASSERT_EQ(p.pfnKernel(&p), referenceWeightedHadamard(p))
              << s.width << "x" << s.height << " w " << wt.w << " offset " << wt.offset;
        }
      }
    }
  }
}

// Unit weight without offset costs exactly the plain SAD.
TEST_F(WeightedDistortion, UnitWeightWithoutOffsetIsThePlainSad)
{
  setWeighting({64, 6, 32, 0});
  const BlockPair blocks(10, Fill::RANDOM, 2);
  for (bool biPred : {false, true})
  {
    DtParam p = weighted(blocks, 16, 16, 10, biPred);
    const Distortion weightedSad = TComRdCostWeightPrediction::weightedSad(&p);
    // The flag has to be dropped before the plain kernel runs, because kernels pass weighted
    // records on and the weighted sum would be compared with itself.
    p.bWeighted = false;
    EXPECT_EQ(weightedSad, DistortionKernels::xSadW16(&p));
  }
}

// Candidate 3 with offset -10 against source 0: clipped to 0 for uni-prediction, -7 for bi.
TEST_F(WeightedDistortion, UniPredictionClipsAndBiPredictionDoesNot)
{
  setWeighting({64, 6, 32, -10});
  BlockPair blocks(8, Fill::RANDOM);
  blocks.org[0] = 0;
  blocks.cand[0] = 3;
  DtParam p = weighted(blocks, 1, 1, 8, false);
  EXPECT_EQ(TComRdCostWeightPrediction::weightedSad(&p), 0u);
  EXPECT_EQ(TComRdCostWeightPrediction::weightedSse(&p), 0u);
  // Only the flag changes: (64 * 3 + 32) >> 6 = 3, less 10 is -7, giving 7 for the SAD and 49 for
  // the square.
  p.bBiPredWeighted = true;
  EXPECT_EQ(TComRdCostWeightPrediction::weightedSad(&p), 7u);
  EXPECT_EQ(TComRdCostWeightPrediction::weightedSse(&p), 49u);
}

TEST_F(WeightedDistortion, SadStopsAtTheLimitOnlyWithoutSubsampling)
{
  setWeighting({45, 6, 32, 7});
  const BlockPair blocks(8, Fill::RANDOM, 4);
  DtParam p = weighted(blocks, 8, 8, 8, false);
  const uint64_t full = referenceWeightedSad(p);
  // A limit of 0 stops after the first row that lifts the scaled sum above zero. The two
  // assertions below make sure that this partial sum differs from the full one; otherwise the stop
  // could not be seen.
  p.uiEarlyExitLimit = 0;
  const uint64_t firstRow = referenceWeightedSad(p);
  ASSERT_GT(firstRow, 0u);
  ASSERT_LT(firstRow, full);
  EXPECT_EQ(TComRdCostWeightPrediction::weightedSad(&p), firstRow);

  // The limit is still 0 but must now be ignored: rows 0, 2, 4 and 6 are all summed and the total
  // doubled.
  p.iSubShift = 1;
  const uint64_t evenRows = referenceWeightedSad(p);
  ASSERT_NE(evenRows, full);
  EXPECT_EQ(DistortionKernels::xSadW8(&p), evenRows);
}

// The progressive search measures each row phase of a block on its own: the source starts a few
// rows down, and a measure that visits every row reads past the block. Each phase sits at the
// end of its own allocation, so an over-read shows under the sanitizers and as a wrong sum.
TEST_F(WeightedDistortion, SubsampledSadVisitsTheRowsOfThePlainKernel)
{
  // The heights are multiples of the row step, so every phase visits the same number of rows: 64
  // rows at shift 4 give 4 visits for each of 16 phases.
  struct Shape
  {
    int width;
    int rows;
    int subShift;
    int slot;
  };
  const Shape shapes[] = {{8, 8, 1, distortionSlotForWidth(DIST_SAD, 8)},
                          {12, 16, 2, DIST_SAD12},
                          {16, 16, 2, distortionSlotForWidth(DIST_SAD, 16)},
                          {24, 32, 3, DIST_SADS24},
                          {32, 32, 3, distortionSlotForWidth(DIST_SADS, 32)},
                          {48, 64, 4, DIST_SAD48},
                          {64, 64, 4, distortionSlotForWidth(DIST_SAD, 64)},
                          {32, 16, 1, DIST_SAD + DIST_SLOT_W16_MULTIPLE}};
  for (const Weighting& wt : WEIGHTINGS)
  {
    setWeighting(wt);
    for (int bitDepth : {8, 10})
    {
      for (bool biPred : {false, true})
      {
        for (const Shape& s : shapes)
        {
          for (int phase = 0; phase < (1 << s.subShift); phase++)
          {
            const BlockPair source(bitDepth, Fill::RANDOM, 31 + phase);
            // Keeps the rows from the phase to the end of the block. For 64 rows, shift 4 and
            // phase 15 that is 49 rows; the visits fall on 0, 16, 32 and 48, the last being the
            // final row held.
            const size_t used = size_t(s.rows - phase) * STRIDE;
            const std::vector<Sample> org(source.org.end() - used, source.org.end());
            const std::vector<Sample> cand(source.cand.end() - used, source.cand.end());
            // The record keeps the full height although the buffers are shorter, so only the row
            // step keeps reads inside them.
            DtParam p = weighted(source, s.width, s.rows, bitDepth, biPred);
            p.pOrgBlk = org.data();
            p.pCandBlk = cand.data();
            p.iSubShift = s.subShift;
            // An early exit wrongly applied to a subsampled measure would cut the sum short here.
            p.uiEarlyExitLimit = 0;
            const std::string where = std::to_string(s.width) + "x" + std::to_string(s.rows) + " shift " +
                                      std::to_string(s.subShift) + " phase " + std::to_string(phase) + " w " +
                                      std::to_string(wt.w) + " offset " + std::to_string(wt.offset) + " bi " +
                                      std::to_string(biPred) + " depth " + std::to_string(bitDepth);
            p.pfnKernel = m_rdCost.getKernel(s.slot);
            const Distortion measured = p.pfnKernel(&p);
            ASSERT_EQ(measured, referenceWeightedSad(p)) << where;
            // Such a weighting predicts the candidate unchanged, so the plain kernel has to give
            // the same number.
            if (wt.w == (1 << wt.shift) && wt.offset == 0)
            {
              p.bWeighted = false;
              ASSERT_EQ(measured, p.pfnKernel(&p)) << where;
            }
          }
        }
      }
    }
  }
}

TEST_F(WeightedDistortion, SseShiftsEverySquareAtHighBitDepth)
{
  setWeighting({64, 6, 32, 0});
  BlockPair blocks(10, Fill::RANDOM);
  for (int x = 0; x < 4; x++)
  {
    blocks.org[x] = 100;
  }
  blocks.cand[0] = 105; // 25 >> 4 = 1
  blocks.cand[1] = 103; // 9 >> 4 = 0
  blocks.cand[2] = 100;
  blocks.cand[3] = 92; // 64 >> 4 = 4
  DtParam p = weighted(blocks, 4, 1, 10, false);
  // 1 + 0 + 0 + 4. Shifting the total once would give 98 >> 4 = 6, so this value tells the two
  // ways apart.
  EXPECT_EQ(TComRdCostWeightPrediction::weightedSse(&p), 5u);
}

TEST_F(WeightedDistortion, RecordsWithoutAComponentOrWithSubsampledSseStop)
{
  setWeighting({64, 6, 32, 0});
  const BlockPair blocks(8, Fill::RANDOM);
  DtParam noComponent = weighted(blocks, 8, 8, 8, false);
  // This value is no index into the three weights. The two functions check it with differently
  // named variables, hence the two messages.
  noComponent.eComp = DT_COMPONENT_NONE;
  EXPECT_EXIT(TComRdCostWeightPrediction::weightedSad(&noComponent), testing::ExitedWithCode(1),
              "Assertion failed: .*compID < MAX_NUM_COMPONENT");
  EXPECT_EXIT(TComRdCostWeightPrediction::weightedHadamardCost(&noComponent), testing::ExitedWithCode(1),
              "Assertion failed: .*compIdx < MAX_NUM_COMPONENT");
  DtParam subsampled = weighted(blocks, 8, 8, 8, false);
  subsampled.iSubShift = 1;
  EXPECT_EXIT(TComRdCostWeightPrediction::weightedSse(&subsampled), testing::ExitedWithCode(1),
              "Assertion failed: pcDtParam->iSubShift == 0");
  // The component is valid here, so the null table is what stops the call.
  DtParam noWeights = weighted(blocks, 8, 8, 8, false);
  noWeights.pcWeights = nullptr;
  EXPECT_EXIT(TComRdCostWeightPrediction::weightedSad(&noWeights), testing::ExitedWithCode(1),
              "Assertion failed: pcDtParam->pcWeights != nullptr");
}
