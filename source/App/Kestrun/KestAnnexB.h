// Annex B byte stream: each NAL unit of an access unit behind its start code.
#pragma once

#include "TLibEncoder/AccessUnitNalList.h"

#include <cstdint>
#include <ostream>
#include <vector>

// Writes the access unit: a 4-byte start code before its first NAL unit and before every
// parameter set (VPS, SPS, PPS), a 3-byte one before the others. Returns, per NAL unit, the
// bytes written for it, start code included.
std::vector<uint32_t> writeByteStreamAccessUnit(std::ostream& out, const AccessUnitNalList& accessUnit);
