/*
 * Checks the picture hash functions against digests known in advance or rebuilt by hand. Small
 * planes are filled sample by sample, hashed at a given bit depth, and the resulting bytes or
 * their hexadecimal text compared. MD5 expectations come from feeding a separately built byte
 * stream to the same MD5 class, so they test how samples are serialised rather than the algorithm
 * itself.
 */
#include "TLibEncoder/TEncMD5.h"
#include "TLibEncoder/TEncPictureHash.h"

#include <gtest/gtest.h>

namespace
{
struct Picture
{
  TComPicYuv pic;
  Picture(int w, int h, ChromaFormatIdc fmt) { pic.allocatePlanes(w, h, fmt); }
  ~Picture() { pic.destroy(); }
  void set(ColourComponent c, int x, int y, Sample v) { pic.getPlaneOrigin(c)[y * pic.getStride(c) + x] = v; }
  void fill(Sample v)
  {
    // Only width by height samples of each plane are written; stride padding keeps whatever it
    // held.
    for (uint32_t c = 0; c < pic.getNumberValidComponents(); c++)
      for (int y = 0; y < pic.getHeight(ColourComponent(c)); y++)
        for (int x = 0; x < pic.getWidth(ColourComponent(c)); x++)
          set(ColourComponent(c), x, y, v);
  }
};

// Groups of `digits` lower-case hexadecimal digits separated by commas.
bool isHexGroups(const std::string& text, size_t groups, size_t digits)
{
  // Three groups of four digits need 3 * 4 + 2 = 14 characters, so a missing group or trailing
  // comma fails here.
  if (text.size() != groups * digits + groups - 1)
    return false;
  for (size_t i = 0; i < text.size(); i++)
  {
    // With four digits per group, the commas must fall at indices 4 and 9.
    const bool separator = (i + 1) % (digits + 1) == 0;
    const char c = text[i];
    if (separator ? c != ',' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

std::vector<uint8_t> md5Of(const std::vector<uint8_t>& bytes)
{
  MD5 md5;
  md5.update(bytes.data(), bytes.size());
  std::vector<uint8_t> digest(16);
  md5.finalize(digest.data());
  return digest;
}
} // namespace

TEST(TEncPictureHashTest, OneRowPlanes)
{
  const Sample twoSamples[2] = {0x12, 0x34};
  std::vector<uint8_t> digest;
  EXPECT_EQ(computePlaneCRC(8, twoSamples, 2, 1, 2, digest), 2);
  EXPECT_EQ(digest, (std::vector<uint8_t>{0x97, 0x06}));
  digest.clear();
  EXPECT_EQ(computePlaneChecksum(8, twoSamples, 2, 1, 2, digest), 4);
  // The second sample is XORed with its column number: 0x12 + (0x34 ^ 1) = 0x47.
  EXPECT_EQ(digest, (std::vector<uint8_t>{0, 0, 0, 0x47}));

  const Sample tenBit[1] = {0x123};
  digest.clear();
  computePlaneCRC(10, tenBit, 1, 1, 1, digest);
  EXPECT_EQ(digest, (std::vector<uint8_t>{0xC7, 0x54}));
  digest.clear();
  computePlaneChecksum(10, tenBit, 1, 1, 1, digest);
  // Above 8 bits both bytes of a sample are summed: 0x23 + 0x01 = 0x24.
  EXPECT_EQ(digest, (std::vector<uint8_t>{0, 0, 0, 0x24}));
}

TEST(TEncPictureHashTest, Md5IsTheDigestOfThePlaneByteStream)
{
  // RFC 1321 test vector through the same library object.
  const std::string abc = "abc";
  EXPECT_EQ(digestToHexString(md5Of({abc.begin(), abc.end()}), 16), "900150983cd24fb0d6963f7d28e17f72");

  // 8-bit luma, 10-bit chroma; width 64 feeds whole blocks plus an empty update per row.
  Picture p(64, 4, CHROMA_420);
  p.fill(0);
  p.set(COMPONENT_Y, 63, 3, 200);
  p.set(COMPONENT_Cb, 5, 1, 0x2AB);
  const int depths[2] = {8, 10};
  std::vector<uint8_t> digest;
  EXPECT_EQ(computePictureMD5(p.pic, digest, depths), 16);
  ASSERT_EQ(digest.size(), 48u);

  std::vector<uint8_t> luma(64 * 4, 0);
  luma[3 * 64 + 63] = 200;
  std::vector<uint8_t> cb(32 * 2 * 2, 0);
  // Chroma at 10 bits takes two bytes per sample, low byte first. Sample (5, 1) of the 32-wide
  // plane therefore starts at byte 2 * (32 + 5) = 74, and 0x2AB becomes AB 02.
  cb[2 * (32 + 5)] = 0xAB;
  cb[2 * (32 + 5) + 1] = 0x02;
  EXPECT_EQ(std::vector<uint8_t>(digest.begin(), digest.begin() + 16), md5Of(luma));
  EXPECT_EQ(std::vector<uint8_t>(digest.begin() + 16, digest.begin() + 32), md5Of(cb));
}

TEST(TEncPictureHashTest, ChecksumMaskFoldsHighColumnBits)
{
  Picture p(300, 1, CHROMA_400);
  p.fill(0);
  const int depths[2] = {8, 8};
  std::vector<uint8_t> digest;
  computePictureChecksum(p.pic, digest, depths);
  // All-zero plane: the sum of the masks (x & 0xFF) ^ (x >> 8) over x = 0..299.
  uint32_t expected = 0;
  for (int x = 0; x < 300; x++)
    expected += uint32_t((x & 0xFF) ^ (x >> 8));
  // The sum is 32640 for columns 0 to 255 plus 946 for the rest, 33586 or 0x8332, stored most
  // significant byte first as 00 00 83 32.
  EXPECT_EQ(digest, (std::vector<uint8_t>{uint8_t(expected >> 24), uint8_t(expected >> 16), uint8_t(expected >> 8),
                                          uint8_t(expected)}));
}

TEST(TEncPictureHashTest, DigestTextPerFormat)
{
  const int depths[2] = {8, 8};
  std::vector<uint8_t> digest;
  Picture mono(8, 8, CHROMA_400);
  mono.fill(7);
  EXPECT_EQ(digestToHexString(digest, computePictureMD5(mono.pic, digest, depths)).find(','), std::string::npos);
  Picture yuv(8, 8, CHROMA_422);
  yuv.fill(7);
  // The digest still holds the previous result here, so the exact text length also requires each
  // picture call to replace old bytes instead of appending.
  EXPECT_TRUE(isHexGroups(digestToHexString(digest, computePictureCRC(yuv.pic, digest, depths)), 3, 4));
  EXPECT_TRUE(isHexGroups(digestToHexString(digest, computePictureChecksum(yuv.pic, digest, depths)), 3, 8));
}
