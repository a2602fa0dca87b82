// One adaptive CABAC context: probability state, transition and bit-cost tables.
#pragma once

#include <array>
#include <cstdint>

namespace ContextTransition
{
// transIdxLps of the CABAC state transition (H.265 9.3.4.3.2), indexed by probState.
inline constexpr uint8_t TRANS_IDX_LPS[64] = {0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9,  11, 11, 12,
                                              13, 13, 15, 15, 16, 16, 18, 18, 19, 19, 21, 21, 22, 22, 23, 24,
                                              24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30, 31, 32, 32, 33,
                                              33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63};

// Doubled form, index (probState << 1) | mps; an LPS at probState 0 flips the mps.
constexpr std::array<uint8_t, 128> makeNextStateOnLps()
{
  std::array<uint8_t, 128> t{};
  for (int p = 0; p < 64; p++)
    for (int mps = 0; mps < 2; mps++)
      t[(p << 1) | mps] = uint8_t((TRANS_IDX_LPS[p] << 1) | (p == 0 ? 1 - mps : mps));
  return t;
}

constexpr std::array<uint8_t, 128> makeNextStateOnMps()
{
  std::array<uint8_t, 128> t{};
  for (int p = 0; p < 64; p++)
    for (int mps = 0; mps < 2; mps++)
      t[(p << 1) | mps] = uint8_t(((p < 62 ? p + 1 : p) << 1) | mps);
  return t;
}
} // namespace ContextTransition

class ContextModel
{
public:
  uint8_t getProbState() const { return m_state >> 1; }
  uint8_t getMpsValue() const { return m_state & 1; }
  void setCodedFlag(uint32_t flag) { m_codedFlag = flag != 0 ? 1 : 0; }

  void stepLps() { m_state = s_nextStateOnLps[m_state]; }
  void stepMps() { m_state = s_nextStateOnMps[m_state]; }
  void stepWithBin(uint32_t bin) { m_state = s_transitionTable[m_state][bin]; }

  // Cost of coding bin in the current state, in 1/32768 bit.
  int getBinCost(uint32_t bin) const { return s_binCost[m_state ^ bin]; }
  static int getTerminatingBinCost(uint32_t bin) { return s_binCost[126 ^ bin]; }

  // Initial state for initValue (0..255) at the slice QP (clamped to 0..51).
  static uint8_t initialState(int qp, int initValue);
  void initState(int qp, int initValue) { m_state = initialState(qp, initValue); }
  // Fills s_transitionTable once before any coder runs; idempotent.
  static void buildTransitionTable();

  static constexpr std::array<uint8_t, 128> s_nextStateOnLps = ContextTransition::makeNextStateOnLps();
  static constexpr std::array<uint8_t, 128> s_nextStateOnMps = ContextTransition::makeNextStateOnMps();
  static uint8_t s_transitionTable[128][2];
  // Entry state ^ bin: cost of bin in that state (even entries MPS, odd entries LPS).
  static const int s_binCost[128];

  uint8_t m_state = 0; // (probState << 1) | mps
  uint8_t m_codedFlag =
      0; // set by the real engine when it codes a bin with this context; one byte keeps state copies small
};
