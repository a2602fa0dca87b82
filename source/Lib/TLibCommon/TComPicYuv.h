// Samples of one whole picture: up to three planes, each inside a margin so that motion
// compensation and the in-loop filters may read outside the picture without bounds checks,
// and the offset tables that turn a CTU address and a z-order partition into a sample address.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TypeDef.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t SAMPLE_BUFFER_ALIGNMENT = 32; // bytes
// Every plane gets this many luma samples of margin on each side beyond the requested margin.
constexpr int PICTURE_EXTRA_MARGIN = 16;

// 32-byte aligned sample storage, released with freeAlignedSamples.
Sample* allocateAlignedSamples(size_t count);
void freeAlignedSamples(Sample* samples);

class TComPicYuv
{
public:
  TComPicYuv() = default;
  // Releases nothing: owners call destroy first.
  virtual ~TComPicYuv() = default;
  TComPicYuv(const TComPicYuv&) = delete;
  TComPicYuv& operator=(const TComPicYuv&) = delete;

  // Planes with margins of the CTU size + 16 luma samples, and the CTU and sub-unit offset
  // tables for a CTU split maxDepth times. Plane contents are undefined until written.
  void create(int width, int height, ChromaFormatIdc chromaFormat, int maxCuWidth, int maxCuHeight, int maxDepth);
  // Planes only, with margins of (useMargin ? margin : 0) + 16 luma samples and no offset
  // tables. Planes of an earlier allocation are released first.
  void allocatePlanes(int width, int height, ChromaFormatIdc chromaFormat, bool useMargin = false, int marginWidth = 0,
                      int marginHeight = 0);
  // Safe to call twice.
  void destroy();

  // Copies every valid plane into a buffer of the same format and size; the destination keeps
  // its own margins and tables.
  void copyPlanesTo(TComPicYuv* pcPicYuvDst) const;
  // Fills the margins by repeating the edge samples, once until the border-extended flag is
  // cleared.
  void extendBorders();
  // Debugging output of the visible area to a raw file: 16-bit little-endian samples when a
  // bit depth exceeds 8 (unless forceTo8Bit), else one byte per sample.
  void dump(const std::string& fileName, const int bitDepths[NUM_CHANNEL_TYPES], bool append = false,
            bool forceTo8Bit = false) const;

  bool isBorderExtended() const { return m_borderExtended; }
  void setBorderExtended(bool extended) { m_borderExtended = extended; }

  int getWidth(ColourComponent id) const { return m_picWidth >> getComponentScaleX(id); }
  int getHeight(ColourComponent id) const { return m_picHeight >> getComponentScaleY(id); }
  int getStride(ColourComponent id) const { return (m_picWidth + 2 * m_marginX) >> getComponentScaleX(id); }
  int getPaddedHeight(ColourComponent id) const { return (m_picHeight + 2 * m_marginY) >> getComponentScaleY(id); }
  int getHorizontalMargin(ColourComponent id) const { return m_marginX >> getComponentScaleX(id); }
  int getVerticalMargin(ColourComponent id) const { return m_marginY >> getComponentScaleY(id); }
  ChromaFormatIdc getChromaFormat() const { return m_chromaFormatIDC; }
  uint32_t getComponentScaleX(ColourComponent id) const { return componentScaleX(id, m_chromaFormatIDC); }
  uint32_t getComponentScaleY(ColourComponent id) const { return componentScaleY(id, m_chromaFormatIDC); }
  uint32_t getNumberValidComponents() const { return validComponentCount(m_chromaFormatIDC); }

  Sample* planeBuffer(ColourComponent id) { return m_planeBuffer[id]; }
  const Sample* planeBuffer(ColourComponent id) const { return m_planeBuffer[id]; }
  // Sample (0, 0) of the plane, inside the margin.
  Sample* getPlaneOrigin(ColourComponent id) { return m_planeOrigin[id]; }
  const Sample* getPlaneOrigin(ColourComponent id) const { return m_planeOrigin[id]; }
  // Top-left sample of the CTU with raster address ctuRsAddr.
  Sample* getCtuOrigin(ColourComponent id, int ctuRsAddr) { return m_planeOrigin[id] + xCtuOffset(id, ctuRsAddr); }
  const Sample* getCtuOrigin(ColourComponent id, int ctuRsAddr) const
  {
    return m_planeOrigin[id] + xCtuOffset(id, ctuRsAddr);
  }
  // Top-left sample of partition absZorderIdx (z-order) of that CTU.
  Sample* getPartOrigin(ColourComponent id, int ctuRsAddr, int absZorderIdx)
  {
    return m_planeOrigin[id] + xCtuOffset(id, ctuRsAddr) + xSubUnitOffset(id, absZorderIdx);
  }
  const Sample* getPartOrigin(ColourComponent id, int ctuRsAddr, int absZorderIdx) const
  {
    return m_planeOrigin[id] + xCtuOffset(id, ctuRsAddr) + xSubUnitOffset(id, absZorderIdx);
  }

private:
  int xCtuOffset(ColourComponent id, int ctuRsAddr) const { return m_ctuOffsetInBuffer[toChannelKind(id)][ctuRsAddr]; }
  int xSubUnitOffset(ColourComponent id, int absZorderIdx) const
  {
    return m_subUnitOffsetInBuffer[toChannelKind(id)][g_auiZOrderToRaster[absZorderIdx]];
  }

  Sample* m_planeBuffer[MAX_NUM_COMPONENT] = {};
  Sample* m_planeOrigin[MAX_NUM_COMPONENT] = {};
  int m_picWidth = 0;  // luma samples
  int m_picHeight = 0; // luma samples
  ChromaFormatIdc m_chromaFormatIDC = CHROMA_400;
  // Per channel kind: offset from the plane origin of every CTU (CTU raster order), and from
  // the CTU's top-left sample of every partition unit (unit raster order).
  std::vector<int> m_ctuOffsetInBuffer[NUM_CHANNEL_TYPES];
  std::vector<int> m_subUnitOffsetInBuffer[NUM_CHANNEL_TYPES];
  int m_marginX = 0; // luma samples
  int m_marginY = 0; // luma samples
  bool m_borderExtended = false;
};
