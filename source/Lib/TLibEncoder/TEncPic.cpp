/*
 * Allocates a picture together with its activity grids and turns the position and depth of a CU
 * into a QP, which needs createWithAQLayers to have run and the activities and layer averages to
 * be filled in.
 */
#include "TEncPic.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComSPS.h"

#include <algorithm>

void TEncPic::createWithAQLayers(const TComSPS& sps, const TComPPS& pps, uint32_t numLayers)
{
  TComPic::create(sps, pps);
  m_acAQLayer.assign(numLayers, TEncPicQPAdaptationLayer());
  const auto width = uint32_t(sps.getPicWidthInLumaSamples());
  const auto height = uint32_t(sps.getPicHeightInLumaSamples());
  for (uint32_t d = 0; d < numLayers; d++)
  {
    m_acAQLayer[d].allocateUnits(width, height, sps.getMaxCUWidth() >> d, sps.getMaxCUHeight() >> d);
  }
}

void TEncPic::destroy()
{
  m_acAQLayer.clear();
  TComPic::destroy();
}

TEncPicQPAdaptationLayer& TEncPic::getAQLayer(uint32_t depth)
{
  TCOM_ASSERT(depth < m_acAQLayer.size());
  return m_acAQLayer[depth];
}

const TEncPicQPAdaptationLayer& TEncPic::getAQLayer(uint32_t depth) const
{
  TCOM_ASSERT(depth < m_acAQLayer.size());
  return m_acAQLayer[depth];
}

int TEncPic::getAdaptiveQp(uint32_t cuDepth, uint32_t x, uint32_t y, int sliceQp, int maxQpAdaptationRange,
                           int minQp) const
{
  // Must precede the next line: with no layers, getMaxAQDepth() - 1 would wrap to the largest
  // unsigned value. With 2 layers, a CU at depth 3 reads layer 1.
  TCOM_ASSERT(!m_acAQLayer.empty());
  const TEncPicQPAdaptationLayer& layer = getAQLayer(std::min(cuDepth, getMaxAQDepth() - 1));
  const double activity = layer.getQPAdaptationUnitAt(x, y).getActivity();
  return Clip3(minQp, 51, sliceQp + layer.getQpOffset(activity, maxQpAdaptationRange));
}
