// SEI framing and payload bits, read back as a decoder parses sei_message() (H.265 7.3.5).
#include "RbspReader.h"

#include "TLibCommon/SEI.h"
#include "TLibCommon/TComSPS.h"
#include "TLibEncoder/SEIwrite.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// payload_type or payload_size: 0xFF bytes add 255 each, the last byte ends the value.
uint32_t readSeiValue(RbspReader& r)
{
  // The bytes 0xFF 0x04 give 255 + 4 = 259. An exact 255 needs a following zero byte, because 0xFF
  // never ends the value.
  uint32_t value = 0;
  uint32_t byte = 0;
  while ((byte = r.u(8)) == 0xFF)
  {
    value += 255;
  }
  return value + byte;
}

// The list holds plain pointers, so the messages must outlive this call. The SPS matters for
// messages whose layout depends on the picture format, such as the picture hash.
TComOutputBitstream writeList(const SEIMessageList& list, const TComSPS& sps = TComSPS(), bool nested = false)
{
  TComOutputBitstream bs;
  SEIWriter().writeMessageList(bs, list, sps, nested);
  return bs;
}
} // namespace

TEST(SEIWriter, RecoveryPointIsFramedAndPaddedToAByte)
{
  SEIRecoveryPoint recovery;
  SEIMessageList list;
  list.push_back(&recovery);
  const TComOutputBitstream bs = writeList(list);
  RbspReader r(bs);
  EXPECT_EQ(readSeiValue(r), 6u);
  EXPECT_EQ(readSeiValue(r), 1u);
  EXPECT_EQ(r.u(8), 0b10010000u); // se(0), two flags, then payload_bit_equal_to_one and zeros
  EXPECT_EQ(r.u(8), 0x80u);       // rbsp_trailing_bits
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(SEIWriter, SizesOfTwoHundredFiftyFiveAndMoreUseFfBytes)
{
  SEIToneMappingInfo toneMap; // model 2 with 8-bit target: 256 one-byte entries
  // The table has 1 << 8 = 256 entries of 8 bits. The header takes 1 + 1 + 1 + 8 + 8 + 3 = 22
  // bits, the last 3 being ue(2) for the model.
  toneMap.m_codedDataBitDepth = 8;
  toneMap.m_targetBitDepth = 8;
  toneMap.m_modelId = 2;
  toneMap.m_startOfCodedInterval.assign(256, 7);
  SEINoDisplay noDisplay;
  SEIMessageList list;
  list.push_back(&toneMap);
  list.push_back(&noDisplay);
  const TComOutputBitstream bs = writeList(list);
  RbspReader r(bs);
  EXPECT_EQ(readSeiValue(r), 23u);
  const uint32_t size = readSeiValue(r);
  // 22 + 2048 = 2070 bits, or 258.75 bytes, rounds up to 259. That is above 254, so the size
  // itself takes two bytes.
  EXPECT_EQ(size, 259u); // 22 header bits and 2048 entry bits, padded
  for (uint32_t i = 0; i < size; i++)
  {
    r.u(8);
  }
  // The next type is found only if the size matched the bytes really written.
  EXPECT_EQ(readSeiValue(r), 135u);
  EXPECT_EQ(readSeiValue(r), 0u); // no_display: empty, no alignment bits
  EXPECT_EQ(r.u(8), 0x80u);       // one rbsp_trailing_bits for the whole list
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(SEIWriter, ScalableNestingCountsTheNestedMessages)
{
  auto* recovery = new SEIRecoveryPoint;
  recovery->m_recoveryPocCnt = 1;
  SEIScalableNesting nesting;
  nesting.m_allLayersFlag = true;
  nesting.m_nestedSEIs.push_back(recovery);
  SEIMessageList list;
  list.push_back(&nesting);
  const TComOutputBitstream bs = writeList(list);
  RbspReader r(bs);
  EXPECT_EQ(readSeiValue(r), 133u);
  // One byte of nesting flags, then the nested type, size and single payload byte.
  EXPECT_EQ(readSeiValue(r), 4u);
  EXPECT_EQ(r.u(8), 0b00100000u); // subset 0, op 0, all layers 1, nesting_zero_bits
  EXPECT_EQ(readSeiValue(r), 6u);
  EXPECT_EQ(readSeiValue(r), 1u);
  EXPECT_EQ(r.se(), 1);
  // se(1) took 3 bits, so 5 are left in the byte: two flags, the stop bit and two zeros.
  r.u(5);
  EXPECT_EQ(r.u(8), 0x80u);
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(SEIWriter, TimeCodeOffsetIsTwosComplement)
{
  for (const int offset : {-3, 3})
  {
    SEITimeCode timeCode;
    timeCode.m_numClockTs = 1;
    TimeCodeSet& ts = timeCode.m_timeSetArray[0];
    ts.clockTimestampFlag = true;
    ts.fullTimestampFlag = true;
    ts.timeOffsetLength = 5;
    ts.timeOffsetValue = offset;
    SEIMessageList list;
    list.push_back(&timeCode);
    const TComOutputBitstream bs = writeList(list);
    RbspReader r(bs);
    readSeiValue(r);
    readSeiValue(r);
    // Skips the fields before the offset: clock count, timestamp flag, field flag, counting type,
    // three flags, frame number, seconds with minutes and hours (6 + 6 + 5), and offset length.
    r.u(2 + 1 + 1 + 5 + 3 + 9 + 17 + 5);
    // In 5 bits, -3 is 32 - 3 = 29, which is 0b11101.
    EXPECT_EQ(r.u(5), offset < 0 ? 0b11101u : 0b00011u);
  }
}

TEST(SEIWriter, DecodedPictureHashHoldsOneDigestPerPlane)
{
  struct Case
  {
    ChromaFormatIdc format;
    int hashType;
    size_t bytesPerPlane;
    uint32_t payloadSize;
  };
  // The payload is one hash type byte plus the digests: 1 + 3 * 16 = 49, 1 + 2 = 3 and 1 + 3 * 4 =
  // 13. A 4:0:0 picture has a single plane.
  for (const Case c : {Case{CHROMA_420, SEIDecodedPictureHash::HASHTYPE_MD5, 16, 49},
                       Case{CHROMA_400, SEIDecodedPictureHash::HASHTYPE_CRC, 2, 3},
                       Case{CHROMA_444, SEIDecodedPictureHash::HASHTYPE_CHECKSUM, 4, 13}})
  {
    TComSPS sps;
    sps.setChromaFormatIdc(c.format);
    SEIDecodedPictureHash hash;
    hash.m_hashType = c.hashType;
    hash.m_digest.assign(c.bytesPerPlane * (c.format == CHROMA_400 ? 1 : 3), 0xAB);
    SEIMessageList list;
    list.push_back(&hash);
    const TComOutputBitstream bs = writeList(list, sps);
    RbspReader r(bs);
    EXPECT_EQ(readSeiValue(r), 132u);
    EXPECT_EQ(readSeiValue(r), c.payloadSize);
    EXPECT_EQ(r.u(8), uint32_t(c.hashType));
  }
}

TEST(SEIWriterDeathTest, MalformedRecordsAreFatal)
{
  SEIDecodedPictureHash hash;
  hash.m_digest.assign(16, 0); // one plane for a 4:2:0 SPS
  SEIMessageList list;
  list.push_back(&hash);
  // The statement runs in a child process, so the abort does not end this test and the second
  // record can still be checked.
  EXPECT_DEATH(writeList(list), "Assertion failed");

  SEITimeCode timeCode;
  timeCode.m_numClockTs = 1;
  timeCode.m_timeSetArray[0].clockTimestampFlag = true;
  timeCode.m_timeSetArray[0].timeOffsetLength = 3;
  timeCode.m_timeSetArray[0].timeOffsetValue = 4; // beyond -4..3
  SEIMessageList timeList;
  timeList.push_back(&timeCode);
  EXPECT_DEATH(writeList(timeList), "Assertion failed");
}
