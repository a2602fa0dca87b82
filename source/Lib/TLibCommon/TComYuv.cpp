/*
 * Moves and combines rectangular sample blocks, plane by plane, between block buffers and
 * pictures. The multi-component methods loop over the valid components and scale luma sizes to
 * each one, then hand the work to copySampleRows or to a kernel from a table or an argument.
 * Addresses come from z-order partitions, raster sub-blocks or plain coordinates, and these index
 * kinds are not interchangeable. A buffer must be created before use, since create sets the
 * dimensions from which sizes, strides and offsets are derived.
 */
#include "TLibCommon/TComYuv.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
// Calls rowBytes(bytes) with the byte count of a row, a compile-time constant when width is one
// of WIDTHS, so that the copies of a row become inline moves.
template <uint32_t... WIDTHS, typename RowBytes> inline void withRowBytes(uint32_t width, RowBytes rowBytes)
{
  // The fold stops at the first matching width, and the comma operator turns the void call into
  // true, so rowBytes runs once at most here. For width 16 the tests for 4 and 8 fail, the one for
  // 16 makes the call, and 32 is not tested.
  const bool fixed =
      ((width == WIDTHS && (rowBytes(std::integral_constant<size_t, WIDTHS * sizeof(Sample)>()), true)) || ...);
  // Other widths, such as 12 or 64, take the byte count at run time.
  if (!fixed)
  {
    rowBytes(width * sizeof(Sample));
  }
}

// Largest value of the component's bit depth: 1023 for 10 bits.
int maxSampleValue(const int bitDepths[NUM_CHANNEL_TYPES], ColourComponent id)
{
  return (1 << bitDepths[toChannelKind(id)]) - 1;
}
} // namespace

// Strides and width count samples, not bytes. Source and destination rows must not overlap,
// because they are copied with memcpy.
void copySampleRows(const Sample* src, int srcStride, Sample* dst, int dstStride, uint32_t width, uint32_t height)
{
  withRowBytes<4, 8, 16, 32>(width,
                             [=](auto bytes)
                             {
                               // The lambda's captures are const copies, so the moving pointers
                               // have to be locals.
                               const Sample* from = src;
                               Sample* to = dst;
                               for (uint32_t y = 0; y < height; y++, from += srcStride, to += dstStride)
                               {
                                 std::memcpy(to, from, bytes);
                               }
                             });
}

// Samples between width and the stride are left untouched, so a block inside a larger buffer can
// be cleared alone.
void clearSampleRows(Sample* dst, int dstStride, uint32_t width, uint32_t height)
{
  withRowBytes<4, 8, 16, 32>(width,
                             [=](auto bytes)
                             {
                               Sample* to = dst;
                               for (uint32_t y = 0; y < height; y++, to += dstStride)
                               {
                                 std::memset(to, 0, bytes);
                               }
                             });
}

void TComYuv::create(uint32_t width, uint32_t height, ChromaFormatIdc chromaFormat)
{
  // Frees earlier planes first, so create may be called again with another size or format.
  destroy();
  // Size and format must be set before the loop, since getWidth and getHeight compute the plane
  // sizes from them.
  m_width = width;
  m_height = height;
  m_chromaFormat = chromaFormat;
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    // The cast makes the product a size_t instead of a 32-bit value.
    m_planes[comp] = allocateAlignedSamples(static_cast<size_t>(getWidth(id)) * getHeight(id));
  }
}

void TComYuv::destroy()
{
  for (Sample*& plane : m_planes)
  {
    freeAlignedSamples(plane);
    // A null plane is what clear tests for. Dimensions and format survive destroy, so they do not
    // show whether planes exist.
    plane = nullptr;
  }
}

void TComYuv::clear()
{
  // Visits the allocated planes, not just the valid components, so the chroma planes of a 4:0:0
  // buffer are zeroed too.
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    if (m_planes[comp] != nullptr)
    {
      // One run covers the plane because the stride equals the width, with no gaps between rows.
      std::fill_n(m_planes[comp], static_cast<size_t>(getWidth(id)) * getHeight(id), Sample(0));
    }
  }
}

// Works by laying the sub-blocks side by side and wrapping at the plane width, which must be a
// multiple of subBlockWidth. For width 64, side 16 and index 5, start is 80, x is 16 and rowStart
// is 64, giving 16 + 64 * 16 = 1040: column 16 of row 16.
uint32_t TComYuv::xSubBlockOffset(ColourComponent id, uint32_t subBlockIdx, uint32_t subBlockWidth) const
{
  const uint32_t start = subBlockIdx * subBlockWidth;
  const uint32_t x = start % getWidth(id);
  uint32_t rowStart = start - x;
  if (isChromaComponent(id) && m_chromaFormat == CHROMA_422)
  {
    // For a chroma plane 32 wide with side 16, index 2 starts the second row of sub-blocks.
    // Doubling 32 to 64 gives offset 1024, which is row 32 rather than row 16.
    rowStart *= 2; // 4:2:2 chroma sub-blocks are twice as high as wide
  }
  return x + rowStart * subBlockWidth;
}

void TComYuv::storeToPicture(TComPicYuv* pcPicYuvDst, int ctuRsAddr, int absZorderIdx, uint32_t partDepth,
                             uint32_t partIdx) const
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    storeToPicture(static_cast<ColourComponent>(comp), pcPicYuvDst, ctuRsAddr, absZorderIdx, partDepth, partIdx);
  }
}

// Two index kinds meet here: partIdx counts sub-blocks of this buffer in raster order, while
// absZorderIdx is a z-order position in the CTU. For a 64 x 64 luma plane, partDepth 1 and partIdx
// 3 store the 32 x 32 block at (32, 32).
void TComYuv::storeToPicture(ColourComponent compId, TComPicYuv* pcPicYuvDst, int ctuRsAddr, int absZorderIdx,
                             uint32_t partDepth, uint32_t partIdx) const
{
  const uint32_t width = getWidth(compId) >> partDepth;
  const uint32_t height = getHeight(compId) >> partDepth;
  copySampleRows(getSubBlockAddr(compId, partIdx, width), getStride(compId),
           pcPicYuvDst->getPartOrigin(compId, ctuRsAddr, absZorderIdx), pcPicYuvDst->getStride(compId), width, height);
}

void TComYuv::loadFromPicture(const TComPicYuv* pcPicYuvSrc, int ctuRsAddr, int absZorderIdx)
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    loadFromPicture(static_cast<ColourComponent>(comp), pcPicYuvSrc, ctuRsAddr, absZorderIdx);
  }
}

// Fills the whole plane, so this buffer's size alone decides how much is read from the picture.
void TComYuv::loadFromPicture(ColourComponent compId, const TComPicYuv* pcPicYuvSrc, int ctuRsAddr, int absZorderIdx)
{
  copySampleRows(pcPicYuvSrc->getPartOrigin(compId, ctuRsAddr, absZorderIdx), pcPicYuvSrc->getStride(compId),
           m_planes[compId], getStride(compId), getWidth(compId), getHeight(compId));
}

void TComYuv::copyIntoPart(TComYuv* pcYuvDst, uint32_t absPartIdx) const
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    copyIntoPart(static_cast<ColourComponent>(comp), pcYuvDst, absPartIdx);
  }
}

// This buffer's size sets the extent, and the partition is located in the destination, which must
// have room for the block from there on.
void TComYuv::copyIntoPart(ColourComponent compId, TComYuv* pcYuvDst, uint32_t absPartIdx) const
{
  copySampleRows(m_planes[compId], getStride(compId), pcYuvDst->getPartSampleAddr(compId, absPartIdx),
           pcYuvDst->getStride(compId), getWidth(compId), getHeight(compId));
}

void TComYuv::copyPartTo(TComYuv* pcYuvDst, uint32_t absPartIdx) const
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    copyPartTo(static_cast<ColourComponent>(comp), pcYuvDst, absPartIdx);
  }
}

// The reverse of copyIntoPart: the partition is located in this buffer, and the destination's size
// sets the extent.
void TComYuv::copyPartTo(ColourComponent compId, TComYuv* pcYuvDst, uint32_t absPartIdx) const
{
  copySampleRows(getPartSampleAddr(compId, absPartIdx), getStride(compId), pcYuvDst->getPlane(compId),
           pcYuvDst->getStride(compId), pcYuvDst->getWidth(compId), pcYuvDst->getHeight(compId));
}

void TComYuv::copyPartRegion(TComYuv* pcYuvDst, uint32_t absPartIdx, uint32_t width, uint32_t height,
                             ComponentRange comps) const
{
  for (uint32_t comp = comps.first; comp < comps.endWithin(getNumberValidComponents()); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    // Only the size is scaled here; the partition index stays the same, as the address lookup
    // scales positions per component.
    copyPartRegionComponent(id, pcYuvDst, absPartIdx, width >> getComponentScaleX(id),
                            height >> getComponentScaleY(id));
  }
}

void TComYuv::copyPartRegionComponent(ColourComponent compId, TComYuv* pcYuvDst, uint32_t absPartIdx, uint32_t width,
                                      uint32_t height) const
{
  const Sample* src = getPartSampleAddr(compId, absPartIdx);
  Sample* dst = pcYuvDst->getPartSampleAddr(compId, absPartIdx);
  // Equal addresses mean that the buffer is being copied onto itself, where memcpy would get
  // overlapping ranges.
  if (src == dst)
  {
    return;
  }
  copySampleRows(src, getStride(compId), dst, pcYuvDst->getStride(compId), width, height);
}

// The rectangle is in samples of the given component and is not scaled, so chroma callers pass
// chroma coordinates.
void TComYuv::copyComponentRect(ColourComponent compId, TComYuv* pcYuvDst, const TComRect& rect) const
{
  const Sample* src = getSampleAddr(compId, rect.x0, rect.y0);
  Sample* dst = pcYuvDst->getSampleAddr(compId, rect.x0, rect.y0);
  if (src == dst)
  {
    return;
  }
  copySampleRows(src, getStride(compId), dst, pcYuvDst->getStride(compId), rect.width, rect.height);
}

// Works from the plane origins, so the block is the top-left size x size area of the three
// buffers. Differences can be negative and are stored as they are, for addResidualClipped to add
// back.
void TComYuv::computeResidual(const TComYuv* pcYuvSrc, const TComYuv* pcYuvPred, uint32_t size)
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    m_residualKernels->subtract(pcYuvSrc->getPlane(id), int(pcYuvSrc->getStride(id)), pcYuvPred->getPlane(id),
                                int(pcYuvPred->getStride(id)), m_planes[id], int(getStride(id)),
                                int(size >> getComponentScaleX(id)), int(size >> getComponentScaleY(id)));
  }
}

void TComYuv::addResidualClipped(const TComYuv* pcYuvPred, const TComYuv* pcYuvResi, uint32_t size,
                                 const int clipBitDepths[NUM_CHANNEL_TYPES])
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    // The upper limit comes from the component's channel kind, as luma and chroma may differ in
    // bit depth.
    m_residualKernels->addClip(pcYuvPred->getPlane(id), int(pcYuvPred->getStride(id)), pcYuvResi->getPlane(id),
                               int(pcYuvResi->getStride(id)), m_planes[id], int(getStride(id)),
                               int(size >> getComponentScaleX(id)), int(size >> getComponentScaleY(id)),
                               maxSampleValue(clipBitDepths, id));
  }
}

// Both sources and this buffer are addressed at the same partition, each with its own stride, so
// their sizes may differ.
void TComYuv::averageBiPrediction(const TComYuv* pcYuvSrc0, const TComYuv* pcYuvSrc1, uint32_t absPartIdx,
                                  uint32_t width, uint32_t height, const int clipBitDepths[NUM_CHANNEL_TYPES],
                                  BiAverageKernel average, ComponentRange comps)
{
  for (uint32_t comp = comps.first; comp < comps.endWithin(getNumberValidComponents()); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    const uint32_t compWidth = width >> getComponentScaleX(id);
    const uint32_t compHeight = height >> getComponentScaleY(id);
    // Tested after scaling: a luma width of 2 passes for luma but fails for 4:2:0 chroma, where it
    // becomes 1.
    if ((compWidth & 1) != 0)
    {
      TCOM_ASSERT(0); // prediction blocks have even widths in every component
    }
    average(pcYuvSrc0->getPartSampleAddr(id, absPartIdx), int(pcYuvSrc0->getStride(id)),
            pcYuvSrc1->getPartSampleAddr(id, absPartIdx), int(pcYuvSrc1->getStride(id)),
            getPartSampleAddr(id, absPartIdx), int(getStride(id)), int(compWidth), int(compHeight),
            clipBitDepths[toChannelKind(id)]);
  }
}

// Updates this buffer in place and only reads the other one. A sample of 100 against 90 becomes 2
// * 100 - 90 = 110. Without clip the result may leave the sample range, so later steps must accept
// such values. There is no component range: the valid components are all processed.
void TComYuv::removeHighFrequency(const TComYuv* pcYuvOther, uint32_t absPartIdx, uint32_t width, uint32_t height,
                                  const int bitDepths[NUM_CHANNEL_TYPES], bool clip, HighFrequencyKernel kernel)
{
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    kernel(pcYuvOther->getPartSampleAddr(id, absPartIdx), int(pcYuvOther->getStride(id)),
           getPartSampleAddr(id, absPartIdx), int(getStride(id)), int(width >> getComponentScaleX(id)),
           int(height >> getComponentScaleY(id)), bitDepths[toChannelKind(id)], clip);
  }
}
