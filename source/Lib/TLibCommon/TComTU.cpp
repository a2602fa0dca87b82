// Construction and advancing of the transform-unit walker, and its CU-dependent queries.
#include "TLibCommon/TComTU.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

// Sets the walker to the root of the CU's transform tree, where the transform unit covers the
// whole CU.
TComTU::TComTU(TComDataCU* pcCU, uint32_t cuPartIdx, uint32_t cuDepth)
    : m_chromaFormat(pcCU->getSlice()->getSPS()->getChromaFormatIdc()), m_uiCuDepth(cuDepth), m_uiCuPartIdx(cuPartIdx),
      m_pcCU(pcCU)
{
  const TComPic* pcPic = pcCU->getPic();
  const TComSPS* sps = pcCU->getSlice()->getSPS();
  // Each depth level quarters the partition count: 256 partitions per CTU at depth 1 give a step
  // of 64.
  m_uiPartIdxStep = pcPic->getNumPartitionsInCtu() >> (2 * pcCU->getDepth(cuPartIdx));
  // The table holds log2 of the size minus 2, so a 64 wide CTU at depth 1 gives 32 and a result of
  // 5.
  m_iLog2LumaSize = g_aucConvertToBit[sps->getMaxCUWidth() >> cuDepth] + 2;

  const uint32_t minPartArea = pcPic->getMinCUWidth() * pcPic->getMinCUHeight();
  const uint32_t numValid = validComponentCount(m_chromaFormat);
  for (uint32_t c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ColourComponent compId = ColourComponent(c);
    const uint32_t sx = componentScaleX(compId, m_chromaFormat);
    const uint32_t sy = componentScaleY(compId, m_chromaFormat);
    // Components missing from the chroma format keep their default rectangle.
    if (c < numValid)
    {
      mRect[c].width = pcCU->getWidth(cuPartIdx) >> sx;
      mRect[c].height = pcCU->getHeight(cuPartIdx) >> sy;
    }
    m_auiSavedWidth[c] = mRect[c].width;
    // With 4x4 partitions, index 64 starts at luma coefficient 1024; in 4:2:0 both shifts are 1,
    // giving 256 for chroma.
    m_auiCoeffOffset[c] = (minPartArea * cuPartIdx) >> (sx + sy);
  }
}

int TComTU::getEquivalentLog2Size(ColourComponent compId) const
{
  return g_aucConvertToBit[mRect[compId].height] + 2;
}

bool TComTU::usesDst(ColourComponent compId) const
{
  return isLumaComponent(compId) && m_pcCU->isIntra(getTuAbsPartIdx(compId));
}

bool TComTU::isResidualRotated(ColourComponent compId) const
{
  return m_pcCU->getSlice()->getSPS()->getSpsRangeExtension().getTransformSkipRotationEnabledFlag() &&
         mRect[compId].width == 4 && m_pcCU->isIntra(m_uiCuPartIdx + m_uiTuPartIdx);
}

// Selects 0 or 1 for luma and 2 or 3 for chroma, the odd sets being for transform skip or lossless
// blocks.
uint32_t TComTU::riceStatisticsSet(ColourComponent compId) const
{
  const uint32_t absPartIdx = getTuAbsPartIdx(compId);
  const bool transformSkipOrBypass =
      m_pcCU->getTransformSkip(absPartIdx, compId) != 0 || m_pcCU->getCUTransquantBypass(absPartIdx);
  const uint32_t selectedIndex = (isChromaComponent(compId) ? 2 : 0) + (transformSkipOrBypass ? 1 : 0);
  TCOM_ASSERT(selectedIndex < RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS);
  return selectedIndex;
}

// The depth is read from the CU itself, so the partition step and the luma size describe the same
// block.
TComTUIterator::TComTUIterator(TComDataCU* pcCU, uint32_t cuPartIdx)
    : TComTU(pcCU, cuPartIdx, pcCU->getDepth(cuPartIdx))
{
}
