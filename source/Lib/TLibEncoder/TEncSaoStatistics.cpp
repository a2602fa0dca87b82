// SAO statistics: per CTU, component and type, the sum of (source - reconstructed) and the
// sample count of every edge class or band.
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicSym.h"
#include "TLibCommon/TComPicYuv.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Gives -1, 0 or 1, so the sum of two results lies in -2..2.
int signOf(int value)
{
  return (value > 0) - (value < 0);
}

// Neighbour displacements (dx, dy) of the two comparisons of each edge type.
constexpr int kNeighbourDx[4][2] = {{-1, 1}, {0, 0}, {-1, 1}, {1, -1}};
// The second displacement of each type is the first one negated, which is why the edge kernel
// below is handed just the first pair. There is no row for SAO_BAND, so these tables must not be
// indexed with it.
constexpr int kNeighbourDy[4][2] = {{0, 0}, {-1, 1}, {-1, 1}, {-1, 1}};

// Couples one block's reconstructed and source samples with the statistics they feed. Both
// pointers address the block's top-left sample, so coordinates of -1, or at width or height, reach
// into neighbouring blocks; callers check availability first. The object owns nothing, and add()
// can be const because it writes through a reference.
class StatisticsBlock
{
public:
  StatisticsBlock(const Sample* rec, int recStride, const Sample* org, int orgStride, SAOTypeStatistics& stats)
      : m_rec(rec), m_recStride(recStride), m_org(org), m_orgStride(orgStride), m_stats(stats)
  {
  }

  int r(int x, int y) const { return m_rec[y * m_recStride + x]; }
  // edgeSum: sign(c - a) + sign(c - b), or band index - 2.
  void add(int x, int y, int edgeSum) const
  {
    // The +2 maps edge sums -2..2 to entries 0..4: a sample below both neighbours lands in 0, a
    // flat one in 2, a peak in 4. Band callers subtract 2 beforehand, so their entry is the band
    // index itself.
    m_stats.sums[edgeSum + 2] += m_org[y * m_orgStride + x] - m_rec[y * m_recStride + x];
    m_stats.counts[edgeSum + 2]++;
  }

private:
  const Sample* m_rec;
  int m_recStride;
  const Sample* m_org;
  int m_orgStride;
  SAOTypeStatistics& m_stats;
};

// With bandShift = bitDepth - 5 the sample range splits into 32 equal bands. An 8-bit sample of
// 100 gives 100 >> 3 = 12, is passed as 10 and is counted in entry 12.
void bandStatistics(const StatisticsBlock& b, int x0, int x1, int y0, int y1, int bandShift)
{
  for (int y = y0; y < y1; y++)
  {
    for (int x = x0; x < x1; x++)
    {
      b.add(x, y, (b.r(x, y) >> bandShift) - 2);
    }
  }
}

// Whether the sample at (x, y) + (dx, dy) lies in the block or in an available neighbour.
bool neighbourAvailable(const SaoNeighbourAvailability& avail, int width, int height, int x, int y)
{
  // Here x and y are already the neighbour's position relative to the block. Each axis is reduced
  // to before, inside or after, which selects one of nine regions; the centre is the block itself
  // and always readable.
  const int rx = x < 0 ? 0 : x >= width ? 2 : 1;
  const int ry = y < 0 ? 0 : y >= height ? 2 : 1;
  const bool regions[3][3] = {{avail.aboveLeft, avail.above, avail.aboveRight},
                              {avail.left, true, avail.right},
                              {avail.belowLeft, avail.below, avail.belowRight}};
  return regions[ry][rx];
}

// Every sample of the rectangle whose two neighbours may be read, classified directly.
void directStatistics(const StatisticsBlock& b, int typeIdc, int bandShift, int x0, int x1, int y0, int y1, int width,
                      int height, const SaoNeighbourAvailability& avail)
{
  for (int y = y0; y < y1; y++)
  {
    for (int x = x0; x < x1; x++)
    {
      // Band classification reads no neighbour, so it is settled before the edge tables are
      // indexed.
      if (typeIdc == SAO_BAND)
      {
        b.add(x, y, (b.r(x, y) >> bandShift) - 2);
        continue;
      }
      const int ax = x + kNeighbourDx[typeIdc][0];
      const int ay = y + kNeighbourDy[typeIdc][0];
      const int bx = x + kNeighbourDx[typeIdc][1];
      const int by = y + kNeighbourDy[typeIdc][1];
      // Both neighbours must be available; otherwise the sample is left out of sums and counts
      // altogether.
      if (neighbourAvailable(avail, width, height, ax, ay) && neighbourAvailable(avail, width, height, bx, by))
      {
        b.add(x, y, signOf(b.r(x, y) - b.r(ax, ay)) + signOf(b.r(x, y) - b.r(bx, by)));
      }
    }
  }
}
} // namespace

void SAOTypeStatistics::reset()
{
  *this = SAOTypeStatistics();
}

// Adds all SAO_BAND_COUNT entries whatever the type. Edge types classify into the first five, so
// no separate loop length is needed.
SAOTypeStatistics& SAOTypeStatistics::operator+=(const SAOTypeStatistics& other)
{
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    sums[k] += other.sums[k];
    counts[k] += other.counts[k];
  }
  return *this;
}

// Walks the CTUs in raster order and fills one entry per CTU and component. The vector must
// already have one element per CTU, since nothing is resized here.
void TEncSampleAdaptiveOffset::collectStatistics(std::vector<SaoCtuStatistics>& statistics, const TComPicYuv* orgYuv,
                                                 const TComPicYuv* recYuv, const TComPic* pic, bool preDeblock)
{
  TCOM_ASSERT(statistics.size() == size_t(m_numCtusInPic));
  for (int ctuRsAddr = 0; ctuRsAddr < m_numCtusInPic; ctuRsAddr++)
  {
    // In a picture 30 CTUs wide with 64x64 CTUs, address 31 starts at x = 64, y = 64.
    const int x = (ctuRsAddr % m_numCtusInWidth) * m_ctuWidth;
    const int y = (ctuRsAddr / m_numCtusInWidth) * m_ctuHeight;
    // CTUs at the right and bottom edges are clipped to the picture: with 1080 lines and 64-line
    // CTUs, the last row starts at 1024 and is 56 lines high.
    const int width = std::min(m_ctuWidth, m_picWidth - x);
    const int height = std::min(m_ctuHeight, m_picHeight - y);

    // The neighbours that the decoder's SAO may read: the picture edge, and slice and tile
    // boundaries that in-loop filtering must not cross.
    SaoNeighbourAvailability avail;
    pic->getSymbolStore()->deriveCtuFilterBoundaries(uint32_t(ctuRsAddr), avail.left, avail.right, avail.above,
                                                     avail.below, avail.aboveLeft, avail.aboveRight, avail.belowLeft,
                                                     avail.belowRight);

    for (uint32_t c = 0; c < validComponentCount(m_chromaFormat); c++)
    {
      const ColourComponent compId = ColourComponent(c);
      const int sx = int(recYuv->getComponentScaleX(compId));
      const int sy = int(recYuv->getComponentScaleY(compId));
      const int recStride = recYuv->getStride(compId);
      const int orgStride = orgYuv->getStride(compId);
      // Position and size are in luma samples and are shifted per component; with 4:2:0 chroma a
      // 64x56 CTU becomes 32x28.
      const Sample* rec = recYuv->getPlaneOrigin(compId) + (y >> sy) * recStride + (x >> sx);
      const Sample* org = orgYuv->getPlaneOrigin(compId) + (y >> sy) * orgStride + (x >> sx);
      xBlockStatistics(compId, pic->getBitDepth(toChannelKind(compId)), statistics[size_t(ctuRsAddr)][compId], rec,
                       recStride, org, orgStride, width >> sx, height >> sy, avail, preDeblock);
    }
  }
}

// Must run while the reconstruction still holds samples that deblocking has not changed. The
// result stays in m_preDeblockStatistics until xAddPreDeblockStatistics() merges it.
void TEncSampleAdaptiveOffset::collectPreDeblockStatistics(TComPic* pic)
{
  collectStatistics(m_preDeblockStatistics, pic->getOriginalYuv(), pic->getReconstructionYuv(), pic, true);
}

// Call this after collectStatistics() has filled the vector, because that pass resets each type's
// entry before counting and would discard sums added earlier.
void TEncSampleAdaptiveOffset::xAddPreDeblockStatistics(std::vector<SaoCtuStatistics>& statistics) const
{
  TCOM_ASSERT(m_preDeblockStatistics.size() == statistics.size());
  for (size_t ctu = 0; ctu < statistics.size(); ctu++)
  {
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      for (int t = 0; t < SAO_TYPE_COUNT; t++)
      {
        statistics[ctu][size_t(c)][size_t(t)] += m_preDeblockStatistics[ctu][size_t(c)][size_t(t)];
      }
    }
  }
}

// Fills the statistics of all types for one block. The two modes complement each other: the normal
// pass stops short of the right and bottom strips next to available CTUs, and the preDeblock pass
// counts just those strips.
void TEncSampleAdaptiveOffset::xBlockStatistics(ColourComponent compId, int bitDepth,
                                                std::array<SAOTypeStatistics, SAO_TYPE_COUNT>& stats, const Sample* rec,
                                                int recStride, const Sample* org, int orgStride, int width, int height,
                                                const SaoNeighbourAvailability& avail, bool preDeblock)
{
  const int bandShift = bitDepth - 5;
  for (int typeIdc = 0; typeIdc < SAO_TYPE_COUNT; typeIdc++)
  {
    SAOTypeStatistics& typeStats = stats[size_t(typeIdc)];
    // Earlier results are dropped here, so a repeated collection does not accumulate.
    typeStats.reset();
    const StatisticsBlock block(rec, recStride, org, orgStride, typeStats);
    const int skipRight = m_skipLinesRight[compId][typeIdc];
    const int skipBottom = m_skipLinesBottom[compId][typeIdc];

    if (preDeblock)
    {
      // The strips the post-deblocking pass leaves out, each sample once.
      const int stripX = avail.right ? width - skipRight : width;
      const int stripY = avail.below ? height - skipBottom : height;
      // The right strip ends where the bottom strip begins, so their shared corner is counted
      // once. For a 64x64 block with skips of 5 and 4, these calls cover columns 59..63 of rows
      // 0..59, then rows 60..63 in full. A side without an available neighbour gives an empty
      // strip.
      directStatistics(block, typeIdc, bandShift, stripX, width, 0, stripY, width, height, avail);
      directStatistics(block, typeIdc, bandShift, 0, width, stripY, height, width, height, avail);
      continue;
    }

    // Vertical edges and bands never look sideways, so they keep the first and last columns even
    // at an unavailable border.
    const bool horizontalNeighbours = typeIdc != SAO_EDGE_90 && typeIdc != SAO_BAND;
    const int x0 = horizontalNeighbours && !avail.left ? 1 : 0;
    const int x1 = avail.right ? width - skipRight : (horizontalNeighbours ? width - 1 : width);
    // Without a CTU below, the last row has no lower neighbour and is excluded; the horizontal and
    // band cases do not need one and use the full height instead.
    const int yEnd = avail.below ? height - skipBottom : height - 1;
    // The edge classes of the samples of columns [xa, xb), rows [ya, yb).
    const auto edgeStatistics = [&](int xa, int xb, int ya, int yb)
    {
      // Small blocks or large skips can leave an empty or inverted range, which must not reach the
      // kernel.
      if (xb > xa && yb > ya)
      {
        m_pcKernels->sao.edgeStatistics(rec + ya * recStride + xa, recStride, org + ya * orgStride + xa, orgStride,
                                        xb - xa, yb - ya, kNeighbourDx[typeIdc][0], kNeighbourDy[typeIdc][0],
                                        typeStats.sums, typeStats.counts);
      }
    };
    switch (typeIdc)
    {
    case SAO_EDGE_0: edgeStatistics(x0, x1, 0, avail.below ? height - skipBottom : height); break;
    case SAO_EDGE_90: edgeStatistics(x0, x1, avail.above ? 0 : 1, yEnd); break;
    case SAO_EDGE_135:
      // Row 0 reaches into the above-left and above CTUs where they are available.
      edgeStatistics(avail.aboveLeft ? 0 : 1, avail.above ? x1 : 1, 0, 1);
      // Row 0 was handled apart because its upper neighbours lie in other CTUs; from row 1 on,
      // just the left and right limits matter.
      edgeStatistics(x0, x1, 1, yEnd);
      break;
    case SAO_EDGE_45:
      // The last sample of row 0 needs the above-right CTU, not the right one. If the right CTU is
      // unavailable but the above-right one is available, the range extends to width; if the CTU
      // above is missing as well, it starts at x1 and covers that corner alone.
      edgeStatistics(avail.above ? x0 : x1, !avail.right && avail.aboveRight ? width : x1, 0, 1);
      edgeStatistics(x0, x1, 1, yEnd);
      break;
    case SAO_BAND: bandStatistics(block, 0, x1, 0, avail.below ? height - skipBottom : height, bandShift); break;
    default: std::printf("Not a supported SAO types\n"); TCOM_ASSERT(false);
    }
    if ((typeIdc == SAO_EDGE_135 || typeIdc == SAO_EDGE_45) && !avail.below)
    {
      // The last row's corner sample whose diagonal neighbour lies in the below-right
      // (135) or below-left (45) CTU.
      directStatistics(block, typeIdc, bandShift, 0, avail.right ? width - skipRight : width, height - 1, height, width,
                       height, avail);
    }
  }
}
