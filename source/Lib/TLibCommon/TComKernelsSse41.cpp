// The SSE4.1 versions: compiled for SSE4.1 by the target pragma, run only where the CPU has it.
#include "TComAssert.h"
#include "TComInterpolationFilter.h"
#include "TComKernels.h"
#include "TComRdCostWeightPrediction.h"
#include "TComTrQuant.h"
#include "TComTransform.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#pragma GCC push_options
#pragma GCC target("sse4.1")
namespace
{
namespace Sse41
{
using DistortionKernels::TileCost;
#include "TComKernelsSimd.h"

// Fixes the vector type to Ops128, which leaves a plain function whose address fits a table entry.
// WORDS selects the products on 16-bit pairs, so its inputs must fit 16 bits.
template <int N, bool WORDS> void forwardDct(const int32_t* src, int32_t* dst, int shift, int line)
{
  // Each vector carries one value from each of four lines, so line must be a multiple of four; 32
  // lines take eight rounds.
  forwardDctLines<Ops128, N, WORDS>(src, dst, shift, line);
}

template <int N, bool WORDS>
void inverseDct(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  // Rounding and shift come before the clip: with a shift of 7, 64 is added, the sum is shifted,
  // and only then limited to clipMin and clipMax.
  inverseDctLines<Ops128, N, WORDS>(src, dst, shift, line, clipMin, clipMax);
}
} // namespace Sse41
} // namespace
#pragma GCC pop_options

void fillSse41Kernels(TComKernelTable& table)
{
  using namespace Sse41;
  // The entries go by position. Each transform group starts with the DST, followed by DCT sizes 4
  // to 32; sizes share one function type, so a swapped pair would still compile. The last two
  // groups are the word forms, where the DST keeps its 32-bit version.
  fillSimdLevelEntries(table, {{sseWidth<Ops128, 4>, sseWidth<Ops128, 8>, sseWidth<Ops128, 16>, sseWidth<Ops128, 32>,
                                sseWidth<Ops128, 64>, sseW16Multiple<Ops128>},
                               {sadWidth<Words16x8, 4>, sadWidth<Words16x8, 8>, sadWidth<Words16x8, 16>,
                                sadWidth<Words16x8, 32>, sadWidth<Words16x8, 64>, sadW16Multiple<Words16x8>},
                               sadWidth<Words16x8, 12>,
                               sadWidth<Words16x8, 24>,
                               sadWidth<Words16x8, 48>,
                               hadamardCostOfTiles<Words128, hadamard8x8Words<Words128>, hadamard8x8Of128>,
                               hadamard4x4,
                               hadamard8x8Of128,
                               {forwardDst4x4, forwardDct<4, false>, forwardDct<8, false>, forwardDct<16, false>,
                                forwardDct<32, false>},
                               {inverseDst4x4, inverseDct<4, false>, inverseDct<8, false>, inverseDct<16, false>,
                                inverseDct<32, false>},
                               {forwardDst4x4, forwardDct<4, true>, forwardDct<8, true>, forwardDct<16, true>,
                                forwardDct<32, true>},
                               {inverseDst4x4, inverseDct<4, true>, inverseDct<8, true>, inverseDct<16, true>,
                                inverseDct<32, true>}});
  table.transform.widen = widenRows<Ops128>;
  table.transform.narrow = narrowRows<Ops128>;

  // Only a flat factor is vectorised; calls with a factor list are passed on to the plain block
  // function.
  table.quant.dequantiseNarrow = dequantiseFlat<Ops128>;
  table.intra.angularBlock = angularBlock;
  table.intra.transpose = transposeTiles;
  table.quant.largestMagnitude = largestMagnitudeOf<Ops128>;
  table.residual.subtract = subtractRows<Ops128>;
  // The plain kernel serves as the tail for the columns beyond the last whole vector.
  table.sao.edgeStatistics = edgeStatisticsOf<SaoLanes128, SaoKernels::edgeStatistics>;
  table.residual.addClip = addClipRows<Ops128>;
  InterpolationEntries<Pels128, Pels128>::fill(table.interpolation);
}
