// The guess that a file read with one byte per sample holds 10-bit samples.
#include "Kestrun/KestInputBitDepthGuess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Bytes are taken in pairs, low byte first: 172, 3 is 3 * 256 + 172 = 940. Ten bits end at 1023,
// so a high byte stays below 4.
TEST(KestInputBitDepthGuessTest, OnlyHighBytesBelowFourWithLargerLowBytesLookTenBit)
{
  struct Case
  {
    const char* what;
    std::vector<uint8_t> picture;
    bool tenBit;
  };
  // Small high bytes alone are not enough; some low byte must be larger, as 64 is in the first
  // case.
  const std::vector<Case> cases = {
      {"10-bit samples 64, 512, 940, 3", {64, 0, 0, 2, 172, 3, 3, 0}, true},
      {"8-bit samples", {16, 17, 40, 41, 128, 128, 235, 235}, false},
      {"one high byte of 4 or more", {64, 0, 0, 2, 172, 4, 3, 0}, false},
      {"only values below 4 prove nothing", {0, 1, 2, 3, 0, 0, 3, 3}, false},
      {"an odd byte count: the last byte has no partner", {64, 0, 0, 2, 200}, true},
      {"a single byte", {200}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(looksLikeTenBitSamples(c.picture), c.tenBit) << c.what;
  }
}
