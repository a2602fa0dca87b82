/*
 * Feeds known bit patterns to TComOutputBitstream and compares the whole bytes, the bit count and
 * the held partial byte that result. Bits enter most significant first; a byte joins the byte
 * vector once it is full, and leftover bits wait left-aligned in the partial byte. The last test
 * drives TComBitCounter through the TComBitIf interface, where written bits are counted but
 * padding is not.
 */
#include "TLibCommon/TComBitStream.h"

#include <gtest/gtest.h>

namespace
{
std::vector<uint8_t> bytesOf(const TComOutputBitstream& bs)
{
  return bs.getByteVector();
}
} // namespace

TEST(TComOutputBitstreamTest, PutBitsPacksMostSignificantFirst)
{
  TComOutputBitstream bs;
  // 101 followed by 00001 fills one byte, 10100001 or 0xA1.
  bs.putBits(5, 3);
  bs.putBits(1, 5);
  EXPECT_EQ(bytesOf(bs), std::vector<uint8_t>{0xA1});
  EXPECT_EQ(bs.getWrittenBitCount(), 8u);
  EXPECT_EQ(bs.getBitsToByteBoundary(), 0);

  TComOutputBitstream wide;
  wide.putBits(0x5, 3);
  // 3 + 32 bits make four bytes and leave 111 held, which the partial byte shows at its top as
  // 0xE0.
  wide.putBits(0xFFFFFFFFu, 32);
  EXPECT_EQ(bytesOf(wide), (std::vector<uint8_t>{0xBF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(wide.getWrittenBitCount(), 35u);
  EXPECT_EQ(wide.getPartialByte(), 0xE0);

  TComOutputBitstream aligned;
  aligned.putBits(0x12345678u, 32);
  aligned.putBits(0, 0);
  EXPECT_EQ(bytesOf(aligned), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

TEST(TComOutputBitstreamTest, PaddingAndAlignment)
{
  TComOutputBitstream bs;
  bs.padWithOnes();
  EXPECT_EQ(bs.getWrittenBitCount(), 0u);
  bs.putBits(0, 3);
  bs.padWithOnes();
  EXPECT_EQ(bytesOf(bs), std::vector<uint8_t>{0x1F});
  // On an aligned stream this still writes a whole byte, a one and seven zeros, unlike padWithOnes
  // on the empty stream above.
  bs.putByteAlignment();
  EXPECT_EQ(bytesOf(bs), (std::vector<uint8_t>{0x1F, 0x80}));
  bs.putBits(1, 2);
  bs.padWithZeros();
  EXPECT_EQ(bytesOf(bs), (std::vector<uint8_t>{0x1F, 0x80, 0x40}));
  bs.clearContents();
  EXPECT_EQ(bs.getWrittenBitCount(), 0u);
}

TEST(TComOutputBitstreamTest, AppendSubstreamAtAnyOffset)
{
  TComOutputBitstream src;
  src.putBits(0xAB, 8);
  src.putBits(0xC, 4);
  TComOutputBitstream dst;
  dst.putBits(1, 1);
  // 1 followed by 10101011 1100 regroups as 11010101 11100.
  dst.appendSubstream(src);
  EXPECT_EQ(dst.getWrittenBitCount(), 13u);
  EXPECT_EQ(bytesOf(dst), std::vector<uint8_t>{0xD5});
  EXPECT_EQ(dst.getPartialByte(), 0xE0); // held bits 11100

  TComOutputBitstream head;
  head.putBits(0x0102, 16);
  TComOutputBitstream mid;
  mid.putBits(0xFF, 8);
  head.insertBitstreamAt(mid, 1);
  EXPECT_EQ(bytesOf(head), (std::vector<uint8_t>{0x01, 0xFF, 0x02}));
}

TEST(TComOutputBitstreamTest, CountsEmulationPreventionBytes)
{
  struct Case
  {
    std::vector<uint8_t> payload;
    uint32_t count;
  };
  // A byte of 3 or less after two zeros needs an inserted 3, which restarts the zero count: 0 0 0
  // 0 0 1 becomes 0 0 3 0 0 3 0 1, hence 2.
  const Case cases[] = {{{0, 0, 1, 0, 0, 0, 2}, 2}, {{0, 0, 4}, 0}, {{0, 0}, 0}, {{0, 0, 0, 0, 0, 1}, 2}, {{0, 0, 3}, 1}};
  for (const Case& c : cases)
  {
    TComOutputBitstream bs;
    for (uint8_t b : c.payload)
      bs.putBits(b, 8);
    EXPECT_EQ(bs.countEmulationPreventionBytes(), c.count);
  }
}

TEST(TComOutputBitstreamDeathTest, PreconditionsAreAlwaysChecked)
{
  TComOutputBitstream bs;
  // The value 4 needs three bits, so a width of 2 is refused.
  EXPECT_EXIT(bs.putBits(4, 2), testing::ExitedWithCode(1), "uiNumberOfBits == 32");
  EXPECT_EXIT(bs.putBits(0, 33), testing::ExitedWithCode(1), "uiNumberOfBits <= 32");
  EXPECT_EXIT(bs.resetBitCount(), testing::ExitedWithCode(1), "Assertion failed: 0");
  TComOutputBitstream partial;
  partial.putBits(1, 3);
  EXPECT_EXIT(bs.insertBitstreamAt(partial, 0), testing::ExitedWithCode(1), "0 == src_bits % 8");
}

TEST(TComBitCounterTest, CountsWithoutPadding)
{
  TComBitCounter counter;
  TComBitIf& sink = counter;
  sink.putBits(0x7F, 7);
  EXPECT_EQ(sink.getWrittenBitCount(), 7u);
  EXPECT_EQ(sink.getBitsToByteBoundary(), 1);
  sink.padWithOnes();
  sink.padWithZeros();
  EXPECT_EQ(sink.getWrittenBitCount(), 7u);
  sink.resetBitCount();
  EXPECT_EQ(sink.getWrittenBitCount(), 0u);
}
