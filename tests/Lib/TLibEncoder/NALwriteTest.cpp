/*
 * Checks the bytes of a finished NAL unit: the two-byte header, the escaping of the payload, and
 * the printable names of unit types. A helper writes a payload into a unit, converts it to its
 * final form and returns the bytes, which the tests compare with literal values. The escaping test
 * also compares the bitstream's own count of inserted bytes with the real growth.
 */
#include "TLibEncoder/NALwrite.h"

#include <gtest/gtest.h>

namespace
{
std::vector<uint8_t> emitted(NalUnitType type, int temporalId, const std::vector<uint8_t>& payload)
{
  OutputNALUnit nalu(type, temporalId);
  for (uint8_t b : payload)
    nalu.m_Bitstream.putBits(b, 8);
  const std::string data = NALUnitEBSP(nalu).m_nalUnitData.str();
  return {data.begin(), data.end()};
}
} // namespace

TEST(NALwriteTest, HeaderBytes)
{
  struct Case
  {
    NalUnitType type;
    int temporalId;
    uint8_t first, second;
  };
  // The first byte is the type shifted left by one, the second is temporalId + 1. TRAIL_R is type
  // 1, so temporal id 2 gives 0x02, 0x03.
  const Case cases[] = {{NAL_UNIT_VPS, 0, 0x40, 0x01},
                        {NAL_UNIT_SPS, 0, 0x42, 0x01},
                        {NAL_UNIT_PPS, 0, 0x44, 0x01},
                        {NAL_UNIT_PREFIX_SEI, 0, 0x4E, 0x01},
                        {NAL_UNIT_CODED_SLICE_TRAIL_R, 2, 0x02, 0x03},
                        {NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, 0x26, 0x01}};
  for (const Case& c : cases)
    EXPECT_EQ(emitted(c.type, c.temporalId, {}), (std::vector<uint8_t>{c.first, c.second})) << c.type;
}

TEST(NALwriteTest, EmulationPrevention)
{
  struct Case
  {
    std::vector<uint8_t> payload, escaped;
  };
  // After two zero bytes, a byte of 3 or less gets a 0x03 in front and restarts the zero count; 4
  // needs none. A payload ending in zero gets a closing 0x03.
  const Case cases[] = {{{0, 0, 1}, {0, 0, 3, 1}},
                        {{0, 0, 0, 0}, {0, 0, 3, 0, 0, 3}},
                        {{0, 0, 4}, {0, 0, 4}},
                        {{0x80, 0}, {0x80, 0, 3}},
                        {{0, 0, 3}, {0, 0, 3, 3}},
                        {{0, 0, 0, 0, 0, 1}, {0, 0, 3, 0, 0, 3, 0, 1}}};
  for (const Case& c : cases)
  {
    std::vector<uint8_t> expected{0x02, 0x01};
    expected.insert(expected.end(), c.escaped.begin(), c.escaped.end());
    EXPECT_EQ(emitted(NAL_UNIT_CODED_SLICE_TRAIL_R, 0, c.payload), expected);

    TComOutputBitstream bs;
    for (uint8_t b : c.payload)
      bs.putBits(b, 8);
    // The predicted count leaves out the 0x03 after a final zero byte.
    const uint32_t trailing = c.payload.back() == 0 ? 1 : 0;
    // For four zero bytes the count is 1 and the trailing byte adds 1, matching the growth from 4
    // to 6 bytes.
    EXPECT_EQ(bs.countEmulationPreventionBytes() + trailing, c.escaped.size() - c.payload.size());
  }
}

TEST(NALwriteTest, TypeNames)
{
  EXPECT_STREQ(getNalUnitTypeName(NAL_UNIT_CODED_SLICE_CRA), "CRA");
  EXPECT_STREQ(getNalUnitTypeName(NAL_UNIT_PREFIX_SEI), "Prefix SEI");
  EXPECT_STREQ(getNalUnitTypeName(NAL_UNIT_SUFFIX_SEI), "Suffix SEI");
  for (int reserved : {10, 22, 41, 63})
    EXPECT_STREQ(getNalUnitTypeName(NalUnitType(reserved)), "UNK");
}
