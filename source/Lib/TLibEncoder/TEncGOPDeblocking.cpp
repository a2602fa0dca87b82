// Deblocking parameters of a picture's slices from the blockiness of its reconstruction.
#include "TEncDeblockingMetric.h"
#include "TEncGOP.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"

#include <optional>

void TEncGOP::xTuneDeblockingFromMetric(TComPic* pic, uint32_t numSliceSegments)
{
  TCOM_ASSERT(numSliceSegments > 0 && numSliceSegments <= pic->getNumAllocatedSlice());
  const TComSPS& sps = *pic->getSlice(0)->getSPS();
  const TComPicYuv& recon = *pic->getReconstructionYuv();
  const uint32_t log2BlockSize = sps.getQuadtreeTULog2MaxSize();
  const int width = recon.getWidth(COMPONENT_Y);
  const int height = recon.getHeight(COMPONENT_Y);

  // A picture less than two maximum transform blocks across or down has no edge pair to
  // measure; it keeps the PPS settings.
  std::optional<int> offset;
  if ((width >> log2BlockSize) > 1 && (height >> log2BlockSize) > 1)
  {
    const uint64_t blockiness = DeblockingMetric::measureBlockiness(
        recon.getPlaneOrigin(COMPONENT_Y), recon.getStride(COMPONENT_Y), width, height, log2BlockSize,
        sps.getBitDepth(CHANNEL_LUMA), pic->getSlice(0)->getSliceQp());
    offset = DeblockingMetric::overrideOffsetForBlockiness(blockiness);
  }

  for (uint32_t s = 0; s < numSliceSegments; s++)
  {
    TComSlice* slice = pic->getSlice(s);
    const TComPPS& pps = *slice->getPPS();
    slice->setDeblockingFilterOverrideFlag(offset.has_value());
    slice->setDeblockingFilterDisable(offset ? false : pps.getPPSDeblockingFilterDisabledFlag());
    slice->setDeblockingFilterBetaOffsetDiv2(offset.value_or(pps.getDeblockingFilterBetaOffsetDiv2()));
    slice->setDeblockingFilterTcOffsetDiv2(offset.value_or(pps.getDeblockingFilterTcOffsetDiv2()));
  }
}
