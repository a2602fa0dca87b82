// A view of consecutive contexts inside an owner's array, addressed by row and column.
#pragma once

#include "ContextModel.h"

#include <cstdint>

class ContextModel3DBuffer
{
public:
  // Adds the view's size to the owner's running count of handed-out contexts.
  ContextModel3DBuffer(uint32_t planes, uint32_t rows, uint32_t columns, ContextModel* models, uint32_t& count);

  ContextModel& at(uint32_t y, uint32_t x) { return m_contextModels[y * m_sizeX + x]; }
  const ContextModel& at(uint32_t y, uint32_t x) const { return m_contextModels[y * m_sizeX + x]; }
  ContextModel* rowAt(uint32_t y) { return m_contextModels + y * m_sizeX; }
  const ContextModel* rowAt(uint32_t y) const { return m_contextModels + y * m_sizeX; }
  uint32_t size() const { return m_sizeXYZ; }

  void copyModelsFrom(const ContextModel3DBuffer& src);
  // initTable holds one row of m_sizeXYZ initValues per slice type (B, P, I).
  void initContexts(int row, int qp, const uint8_t* initTable);
  // Bits the contexts coded so far would have cost had they started from the given row.
  uint32_t estimateInitCost(int row, int qp, const uint8_t* initTable) const;

  // LPS probability per probState: 0.5 * (0.01875 / 0.5)^(p / 63), rounded to 8 decimals.
  static const double s_stateLpsProbability[64];

private:
  ContextModel* m_contextModels;
  uint32_t m_sizeX;
  uint32_t m_sizeXY;
  uint32_t m_sizeXYZ;
};
