// Arithmetic decoder written straight from H.265 9.3.4.3 (the decoder side), used to check that
// what the encoder's engines write decodes to the bins that were coded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Keeps m_offset below m_range between calls for a valid stream. Each decode call narrows the
// range, moves the offset to match and pulls in new bits, so bins must be requested in exactly the
// order they were coded.
class CabacReferenceDecoder
{
public:
  explicit CabacReferenceDecoder(const std::vector<uint8_t>& bytes) : m_bytes(bytes)
  {
    m_range = 510;
    m_offset = readBits(9);
  }

  // state = (pStateIdx << 1) | valMps, updated as the decoder does.
  uint32_t decodeDecision(uint8_t& state)
  {
    static const uint8_t rangeTabLps[64][4] = {
      {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205}, {116, 142, 169, 195},
      {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166}, {95, 116, 137, 158},  {90, 110, 130, 150},
      {85, 104, 123, 142},  {81, 99, 117, 135},   {77, 94, 111, 128},   {73, 89, 105, 122},   {69, 85, 100, 116},
      {66, 80, 95, 110},    {62, 76, 90, 104},    {59, 72, 86, 99},     {56, 69, 81, 94},     {53, 65, 77, 89},
      {51, 62, 73, 85},     {48, 59, 69, 80},     {46, 56, 66, 76},     {43, 53, 63, 72},     {41, 50, 59, 69},
      {39, 48, 56, 65},     {37, 45, 54, 62},     {35, 43, 51, 59},     {33, 41, 48, 56},     {32, 39, 46, 53},
      {30, 37, 43, 50},     {29, 35, 41, 48},     {27, 33, 39, 45},     {26, 31, 37, 43},     {24, 30, 35, 41},
      {23, 28, 33, 39},     {22, 27, 32, 37},     {21, 26, 30, 35},     {20, 24, 29, 33},     {19, 23, 27, 31},
      {18, 22, 26, 30},     {17, 21, 25, 28},     {16, 20, 23, 27},     {15, 19, 22, 25},     {14, 18, 21, 24},
      {14, 17, 20, 23},     {13, 16, 19, 22},     {12, 15, 18, 21},     {12, 14, 17, 20},     {11, 14, 16, 19},
      {11, 13, 15, 18},     {10, 12, 15, 17},     {10, 12, 14, 16},     {9, 11, 13, 15},      {9, 11, 12, 14},
      {8, 10, 12, 14},      {8, 9, 11, 13},       {7, 9, 11, 12},       {7, 9, 10, 12},       {7, 8, 10, 11},
      {6, 8, 9, 11},        {6, 7, 9, 10},        {6, 7, 8, 9},         {2, 2, 2, 2}};
    static const uint8_t transIdxLps[64] = {0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9,  11, 11, 12,
                                            13, 13, 15, 15, 16, 16, 18, 18, 19, 19, 21, 21, 22, 22, 23, 24,
                                            24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30, 31, 32, 32, 33,
                                            33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63};
    uint32_t pState = state >> 1;
    uint32_t mps = state & 1;
    // Between bins the range lies in 256 to 510, so bits 6 and 7 select one of four columns. At
    // the start 510 gives column 3; with pStateIdx 0 the LPS part is 240 and 270 remains for the
    // MPS.
    const uint32_t lps = rangeTabLps[pState][(m_range >> 6) & 3];
    m_range -= lps;
    uint32_t bin;
    // The LPS occupies the top of the range. In the example above, an offset of 300 decodes as
    // LPS, leaving offset 30 and range 240, which renormalises to 480.
    if (m_offset >= m_range)
    {
      bin = 1 - mps;
      m_offset -= m_range;
      m_range = lps;
      // At the weakest state an LPS swaps which value is the more probable one. This must be
      // tested before pState is replaced.
      if (pState == 0)
        mps = 1 - mps;
      pState = transIdxLps[pState];
    }
    else
    {
      bin = mps;
      // State 62 is the ceiling for adaptation; 63 also stays put.
      if (pState < 62)
        pState++;
    }
    renormalise();
    state = uint8_t((pState << 1) | mps);
    return bin;
  }

  uint32_t decodeBypass()
  {
    // Doubling the offset stands in for halving the range, so m_range is unchanged and no
    // renormalisation is needed.
    m_offset = (m_offset << 1) | readBits(1);
    if (m_offset >= m_range)
    {
      m_offset -= m_range;
      return 1;
    }
    return 0;
  }

  // After a 1 the engine stops without renormalising: the position is then just past the
  // last bit the encoder's flush wrote.
  uint32_t decodeTerminate()
  {
    // The top 2 values of the range are set aside for the terminating bin.
    m_range -= 2;
    if (m_offset >= m_range)
      return 1;
    renormalise();
    return 0;
  }

  // cabac_bypass_alignment_enabled_flag: the range is set to 256 before aligned bypass bins.
  void alignBypass() { m_range = 256; }

  // Counts all bits consumed, including the 9 read by the constructor.
  size_t bitPosition() const { return m_pos; }

  uint32_t readBits(int n)
  {
    uint32_t v = 0;
    for (int i = 0; i < n; i++, m_pos++)
    {
      // Bits are taken from the most significant end of each byte. Past the end zeros are
      // returned, while m_pos keeps advancing.
      const uint32_t bit = m_pos / 8 < m_bytes.size() ? (m_bytes[m_pos / 8] >> (7 - m_pos % 8)) & 1 : 0;
      v = (v << 1) | bit;
    }
    return v;
  }

private:
  void renormalise()
  {
    // Restores the range to at least 256, one new bit per doubling: an LPS range of 6 takes six
    // steps to reach 384.
    while (m_range < 256)
    {
      m_range <<= 1;
      m_offset = (m_offset << 1) | readBits(1);
    }
  }

  // Only a reference, so the caller's vector must outlive the decoder.
  const std::vector<uint8_t>& m_bytes;
  size_t m_pos = 0;
  uint32_t m_range = 0;
  uint32_t m_offset = 0;
};
