/*
 * Reads the first picture of an input declared as 8-bit and warns on standard error when its bytes
 * pair up like 10-bit samples; warnIfInputLooksTenBit handles the file and leaves the byte test to
 * looksLikeTenBitSamples.
 */
#include "KestInputBitDepthGuess.h"

#include "KestCfg.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

bool looksLikeTenBitSamples(const std::vector<uint8_t>& picture)
{
  bool highBytesSmall = picture.size() >= 2;
  bool lowBytesLarger = false;
  // The largest 10-bit sample, 1023, is stored as FF 03, so one high byte of 4 or more ends the
  // scan.
  for (size_t i = 0; i + 1 < picture.size() && highBytesSmall; i += 2)
  {
    lowBytesLarger |= picture[i] >= 4;
    highBytesSmall = picture[i + 1] < 4;
  }
  return highBytesSmall && lowBytesLarger;
}

void warnIfInputLooksTenBit(const KestCfg& cfg, const std::string& file, int64_t pictureBytes)
{
  std::error_code error;
  if (cfg.m_iInputBitDepth > 8 || cfg.m_iInputBitDepthC > 8 || pictureBytes <= 0 ||
      !std::filesystem::is_regular_file(file, error))
  {
    return;
  }
  std::vector<uint8_t> picture(static_cast<size_t>(pictureBytes));
  std::ifstream in(file, std::ios::binary);
  // A file shorter than one picture fails this read and gets no warning.
  if (!in.read(reinterpret_cast<char*>(picture.data()), pictureBytes) || !looksLikeTenBitSamples(picture))
  {
    return;
  }
  std::fprintf(stderr,
               "Warning: the input file %s is read with 8-bit samples, but in its first picture every second byte is "
               "below 4, as in a 10-bit file; a 10-bit file needs --InputBitDepth=10 and a profile that codes 10 bits "
               "(--Profile=main10)\n",
               file.c_str());
}
