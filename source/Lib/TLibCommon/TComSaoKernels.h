// Sample loops of sample adaptive offset (H.265 8.7.3): edge offset of the four directions and
// band offset over one block of one component.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>

// Which neighbouring blocks the edge classification may read (the picture edge, and slice or
// tile boundaries that in-loop filtering may not cross, make a neighbour unavailable).
struct SaoNeighbourAvailability
{
  bool left = false;
  bool right = false;
  bool above = false;
  bool below = false;
  bool aboveLeft = false;
  bool aboveRight = false;
  bool belowLeft = false;
  bool belowRight = false;
};

namespace SaoKernels
{
// Sign lines of at least width + 1 entries each.
struct SignLines
{
  int8_t* first = nullptr;
  int8_t* second = nullptr;
};

// Writes dst = clip(src + offset of the sample's class) for every sample whose class can be
// derived; the others keep dst. Every comparison reads src, also outside the block where the
// neighbour is available. offsets are in sample units, indexed by SaoEdgeClass or by band.
// Returns false for a type that is none of the five.
bool applyOffsets(int bitDepth, int typeIdc, const int32_t* offsets, const Sample* src, int srcStride, Sample* dst,
                  int dstStride, int width, int height, const SaoNeighbourAvailability& avail, SignLines lines);

constexpr int EDGE_CLASS_COUNT = 5;
// Adds, for each of the width x height samples c of rec, org - c to sums[k] and 1 to counts[k],
// with class k = sign(c - a) + sign(c - b) + 2 of its neighbours a at (dx, dy) and b at
// (-dx, -dy), which must be readable.
void edgeStatistics(const Sample* rec, int recStride, const Sample* org, int orgStride, int width, int height, int dx,
                    int dy, int64_t* sums, int64_t* counts);
} // namespace SaoKernels
