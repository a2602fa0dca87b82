/*
 * Allocates the planes of a picture inside margins, builds the offset tables for CTU and partition
 * addressing, and copies, pads and dumps the samples. The size, format and margin fields are set
 * first, because the strides, plane sizes and offsets are all computed from them. The
 * border-extended flag links writing to padding: extendBorders does nothing while it is set, so
 * code that changes samples has to clear it before the margins are refreshed. The planes are raw
 * memory that must be released through destroy.
 */
#include "TLibCommon/TComPicYuv.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

// The size is rounded up to whole alignment units, so 200 bytes become 224. A count of 0 still
// requests one unit of 32 bytes.
Sample* allocateAlignedSamples(size_t count)
{
  const size_t bytes = count * sizeof(Sample);
  // std::aligned_alloc wants a size that is a multiple of the alignment.
  const size_t rounded = (bytes + SAMPLE_BUFFER_ALIGNMENT - 1) / SAMPLE_BUFFER_ALIGNMENT * SAMPLE_BUFFER_ALIGNMENT;
  return static_cast<Sample*>(std::aligned_alloc(SAMPLE_BUFFER_ALIGNMENT, std::max(rounded, SAMPLE_BUFFER_ALIGNMENT)));
}

// Accepts null, which lets destroy pass over planes the chroma format does not use.
void freeAlignedSamples(Sample* samples)
{
  std::free(samples);
}

void TComPicYuv::allocatePlanes(int width, int height, ChromaFormatIdc chromaFormat, bool useMargin, int marginWidth,
                                int marginHeight)
{
  destroy();
  m_picWidth = width;
  m_picHeight = height;
  m_chromaFormatIDC = chromaFormat;
  // Fresh planes have unwritten margins, so an earlier extension no longer counts.
  m_borderExtended = false;
  m_marginX = (useMargin ? marginWidth : 0) + PICTURE_EXTRA_MARGIN;
  m_marginY = (useMargin ? marginHeight : 0) + PICTURE_EXTRA_MARGIN;

  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    const size_t samples = static_cast<size_t>(getStride(id)) * getPaddedHeight(id);
    m_planeBuffer[id] = allocateAlignedSamples(samples);
    // The origin lies past the top margin rows and the left margin, so negative coordinates down
    // to the margin size stay inside the buffer. A margin of 64 + 16 = 80 luma samples becomes 40
    // for chroma in 4:2:0.
    m_planeOrigin[id] = m_planeBuffer[id] + getVerticalMargin(id) * getStride(id) + getHorizontalMargin(id);
  }
}

void TComPicYuv::create(int width, int height, ChromaFormatIdc chromaFormat, int maxCuWidth, int maxCuHeight,
                        int maxDepth)
{
  checkCtuGeometry(maxCuWidth, maxCuHeight, maxDepth);
  allocatePlanes(width, height, chromaFormat, true, maxCuWidth, maxCuHeight);

  const int ctusPerRow = (width + maxCuWidth - 1) / maxCuWidth;
  const int ctuRows = (height + maxCuHeight - 1) / maxCuHeight;
  const int unitsPerRow = 1 << maxDepth;

  for (int kind = 0; kind < NUM_CHANNEL_TYPES; kind++)
  {
    const ChannelKind channel = static_cast<ChannelKind>(kind);
    const int scaleX = static_cast<int>(channelScaleX(channel, chromaFormat));
    const int scaleY = static_cast<int>(channelScaleY(channel, chromaFormat));
    // Has to equal getStride for the planes just allocated, which is why allocatePlanes, which
    // sets m_marginX, runs first.
    const int stride = (width + 2 * m_marginX) >> scaleX;
    const int ctuWidth = maxCuWidth >> scaleX;
    const int ctuHeight = maxCuHeight >> scaleY;

    std::vector<int>& ctuOffsets = m_ctuOffsetInBuffer[kind];
    ctuOffsets.resize(static_cast<size_t>(ctusPerRow) * ctuRows);
    for (int row = 0; row < ctuRows; row++)
    {
      for (int column = 0; column < ctusPerRow; column++)
      {
        // Offsets count samples from the plane origin. At width 1920 with 64x64 CTUs the luma
        // stride is 2080, and CTU 31 (row 1, column 1) lies at 64 * 2080 + 64 = 133184. Both
        // chroma planes share one table.
        ctuOffsets[row * ctusPerRow + column] = row * ctuHeight * stride + column * ctuWidth;
      }
    }

    std::vector<int>& unitOffsets = m_subUnitOffsetInBuffer[kind];
    unitOffsets.resize(static_cast<size_t>(unitsPerRow) * unitsPerRow);
    for (int unitRow = 0; unitRow < unitsPerRow; unitRow++)
    {
      for (int unitColumn = 0; unitColumn < unitsPerRow; unitColumn++)
      {
        // Indexed by unit raster position; the accessors convert from z-order first. With the same
        // layout and depth 4 a luma unit is 4 samples wide, so row 2, column 3 is at 2 * 2080 * 4
        // + 3 * 4 = 16652.
        unitOffsets[unitRow * unitsPerRow + unitColumn] =
          unitRow * stride * (ctuHeight >> maxDepth) + unitColumn * (ctuWidth >> maxDepth);
      }
    }
  }
}

// The origins point into the buffers and are cleared with them. The size, format and margin fields
// keep their values.
void TComPicYuv::destroy()
{
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    m_planeOrigin[comp] = nullptr;
    freeAlignedSamples(m_planeBuffer[comp]);
    m_planeBuffer[comp] = nullptr;
  }
  for (int kind = 0; kind < NUM_CHANNEL_TYPES; kind++)
  {
    m_ctuOffsetInBuffer[kind] = {};
    m_subUnitOffsetInBuffer[kind] = {};
  }
}

// The destination's border-extended flag is not touched; while it is set, extendBorders on the
// destination leaves its margins as they are.
void TComPicYuv::copyPlanesTo(TComPicYuv* pcPicYuvDst) const
{
  TCOM_ASSERT(m_chromaFormatIDC == pcPicYuvDst->getChromaFormat());

  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent compId = static_cast<ColourComponent>(comp);
    const int width = getWidth(compId);
    const int height = getHeight(compId);
    TCOM_ASSERT(pcPicYuvDst->getWidth(compId) == width);
    TCOM_ASSERT(pcPicYuvDst->getHeight(compId) == height);

    const int srcStride = getStride(compId);
    const int dstStride = pcPicYuvDst->getStride(compId);
    // One block copy only when the whole layout matches: equal strides with unequal vertical
    // margins would overrun the smaller buffer and shift the picture.
    if (srcStride == dstStride && getPaddedHeight(compId) == pcPicYuvDst->getPaddedHeight(compId))
    {
      // Starts at the buffer rather than the origin, so this path copies the margins as well; the
      // row loop below copies the visible area only.
      std::memcpy(pcPicYuvDst->planeBuffer(compId), m_planeBuffer[compId],
                  sizeof(Sample) * static_cast<size_t>(srcStride) * getPaddedHeight(compId));
      continue;
    }
    const Sample* src = m_planeOrigin[compId];
    Sample* dst = pcPicYuvDst->getPlaneOrigin(compId);
    for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
    {
      std::memcpy(dst, src, sizeof(Sample) * width);
    }
  }
}

void TComPicYuv::extendBorders()
{
  if (m_borderExtended)
  {
    return;
  }
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    const int width = getWidth(id);
    const int height = getHeight(id);
    const int marginX = getHorizontalMargin(id);
    const int marginY = getVerticalMargin(id);
    const int stride = getStride(id);
    Sample* const origin = m_planeOrigin[id];

    for (int y = 0; y < height; y++)
    {
      Sample* row = origin + y * stride;
      // The sides are filled before the rows above and below, because whole padded rows are copied
      // afterwards. That is how the corners get the picture's corner samples; in the other order
      // they would receive unwritten ones.
      std::fill(row - marginX, row, row[0]);
      std::fill(row + width, row + width + marginX, row[width - 1]);
    }

    const size_t rowBytes = sizeof(Sample) * (width + 2 * marginX);
    Sample* const lastRow = origin + (height - 1) * stride - marginX;
    for (int y = 1; y <= marginY; y++)
    {
      std::memcpy(lastRow + y * stride, lastRow, rowBytes);
    }
    Sample* const firstRow = origin - marginX;
    for (int y = 1; y <= marginY; y++)
    {
      std::memcpy(firstRow - y * stride, firstRow, rowBytes);
    }
  }
  m_borderExtended = true;
}

void TComPicYuv::dump(const std::string& fileName, const int bitDepths[NUM_CHANNEL_TYPES], bool append,
                      bool forceTo8Bit) const
{
  std::ofstream file(fileName, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  bool twoBytes = false;
  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    // One depth above 8 switches the whole file to two bytes, so 8-bit luma with 10-bit chroma is
    // written as 16-bit samples throughout. Two-byte samples keep their own scale.
    twoBytes |= bitDepths[toChannelKind(static_cast<ColourComponent>(comp))] > 8;
  }
  twoBytes &= !forceTo8Bit;

  for (uint32_t comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ColourComponent id = static_cast<ColourComponent>(comp);
    const int bitDepth = bitDepths[toChannelKind(id)];
    const int shift = std::max(0, bitDepth - 8);
    // Half of the divisor, for rounding to nearest; at 8 bits or fewer there is no shift, and a
    // shift by -1 must be avoided.
    const int rounding = shift > 0 ? 1 << (shift - 1) : 0;
    const Sample* row = m_planeOrigin[id];
    for (int y = 0; y < getHeight(id); y++, row += getStride(id))
    {
      for (int x = 0; x < getWidth(id); x++)
      {
        if (twoBytes)
        {
          const uint16_t value = static_cast<uint16_t>(row[x]);
          const char bytes[2] = {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
          file.write(bytes, 2);
        }
        else
        {
          // Rounding can exceed a byte, hence the clip: the 10-bit value 1023 gives (1023 + 2) >>
          // 2 = 256 and is written as 255, while 514 gives 129.
          file.put(static_cast<char>(Clip3(0, 255, (row[x] + rounding) >> shift)));
        }
      }
    }
  }
}
