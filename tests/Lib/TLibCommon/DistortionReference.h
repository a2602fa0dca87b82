// Plain per-sample reference measures and block fixtures for the distortion tests: each measure
// is written straight from its formula, with 64-bit sums, so that a kernel's loop structure,
// unrolling or table slot cannot hide a wrong sample or a wrong normalisation.
#pragma once

#include "TLibCommon/TComDistortionKernels.h"
#include "TLibCommon/TComWpParam.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace disttest
{
constexpr int MAX_SIDE = 64;
constexpr int STRIDE = MAX_SIDE + 7; // not a multiple of any tile, so stride mix-ups show

enum class Fill
{
  RANDOM,      // uniform over the bit depth
  EXTREME,     // source at the maximum, candidate at 0
  CHECKERBOARD // extremes alternating, opposite in the two blocks
};

// Two blocks of MAX_SIDE x MAX_SIDE samples at STRIDE.
struct BlockPair
{
  std::vector<Sample> org = std::vector<Sample>(STRIDE * MAX_SIDE);
  std::vector<Sample> cand = std::vector<Sample>(STRIDE * MAX_SIDE);

  BlockPair(int bitDepth, Fill fill, uint32_t seed = 1)
  {
    const int maxValue = (1 << bitDepth) - 1;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(0, maxValue);
    for (int y = 0; y < MAX_SIDE; y++)
    {
      for (int x = 0; x < STRIDE; x++)
      {
        const bool odd = ((x + y) & 1) != 0;
        switch (fill)
        {
        case Fill::RANDOM:
          org[y * STRIDE + x] = Sample(sample(rng));
          cand[y * STRIDE + x] = Sample(sample(rng));
          break;
        case Fill::EXTREME:
          org[y * STRIDE + x] = Sample(maxValue);
          cand[y * STRIDE + x] = 0;
          break;
        case Fill::CHECKERBOARD:
          org[y * STRIDE + x] = Sample(odd ? maxValue : 0);
          cand[y * STRIDE + x] = Sample(odd ? 0 : maxValue);
          break;
        }
      }
    }
  }

  DtParam param(int width, int height, int bitDepth) const
  {
    DtParam p;
    p.pOrgBlk = org.data();
    p.pCandBlk = cand.data();
    p.iOrgStride = STRIDE;
    p.iCandStride = STRIDE;
    p.iCols = width;
    p.iRows = height;
    p.iBitDepth = bitDepth;
    return p;
  }
};

// Rows 0, step, 2 x step, ... with step = 1 << subShift, the sum scaled back by step.
inline uint64_t referenceSad(const DtParam& p)
{
  uint64_t sum = 0;
  for (int y = 0; y < p.iRows; y += 1 << p.iSubShift)
  {
    for (int x = 0; x < p.iCols; x++)
    {
      sum += std::abs(p.pOrgBlk[y * p.iOrgStride + x] - p.pCandBlk[y * p.iCandStride + x]);
    }
  }
  return (sum << p.iSubShift) >> (p.iBitDepth - 8);
}

// The shifted running sum at the end of the first row where it passes the limit, else the total.
inline uint64_t referenceSadWithEarlyExit(const DtParam& p)
{
  uint64_t sum = 0;
  for (int y = 0; y < p.iRows; y++)
  {
    for (int x = 0; x < p.iCols; x++)
    {
      sum += std::abs(p.pOrgBlk[y * p.iOrgStride + x] - p.pCandBlk[y * p.iCandStride + x]);
    }
    if ((sum >> (p.iBitDepth - 8)) > p.uiEarlyExitLimit)
    {
      break;
    }
  }
  return sum >> (p.iBitDepth - 8);
}

// Each square is normalised on its own, so small differences vanish at high bit depths.
inline uint64_t referenceSse(const DtParam& p)
{
  uint64_t sum = 0;
  for (int y = 0; y < p.iRows; y++)
  {
    for (int x = 0; x < p.iCols; x++)
    {
      const int64_t d = p.pOrgBlk[y * p.iOrgStride + x] - p.pCandBlk[y * p.iCandStride + x];
      sum += uint64_t(d * d) >> (2 * (p.iBitDepth - 8));
    }
  }
  return sum;
}

// Sum of |H D H^T| over an n x n difference tile with H the Sylvester Walsh-Hadamard matrix
// (entry (i, j) = (-1)^popcount(i & j)), normalised as the encoder's tiles are.
inline uint64_t referenceHadamardTile(const std::vector<int64_t>& diff, int n)
{
  auto h = [](int i, int j) { return (std::popcount(unsigned(i & j)) & 1) ? -1 : 1; };
  uint64_t sum = 0;
  for (int u = 0; u < n; u++)
  {
    for (int v = 0; v < n; v++)
    {
      int64_t c = 0;
      for (int i = 0; i < n; i++)
      {
        for (int j = 0; j < n; j++)
        {
          c += h(u, i) * diff[i * n + j] * h(v, j);
        }
      }
      sum += uint64_t(c < 0 ? -c : c);
    }
  }
  if (n == 4)
    return (sum + 1) >> 1;
  if (n == 8)
    return (sum + 2) >> 2;
  return sum;
}

// Tiles of tile x tile over the block; diffAt(y, x) gives the difference at a sample.
template <typename DiffAt> uint64_t referenceHadamardSum(int rows, int cols, int tile, DiffAt diffAt)
{
  uint64_t sum = 0;
  for (int ty = 0; ty < rows; ty += tile)
  {
    for (int tx = 0; tx < cols; tx += tile)
    {
      std::vector<int64_t> diff(tile * tile);
      for (int y = 0; y < tile; y++)
      {
        for (int x = 0; x < tile; x++)
        {
          diff[y * tile + x] = diffAt(ty + y, tx + x);
        }
      }
      sum += referenceHadamardTile(diff, tile);
    }
  }
  return sum;
}

inline int largestTile(int rows, int cols)
{
  if (rows % 8 == 0 && cols % 8 == 0)
    return 8;
  if (rows % 4 == 0 && cols % 4 == 0)
    return 4;
  return 2;
}

inline uint64_t referenceHadamard(const DtParam& p, int tile)
{
  auto diffAt = [&p](int y, int x) -> int64_t
  { return p.pOrgBlk[y * p.iOrgStride + x] - p.pCandBlk[y * p.iCandStride + x]; };
  return referenceHadamardSum(p.iRows, p.iCols, tile, diffAt) >> (p.iBitDepth - 8);
}
} // namespace disttest
