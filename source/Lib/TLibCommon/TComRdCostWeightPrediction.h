// Distortion of a candidate block measured against the explicit weighted prediction made from
// it (H.265 8.5.3.3.4.3): each candidate sample c becomes ((w x c + round) >> shift) + offset
// before it is compared with the source sample. The kernels hand records with bWeighted here.
#pragma once

#include "TComDistortionKernels.h"

class TComRdCostWeightPrediction
{
public:
  // SAD over the rows the fixed-width SAD kernels visit for iSubShift, scaled back alike; without
  // subsampling it stops at the end of the first row whose shifted sum passes uiEarlyExitLimit.
  static Distortion weightedSad(const DtParam* pcDtParam);
  // SSE with each square shifted right by 2 x (iBitDepth - 8); iSubShift must be 0.
  static Distortion weightedSse(const DtParam* pcDtParam);
  // Hadamard cost in 8x8, else 4x4, else 2x2 tiles, against the unclipped weighted prediction.
  static Distortion weightedHadamardCost(const DtParam* pcDtParam);

private:
  static Distortion weightedHadamard2x2(const TComWpParam& wp, const Sample* org, const Sample* cand, int orgStride,
                                        int candStride, int step);
  static Distortion weightedHadamard4x4(const TComWpParam& wp, const Sample* org, const Sample* cand, int orgStride,
                                        int candStride, int step);
  static Distortion weightedHadamard8x8(const TComWpParam& wp, const Sample* org, const Sample* cand, int orgStride,
                                        int candStride, int step);
};
