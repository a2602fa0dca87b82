// Luma activity of a picture on a grid of partitions of one CU depth, from which the CU encoder
// derives a QP offset per CU when adaptive QP is on.
#pragma once

#include <cstdint>
#include <vector>

class TEncPicQPAdaptationUnit
{
public:
  double getActivity() const { return m_dActivity; }
  void setActivity(double activity) { m_dActivity = activity; }

private:
  double m_dActivity = 0.0;
};

class TEncPicQPAdaptationLayer
{
public:
  TEncPicQPAdaptationLayer() = default;
  virtual ~TEncPicQPAdaptationLayer() = default;

  // Partitions of partWidth x partHeight luma samples cover the picture; the last column and
  // row are narrower where the picture size is not a multiple. Every activity becomes 0.
  void allocateUnits(uint32_t picWidth, uint32_t picHeight, uint32_t partWidth, uint32_t partHeight);

  uint32_t getAQPartWidth() const { return m_uiAQPartWidth; }
  uint32_t getAQPartHeight() const { return m_uiAQPartHeight; }
  uint32_t getNumAQPartInWidth() const { return m_uiNumAQPartInWidth; }
  uint32_t getNumAQPartInHeight() const { return m_uiNumAQPartInHeight; }
  uint32_t getNumAQParts() const { return uint32_t(m_acTEncAQU.size()); }
  // Raster order, row-major.
  TEncPicQPAdaptationUnit& getQPAdaptationUnit(uint32_t idx);
  const TEncPicQPAdaptationUnit& getQPAdaptationUnit(uint32_t idx) const;
  // The unit holding the luma sample (x, y).
  const TEncPicQPAdaptationUnit& getQPAdaptationUnitAt(uint32_t x, uint32_t y) const;
  double getAvgActivity() const { return m_dAvgActivity; }
  void setAvgActivity(double activity) { m_dAvgActivity = activity; }

  // QP offset of a partition of the given activity against the layer average: within
  // [-maxQpAdaptationRange, maxQpAdaptationRange], 0 when the activity equals the average.
  int getQpOffset(double activity, int maxQpAdaptationRange) const;

private:
  uint32_t m_uiAQPartWidth = 0;
  uint32_t m_uiAQPartHeight = 0;
  uint32_t m_uiNumAQPartInWidth = 0;
  uint32_t m_uiNumAQPartInHeight = 0;
  std::vector<TEncPicQPAdaptationUnit> m_acTEncAQU;
  double m_dAvgActivity = 0.0;
};
