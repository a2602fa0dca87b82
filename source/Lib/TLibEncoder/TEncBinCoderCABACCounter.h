// Counting engine for the rate-distortion search: every bin adds its estimated cost in
// 1/32768 bit; only whole bits reach the sink, as zero bits, when coding finishes.
#pragma once

#include "TEncBinCoderCABAC.h"

class TEncBinCABACCounter final : public TEncBinCABAC
{
public:
  void finishCoding() override;
  uint32_t getWrittenBitCount() const override { return m_bitSink->getWrittenBitCount() + uint32_t(m_fracBits >> 15); }
  void codeBin(uint32_t bin, ContextModel& ctx) override { countBin(bin, ctx); }
  // codeBin for callers that hold the counter itself: inline, without the call through the
  // engine interface.
  void countBin(uint32_t bin, ContextModel& ctx)
  {
    m_binsCoded += m_binCountIncrement;
    m_fracBits += uint64_t(ctx.getBinCost(bin));
    ctx.stepWithBin(bin);
  }
  // Bins priced by a caller into its own sums, which the compiler keeps in registers across the
  // context stores (those may alias the engine's members); addCounted hands them over.
  struct LocalCount
  {
    uint64_t fracBits = 0;
    uint32_t bins = 0;
    void countBin(uint32_t bin, ContextModel& ctx)
    {
      bins++;
      fracBits += uint64_t(ctx.getBinCost(bin));
      ctx.stepWithBin(bin);
    }
    void countBypassBins(uint32_t numBins)
    {
      bins += numBins;
      fracBits += 32768 * uint64_t(numBins);
    }
  };
  void addCounted(LocalCount& count)
  {
    m_binsCoded += uint32_t(m_binCountIncrement) * count.bins;
    m_fracBits += count.fracBits;
    count = LocalCount();
  }
  void codeBypassBin(uint32_t bin) override;
  void codeBypassBins(uint32_t bins, uint32_t numBins) override;
  void codeTerminatingBin(uint32_t bin) override;
  // Rounds the accumulated cost up to a whole bit.
  void alignBypassRange() override { m_fracBits = (m_fracBits + 32767) & ~uint64_t(32767); }
};
