/*
 * Lays a grid of activity units over a picture, finds the unit for a luma sample and maps an
 * activity, relative to the layer average, to a QP offset.
 */
#include "TEncPicQPAdaptationLayer.h"

#include "TLibCommon/TComAssert.h"

#include <cmath>

void TEncPicQPAdaptationLayer::allocateUnits(uint32_t picWidth, uint32_t picHeight, uint32_t partWidth,
                                             uint32_t partHeight)
{
  TCOM_ASSERT(partWidth > 0 && partHeight > 0);
  m_uiAQPartWidth = partWidth;
  m_uiAQPartHeight = partHeight;
  // Rounds up so that a partial column or row gets its own units: 1920x1080 with 64x64 partitions
  // gives 30 x 17.
  m_uiNumAQPartInWidth = (picWidth + partWidth - 1) / partWidth;
  m_uiNumAQPartInHeight = (picHeight + partHeight - 1) / partHeight;
  m_acTEncAQU.assign(size_t(m_uiNumAQPartInWidth) * m_uiNumAQPartInHeight, TEncPicQPAdaptationUnit());
  m_dAvgActivity = 0.0;
}

TEncPicQPAdaptationUnit& TEncPicQPAdaptationLayer::getQPAdaptationUnit(uint32_t idx)
{
  TCOM_ASSERT(idx < m_acTEncAQU.size());
  return m_acTEncAQU[idx];
}

const TEncPicQPAdaptationUnit& TEncPicQPAdaptationLayer::getQPAdaptationUnit(uint32_t idx) const
{
  TCOM_ASSERT(idx < m_acTEncAQU.size());
  return m_acTEncAQU[idx];
}

const TEncPicQPAdaptationUnit& TEncPicQPAdaptationLayer::getQPAdaptationUnitAt(uint32_t x, uint32_t y) const
{
  TCOM_ASSERT(x / m_uiAQPartWidth < m_uiNumAQPartInWidth && y / m_uiAQPartHeight < m_uiNumAQPartInHeight);
  return getQPAdaptationUnit((y / m_uiAQPartHeight) * m_uiNumAQPartInWidth + x / m_uiAQPartWidth);
}

int TEncPicQPAdaptationLayer::getQpOffset(double activity, int maxQpAdaptationRange) const
{
  // Activities are at least 1, so the normalised activity lies in (1/s, s).
  const double s = std::pow(2.0, maxQpAdaptationRange / 6.0);
  const double normalised = (s * activity + m_dAvgActivity) / (activity + s * m_dAvgActivity);
  // Six QP steps per doubling, rounded to nearest. With range 6, s is 2; an activity four times
  // the average normalises to 9/6 = 1.5, and 3.51 + 0.49999 floors to 4.
  return int(std::floor(std::log(normalised) / std::log(2.0) * 6.0 + 0.49999));
}
