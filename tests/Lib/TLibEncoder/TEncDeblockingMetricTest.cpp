// The blockiness metric and the deblocking parameters the picture-group encoder chooses from it,
// on hand-made luma planes checked against a direct computation with per-edge sums.
#include "support/PictureFixture.h"
#include "TLibCommon/TComDeblockKernels.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncDeblockingMetric.h"
#include "TLibEncoder/TEncGOP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TEncGOPDeblockingTestAccess
{
  static void tune(TComPic& pic, uint32_t numSliceSegments)
  {
    TEncGOP::xTuneDeblockingFromMetric(&pic, numSliceSegments);
  }
};

namespace
{
using DeblockingMetric::measureBlockiness;
using DeblockingMetric::overrideOffsetForBlockiness;

// A luma plane with a margin of 4 samples on every side (filled with a value no edge may use).
struct Plane
{
  static constexpr int MARGIN = 4;
  int width;
  int height;
  int stride;
  std::vector<Sample> samples;

  Plane(int w, int h, const std::function<int(int, int)>& value)
      : width(w), height(h), stride(w + 2 * MARGIN), samples(size_t(stride) * (h + 2 * MARGIN), Sample(-999))
  {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        at(x, y) = Sample(value(x, y));
  }
  Sample& at(int x, int y) { return samples[size_t(y + MARGIN) * stride + x + MARGIN]; }
  int get(int x, int y) const { return samples[size_t(y + MARGIN) * stride + x + MARGIN]; }
  const Sample* origin() const { return samples.data() + MARGIN * stride + MARGIN; }
};

// Every edge is measured into its own sum, the last partial one included, and only the sums of
// edges between whole blocks are used.
uint64_t referenceBlockiness(const Plane& p, uint32_t log2Size, int bitDepth, int qp)
{
  const int t = 1 << log2Size;
  const int noCol = p.width >> log2Size;
  const int noRows = p.height >> log2Size;
  std::vector<uint64_t> colSums(size_t(noCol), 0);
  std::vector<uint64_t> rowSums(size_t(noRows), 0);
  const int scale = 1 << (bitDepth - 8);
  const int beta = g_aucDeblockBeta[std::clamp(qp, 0, 51)] * scale;
  const unsigned thr1 = 2 * scale;
  const unsigned thr2 = beta >> 2;
  auto measure = [&](int p2, int p1, int p0, int q0, int q1, int q2) -> uint64_t
  {
    const unsigned a = 2 * (std::abs(p2 - 2 * p1 + p0) + std::abs(q0 - 2 * q1 + q2));
    return thr1 < a && a < thr2 ? uint64_t(std::abs(p0 - q0)) : 0;
  };
  if (t > 8)
  {
    for (int x = t, k = 0; x < p.width; x += t, k++)
      for (int y = 0; y < p.height; y++)
        colSums[k] +=
            measure(p.get(x - 3, y), p.get(x - 2, y), p.get(x - 1, y), p.get(x, y), p.get(x + 1, y), p.get(x + 2, y));
    for (int y = t, k = 0; y < p.height; y += t, k++)
      for (int x = 0; x < p.width; x++)
        rowSums[k] +=
            measure(p.get(x, y - 3), p.get(x, y - 2), p.get(x, y - 1), p.get(x, y), p.get(x, y + 1), p.get(x, y + 2));
  }
  uint64_t c = 0;
  uint64_t r = 0;
  for (int k = 0; k < noCol - 1; k++)
    c += colSums[k];
  for (int k = 0; k < noRows - 1; k++)
    r += rowSums[k];
  const uint64_t avg =
      ((c * 1024) / uint64_t(noCol - 1) / uint64_t(p.height) + (r * 1024) / uint64_t(noRows - 1) / uint64_t(p.width)) >>
      1;
  return avg >> (bitDepth - 8);
}

// A checkerboard texture of amplitude 1 (second differences of 2 on both sides of every edge)
// on blocks of size `block` whose levels differ by `step` between neighbours, at 8 bits and
// scaled to the bit depth.
std::function<int(int, int)> texturedBlocks(int block, int step, int bitDepth)
{
  return [=](int x, int y)
  {
    const int level = 100 + step * (((x / block) * 3 + (y / block) * 5) % 4);
    return (level + ((x + y) & 1)) << (bitDepth - 8);
  };
}

struct MetricCase
{
  const char* what;
  int width;
  int height;
  uint32_t log2Size;
  int bitDepth;
  int qp;
  int block; // of the picture's texture
  int step;
};

TEST(DeblockingMetricTest, MeasureMatchesTheDirectComputation)
{
  const MetricCase cases[] = {
      {"blocky, 32-sample grid", 128, 96, 5, 8, 37, 32, 3},
      {"strongly blocky", 128, 96, 5, 8, 37, 32, 20},
      {"smooth texture, no block steps", 128, 96, 5, 8, 37, 32, 0},
      {"flat picture", 128, 96, 5, 8, 37, 1 << 20, 0},
      {"blocks smaller than the grid", 96, 64, 5, 8, 37, 8, 4},
      {"16-sample grid", 80, 48, 4, 8, 30, 16, 2},
      {"width and height not multiples of the grid", 104, 72, 5, 8, 37, 32, 3},
      {"10-bit", 128, 96, 5, 10, 37, 32, 3},
      {"12-bit, partial edges", 104, 72, 5, 12, 40, 32, 2},
      {"QP below the beta table's nonzero entries", 128, 96, 5, 8, 10, 32, 3},
      {"QP past 51 clips", 128, 96, 5, 8, 60, 32, 3},
      {"8-sample grid gives 0", 64, 64, 3, 8, 37, 8, 20},
  };
  for (const MetricCase& c : cases)
  {
    const Plane plane(c.width, c.height, texturedBlocks(c.block, c.step, c.bitDepth));
    EXPECT_EQ(measureBlockiness(plane.origin(), plane.stride, c.width, c.height, c.log2Size, c.bitDepth, c.qp),
              referenceBlockiness(plane, c.log2Size, c.bitDepth, c.qp))
        << c.what;
  }
}

TEST(DeblockingMetricTest, KnownValuesOfHandMadePictures)
{
  // Steps of 3 between blocks, texture of 1: at QP 37 (beta 36, thr2 9) every edge line has
  // a = 8 and |p0 - q0| = step +- 1; four levels in a 3-5 pattern make every neighbour differ.
  const Plane blocky(128, 128, texturedBlocks(32, 3, 8));
  const uint64_t blockiness = measureBlockiness(blocky.origin(), blocky.stride, 128, 128, 5, 8, 37);
  EXPECT_GT(blockiness, 2048u);
  EXPECT_EQ(blockiness, referenceBlockiness(blocky, 5, 8, 37));

  // The same picture at 10 bits measures the same.
  const Plane blocky10(128, 128, texturedBlocks(32, 3, 10));
  EXPECT_EQ(measureBlockiness(blocky10.origin(), blocky10.stride, 128, 128, 5, 10, 37), blockiness);

  // Only the texture: |p0 - q0| = 1 on every line, 1024 in all.
  const Plane smooth(128, 128, texturedBlocks(32, 0, 8));
  EXPECT_EQ(measureBlockiness(smooth.origin(), smooth.stride, 128, 128, 5, 8, 37), 1024u);

  // At QP 30 (beta 22, thr2 5) the texture's a = 8 is too large: nothing counts.
  EXPECT_EQ(measureBlockiness(blocky.origin(), blocky.stride, 128, 128, 5, 8, 30), 0u);

  // A flat picture has a = 0 on every line.
  const Plane flat(128, 128, [](int, int) { return 512; });
  EXPECT_EQ(measureBlockiness(flat.origin(), flat.stride, 128, 128, 5, 10, 51), 0u);
}

TEST(DeblockingMetricTest, OverrideOffsetsFromBlockiness)
{
  const struct
  {
    uint64_t blockiness;
    std::optional<int> offset;
  } cases[] = {{0, std::nullopt}, {2048, std::nullopt}, {2049, 4}, {2559, 4}, {2560, 5}, {3071, 5}, {3072, 6},
               {4096, 6},         {1u << 30, 6}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(overrideOffsetForBlockiness(c.blockiness), c.offset) << c.blockiness;
  }
}

TEST(DeblockingMetricDeathTest, NeedsTwoBlocksAcrossAndDown)
{
  const Plane plane(64, 64, texturedBlocks(32, 3, 8));
  EXPECT_DEATH(measureBlockiness(plane.origin(), plane.stride, 63, 64, 5, 8, 37), "noCol > 1");
  EXPECT_DEATH(measureBlockiness(plane.origin(), plane.stride, 64, 63, 5, 8, 37), "noRows > 1");
}

// A picture with the PPS's own deblocking settings, cut into slices whose deblocking fields
// start with values nothing chooses.
struct TunedPicture
{
  PictureFixture fixture;
  explicit TunedPicture(const PictureParams& params, uint32_t log2MaxTuSize = 5)
      : fixture(makeSps(params, log2MaxTuSize), makePps(params))
  {
    fixture.splitIntoSlices({{0, false}, {2, false}, {5, false}});
    for (uint32_t s = 0; s < 3; s++)
    {
      TComSlice* slice = fixture.pic().getSlice(s);
      slice->setSliceQp(37);
      slice->setDeblockingFilterOverrideFlag(true);
      slice->setDeblockingFilterDisable(true);
      slice->setDeblockingFilterBetaOffsetDiv2(-5);
      slice->setDeblockingFilterTcOffsetDiv2(-5);
    }
  }
  static TComSPS makeSps(const PictureParams& params, uint32_t log2MaxTuSize)
  {
    TComSPS sps = makeFixtureSps(params);
    sps.setQuadtreeTULog2MaxSize(log2MaxTuSize);
    return sps;
  }
  static TComPPS makePps(const PictureParams& params)
  {
    TComPPS pps = makeFixturePps(params);
    pps.setDeblockingFilterControlPresentFlag(true);
    pps.setDeblockingFilterOverrideEnabledFlag(true);
    pps.setPPSDeblockingFilterDisabledFlag(false);
    pps.setDeblockingFilterBetaOffsetDiv2(1);
    pps.setDeblockingFilterTcOffsetDiv2(-2);
    return pps;
  }
  void fillLuma(const std::function<int(int, int)>& value)
  {
    TComPicYuv& recon = *fixture.pic().getReconstructionYuv();
    Sample* row = recon.getPlaneOrigin(COMPONENT_Y);
    for (int y = 0; y < recon.getHeight(COMPONENT_Y); y++, row += recon.getStride(COMPONENT_Y))
      for (int x = 0; x < recon.getWidth(COMPONENT_Y); x++)
        row[x] = Sample(value(x, y));
  }
};

struct Chosen
{
  bool overrideFlag;
  bool disable;
  int beta;
  int tc;
  bool operator==(const Chosen&) const = default;
};

Chosen chosenOf(const TComSlice& s)
{
  return {s.getDeblockingFilterOverrideFlag(), s.getDeblockingFilterDisable(), s.getDeblockingFilterBetaOffsetDiv2(),
          s.getDeblockingFilterTcOffsetDiv2()};
}

std::string describe(const Chosen& c)
{
  return "override " + std::to_string(c.overrideFlag) + " disable " + std::to_string(c.disable) + " beta " +
         std::to_string(c.beta) + " tc " + std::to_string(c.tc);
}

TEST(TEncGOPDeblockingTest, EverySliceSegmentGetsTheParametersOfTheMetric)
{
  const Chosen ppsSettings{false, false, 1, -2};
  const struct
  {
    const char* what;
    int width;
    int height;
    uint32_t log2MaxTu;
    int bitDepth;
    int step;
    Chosen expected;
  } cases[] = {
      {"blocky: override with offsets 6", 128, 128, 5, 8, 20, {true, false, 6, 6}},
      {"blocky at 10 bits", 128, 128, 5, 10, 20, {true, false, 6, 6}},
      {"smooth: the PPS settings", 128, 128, 5, 8, 0, ppsSettings},
      {"8-sample transforms: the PPS settings", 128, 128, 3, 8, 20, ppsSettings},
      {"one transform block across: the PPS settings", 56, 128, 5, 8, 20, ppsSettings},
      {"one transform block down: the PPS settings", 128, 56, 5, 8, 20, ppsSettings},
  };
  for (const auto& c : cases)
  {
    PictureParams params;
    params.width = c.width;
    params.height = c.height;
    params.bitDepth = c.bitDepth;
    params.ctuSize = 32;
    TunedPicture picture(params, c.log2MaxTu);
    picture.fillLuma(texturedBlocks(32, c.step, c.bitDepth));
    TEncGOPDeblockingTestAccess::tune(picture.fixture.pic(), 3);
    for (uint32_t s = 0; s < 3; s++)
    {
      const Chosen got = chosenOf(*picture.fixture.pic().getSlice(s));
      EXPECT_EQ(got, c.expected) << c.what << ", slice " << s << ": " << describe(got);
    }
  }
}

TEST(TEncGOPDeblockingTest, OffsetFollowsTheBlockinessOfTheUnfilteredLuma)
{
  // 10-bit checkerboard of amplitude 4 (a = 32 between thr1 8 and thr2 36 at QP 37) and level
  // steps of `step` across the vertical edges only: |p0 - q0| averages step on the column edges
  // and is 4 on the row edges, so the blockiness is (step + 4) x 128.
  const struct
  {
    int step;
    uint64_t blockiness;
    std::optional<int> offset;
  } cases[] = {
      {8, 1536, std::nullopt}, {12, 2048, std::nullopt}, {13, 2176, 4}, {16, 2560, 5}, {19, 2944, 5}, {30, 4352, 6}};
  for (const auto& c : cases)
  {
    PictureParams params;
    params.width = 128;
    params.height = 128;
    params.bitDepth = 10;
    params.ctuSize = 32;
    TunedPicture picture(params);
    const auto texture = [step = c.step](int x, int y) { return 400 + step * ((x / 32) % 2) + (((x + y) & 1) << 2); };
    picture.fillLuma(texture);
    ASSERT_EQ(referenceBlockiness(Plane(128, 128, texture), 5, 10, 37), c.blockiness) << c.step;
    TEncGOPDeblockingTestAccess::tune(picture.fixture.pic(), 3);
    for (uint32_t s = 0; s < 3; s++)
    {
      const Chosen got = chosenOf(*picture.fixture.pic().getSlice(s));
      const Chosen expected = c.offset ? Chosen{true, false, *c.offset, *c.offset} : Chosen{false, false, 1, -2};
      EXPECT_EQ(got, expected) << "step " << c.step << ", slice " << s << ": " << describe(got);
    }
  }
}

TEST(TEncGOPDeblockingTest, QpOfSliceZeroSetsTheThresholds)
{
  // At QP 30 the texture's second differences reach thr2 and nothing counts, whatever the
  // later slices' QP.
  PictureParams params;
  params.width = 128;
  params.height = 128;
  params.ctuSize = 32;
  TunedPicture picture(params);
  picture.fillLuma(texturedBlocks(32, 20, 8));
  picture.fixture.pic().getSlice(0)->setSliceQp(30);
  TEncGOPDeblockingTestAccess::tune(picture.fixture.pic(), 3);
  EXPECT_EQ(chosenOf(*picture.fixture.pic().getSlice(2)), (Chosen{false, false, 1, -2}));
}
} // namespace
