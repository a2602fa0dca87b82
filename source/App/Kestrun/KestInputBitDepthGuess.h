// A 10-bit file (two bytes per sample, least significant first) read as 8-bit codes twice the
// pictures, each half garbage. Its first picture gives it away: every second byte, the high byte
// of a sample, is below 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KestCfg;

// Every odd byte is below 4 while some even byte is not (a picture of only tiny values proves
// nothing).
bool looksLikeTenBitSamples(const std::vector<uint8_t>& picture);

// Warns once on standard error when an input read with one byte per sample starts with such a
// picture of pictureBytes bytes. Files that are not regular (pipes) are not looked at.
void warnIfInputLooksTenBit(const KestCfg& cfg, const std::string& file, int64_t pictureBytes);
