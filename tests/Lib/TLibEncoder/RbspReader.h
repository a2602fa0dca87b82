// Reads u(n), ue(v) and se(v) back from written bytes, as a decoder parses them (H.265 9.2).
#pragma once

#include "TLibCommon/TComBitStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class RbspReader
{
public:
  // The whole bytes and the held bits of a stream.
  explicit RbspReader(const TComOutputBitstream& bs) : m_bytes(bs.getByteVector()), m_numBits(bs.getWrittenBitCount())
  {
    if (m_numBits % 8 != 0)
    {
      m_bytes.push_back(bs.getPartialByte());
    }
  }

  uint32_t u(uint32_t n)
  {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; i++)
    {
      EXPECT_LT(m_pos, m_numBits) << "read past the written bits";
      const uint32_t bit = m_pos < m_numBits ? (m_bytes[m_pos / 8] >> (7 - m_pos % 8)) & 1 : 0;
      m_pos++;
      value = (value << 1) | bit;
    }
    return value;
  }
  bool flag() { return u(1) != 0; }
  uint32_t ue()
  {
    uint32_t leadingZeros = 0;
    while (u(1) == 0 && leadingZeros < 32)
    {
      leadingZeros++;
    }
    return uint32_t((uint64_t(1) << leadingZeros) - 1 + u(leadingZeros));
  }
  int32_t se()
  {
    const uint32_t k = ue();
    return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
  }
  uint32_t position() const { return m_pos; }
  uint32_t remaining() const { return m_numBits - m_pos; }

private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_numBits;
  uint32_t m_pos = 0;
};
