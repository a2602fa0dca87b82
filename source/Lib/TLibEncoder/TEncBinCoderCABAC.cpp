/*
 * Codes bins by narrowing a range and moving the low end of the interval, then shifting both
 * registers until the range is at least 256 again. m_bitsLeft drops by one per shift, and once it
 * is below 12 xWriteOut takes a byte off the top of m_low. That byte is held back, with any 0xFF
 * bytes after it, until a later carry can no longer change it. startCoding must precede the first
 * bin, and finishCoding drains the held bytes and the register into the bound sink.
 */
#include "TEncBinCoderCABAC.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>

const uint8_t TEncBinCABAC::s_lpsRange[64][4] = {
  {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205}, {116, 142, 169, 195},
  {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166}, {95, 116, 137, 158},  {90, 110, 130, 150},
  {85, 104, 123, 142},  {81, 99, 117, 135},   {77, 94, 111, 128},   {73, 89, 105, 122},   {69, 85, 100, 116},
  {66, 80, 95, 110},    {62, 76, 90, 104},    {59, 72, 86, 99},     {56, 69, 81, 94},     {53, 65, 77, 89},
  {51, 62, 73, 85},     {48, 59, 69, 80},     {46, 56, 66, 76},     {43, 53, 63, 72},     {41, 50, 59, 69},
  {39, 48, 56, 65},     {37, 45, 54, 62},     {35, 43, 51, 59},     {33, 41, 48, 56},     {32, 39, 46, 53},
  {30, 37, 43, 50},     {29, 35, 41, 48},     {27, 33, 39, 45},     {26, 31, 37, 43},     {24, 30, 35, 41},
  {23, 28, 33, 39},     {22, 27, 32, 37},     {21, 26, 30, 35},     {20, 24, 29, 33},     {19, 23, 27, 31},
  {18, 22, 26, 30},     {17, 21, 25, 28},     {16, 20, 23, 27},     {15, 19, 22, 25},     {14, 18, 21, 24},
  {14, 17, 20, 23},     {13, 16, 19, 22},     {12, 15, 18, 21},     {12, 14, 17, 20},     {11, 14, 16, 19},
  {11, 13, 15, 18},     {10, 12, 15, 17},     {10, 12, 14, 16},     {9, 11, 13, 15},      {9, 11, 12, 14},
  {8, 10, 12, 14},      {8, 9, 11, 13},       {7, 9, 11, 12},       {7, 9, 10, 12},       {7, 8, 10, 11},
  {6, 8, 9, 11},        {6, 7, 9, 10},        {6, 7, 8, 9},         {2, 2, 2, 2}};

const uint8_t TEncBinCABAC::s_renormShift[32] = {6, 5, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,
                                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

void TEncBinCABAC::startCoding()
{
  m_low = 0;
  m_uiRange = 510;
  m_bitsLeft = 23;
  // xWriteOut only counts a lead byte of 0xFF, so if the first one has that value, the held byte
  // must already equal it.
  m_bufferedByte = 0xFF;
  m_bufferedByteCount = 0;
  m_fracBits = 0;
}

// Leaves the registers stale, so startCoding must run before further bins are coded.
void TEncBinCABAC::finishCoding()
{
  // A set bit here is a pending carry. It adds one to the held byte and turns the 0xFF bytes after
  // it into 0x00: 0x4A, 0xFF, 0xFF leave as 0x4B, 0x00, 0x00.
  if (m_low >> (32 - m_bitsLeft))
  {
    m_bitSink->putBits(uint32_t(m_bufferedByte + 1), 8);
    while (m_bufferedByteCount > 1)
    {
      m_bitSink->putBits(0x00, 8);
      m_bufferedByteCount--;
    }
    m_low -= 1u << (32 - m_bitsLeft);
  }
  else
  {
    if (m_bufferedByteCount > 0)
    {
      m_bitSink->putBits(uint32_t(m_bufferedByte), 8);
    }
    while (m_bufferedByteCount > 1)
    {
      m_bitSink->putBits(0xFF, 8);
      m_bufferedByteCount--;
    }
  }
  m_bitSink->putBits(m_low >> 8, uint32_t(24 - m_bitsLeft));
}

// Copies the arithmetic state only; the sink, the bin count and its on/off switch stay those of
// this coder.
void TEncBinCABAC::copyCoderState(const TEncBinIf& src)
{
  const TEncBinCABAC* cabac = src.asCabacCoder();
  TCOM_ASSERT(cabac != nullptr);
  m_low = cabac->m_low;
  m_uiRange = cabac->m_uiRange;
  m_bitsLeft = cabac->m_bitsLeft;
  m_bufferedByte = cabac->m_bufferedByte;
  m_bufferedByteCount = cabac->m_bufferedByteCount;
  m_fracBits = cabac->m_fracBits;
}

void TEncBinCABAC::flushWithStopBit()
{
  codeTerminatingBin(1);
  finishCoding();
  m_bitSink->putBits(1, 1);
  m_bitSink->padWithZeros();
  startCoding();
}

// Unlike flushWithStopBit, codes no terminating bin and does not restart the engine; both are left
// to the caller.
void TEncBinCABAC::alignForPcm()
{
  finishCoding();
  m_bitSink->putBits(1, 1);
  m_bitSink->padWithZeros();
}

void TEncBinCABAC::resetBitCount()
{
  // Keeps the fraction of a bit not yet counted as a whole one. The range also survives, unlike in
  // startCoding.
  m_fracBits &= 0x7FFF;
  m_low = 0;
  m_bitsLeft = 23;
  m_bufferedByte = 0xFF;
  m_bufferedByteCount = 0;
  if (m_binCountIncrement)
  {
    m_binsCoded = 0;
  }
}

uint32_t TEncBinCABAC::getWrittenBitCount() const
{
  // Adds the held bytes and the bits shifted since the start to those in the sink. xWriteOut moves
  // bits between these terms without changing the sum.
  return m_bitSink->getWrittenBitCount() + 8 * uint32_t(m_bufferedByteCount) + 23 - uint32_t(m_bitsLeft);
}

void TEncBinCABAC::codeBin(uint32_t bin, ContextModel& ctx)
{
  m_binsCoded += m_binCountIncrement;
  ctx.setCodedFlag(1);
  // Bits 6 and 7 of the range pick the column. Range 510 in state 0 gives 240: an MPS leaves 270
  // and needs no shift, an LPS takes 240 and shifts once to 480.
  const uint32_t lps = s_lpsRange[ctx.getProbState()][(m_uiRange >> 6) & 3];
  m_uiRange -= lps;
  if (bin != ctx.getMpsValue())
  {
    const int numBits = s_renormShift[lps >> 3];
    m_low = (m_low + m_uiRange) << numBits;
    m_uiRange = lps << numBits;
    ctx.stepLps();
    m_bitsLeft -= numBits;
  }
  else
  {
    ctx.stepMps();
    // The range never falls below 128 on this path, so one shift is enough.
    if (m_uiRange >= 256)
    {
      return;
    }
    m_low <<= 1;
    m_uiRange <<= 1;
    m_bitsLeft--;
  }
  xTestAndWriteOut();
}

void TEncBinCABAC::codeBypassBin(uint32_t bin)
{
  if (m_uiRange == 256)
  {
    xCodeAlignedBypassBins(bin, 1);
    return;
  }
  // Doubling m_low while keeping the range has the effect of halving the range, so no
  // renormalisation is needed.
  m_binsCoded += m_binCountIncrement;
  m_low <<= 1;
  if (bin)
  {
    m_low += m_uiRange;
  }
  m_bitsLeft--;
  xTestAndWriteOut();
}

void TEncBinCABAC::xCodeAlignedBypassBins(uint32_t bins, uint32_t numBins)
{
  TCOM_ASSERT(m_uiRange == 256);
  m_binsCoded += m_binCountIncrement * numBins;
  while (numBins > 0)
  {
    // At most 8 bins per step: m_bitsLeft is at least 12 beforehand, so m_low cannot overflow and
    // one xWriteOut restores the margin.
    const uint32_t chunk = std::min(numBins, 8u);
    numBins -= chunk;
    m_bitsLeft -= int32_t(chunk);
    // With a range of 256 the multiplication becomes a shift by 8, so the result equals that of
    // the general path.
    m_low = (m_low << chunk) + (((bins >> numBins) & ((1u << chunk) - 1)) << 8);
    xTestAndWriteOut();
  }
}

// Bits of bins above numBins must be zero, as the general path multiplies without masking.
void TEncBinCABAC::codeBypassBins(uint32_t bins, uint32_t numBins)
{
  if (m_uiRange == 256)
  {
    xCodeAlignedBypassBins(bins, numBins);
    return;
  }
  m_binsCoded += m_binCountIncrement * numBins;
  while (numBins > 8)
  {
    numBins -= 8;
    // Takes the top 8 bins first: 10 bins of 0x2A5 give 0xA9 and leave 2 bins of value 1.
    const uint32_t pattern = bins >> numBins;
    m_low = (m_low << 8) + m_uiRange * pattern;
    bins -= pattern << numBins;
    m_bitsLeft -= 8;
    xTestAndWriteOut();
  }
  m_low = (m_low << numBins) + m_uiRange * bins;
  m_bitsLeft -= int32_t(numBins);
  xTestAndWriteOut();
}

void TEncBinCABAC::codeTerminatingBin(uint32_t bin)
{
  m_binsCoded += m_binCountIncrement;
  m_uiRange -= 2;
  if (bin)
  {
    // The terminating interval is always 2 wide, so 7 shifts bring it to exactly 256.
    m_low = (m_low + m_uiRange) << 7;
    m_uiRange = 2 << 7;
    m_bitsLeft -= 7;
  }
  else
  {
    if (m_uiRange >= 256)
    {
      return;
    }
    m_low <<= 1;
    m_uiRange <<= 1;
    m_bitsLeft--;
  }
  xTestAndWriteOut();
}

void TEncBinCABAC::xWriteOut()
{
  // Eight bits plus a possible carry in bit 8.
  const uint32_t leadByte = m_low >> (24 - m_bitsLeft);
  m_bitsLeft += 8;
  m_low &= 0xFFFFFFFFu >> m_bitsLeft;
  // A later carry could still ripple through 0xFF, so it is only counted.
  if (leadByte == 0xFF)
  {
    m_bufferedByteCount++;
    return;
  }
  if (m_bufferedByteCount > 0)
  {
    const uint32_t carry = leadByte >> 8;
    m_bitSink->putBits(uint32_t(m_bufferedByte) + carry, 8);
    m_bufferedByte = int32_t(leadByte & 0xFF);
    // The held 0xFF bytes become 0x00 with a carry and stay 0xFF without one.
    const uint32_t fill = (0xFF + carry) & 0xFF;
    while (m_bufferedByteCount > 1)
    {
      m_bitSink->putBits(fill, 8);
      m_bufferedByteCount--;
    }
  }
  else
  {
    m_bufferedByteCount = 1;
    m_bufferedByte = int32_t(leadByte);
  }
}
