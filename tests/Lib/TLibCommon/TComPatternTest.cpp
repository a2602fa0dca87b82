// The reference line with partial availability against the substitution process of H.265
// 8.4.4.2.2, unit flags expanded to per-sample availability.
#include "IntraReference.h"

#include "TLibCommon/TComPattern.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// The block side is a multiple of both unit sides, so the divisions into units are exact. Unit
// width and height may differ, as in {8, 2, 4}, which gives 4 units across and 2 down.
struct Geometry
{
  int size; // block side in samples of the component
  int unitWidth;
  int unitHeight;
};

// Flag patterns over the 2 unitsH + 1 + 2 unitsW units of the line.
std::vector<std::vector<bool>> flagPatterns(int units, int belowLeftUnits, std::mt19937& rng)
{
  std::vector<std::vector<bool>> patterns;
  patterns.emplace_back(static_cast<size_t>(units), false);
  // Index 0 is the lowest below-left unit, the one where the line starts.
  std::vector<bool> lowestOnly(static_cast<size_t>(units), false);
  lowestOnly[0] = true;
  patterns.push_back(lowestOnly);
  std::vector<bool> belowLeftOnly(static_cast<size_t>(units), false);
  // Marks the units beside the rows below the block, so everything from the block's own left edge
  // onwards must be substituted.
  std::fill_n(belowLeftOnly.begin(), belowLeftUnits, true);
  patterns.push_back(belowLeftOnly);
  // The far end of the above-right part is the sole source here, so nearly the whole line is
  // filled from the last unit.
  std::vector<bool> lastOnly(static_cast<size_t>(units), false);
  lastOnly.back() = true;
  patterns.push_back(lastOnly);
  patterns.emplace_back(static_cast<size_t>(units), true);
  std::bernoulli_distribution coin(0.5);
  for (int i = 0; i < 40; i++)
  {
    std::vector<bool> gaps(static_cast<size_t>(units));
    for (size_t u = 0; u < gaps.size(); u++)
    {
      gaps[u] = coin(rng);
    }
    patterns.push_back(gaps);
  }
  return patterns;
}
} // namespace

TEST(TComPatternTest, ReferenceLineSubstitutesLikeTheStandard)
{
  const Geometry geometries[] = {{4, 4, 4},  {8, 4, 4}, {16, 4, 4}, {32, 4, 4}, {4, 2, 2},
                                 {16, 2, 2}, {8, 2, 4}, {16, 2, 4}, {32, 8, 8}, {64, 4, 4}};
  // A fixed seed repeats the same patterns and samples on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(11);
  for (int bitDepth : {8, 10})
  {
    for (const Geometry& g : geometries)
    {
      const int n = g.size;
      const int unitsW = n / g.unitWidth;
      const int unitsH = n / g.unitHeight;
      // Left and below-left units, the corner, then above and above-right. A size of 16 with 2x4
      // units gives 2 * 4 + 1 + 2 * 8 = 25.
      const int units = 2 * unitsH + 1 + 2 * unitsW;
      // A picture area with the block at (1, 1) of a (2n + 1)-square window.
      const int stride = 2 * n + 5;
      std::vector<Sample> picture(static_cast<size_t>(stride * (2 * n + 2)));
      std::uniform_int_distribution<int> value(0, (1 << bitDepth) - 1);
      for (Sample& s : picture)
      {
        s = static_cast<Sample>(value(rng));
      }
      // One row down and one column in, so the reads at offsets -1 and -stride stay inside the
      // picture array.
      const Sample* roiOrigin = picture.data() + stride + 1;
      for (const std::vector<bool>& pattern : flagPatterns(units, unitsH, rng))
      {
        SCOPED_TRACE(testing::Message() << "size " << n << " unit " << g.unitWidth << "x" << g.unitHeight
                                        << " bit depth " << bitDepth);
        const size_t count = static_cast<size_t>(2 * n + 1);
        h265::RefSamples samples{std::vector<int>(count), std::vector<int>(count)};
        h265::RefSamples avail{std::vector<int>(count), std::vector<int>(count)};
        int numAvailable = 0;
        bool flags[4 * 64 + 1] = {};
        for (int u = 0; u < units; u++)
        {
          // std::vector<bool> is packed and cannot supply a bool pointer, so the pattern is copied
          // to a plain array and counted on the way.
          flags[u] = pattern[static_cast<size_t>(u)];
          numAvailable += flags[u] ? 1 : 0;
        }
        for (int y = -1; y < 2 * n; y++)
        {
          // Units run upwards along the left side. With size 8 and unit height 4, y = 15 maps to
          // unit 0, y = 0 to unit 3 and the corner at y = -1 to unit 4.
          const int unit = y < 0 ? 2 * unitsH : 2 * unitsH - 1 - y / g.unitHeight;
          avail.p(-1, y) = flags[unit] ? 1 : 0;
          samples.p(-1, y) = roiOrigin[y * stride - 1];
        }
        for (int x = 0; x < 2 * n; x++)
        {
          avail.p(x, -1) = flags[2 * unitsH + 1 + x / g.unitWidth] ? 1 : 0;
          samples.p(x, -1) = roiOrigin[x - stride];
        }
        const h265::RefSamples expected = h265::substitute(samples, avail, n, bitDepth);

        const int bufWidth = 2 * n + 1;
        // -1 is not a value that the random picture can contain, so a position left unwritten
        // cannot match by chance.
        std::vector<Sample> buffer(static_cast<size_t>(bufWidth * bufWidth), -1);
        buildReferenceLine(bitDepth, roiOrigin, buffer.data(), flags, numAvailable, g.unitWidth, g.unitHeight,
                           2 * unitsW, 2 * unitsH, bufWidth, bufWidth, stride);
        for (int x = -1; x < 2 * n; x++)
        {
          // Row 0 of the buffer holds the corner followed by the samples above, hence the shift by
          // one.
          ASSERT_EQ(buffer[static_cast<size_t>(x + 1)], expected.p(x, -1)) << "above x = " << x;
        }
        for (int y = 0; y < 2 * n; y++)
        {
          // The left samples lie in column 0, one buffer row apart, starting below the corner.
          ASSERT_EQ(buffer[static_cast<size_t>((y + 1) * bufWidth)], expected.p(-1, y)) << "left y = " << y;
        }
      }
    }
  }
}
