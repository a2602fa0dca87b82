// Fills the payload records of the SEI messages the encoder sends from the configuration, the
// current slice or parameter sets, two picture counters, a per-picture colour-remapping file
// and the in-loop filtered reconstruction (decoded picture hash).
#pragma once

#include "TLibCommon/SEI.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <string>

class TComPic;
class TComPPS;
class TComSPS;
class TComSlice;
class TComVPS;
class TEncCfg;
class TEncGOP;
class TEncTop;

class SEIEncoder
{
public:
  SEIEncoder() = default;
  virtual ~SEIEncoder() = default;

  // Once, before any fill operation. The encoder top and the picture-group encoder are needed
  // by the structure-of-pictures description only.
  void bindEncoder(const TEncCfg* cfg, const TEncTop* encTop = nullptr, const TEncGOP* encGOP = nullptr);

  void fillActiveParameterSets(SEIActiveParameterSets* seiActiveParameterSets, const TComVPS* vps,
                               const TComSPS* sps) const;
  // numPicCoded: pictures coded so far in the current group.
  void fillFramePacking(SEIFramePacking* seiFramePacking, int numPicCoded) const;
  void fillSegmentedRectFramePacking(SEISegmentedRectFramePacking* seiSegmentedRectFramePacking) const;
  void fillDisplayOrientation(SEIDisplayOrientation* seiDisplayOrientation) const;
  void fillToneMappingInfo(SEIToneMappingInfo* seiToneMappingInfo) const;
  // The coded pictures of the group from GOP index firstGopIndex on, starting at the slice's.
  void fillSOPDescription(SEISOPDescription* sopDescriptionSEI, const TComSlice* slice, int firstGopIndex,
                          int lastIdrPoc, int gopSize) const;
  // Initial delays of a 90 kHz clock for the first CPB, NAL and VCL, from the slice's SPS.
  void fillBufferingPeriod(SEIBufferingPeriod* bufferingPeriodSEI, const TComSlice* slice) const;
  // The nesting record refers to the given messages; it does not copy them.
  void fillScalableNesting(SEIScalableNesting* scalableNestingSEI, const SEIMessageList& nestedMessages) const;
  void fillRecoveryPoint(SEIRecoveryPoint* recoveryPointSEI, const TComSlice* slice) const;
  // Hash of the configured kind (not none) over the picture's reconstruction; digestText
  // receives it as the picture log line shows it.
  void fillDecodedPictureHash(SEIDecodedPictureHash* decodedPictureHashSEI, const TComPic* pcPic,
                              std::string& digestText, const int bitDepths[NUM_CHANNEL_TYPES]) const;
  // Advances the two counters, once per picture that carries the message.
  void fillTemporalLevel0Index(SEITemporalLevel0Index* temporalLevel0IndexSEI, const TComSlice* slice);
  // One tile set per tile; the PPS must enable tiles.
  void fillTempMotionConstrainedTileSets(SEITempMotionConstrainedTileSets* sei, const TComPPS* pps) const;
  void fillKneeFunctionInfo(SEIKneeFunctionInfo* seiKneeFunctionInfo) const;
  // Reads <root>_<poc>.txt (TEncSEIColourRemapping.cpp): false when the file does not open; a
  // malformed file ends the process.
  bool fillColourRemappingInfo(SEIColourRemappingInfo* seiColourRemappingInfo, int poc) const;
  void fillChromaResamplingFilterHint(SEIChromaResamplingFilterHint* seiChromaResamplingFilterHint, int horFilterType,
                                      int verFilterType) const;
  void fillTimeCode(SEITimeCode* seiTimeCode) const;

private:
  const TEncCfg* m_pcCfg = nullptr;
  const TEncTop* m_pcEncTop = nullptr;
  const TEncGOP* m_pcEncGOP = nullptr;
  uint32_t m_tl0Idx = 0;  // modulo 256
  uint32_t m_irapIdx = 0; // modulo 256
  bool m_isInitialized = false;
};
