// Sample buffer of one coding unit or prediction block: three planes without margins whose
// stride equals their width, with copies to and from pictures and between partitions and the
// whole-block arithmetic of residual coding and bi-prediction.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>

// width x height samples between two strided blocks, and the same block set to zero. The
// widths of coding blocks run without a library call per row, which costs more than a short
// row.
void copySampleRows(const Sample* src, int srcStride, Sample* dst, int dstStride, uint32_t width, uint32_t height);
void clearSampleRows(Sample* dst, int dstStride, uint32_t width, uint32_t height);

class TComYuv
{
public:
  TComYuv() = default;
  // Releases nothing: owners call destroy first.
  virtual ~TComYuv() = default;
  TComYuv(const TComYuv&) = delete;
  TComYuv& operator=(const TComYuv&) = delete;

  // Allocates all three planes whatever the format (4:0:0 gets chroma planes of half width and
  // full height). Contents are undefined until written or cleared.
  void create(uint32_t width, uint32_t height, ChromaFormatIdc chromaFormat);
  void destroy();
  // Every sample of every present plane to 0.
  void clear();

  // Sub-block partIdx of size (width >> partDepth) x (height >> partDepth) into the picture at
  // partition absZorderIdx of CTU ctuRsAddr; partDepth 0 with partIdx 0 stores the whole block.
  void storeToPicture(TComPicYuv* pcPicYuvDst, int ctuRsAddr, int absZorderIdx, uint32_t partDepth = 0,
                      uint32_t partIdx = 0) const;
  void storeToPicture(ColourComponent compId, TComPicYuv* pcPicYuvDst, int ctuRsAddr, int absZorderIdx,
                      uint32_t partDepth = 0, uint32_t partIdx = 0) const;
  // The block of this buffer's size from the picture at that partition.
  void loadFromPicture(const TComPicYuv* pcPicYuvSrc, int ctuRsAddr, int absZorderIdx);
  void loadFromPicture(ColourComponent compId, const TComPicYuv* pcPicYuvSrc, int ctuRsAddr, int absZorderIdx);
  // This whole block into partition absPartIdx of a larger destination.
  void copyIntoPart(TComYuv* pcYuvDst, uint32_t absPartIdx) const;
  void copyIntoPart(ColourComponent compId, TComYuv* pcYuvDst, uint32_t absPartIdx) const;
  // A block of the destination's size, read at partition absPartIdx, to the destination.
  void copyPartTo(TComYuv* pcYuvDst, uint32_t absPartIdx) const;
  void copyPartTo(ColourComponent compId, TComYuv* pcYuvDst, uint32_t absPartIdx) const;
  // The region of luma size width x height at partition absPartIdx to the same partition of
  // the destination, for the valid components of comps.
  void copyPartRegion(TComYuv* pcYuvDst, uint32_t absPartIdx, uint32_t width, uint32_t height,
                      ComponentRange comps = allComponents) const;
  // width x height in samples of the component; nothing when both addresses coincide.
  void copyPartRegionComponent(ColourComponent compId, TComYuv* pcYuvDst, uint32_t absPartIdx, uint32_t width,
                               uint32_t height) const;
  // The rectangle to the same rectangle of the destination; nothing when both coincide.
  void copyComponentRect(ColourComponent compId, TComYuv* pcYuvDst, const TComRect& rect) const;
  // The same with the destination first, the order the search code uses.
  void copyComponentRect(TComYuv* pcYuvDst, ColourComponent compId, const TComRect& rect) const
  {
    copyComponentRect(compId, pcYuvDst, rect);
  }

  // Kernels of computeResidual and addResidualClipped (the plain ones until set); the table must
  // outlive this object.
  void setResidualKernels(const ResidualKernelTable& kernels) { m_residualKernels = &kernels; }
  // this = source - prediction over a size x size luma block (scaled per component), unclipped.
  void computeResidual(const TComYuv* pcYuvSrc, const TComYuv* pcYuvPred, uint32_t size);
  // this = clip(prediction + residual) to each channel kind's bit depth.
  void addResidualClipped(const TComYuv* pcYuvPred, const TComYuv* pcYuvResi, uint32_t size,
                          const int clipBitDepths[NUM_CHANNEL_TYPES]);
  // Rounded average of two 14-bit intermediate predictions, clipped to the bit depth. Every
  // component width must be even.
  void averageBiPrediction(const TComYuv* pcYuvSrc0, const TComYuv* pcYuvSrc1, uint32_t absPartIdx, uint32_t width,
                           uint32_t height, const int clipBitDepths[NUM_CHANNEL_TYPES],
                           BiAverageKernel average = plainKernelTable().interpolation.average,
                           ComponentRange comps = allComponents);
  // this = 2 x this - other at the partition, clipped to the bit depth only when clip is set.
  void removeHighFrequency(const TComYuv* pcYuvOther, uint32_t absPartIdx, uint32_t width, uint32_t height,
                           const int bitDepths[NUM_CHANNEL_TYPES], bool clip,
                           HighFrequencyKernel kernel = plainKernelTable().interpolation.removeHighFrequency);

  Sample* getPlane(ColourComponent id) { return m_planes[id]; }
  const Sample* getPlane(ColourComponent id) const { return m_planes[id]; }
  Sample* getSampleAddr(ColourComponent id, uint32_t x, uint32_t y) { return m_planes[id] + y * getStride(id) + x; }
  const Sample* getSampleAddr(ColourComponent id, uint32_t x, uint32_t y) const
  {
    return m_planes[id] + y * getStride(id) + x;
  }
  // First sample of z-order partition absPartIdx (units of the current CTU tables).
  Sample* getPartSampleAddr(ColourComponent id, uint32_t absPartIdx) { return m_planes[id] + xPartOffset(id, absPartIdx); }
  const Sample* getPartSampleAddr(ColourComponent id, uint32_t absPartIdx) const
  {
    return m_planes[id] + xPartOffset(id, absPartIdx);
  }
  // Square sub-block subBlockIdx of side subBlockWidth in raster order of such sub-blocks (twice
  // as high for 4:2:2 chroma).
  Sample* getSubBlockAddr(ColourComponent id, uint32_t subBlockIdx, uint32_t subBlockWidth)
  {
    return m_planes[id] + xSubBlockOffset(id, subBlockIdx, subBlockWidth);
  }
  const Sample* getSubBlockAddr(ColourComponent id, uint32_t subBlockIdx, uint32_t subBlockWidth) const
  {
    return m_planes[id] + xSubBlockOffset(id, subBlockIdx, subBlockWidth);
  }

  uint32_t getWidth(ColourComponent id) const { return m_width >> getComponentScaleX(id); }
  uint32_t getHeight(ColourComponent id) const { return m_height >> getComponentScaleY(id); }
  uint32_t getStride(ColourComponent id) const { return getWidth(id); }
  ChromaFormatIdc getChromaFormat() const { return m_chromaFormat; }
  uint32_t getComponentScaleX(ColourComponent id) const { return componentScaleX(id, m_chromaFormat); }
  uint32_t getComponentScaleY(ColourComponent id) const { return componentScaleY(id, m_chromaFormat); }
  uint32_t getNumberValidComponents() const { return validComponentCount(m_chromaFormat); }

private:
  // Inline: the search asks for several partition addresses per TU.
  uint32_t xPartOffset(ColourComponent id, uint32_t absPartIdx) const
  {
    TCOM_ASSERT(absPartIdx < MAX_PARTS_PER_CTU);
    const uint32_t raster = g_auiZOrderToRaster[absPartIdx];
    const uint32_t blkX = g_auiRasterToLumaPosX[raster] >> getComponentScaleX(id);
    const uint32_t blkY = g_auiRasterToLumaPosY[raster] >> getComponentScaleY(id);
    // clang-format off
    TCOM_ASSERT((blkX<getWidth(id) && blkY<getHeight(id)));
    // clang-format on
    return blkX + blkY * getStride(id);
  }
  uint32_t xSubBlockOffset(ColourComponent id, uint32_t subBlockIdx, uint32_t subBlockWidth) const;

  Sample* m_planes[MAX_NUM_COMPONENT] = {};
  uint32_t m_width = 0;  // luma samples
  uint32_t m_height = 0; // luma samples
  ChromaFormatIdc m_chromaFormat = CHROMA_400;
  const ResidualKernelTable* m_residualKernels = &plainKernelTable().residual;
};
