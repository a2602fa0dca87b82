// NAL units under construction and finished ones: header bytes and emulation prevention.
#pragma once

#include "TLibCommon/NAL.h"
#include "TLibCommon/TComBitStream.h"

#include <ostream>
#include <sstream>

// A NAL unit whose RBSP payload the syntax writers fill.
struct OutputNALUnit : public NALUnit
{
  OutputNALUnit(NalUnitType nalUnitType, int temporalId = 0) : NALUnit(nalUnitType, temporalId) {}

  TComOutputBitstream m_Bitstream;
};

// Writes the two header bytes.
void emitNalHeader(std::ostream& out, const NALUnit& nalu);
// Writes the header and the payload's whole bytes with emulation-prevention bytes inserted.
void emitNalUnit(std::ostream& out, const OutputNALUnit& nalu);

// A finished NAL unit: header and escaped payload, without start code.
struct NALUnitEBSP : public NALUnit
{
  explicit NALUnitEBSP(const OutputNALUnit& nalu) : NALUnit(nalu) { emitNalUnit(m_nalUnitData, nalu); }

  std::ostringstream m_nalUnitData;
};
