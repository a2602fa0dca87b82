/*
 * Implements the indexed accessors of the parameter set, each asserting its index first. The HRD
 * accessors check against three parallel arrays sized by setNumHrdParameters, which must therefore
 * run before them; the layer set flags sit in a fixed array and need no such call.
 */
#include "TLibCommon/TComVPS.h"

void TComVPS::setNumHrdParameters(uint32_t count)
{
  m_numHrdParameters = count;
  m_hrdParameters.resize(count);
  // Existing entries keep their values and new ones start at 0 or false. Resizing can move the HRD
  // objects, so references from getHrdParameters should be fetched again afterwards.
  m_hrdOpSetIdx.resize(count, 0);
  m_cprmsPresentFlag.resize(count, false);
}

TComHRD& TComVPS::getHrdParameters(uint32_t i)
{
  TCOM_ASSERT(i < m_hrdParameters.size());
  return m_hrdParameters[i];
}

const TComHRD& TComVPS::getHrdParameters(uint32_t i) const
{
  TCOM_ASSERT(i < m_hrdParameters.size());
  return m_hrdParameters[i];
}

uint32_t TComVPS::getHrdOpSetIdx(uint32_t i) const
{
  TCOM_ASSERT(i < m_hrdOpSetIdx.size());
  return m_hrdOpSetIdx[i];
}

void TComVPS::setHrdOpSetIdx(uint32_t i, uint32_t opSetIdx)
{
  TCOM_ASSERT(i < m_hrdOpSetIdx.size());
  m_hrdOpSetIdx[i] = opSetIdx;
}

bool TComVPS::getCprmsPresentFlag(uint32_t i) const
{
  TCOM_ASSERT(i < m_cprmsPresentFlag.size());
  return m_cprmsPresentFlag[i];
}

void TComVPS::setCprmsPresentFlag(uint32_t i, bool flag)
{
  TCOM_ASSERT(i < m_cprmsPresentFlag.size());
  m_cprmsPresentFlag[i] = flag;
}

bool TComVPS::getLayerIdIncludedFlag(uint32_t opsIdx, uint32_t layerId) const
{
  TCOM_ASSERT(opsIdx < MAX_VPS_OP_SETS_PLUS1 && layerId < MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1);
  return m_layerIdIncludedFlag[opsIdx][layerId];
}

void TComVPS::setLayerIdIncludedFlag(uint32_t opsIdx, uint32_t layerId, bool flag)
{
  TCOM_ASSERT(opsIdx < MAX_VPS_OP_SETS_PLUS1 && layerId < MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1);
  m_layerIdIncludedFlag[opsIdx][layerId] = flag;
}
