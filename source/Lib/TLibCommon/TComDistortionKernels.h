// Distortion measures between two sample blocks: the parameter record a measurement runs on,
// the kinds that index the kernel table, and the SAD, SSE and Hadamard sample loops.
// Distortions are normalised to the 8-bit scale (see each kernel).
#pragma once

#include "TComWpParam.h"
#include "TypeDef.h"

#include <cstdint>
#include <limits>

using Distortion = uint32_t;

struct DtParam;
using DistortionKernel = Distortion (*)(const DtParam*);

// First slot of each kind's run in the kernel table. A run of seven slots holds the kernels
// for any width, 4, 8, 16, 32, 64 and multiples of 16.
enum DistKind : int
{
  DIST_DEFAULT = 0, // no kernel: the plain lambda of combineCost
  DIST_SSE = 1,
  DIST_SAD = 8,
  DIST_SADS = 15, // SAD of fractional-sample search
  DIST_HADS = 22,
  DIST_SAD12 = 43,
  DIST_SAD24 = 44,
  DIST_SAD48 = 45,
  DIST_SADS12 = 46,
  DIST_SADS24 = 47,
  DIST_SADS48 = 48,
  DIST_SSE_FRAME = 50, // no kernel: the frame lambda of combineCost
  DIST_KIND_COUNT = 64
};

constexpr int DIST_SLOT_ANY_WIDTH = 0;
constexpr int DIST_SLOT_W16_MULTIPLE = 6;

constexpr int DT_COMPONENT_NONE = 3;
constexpr Distortion DT_NO_EARLY_EXIT = std::numeric_limits<Distortion>::max();

// One distortion measurement. Every field has a safe default so that a record prepared by an
// operation that sets only some of them never reads indeterminate values.
struct DtParam
{
  const Sample* pOrgBlk = nullptr;  // source samples being coded
  const Sample* pCandBlk = nullptr; // candidate or prediction
  int iOrgStride = 0;
  int iCandStride = 0;
  int iRows = 0;
  int iCols = 0;
  int iStep = 1; // sample step in the candidate block (Hadamard requires 1)
  DistortionKernel pfnKernel = nullptr;
  int iBitDepth = 8;
  bool bWeighted = false;                 // measure against the weighted prediction of the candidate
  bool bBiPredWeighted = false;           // weighting in its bi-prediction form (no clipping)
  const TComWpParam* pcWeights = nullptr; // three components, read only when bWeighted
  int eComp = DT_COMPONENT_NONE;          // component whose weights apply
  Distortion uiEarlyExitLimit = DT_NO_EARLY_EXIT;
  int iSubShift = 0; // fixed-width SAD visits every (1 << iSubShift)-th row and scales back
};

// Slot of the kernel of a kind for a block width: widths 4 to 64 that are powers of two have
// their own kernel, every other width the any-width kernel of the kind.
constexpr int distortionSlotForWidth(int kind, int width)
{
  int log2SizeMinus2 = -1;
  for (int size = 4, index = 0; size <= 64; size *= 2, index++)
  {
    if (width == size)
    {
      log2SizeMinus2 = index;
    }
  }
  return kind + log2SizeMinus2 + 1;
}

namespace DistortionKernels
{
// Sums of squared differences, each square shifted right by 2 x (iBitDepth - 8).
Distortion xSseAnyWidth(const DtParam* pcDtParam);
Distortion xSseW4(const DtParam* pcDtParam);
Distortion xSseW8(const DtParam* pcDtParam);
Distortion xSseW16(const DtParam* pcDtParam);
Distortion xSseW32(const DtParam* pcDtParam);
Distortion xSseW64(const DtParam* pcDtParam);
Distortion xSseW16Multiple(const DtParam* pcDtParam);

// Sums of absolute differences shifted right by iBitDepth - 8. The any-width kernel stops at
// the end of the first row whose running sum passes uiEarlyExitLimit; the fixed-width kernels
// subsample rows by iSubShift instead.
Distortion xSadAnyWidth(const DtParam* pcDtParam);
Distortion xSadW4(const DtParam* pcDtParam);
Distortion xSadW8(const DtParam* pcDtParam);
Distortion xSadW12(const DtParam* pcDtParam);
Distortion xSadW16(const DtParam* pcDtParam);
Distortion xSadW24(const DtParam* pcDtParam);
Distortion xSadW32(const DtParam* pcDtParam);
Distortion xSadW48(const DtParam* pcDtParam);
Distortion xSadW64(const DtParam* pcDtParam);
Distortion xSadW16Multiple(const DtParam* pcDtParam);

// Sum of Walsh-Hadamard tile costs (8x8, else 4x4, else 2x2 tiles) shifted right by
// iBitDepth - 8, capped at uiEarlyExitLimit: tile costs are non-negative, so the sum may stop
// as soon as it reaches the cap, anywhere in the block (exact while the sum fits in 32 bits,
// as it does for samples of up to 12 bits).
Distortion xHadamardCost(const DtParam* pcDtParam);
using TileCost = Distortion (*)(const Sample* org, const Sample* cand, int orgStride, int candStride, int step);
// The same sum with the given 8x8 and 4x4 tile costs (each equal to xHadamard8x8, xHadamard4x4).
Distortion hadamardCostByTiles(const DtParam* pcDtParam, TileCost tile8x8, TileCost tile4x4);

// Tile costs of source minus candidate; step is the candidate's sample step and must be 1.
Distortion xHadamard2x2(const Sample* org, const Sample* cand, int orgStride, int candStride, int step);
Distortion xHadamard4x4(const Sample* org, const Sample* cand, int orgStride, int candStride, int step);
Distortion xHadamard8x8(const Sample* org, const Sample* cand, int orgStride, int candStride, int step);

// Tile costs of a difference tile given row by row: the sum of the absolute 2-D Walsh-Hadamard
// coefficients, normalised by (s + 1) >> 1 for 4x4 and (s + 2) >> 2 for 8x8 (2x2 unnormalised).
Distortion hadamardOfDifference2x2(const int32_t* diff);
Distortion hadamardOfDifference4x4(const int32_t* diff);
Distortion hadamardOfDifference8x8(const int32_t* diff);
} // namespace DistortionKernels
