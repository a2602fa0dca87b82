// Layout of the bin-cost estimates of the residual syntax as the CABAC syntax coder fills them.
// The record and the last-position prefix tables live with the quantiser that reads them
// (TComCoeffBitEstimates.h); this header adds the index ranges the coder fills.
#pragma once

#include "TLibCommon/TComCoeffBitEstimates.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>

constexpr int NUM_SIG_COEFF_GROUP_CTX = 2; // coded_sub_block_flag contexts per channel
constexpr int NUM_SIG_COEFF_CTX = 44;      // luma 0..27, chroma 28 + 0..15
constexpr int NUM_LAST_POS_PREFIX = 10;    // last_sig_coeff_{x,y}_prefix values 0..9
constexpr int NUM_GREATER1_CTX = 24;       // luma 0..15, chroma 16..23
constexpr int NUM_GREATER2_CTX = 6;        // luma 0..3, chroma 4..5
constexpr int NUM_CBF_CTX = 10;            // luma 0..4, chroma 5..9
constexpr int NUM_RICE_STATISTICS_SETS = 4;

// First greater-1 context of the chroma channel, and likewise for greater-2 and cbf.
constexpr int GREATER1_CTX_CHROMA_OFFSET = 16;
constexpr int GREATER2_CTX_CHROMA_OFFSET = 4;
constexpr int CBF_CTX_CHROMA_OFFSET = 5;

// Significance contexts in each set of g_auiSigCtxSetStart (4x4, 8x8, larger, single), by
// ChannelKind.
inline constexpr int32_t g_auiSigCtxSetSize[NUM_CHANNEL_TYPES][4] = {{9, 12, 6, 1}, {9, 3, 3, 1}};

static_assert(sizeof(CoeffBitEstimates::sigCoeffBits) == NUM_SIG_COEFF_CTX * 2 * sizeof(int32_t));
static_assert(sizeof(CoeffBitEstimates::lastXBits) == NUM_CHANNEL_TYPES * NUM_LAST_POS_PREFIX * sizeof(int32_t));
static_assert(sizeof(CoeffBitEstimates::greater1Bits) == NUM_GREATER1_CTX * 2 * sizeof(int32_t));
static_assert(sizeof(CoeffBitEstimates::greater2Bits) == NUM_GREATER2_CTX * 2 * sizeof(int32_t));
static_assert(sizeof(CoeffBitEstimates::cbfBits) == NUM_CBF_CTX * 2 * sizeof(int32_t));
static_assert(sizeof(CoeffBitEstimates::riceStatistics) == NUM_RICE_STATISTICS_SETS * sizeof(int32_t));
