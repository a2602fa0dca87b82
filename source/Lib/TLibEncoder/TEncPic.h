// A picture buffer of the encoder with adaptive QP: the picture and, per CU depth at which the
// QP may change, a grid of luma activities filled by the pre-analysis.
#pragma once

#include "TEncPicQPAdaptationLayer.h"

#include "TLibCommon/TComPic.h"

#include <cstdint>
#include <vector>

class TEncPic : public TComPic
{
public:
  TEncPic() = default;
  ~TEncPic() override = default;

  // TComPic::create, then numLayers layers; layer d has partitions of the CTU size >> d.
  void createWithAQLayers(const TComSPS& sps, const TComPPS& pps, uint32_t numLayers);
  void destroy() override;

  uint32_t getMaxAQDepth() const { return uint32_t(m_acAQLayer.size()); }
  TEncPicQPAdaptationLayer& getAQLayer(uint32_t depth);
  const TEncPicQPAdaptationLayer& getAQLayer(uint32_t depth) const;

  // QP of the CU at CU depth cuDepth whose top-left luma sample is (x, y): the slice QP moved
  // by the offset of its activity in layer min(cuDepth, layers - 1), clipped to
  // [minQp, 51] (minQp = -QpBDOffset of luma).
  int getAdaptiveQp(uint32_t cuDepth, uint32_t x, uint32_t y, int sliceQp, int maxQpAdaptationRange, int minQp) const;

private:
  std::vector<TEncPicQPAdaptationLayer> m_acAQLayer;
};
