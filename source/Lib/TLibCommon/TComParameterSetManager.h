// Store of parameter sets by id with the activation rules of H.265 7.4.2.4.2.
#pragma once

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComVPS.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

using NaluBytes = std::vector<uint8_t>;

// Sets of one type by id (0 .. max id - 1), each with a copy of the NAL unit bytes it was
// stored with and a flag that records a change of those bytes.
template <class T>
class ParameterSetTable
{
public:
  explicit ParameterSetTable(int maxId) : m_maxId(maxId) {}

  int getMaxId() const { return m_maxId; }

  // Stores ps under psId, replacing (and deleting) a set stored there before. On replacement
  // the entry is marked changed when the new bytes differ from the stored ones, or when either
  // side has no bytes to compare.
  void store(int psId, std::unique_ptr<T> ps, const NaluBytes* naluBytes)
  {
    TCOM_ASSERT(psId >= 0 && psId < m_maxId);
    const auto found = m_entries.find(psId);
    if (found == m_entries.end())
    {
      Entry& entry = m_entries[psId];
      entry.parameterSet = std::move(ps);
      entry.naluBytes = naluBytes != nullptr ? std::make_unique<NaluBytes>(*naluBytes) : nullptr;
      return;
    }
    Entry& entry = found->second;
    if (entry.naluBytes != nullptr && naluBytes != nullptr)
    {
      markChangedIfDifferent(entry.bChanged, entry.naluBytes.get(), *naluBytes);
    }
    else
    {
      entry.bChanged = true;
    }
    entry.parameterSet = std::move(ps);
    entry.naluBytes = naluBytes != nullptr ? std::make_unique<NaluBytes>(*naluBytes) : nullptr;
  }

  // The set stored under psId, or null.
  T* lookup(int psId) const
  {
    const auto found = m_entries.find(psId);
    return found == m_entries.end() ? nullptr : found->second.parameterSet.get();
  }

  bool getChangedFlag(int psId) const
  {
    const auto found = m_entries.find(psId);
    return found != m_entries.end() && found->second.bChanged;
  }
  void clearChangedFlag(int psId)
  {
    const auto found = m_entries.find(psId);
    if (found != m_entries.end())
    {
      found->second.bChanged = false;
    }
  }

  // Sets a clear flag when a stored copy exists and the new bytes differ from it (in length or
  // in any byte).
  static void markChangedIfDifferent(bool& bChanged, const NaluBytes* storedCopy, const NaluBytes& newBytes)
  {
    if (!bChanged && storedCopy != nullptr && *storedCopy != newBytes)
    {
      bChanged = true;
    }
  }

private:
  struct Entry
  {
    bool bChanged = false;
    std::unique_ptr<NaluBytes> naluBytes; // may be absent
    std::unique_ptr<T> parameterSet;      // may be absent
  };

  std::map<int, Entry> m_entries;
  int m_maxId = 0;
};

class ParameterSetManager
{
public:
  ParameterSetManager() = default;
  virtual ~ParameterSetManager() = default;

  // Each set is stored under its own id; naluBytes may be null.
  void storeVPS(std::unique_ptr<TComVPS> vps, const NaluBytes* naluBytes);
  void storeSPS(std::unique_ptr<TComSPS> sps, const NaluBytes* naluBytes);
  void storePPS(std::unique_ptr<TComPPS> pps, const NaluBytes* naluBytes);

  TComVPS* getVPS(int vpsId) const { return m_vpsMap.lookup(vpsId); }
  TComSPS* getSPS(int spsId) const { return m_spsMap.lookup(spsId); }
  TComPPS* getPPS(int ppsId) const { return m_ppsMap.lookup(ppsId); }

  bool getVPSChangedFlag(int vpsId) const { return m_vpsMap.getChangedFlag(vpsId); }
  void clearVPSChangedFlag(int vpsId) { m_vpsMap.clearChangedFlag(vpsId); }
  bool getSPSChangedFlag(int spsId) const { return m_spsMap.getChangedFlag(spsId); }
  void clearSPSChangedFlag(int spsId) { m_spsMap.clearChangedFlag(spsId); }
  bool getPPSChangedFlag(int ppsId) const { return m_ppsMap.getChangedFlag(ppsId); }
  void clearPPSChangedFlag(int ppsId) { m_ppsMap.clearChangedFlag(ppsId); }

  // Makes the PPS's SPS and VPS active. Outside an IRAP picture they must be the active ones
  // already. On failure prints a warning (no line feed), deactivates both and returns false.
  bool activatePps(int ppsId, bool isIRAP);

  int getActiveVPSId() const { return m_activeVPSId; } // -1: none
  int getActiveSPSId() const { return m_activeSPSId; } // -1: none
  TComVPS* getActiveVPS() const { return m_vpsMap.lookup(m_activeVPSId); }
  TComSPS* getActiveSPS() const { return m_spsMap.lookup(m_activeSPSId); }

private:
  bool xFailActivation(const char* warning);

  ParameterSetTable<TComVPS> m_vpsMap{16};
  ParameterSetTable<TComSPS> m_spsMap{16};
  ParameterSetTable<TComPPS> m_ppsMap{64};
  int m_activeVPSId = -1;
  int m_activeSPSId = -1;
};
