#include "TLibCommon/TComPic.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"

void TComPic::create(const TComSPS& sps, const TComPPS& pps)
{
  // Only this class's buffers: a derived picture's own parts are not touched here.
  TComPic::destroy();
  m_picSym.create(sps, pps, sps.getMaxTotalCUDepth());
  getSlice(0)->setPic(this);

  const int width = sps.getPicWidthInLumaSamples();
  const int height = sps.getPicHeightInLumaSamples();
  const int ctuWidth = static_cast<int>(sps.getMaxCUWidth());
  const int ctuHeight = static_cast<int>(sps.getMaxCUHeight());
  const int totalDepth = static_cast<int>(sps.getMaxTotalCUDepth());
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    buffer = new TComPicYuv;
    buffer->create(width, height, sps.getChromaFormatIdc(), ctuWidth, ctuHeight, totalDepth);
  }

  deleteSeiList(m_SEIs);
  m_bUsedByCurr = false;
}

void TComPic::destroy()
{
  m_picSym.destroy();
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    if (buffer != nullptr)
    {
      buffer->destroy();
      delete buffer;
      buffer = nullptr;
    }
  }
  deleteSeiList(m_SEIs);
}

int TComPic::getPOC() const
{
  return getSlice(static_cast<uint32_t>(m_iCurrSliceIdx))->getPOC();
}

void TComPic::appendSlice()
{
  m_picSym.appendSlice();
  getSlice(getNumAllocatedSlice() - 1)->setPic(this);
}

void TComPic::subsampleMotionFields()
{
  // Stored motion keeps one vector per 16x16 luma block.
  const uint32_t scale = 16 / getMinCUWidth();
  if (scale == 0)
  {
    return;
  }
  for (uint32_t ctuRsAddr = 0; ctuRsAddr < getNumberOfCtusInFrame(); ctuRsAddr++)
  {
    TComDataCU* ctu = getCtu(ctuRsAddr);
    ctu->getCUMvField(REF_PIC_LIST_0).subsampleMotion(ctu->getPredictionMode(), scale);
    ctu->getCUMvField(REF_PIC_LIST_1).subsampleMotion(ctu->getPredictionMode(), scale);
  }
}

uint32_t TComPic::substreamOfCtu(uint32_t ctuAddr, bool addressIsRaster, const TComSlice* slice) const
{
  const bool wavefronts = slice->getPPS()->getEntropyCodingSyncEnabledFlag();
  const uint32_t numTiles = m_picSym.getNumTiles();
  if ((!wavefronts || m_picSym.getHeightInCtus() == 1) && numTiles == 1)
  {
    return 0;
  }
  const uint32_t ctuRsAddr = addressIsRaster ? ctuAddr : m_picSym.getCtuTsToRs(ctuAddr);
  TCOM_ASSERT(ctuRsAddr < m_picSym.getNumCtus());
  const uint32_t tileIdx = m_picSym.getTileIndex(ctuRsAddr);
  if (!wavefronts)
  {
    return tileIdx;
  }
  // Rows of the tiles above take C rows each; the tiles to the left in the same tile row
  // take their height each.
  const TComTile* tile = m_picSym.getTile(tileIdx);
  const uint32_t width = m_picSym.getWidthInCtus();
  const uint32_t numColumns = static_cast<uint32_t>(m_picSym.getNumTileColumnsMinus1() + 1);
  const uint32_t tileY = tile->getFirstCtuRsAddr() / width;
  return ctuRsAddr / width + tileY * (numColumns - 1) + (tileIdx % numColumns) * tile->getTileHeightInCtus();
}

bool TComPic::getSaoMergeAvailability(uint32_t currAddr, uint32_t mergeAddr) const
{
  // Raster comparison with the slice's first CTU, as the SAO syntax conditions of H.265 7.3.8.3.
  const uint32_t sliceStartRs = m_picSym.getCtuTsToRs(getCtu(currAddr)->getSlice()->getSliceCurStartCtuTsAddr());
  return mergeAddr >= sliceStartRs && m_picSym.getTileIndex(currAddr) == m_picSym.getTileIndex(mergeAddr);
}
