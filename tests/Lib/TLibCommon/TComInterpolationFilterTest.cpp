/*
 * Checks the luma and chroma interpolation filters against a direct, unoptimised version of the
 * H.265 prediction equations. A Plane holds random samples with a margin, interpolate runs the
 * filter in one or two passes, and refPredSample followed by refUniPred computes what each output
 * sample must be. Results are compared in two forms: the offset intermediate form that is kept
 * between passes, and final samples that are rounded and clipped. Further tests cover the copy
 * stages, the bit depths at which the intermediate form can hold samples, and fractions out of
 * range.
 */
#include "TLibCommon/TComInterpolationFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// The standard's coefficient tables, typed again for the oracle.
const int FL[4][8] = {{0, 0, 0, 64, 0, 0, 0, 0},
                      {-1, 4, -10, 58, 17, -5, 1, 0},
                      {-1, 4, -11, 40, 40, -11, 4, -1},
                      {0, 1, -5, 17, 58, -10, 4, -1}};
// One row per eighth-sample position. Each row sums to 64, so a flat area keeps its level after
// the shift by 6, and row 8 - k is row k reversed.
const int FC[8][4] = {{0, 64, 0, 0},    {-2, 58, 10, -2}, {-4, 54, 16, -2}, {-6, 46, 28, -4},
                      {-4, 36, 36, -4}, {-4, 28, 46, -6}, {-2, 16, 54, -4}, {-2, 10, 58, -2}};

// The margin on each side lets filters read past the picture area: eight luma taps reach 3 samples
// before and 4 after, well within 8.
struct Plane
{
  static constexpr int MARGIN = 8;
  int width, height, stride;
  std::vector<Sample> data;
  // The fixed seed makes failures repeatable. stride has to be declared before data, because
  // members are initialised in declaration order and data is sized from it.
  Plane(int w, int h, int bitDepth, uint32_t seed)
      : width(w), height(h), stride(w + 2 * MARGIN), data(stride * (h + 2 * MARGIN))
  {
    std::mt19937 rng(seed);
    for (auto& s : data)
      s = Sample(rng() % (1u << bitDepth));
  }
  // Coordinates are relative to the picture area, so values down to -MARGIN are valid.
  const Sample* at(int x, int y) const { return data.data() + (y + MARGIN) * stride + x + MARGIN; }
  int get(int x, int y) const { return *at(x, y); }
};

// H.265 8.5.3.3.3: the 14-bit prediction sample at fractional position (xFrac, yFrac), then the
// default weighted sample prediction of a single list.
int refPredSample(const Plane& p, int x, int y, int xFrac, int yFrac, int bitDepth, bool chroma)
{
  // The tap at index "before" sits on the current sample: 3 taps precede it for luma, 1 for
  // chroma.
  const int n = chroma ? 4 : 8, before = chroma ? 1 : 3;
  // These bring every bit depth to 14-bit precision: shift1 and shift3 are 0 and 6 at 8 bits, 2
  // and 4 at 10 bits, 4 and 2 at 12 bits.
  const int shift1 = std::min(4, bitDepth - 8), shift2 = 6, shift3 = std::max(2, 14 - bitDepth);
  auto tap = [&](int frac, int k) { return chroma ? FC[frac][k] : FL[frac][k]; };
  if (xFrac == 0 && yFrac == 0)
    return p.get(x, y) << shift3;
  // Gives the unrounded first-pass value of any row, including rows above the picture area, which
  // the two-dimensional case needs.
  auto horizontal = [&](int row)
  {
    int sum = 0;
    for (int k = 0; k < n; k++)
      sum += tap(xFrac, k) * p.get(x + k - before, row);
    return sum >> shift1;
  };
  if (yFrac == 0)
    return horizontal(y);
  if (xFrac == 0)
  {
    int sum = 0;
    for (int k = 0; k < n; k++)
      sum += tap(yFrac, k) * p.get(x, y + k - before);
    return sum >> shift1;
  }
  // The second pass filters first-pass values that are already at 14-bit precision, so it removes
  // only the filter gain of 64.
  int sum = 0;
  for (int k = 0; k < n; k++)
    sum += tap(yFrac, k) * horizontal(y + k - before);
  return sum >> shift2;
}

int refUniPred(int predSample, int bitDepth)
{
  const int shift = 14 - bitDepth;
  // Half a step is added before the shift to round: at 8 bits a sample of 17 is held as 17 << 6 =
  // 1088, and (1088 + 32) >> 6 is 17 again. The clamp handles filter overshoot.
  return std::clamp((predSample + (1 << (shift - 1))) >> shift, 0, (1 << bitDepth) - 1);
}

// Two-pass interpolation the way motion compensation drives it.
std::vector<Sample> interpolate(const Plane& p, ColourComponent comp, ChromaFormatIdc fmt, int w, int h, int fracX,
                                int fracY, int bitDepth, bool toSamples)
{
  std::vector<Sample> out(w * h);
  if (fracY == 0)
  {
    // With one pass, the same call is both first and last, so toSamples alone decides the output
    // form.
    TComInterpolationFilter::interpolateHorizontal(comp, p.at(0, 0), p.stride, out.data(), w, w, h, fracX, toSamples,
                                                   fmt, bitDepth);
    return out;
  }
  if (fracX == 0)
  {
    TComInterpolationFilter::interpolateVertical(comp, p.at(0, 0), p.stride, out.data(), w, w, h, fracY, true,
                                                 toSamples, fmt, bitDepth);
    return out;
  }
  const int taps = comp == COMPONENT_Y ? 8 : 4;
  const int before = taps / 2 - 1;
  // The vertical pass needs taps - 1 extra rows: 12 luma rows need 12 + 7 = 19, starting 3 rows
  // above the block.
  std::vector<Sample> tmp(w * (h + taps - 1));
  TComInterpolationFilter::interpolateHorizontal(comp, p.at(0, -before), p.stride, tmp.data(), w, w, h + taps - 1,
                                                 fracX, false, fmt, bitDepth);
  // Skipping "before" rows puts the source pointer on the block's first row, with its upper
  // context still in tmp. The flag after fracY is false because the input is already in
  // intermediate form.
  TComInterpolationFilter::interpolateVertical(comp, tmp.data() + before * w, w, out.data(), w, w, h, fracY, false,
                                               toSamples, fmt, bitDepth);
  return out;
}
} // namespace

TEST(TComInterpolationFilterTest, LumaMatchesTheStandardsEquations)
{
  for (int bitDepth : {8, 10, 12})
  {
    const Plane p(16, 12, bitDepth, uint32_t(bitDepth));
    for (int fx = 0; fx < 4; fx++)
      for (int fy = 0; fy < 4; fy++)
      {
        const auto inter = interpolate(p, COMPONENT_Y, CHROMA_420, 16, 12, fx, fy, bitDepth, false);
        const auto pel = interpolate(p, COMPONENT_Y, CHROMA_420, 16, 12, fx, fy, bitDepth, true);
        for (int y = 0; y < 12; y++)
          for (int x = 0; x < 16; x++)
          {
            const int ref = refPredSample(p, x, y, fx, fy, bitDepth, false);
            // The filter stores intermediate values minus IF_INTERNAL_OFFS, while the reference
            // works without the offset.
            ASSERT_EQ(inter[y * 16 + x], ref - IF_INTERNAL_OFFS) << bitDepth << " " << fx << fy;
            ASSERT_EQ(pel[y * 16 + x], refUniPred(ref, bitDepth)) << bitDepth << " " << fx << fy;
          }
      }
  }
}

TEST(TComInterpolationFilterTest, ChromaFractionFollowsTheFormat)
{
  struct Case
  {
    ChromaFormatIdc fmt;
    int scaleX, scaleY; // eighth-sample units per fraction step
  };
  // A direction with halved chroma resolution has eight fraction steps, one at full resolution
  // only four of double size. 4:2:2 halves the width alone, so a vertical fraction of 3 means 6
  // eighths.
  const Case cases[] = {{CHROMA_420, 1, 1}, {CHROMA_422, 1, 2}, {CHROMA_444, 2, 2}};
  for (const Case& c : cases)
  {
    const Plane p(8, 8, 10, 3);
    const int maxX = 8 / c.scaleX, maxY = 8 / c.scaleY;
    for (int fx = 0; fx < maxX; fx++)
      for (int fy = 0; fy < maxY; fy++)
      {
        const auto pel = interpolate(p, COMPONENT_Cb, c.fmt, 8, 8, fx, fy, 10, true);
        for (int y = 0; y < 8; y++)
          for (int x = 0; x < 8; x++)
            ASSERT_EQ(pel[y * 8 + x], refUniPred(refPredSample(p, x, y, fx * c.scaleX, fy * c.scaleY, 10, true), 10))
                << c.fmt << " " << fx << fy;
      }
  }
}

TEST(TComInterpolationFilterTest, CopyStagesAndClipping)
{
  const Sample src[4] = {0, 255, 17, 128};
  Sample inter[4], back[4], copy[4];
  TComInterpolationFilter::copyStage(8, src, 4, inter, 4, 4, 1, true, false);
  // Samples are scaled by 64 and lowered by 8192: 0 becomes -8192, and 255 becomes 16320 - 8192 =
  // 8128.
  EXPECT_EQ(inter[0], -8192);
  EXPECT_EQ(inter[1], 8128);
  TComInterpolationFilter::copyStage(8, inter, 4, back, 4, 4, 1, false, true);
  EXPECT_TRUE(std::equal(src, src + 4, back));
  // As both first and last stage the copy must leave samples unchanged, with no scaling or offset.
  TComInterpolationFilter::copyStage(8, src, 4, copy, 4, 4, 1, true, true);
  EXPECT_TRUE(std::equal(src, src + 4, copy));

  // A step edge overshoots before the clip.
  Sample edge[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
  Sample out[8];
  // Starting at offset 4 leaves room for the taps: the eight outputs read from index 1 up to index
  // 15, the last entry.
  TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, edge + 4, 16, out, 8, 8, 1, 2, true, CHROMA_420, 8);
  EXPECT_EQ(*std::min_element(out, out + 8), 0);
  EXPECT_EQ(*std::max_element(out, out + 8), 255);
  Sample interOut[8];
  TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, edge + 4, 16, interOut, 8, 8, 1, 2, false, CHROMA_420, 8);
  // -8192 is the intermediate value of sample 0, so anything lower shows that undershoot survives
  // until the final stage, where it is clipped.
  EXPECT_LT(*std::min_element(interOut, interOut + 8), -8192);
}

// The fractional search filters whole samples directly where the intermediate form holds them:
// up to 13 bits a vertical pass over samples equals the same pass over their intermediate form,
// and a round trip gives the samples back. From 14 bits the intermediate form wraps.
TEST(TComInterpolationFilterTest, PassesOverSamplesEqualPassesOverTheirIntermediateFormWhereItHoldsThem)
{
  // The kernels are taken straight from the table, so individual stages can be combined freely.
  const InterpolationKernelTable& kernels = plainKernelTable().interpolation;
  constexpr int W = 12, H = 6;
  for (int bitDepth = 8; bitDepth <= 16; bitDepth++)
  {
    SCOPED_TRACE(bitDepth);
    EXPECT_EQ(intermediateHoldsSamples(bitDepth), bitDepth <= 13);
    if (!intermediateHoldsSamples(bitDepth))
    {
      // From 14 bits on, just the answer of intermediateHoldsSamples is checked.
      continue;
    }
    Plane p(W, H, bitDepth, 7u + uint32_t(bitDepth));
    // Samples at the extremes too.
    p.data[size_t(Plane::MARGIN * p.stride + Plane::MARGIN)] = Sample((1 << bitDepth) - 1);
    p.data[size_t(Plane::MARGIN * p.stride + Plane::MARGIN + 1)] = 0;
    const int rows = H + 2 * Plane::MARGIN;
    std::vector<Sample> inter(size_t(p.stride * rows)), back(inter.size());
    // The margins are converted as well, since the vertical filter reads rows above and below the
    // block.
    kernels.copy[STAGE_PEL_TO_INTER](bitDepth, p.data.data(), p.stride, inter.data(), p.stride, p.stride, rows);
    kernels.copy[STAGE_INTER_TO_PEL](bitDepth, inter.data(), p.stride, back.data(), p.stride, p.stride, rows);
    EXPECT_EQ(back, p.data);
    const Sample* interOrigin = inter.data() + Plane::MARGIN * p.stride + Plane::MARGIN;
    // Starts at 1 because position 0 is the whole sample and needs no filtering.
    for (int frac = 1; frac < LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS; frac++)
    {
      std::vector<Sample> direct(W * H), viaIntermediate(W * H);
      kernels.filter(8, true, STAGE_PEL_TO_PEL)(bitDepth, p.at(0, 0), p.stride, direct.data(), W, W, H,
                                                g_asLumaInterpTaps[frac]);
      kernels.filter(8, true, STAGE_INTER_TO_PEL)(bitDepth, interOrigin, p.stride, viaIntermediate.data(), W, W, H,
                                                  g_asLumaInterpTaps[frac]);
      // Equality must be exact: going through the intermediate form may not add a rounding
      // difference.
      EXPECT_EQ(direct, viaIntermediate) << "fraction " << frac;
    }
  }
}

TEST(TComInterpolationFilterDeathTest, FractionOutOfRange)
{
  Sample buf[64] = {};
  // Luma has four quarter positions, 0 to 3, so 4 is the first invalid fraction.
  EXPECT_EXIT(
      TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, buf + 8, 8, buf, 8, 1, 1, 4, true, CHROMA_420, 8),
      testing::ExitedWithCode(1), "frac < LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS");
  // In 4:4:4 a chroma step is two eighths, so fraction 4 becomes position 8, one past the last. In
  // 4:2:0 the same fraction would be valid.
  EXPECT_EXIT(TComInterpolationFilter::interpolateVertical(COMPONENT_Cr, buf + 16, 8, buf, 8, 1, 1, 4, true, true,
                                                           CHROMA_444, 8),
              testing::ExitedWithCode(1), "CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS");
}
