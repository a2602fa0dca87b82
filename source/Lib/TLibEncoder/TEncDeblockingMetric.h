// Blockiness of a luma reconstruction across the edges of the maximum-size transform blocks,
// and the slice-level deblocking offsets that a strong blockiness calls for.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <optional>

namespace DeblockingMetric
{
// Mean step |p0 - q0| across the edges of the 2^log2BlockSize grid, taken only on lines whose
// two sides are smooth (second differences between thresholds derived from beta of qp), in
// units of 1/1024 sample of 8-bit video. luma points at sample (0, 0) of a width x height plane
// with the given stride; the grid needs at least two blocks across and down. Grids of 8 or
// less give 0: those edges are left to the ordinary deblocking decisions.
uint64_t measureBlockiness(const Sample* luma, int stride, int width, int height, uint32_t log2BlockSize, int bitDepth,
                           int qp);

// beta_offset_div2 and tc_offset_div2 (2 to 6) of the slice-level override for a blockiness,
// or nothing when the picture parameter set's deblocking settings suffice.
std::optional<int> overrideOffsetForBlockiness(uint64_t blockiness);
} // namespace DeblockingMetric
