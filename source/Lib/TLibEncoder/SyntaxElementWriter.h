// Writer of fixed-length and Exp-Golomb syntax elements (parameter sets, slice headers, SEI).
#pragma once

#include "TLibCommon/TComBitStream.h"

#include <cstdint>

// The ue(v) code number of an se(v) value: 2v - 1 for v > 0, else -2v.
constexpr uint32_t mapSignedToCodeNum(int32_t value)
{
  return value > 0 ? 2 * uint32_t(value) - 1 : 2 * (0u - uint32_t(value));
}

class SyntaxElementWriter
{
public:
  virtual ~SyntaxElementWriter() = default;
  void bindBitstream(TComBitIf* bitstream) { m_pcBitIf = bitstream; }

protected:
  void xWriteFixedLength(uint32_t value, uint32_t length);
  void xWriteUnsignedExpGolomb(uint32_t value);
  void xWriteSignedExpGolomb(int32_t value) { xWriteUnsignedExpGolomb(mapSignedToCodeNum(value)); }
  void xWriteOneBit(uint32_t flag) { m_pcBitIf->putBits(flag, 1); }
  void xWriteTrailingBits();

  TComBitIf* m_pcBitIf = nullptr;
};

class AUDWriter : public SyntaxElementWriter
{
public:
  // pictureType 0: I slices only, 1: I and P, 2: I, P and B.
  void codeAccessUnitDelimiter(TComBitIf* bitstream, uint32_t pictureType);
};
