// Bin costs of residual coding, taken from the current CABAC context states, and the
// last-significant-position prefix tables shared by the residual coder and RDOQ.
#pragma once

#include <cstddef>
#include <cstdint>

// Every entry is the cost, in 1/32768 of a bit, of coding the bin value of its last index.
struct CoeffBitEstimates
{
  int32_t sigCoeffGroupBits[2][2] = {}; // [coded-group context of the channel last filled][bin]
  int32_t sigCoeffBits[44][2] = {};     // [significance context: luma 0..27, chroma 28 + 0..15][bin]
  int32_t lastXBits[2][10] = {};        // [channel][prefix value]: cost of the whole x prefix
  int32_t lastYBits[2][10] = {};        // [channel][prefix value]: cost of the whole y prefix
  int32_t greater1Bits[24][2] = {};     // [greater-1 context: luma 0..15, chroma 16..23][bin]
  int32_t greater2Bits[6][2] = {};      // [greater-2 context: luma 0..3, chroma 4..5][bin]
  int32_t cbfBits[10][2] = {};          // [cbf context: luma 0..4, chroma 5..9][bin]
  int32_t rootCbfBits[4][2] = {};       // [0][bin]: rqt_root_cbf; entries 1..3 are not read
  int32_t riceStatistics[4] = {};       // Rice statistics of the coder, per statistics set
  // What the entries were last filled from, so that the filler skips a refill from the same:
  // the cbf contexts for cbfBits, and per channel its sizes and the residual contexts for the
  // entries of that channel; lengths 0 before the first fill.
  static constexpr int MAX_SOURCE_BYTES = 320;
  uint8_t cbfSource[MAX_SOURCE_BYTES] = {};
  int cbfSourceLength = 0;
  uint8_t channelSource[2][MAX_SOURCE_BYTES] = {};
  int channelSourceLength[2] = {};
};

static_assert(offsetof(CoeffBitEstimates, riceStatistics) + sizeof(CoeffBitEstimates::riceStatistics) ==
              224 * sizeof(int32_t));

// last_sig_coeff_{x,y}_prefix of each position 0..31.
inline constexpr uint32_t g_auiLastPosGroupIdx[32] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                                      8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};
// First position of each prefix value.
inline constexpr uint32_t g_auiLastPosGroupMin[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24};
