/*
 * Checks the exact bits that the syntax element primitives and the access unit delimiter writer
 * put into a stream. A subclass opens up the protected primitives, owns their stream and renders
 * it as a string of zeros and ones to compare with the codeword. Broken preconditions must end the
 * process with exit code 1, so they run as death tests in a child process.
 */
#include "TLibEncoder/SyntaxElementWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Exposes the protected primitives and renders what they wrote as a bit string.
class BitWriter : public SyntaxElementWriter
{
public:
  BitWriter() { bindBitstream(&m_bs); }
  using SyntaxElementWriter::xWriteFixedLength;
  using SyntaxElementWriter::xWriteOneBit;
  using SyntaxElementWriter::xWriteSignedExpGolomb;
  using SyntaxElementWriter::xWriteTrailingBits;
  using SyntaxElementWriter::xWriteUnsignedExpGolomb;

  std::string bits() const
  {
    std::string s;
    for (uint8_t byte : m_bs.getByteVector())
      for (int i = 7; i >= 0; i--)
        s += char('0' + ((byte >> i) & 1));
    // Bits short of a full byte sit at the top of the partial byte: with 3 held, bits 7, 6 and 5
    // are read.
    const uint32_t held = m_bs.getWrittenBitCount() % 8;
    for (uint32_t i = 0; i < held; i++)
      s += char('0' + ((m_bs.getPartialByte() >> (7 - i)) & 1));
    return s;
  }

  TComOutputBitstream m_bs;
};
} // namespace

TEST(SyntaxElementWriterTest, ExpGolombCodes)
{
  struct Case
  {
    uint32_t value;
    const char* bits;
  };
  // The code is value + 1 in binary after one zero fewer than its length: 6 becomes 111, so 00111.
  const Case ue[] = {{0, "1"},
                     {1, "010"},
                     {2, "011"},
                     {3, "00100"},
                     {6, "00111"},
                     {7, "0001000"},
                     {0xFFFFFFFEu, "0000000000000000000000000000000"
                                   "11111111111111111111111111111111"}};
  for (const Case& c : ue)
  {
    BitWriter w;
    w.xWriteUnsignedExpGolomb(c.value);
    EXPECT_EQ(w.bits(), c.bits) << c.value;
  }
  struct SignedCase
  {
    int32_t value;
    const char* bits;
  };
  // Positive v maps to 2v - 1 and the rest to -2v, so -2 is coded as 4.
  const SignedCase se[] = {{0, "1"}, {1, "010"}, {-1, "011"}, {2, "00100"}, {-2, "00101"}};
  for (const SignedCase& c : se)
  {
    BitWriter w;
    w.xWriteSignedExpGolomb(c.value);
    EXPECT_EQ(w.bits(), c.bits) << c.value;
  }
}

TEST(SyntaxElementWriterTest, FixedLengthFlagsAndTrailingBits)
{
  BitWriter w;
  w.xWriteFixedLength(5, 3);
  w.xWriteOneBit(1);
  w.xWriteTrailingBits();
  EXPECT_EQ(w.bits(), "10111000");
  // On an aligned stream the stop bit opens a new byte.
  w.xWriteTrailingBits();
  EXPECT_EQ(w.bits(), "1011100010000000");
}

TEST(SyntaxElementWriterDeathTest, InvariantsAreChecked)
{
  BitWriter w;
  EXPECT_EXIT(w.xWriteFixedLength(0, 0), testing::ExitedWithCode(1), "uiLength > 0");
  // Adding 1 would wrap to 0 in 32 bits.
  EXPECT_EXIT(w.xWriteUnsignedExpGolomb(0xFFFFFFFFu), testing::ExitedWithCode(1), "uiTemp");
  EXPECT_EXIT(w.xWriteFixedLength(8, 3), testing::ExitedWithCode(1), "uiNumberOfBits == 32");
}

TEST(AUDWriterTest, AccessUnitDelimiter)
{
  TComOutputBitstream bs;
  AUDWriter aud;
  aud.codeAccessUnitDelimiter(&bs, 2);
  EXPECT_EQ(bs.getByteVector(), std::vector<uint8_t>{0x50}); // pic_type 010, stop bit, zeros
  EXPECT_EXIT(aud.codeAccessUnitDelimiter(&bs, 3), testing::ExitedWithCode(1), "pictureType < 3");
}
