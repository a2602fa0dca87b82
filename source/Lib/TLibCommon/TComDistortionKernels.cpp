/*
 * Measures how far a candidate block is from the original block, as squared error, absolute
 * difference or Hadamard-transformed difference. The kernels take their input from a DtParam and
 * hand over to TComRdCostWeightPrediction when bWeighted is set. Otherwise the fixed-width entry
 * points share row templates, while the Hadamard cost splits the block into tiles and adds up tile
 * costs. Results are scaled down to 8-bit precision, so costs at different bit depths are
 * comparable; the single-tile Hadamard functions leave that to hadamardCostByTiles.
 */
#include "TComDistortionKernels.h"

#include "TComAssert.h"
#include "TComRdCostWeightPrediction.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Widening to int before subtracting keeps the difference exact and signed until the absolute
// value is taken.
uint32_t absDifference(Sample org, Sample cand)
{
  return static_cast<uint32_t>(std::abs(int(org) - int(cand)));
}

// Widths are compile-time constants so that each fixed-width kernel unrolls its row.
template <int W> Distortion sseRows(const DtParam* pcDtParam, int width)
{
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  // Squared errors grow with the square of the sample scale, hence twice the extra bits: 10-bit
  // samples shift by 4, so a difference of 8 counts 64 >> 4 = 4. The bit depth must be at least 8.
  const int shift = 2 * (pcDtParam->iBitDepth - 8);
  Distortion sum = 0;
  for (int row = 0; row < pcDtParam->iRows; row++)
  {
    for (int col = 0; col < width; col += W)
    {
      for (int k = 0; k < W; k++)
      {
        const uint32_t diff = absDifference(org[col + k], cand[col + k]);
        // The shift applies to each square and not to the total, so small differences can vanish:
        // at 10 bits a difference of 3 adds 9 >> 4 = 0. Moving it behind the loop would change the
        // results.
        sum += (diff * diff) >> shift;
      }
    }
    org += pcDtParam->iOrgStride;
    cand += pcDtParam->iCandStride;
  }
  return sum;
}

// Visits rows 0, step, 2 x step, ... with step = 1 << iSubShift and scales the sum back.
template <int W> Distortion sadSubsampledRows(const DtParam* pcDtParam, int width)
{
  // The weighted measure gets the unmodified parameters and replaces the whole calculation,
  // including the row subsampling below.
  if (pcDtParam->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSad(pcDtParam);
  }
  const int subShift = pcDtParam->iSubShift;
  const int rowStep = 1 << subShift;
  const int orgStride = pcDtParam->iOrgStride * rowStep;
  const int candStride = pcDtParam->iCandStride * rowStep;
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  Distortion sum = 0;
  // With iSubShift 1 and 8 rows, rows 0, 2, 4 and 6 are read.
  for (int rows = pcDtParam->iRows; rows > 0; rows -= rowStep)
  {
    for (int col = 0; col < width; col += W)
    {
      for (int k = 0; k < W; k++)
      {
        sum += absDifference(org[col + k], cand[col + k]);
      }
    }
    org += orgStride;
    cand += candStride;
  }
  // The sum is scaled up before the bit-depth shift so that fewer low bits are lost. The factor 1
  // << subShift is exact when iRows is a multiple of the row step.
  return (sum << subShift) >> (pcDtParam->iBitDepth - 8);
}

// In-place N-point Walsh-Hadamard transform of the N values v[0], v[stride], ...
template <int N> void walshHadamard(int32_t* v, int stride)
{
  // Each pass combines values that lie half apart into sum and difference, and half doubles until
  // the whole length is covered; N must therefore be a power of two. For N = 4, the values 1, 2,
  // 3, 4 become 3, -1, 7, -1 and then 10, -2, -4, 0.
  for (int half = 1; half < N; half *= 2)
  {
    for (int start = 0; start < N; start += 2 * half)
    {
      for (int j = start; j < start + half; j++)
      {
        const int32_t a = v[j * stride];
        const int32_t b = v[(j + half) * stride];
        v[j * stride] = a + b;
        v[(j + half) * stride] = a - b;
      }
    }
  }
}

// Works on a copy, so the caller's differences survive. Transforming the rows and then the columns
// gives the 2-D transform, and the order of the coefficients does not matter for a sum of absolute
// values.
template <int N> uint32_t sumOfAbsoluteWalshHadamard(const int32_t* diff)
{
  int32_t m[N * N];
  for (int i = 0; i < N * N; i++)
  {
    m[i] = diff[i];
  }
  for (int row = 0; row < N; row++)
  {
    walshHadamard<N>(m + row * N, 1);
  }
  for (int col = 0; col < N; col++)
  {
    walshHadamard<N>(m + col, N);
  }
  uint32_t sum = 0;
  for (int i = 0; i < N * N; i++)
  {
    sum += static_cast<uint32_t>(std::abs(m[i]));
  }
  return sum;
}

// step is the distance between neighbouring candidate samples and applies to cand alone; org is
// read contiguously. The result is stored row by row without gaps, as the transform expects.
template <int N>
void differenceTile(const Sample* org, const Sample* cand, int orgStride, int candStride, int step, int32_t* diff)
{
  for (int y = 0; y < N; y++)
  {
    for (int x = 0; x < N; x++)
    {
      diff[y * N + x] = int32_t(org[x]) - int32_t(cand[x * step]);
    }
    org += orgStride;
    cand += candStride;
  }
}
} // namespace

namespace DistortionKernels
{
// Accepts any width by working in groups of one sample.
Distortion xSseAnyWidth(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  return sseRows<1>(pcDtParam, pcDtParam->iCols);
}

// The weighted measure reads iCols, so it must hold the kernel's width.
Distortion xSseW4(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    TCOM_ASSERT(pcDtParam->iCols == 4);
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  return sseRows<4>(pcDtParam, 4);
}

Distortion xSseW8(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    TCOM_ASSERT(pcDtParam->iCols == 8);
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  return sseRows<8>(pcDtParam, 8);
}

Distortion xSseW16(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    TCOM_ASSERT(pcDtParam->iCols == 16);
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  return sseRows<16>(pcDtParam, 16);
}

Distortion xSseW32(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    TCOM_ASSERT(pcDtParam->iCols == 32);
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  return sseRows<32>(pcDtParam, 32);
}

Distortion xSseW64(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    TCOM_ASSERT(pcDtParam->iCols == 64);
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  return sseRows<64>(pcDtParam, 64);
}

Distortion xSseW16Multiple(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSse(pcDtParam);
  }
  // Groups of 16 must not run past the block's last column.
  TCOM_ASSERT(pcDtParam->iCols % 16 == 0);
  return sseRows<16>(pcDtParam, pcDtParam->iCols);
}

// Reads all rows and checks the limit after each one, unlike the fixed-width kernels, which do not
// stop early. The unweighted path does not use iSubShift.
Distortion xSadAnyWidth(const DtParam* pcDtParam)
{
  if (pcDtParam->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSad(pcDtParam);
  }
  const int shift = pcDtParam->iBitDepth - 8;
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  Distortion sum = 0;
  for (int row = 0; row < pcDtParam->iRows; row++)
  {
    for (int col = 0; col < pcDtParam->iCols; col++)
    {
      sum += absDifference(org[col], cand[col]);
    }
    // The comparison uses the scaled sum, the same unit as the return value. A result above the
    // limit may cover just part of the block, so it tells that the candidate lost and not by how
    // much.
    if ((sum >> shift) > pcDtParam->uiEarlyExitLimit)
    {
      return sum >> shift;
    }
    org += pcDtParam->iOrgStride;
    cand += pcDtParam->iCandStride;
  }
  return sum >> shift;
}

Distortion xSadW4(const DtParam* pcDtParam)
{
  return sadSubsampledRows<4>(pcDtParam, 4);
}
Distortion xSadW8(const DtParam* pcDtParam)
{
  return sadSubsampledRows<8>(pcDtParam, 8);
}
Distortion xSadW12(const DtParam* pcDtParam)
{
  return sadSubsampledRows<12>(pcDtParam, 12);
}
Distortion xSadW16(const DtParam* pcDtParam)
{
  return sadSubsampledRows<16>(pcDtParam, 16);
}
Distortion xSadW24(const DtParam* pcDtParam)
{
  return sadSubsampledRows<24>(pcDtParam, 24);
}
Distortion xSadW32(const DtParam* pcDtParam)
{
  return sadSubsampledRows<32>(pcDtParam, 32);
}
Distortion xSadW48(const DtParam* pcDtParam)
{
  return sadSubsampledRows<48>(pcDtParam, 48);
}
Distortion xSadW64(const DtParam* pcDtParam)
{
  return sadSubsampledRows<64>(pcDtParam, 64);
}

Distortion xSadW16Multiple(const DtParam* pcDtParam)
{
  // The width condition concerns the groups of 16 in the unweighted loop, so weighted blocks are
  // exempt from it.
  TCOM_ASSERT(pcDtParam->bWeighted || pcDtParam->iCols % 16 == 0);
  return sadSubsampledRows<16>(pcDtParam, pcDtParam->iCols);
}

Distortion xHadamardCost(const DtParam* pcDtParam)
{
  return hadamardCostByTiles(pcDtParam, xHadamard8x8, xHadamard4x4);
}

// Covers the block with the largest tile size, 8, 4 or 2, that divides both dimensions: 16x8 uses
// 8x8 tiles, while 16x12 uses 4x4 throughout. The caller supplies the 8x8 and 4x4 cost functions;
// 2x2 is fixed. Both dimensions must be even. The result never exceeds uiEarlyExitLimit.
Distortion hadamardCostByTiles(const DtParam* pcDtParam, TileCost tile8x8, TileCost tile4x4)
{
  const Distortion limit = pcDtParam->uiEarlyExitLimit;
  if (pcDtParam->bWeighted)
  {
    return std::min(TComRdCostWeightPrediction::weightedHadamardCost(pcDtParam), limit);
  }
  const int rows = pcDtParam->iRows;
  const int cols = pcDtParam->iCols;
  int tile = 0;
  TileCost tileCost = nullptr;
  if (rows % 8 == 0 && cols % 8 == 0)
  {
    tile = 8;
    tileCost = tile8x8;
  }
  else if (rows % 4 == 0 && cols % 4 == 0)
  {
    tile = 4;
    tileCost = tile4x4;
  }
  else if (rows % 2 == 0 && cols % 2 == 0)
  {
    tile = 2;
    tileCost = xHadamard2x2;
  }
  else
  {
    TCOM_ASSERT(false);
  }

  const int step = pcDtParam->iStep;
  const int shift = pcDtParam->iBitDepth - 8;
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  Distortion sum = 0;
  for (int y = 0; y < rows; y += tile)
  {
    for (int x = 0; x < cols; x += tile)
    {
      // Candidate positions advance by step per sample, so the tile offset is scaled by it, while
      // the original is always contiguous.
      sum += tileCost(org + x, cand + x * step, pcDtParam->iOrgStride, pcDtParam->iCandStride, step);
    }
    // Tested after a full row of tiles. Returning the limit itself, rather than the partial sum,
    // gives the same capped value as the weighted path.
    if ((sum >> shift) >= limit)
    {
      return limit;
    }
    org += tile * pcDtParam->iOrgStride;
    cand += tile * pcDtParam->iCandStride;
  }
  return sum >> shift;
}

// The tile functions insist on a step of 1; another step needs tile functions of its own, which
// can start from the hadamardOfDifference functions.
Distortion xHadamard2x2(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  int32_t diff[4];
  differenceTile<2>(org, cand, orgStride, candStride, step, diff);
  return hadamardOfDifference2x2(diff);
}

Distortion xHadamard4x4(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  int32_t diff[16];
  differenceTile<4>(org, cand, orgStride, candStride, step, diff);
  return hadamardOfDifference4x4(diff);
}

Distortion xHadamard8x8(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  int32_t diff[64];
  differenceTile<8>(org, cand, orgStride, candStride, step, diff);
  return hadamardOfDifference8x8(diff);
}

// The three sizes differ in their scaling: none for 2x2, a rounded half for 4x4 and a rounded
// quarter for 8x8. A constant difference of 3 gives 12, (48 + 1) >> 1 = 24 and (192 + 2) >> 2 =
// 48.
Distortion hadamardOfDifference2x2(const int32_t* diff)
{
  return sumOfAbsoluteWalshHadamard<2>(diff);
}
Distortion hadamardOfDifference4x4(const int32_t* diff)
{
  return (sumOfAbsoluteWalshHadamard<4>(diff) + 1) >> 1;
}
Distortion hadamardOfDifference8x8(const int32_t* diff)
{
  return (sumOfAbsoluteWalshHadamard<8>(diff) + 2) >> 2;
}
} // namespace DistortionKernels
