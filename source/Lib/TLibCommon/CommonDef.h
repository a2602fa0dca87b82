// Shared limits and the small pure helpers that turn a component and a chroma format into
// subsampling shifts.
#pragma once

#include "TypeDef.h"

#include <cstdint>

constexpr int MAX_CTU_SIZE = 64;          // largest CTU side covered by the run-time tables
constexpr int MAX_PARTS_PER_CTU = 256;    // 4x4 units of a 64x64 CTU
constexpr int MAX_TLAYER = 7;             // temporal layers
constexpr int MAX_NUM_REF = 16;           // active references per list; list arrays hold one more
constexpr int MRG_MAX_NUM_CANDS = 5;      // merge candidates
constexpr double MAX_DOUBLE = 1.7e308;    // cost of a candidate not evaluated yet

// Subsampling factors (not shifts) per ChromaFormatIdc: units of window offsets.
inline constexpr int g_aiChromaSubsampleX[NUM_CHROMA_FORMAT] = {1, 2, 2, 1};
inline constexpr int g_aiChromaSubsampleY[NUM_CHROMA_FORMAT] = {1, 2, 1, 1};

// Chroma intra mode mapping for 4:2:2 sampling, indexed by mode 0..35.
inline constexpr uint8_t g_aucIntraMode422Map[NUM_INTRA_LUMA_MODES + 1] = {
  0,  1,  2,  2,  2,  2,  3,  5,  7,  8,  10, 12, 13, 15, 17, 18, 19, 20,
  21, 22, 23, 23, 24, 24, 25, 25, 26, 27, 27, 28, 28, 29, 29, 30, 31, 36};

constexpr bool isLumaComponent(ColourComponent id) { return id == COMPONENT_Y; }
constexpr bool isChromaComponent(ColourComponent id) { return id == COMPONENT_Cb || id == COMPONENT_Cr; }
constexpr ChannelKind toChannelKind(ColourComponent id) { return id == COMPONENT_Y ? CHANNEL_LUMA : CHANNEL_CHROMA; }
constexpr bool isLumaChannel(ChannelKind kind) { return kind == CHANNEL_LUMA; }
constexpr bool isChromaChannel(ChannelKind kind) { return kind != CHANNEL_LUMA; }

constexpr uint32_t channelScaleX(ChannelKind kind, ChromaFormatIdc fmt)
{
  return isChromaChannel(kind) && fmt != CHROMA_444 ? 1 : 0;
}
constexpr uint32_t channelScaleY(ChannelKind kind, ChromaFormatIdc fmt)
{
  return isChromaChannel(kind) && fmt == CHROMA_420 ? 1 : 0;
}
constexpr uint32_t componentScaleX(ColourComponent id, ChromaFormatIdc fmt) { return channelScaleX(toChannelKind(id), fmt); }
constexpr uint32_t componentScaleY(ColourComponent id, ChromaFormatIdc fmt) { return channelScaleY(toChannelKind(id), fmt); }

constexpr uint32_t validComponentCount(ChromaFormatIdc fmt) { return fmt == CHROMA_400 ? 1 : MAX_NUM_COMPONENT; }

// The components [first, end) a sample operation covers, cut to those the format has.
struct ComponentRange
{
  uint32_t first = COMPONENT_Y;
  uint32_t end = MAX_NUM_COMPONENT;
  constexpr uint32_t endWithin(uint32_t validCount) const { return end < validCount ? end : validCount; }
};
constexpr ComponentRange allComponents{};
constexpr ComponentRange lumaComponent{COMPONENT_Y, COMPONENT_Y + 1};
constexpr ComponentRange chromaComponents{COMPONENT_Cb, MAX_NUM_COMPONENT};
constexpr bool isChroma444(ChromaFormatIdc fmt) { return fmt == CHROMA_444; }

// The partition whose luma mode a derived chroma mode takes: the first partition of the
// minimum coding unit outside 4:4:4.
constexpr uint32_t correspondingLumaPartIdx(uint32_t partIdx, ChromaFormatIdc fmt, uint32_t partsPerMinCu)
{
  return fmt == CHROMA_444 ? partIdx : partIdx & ~(partsPerMinCu - 1);
}

// May be negative.
constexpr int transformShift(int bitDepth, int log2TrSize, int maxDynamicRange)
{
  return maxDynamicRange - bitDepth - log2TrSize;
}

constexpr bool referenceSmoothingAllowed(ColourComponent id, ChromaFormatIdc fmt, bool smoothingDisabled)
{
  return !smoothingDisabled && (isLumaComponent(id) || fmt == CHROMA_444);
}

template <typename T>
constexpr T Clip3(T minVal, T maxVal, T a)
{
  return a < minVal ? minVal : (a > maxVal ? maxVal : a);
}
