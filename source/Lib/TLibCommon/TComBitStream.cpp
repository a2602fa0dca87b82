/*
 * Packs values into bytes, most significant bit first. Complete bytes go to m_fifo, while up to
 * seven leftover bits wait in m_heldBits with its unused low bits zero. putBits keeps that state,
 * and the padding and append methods rely on it.
 */
#include "TComBitStream.h"

#include "TComAssert.h"

void TComOutputBitstream::padWithOnes()
{
  const int n = getBitsToByteBoundary();
  putBits((1u << n) - 1, n);
}

void TComOutputBitstream::padWithZeros()
{
  // An aligned stream gains no byte; otherwise the held byte already ends in zeros and is pushed
  // as it is.
  if (m_numHeldBits != 0)
  {
    m_fifo.push_back(m_heldBits);
    m_heldBits = 0;
    m_numHeldBits = 0;
  }
}

void TComOutputBitstream::putBits(uint32_t uiBits, uint32_t uiNumberOfBits)
{
  TCOM_ASSERT(uiNumberOfBits <= 32);
  // 64-bit arithmetic: a 32-bit value shifted by 32 is undefined.
  TCOM_ASSERT(uiNumberOfBits == 32 || (uint64_t(uiBits) >> uiNumberOfBits) == 0);

  const uint32_t total = uint32_t(m_numHeldBits) + uiNumberOfBits;
  const uint32_t nextNumHeldBits = total % 8;
  // With 101 held, adding the 7 bits 1010101 gives total 10: the byte 0xB5 goes out and 01 stays
  // held as 0x40.
  const uint8_t nextHeldBits = uint8_t(uint64_t(uiBits) << (8 - nextNumHeldBits));
  if (total < 8)
  {
    m_heldBits |= nextHeldBits;
    m_numHeldBits = int(total);
    return;
  }
  const uint64_t word = (uint64_t(m_heldBits) << ((uiNumberOfBits - nextNumHeldBits) & ~7u)) |
                        (uint64_t(uiBits) >> nextNumHeldBits);
  for (int byte = int(total >> 3) - 1; byte >= 0; byte--)
  {
    m_fifo.push_back(uint8_t(word >> (8 * byte)));
  }
  m_heldBits = nextHeldBits;
  m_numHeldBits = int(nextNumHeldBits);
}

void TComOutputBitstream::resetBitCount()
{
  TCOM_ASSERT(0);
}

void TComOutputBitstream::clearContents()
{
  m_fifo.clear();
  m_heldBits = 0;
  m_numHeldBits = 0;
}

void TComOutputBitstream::putByteAlignment()
{
  putBits(1, 1);
  padWithZeros();
}

void TComOutputBitstream::appendSubstream(const TComOutputBitstream& src)
{
  const uint32_t numBits = src.getWrittenBitCount();
  for (uint8_t byte : src.m_fifo)
  {
    putBits(byte, 8);
  }
  if ((numBits & 7) != 0)
  {
    // Held bits are left-aligned, but putBits takes its value in the low bits.
    putBits(src.m_heldBits >> (8 - (numBits & 7)), numBits & 7);
  }
}

void TComOutputBitstream::insertBitstreamAt(const TComOutputBitstream& src, uint32_t pos)
{
  const uint32_t src_bits = src.getWrittenBitCount();
  TCOM_ASSERT(0 == src_bits % 8);
  TCOM_ASSERT(pos <= m_fifo.size());
  m_fifo.insert(m_fifo.begin() + pos, src.m_fifo.begin(), src.m_fifo.end());
}

uint32_t TComOutputBitstream::countEmulationPreventionBytes() const
{
  uint32_t count = 0;
  size_t pos = 0;
  while (pos + 2 < m_fifo.size())
  {
    if (m_fifo[pos] == 0 && m_fifo[pos + 1] == 0)
    {
      if (m_fifo[pos + 2] <= 3)
      {
        count++;
      }
      // An inserted byte ends the zero run, so counting restarts at the third byte: 00 00 00 00 01
      // counts 2.
      pos += 2;
    }
    else
    {
      pos++;
    }
  }
  return count;
}
