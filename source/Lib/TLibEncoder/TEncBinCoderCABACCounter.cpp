#include "TEncBinCoderCABACCounter.h"

void TEncBinCABACCounter::finishCoding()
{
  // The sink is a bit counter here, so more than 32 bits may pass in one call.
  m_bitSink->putBits(0, uint32_t(m_fracBits >> 15));
  m_fracBits &= 0x7FFF;
}

void TEncBinCABACCounter::codeBypassBin(uint32_t)
{
  m_binsCoded += m_binCountIncrement;
  m_fracBits += 32768;
}

void TEncBinCABACCounter::codeBypassBins(uint32_t, uint32_t numBins)
{
  m_binsCoded += m_binCountIncrement * numBins;
  m_fracBits += 32768 * uint64_t(numBins);
}

void TEncBinCABACCounter::codeTerminatingBin(uint32_t bin)
{
  m_binsCoded += m_binCountIncrement;
  m_fracBits += uint64_t(ContextModel::getTerminatingBinCost(bin));
}
