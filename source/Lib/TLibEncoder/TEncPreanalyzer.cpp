#include "TEncPreanalyzer.h"

#include "TEncPic.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPicYuv.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// Sample variance of a width x height block.
double blockVariance(const Sample* block, int stride, uint32_t width, uint32_t height)
{
  uint64_t sum = 0;
  uint64_t sumSq = 0;
  for (uint32_t y = 0; y < height; y++)
  {
    const Sample* row = block + ptrdiff_t(y) * stride;
    for (uint32_t x = 0; x < width; x++)
    {
      const auto value = uint64_t(row[x]);
      sum += value;
      sumSq += value * value;
    }
  }
  const double n = double(width) * double(height);
  const double mean = double(sum) / n;
  return double(sumSq) / n - mean * mean;
}

// 1 + the smallest variance of the four quarters (top-left, top-right, bottom-left,
// bottom-right) of a width x height block; both sizes are even.
double partitionActivity(const Sample* block, int stride, uint32_t width, uint32_t height)
{
  const uint32_t halfWidth = width / 2;
  const uint32_t halfHeight = height / 2;
  const Sample* lower = block + ptrdiff_t(halfHeight) * stride;
  double minVariance = std::numeric_limits<double>::max();
  for (const Sample* quarter : {block, block + halfWidth, lower, lower + halfWidth})
  {
    minVariance = std::min(minVariance, blockVariance(quarter, stride, halfWidth, halfHeight));
  }
  return 1.0 + minVariance;
}
} // namespace

void TEncPreanalyzer::measureActivity(TEncPic* pic) const
{
  TCOM_ASSERT(pic != nullptr);
  const TComPicYuv* source = pic->getOriginalYuv();
  const auto width = uint32_t(source->getWidth(COMPONENT_Y));
  const auto height = uint32_t(source->getHeight(COMPONENT_Y));
  const int stride = source->getStride(COMPONENT_Y);
  const Sample* plane = source->getPlaneOrigin(COMPONENT_Y);

  for (uint32_t d = 0; d < pic->getMaxAQDepth(); d++)
  {
    TEncPicQPAdaptationLayer& layer = pic->getAQLayer(d);
    const uint32_t partWidth = layer.getAQPartWidth();
    const uint32_t partHeight = layer.getAQPartHeight();
    TCOM_ASSERT(layer.getNumAQParts() == layer.getNumAQPartInWidth() * layer.getNumAQPartInHeight());
    double sum = 0.0;
    uint32_t unitIdx = 0;
    for (uint32_t y = 0; y < height; y += partHeight)
    {
      const uint32_t uiCurrAQPartHeight = std::min(partHeight, height - y);
      TCOM_ASSERT((uiCurrAQPartHeight & 1) == 0);
      for (uint32_t x = 0; x < width; x += partWidth)
      {
        const uint32_t uiCurrAQPartWidth = std::min(partWidth, width - x);
        TCOM_ASSERT((uiCurrAQPartWidth & 1) == 0);
        const double activity =
            partitionActivity(plane + ptrdiff_t(y) * stride + x, stride, uiCurrAQPartWidth, uiCurrAQPartHeight);
        layer.getQPAdaptationUnit(unitIdx++).setActivity(activity);
        sum += activity;
      }
    }
    layer.setAvgActivity(sum / double(layer.getNumAQParts()));
  }
}
