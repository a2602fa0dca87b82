/*
 * Stores parameter sets under the ids they carry and activates a VPS and SPS by following a PPS to
 * its SPS and on to its VPS. Storing leaves the active ids alone. Activation writes them only once
 * every lookup has succeeded, while any failure resets both to -1.
 */
#include "TLibCommon/TComParameterSetManager.h"

#include <cstdio>

void ParameterSetManager::storeVPS(std::unique_ptr<TComVPS> vps, const NaluBytes* naluBytes)
{
  TCOM_ASSERT(vps != nullptr);
  // Read before the call below: argument evaluation order is unspecified, so the move could empty
  // vps before its id is fetched.
  const int vpsId = vps->getVPSId();
  m_vpsMap.store(vpsId, std::move(vps), naluBytes);
}

void ParameterSetManager::storeSPS(std::unique_ptr<TComSPS> sps, const NaluBytes* naluBytes)
{
  TCOM_ASSERT(sps != nullptr);
  const int spsId = sps->getSPSId();
  m_spsMap.store(spsId, std::move(sps), naluBytes);
}

void ParameterSetManager::storePPS(std::unique_ptr<TComPPS> pps, const NaluBytes* naluBytes)
{
  TCOM_ASSERT(pps != nullptr);
  const int ppsId = pps->getPPSId();
  m_ppsMap.store(ppsId, std::move(pps), naluBytes);
}

bool ParameterSetManager::activatePps(int ppsId, bool isIRAP)
{
  const TComPPS* pps = m_ppsMap.lookup(ppsId);
  if (pps == nullptr)
  {
    return xFailActivation("Warning: tried to activate non-existing PPS.");
  }
  const int spsId = pps->getSPSId();
  // After a failed activation the active id is -1, so non-IRAP pictures keep failing until an
  // activation with isIRAP set succeeds.
  if (!isIRAP && spsId != m_activeSPSId)
  {
    return xFailActivation("Warning: tried to activate PPS referring to a inactive SPS at non-IDR.");
  }
  const TComSPS* sps = m_spsMap.lookup(spsId);
  if (sps == nullptr)
  {
    return xFailActivation("Warning: tried to activate a PPS that refers to a non-existing SPS.");
  }
  const int vpsId = sps->getVPSId();
  if (!isIRAP && vpsId != m_activeVPSId)
  {
    return xFailActivation("Warning: tried to activate PPS referring to a inactive VPS at non-IDR.");
  }
  if (m_vpsMap.lookup(vpsId) == nullptr)
  {
    return xFailActivation("Warning: tried to activate PPS that refers to a non-existing VPS.");
  }
  m_activeVPSId = vpsId;
  m_activeSPSId = spsId;
  return true;
}

bool ParameterSetManager::xFailActivation(const char* warning)
{
  std::printf("%s", warning);
  m_activeVPSId = -1;
  m_activeSPSId = -1;
  return false;
}
