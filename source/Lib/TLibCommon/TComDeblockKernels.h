// Sample filters of the deblocking filter (H.265 8.7.2.5.6 to 8.7.2.5.8) for one line of samples
// across an edge, and the threshold tables of its decisions (H.265 Table 8-12).
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>

constexpr int DEBLOCK_BETA_TABLE_SIZE = 52; // Q = 0..51
constexpr int DEBLOCK_TC_TABLE_SIZE = 54;   // Q = 0..53

// beta' and tC' by Q, for 8-bit samples.
extern const uint8_t g_aucDeblockBeta[DEBLOCK_BETA_TABLE_SIZE];
extern const uint8_t g_aucDeblockTc[DEBLOCK_TC_TABLE_SIZE];

// Every kernel takes q0, the first sample after the edge; p0 lies at q0[-offset], q1 at
// q0[offset], and so on (offset 1 across a vertical edge, the stride across a horizontal one).
namespace DeblockKernels
{
// |p2 - 2 p1 + p0| and |q2 - 2 q1 + q0|.
int secondDerivativeP(const Sample* q0, int offset);
int secondDerivativeQ(const Sample* q0, int offset);

// Strong-filter test of one line; doubleD is 2 x (dp + dq) of that line.
bool strongFilterAllowed(const Sample* q0, int offset, int doubleD, int beta, int tc);

// Strong or normal luma filter of one line; an untouched side keeps its samples. dEp and dEq
// allow the normal filter to change p1 and q1.
void filterLumaLine(Sample* q0, int offset, int tc, bool strong, bool pUntouched, bool qUntouched, bool dEp, bool dEq,
                    int bitDepth);

// The chroma filter of one line: p0 and q0 only.
void filterChromaLine(Sample* q0, int offset, int tc, bool pUntouched, bool qUntouched, int bitDepth);
} // namespace DeblockKernels
