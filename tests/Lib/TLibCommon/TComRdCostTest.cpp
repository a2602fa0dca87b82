/*
 * Tests the rate-distortion cost class against independent reference measures and hand-worked
 * numbers. The first tests cover how a distortion kind and block width lead to a kernel slot, and
 * how the prepare methods put that kernel and the block geometry into a DtParam record that the
 * kernel then reads. Later tests cover block distortion, the lambdas, and the cost of bits and
 * motion vectors. Much of the class is state: cost mode, lambdas, vector shift and predictor stay
 * set between calls, so tests set them before each measurement that depends on them.
 */
#include "DistortionReference.h"

#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComRdCost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace disttest;
using namespace DistortionKernels;

namespace
{
const int BIT_DEPTHS_8[NUM_CHANNEL_TYPES] = {8, 8};
// The two depths differ on purpose: a lambda derived from the second one would not match the
// 10-bit expectation.
const int BIT_DEPTHS_10[NUM_CHANNEL_TYPES] = {10, 8};

// Length of the se(v) code from its definition: code number k = 2v - 1 (v > 0) or -2v, and
// ue(v) of k is floor(log2(k + 1)) leading zeros, a one and as many info bits.
uint32_t referenceSignedGolombLength(int64_t v)
{
  // Working in 64 bits keeps 2v from overflowing for any int input. For v = -3, k is 6 and k + 1
  // is 7, which gives two leading zeros and a length of 5.
  const uint64_t k = v > 0 ? uint64_t(2 * v - 1) : uint64_t(-2 * v);
  uint32_t leadingZeros = 0;
  while ((k + 1) >> (leadingZeros + 1))
  {
    leadingZeros++;
  }
  return 2 * leadingZeros + 1;
}
} // namespace

TEST(TComRdCostTest, KernelTableHoldsEachKindsKernelsAndNothingElse)
{
  const TComRdCost rdCost;
  const DistortionKernel sse[] = {xSseAnyWidth, xSseW4, xSseW8, xSseW16, xSseW32, xSseW64, xSseW16Multiple};
  const DistortionKernel sad[] = {xSadAnyWidth, xSadW4, xSadW8, xSadW16, xSadW32, xSadW64, xSadW16Multiple};
  // A kind's base value plus an offset of 0 to 6 addresses its kernels, in the order of the arrays
  // above. DIST_SADS shares the DIST_SAD kernels, while all seven DIST_HADS slots hold the same
  // Hadamard function.
  for (int slot = 0; slot < 7; slot++)
  {
    EXPECT_EQ(rdCost.getKernel(DIST_SSE + slot), sse[slot]) << slot;
    EXPECT_EQ(rdCost.getKernel(DIST_SAD + slot), sad[slot]) << slot;
    EXPECT_EQ(rdCost.getKernel(DIST_SADS + slot), sad[slot]) << slot;
    EXPECT_EQ(rdCost.getKernel(DIST_HADS + slot), xHadamardCost) << slot;
  }
  EXPECT_EQ(rdCost.getKernel(DIST_SAD12), xSadW12);
  EXPECT_EQ(rdCost.getKernel(DIST_SAD24), xSadW24);
  EXPECT_EQ(rdCost.getKernel(DIST_SAD48), xSadW48);
  EXPECT_EQ(rdCost.getKernel(DIST_SADS12), xSadW12);
  EXPECT_EQ(rdCost.getKernel(DIST_SADS24), xSadW24);
  EXPECT_EQ(rdCost.getKernel(DIST_SADS48), xSadW48);
  // Slots that belong to no kind must read as null and not as some neighbouring kernel.
  for (int slot : {0, 29, 42, 49, 50, 63})
  {
    EXPECT_EQ(rdCost.getKernel(slot), nullptr) << slot;
  }
}

TEST(TComRdCostTest, WidthRuleGivesPowersOfTwoTheirOwnSlot)
{
  struct Case
  {
    int width;
    int offset;
  };
  // Only 4, 8, 16, 32 and 64 get an offset of their own. Larger multiples of 16 such as 96 and 128
  // fall back to offset 0, so this rule does not lead to the multiple-of-16 kernel at offset 6.
  const Case cases[] = {{4, 1},  {8, 2},  {16, 3}, {32, 4}, {64, 5}, {1, 0},   {2, 0}, {12, 0},
                        {20, 0}, {24, 0}, {48, 0}, {63, 0}, {96, 0}, {128, 0}, {0, 0}};
  for (DistKind kind : {DIST_SSE, DIST_SAD, DIST_SADS, DIST_HADS})
  {
    for (const Case& c : cases)
    {
      EXPECT_EQ(distortionSlotForWidth(kind, c.width), kind + c.offset) << "width " << c.width;
    }
  }
}

TEST(TComRdCostTest, PreparersSelectKernelsByWidthWithOwnKernelsForTwelveTwentyFourAndFortyEight)
{
  const TComRdCost rdCost;
  const BlockPair blocks(8, Fill::RANDOM);
  // Expected SAD kernel for each way of preparing a record. The last column differs at widths 12,
  // 24 and 48, where the plain block preparer stays with the any-width kernel and the two
  // pattern-based ones pick a dedicated kernel.
  struct Case
  {
    int width;
    DistortionKernel pattern;
    DistortionKernel subpelSad;
    DistortionKernel forBlocksSad;
  };
  const Case cases[] = {{4, xSadW4, xSadW4, xSadW4},
                        {8, xSadW8, xSadW8, xSadW8},
                        {12, xSadW12, xSadW12, xSadAnyWidth},
                        {16, xSadW16, xSadW16, xSadW16},
                        {20, xSadAnyWidth, xSadAnyWidth, xSadAnyWidth},
                        {24, xSadW24, xSadW24, xSadAnyWidth},
                        {32, xSadW32, xSadW32, xSadW32},
                        {48, xSadW48, xSadW48, xSadAnyWidth},
                        {64, xSadW64, xSadW64, xSadW64},
                        {6, xSadAnyWidth, xSadAnyWidth, xSadAnyWidth}};
  for (const Case& c : cases)
  {
    TComPattern pattern;
    pattern.initRoi(blocks.org.data(), c.width, 8, STRIDE, 8);
    // The same record passes through all the preparers in turn, so each must overwrite the kernel
    // left by the one before.
    DtParam p;
    rdCost.prepareDtParamForPattern(pattern, blocks.cand.data(), STRIDE, p);
    EXPECT_EQ(p.pfnKernel, c.pattern) << c.width;
    rdCost.prepareDtParamForSubpel(pattern, blocks.cand.data(), STRIDE, p, false);
    EXPECT_EQ(p.pfnKernel, c.subpelSad) << c.width;
    rdCost.prepareDtParamForSubpel(pattern, blocks.cand.data(), STRIDE, p, true);
    EXPECT_EQ(p.pfnKernel, xHadamardCost) << c.width;
    rdCost.prepareDtParamForBlocks(p, 8, blocks.org.data(), STRIDE, blocks.cand.data(), STRIDE, c.width, 8, false);
    EXPECT_EQ(p.pfnKernel, c.forBlocksSad) << c.width;
    rdCost.prepareDtParamForBlocks(p, 8, blocks.org.data(), STRIDE, blocks.cand.data(), STRIDE, c.width, 8, true);
    EXPECT_EQ(p.pfnKernel, xHadamardCost) << c.width;
    rdCost.prepareDtParamBySize(c.width, 8, DIST_SSE, p);
    EXPECT_EQ(p.pfnKernel, rdCost.getKernel(distortionSlotForWidth(DIST_SSE, c.width))) << c.width;
  }
  // The by-size preparer follows the width rule at every width of every kind.
  for (DistKind kind : {DIST_SSE, DIST_SAD, DIST_SADS, DIST_HADS})
  {
    // The range takes in negative and zero widths and runs past 128, so out-of-range widths must
    // follow the same fallback. ASSERT ends the test at the first mismatch instead of flooding the
    // log.
    for (int width = -1; width <= 130; width++)
    {
      DtParam p;
      rdCost.prepareDtParamBySize(width, 8, kind, p);
      ASSERT_EQ(p.pfnKernel, rdCost.getKernel(distortionSlotForWidth(kind, width))) << kind << " " << width;
    }
  }
}

// Every field a preparer does not name keeps the caller's value; the named ones are reset.
TEST(TComRdCostTest, PatternPreparerFillsBlockFieldsAndKeepsWeighting)
{
  const TComRdCost rdCost;
  const BlockPair blocks(10, Fill::RANDOM);
  const TComWpParam weights[3] = {};
  TComPattern pattern;
  // Starting three samples into the buffer shows that the record gets the region's own origin and
  // not the start of the buffer.
  pattern.initRoi(blocks.org.data() + 3, 16, 8, STRIDE, 10);

  DtParam p;
  // Values that differ from a fresh record's defaults make it visible which fields the preparer
  // resets and which it leaves. The early-exit limit and the subsampling shift must be reset,
  // since a leftover from an earlier search would cut the next measurement short or skip rows.
  p.iBitDepth = 10;
  p.bWeighted = true;
  p.bBiPredWeighted = true;
  p.pcWeights = weights;
  p.eComp = 2;
  p.iStep = 1;
  p.uiEarlyExitLimit = 5;
  p.iSubShift = 2;
  rdCost.prepareDtParamForPattern(pattern, blocks.cand.data() + 1, 40, p);
  EXPECT_EQ(p.pOrgBlk, blocks.org.data() + 3);
  EXPECT_EQ(p.iOrgStride, STRIDE);
  EXPECT_EQ(p.iCols, 16);
  EXPECT_EQ(p.iRows, 8);
  EXPECT_EQ(p.pCandBlk, blocks.cand.data() + 1);
  EXPECT_EQ(p.iCandStride, 40);
  EXPECT_EQ(p.uiEarlyExitLimit, DT_NO_EARLY_EXIT);
  EXPECT_EQ(p.iSubShift, 0);
  EXPECT_EQ(p.iBitDepth, 10);
  EXPECT_TRUE(p.bWeighted);
  EXPECT_TRUE(p.bBiPredWeighted);
  EXPECT_EQ(p.pcWeights, weights);
  EXPECT_EQ(p.eComp, 2);
}

// A record prepared by an operation that names only some fields measures correctly because
// the rest start as no weighting, step 1, no early exit and no subsampling.
TEST(TComRdCostTest, FreshRecordHasSafeDefaults)
{
  const DtParam p;
  EXPECT_EQ(p.pOrgBlk, nullptr);
  EXPECT_EQ(p.pCandBlk, nullptr);
  EXPECT_EQ(p.pfnKernel, nullptr);
  EXPECT_EQ(p.iStep, 1);
  EXPECT_EQ(p.iBitDepth, 8);
  EXPECT_FALSE(p.bWeighted);
  EXPECT_FALSE(p.bBiPredWeighted);
  EXPECT_EQ(p.pcWeights, nullptr);
  EXPECT_EQ(p.eComp, 3);
  EXPECT_EQ(p.uiEarlyExitLimit, 0xFFFFFFFFu);
  EXPECT_EQ(p.iSubShift, 0);

  const TComRdCost rdCost;
  const BlockPair blocks(8, Fill::RANDOM);
  TComPattern pattern;
  pattern.initRoi(blocks.org.data(), 8, 8, STRIDE, 8);
  DtParam fresh;
  rdCost.prepareDtParamForPattern(pattern, blocks.cand.data(), STRIDE, fresh);
  // The kernel takes the record that holds it, so everything it needs has to be in there before
  // the call.
  EXPECT_EQ(fresh.pfnKernel(&fresh), referenceSad(fresh));
  DtParam hadamard;
  rdCost.prepareDtParamForSubpel(pattern, blocks.cand.data(), STRIDE, hadamard, true);
  // The reference is told to use 8x8 tiles, which matches this 8x8 block.
  EXPECT_EQ(hadamard.pfnKernel(&hadamard), referenceHadamard(hadamard, 8));
}

// The weight is applied in floating point and the product is cut to an integer: a squared error of
// 101 with weight 1.5 gives 151, not 152. No luma weight is set, and luma results are expected
// unchanged.
TEST(TComRdCostTest, MeasureBlockDistortionWeightsChromaAndTruncates)
{
  TComRdCost rdCost;
  rdCost.setDistortionWeight(COMPONENT_Cb, 1.5);
  rdCost.setDistortionWeight(COMPONENT_Cr, 0.3);
  for (int bitDepth : {8, 10, 12})
  {
    const BlockPair blocks(bitDepth, Fill::RANDOM, 9);
    // Width 7 has no kernel of its own and 12 has one only for SAD, so the fallback path is
    // measured along with the fixed widths.
    for (int width : {4, 7, 12, 32, 64})
    {
      const DtParam p = blocks.param(width, 6, bitDepth);
      const uint64_t sse = referenceSse(p);
      auto measure = [&](ColourComponent comp, DistKind kind)
      {
        // The candidate block comes before the original here, the reverse of hadamardCostOfBlock.
        return rdCost.measureBlockDistortion(bitDepth, blocks.cand.data(), STRIDE, blocks.org.data(), STRIDE, width, 6,
                                             comp, kind);
      };
      EXPECT_EQ(measure(COMPONENT_Y, DIST_SSE), sse);
      EXPECT_EQ(measure(COMPONENT_Cb, DIST_SSE), uint64_t(double(sse) * 1.5));
      EXPECT_EQ(measure(COMPONENT_Cr, DIST_SSE), uint64_t(double(sse) * 0.3));
      EXPECT_EQ(measure(COMPONENT_Y, DIST_SAD), referenceSad(p));
    }
  }
}

TEST(TComRdCostTest, HadamardCostOfBlockUsesEightByEightTilesElseFourByFour)
{
  for (int bitDepth : {8, 10, 12})
  {
    const BlockPair blocks(bitDepth, Fill::RANDOM, 13);
    struct Size
    {
      int width;
      int height;
      int tile;
    };
    // Tiles of 8 need both dimensions to be multiples of 8. A block of 8x4 fails on its height and
    // 12x4 on both, so each is measured in 4x4 tiles, while 16x24 keeps 8x8.
    for (const Size& s : {Size{8, 8, 8}, Size{64, 64, 8}, Size{16, 24, 8}, Size{12, 4, 4}, Size{8, 4, 4},
                          Size{4, 16, 4}, Size{20, 12, 4}})
    {
      const DtParam p = blocks.param(s.width, s.height, bitDepth);
      EXPECT_EQ(TComRdCost::hadamardCostOfBlock(bitDepth, blocks.org.data(), STRIDE, blocks.cand.data(), STRIDE,
                                                s.width, s.height),
                referenceHadamard(p, s.tile))
          << s.width << "x" << s.height;
    }
  }
}

TEST(TComRdCostTest, SetLagrangeMultiplierDerivesRootAndMotionLambdas)
{
  TComRdCost rdCost;
  rdCost.setLagrangeMultiplier(16.0, BIT_DEPTHS_8);
  EXPECT_EQ(rdCost.getLambda(), 16.0);
  EXPECT_EQ(rdCost.getLambdaRoot(), 4.0);
  // Motion lambdas carry a scale of 65536. Index 0 is the scaled root of lambda, here 4 x 65536 =
  // 262144.
  EXPECT_EQ(rdCost.getSadMotionLambda(0), 4.0 * 65536.0);
  // 0.57 x 2^(-8/3) at 8 bits: the exponent is (4 - 12) / 3, not a rounded -2.
  EXPECT_DOUBLE_EQ(rdCost.getSadMotionLambda(1), std::sqrt(0.57 * std::pow(2.0, -8.0 / 3.0)) * 65536.0);
  EXPECT_NEAR(rdCost.getSadMotionLambda(1), 19635.59, 0.01); // an exponent of -2 would give 24739.3

  // Only the luma depth counts: (40 - 60) / 3 at 10 bits.
  rdCost.setLagrangeMultiplier(2.0, BIT_DEPTHS_10);
  EXPECT_EQ(rdCost.getLambdaRoot(), std::sqrt(2.0));
  EXPECT_EQ(rdCost.getSadMotionLambda(0), std::sqrt(2.0) * 65536.0);
  // Lambda does not appear in the expected value: index 1 depends on the luma bit depth and stays
  // the same whatever multiplier is passed.
  EXPECT_DOUBLE_EQ(rdCost.getSadMotionLambda(1), std::sqrt(0.57 * std::pow(2.0, -20.0 / 3.0)) * 65536.0);
}

// Index 1 is chosen only when both conditions hold, mixed mode and a bypassed block. The purely
// lossless modes keep the normal lambda even with bypass on.
TEST(TComRdCostTest, PickMotionLambdaUsesLosslessLambdaOnlyForBypassInMixedMode)
{
  TComRdCost rdCost;
  rdCost.setLagrangeMultiplier(9.0, BIT_DEPTHS_8);
  const double normal = rdCost.getSadMotionLambda(0);
  const double lossless = rdCost.getSadMotionLambda(1);
  struct Case
  {
    CostMode mode;
    bool bypass;
    double expected;
  };
  for (const Case& c :
       {Case{COST_STANDARD_LOSSY, true, normal}, Case{COST_STANDARD_LOSSY, false, normal},
        Case{COST_SEQUENCE_LEVEL_LOSSLESS, true, normal}, Case{COST_LOSSLESS_CODING, true, normal},
        Case{COST_MIXED_LOSSLESS_LOSSY_CODING, false, normal}, Case{COST_MIXED_LOSSLESS_LOSSY_CODING, true, lossless}})
  {
    // The mode has to be set first, because the pick reads it at the time of the call and stores
    // the result.
    rdCost.setCostMode(c.mode);
    rdCost.pickMotionLambdaForCu(c.bypass);
    EXPECT_EQ(rdCost.getMotionLambda(), c.expected) << c.mode << " " << c.bypass;
  }
}

// Lossy modes return distortion + lambda x bits. The lossless ones divide instead, distortion /
// lambda + bits, so the result is in bits and zero distortion leaves the bit count alone.
TEST(TComRdCostTest, CombineCostInLossyAndLosslessModes)
{
  TComRdCost rdCost;
  rdCost.setLagrangeMultiplier(4.0, BIT_DEPTHS_8); // motion lambda 2 x 65536
  // The frame lambda is a separate value with its own setter, and DIST_SSE_FRAME selects it. The
  // default kind uses lambda itself and SAD uses its root.
  rdCost.setFrameLambda(0.5);
  struct Case
  {
    CostMode mode;
    DistKind kind;
    double bits;
    double distortion;
    double expected;
  };
  // The mixed-mode row works out as 5 / 0.5 + 10 = 20. Inputs and results are exactly
  // representable in binary, which is why plain equality is enough.
  const Case cases[] = {
      {COST_STANDARD_LOSSY, DIST_DEFAULT, 10, 5, 45},            // 5 + 4 x 10
      {COST_STANDARD_LOSSY, DIST_SAD, 10, 5, 25},                // 5 + 2 x 10
      {COST_STANDARD_LOSSY, DIST_SSE_FRAME, 10, 5, 10},          // 5 + 0.5 x 10
      {COST_STANDARD_LOSSY, DIST_DEFAULT, 0.75, 0, 3},           // fractional bits, no rounding
      {COST_SEQUENCE_LEVEL_LOSSLESS, DIST_DEFAULT, 10, 6, 11.5}, // 6 / 4 + 10
      {COST_LOSSLESS_CODING, DIST_SAD, 10, 5, 12.5},             // 5 / 2 + 10
      {COST_MIXED_LOSSLESS_LOSSY_CODING, DIST_SSE_FRAME, 10, 5, 20},
      {COST_LOSSLESS_CODING, DIST_DEFAULT, 10, 0, 10}, // lossless: lambda does not matter
  };
  for (const Case& c : cases)
  {
    rdCost.setCostMode(c.mode);
    EXPECT_EQ(rdCost.combineCost(c.bits, c.distortion, c.kind), c.expected) << c.mode << " kind " << c.kind;
  }
}

TEST(TComRdCostDeathTest, CombineCostRejectsKindsWithoutALambda)
{
  TComRdCost rdCost;
  rdCost.setLagrangeMultiplier(4.0, BIT_DEPTHS_8);
  // EXPECT_EXIT runs the call in a child process and matches its error output, so the failed
  // assertion must end the process with exit code 1 and not with an abort signal.
  EXPECT_EXIT(rdCost.combineCost(1, 1, DIST_SSE), testing::ExitedWithCode(1), "Assertion failed: 0");
  EXPECT_EXIT(rdCost.combineCost(1, 1, DIST_HADS), testing::ExitedWithCode(1), "Assertion failed: 0");
}

TEST(TComRdCostTest, SignedGolombLengthMatchesSeCode)
{
  EXPECT_EQ(TComRdCost::xSignedGolombLength(0), 1u);
  EXPECT_EQ(TComRdCost::xSignedGolombLength(1), 3u);
  EXPECT_EQ(TComRdCost::xSignedGolombLength(-1), 3u);
  EXPECT_EQ(TComRdCost::xSignedGolombLength(2), 5u);
  EXPECT_EQ(TComRdCost::xSignedGolombLength(-3), 5u);
  EXPECT_EQ(TComRdCost::xSignedGolombLength(4), 7u);
  // A dense sweep around zero crosses many of the points where the length grows by two.
  for (int v = -5000; v <= 5000; v++)
  {
    ASSERT_EQ(TComRdCost::xSignedGolombLength(v), referenceSignedGolombLength(v)) << v;
  }
  const int max = std::numeric_limits<int>::max();
  // These values sit at the edges of the int range and around the last length step: (1 << 30) - 1
  // takes 61 bits, 1 << 30 takes 63, and so does the largest int.
  for (int v : {max, -max, 1 << 30, -(1 << 30), (1 << 30) - 1, -(1 << 30) + 1, 32767, -32768})
  {
    EXPECT_EQ(TComRdCost::xSignedGolombLength(v), referenceSignedGolombLength(v)) << v;
  }
}

TEST(TComRdCostDeathTest, SignedGolombLengthRejectsMostNegativeInt)
{
  // The most negative int has no positive counterpart in int, so it is refused instead of
  // measured. The parentheses are escaped because the expected message is a regular expression.
  EXPECT_EXIT(TComRdCost::xSignedGolombLength(std::numeric_limits<int>::min()), testing::ExitedWithCode(1),
              "Assertion failed: value != std::numeric_limits<int>::min\\(\\)");
}

TEST(TComRdCostTest, MvDifferenceBitsScaleTheCandidateAndSubtractThePredictor)
{
  TComRdCost rdCost;
  // The candidate x and y are in units before scaling, while the predictor is already in the
  // scaled units.
  struct Case
  {
    int shift;
    TComMotionVector predictor;
    int x;
    int y;
  };
  // The fourth case pairs extreme 16-bit predictors with scaled candidates: 100 x 4 + 32768 =
  // 33168, a difference that no longer fits in 16 bits. In the second and last cases the
  // difference is zero, which still costs one bit per component.
  const Case cases[] = {{2, {0, 0}, 1, 0},        {0, {3, -2}, 3, -2},
                        {1, {5, 7}, -4, 9},       {2, {-32768, 32767}, 100, -100},
                        {0, {0, 0}, -8192, 8191}, {2, {12, -40}, 3, -10}};
  for (const Case& c : cases)
  {
    rdCost.setMvCostShift(c.shift);
    rdCost.setMvPredictorForCost(c.predictor);
    // Multiplying by 1 << shift avoids left-shifting a negative value, and the 64-bit type leaves
    // room for the product.
    const uint32_t expected = referenceSignedGolombLength(int64_t(c.x) * (1 << c.shift) - c.predictor.getHor()) +
                              referenceSignedGolombLength(int64_t(c.y) * (1 << c.shift) - c.predictor.getVer());
    EXPECT_EQ(rdCost.mvDifferenceBits(c.x, c.y), expected) << c.x << "," << c.y;
  }
  // Integer vector (1, 0) in quarter units against a zero predictor: len(4) + len(0).
  rdCost.setMvCostShift(2);
  rdCost.setMvPredictorForCost(TComMotionVector(0, 0));
  EXPECT_EQ(rdCost.mvDifferenceBits(1, 0), 8u);
  rdCost.setMvPredictorForCost(TComMotionVector(4, 0));
  // The scaled vector (4, 0) now equals the predictor, so both components cost the one-bit code
  // for zero.
  EXPECT_EQ(rdCost.mvDifferenceBits(1, 0), 2u);
}

TEST(TComRdCostTest, MotionCostTruncatesBitsTimesMotionLambda)
{
  TComRdCost rdCost;
  rdCost.setMotionLambda(1.5 * 65536.0);
  EXPECT_EQ(rdCost.bitsToMotionCost(3), 4u); // 4.5
  EXPECT_EQ(rdCost.bitsToMotionCost(0), 0u);
  rdCost.setMotionLambda(0.999 * 65536.0);
  EXPECT_EQ(rdCost.bitsToMotionCost(1), 0u);

  rdCost.setMotionLambda(2.25 * 65536.0);
  rdCost.setMvCostShift(2);
  rdCost.setMvPredictorForCost(TComMotionVector(0, 0));
  EXPECT_EQ(rdCost.mvCost(1, 0), 18u); // 8 bits x 2.25
}

// A new object already has the default mode and a zero predictor. Calling setup again on a used
// object brings mode, motion lambda and shift back, so a caller must set its own values after
// setup, not before.
TEST(TComRdCostTest, SetupResetsModeMotionLambdaAndShift)
{
  TComRdCost rdCost;
  EXPECT_EQ(rdCost.getCostMode(), COST_STANDARD_LOSSY);
  EXPECT_EQ(rdCost.getMvPredictor().getHor(), 0);
  EXPECT_EQ(rdCost.getMvPredictor().getVer(), 0);
  rdCost.setCostMode(COST_LOSSLESS_CODING);
  rdCost.setMotionLambda(7.0);
  rdCost.setMvCostShift(2);
  rdCost.setupDistortionKernels();
  EXPECT_EQ(rdCost.getCostMode(), COST_STANDARD_LOSSY);
  // At zero, bits add nothing to a motion cost, so a motion lambda has to be set or picked again
  // before costs are compared.
  EXPECT_EQ(rdCost.getMotionLambda(), 0.0);
  EXPECT_EQ(rdCost.getMvCostShift(), 0);
}
