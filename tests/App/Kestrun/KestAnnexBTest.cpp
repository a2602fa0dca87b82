/*
 * Checks the bytes that writeByteStreamAccessUnit writes for an access unit and the unit sizes it
 * returns. Two tests build units with OutputNALUnit, wrap them as NALUnitEBSP and compare the
 * stream with bytes put together by hand from start code, header and payload. The last one passes
 * an empty list.
 */
#include "Kestrun/KestAnnexB.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// A NAL unit of the type whose one payload byte is `tag`.
std::unique_ptr<NALUnitEBSP> nalUnit(NalUnitType type, uint8_t tag)
{
  OutputNALUnit nalu(type);
  nalu.m_Bitstream.putBits(tag, 8);
  return std::make_unique<NALUnitEBSP>(nalu);
}

// The type sits above the lowest bit of the first byte, and 0x01 stands for layer 0 and temporal
// id 0. TRAIL_R, type 1, gives 0x02 0x01.
Bytes header(NalUnitType type)
{
  return {uint8_t(int(type) << 1), 0x01};
}

Bytes concat(const std::vector<Bytes>& parts)
{
  Bytes all;
  for (const Bytes& part : parts)
  {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

const Bytes LONG_START = {0, 0, 0, 1};
const Bytes SHORT_START = {0, 0, 1};
} // namespace

TEST(KestAnnexBTest, FirstNalUnitAndParameterSetsTakeTheLongStartCode)
{
  struct Case
  {
    const char* what;
    std::vector<NalUnitType> types;
    std::vector<bool> longStartCode;
  };
  const std::vector<Case> cases = {
      {"first picture",
       {NAL_UNIT_VPS, NAL_UNIT_SPS, NAL_UNIT_PPS, NAL_UNIT_PREFIX_SEI, NAL_UNIT_CODED_SLICE_CRA,
        NAL_UNIT_CODED_SLICE_CRA, NAL_UNIT_SUFFIX_SEI},
       {true, true, true, false, false, false, false}},
      {"later picture", {NAL_UNIT_CODED_SLICE_TRAIL_R, NAL_UNIT_SUFFIX_SEI}, {true, false}},
      {"delimiter first", {NAL_UNIT_AUD, NAL_UNIT_SPS, NAL_UNIT_CODED_SLICE_IDR_W_RADL}, {true, true, false}},
      {"parameter set in the middle",
       {NAL_UNIT_CODED_SLICE_TRAIL_N, NAL_UNIT_PPS, NAL_UNIT_CODED_SLICE_TRAIL_N},
       {true, true, false}},
      {"lone slice", {NAL_UNIT_CODED_SLICE_TRAIL_N}, {true}},
  };
  for (const Case& c : cases)
  {
    AccessUnitNalList accessUnit;
    std::vector<Bytes> expected;
    std::vector<uint32_t> expectedSizes;
    for (size_t i = 0; i < c.types.size(); i++)
    {
      // Each unit gets its own tag, so a swapped or lost unit shows. Tags from 0x10 up need no
      // emulation prevention byte.
      const uint8_t tag = uint8_t(0x10 + i);
      accessUnit.push_back(nalUnit(c.types[i], tag));
      const Bytes& startCode = c.longStartCode[i] ? LONG_START : SHORT_START;
      expected.push_back(concat({startCode, header(c.types[i]), {tag}}));
      // Two header bytes and one tag byte follow the start code: 7 bytes with the long code, 6
      // with the short one.
      expectedSizes.push_back(uint32_t(startCode.size() + 3));
    }
    std::ostringstream out;
    const std::vector<uint32_t> sizes = writeByteStreamAccessUnit(out, accessUnit);
    const std::string written = out.str();
    EXPECT_EQ(Bytes(written.begin(), written.end()), concat(expected)) << c.what;
    EXPECT_EQ(sizes, expectedSizes) << c.what;
  }
}

TEST(KestAnnexBTest, PayloadIsWrittenAsStoredWithItsEmulationPrevention)
{
  OutputNALUnit nalu(NAL_UNIT_CODED_SLICE_TRAIL_R);
  for (uint8_t b : {0, 0, 1, 0, 0, 0, 5})
  {
    nalu.m_Bitstream.putBits(b, 8);
  }
  AccessUnitNalList accessUnit;
  accessUnit.push_back(std::make_unique<NALUnitEBSP>(nalu));
  std::ostringstream out;
  const std::vector<uint32_t> sizes = writeByteStreamAccessUnit(out, accessUnit);
  const std::string written = out.str();
  // After two zero bytes a 3 goes in before a byte of 3 or less: 0 0 1 becomes 0 0 3 1, and 0 0 0
  // 5 becomes 0 0 3 0 5. With the long start code and the header that makes 15 bytes.
  const Bytes expected = {0, 0, 0, 1, 0x02, 0x01, 0, 0, 3, 1, 0, 0, 3, 0, 5};
  EXPECT_EQ(Bytes(written.begin(), written.end()), expected);
  EXPECT_EQ(sizes, std::vector<uint32_t>{uint32_t(expected.size())});
}

TEST(KestAnnexBTest, EmptyAccessUnitWritesNothing)
{
  std::ostringstream out;
  EXPECT_TRUE(writeByteStreamAccessUnit(out, AccessUnitNalList{}).empty());
  EXPECT_TRUE(out.str().empty());
}
