// The SSE4.1 versions: compiled for SSE4.1 by the target pragma, run only where the CPU has it.
#include "TComAssert.h"
#include "TComKernels.h"
#include "TComRdCostWeightPrediction.h"
#include "TComTrQuant.h"
#include "TComTransform.h"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse4.1")
namespace
{
namespace Sse41
{
using DistortionKernels::TileCost;
#include "TComKernelsSimd.h"

Distortion hadamardCost(const DtParam* p)
{
  if (p->bWeighted || p->iRows % 8 != 0 || p->iCols % 8 != 0)
  {
    return DistortionKernels::hadamardCostByTiles(p, hadamard8x8Of128, hadamard4x4);
  }
  return hadamardCostOf8x8Tiles<Words128>(p, hadamard8x8Of128);
}

template <int N>
void forwardDct(const int32_t* src, int32_t* dst, int shift, int line)
{
  forwardDctLines<Ops128, N>(src, dst, shift, line);
}

template <int N>
void inverseDct(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  inverseDctLines<Ops128, N>(src, dst, shift, line, clipMin, clipMax);
}
} // namespace Sse41
} // namespace
#pragma GCC pop_options

void fillSse41Kernels(TComKernelTable& table)
{
  using namespace Sse41;
  DistortionKernel* kernels = table.distortion.kernels;
  const DistortionKernel sse[] = {sseWidth<Ops128, 4>, sseWidth<Ops128, 8>, sseWidth<Ops128, 16>,
                                  sseWidth<Ops128, 32>, sseWidth<Ops128, 64>, sseW16Multiple<Ops128>};
  const DistortionKernel sad[] = {sadWidth<Ops128, 4>, sadWidth<Ops128, 8>, sadWidth<Ops128, 16>,
                                  sadWidth<Ops128, 32>, sadWidth<Ops128, 64>, sadW16Multiple<Ops128>};
  for (int slot = 1; slot <= DIST_SLOT_W16_MULTIPLE; slot++)
  {
    kernels[DIST_SSE + slot] = sse[slot - 1];
    kernels[DIST_SAD + slot] = kernels[DIST_SADS + slot] = sad[slot - 1];
  }
  for (int slot = 0; slot <= DIST_SLOT_W16_MULTIPLE; slot++)
  {
    kernels[DIST_HADS + slot] = hadamardCost;
  }
  kernels[DIST_SAD12] = kernels[DIST_SADS12] = sadWidth<Ops128, 12>;
  kernels[DIST_SAD24] = kernels[DIST_SADS24] = sadWidth<Ops128, 24>;
  kernels[DIST_SAD48] = kernels[DIST_SADS48] = sadWidth<Ops128, 48>;
  table.distortion.hadamard4x4 = hadamard4x4;
  table.distortion.hadamard8x8 = hadamard8x8Of128;

  TransformKernelTable& transform = table.transform;
  transform.widen = widenRows<Ops128>;
  transform.narrow = narrowRows<Ops128>;
  transform.forwardNarrow[0] = forwardDst4x4;
  transform.inverseNarrow[0] = inverseDst4x4;
  transform.forwardNarrow[1] = forwardDct<4>;
  transform.forwardNarrow[2] = forwardDct<8>;
  transform.forwardNarrow[3] = forwardDct<16>;
  transform.forwardNarrow[4] = forwardDct<32>;
  transform.inverseNarrow[1] = inverseDct<4>;
  transform.inverseNarrow[2] = inverseDct<8>;
  transform.inverseNarrow[3] = inverseDct<16>;
  transform.inverseNarrow[4] = inverseDct<32>;

  table.quant.dequantiseNarrow = dequantiseFlat<Ops128>;
  table.intra.angularBlock = angularBlock<Ops128>;
  table.intra.transpose = transposeTiles;
  table.quant.largestMagnitude = largestMagnitudeOf<Ops128>;
  table.residual.subtract = subtractRows<Ops128>;
  table.residual.addClip = addClipRows<Ops128>;
}
