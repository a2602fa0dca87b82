// Quantisation and dequantisation scales of H.265 (levelScale of 8.6.3 and the encoder's
// forward factors) and the geometry of the per-position scaling tables.
#pragma once

#include <cstdint>

// Forward factors by QP remainder: 2^14 / levelScale x 2^6, rounded.
inline constexpr int32_t g_aiQuantScale[6] = {26214, 23302, 20560, 18396, 16384, 14564};
// levelScale of H.265 8.6.3 by QP remainder.
inline constexpr int32_t g_aiDequantScale[6] = {40, 45, 51, 57, 64, 72};

// By size id (4x4 .. 32x32): block side and number of positions.
inline constexpr uint32_t g_auiScalingListWidth[4] = {4, 8, 16, 32};
inline constexpr uint32_t g_auiScalingListCoefCount[4] = {16, 64, 256, 1024};

constexpr int QUANT_SHIFT = 14;              // precision of g_aiQuantScale
constexpr int IQUANT_SHIFT = 6;              // precision of g_aiDequantScale
constexpr int SCALING_LIST_NEUTRAL_LOG2 = 4; // log2 of the neutral scaling value 16
constexpr int SCALING_LIST_BITS = 8;         // scaling values are 1..255
constexpr double RATE_SCALE = 32768.0;       // unit of the bit estimates

// value x 2^shift for either sign of shift (an arithmetic right shift when negative).
constexpr int64_t scaleByPowerOfTwo(int64_t value, int shift)
{
  return shift >= 0 ? value << shift : value >> -shift;
}
