/*
 * Each writer puts its code on the bound sink, so bindBitstream must come first;
 * codeAccessUnitDelimiter binds its own.
 */
#include "SyntaxElementWriter.h"

#include "TLibCommon/TComAssert.h"

void SyntaxElementWriter::xWriteFixedLength(uint32_t uiCode, uint32_t uiLength)
{
  TCOM_ASSERT(uiLength > 0);
  m_pcBitIf->putBits(uiCode, uiLength);
}

void SyntaxElementWriter::xWriteUnsignedExpGolomb(uint32_t value)
{
  uint32_t uiTemp = value + 1;
  // The largest uint32_t wraps to 0 here, and the loop below would never reach 1.
  TCOM_ASSERT(uiTemp);
  uint32_t length = 1;
  // For value 3, 4 shifts twice and length becomes 5: two zeros, then 100.
  while (uiTemp != 1)
  {
    uiTemp >>= 1;
    length += 2;
  }
  // Leading zeros, then value + 1 in (length + 1) / 2 bits.
  m_pcBitIf->putBits(0, length >> 1);
  m_pcBitIf->putBits(value + 1, (length + 1) >> 1);
}

void SyntaxElementWriter::xWriteTrailingBits()
{
  m_pcBitIf->putBits(1, 1);
  int cnt = 0;
  while (m_pcBitIf->getBitsToByteBoundary())
  {
    m_pcBitIf->putBits(0, 1);
    cnt++;
  }
  TCOM_ASSERT(cnt < 8);
}

void AUDWriter::codeAccessUnitDelimiter(TComBitIf* bitstream, uint32_t pictureType)
{
  TCOM_ASSERT(pictureType < 3);
  bindBitstream(bitstream);
  xWriteFixedLength(pictureType, 3);
  xWriteTrailingBits();
}
