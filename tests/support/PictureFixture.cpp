/*
 * Turns a handful of picture parameters into an SPS and a PPS, creates a picture from them and
 * divides it into slices on request. The constructor taking parameters delegates to the one taking
 * finished sets, so both build the process-wide tables and create the picture in the same way.
 * Splitting works on the created picture, whose symbol store supplies the CTU count and the
 * tile-scan to raster-scan mapping.
 */
#include "PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>

namespace
{
// Rounds down: 64 gives 6, 48 gives 5, and both 0 and 1 give 0. The size must stay below 2^31, or
// the shift count reaches 32.
uint32_t log2Of(uint32_t size)
{
  uint32_t log2 = 0;
  while ((1u << (log2 + 1)) <= size)
  {
    log2++;
  }
  return log2;
}
} // namespace

TComSPS makeFixtureSps(const PictureParams& params)
{
  TComSPS sps;
  sps.setPicWidthInLumaSamples(params.width);
  sps.setPicHeightInLumaSamples(params.height);
  sps.setChromaFormatIdc(params.chromaFormat);
  sps.setMaxCUWidth(params.ctuSize);
  sps.setMaxCUHeight(params.ctuSize);
  sps.setMaxTotalCUDepth(params.totalDepth);

  const uint32_t log2CtuSize = log2Of(params.ctuSize);
  // The inner min keeps the unsigned subtraction from wrapping when the depth exceeds the CTU's
  // log2. With 64 and depth 4, 6 - 4 = 2 is raised to 3, so the size difference below becomes 3.
  const uint32_t log2MinCbSize = std::max(3u, log2CtuSize - std::min(log2CtuSize, params.totalDepth));
  sps.setLog2MinCodingBlockSize(static_cast<int>(log2MinCbSize));
  sps.setLog2DiffMaxMinCodingBlockSize(static_cast<int>(log2CtuSize) - static_cast<int>(log2MinCbSize));

  const uint32_t log2MaxTuSize = std::min(5u, log2CtuSize);
  sps.setQuadtreeTULog2MaxSize(log2MaxTuSize);
  sps.setQuadtreeTULog2MinSize(2);
  sps.setQuadtreeTUMaxDepthInter(3);
  sps.setQuadtreeTUMaxDepthIntra(3);
  sps.setMaxTrSize(1u << log2MaxTuSize);

  for (ChannelKind kind : {CHANNEL_LUMA, CHANNEL_CHROMA})
  {
    sps.setBitDepth(kind, params.bitDepth);
    // Six QP steps per bit above 8: 10-bit video gets an offset of 12.
    sps.setQpBDOffset(kind, 6 * (params.bitDepth - 8));
  }
  sps.getPTL().getGeneralPTL()->setProfileIdc(params.profile);
  return sps;
}

TComPPS makeFixturePps(const PictureParams& params)
{
  TComPPS pps;
  const bool tiles = params.tileColumns > 1 || params.tileRows > 1;
  pps.setTilesEnabledFlag(tiles);
  pps.setNumTileColumnsMinus1(params.tileColumns - 1);
  pps.setNumTileRowsMinus1(params.tileRows - 1);
  pps.setTileUniformSpacingFlag(params.uniformTileSpacing);
  pps.setTileColumnWidths(params.tileColumnWidths);
  pps.setTileRowHeights(params.tileRowHeights);
  pps.setLoopFilterAcrossTilesEnabledFlag(params.loopFilterAcrossTiles);
  pps.setEntropyCodingSyncEnabledFlag(params.wavefronts);
  return pps;
}

PictureFixture::PictureFixture(const PictureParams& params)
    : PictureFixture(makeFixtureSps(params), makeFixturePps(params))
{
}

PictureFixture::PictureFixture(const TComSPS& sps, const TComPPS& pps)
{
  buildScanTables();
  initCtuTables(static_cast<int>(sps.getMaxCUWidth()), static_cast<int>(sps.getMaxCUHeight()),
                static_cast<int>(sps.getMaxTotalCUDepth()));
  m_pic.create(sps, pps);
}

PictureFixture::~PictureFixture()
{
  // Teardown mirrors construction: the picture goes before the scan tables.
  m_pic.destroy();
  freeScanTables();
}

void PictureFixture::splitIntoSlices(const std::vector<FixtureSlice>& slices)
{
  TComPicSym& sym = picSym();
  m_pic.deleteAllSlices();
  for (uint32_t sliceIdx = 0; sliceIdx < slices.size(); sliceIdx++)
  {
    m_pic.appendSlice();
    TComSlice* slice = m_pic.getSlice(sliceIdx);
    const uint32_t start = slices[sliceIdx].startCtuTsAddr;
    // Ends are exclusive: starts 0 and 10 in a 28-CTU picture give 0..9 and 10..27.
    const uint32_t end = sliceIdx + 1 < slices.size() ? slices[sliceIdx + 1].startCtuTsAddr : sym.getNumCtus();
    slice->setSliceIdx(sliceIdx);
    slice->setSliceCurStartCtuTsAddr(start);
    slice->setSliceCurEndCtuTsAddr(end);
    slice->setSliceSegmentCurStartCtuTsAddr(start);
    slice->setSliceSegmentCurEndCtuTsAddr(end);
    slice->setLFCrossSliceBoundaryFlag(slices[sliceIdx].loopFilterAcrossSlices);
    // Must precede the CTU loop, which binds to the current slice.
    m_pic.setCurrSliceIdx(static_cast<int>(sliceIdx));
    for (uint32_t ctuTsAddr = start; ctuTsAddr < end; ctuTsAddr++)
    {
      // Slice ranges count in tile scan, whereas getCtu takes a raster address.
      const uint32_t ctuRsAddr = sym.getCtuTsToRs(ctuTsAddr);
      m_pic.getCtu(ctuRsAddr)->resetForCtu(&m_pic, ctuRsAddr);
    }
  }
}
