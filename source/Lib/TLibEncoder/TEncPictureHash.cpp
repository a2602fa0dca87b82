/*
 * Computes an MD5, CRC or checksum digest for each colour plane of a picture and formats the
 * result as hex text. The computePicture functions pass a plane function to forEachPlane, which
 * clears the digest and lets each plane append its bytes. They return the bytes per plane, which
 * digestToHexString needs to separate the planes. Samples are split into bytes by shifts, low byte
 * first, so the result does not depend on the host's byte order.
 */
#include "TEncPictureHash.h"

#include "TEncMD5.h"

#include "TLibCommon/TComAssert.h"

namespace
{
constexpr int MD5_BLOCK_SAMPLES = 32;

// The size returned is that of the last plane; it holds for all of them because one plane function
// always appends the same number of bytes.
template <typename PlaneFn>
int forEachPlane(const TComPicYuv& pic, const int bitDepths[NUM_CHANNEL_TYPES], std::vector<uint8_t>& digest,
                 PlaneFn planeFn)
{
  digest.clear();
  int bytesPerPlane = 0;
  for (uint32_t c = 0; c < pic.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    bytesPerPlane = planeFn(bitDepths[toChannelKind(comp)], pic.getPlaneOrigin(comp), pic.getWidth(comp),
                            pic.getHeight(comp), pic.getStride(comp), digest);
  }
  return bytesPerPlane;
}

// The bytes of one sample: its low byte, then its high byte when deeper than 8 bits.
int sampleBytes(Sample s, int bitDepth, uint8_t bytes[2])
{
  bytes[0] = uint8_t(s & 0xFF);
  bytes[1] = uint8_t((s >> 8) & 0xFF);
  return bitDepth > 8 ? 2 : 1;
}

int planeMD5(int bitDepth, const Sample* plane, int width, int height, int stride, std::vector<uint8_t>& digest)
{
  MD5 md5;
  if (bitDepth <= 8)
    feedPlaneToMD5Bytes(md5, plane, width, height, stride);
  else
    feedPlaneToMD5Words(md5, plane, width, height, stride);
  uint8_t result[MD5_DIGEST_LENGTH];
  md5.finalize(result);
  digest.insert(digest.end(), result, result + MD5_DIGEST_LENGTH);
  return MD5_DIGEST_LENGTH;
}

template <typename BlockFn>
void feedPlane(MD5& md5, const Sample* plane, int width, int height, int stride, BlockFn feedBlock)
{
  for (int y = 0; y < height; y++, plane += stride)
  {
    // Splitting a row does not alter the MD5, which depends only on the byte sequence. A width of
    // 70 feeds 32, 32 and 6 samples; a multiple of 32 ends with an empty block. Samples between
    // width and stride are never hashed.
    int x = 0;
    for (; x + MD5_BLOCK_SAMPLES <= width; x += MD5_BLOCK_SAMPLES)
      feedBlock(md5, plane + x, MD5_BLOCK_SAMPLES);
    feedBlock(md5, plane + x, width - x);
  }
}
} // namespace

void feedBlockToMD5Bytes(MD5& md5, const Sample* samples, int count)
{
  TCOM_ASSERT(count <= MD5_BLOCK_SAMPLES);
  uint8_t buffer[MD5_BLOCK_SAMPLES];
  for (int i = 0; i < count; i++)
    buffer[i] = uint8_t(samples[i] & 0xFF);
  md5.update(buffer, size_t(count));
}

void feedBlockToMD5Words(MD5& md5, const Sample* samples, int count)
{
  TCOM_ASSERT(count <= MD5_BLOCK_SAMPLES);
  uint8_t buffer[2 * MD5_BLOCK_SAMPLES];
  for (int i = 0; i < count; i++)
  {
    // Sample 0x0123 is fed as 0x23, 0x01.
    buffer[2 * i] = uint8_t(samples[i] & 0xFF);
    buffer[2 * i + 1] = uint8_t((samples[i] >> 8) & 0xFF);
  }
  md5.update(buffer, 2 * size_t(count));
}

void feedPlaneToMD5Bytes(MD5& md5, const Sample* plane, int width, int height, int stride)
{
  feedPlane(md5, plane, width, height, stride, feedBlockToMD5Bytes);
}

void feedPlaneToMD5Words(MD5& md5, const Sample* plane, int width, int height, int stride)
{
  feedPlane(md5, plane, width, height, stride, feedBlockToMD5Words);
}

int computePlaneCRC(int bitDepth, const Sample* plane, int width, int height, int stride, std::vector<uint8_t>& digest)
{
  uint32_t crc = 0xFFFF;
  // Shifts one message bit into the low end of the 16-bit register and applies the polynomial when
  // a 1 drops out at the top.
  auto step = [&crc](uint32_t bit)
  {
    const uint32_t msb = (crc >> 15) & 1;
    crc = ((crc << 1) | bit) & 0xFFFF;
    if (msb)
      crc ^= 0x1021;
  };
  for (int y = 0; y < height; y++, plane += stride)
  {
    for (int x = 0; x < width; x++)
    {
      uint8_t bytes[2];
      const int n = sampleBytes(plane[x], bitDepth, bytes);
      for (int b = 0; b < n; b++)
        for (int bit = 7; bit >= 0; bit--)
          step((bytes[b] >> bit) & 1);
    }
  }
  // Message bits enter at the low end, so 16 zero bits are needed to push the last of them through
  // the register.
  for (int i = 0; i < 16; i++)
    step(0);
  digest.push_back(uint8_t(crc >> 8));
  digest.push_back(uint8_t(crc & 0xFF));
  return 2;
}

int computePlaneChecksum(int bitDepth, const Sample* plane, int width, int height, int stride,
                         std::vector<uint8_t>& digest)
{
  // Unsigned, so the sum wraps modulo 2^32 on large planes.
  uint32_t sum = 0;
  for (int y = 0; y < height; y++, plane += stride)
  {
    for (int x = 0; x < width; x++)
    {
      // Makes the sum depend on sample positions, so that swapped samples can be noticed. At x =
      // 300, y = 2 it is 44 ^ 2 ^ 1 ^ 0 = 47, applied to both bytes of a deep sample.
      const uint32_t mask = uint32_t((x & 0xFF) ^ (y & 0xFF) ^ (x >> 8) ^ (y >> 8));
      uint8_t bytes[2];
      const int n = sampleBytes(plane[x], bitDepth, bytes);
      for (int b = 0; b < n; b++)
        sum += bytes[b] ^ mask;
    }
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    digest.push_back(uint8_t(sum >> shift));
  return 4;
}

int computePictureMD5(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[NUM_CHANNEL_TYPES])
{
  return forEachPlane(pic, bitDepths, digest, planeMD5);
}

int computePictureCRC(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[NUM_CHANNEL_TYPES])
{
  return forEachPlane(pic, bitDepths, digest, computePlaneCRC);
}

int computePictureChecksum(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[NUM_CHANNEL_TYPES])
{
  return forEachPlane(pic, bitDepths, digest, computePlaneChecksum);
}

// bytesPerPlane must be the value returned with this digest. Three CRC planes give 6 bytes,
// printed as three groups of four digits with commas between them; an empty digest gives an empty
// string.
std::string digestToHexString(const std::vector<uint8_t>& digest, int bytesPerPlane)
{
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < digest.size(); i++)
  {
    if (i != 0 && i % size_t(bytesPerPlane) == 0)
      text += ',';
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}
