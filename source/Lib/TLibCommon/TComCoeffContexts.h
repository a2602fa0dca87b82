// Coefficient scan of a transform unit and the context selection of its significance flags
// and coded-group flags (H.265 9.3.4.2.4 and 9.3.4.2.5, with the single-context mode of
// transform_skip_context_enabled_flag).
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComRom.h"

#include <cstdint>

class TComTU;

// Significance-flag contexts are numbered per channel kind: luma 0..27, chroma 0..15.
constexpr int NUM_SIG_FLAG_CTX_LUMA = 28;
constexpr int NUM_SIG_FLAG_CTX_CHROMA = 16;

// Context sets by ChannelKind: 4x4 TUs, 8x8 TUs, 16x16 and larger or non-square TUs, and the
// single context of transform-skipped and bypassed TUs.
inline constexpr int32_t g_auiSigCtxSetStart[NUM_CHANNEL_TYPES][4] = {{0, 9, 21, 27}, {0, 9, 12, 15}};
// Added to the 8x8 start when the scan of the 8x8 TU is not diagonal.
inline constexpr int32_t g_auiSigCtxNonDiag8x8Offset[NUM_CHANNEL_TYPES] = {6, 0};
// Added for positions outside the top-left 4x4 group of a TU larger than 4x4.
inline constexpr int32_t g_auiSigCtxNotFirstGroupOffset[NUM_CHANNEL_TYPES] = {3, 0};
// ctxIdxMap of a 4x4 TU, indexed by 4y + x.
inline constexpr int32_t g_auiSigCtxMap4x4[16] = {0, 1, 4, 5, 2, 3, 4, 5, 6, 6, 8, 8, 7, 7, 8, 8};
// Start of each channel's contexts when both channels share one numbering (luma first).
inline constexpr int32_t g_auiSigCtxChannelOffset[NUM_CHANNEL_TYPES] = {0, NUM_SIG_FLAG_CTX_LUMA};

// Scan and context facts of one component of one transform unit. The scans point into the
// process-wide scan tables and are never freed through this record.
struct TUCodingParameters
{
  const uint32_t* positionScan = nullptr; // raster positions y x width + x in coding order, group by group
  const uint32_t* groupScan = nullptr;    // raster indices gy x groupsWide + gx of the 4x4 groups in coding order
  ScanType scanType = SCAN_DIAGONAL;
  uint32_t groupsWide = 0; // TU width / 4
  uint32_t groupsHigh = 0; // TU height / 4
  int32_t firstSigCtx = 0; // within the channel's significance contexts
};

// Fills params for component compId of the TU; the scan tables must have been built.
void deriveTuCodingParameters(TUCodingParameters& params, TComTU& tu, ColourComponent compId);

// Reports a patternSigCtx outside 0..3 and ends the process with status 1.
[[noreturn]] void reportInvalidPatternSigCtx(int patternSigCtx);

// Context within the group by the coded neighbour groups (H.265 9.3.4.2.5).
inline int sigCtxInGroup(int patternSigCtx, int posXInGroup, int posYInGroup)
{
  switch (patternSigCtx)
  {
  case 0:
  {
    const int diagonal = posXInGroup + posYInGroup;
    return diagonal >= 3 ? 0 : (diagonal > 0 ? 1 : 2);
  }
  case 1: return posYInGroup >= 2 ? 0 : (posYInGroup == 1 ? 1 : 2);
  case 2: return posXInGroup >= 2 ? 0 : (posXInGroup == 1 ? 1 : 2);
  case 3: return 2;
  default: reportInvalidPatternSigCtx(patternSigCtx);
  }
}

// Significance-flag context of the coefficient at scanPosition (an index into positionScan),
// within the channel's contexts. patternSigCtx is sigGroupNeighbourPattern of its group; a value
// outside 0..3 ends the process with status 1. Inline: RDOQ and the coder call it per coefficient.
inline int getSigCtxInc(int patternSigCtx, const TUCodingParameters& params, int scanPosition, int log2BlockWidth,
                        int log2BlockHeight, ChannelKind chType)
{
  if (params.firstSigCtx == g_auiSigCtxSetStart[chType][3])
  {
    return params.firstSigCtx;
  }

  const uint32_t rasterPosition = params.positionScan[scanPosition];
  const int posY = static_cast<int>(rasterPosition >> log2BlockWidth);
  const int posX = static_cast<int>(rasterPosition) - (posY << log2BlockWidth);

  // The DC context is 0 in every set.
  if (posX + posY == 0)
  {
    return 0;
  }
  if (log2BlockWidth == 2 && log2BlockHeight == 2)
  {
    return params.firstSigCtx + g_auiSigCtxMap4x4[(posY << 2) + posX];
  }

  const int cnt = sigCtxInGroup(patternSigCtx, posX & 3, posY & 3);
  const int groupOffset = ((posX >> 2) + (posY >> 2)) > 0 ? g_auiSigCtxNotFirstGroupOffset[chType] : 0;
  return params.firstSigCtx + groupOffset + cnt;
}

// groupFlags holds one entry per 4x4 group in raster order, nonzero for a coded group.
// Returns bit 0 = the group to the right is coded, bit 1 = the group below is coded.
uint32_t sigGroupNeighbourPattern(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                                  uint32_t groupsHigh);
// Context (0 or 1) of the coded_sub_block_flag of the group: 1 when the right or the below
// group is coded.
uint32_t sigGroupContext(const uint32_t* groupFlags, uint32_t groupX, uint32_t groupY, uint32_t groupsWide,
                         uint32_t groupsHigh);

constexpr uint32_t sigCtxChannelOffset(bool chroma)
{
  return static_cast<uint32_t>(g_auiSigCtxChannelOffset[chroma ? CHANNEL_CHROMA : CHANNEL_LUMA]);
}
