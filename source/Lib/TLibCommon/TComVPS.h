// Video parameter set (video_parameter_set_rbsp, H.265 7.3.2.1).
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComHRD.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "TLibCommon/TComTimingInfo.h"

#include <cstdint>
#include <vector>

constexpr uint32_t MAX_VPS_NUM_HRD_PARAMETERS = 1;
constexpr uint32_t MAX_VPS_OP_SETS_PLUS1 = 1024;
// With a bound of 1, layer ID 0 is the one index the layer flags accept.
constexpr uint32_t MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1 = 1;

// With more layers, the missing entries of m_iMaxDecPicBuffering would silently become 0 instead
// of 1.
static_assert(MAX_TLAYER == 7, "the per-layer defaults below list one value per temporal layer");

// Plain value holder for the parsed or to-be-written syntax elements. Scalar setters store what
// they are given without a range check, while the indexed accessors assert their index.
class TComVPS
{
public:
  TComVPS() = default;
  virtual ~TComVPS() = default;

  int getVPSId() const { return m_VPSId; }
  void setVPSId(int id) { m_VPSId = id; }
  // vps_max_sub_layers_minus1 + 1.
  uint32_t getMaxTLayers() const { return m_uiMaxTLayers; }
  // Takes the count itself, so a coded minus1 value of 0 is passed as 1.
  void setMaxTLayers(uint32_t count) { m_uiMaxTLayers = count; }
  // vps_max_layers_minus1 + 1.
  uint32_t getMaxLayers() const { return m_uiMaxLayers; }
  void setMaxLayers(uint32_t count) { m_uiMaxLayers = count; }
  bool getTemporalNestingFlag() const { return m_bTemporalIdNestingFlag; }
  void setTemporalNestingFlag(bool flag) { m_bTemporalIdNestingFlag = flag; }

  // Per temporal layer, tLayer below MAX_TLAYER.
  int getReorderPictureCount(uint32_t tLayer) const
  {
    TCOM_ASSERT(tLayer < MAX_TLAYER);
    return m_numReorderPics[tLayer];
  }
  void setReorderPictureCount(uint32_t tLayer, int count)
  {
    TCOM_ASSERT(tLayer < MAX_TLAYER);
    m_numReorderPics[tLayer] = count;
  }
  // vps_max_dec_pic_buffering_minus1 + 1.
  int getDpbSizeForLayer(uint32_t tLayer) const
  {
    TCOM_ASSERT(tLayer < MAX_TLAYER);
    return m_iMaxDecPicBuffering[tLayer];
  }
  void setDpbSizeForLayer(uint32_t tLayer, int size)
  {
    TCOM_ASSERT(tLayer < MAX_TLAYER);
    m_iMaxDecPicBuffering[tLayer] = size;
  }
  int getMaxLatencyIncreasePlus1(uint32_t tLayer) const
  {
    TCOM_ASSERT(tLayer < MAX_TLAYER);
    return m_iMaxLatencyIncreasePlus1[tLayer];
  }
  // The value is stored in its coded plus1 form. In H.265 a nonzero value limits latency to the
  // reorder count plus this value minus 1: 2 reordered pictures and a value of 3 allow 4.
  void setMaxLatencyIncreasePlus1(uint32_t tLayer, int value)
  {
    TCOM_ASSERT(tLayer < MAX_TLAYER);
    m_iMaxLatencyIncreasePlus1[tLayer] = value;
  }

  // vps_num_hrd_parameters (at most MAX_VPS_NUM_HRD_PARAMETERS); resizes the three HRD arrays.
  uint32_t getNumHrdParameters() const { return m_numHrdParameters; }
  void setNumHrdParameters(uint32_t count);
  // vps_max_layer_id, below MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1.
  uint32_t getMaxNuhReservedZeroLayerId() const { return m_maxNuhReservedZeroLayerId; }
  void setMaxNuhReservedZeroLayerId(uint32_t layerId) { m_maxNuhReservedZeroLayerId = layerId; }

  // i below getNumHrdParameters().
  TComHRD& getHrdParameters(uint32_t i);
  const TComHRD& getHrdParameters(uint32_t i) const;
  // Index of the layer set to which HRD structure i applies.
  uint32_t getHrdOpSetIdx(uint32_t i) const;
  void setHrdOpSetIdx(uint32_t i, uint32_t opSetIdx);
  // Tells whether HRD structure i carries its own common information, as opposed to sharing that
  // of the preceding one.
  bool getCprmsPresentFlag(uint32_t i) const;
  void setCprmsPresentFlag(uint32_t i, bool flag);

  // vps_num_layer_sets_minus1 + 1.
  uint32_t getNumOpSets() const { return m_numOpSets; }
  // Stores the count alone; the flag array has its full size from the start and its entries are
  // left untouched.
  void setNumOpSets(uint32_t count) { m_numOpSets = count; }
  bool getLayerIdIncludedFlag(uint32_t opsIdx, uint32_t layerId) const;
  void setLayerIdIncludedFlag(uint32_t opsIdx, uint32_t layerId, bool flag);

  // Returns the member itself, so callers fill it in place; the reference lives as long as this
  // object.
  TComProfileTierLevel& getPTL() { return m_profileTierLevel; }
  const TComProfileTierLevel& getPTL() const { return m_profileTierLevel; }
  TComTimingInfo& getTimingInfo() { return m_timingInfo; }
  const TComTimingInfo& getTimingInfo() const { return m_timingInfo; }

private:
  int m_VPSId = 0;
  uint32_t m_uiMaxTLayers = 1;
  uint32_t m_uiMaxLayers = 1;
  bool m_bTemporalIdNestingFlag = false;
  int m_numReorderPics[MAX_TLAYER] = {};
  // One picture per layer matches a coded minus1 value of 0.
  int m_iMaxDecPicBuffering[MAX_TLAYER] = {1, 1, 1, 1, 1, 1, 1};
  int m_iMaxLatencyIncreasePlus1[MAX_TLAYER] = {}; // 0: no latency limit
  // Equals the size of the three vectors below, because setNumHrdParameters changes them together.
  uint32_t m_numHrdParameters = 0;
  uint32_t m_maxNuhReservedZeroLayerId = 0;
  std::vector<TComHRD> m_hrdParameters;
  std::vector<uint32_t> m_hrdOpSetIdx;
  // std::vector<bool> packs its bits and has no bool& to hand out, so access goes through a getter
  // and setter by value.
  std::vector<bool> m_cprmsPresentFlag;
  uint32_t m_numOpSets = 0;
  // Indexed by layer set, then layer ID. It is stored inline, so each object carries 1024 flags
  // whatever m_numOpSets says.
  bool m_layerIdIncludedFlag[MAX_VPS_OP_SETS_PLUS1][MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1] = {};
  TComProfileTierLevel m_profileTierLevel;
  TComTimingInfo m_timingInfo;
};
