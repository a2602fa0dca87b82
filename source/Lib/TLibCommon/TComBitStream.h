// Bit sinks: the abstract interface every syntax writer writes to, the MSB-first byte-vector
// writer that carries NAL payloads and substreams, and the counter that only measures.
#pragma once

#include <cstdint>
#include <vector>

class TComBitIf
{
public:
  virtual void padWithOnes() {}
  virtual void padWithZeros() {}
  // Appends the low numberOfBits (0..32) bits of value, most significant first.
  virtual void putBits(uint32_t value, uint32_t numberOfBits) = 0;
  virtual void resetBitCount() = 0;
  virtual uint32_t getWrittenBitCount() const = 0;
  virtual int getBitsToByteBoundary() const = 0;
  virtual ~TComBitIf() = default;
};

class TComOutputBitstream : public TComBitIf
{
public:
  void padWithOnes() override;
  void padWithZeros() override;
  void putBits(uint32_t value, uint32_t numberOfBits) override;
  // A real stream is never reset: callers use a fresh one or clearContents.
  void resetBitCount() override;
  uint32_t getWrittenBitCount() const override { return 8 * uint32_t(m_fifo.size()) + m_numHeldBits; }
  int getBitsToByteBoundary() const override { return (-m_numHeldBits) & 7; }

  std::vector<uint8_t>& getByteVector() { return m_fifo; }
  const std::vector<uint8_t>& getByteVector() const { return m_fifo; }
  const uint8_t* getBytes() const { return m_fifo.data(); }
  uint32_t getByteCount() const { return uint32_t(m_fifo.size()); }
  uint8_t getPartialByte() const { return m_heldBits; }

  void clearContents();
  // byte_alignment(): a one bit, then zeros to the boundary.
  void putByteAlignment();
  // Appends every written bit of src, whatever this stream's alignment.
  void appendSubstream(const TComOutputBitstream& src);
  // src must hold whole bytes; they go in before byte position pos.
  void insertBitstreamAt(const TComOutputBitstream& src, uint32_t pos);
  // The 0x03 bytes NAL output will insert inside this payload (not the one after a final zero).
  uint32_t countEmulationPreventionBytes() const;

private:
  std::vector<uint8_t> m_fifo; // completed bytes in output order
  int m_numHeldBits = 0;       // 0..7 bits waiting for a full byte
  uint8_t m_heldBits = 0;      // the waiting bits, left-aligned
};

class TComBitCounter : public TComBitIf
{
public:
  void putBits(uint32_t, uint32_t numberOfBits) override { m_uiBitCounter += numberOfBits; }
  void resetBitCount() override { m_uiBitCounter = 0; }
  uint32_t getWrittenBitCount() const override { return m_uiBitCounter; }
  int getBitsToByteBoundary() const override { return (-int(m_uiBitCounter)) & 7; }

private:
  uint32_t m_uiBitCounter = 0;
};
