// Construction and advancing of the transform-unit walker, and its CU-dependent queries.
#include "TLibCommon/TComTU.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>

namespace
{
constexpr uint32_t SECTIONS_PER_MODE[NUMBER_OF_TU_SPLIT_MODES] = {1, 2, 4};
constexpr uint32_t PART_STEP_SHIFT_PER_MODE[NUMBER_OF_TU_SPLIT_MODES] = {0, 1, 2};
} // namespace

TComTU::TComTU(TComDataCU* pcCU, uint32_t cuPartIdx, uint32_t cuDepth)
    : m_chromaFormat(pcCU->getSlice()->getSPS()->getChromaFormatIdc()), m_uiCuDepth(cuDepth), m_uiCuPartIdx(cuPartIdx),
      m_pcCU(pcCU)
{
  const TComPic* pcPic = pcCU->getPic();
  const TComSPS* sps = pcCU->getSlice()->getSPS();
  m_uiPartIdxStep = pcPic->getNumPartitionsInCtu() >> (2 * pcCU->getDepth(cuPartIdx));
  m_iLog2LumaSize = g_aucConvertToBit[sps->getMaxCUWidth() >> cuDepth] + 2;

  const uint32_t minPartArea = pcPic->getMinCUWidth() * pcPic->getMinCUHeight();
  const uint32_t numValid = validComponentCount(m_chromaFormat);
  for (uint32_t c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ColourComponent compId = ColourComponent(c);
    const uint32_t sx = componentScaleX(compId, m_chromaFormat);
    const uint32_t sy = componentScaleY(compId, m_chromaFormat);
    if (c < numValid)
    {
      mRect[c].width = pcCU->getWidth(cuPartIdx) >> sx;
      mRect[c].height = pcCU->getHeight(cuPartIdx) >> sy;
    }
    m_auiSavedWidth[c] = mRect[c].width;
    m_auiCoeffOffset[c] = (minPartArea * cuPartIdx) >> (sx + sy);
  }
}

TComTU::TComTU(const TComTU& parent, bool processLastOfLevel, TuSplitMode splitMode, bool keepDepth,
               ColourComponent sourceComp)
    : m_chromaFormat(parent.m_chromaFormat), m_bProcessLastOfLevel(processLastOfLevel), m_uiCuDepth(parent.m_uiCuDepth),
      m_splitMode(splitMode), m_uiCuPartIdx(parent.m_uiCuPartIdx), m_pcCU(parent.m_pcCU),
      m_iLog2LumaSize(parent.m_iLog2LumaSize - (splitMode == TU_QUAD_SPLIT ? 1 : 0)), m_pcParent(&parent)
{
  const bool parentCodesSource = parent.m_abCodeAll[sourceComp];
  m_uiTuPartIdx = parent.getTuRelPartIdx(sourceComp);
  const uint32_t baseStep =
      parentCodesSource ? parent.m_uiPartIdxStep : SECTIONS_PER_MODE[parent.m_splitMode] * parent.m_uiPartIdxStep;
  m_uiPartIdxStep = std::max(1u, baseStep >> PART_STEP_SHIFT_PER_MODE[splitMode]);

  const uint32_t depthIncrement = (keepDepth || splitMode == TU_NO_SPLIT) ? 0 : 1;
  for (uint32_t c = COMPONENT_Y; c <= COMPONENT_Cb; c++)
  {
    const TComRect& parentRect = parent.mRect[c];
    TComRect& rect = mRect[c];
    rect = parentRect;
    m_auiTransformDepth[c] = parent.m_auiTransformDepth[c] + depthIncrement;
    m_auiCoeffOffset[c] = parent.m_auiCoeffOffset[c];
    m_abCodeAll[c] = true;

    if (splitMode == TU_VERTICAL_SPLIT)
    {
      rect.height = parentRect.height / 2;
    }
    else if (splitMode == TU_QUAD_SPLIT)
    {
      const uint32_t halfWidth = parentRect.width / 2;
      const uint32_t halfHeight = parentRect.height / 2;
      if ((halfWidth >= 4 && halfHeight >= 4) || halfWidth == 0)
      {
        rect.width = halfWidth;
        rect.height = halfHeight;
      }
      else if (halfWidth * halfHeight < 16)
      {
        // Too small to split: the block stays whole and is handled with one section.
        m_abCodeAll[c] = false;
        m_auiTransformDepth[c]--;
      }
      else
      {
        const uint32_t longSide = halfWidth * halfHeight / 4;
        rect.width = halfWidth < halfHeight ? 4 : longSide;
        rect.height = halfWidth < halfHeight ? longSide : 4;
      }
    }

    m_auiSavedWidth[c] = rect.width;
    if (!m_abCodeAll[c] && processLastOfLevel)
    {
      rect.width = 0;
    }
  }
  xMirrorCbToCr();
}

void TComTU::xMirrorCbToCr()
{
  mRect[COMPONENT_Cr] = mRect[COMPONENT_Cb];
  m_auiTransformDepth[COMPONENT_Cr] = m_auiTransformDepth[COMPONENT_Cb];
  m_auiCoeffOffset[COMPONENT_Cr] = m_auiCoeffOffset[COMPONENT_Cb];
  m_abCodeAll[COMPONENT_Cr] = m_abCodeAll[COMPONENT_Cb];
  m_auiSavedWidth[COMPONENT_Cr] = m_auiSavedWidth[COMPONENT_Cb];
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

uint32_t TComTU::riceStatisticsSet(ColourComponent compId) const
{
  const uint32_t absPartIdx = getTuAbsPartIdx(compId);
  const bool transformSkipOrBypass =
      m_pcCU->getTransformSkip(absPartIdx, compId) != 0 || m_pcCU->getCUTransquantBypass(absPartIdx);
  const uint32_t selectedIndex = (isChromaComponent(compId) ? 2 : 0) + (transformSkipOrBypass ? 1 : 0);
  TCOM_ASSERT(selectedIndex < RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS);
  return selectedIndex;
}

TComTUIterator::TComTUIterator(TComDataCU* pcCU, uint32_t cuPartIdx)
    : TComTU(pcCU, cuPartIdx, pcCU->getDepth(cuPartIdx))
{
}

bool TComTUIterator::advance(const TComTU& parent)
{
  for (uint32_t c = COMPONENT_Y; c <= COMPONENT_Cb; c++)
  {
    TComRect& rect = mRect[c];
    m_auiCoeffOffset[c] += rect.width * rect.height;
    if (m_bProcessLastOfLevel)
    {
      rect.width = m_auiSavedWidth[c];
    }
    if (m_abCodeAll[c])
    {
      const TComRect& parentRect = parent.getComponentRect(ColourComponent(c));
      rect.x0 += rect.width;
      if (rect.x0 >= parentRect.x0 + parentRect.width)
      {
        rect.x0 = parentRect.x0;
        rect.y0 += rect.height;
      }
    }
    else if (!m_bProcessLastOfLevel || m_uiSection != 2)
    {
      // A block handled with one section keeps the parent's position and has no samples in
      // the other sections.
      rect.width = 0;
    }
  }
  xMirrorCbToCr();
  m_uiSection++;
  m_uiTuPartIdx += m_uiPartIdxStep;
  return m_uiSection < getSectionCount();
}
