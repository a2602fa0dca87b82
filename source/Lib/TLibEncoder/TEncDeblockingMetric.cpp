#include "TEncDeblockingMetric.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDeblockKernels.h"

#include <algorithm>
#include <cstdlib>

namespace DeblockingMetric
{
namespace
{
// Sum of |p0 - q0| over `length` lines of one edge; q0 is the first sample after the edge on
// the first line, `across` steps across the edge and `along` to the next line.
uint64_t edgeStep(const Sample* q0, int across, int along, int length, uint32_t thr1, uint32_t thr2)
{
  uint64_t sum = 0;
  for (int line = 0; line < length; line++, q0 += along)
  {
    const int p0 = q0[-across];
    const int p1 = q0[-2 * across];
    const int p2 = q0[-3 * across];
    const int q1 = q0[across];
    const int q2 = q0[2 * across];
    const auto a = uint32_t(2 * (std::abs(p2 - 2 * p1 + p0) + std::abs(q0[0] - 2 * q1 + q2)));
    if (thr1 < a && a < thr2)
    {
      sum += uint32_t(std::abs(p0 - q0[0]));
    }
  }
  return sum;
}
} // namespace

uint64_t measureBlockiness(const Sample* luma, int stride, int width, int height, uint32_t log2BlockSize, int bitDepth,
                           int qp)
{
  const int blockSize = 1 << log2BlockSize;
  const int noCol = width >> log2BlockSize;
  const int noRows = height >> log2BlockSize;
  TCOM_ASSERT(noCol > 1);
  TCOM_ASSERT(noRows > 1);
  TCOM_ASSERT(bitDepth >= 8);
  if (blockSize <= 8)
  {
    return 0;
  }

  const uint32_t scale = 1u << (bitDepth - 8);
  const uint32_t beta = g_aucDeblockBeta[std::clamp(qp, 0, DEBLOCK_BETA_TABLE_SIZE - 1)] * scale;
  const uint32_t thr1 = 2 * scale;
  const uint32_t thr2 = beta >> 2;

  // Only the noCol - 1 (noRows - 1) edges between whole blocks count; an edge before a last
  // partial block is left out.
  uint64_t columnSum = 0;
  for (int k = 0; k < noCol - 1; k++)
  {
    columnSum += edgeStep(luma + (k + 1) * blockSize, 1, stride, height, thr1, thr2);
  }
  uint64_t rowSum = 0;
  for (int k = 0; k < noRows - 1; k++)
  {
    rowSum += edgeStep(luma + (k + 1) * blockSize * stride, stride, 1, width, thr1, thr2);
  }

  const uint64_t perColumnEdge = columnSum * 1024 / uint64_t(noCol - 1) / uint64_t(height);
  const uint64_t perRowEdge = rowSum * 1024 / uint64_t(noRows - 1) / uint64_t(width);
  return ((perColumnEdge + perRowEdge) >> 1) >> (bitDepth - 8);
}

std::optional<int> overrideOffsetForBlockiness(uint64_t blockiness)
{
  if (blockiness <= 2048)
  {
    return std::nullopt;
  }
  return int(std::clamp<uint64_t>(blockiness >> 9, 2, 6));
}
} // namespace DeblockingMetric
