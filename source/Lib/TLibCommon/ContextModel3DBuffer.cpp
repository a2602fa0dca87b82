/*
 * Gives a block of consecutive contexts bulk operations: copying, initialising from an initValue
 * table, and estimating how well another table row would have suited the contexts coded so far.
 * The view holds only a pointer, so the owner's array must outlive it. initContexts clears the
 * coded flags that estimateInitCost later reads, so an estimate covers the contexts marked since
 * the last initialisation.
 */
#include "ContextModel3DBuffer.h"

#include "TComAssert.h"

#include <algorithm>

const double ContextModel3DBuffer::s_stateLpsProbability[64] = {
  0.5,        0.47460857, 0.4505066,  0.42762859, 0.40591239, 0.385299,   0.36573242, 0.34715948,
  0.32952974, 0.31279528, 0.29691064, 0.28183267, 0.2675204,  0.25393496, 0.24103941, 0.22879875,
  0.21717969, 0.20615069, 0.19568177, 0.18574449, 0.17631186, 0.16735824, 0.15885931, 0.15079198,
  0.14313433, 0.13586556, 0.12896592, 0.12241667, 0.1162,     0.11029903, 0.10469773, 0.09938088,
  0.09433404, 0.08954349, 0.08499621, 0.08067986, 0.07658271, 0.07269362, 0.06900203, 0.06549791,
  0.06217174, 0.05901448, 0.05601756, 0.05317283, 0.05047256, 0.04790942, 0.04547644, 0.04316702,
  0.04097487, 0.03889405, 0.0369189,  0.03504406, 0.03326442, 0.03157516, 0.02997168, 0.02844963,
  0.02700488, 0.02563349, 0.02433175, 0.02309612, 0.02192323, 0.02080991, 0.01975312, 0.01875};

ContextModel3DBuffer::ContextModel3DBuffer(uint32_t planes, uint32_t rows, uint32_t columns, ContextModel* models,
                                           uint32_t& count)
  : m_contextModels(models), m_sizeX(columns), m_sizeXY(columns * rows), m_sizeXYZ(columns * rows * planes)
{
  count += m_sizeXYZ;
}

// Copies the coded flags along with the states. The views may differ in shape but not in total
// size.
void ContextModel3DBuffer::copyModelsFrom(const ContextModel3DBuffer& src)
{
  TCOM_ASSERT(src.m_sizeXYZ == m_sizeXYZ);
  std::copy_n(src.m_contextModels, m_sizeXYZ, m_contextModels);
}

void ContextModel3DBuffer::initContexts(int row, int qp, const uint8_t* initTable)
{
  // Rows lie back to back: with 3 contexts, row 2 starts at value 6.
  const uint8_t* values = initTable + row * m_sizeXYZ;
  for (uint32_t i = 0; i < m_sizeXYZ; i++)
  {
    m_contextModels[i].initState(qp, values[i]);
    m_contextModels[i].setCodedFlag(0);
  }
}

// Each coded context counts as one average bin, however many it coded, and the sum is in 1/32768
// bit. Its current state stands for the bin statistics, and the candidate start state sets the
// price.
uint32_t ContextModel3DBuffer::estimateInitCost(int row, int qp, const uint8_t* initTable) const
{
  const uint8_t* values = initTable + row * m_sizeXYZ;
  int32_t cost = 0;
  for (uint32_t i = 0; i < m_sizeXYZ; i++)
  {
    const ContextModel& ctx = m_contextModels[i];
    // An uncoded context has gathered no statistics, so it would only add noise to a comparison of
    // rows.
    if (!ctx.m_codedFlag)
    {
      continue;
    }
    const uint8_t initial = ContextModel::initialState(qp, values[i]);
    // Index initial ^ bin, here with bin 0; this is the LPS cost when the initial MPS is 1.
    const double cost0 = ContextModel::s_binCost[initial];
    const double cost1 = ContextModel::s_binCost[initial ^ 1];
    const double probLps = s_stateLpsProbability[ctx.getProbState()];
    const double prob1 = ctx.getMpsValue() ? 1.0 - probLps : probLps;
    // Example: initValue 154 gives initial state 1, so cost0 is 34297 and cost1 31523. A context
    // at probState 10 with MPS 1 has prob1 of about 0.703, which adds 32346, just under one bit.
    cost += int32_t(cost0 * (1.0 - prob1) + cost1 * prob1);
  }
  return uint32_t(cost);
}
