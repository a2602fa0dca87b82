// The header fields of a NAL unit and the display names of NAL unit types.
#pragma once

#include "TypeDef.h"

struct NALUnit
{
  NALUnit(NalUnitType nalUnitType, int temporalId) : m_nalUnitType(nalUnitType), m_temporalId(temporalId) {}
  NALUnit(const NALUnit&) = default;
  virtual ~NALUnit() = default;

  NalUnitType m_nalUnitType;
  int m_temporalId;    // TemporalId; the header carries it plus one
  int m_nuhLayerId = 0; // always 0
};

// Name used in the per-NAL-unit log line; "UNK" for reserved types.
const char* getNalUnitTypeName(NalUnitType type);
