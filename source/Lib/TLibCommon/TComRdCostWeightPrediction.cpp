/*
 * Measures SAD, SSE and Hadamard cost between a source block and the weighted prediction computed
 * on the fly from a candidate block, so no predicted block is stored. Each public method takes the
 * weights of the record's component and walks both blocks row by row. SAD passes a per-sample
 * prediction function to one shared loop, while the Hadamard cost picks a tile size and sends each
 * tile's differences to the matching transform. Results are scaled down to an 8-bit range, so
 * iBitDepth must be at least 8.
 */
#include "TComRdCostWeightPrediction.h"

#include "TComAssert.h"

#include <cstdlib>

namespace
{
// pcWeights is an array indexed by component; the public methods assert the range of eComp before
// they call this.
const TComWpParam& weightsOf(const DtParam* pcDtParam)
{
  TCOM_ASSERT(pcDtParam->pcWeights != nullptr);
  return pcDtParam->pcWeights[pcDtParam->eComp];
}

// ((w x c + round) >> shift) + offset as a 16-bit sample, unclipped.
Sample weightedSample(const TComWpParam& wp, Sample c)
{
  return static_cast<Sample>(((wp.w * int(c) + wp.round) >> wp.shift) + wp.offset);
}

int clipToBitDepth(int value, int bitDepth)
{
  const int maxValue = (1 << bitDepth) - 1;
  return value < 0 ? 0 : (value > maxValue ? maxValue : value);
}

// Visits rows 0, step, 2 x step, ... (step = 1 << iSubShift) as the fixed-width SAD kernels do
// and scales the sum back. Only a measure of every row stops early: the progressive search adds
// up subsampled sums, and a partial one would pass for a low distortion.
template <typename Predict> Distortion sadAgainstPrediction(const DtParam* pcDtParam, Predict predict)
{
  const int shift = pcDtParam->iBitDepth - 8;
  const int subShift = pcDtParam->iSubShift;
  const int rowStep = 1 << subShift;
  // With subsampling the limit is replaced by DT_NO_EARLY_EXIT, so a caller's uiEarlyExitLimit has
  // no effect then.
  const Distortion limit = subShift == 0 ? pcDtParam->uiEarlyExitLimit : DT_NO_EARLY_EXIT;
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  Distortion sum = 0;
  for (int row = 0; row < pcDtParam->iRows; row += rowStep)
  {
    for (int col = 0; col < pcDtParam->iCols; col++)
    {
      sum += static_cast<uint32_t>(std::abs(int(org[col]) - predict(cand[col])));
    }
    // Tested once per visited row, on the same scale as the returned value. A sum equal to the
    // limit carries on; the value returned on exit is above the limit but covers only the rows
    // seen so far.
    if ((sum >> shift) > limit)
    {
      return sum >> shift;
    }
    org += pcDtParam->iOrgStride * rowStep;
    cand += pcDtParam->iCandStride * rowStep;
  }
  // Scaling up before scaling down keeps the low bits: sum 7 with subShift 1 and shift 2 gives 14
  // >> 2 = 3, while the reverse order would give 2.
  return (sum << subShift) >> shift;
}

// Stores the N x N differences row by row, the layout handed to transform, so transform must be
// the one for the same N. step spaces the candidate samples only within a row; the distance
// between rows is candStride alone.
template <int N>
Distortion weightedTile(const TComWpParam& wp, const Sample* org, const Sample* cand, int orgStride, int candStride,
                        int step, Distortion (*transform)(const int32_t*))
{
  int32_t diff[N * N];
  for (int y = 0; y < N; y++)
  {
    for (int x = 0; x < N; x++)
    {
      diff[y * N + x] = int32_t(org[x]) - int32_t(weightedSample(wp, cand[x * step]));
    }
    org += orgStride;
    cand += candStride;
  }
  return transform(diff);
}
} // namespace

Distortion TComRdCostWeightPrediction::weightedSad(const DtParam* pcDtParam)
{
  const int compID = pcDtParam->eComp;
  TCOM_ASSERT(compID >= 0 && compID < MAX_NUM_COMPONENT);
  const TComWpParam& wp = weightsOf(pcDtParam);
  const int bitDepth = pcDtParam->iBitDepth;
  const int offset = wp.offset;

  // Unit weight takes cheaper paths; without weighting it costs what the plain SAD costs.
  if (wp.w == (1 << wp.shift))
  {
    if (offset == 0)
    {
      return sadAgainstPrediction(pcDtParam, [](Sample c) { return int(c); });
    }
    if (pcDtParam->bBiPredWeighted)
    {
      return sadAgainstPrediction(pcDtParam, [offset](Sample c) { return int(c) + offset; });
    }
    return sadAgainstPrediction(pcDtParam, [offset, bitDepth](Sample c)
                                { return clipToBitDepth(static_cast<Sample>(c + offset), bitDepth); });
  }
  // The bi-prediction flag turns clipping off. With w = 96, shift = 6, round = 32 and offset = -5,
  // a sample of 200 becomes 300 - 5 = 295, which is kept here but clipped to 255 at 8 bits in the
  // other case.
  if (pcDtParam->bBiPredWeighted)
  {
    return sadAgainstPrediction(pcDtParam, [&wp](Sample c) { return int(weightedSample(wp, c)); });
  }
  return sadAgainstPrediction(pcDtParam,
                              [&wp, bitDepth](Sample c) { return clipToBitDepth(weightedSample(wp, c), bitDepth); });
}

Distortion TComRdCostWeightPrediction::weightedSse(const DtParam* pcDtParam)
{
  TCOM_ASSERT(pcDtParam->iSubShift == 0);
  const int compIdx = pcDtParam->eComp;
  TCOM_ASSERT(compIdx >= 0 && compIdx < MAX_NUM_COMPONENT);
  const TComWpParam& wp = weightsOf(pcDtParam);
  const int bitDepth = pcDtParam->iBitDepth;
  // Squares grow with twice the extra bits: a difference of 8 at 10 bits gives 64 >> 4 = 4, the
  // same as a difference of 2 at 8 bits.
  const int shift = 2 * (bitDepth - 8);
  const bool biPred = pcDtParam->bBiPredWeighted;
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  Distortion sum = 0;
  for (int row = 0; row < pcDtParam->iRows; row++)
  {
    for (int col = 0; col < pcDtParam->iCols; col++)
    {
      const Sample c = cand[col];
      const int predicted = biPred ? ((wp.w * int(c) + wp.round) >> wp.shift) + wp.offset
                                   : clipToBitDepth(weightedSample(wp, c), bitDepth);
      const int diff = static_cast<Sample>(int(org[col]) - predicted);
      // Each square is shifted before it is added, so small differences vanish: 3 at 10 bits adds
      // 9 >> 4 = 0. Shifting the total instead would change the results.
      sum += static_cast<uint32_t>(diff * diff) >> shift;
    }
    org += pcDtParam->iOrgStride;
    cand += pcDtParam->iCandStride;
  }
  return sum;
}

Distortion TComRdCostWeightPrediction::weightedHadamardCost(const DtParam* pcDtParam)
{
  const int compIdx = pcDtParam->eComp;
  TCOM_ASSERT(compIdx >= 0 && compIdx < MAX_NUM_COMPONENT);
  const TComWpParam& wp = weightsOf(pcDtParam);
  const int rows = pcDtParam->iRows;
  const int cols = pcDtParam->iCols;
  TCOM_ASSERT(rows % 2 == 0 && cols % 2 == 0);

  using TileFunction = Distortion (*)(const TComWpParam&, const Sample*, const Sample*, int, int, int);
  // The largest tile that divides both sides wins, with 2x2 as the fallback: 16x8 uses 8x8 tiles,
  // 12x8 uses 4x4, and 16x6 uses 2x2.
  int tile = 2;
  TileFunction tileCost = weightedHadamard2x2;
  if (rows % 8 == 0 && cols % 8 == 0)
  {
    tile = 8;
    tileCost = weightedHadamard8x8;
  }
  else if (rows % 4 == 0 && cols % 4 == 0)
  {
    tile = 4;
    tileCost = weightedHadamard4x4;
  }

  const int step = pcDtParam->iStep;
  const Sample* org = pcDtParam->pOrgBlk;
  const Sample* cand = pcDtParam->pCandBlk;
  Distortion sum = 0;
  for (int y = 0; y < rows; y += tile)
  {
    for (int x = 0; x < cols; x += tile)
    {
      // Candidate columns are step samples apart, so with step 4 the tile at x = 8 starts 32
      // samples into the candidate row, but only 8 into the source row.
      sum += tileCost(wp, org + x, cand + x * step, pcDtParam->iOrgStride, pcDtParam->iCandStride, step);
    }
    org += tile * pcDtParam->iOrgStride;
    cand += tile * pcDtParam->iCandStride;
  }
  return sum >> (pcDtParam->iBitDepth - 8);
}

// The three wrappers tie a tile size to its transform and share one signature, which lets tileCost
// point to whichever fits.
Distortion TComRdCostWeightPrediction::weightedHadamard2x2(const TComWpParam& wp, const Sample* org, const Sample* cand,
                                                           int orgStride, int candStride, int step)
{
  return weightedTile<2>(wp, org, cand, orgStride, candStride, step, DistortionKernels::hadamardOfDifference2x2);
}

Distortion TComRdCostWeightPrediction::weightedHadamard4x4(const TComWpParam& wp, const Sample* org, const Sample* cand,
                                                           int orgStride, int candStride, int step)
{
  return weightedTile<4>(wp, org, cand, orgStride, candStride, step, DistortionKernels::hadamardOfDifference4x4);
}

Distortion TComRdCostWeightPrediction::weightedHadamard8x8(const TComWpParam& wp, const Sample* org, const Sample* cand,
                                                           int orgStride, int candStride, int step)
{
  return weightedTile<8>(wp, org, cand, orgStride, candStride, step, DistortionKernels::hadamardOfDifference8x8);
}
