/*
 * Checks the SAD, SSE and Hadamard distortion kernels against slow per-sample references. A
 * BlockPair supplies original and candidate samples, and its param method yields a DtParam that
 * goes to both the kernel and the reference, so both see the same block, bit depth, subsampling
 * and exit limit. Kernels are either called by name or looked up in TComRdCost by kind and width.
 * Small blocks with hand-computed results back up the comparisons, so that the references are not
 * the only evidence. Death tests cover block shapes that the kernels refuse.
 */
#include "DistortionReference.h"

#include "TLibCommon/TComDistortionKernels.h"
#include "TLibCommon/TComRdCost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

using namespace disttest;

namespace
{
constexpr int BIT_DEPTHS[] = {8, 10, 12};
constexpr Fill FILLS[] = {Fill::RANDOM, Fill::EXTREME, Fill::CHECKERBOARD};

// Names the failing combination; without it an assertion deep in the nested loops would not say
// which block was measured.
std::string where(int width, int height, int bitDepth, Fill fill)
{
  return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(bitDepth) + " bits, fill " +
         std::to_string(int(fill));
}
} // namespace

// The kernel the width rule selects must measure exactly that width, for every width.
TEST(TComDistortionKernelsTest, KernelOfEveryWidthMatchesPerSampleReference)
{
  const TComRdCost rdCost;
  for (int bitDepth : BIT_DEPTHS)
  {
    for (Fill fill : FILLS)
    {
      const BlockPair blocks(bitDepth, fill);
      for (int width = 1; width <= MAX_SIDE; width++)
      {
        // The heights include 1 and 3, so kernels cannot rely on an even number of rows.
        for (int height : {1, 3, 8, 64})
        {
          DtParam p = blocks.param(width, height, bitDepth);
          for (DistKind kind : {DIST_SSE, DIST_SAD, DIST_SADS})
          {
            p.pfnKernel = rdCost.getKernel(distortionSlotForWidth(kind, width));
            // DIST_SADS is held to the same reference as DIST_SAD.
            const uint64_t expected = kind == DIST_SSE ? referenceSse(p) : referenceSad(p);
            ASSERT_EQ(p.pfnKernel(&p), expected) << "kind " << kind << ", " << where(width, height, bitDepth, fill);
          }
        }
      }
    }
  }
}

TEST(TComDistortionKernelsTest, WideAndMultipleOfSixteenKernelsWithRowSubsampling)
{
  using namespace DistortionKernels;
  struct Case
  {
    DistortionKernel kernel;
    int width; // 0 = every multiple of 16
  };
  const Case cases[] = {{xSadW4, 4},   {xSadW8, 8},   {xSadW12, 12}, {xSadW16, 16},       {xSadW24, 24},
                        {xSadW32, 32}, {xSadW48, 48}, {xSadW64, 64}, {xSadW16Multiple, 0}};
  for (int bitDepth : BIT_DEPTHS)
  {
    for (Fill fill : FILLS)
    {
      const BlockPair blocks(bitDepth, fill, 7);
      for (const Case& c : cases)
      {
        for (int width : {16, 32, 48, 64})
        {
          // A fixed-width kernel has to be given its own width; only xSadW16Multiple, marked by 0,
          // follows the width loop.
          const int cols = c.width == 0 ? width : c.width;
          for (int subShift = 0; subShift <= 3; subShift++)
          {
            // The heights are multiples of 8, so even the largest shift leaves whole rows to
            // measure: 8 >> 3 = 1.
            for (int height : {8, 16, 64})
            {
              DtParam p = blocks.param(cols, height, bitDepth);
              p.iSubShift = subShift;
              ASSERT_EQ(c.kernel(&p), referenceSad(p))
                  << "shift " << subShift << ", " << where(cols, height, bitDepth, fill);
            }
          }
        }
      }
    }
  }
}

TEST(TComDistortionKernelsTest, SseMultipleOfSixteenMatchesReference)
{
  for (int bitDepth : BIT_DEPTHS)
  {
    for (Fill fill : FILLS)
    {
      const BlockPair blocks(bitDepth, fill, 3);
      for (int width : {16, 32, 48, 64})
      {
        // Five rows, an odd count, since only the width has to be a multiple of 16.
        DtParam p = blocks.param(width, 5, bitDepth);
        EXPECT_EQ(DistortionKernels::xSseW16Multiple(&p), referenceSse(p)) << where(width, 5, bitDepth, fill);
      }
    }
  }
}

// Row 1, 3, 5 and 7 differ; with iSubShift 1 only rows 0, 2, 4, 6 are seen.
TEST(TComDistortionKernelsTest, SubsampledSadSkipsOddRowsAndDoublesTheSum)
{
  BlockPair blocks(8, Fill::RANDOM);
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      // Even rows differ by 3 and odd rows by 200, so a single odd row read by mistake would swamp
      // the result.
      blocks.org[y * STRIDE + x] = Sample(y % 2 == 1 ? 200 : 10);
      blocks.cand[y * STRIDE + x] = Sample(y % 2 == 1 ? 0 : 7);
    }
  }
  DtParam p = blocks.param(8, 8, 8);
  p.iSubShift = 1;
  // Four rows of eight differences of 3 give 96; doubling for the skipped rows gives 192.
  EXPECT_EQ(DistortionKernels::xSadW8(&p), 2u * (4 * 8 * 3));
}

TEST(TComDistortionKernelsTest, AnyWidthSadStopsAfterTheRowThatPassesTheLimit)
{
  for (int bitDepth : BIT_DEPTHS)
  {
    const BlockPair blocks(bitDepth, Fill::RANDOM, 11);
    for (int width : {1, 5, 20, 33})
    {
      DtParam p = blocks.param(width, 64, bitDepth);
      // The full sum is taken before a limit is set, since the limits below are derived from it.
      const uint64_t full = referenceSad(p);
      // The limits cover both sides of the boundary: full - 1 must be passed, while a sum equal to
      // full does not pass the limit.
      for (Distortion limit : {Distortion(0), Distortion(100), Distortion(full / 3), Distortion(full - 1),
                               Distortion(full), DT_NO_EARLY_EXIT})
      {
        p.uiEarlyExitLimit = limit;
        const uint64_t expected = referenceSadWithEarlyExit(p);
        EXPECT_EQ(DistortionKernels::xSadAnyWidth(&p), expected) << "limit " << limit << ", width " << width;
        // These two bounds test the reference itself. A stopped sum must lie above the limit, and
        // a limit of a third of the total or less must leave some rows uncounted.
        if (limit < full)
        {
          EXPECT_GT(expected, limit);
        }
        if (limit <= full / 3)
        {
          EXPECT_LT(expected, full);
        }
      }
    }
  }
}

// Row sums of 60: the running total passes 100 at the second row, which is what is returned.
TEST(TComDistortionKernelsTest, EarlyExitReturnsThePartialSumNotTheTotal)
{
  BlockPair blocks(8, Fill::RANDOM);
  for (int y = 0; y < 4; y++)
  {
    for (int x = 0; x < 6; x++)
    {
      blocks.org[y * STRIDE + x] = 10;
      blocks.cand[y * STRIDE + x] = 0;
    }
  }
  DtParam p = blocks.param(6, 4, 8);
  p.uiEarlyExitLimit = 100;
  // The limit is checked after a whole row: 60 does not pass 100, 120 does, and the remaining two
  // rows that would make 240 are not added.
  EXPECT_EQ(DistortionKernels::xSadAnyWidth(&p), 120u);
}

TEST(TComDistortionKernelsTest, NormalisationToEightBitScale)
{
  BlockPair blocks(10, Fill::RANDOM);
  // Both buffers are cleared completely, so the row set below is the only source of distortion.
  for (Sample& s : blocks.org)
    s = 0;
  for (Sample& s : blocks.cand)
    s = 0;
  // A SAD of 1000 at 10 bits is 250 at the 8-bit scale.
  for (int x = 0; x < 4; x++)
    blocks.cand[x] = 250;
  DtParam p = blocks.param(4, 4, 10);
  // The sum is shifted once, 1000 >> 2 = 250. Shifting each difference instead would give 4 * (250
  // >> 2) = 248.
  EXPECT_EQ(DistortionKernels::xSadW4(&p), 250u);
  EXPECT_EQ(DistortionKernels::xSadAnyWidth(&p), 250u);

  // Each square is shifted by 4 at 10 bits: 25 >> 4 = 1, 9 >> 4 = 0, so 1 + 0 + 1.
  blocks.cand[0] = 5;
  blocks.cand[1] = 3;
  blocks.cand[2] = 5;
  blocks.cand[3] = 0;
  for (DistortionKernel kernel : {DistortionKernels::xSseW4, DistortionKernels::xSseAnyWidth})
  {
    // Shifting the sum instead of each square would give 59 >> 4 = 3, so this value tells the two
    // orders apart.
    EXPECT_EQ(kernel(&p), 2u);
  }
}

TEST(TComDistortionKernelsTest, EmptyBlockHasNoDistortion)
{
  const TComRdCost rdCost;
  const BlockPair blocks(8, Fill::EXTREME);
  for (int slot = 0; slot < DIST_KIND_COUNT; slot++)
  {
    // Not every slot has a kernel, and an empty one cannot be called.
    if (rdCost.getKernel(slot) == nullptr)
      continue;
    const int oddWidths[] = {12, 24, 48};
    // Slots from DIST_SAD12 on repeat the widths 12, 24 and 48: an offset of 4 gives 4 % 3 = 1, so
    // 24. The slots before it are given 16 columns. The height of zero makes the block empty.
    DtParam p = blocks.param(slot >= DIST_SAD12 ? oddWidths[(slot - DIST_SAD12) % 3] : 16, 0, 8);
    EXPECT_EQ(rdCost.getKernel(slot)(&p), 0u) << "slot " << slot;
  }
}

TEST(TComDistortionKernelsTest, HadamardMatchesDirectWalshHadamardTransform)
{
  const TComRdCost rdCost;
  struct Size
  {
    int width;
    int height;
  };
  // 8x8 tiles, 4x4 tiles (8x4, 4x8, 12x4, 8x12), 2x2 tiles (6x6, 2x6, 10x2).
  const Size sizes[] = {{2, 2}, {4, 4},  {8, 8},  {8, 4},   {4, 8},   {12, 4},  {8, 12}, {6, 6},
                        {2, 6}, {10, 2}, {16, 8}, {24, 16}, {64, 64}, {48, 32}, {64, 4}, {2, 64}};
  for (int bitDepth : BIT_DEPTHS)
  {
    for (Fill fill : FILLS)
    {
      const BlockPair blocks(bitDepth, fill, 5);
      for (const Size& size : sizes)
      {
        DtParam p = blocks.param(size.width, size.height, bitDepth);
        p.pfnKernel = rdCost.getKernel(distortionSlotForWidth(DIST_HADS, size.width));
        // The kernel picks its transform size itself, while the reference has to be told; an 8x12
        // block falls back to 4x4 because 12 is not a multiple of 8.
        const int tile = largestTile(size.height, size.width);
        ASSERT_EQ(p.pfnKernel(&p), referenceHadamard(p, tile)) << where(size.width, size.height, bitDepth, fill);
      }
    }
  }
}

// Under an exit limit the cost is capped there, whichever tile the sum reaches it in.
TEST(TComDistortionKernelsTest, HadamardIsCappedAtTheExitLimit)
{
  const TComRdCost rdCost;
  for (int bitDepth : BIT_DEPTHS)
  {
    const BlockPair blocks(bitDepth, Fill::RANDOM, 13);
    // The first element names std::pair, which gives the list its type and lets the others be bare
    // braces.
    for (const auto& [width, height] : {std::pair{8, 8}, {64, 64}, {24, 16}, {16, 12}, {6, 10}})
    {
      DtParam p = blocks.param(width, height, bitDepth);
      p.pfnKernel = rdCost.getKernel(distortionSlotForWidth(DIST_HADS, width));
      const uint64_t full = referenceHadamard(p, largestTile(height, width));
      // Keeps the derived limits apart: above 3, full / 3 is at least 1 and stays below full - 1.
      ASSERT_GT(full, 3u);
      for (Distortion limit : {Distortion(0), Distortion(1), Distortion(full / 3), Distortion(full - 1),
                               Distortion(full), Distortion(full + 1), DT_NO_EARLY_EXIT})
      {
        p.uiEarlyExitLimit = limit;
        // Unlike the any-width SAD, which returns the sum that passed the limit, the Hadamard cost
        // never exceeds the limit.
        EXPECT_EQ(p.pfnKernel(&p), std::min<uint64_t>(full, limit))
            << "limit " << limit << ", " << where(width, height, bitDepth, Fill::RANDOM);
      }
    }
  }
}

// One difference of 4 spreads into 64 coefficients of magnitude 4: (256 + 2) >> 2.
TEST(TComDistortionKernelsTest, HadamardOfSingleDifference)
{
  BlockPair blocks(8, Fill::RANDOM);
  for (Sample& s : blocks.org)
    s = 100;
  // The copy makes the blocks identical, so the one sample changed next, in row 3 and column 5, is
  // the whole difference.
  blocks.cand = blocks.org;
  blocks.cand[3 * STRIDE + 5] = 104;
  DtParam p = blocks.param(8, 8, 8);
  EXPECT_EQ(DistortionKernels::xHadamardCost(&p), 64u);
  p.iCols = 4;
  p.iRows = 4; // the difference lies outside the 4x4 block
  EXPECT_EQ(DistortionKernels::xHadamardCost(&p), 0u);
}

TEST(TComDistortionKernelsDeathTest, InvalidBlocksStopWithAnAssertion)
{
  const BlockPair blocks(8, Fill::RANDOM);
  DtParam odd = blocks.param(5, 4, 8);
  // A width of 5 is not divisible even by the smallest tile size, 2.
  EXPECT_EXIT(DistortionKernels::xHadamardCost(&odd), testing::ExitedWithCode(1), "Assertion failed: false");

  DtParam stepped = blocks.param(4, 4, 8);
  stepped.iStep = 2;
  EXPECT_EXIT(DistortionKernels::xHadamardCost(&stepped), testing::ExitedWithCode(1), "Assertion failed: step == 1");

  DtParam notMultiple = blocks.param(20, 4, 8);
  // 20 columns are a multiple of 4 but not of 16; the SAD and the SSE kernel both refuse them.
  EXPECT_EXIT(DistortionKernels::xSadW16Multiple(&notMultiple), testing::ExitedWithCode(1), "iCols % 16 == 0");
  EXPECT_EXIT(DistortionKernels::xSseW16Multiple(&notMultiple), testing::ExitedWithCode(1), "iCols % 16 == 0");

  const TComWpParam weights[3] = {};
  DtParam weighted = blocks.param(4, 4, 8);
  weighted.bWeighted = true;
  weighted.pcWeights = weights;
  weighted.eComp = 0;
  // Four columns go to the eight-column kernel, and the width must be rejected with weighting
  // switched on as well.
  EXPECT_EXIT(DistortionKernels::xSseW8(&weighted), testing::ExitedWithCode(1),
              "Assertion failed: pcDtParam->iCols == 8");
}
