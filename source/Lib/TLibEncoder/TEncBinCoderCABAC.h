// Binary arithmetic coder (H.265 9.3.4.3, encoder side): 9-bit range, low register with
// delayed byte output and carry propagation into held bytes.
#pragma once

#include "TEncBinCoder.h"

class TEncBinCABAC : public TEncBinIf
{
public:
  void bindBitstream(TComBitIf* bitstream) override { m_bitSink = bitstream; }
  void unbindBitstream() override { m_bitSink = nullptr; }
  void startCoding() override;
  void finishCoding() override;
  void copyCoderState(const TEncBinIf& src) override;
  void flushWithStopBit() override;
  void restartCoding() override { startCoding(); }
  void alignForPcm() override;
  void putPcmCode(uint32_t code, uint32_t length) override { m_bitSink->putBits(code, length); }
  void resetBitCount() override;
  uint32_t getWrittenBitCount() const override;
  void codeBin(uint32_t bin, ContextModel& ctx) override;
  void codeBypassBin(uint32_t bin) override;
  void codeBypassBins(uint32_t bins, uint32_t numBins) override;
  void codeTerminatingBin(uint32_t bin) override;
  void alignBypassRange() override { m_uiRange = 256; }
  TEncBinCABAC* asCabacCoder() override { return this; }
  const TEncBinCABAC* asCabacCoder() const override { return this; }

  // Bin counting over a slice: the slice encoder switches it on and reads m_binsCoded.
  void setBinCountingEnableFlag(bool enabled) { m_binCountIncrement = enabled ? 1 : 0; }
  void setBinsCoded(uint32_t binsCoded) { m_binsCoded = binsCoded; }
  uint32_t getBinsCoded() const { return m_binsCoded; }
  uint64_t getFracBits() const { return m_fracBits; }

  // rangeTabLps, indexed by probState and qRangeIdx.
  static const uint8_t s_lpsRange[64][4];
  // Left shifts that bring an LPS range (6..255, indexed by range >> 3) back to 256 or more.
  static const uint8_t s_renormShift[32];

protected:
  void xCodeAlignedBypassBins(uint32_t bins, uint32_t numBins);
  void xTestAndWriteOut()
  {
    if (m_bitsLeft < 12)
    {
      xWriteOut();
    }
  }
  void xWriteOut();

  TComBitIf* m_bitSink = nullptr;
  uint32_t m_low = 0;
  uint32_t m_uiRange = 510;
  int32_t m_bufferedByte = 0xFF;   // last byte held back for a possible carry
  int32_t m_bufferedByteCount = 0; // the buffered byte plus the 0xFF bytes after it
  int32_t m_bitsLeft = 23;
  uint32_t m_binsCoded = 0;
  int32_t m_binCountIncrement = 0; // 0 (counting off) or 1
  uint64_t m_fracBits = 0;         // estimated cost in 1/32768 bit
};
