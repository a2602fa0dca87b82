/*
 * Checks the fast 2D transforms against slow matrix products that must agree bit for bit. The
 * reference functions take their coefficients from the library's own 4-point DST and 32-point DCT
 * tables, so a separate test first ties the DCT tables to literal rows and to the ideal cosine.
 * The other tests cover a constant and an all-zero block, the signed shift helper, and the
 * assertions that end the process on unsupported sizes or negative shifts.
 */
#include "TLibCommon/TComTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Handles the four transform sizes of these tests; any value other than 4, 8 or 16 is taken as 32.
int log2Of(int n)
{
  return n == 4 ? 2 : n == 8 ? 3 : n == 16 ? 4 : 5;
}

// The N-point matrix straight from the definition: round(64 * sqrt(2) * cos(k (2n+1) pi / 2N))
// does not give the standard's integers, so the reference takes the standard's 32-point rows.
int64_t refMatrix(int size, bool dst, int k, int n)
{
  if (dst)
    return g_asDstMatrix4[0][k][n];
  return g_asDctMatrix32[0][k * (32 / size)][n];
}

// Rounds halves upwards, also for negative values: -3 shifted by 1 gives (-3 + 1) >> 1 = -1. A
// shift of zero or below multiplies instead, which avoids left-shifting a negative number.
int64_t roundShift(int64_t v, int shift)
{
  if (shift <= 0)
    return v * (int64_t(1) << -shift);
  return (v + (int64_t(1) << (shift - 1))) >> shift;
}

// Plain matrix products with the drivers' shifts and clips.
std::vector<int32_t> refForward(const std::vector<int32_t>& x, int w, int h, bool dst, int bitDepth, int range)
{
  // Rows are transformed first, then columns, and the rounding between the passes makes that order
  // visible in the result. A 4x4 block at 8 bits and range 15 has shifts 2 + 8 + 6 - 15 = 1 and 2
  // + 6 = 8. The sums are 64 bits wide so that the reference itself cannot overflow.
  const int s1 = log2Of(w) + bitDepth + 6 - range, s2 = log2Of(h) + 6;
  std::vector<int64_t> t(w * h);
  for (int y = 0; y < h; y++)
    for (int k = 0; k < w; k++)
    {
      int64_t sum = 0;
      for (int n = 0; n < w; n++)
        sum += refMatrix(w, dst, k, n) * x[y * w + n];
      t[y * w + k] = roundShift(sum, s1);
    }
  std::vector<int32_t> c(w * h);
  for (int k = 0; k < h; k++)
    for (int u = 0; u < w; u++)
    {
      int64_t sum = 0;
      for (int n = 0; n < h; n++)
        sum += refMatrix(h, dst, k, n) * t[n * w + u];
      c[k * w + u] = int32_t(roundShift(sum, s2));
    }
  return c;
}

std::vector<int32_t> refInverse(const std::vector<int32_t>& c, int w, int h, bool dst, int bitDepth, int range)
{
  // The inverse runs the columns first with a fixed shift of 7 and clamps to the dynamic range
  // before the row pass. The second shift is 15 + 5 - 8 = 12 for 8 bits at range 15, and the
  // output is clipped to 16 bits.
  const int s2 = range + 5 - bitDepth;
  const int64_t lo = -(int64_t(1) << range), hi = (int64_t(1) << range) - 1;
  std::vector<int64_t> t(w * h);
  for (int n = 0; n < h; n++)
    for (int u = 0; u < w; u++)
    {
      int64_t sum = 0;
      for (int k = 0; k < h; k++)
        sum += refMatrix(h, dst, k, n) * c[k * w + u];
      t[n * w + u] = std::clamp(roundShift(sum, 7), lo, hi);
    }
  std::vector<int32_t> x(w * h);
  for (int y = 0; y < h; y++)
    for (int n = 0; n < w; n++)
    {
      int64_t sum = 0;
      for (int k = 0; k < w; k++)
        sum += refMatrix(w, dst, k, n) * t[y * w + k];
      x[y * w + n] = int32_t(std::clamp<int64_t>(roundShift(sum, s2), -32768, 32767));
    }
  return x;
}
} // namespace

TEST(TComTransformTest, MatricesAreTheStandardOnes)
{
  const int16_t row1[8] = {89, 75, 50, 18, -18, -50, -75, -89};
  for (int n = 0; n < 8; n++)
    EXPECT_EQ(g_asDctMatrix8[0][1][n], row1[n]);
  const int16_t row1of32[16] = {90, 90, 88, 85, 82, 78, 73, 67, 61, 54, 46, 38, 31, 22, 13, 4};
  for (int n = 0; n < 16; n++)
  {
    EXPECT_EQ(g_asDctMatrix32[0][1][n], row1of32[n]);
    // Odd rows are antisymmetric, so the second half must mirror the first with the sign reversed.
    EXPECT_EQ(g_asDctMatrix32[0][1][31 - n], -row1of32[n]);
  }
  const int16_t row1of16[8] = {90, 87, 80, 70, 57, 43, 25, 9};
  for (int n = 0; n < 8; n++)
    EXPECT_EQ(g_asDctMatrix16[1][1][n], row1of16[n]);
  // Every row is close to the scaled cosine it approximates, and rows are nearly orthogonal.
  for (int k = 0; k < 32; k++)
  {
    for (int n = 0; n < 32; n++)
    {
      const double ideal = (k == 0 ? 64.0 : 64.0 * std::sqrt(2.0)) * std::cos(M_PI * k * (2 * n + 1) / 64.0);
      EXPECT_NEAR(g_asDctMatrix32[0][k][n], ideal, 2.5) << k << "," << n;
    }
    for (int j = 0; j < k; j++)
    {
      int64_t dot = 0;
      for (int n = 0; n < 32; n++)
        dot += g_asDctMatrix32[0][k][n] * g_asDctMatrix32[0][j][n];
      // A row's squared length is about 64 * 64 * 32 = 131072, so the dot product of two different
      // rows may reach roughly 1310 before this fails.
      EXPECT_LT(std::abs(double(dot)) / (64.0 * 64.0 * 32), 0.01) << k << "," << j;
    }
  }
}

TEST(TComTransformTest, ButterfliesEqualMatrixProducts)
{
  std::mt19937 rng(5);
  struct Config
  {
    int bitDepth, range;
  };
  const Config configs[] = {{8, 15}, {10, 15}, {12, 18}, {16, 22}};
  const int sizes[] = {4, 8, 16, 32};
  for (const Config& cfg : configs)
    for (int w : sizes)
      for (int h : sizes)
        for (bool dst : {false, true})
          for (int trial = 0; trial < 4; trial++)
          {
            // The DST exists for 4x4 alone. The flag is still passed unchanged to the transforms,
            // which must ignore it for other sizes, while the reference gets the corrected value.
            const bool useDst = dst && w == 4 && h == 4;
            const int32_t maxResidual = (1 << cfg.bitDepth) - 1;
            std::uniform_int_distribution<int32_t> residual(-maxResidual, maxResidual);
            std::vector<int32_t> x(w * h);
            for (auto& v : x)
              v = trial == 0 ? maxResidual : trial == 1 ? -maxResidual : residual(rng);
            std::vector<int32_t> coeff(w * h);
            forwardTransform2D(cfg.bitDepth, x.data(), coeff.data(), w, h, dst, cfg.range);
            ASSERT_EQ(coeff, refForward(x, w, h, useDst, cfg.bitDepth, cfg.range)) << w << "x" << h;

            // Inverse of arbitrary coefficients in the dynamic range, extremes included.
            std::uniform_int_distribution<int32_t> level(-(1 << cfg.range), (1 << cfg.range) - 1);
            // The forward result is overwritten here, so the inverse is tested on its own. Extreme
            // coefficients drive the clamps, which a round trip would hardly reach.
            for (auto& v : coeff)
              v = trial == 0 ? (1 << cfg.range) - 1 : trial == 1 ? -(1 << cfg.range) : level(rng);
            std::vector<int32_t> back(w * h);
            inverseTransform2D(cfg.bitDepth, coeff.data(), back.data(), w, h, dst, cfg.range);
            ASSERT_EQ(back, refInverse(coeff, w, h, useDst, cfg.bitDepth, cfg.range)) << w << "x" << h;
          }
}

TEST(TComTransformTest, ConstantBlockHasOnlyDcAndComesBack)
{
  std::vector<int32_t> x(16, 7), coeff(16), back(16);
  forwardTransform2D(8, x.data(), coeff.data(), 4, 4, false, 15);
  // The first pass gives (4 * 64 * 7 + 1) >> 1 = 896, and the second (4 * 64 * 896 + 128) >> 8 =
  // 896 = 128 * 7.
  EXPECT_EQ(coeff[0], 128 * 7);
  EXPECT_TRUE(std::all_of(coeff.begin() + 1, coeff.end(), [](int32_t c) { return c == 0; }));
  std::vector<int32_t> dcOnly(16, 0);
  dcOnly[0] = 128 * 7;
  inverseTransform2D(8, dcOnly.data(), back.data(), 4, 4, false, 15);
  EXPECT_EQ(back, x);

  // out starts at 1, so the larger sizes find untouched ones behind the area cleared by the
  // previous size and must really write their zeros.
  std::vector<int32_t> zero(32 * 32, 0), out(32 * 32, 1);
  for (int size : {4, 8, 16, 32})
  {
    forwardTransform2D(8, zero.data(), out.data(), size, size, true, 15);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + size * size, [](int32_t c) { return c == 0; }));
  }
}

TEST(TComTransformTest, RightShiftSigned)
{
  // The shift rounds towards minus infinity, -3.5 to -4, and a negative count shifts left.
  EXPECT_EQ(rightShiftSigned(-7, 1), -4);
  EXPECT_EQ(rightShiftSigned(3, -2), 12);
  EXPECT_EQ(rightShiftSigned(-3, -2), -12);
}

TEST(TComTransformDeathTest, UnsupportedSizesAndShifts)
{
  std::vector<int32_t> a(64 * 64), b(64 * 64);
  EXPECT_EXIT(forwardTransform2D(8, a.data(), b.data(), 64, 4, false, 15), testing::ExitedWithCode(1), "Assertion failed: 0");
  // Range 40 makes the first shift 2 + 8 + 6 - 40 = -24. In the inverse case below, 10 + 5 - 16 =
  // -1 trips the second shift.
  EXPECT_EXIT(forwardTransform2D(8, a.data(), b.data(), 4, 4, false, 40), testing::ExitedWithCode(1), "shift_1st >= 0");
  EXPECT_EXIT(inverseTransform2D(16, a.data(), b.data(), 4, 4, false, 10), testing::ExitedWithCode(1), "shift_2nd >= 0");
}
