/*
 * Classifies samples by comparing each with two opposite neighbours, or by its value band, and
 * writes the source sample plus the offset of its class, clipped to the sample range. applyOffsets
 * picks one loop by type and hands it a BlockIo, which bundles the two pictures and the offsets.
 * The edge loops compute a sign once and reuse it negated for the facing neighbour, carried in a
 * scalar or in the caller's sign lines. edgeStatistics stands apart: it changes no samples and
 * only gathers sums per class.
 */
#include "TLibCommon/TComSaoKernels.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComSaoParams.h"

#include <utility>

namespace
{
int8_t signOf(int value)
{
  return static_cast<int8_t>((value > 0) - (value < 0));
}

// Block access relative to the block's top-left sample; the class offsets are indexed by the
// sum of two signs (-2..2) plus 2.
class BlockIo
{
public:
  // Only the pointers are kept, so offsets, src and dst must outlive the object.
  BlockIo(int bitDepth, const int32_t* offsets, const Sample* src, int srcStride, Sample* dst, int dstStride)
      : m_maxVal((1 << bitDepth) - 1), m_offsets(offsets), m_src(src), m_srcStride(srcStride), m_dst(dst),
        m_dstStride(dstStride)
  {
  }

  // Coordinates may be -1 or reach one past the block, which is how the loops read neighbouring
  // blocks.
  int s(int x, int y) const { return m_src[y * m_srcStride + x]; }
  void apply(int x, int y, int edgeSum) const
  {
    // Two larger neighbours give edgeSum -2 and so offsets[0]. At 8 bits a sample 254 with offset
    // 3 is clipped from 257 to 255.
    m_dst[y * m_dstStride + x] = static_cast<Sample>(Clip3(0, m_maxVal, s(x, y) + m_offsets[edgeSum + 2]));
  }
  void applyBand(int x, int y, int bandShift) const
  {
    m_dst[y * m_dstStride + x] = static_cast<Sample>(Clip3(0, m_maxVal, s(x, y) + m_offsets[s(x, y) >> bandShift]));
  }

private:
  int m_maxVal;
  const int32_t* m_offsets;
  const Sample* m_src;
  int m_srcStride;
  Sample* m_dst;
  int m_dstStride;
};

void edgeHorizontal(const BlockIo& io, int width, int height, const SaoNeighbourAvailability& avail)
{
  const int startX = avail.left ? 0 : 1;
  const int endX = avail.right ? width : width - 1;
  for (int y = 0; y < height; y++)
  {
    int signLeft = signOf(io.s(startX, y) - io.s(startX - 1, y));
    for (int x = startX; x < endX; x++)
    {
      const int signRight = signOf(io.s(x, y) - io.s(x + 1, y));
      io.apply(x, y, signRight + signLeft);
      // The next sample's left sign is this comparison reversed: for samples 5, 9 signRight is -1,
      // so the 9 starts with signLeft 1.
      signLeft = -signRight;
    }
  }
}

void edgeVertical(const BlockIo& io, int width, int height, const SaoNeighbourAvailability& avail, int8_t* line)
{
  const int startY = avail.above ? 0 : 1;
  const int endY = avail.below ? height : height - 1;
  for (int x = 0; x < width; x++)
  {
    line[x] = signOf(io.s(x, startY) - io.s(x, startY - 1));
  }
  for (int y = startY; y < endY; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int signDown = signOf(io.s(x, y) - io.s(x, y + 1));
      io.apply(x, y, signDown + line[x]);
      line[x] = static_cast<int8_t>(-signDown);
    }
  }
}

// Above-left and below-right neighbours; up[x] = sign(s(x, y) - s(x - 1, y - 1)) of the row.
void edge135(const BlockIo& io, int width, int height, const SaoNeighbourAvailability& avail,
             SaoKernels::SignLines lines)
{
  const int startX = avail.left ? 0 : 1;
  const int endX = avail.right ? width : width - 1;
  int8_t* up = lines.first;
  int8_t* down = lines.second;
  // Includes endX because row 0 reads up[x + 1]; with the right block available that is index
  // width, hence lines of width + 1 entries.
  for (int x = startX; x <= endX; x++)
  {
    up[x] = signOf(io.s(x, 1) - io.s(x - 1, 0));
  }

  // The corner sample depends on aboveLeft, the rest of the row on above. With above unavailable,
  // the end of 1 leaves at most the corner.
  const int firstRowEnd = avail.above ? endX : 1;
  for (int x = avail.aboveLeft ? 0 : 1; x < firstRowEnd; x++)
  {
    io.apply(x, 0, signOf(io.s(x, 0) - io.s(x - 1, -1)) - up[x + 1]);
  }

  for (int y = 1; y < height - 1; y++)
  {
    for (int x = startX; x < endX; x++)
    {
      const int signDown = signOf(io.s(x, y) - io.s(x + 1, y + 1));
      io.apply(x, y, signDown + up[x]);
      // This sign belongs to the next row, one column to the right. Storing it in up would
      // overwrite up[x + 1] before the next step reads it, so a second line is needed.
      down[x + 1] = static_cast<int8_t>(-signDown);
    }
    // The loop above never fills this entry, as its above-left sample lies in column startX - 1.
    down[startX] = signOf(io.s(startX, y + 1) - io.s(startX - 1, y));
    std::swap(up, down);
  }

  const int y = height - 1;
  const int lastRowEnd = avail.belowRight ? width : width - 1;
  for (int x = avail.below ? startX : width - 1; x < lastRowEnd; x++)
  {
    io.apply(x, y, signOf(io.s(x, y) - io.s(x + 1, y + 1)) + up[x]);
  }
}

// Above-right and below-left neighbours; up[x] = sign(s(x, y) - s(x + 1, y - 1)) of the row,
// indexed from -1.
void edge45(const BlockIo& io, int width, int height, const SaoNeighbourAvailability& avail, int8_t* lineBase)
{
  const int startX = avail.left ? 0 : 1;
  const int endX = avail.right ? width : width - 1;
  // Makes up[-1] valid, which row 0 reads at x = 0 when the left block is available.
  int8_t* up = lineBase + 1;
  for (int x = startX - 1; x < endX; x++)
  {
    up[x] = signOf(io.s(x, 1) - io.s(x + 1, 0));
  }

  const int firstRowEnd = avail.aboveRight ? width : width - 1;
  for (int x = avail.above ? startX : width - 1; x < firstRowEnd; x++)
  {
    io.apply(x, 0, signOf(io.s(x, 0) - io.s(x + 1, -1)) - up[x - 1]);
  }

  for (int y = 1; y < height - 1; y++)
  {
    for (int x = startX; x < endX; x++)
    {
      const int signDown = signOf(io.s(x, y) - io.s(x - 1, y + 1));
      io.apply(x, y, signDown + up[x]);
      // Lands one column to the left, where up has already been read, so a single line suffices
      // here.
      up[x - 1] = static_cast<int8_t>(-signDown);
    }
    up[endX - 1] = signOf(io.s(endX - 1, y + 1) - io.s(endX, y));
  }

  const int y = height - 1;
  const int lastRowEnd = avail.below ? endX : 1;
  for (int x = avail.belowLeft ? 0 : 1; x < lastRowEnd; x++)
  {
    io.apply(x, y, signOf(io.s(x, y) - io.s(x - 1, y + 1)) + up[x]);
  }
}

void band(const BlockIo& io, int width, int height, int bitDepth)
{
  // Keeps the top five bits as the band: at 10 bits the shift is 5 and sample 700 falls in band
  // 21.
  const int bandShift = bitDepth - 5;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      io.applyBand(x, y, bandShift);
    }
  }
}
} // namespace

namespace SaoKernels
{
bool applyOffsets(int bitDepth, int typeIdc, const int32_t* offsets, const Sample* src, int srcStride, Sample* dst,
                  int dstStride, int width, int height, const SaoNeighbourAvailability& avail, SignLines lines)
{
  const BlockIo io(bitDepth, offsets, src, srcStride, dst, dstStride);
  switch (typeIdc)
  {
  case SAO_EDGE_0: edgeHorizontal(io, width, height, avail); return true;
  case SAO_EDGE_90: edgeVertical(io, width, height, avail, lines.first); return true;
  case SAO_EDGE_135: edge135(io, width, height, avail, lines); return true;
  case SAO_EDGE_45: edge45(io, width, height, avail, lines.first); return true;
  case SAO_BAND: band(io, width, height, bitDepth); return true;
  default: return false;
  }
}

// Adds to sums and counts without clearing them, so blocks can be accumulated and the caller must
// zero both first.
void edgeStatistics(const Sample* rec, int recStride, const Sample* org, int orgStride, int width, int height, int dx,
                    int dy, int64_t* sums, int64_t* counts)
{
  const int offset = dy * recStride + dx;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const Sample* c = rec + y * recStride + x;
      const int edgeClass = signOf(*c - c[offset]) + signOf(*c - c[-offset]) + 2;
      sums[edgeClass] += org[y * orgStride + x] - *c;
      counts[edgeClass]++;
    }
  }
}
} // namespace SaoKernels
