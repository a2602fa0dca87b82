// Adaptive-QP picture buffers: the activity layers, the activity measurement against a direct
// two-pass variance computation, and the QP a CU gets from its activity.
#include "support/PictureFixture.h"

#include "TLibCommon/TComPicYuv.h"
#include "TLibEncoder/TEncPic.h"
#include "TLibEncoder/TEncPicQPAdaptationLayer.h"
#include "TLibEncoder/TEncPreanalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace
{
using SampleAt = std::function<int(int x, int y)>;

// Picture buffers release their samples and CTUs only through destroy.
struct DestroyAtExit
{
  TEncPic& pic;
  ~DestroyAtExit() { pic.destroy(); }
};

void fillLuma(TEncPic& pic, const SampleAt& sampleAt)
{
  TComPicYuv* source = pic.getOriginalYuv();
  Sample* plane = source->getPlaneOrigin(COMPONENT_Y);
  const int stride = source->getStride(COMPONENT_Y);
  for (int y = 0; y < source->getHeight(COMPONENT_Y); y++)
  {
    for (int x = 0; x < source->getWidth(COMPONENT_Y); x++)
    {
      plane[y * stride + x] = Sample(sampleAt(x, y));
    }
  }
}

uint32_t noise(int x, int y)
{
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// Texture whose strength changes every 12 x 10 samples (so the quarters of a partition
// differ), with a flat patch, up to maxValue.
SampleAt texture(int maxValue)
{
  return [maxValue](int x, int y)
  {
    if (x >= 40 && x < 90 && y >= 20 && y < 60)
    {
      return maxValue / 3;
    }
    const int amplitude = 1 + int(noise(x / 12, y / 10) % uint32_t(maxValue / 2));
    return maxValue / 4 + int(noise(x, y) % uint32_t(amplitude));
  };
}

// 1 + the smallest quarter variance of the block at (x0, y0), each variance computed with the
// mean first.
double directActivity(const SampleAt& sampleAt, int x0, int y0, int width, int height)
{
  long double minVariance = std::numeric_limits<long double>::max();
  for (int q = 0; q < 4; q++)
  {
    const int qx = x0 + (q % 2) * width / 2;
    const int qy = y0 + (q / 2) * height / 2;
    const long double n = (long double)(width / 2) * (height / 2);
    long double mean = 0;
    for (int y = qy; y < qy + height / 2; y++)
      for (int x = qx; x < qx + width / 2; x++)
        mean += sampleAt(x, y);
    mean /= n;
    long double variance = 0;
    for (int y = qy; y < qy + height / 2; y++)
      for (int x = qx; x < qx + width / 2; x++)
        variance += (sampleAt(x, y) - mean) * (sampleAt(x, y) - mean);
    minVariance = std::min(minVariance, variance / n);
  }
  return double(1.0L + minVariance);
}

struct GeometryCase
{
  int width;
  int height;
  uint32_t ctuSize;
  uint32_t layers;
  int bitDepth;
};

std::string describe(const GeometryCase& c)
{
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " ctu " + std::to_string(c.ctuSize) + ", " +
         std::to_string(c.layers) + " layers, " + std::to_string(c.bitDepth) + " bit";
}
} // namespace

TEST(TEncPicTest, ActivityOfEveryLayerMatchesDirectComputationIncludingEdgePartitions)
{
  const GeometryCase cases[] = {
      {416, 240, 64, 3, 8},  // a bottom row of 64x48 partitions at depth 0
      {202, 134, 64, 4, 10}, // narrower last column and row at every depth, down to 2x6 at 8x8
      {136, 72, 32, 1, 8},   // one layer only
  };
  for (const GeometryCase& c : cases)
  {
    PictureParams params;
    params.width = c.width;
    params.height = c.height;
    params.ctuSize = c.ctuSize;
    params.totalDepth = c.ctuSize == 64 ? 4 : 3;
    params.bitDepth = c.bitDepth;
    PictureFixture fixture(params);
    TEncPic pic;
    const DestroyAtExit release{pic};
    pic.createWithAQLayers(fixture.sps(), fixture.pps(), c.layers);
    const SampleAt sampleAt = texture((1 << c.bitDepth) - 1);
    fillLuma(pic, sampleAt);

    TEncPreanalyzer().measureActivity(&pic);

    ASSERT_EQ(pic.getMaxAQDepth(), c.layers) << describe(c);
    for (uint32_t d = 0; d < c.layers; d++)
    {
      const TEncPicQPAdaptationLayer& layer = pic.getAQLayer(d);
      const int partWidth = int(c.ctuSize >> d);
      const int partHeight = int(c.ctuSize >> d);
      ASSERT_EQ(layer.getAQPartWidth(), uint32_t(partWidth)) << describe(c);
      ASSERT_EQ(layer.getAQPartHeight(), uint32_t(partHeight)) << describe(c);
      ASSERT_EQ(layer.getNumAQPartInWidth(), uint32_t((c.width + partWidth - 1) / partWidth)) << describe(c);
      ASSERT_EQ(layer.getNumAQPartInHeight(), uint32_t((c.height + partHeight - 1) / partHeight)) << describe(c);
      ASSERT_EQ(layer.getNumAQParts(), layer.getNumAQPartInWidth() * layer.getNumAQPartInHeight()) << describe(c);

      double sum = 0;
      uint32_t idx = 0;
      for (int y = 0; y < c.height; y += partHeight)
      {
        for (int x = 0; x < c.width; x += partWidth)
        {
          const double expected =
              directActivity(sampleAt, x, y, std::min(partWidth, c.width - x), std::min(partHeight, c.height - y));
          EXPECT_NEAR(layer.getQPAdaptationUnit(idx).getActivity(), expected, 1e-9 * expected)
              << describe(c) << ", depth " << d << ", partition at " << x << "," << y;
          EXPECT_EQ(&layer.getQPAdaptationUnitAt(
                        uint32_t(x + partWidth - 1 < c.width ? x + partWidth - 1 : c.width - 1), uint32_t(y)),
                    &layer.getQPAdaptationUnit(idx))
              << describe(c) << ", depth " << d;
          sum += expected;
          idx++;
        }
      }
      EXPECT_NEAR(layer.getAvgActivity(), sum / idx, 1e-9 * sum / idx) << describe(c) << ", depth " << d;
    }
  }
}

TEST(TEncPicTest, OneFlatQuarterMakesTheActivityOneAndNewContentOverwritesTheLayers)
{
  PictureParams params;
  params.width = 64;
  params.height = 64;
  PictureFixture fixture(params);
  TEncPic pic;
  const DestroyAtExit release{pic};
  pic.createWithAQLayers(fixture.sps(), fixture.pps(), 2);
  const SampleAt busy = texture(255);
  for (int flatQuarter = 0; flatQuarter < 4; flatQuarter++)
  {
    fillLuma(pic, busy);
    TEncPreanalyzer().measureActivity(&pic);
    ASSERT_GT(pic.getAQLayer(0).getQPAdaptationUnit(0).getActivity(), 2.0);

    fillLuma(pic, [&busy, flatQuarter](int x, int y)
             { return (x >= 32) == (flatQuarter % 2 == 1) && (y >= 32) == (flatQuarter >= 2) ? 77 : busy(x, y); });
    TEncPreanalyzer().measureActivity(&pic);
    EXPECT_EQ(pic.getAQLayer(0).getQPAdaptationUnit(0).getActivity(), 1.0) << "flat quarter " << flatQuarter;
    EXPECT_EQ(pic.getAQLayer(0).getAvgActivity(), 1.0) << "flat quarter " << flatQuarter;
    // The flat 32x32 block is flat in all its quarters one layer down.
    EXPECT_EQ(pic.getAQLayer(1).getQPAdaptationUnit(uint32_t(flatQuarter)).getActivity(), 1.0);
  }

  fillLuma(pic, [](int, int) { return 200; });
  TEncPreanalyzer().measureActivity(&pic);
  for (uint32_t d = 0; d < 2; d++)
  {
    for (uint32_t i = 0; i < pic.getAQLayer(d).getNumAQParts(); i++)
    {
      EXPECT_EQ(pic.getAQLayer(d).getQPAdaptationUnit(i).getActivity(), 1.0);
    }
    EXPECT_EQ(pic.getAQLayer(d).getAvgActivity(), 1.0);
  }
}

TEST(TEncPicTest, DestroyReleasesTheLayersAndTheBufferCanBeCreatedAgain)
{
  PictureParams params;
  params.width = 128;
  params.height = 64;
  PictureFixture fixture(params);
  TEncPic pic;
  const DestroyAtExit release{pic};
  pic.createWithAQLayers(fixture.sps(), fixture.pps(), 3);
  pic.destroy();
  EXPECT_EQ(pic.getMaxAQDepth(), 0u);
  EXPECT_EQ(pic.getOriginalYuv(), nullptr);

  pic.createWithAQLayers(fixture.sps(), fixture.pps(), 1);
  ASSERT_EQ(pic.getMaxAQDepth(), 1u);
  EXPECT_EQ(pic.getAQLayer(0).getNumAQParts(), 2u);
  EXPECT_EQ(pic.getAQLayer(0).getQPAdaptationUnit(1).getActivity(), 0.0);
  // Destroyed through the base, as the encoder top's picture list does.
  TComPic* asBase = &pic;
  asBase->destroy();
  EXPECT_EQ(pic.getMaxAQDepth(), 0u);
}

TEST(TEncPicTest, QpOffsetFollowsTheActivityRatioWithinTheRange)
{
  // 2^(1/12): six times its log2 is exactly one half, which rounds down.
  const double halfStep = std::pow(2.0, 1.0 / 12.0);
  struct OffsetCase
  {
    double activity;
    double average;
    int range;
    int expected;
  };
  const OffsetCase cases[] = {
      {57.0, 57.0, 6, 0},
      {1.0, 1.0, 12, 0},
      {1e12, 1.0, 6, 6},   // far above average: the whole range
      {1.0, 1e12, 6, -6},  // far below
      {1e12, 1.0, 12, 12}, // the range scales the limit
      {1.0, 1e12, 3, -3},
      {4.0, 1.0, 6, 4},  // n = 1.5: 6 log2 = 3.51
      {1.0, 4.0, 6, -4}, // n = 2/3: -3.51 rounds to -4
      {2.0, 1.0, 12, 4}, // s = 4: n = 1.5
      {(2.0 * halfStep - 1.0) / (2.0 - halfStep), 1.0, 6, 0},
  };
  for (const OffsetCase& c : cases)
  {
    TEncPicQPAdaptationLayer layer;
    layer.setAvgActivity(c.average);
    EXPECT_EQ(layer.getQpOffset(c.activity, c.range), c.expected)
        << "activity " << c.activity << ", average " << c.average << ", range " << c.range;
  }
}

TEST(TEncPicTest, CuQpUsesTheUnitAtItsCornerInTheLayerOfItsDepthAndIsClipped)
{
  PictureParams params;
  params.width = 202;
  params.height = 134;
  PictureFixture fixture(params);
  TEncPic pic;
  const DestroyAtExit release{pic};
  pic.createWithAQLayers(fixture.sps(), fixture.pps(), 2);
  // Layer 0: 4 x 3 units of 64x64, average 1, the bottom-right (partial) unit very busy.
  TEncPicQPAdaptationLayer& layer0 = pic.getAQLayer(0);
  for (uint32_t i = 0; i < layer0.getNumAQParts(); i++)
    layer0.getQPAdaptationUnit(i).setActivity(1.0);
  layer0.getQPAdaptationUnit(11).setActivity(1e12);
  layer0.setAvgActivity(1.0);
  // Layer 1: 7 x 5 units of 32x32, average 4, the bottom-right unit flat.
  TEncPicQPAdaptationLayer& layer1 = pic.getAQLayer(1);
  for (uint32_t i = 0; i < layer1.getNumAQParts(); i++)
    layer1.getQPAdaptationUnit(i).setActivity(4.0);
  layer1.getQPAdaptationUnit(34).setActivity(1.0);
  layer1.setAvgActivity(4.0);

  struct QpCase
  {
    uint32_t cuDepth;
    uint32_t x;
    uint32_t y;
    int sliceQp;
    int minQp;
    int expected;
  };
  const QpCase cases[] = {
      {0, 0, 0, 32, 0, 32},         {0, 192, 128, 32, 0, 38}, {0, 192, 128, 50, 0, 51}, // clipped at 51
      {1, 192, 128, 32, 0, 28},                                                         // layer 1's own unit
      {1, 160, 128, 32, 0, 32},                                                         // its left neighbour is average
      {3, 200, 132, 32, 0, 28},                                                         // deeper CUs use the last layer
      {2, 176, 96, 32, 0, 32},                                                          // inside unit (5, 3) of layer 1
      {1, 192, 128, -10, -12, -12},                                                     // clipped at -QpBDOffset
      {1, 192, 128, 2, 0, 0},
  };
  for (const QpCase& c : cases)
  {
    EXPECT_EQ(pic.getAdaptiveQp(c.cuDepth, c.x, c.y, c.sliceQp, 6, c.minQp), c.expected)
        << "depth " << c.cuDepth << " at " << c.x << "," << c.y << ", slice QP " << c.sliceQp;
  }
}
