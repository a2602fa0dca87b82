/*
 * Serialises a NAL unit as a header followed by its payload, in which 0x03 bytes are inserted so
 * that no start code pattern can appear inside it.
 */
#include "NALwrite.h"

#include <vector>

void emitNalHeader(std::ostream& out, const NALUnit& nalu)
{
  TComOutputBitstream header;
  header.putBits(0, 1); // forbidden_zero_bit
  header.putBits(uint32_t(nalu.m_nalUnitType), 6);
  header.putBits(uint32_t(nalu.m_nuhLayerId), 6);
  header.putBits(uint32_t(nalu.m_temporalId + 1), 3);
  out.write(reinterpret_cast<const char*>(header.getBytes()), header.getByteCount());
}

void emitNalUnit(std::ostream& out, const OutputNALUnit& nalu)
{
  emitNalHeader(out, nalu);
  const std::vector<uint8_t>& rbsp = nalu.m_Bitstream.getByteVector();
  std::vector<uint8_t> escaped;
  escaped.reserve(2 * rbsp.size() + 1);
  int zeroRun = 0;
  for (uint8_t byte : rbsp)
  {
    // Two zeros followed by 0x00 to 0x03 would imitate a start code or an escape: 00 00 01 becomes
    // 00 00 03 01, and the zero count starts again.
    if (zeroRun == 2 && byte <= 0x03)
    {
      escaped.push_back(0x03);
      zeroRun = 0;
    }
    zeroRun = byte == 0x00 ? zeroRun + 1 : 0;
    escaped.push_back(byte);
  }
  // A NAL unit may not end in a zero byte: one more 0x03 follows it (as after cabac_zero_words).
  if (zeroRun > 0)
  {
    escaped.push_back(0x03);
  }
  out.write(reinterpret_cast<const char*>(escaped.data()), std::streamsize(escaped.size()));
}
