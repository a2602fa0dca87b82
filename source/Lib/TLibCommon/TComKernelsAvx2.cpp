// The AVX2 versions: compiled for AVX2 by the target pragma, run only where the CPU has it.
// Passes over 4 lines and 4-sample rows keep the 128-bit forms.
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
#pragma GCC target("avx2")
namespace
{
namespace Avx2
{
using DistortionKernels::TileCost;
#define KEST_SIMD_OPS_256
#include "TComKernelsSimd.h"
#undef KEST_SIMD_OPS_256

// Transposes 8x8 32-bit values in three stages: pairs, quadruples, then 128-bit halves. Writing rc
// for row r, column c, t[0] starts 00 10 01 11, u[0] starts 00 10 20 30, and r[0] ends as 00 to
// 70.
[[gnu::always_inline]] inline void transpose8x8(__m256i* r)
{
  __m256i t[8];
  for (int k = 0; k < 4; k++)
  {
    t[2 * k] = _mm256_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
    t[2 * k + 1] = _mm256_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
  }
  __m256i u[8];
  for (int k = 0; k < 2; k++)
  {
    u[4 * k] = _mm256_unpacklo_epi64(t[4 * k], t[4 * k + 2]);
    u[4 * k + 1] = _mm256_unpackhi_epi64(t[4 * k], t[4 * k + 2]);
    u[4 * k + 2] = _mm256_unpacklo_epi64(t[4 * k + 1], t[4 * k + 3]);
    u[4 * k + 3] = _mm256_unpackhi_epi64(t[4 * k + 1], t[4 * k + 3]);
  }
  for (int k = 0; k < 4; k++)
  {
    // The unpacks work within each 128-bit half, so u[k] holds the upper half of column k and of
    // column k + 4. Joining the low halves (0x20) gives column k, the high halves (0x31) column k
    // + 4.
    r[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
    r[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
  }
}

// Sums the magnitudes of the two-dimensional Hadamard transform of the difference. Rows are loaded
// as eight adjacent samples, which is why step must be 1.
Distortion hadamard8x8(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  __m256i r[8];
  for (int y = 0; y < 8; y++)
  {
    r[y] = Ops256::sub(Ops256::loadSamples(org + y * orgStride), Ops256::loadSamples(cand + y * candStride));
  }
  // The transform combines whole registers, that is, it runs down the columns; the transpose lets
  // the same code then cover the rows. The result is not turned back, as the order of the terms
  // does not change their sum.
  walshHadamard<Ops256, 8>(r);
  transpose8x8(r);
  walshHadamard<Ops256, 8>(r);
  __m256i sum = _mm256_abs_epi32(r[0]);
  for (int k = 1; k < 8; k++)
  {
    sum = _mm256_add_epi32(sum, _mm256_abs_epi32(r[k]));
  }
  // Rounded division by 4: a sum of 10 gives 3.
  return (Ops256::hsum(sum) + 2) >> 2;
}

// The register width is chosen once for the block, not per row: a width that is not a multiple of
// the 256-bit lane count, such as 4, is handled entirely by the 128-bit form.
void widenWide(const Sample* residual, int stride, int32_t* block, int width, int height)
{
  if (width % Ops256::LANES == 0)
  {
    widenRows<Ops256>(residual, stride, block, width, height);
  }
  else
  {
    widenRows<Ops128>(residual, stride, block, width, height);
  }
}

// Makes the same choice as widenWide, so both directions of a block use the same register width.
void narrowWide(const int32_t* block, Sample* residual, int stride, int width, int height)
{
  if (width % Ops256::LANES == 0)
  {
    narrowRows<Ops256>(block, residual, stride, width, height);
  }
  else
  {
    narrowRows<Ops128>(block, residual, stride, width, height);
  }
}

void subtractWide(const Sample* src, int srcStride, const Sample* pred, int predStride, Sample* dst, int dstStride,
                  int width, int height)
{
  // The strides play no part in the choice; only the width must fill whole registers.
  if (width % Ops256::LANES == 0)
  {
    subtractRows<Ops256>(src, srcStride, pred, predStride, dst, dstStride, width, height);
  }
  else
  {
    subtractRows<Ops128>(src, srcStride, pred, predStride, dst, dstStride, width, height);
  }
}

void addClipWide(const Sample* pred, int predStride, const Sample* resi, int resiStride, Sample* dst, int dstStride,
                 int width, int height, int maxValue)
{
  // maxValue goes to both forms unchanged, so the clipping range does not depend on the register
  // width.
  if (width % Ops256::LANES == 0)
  {
    addClipRows<Ops256>(pred, predStride, resi, resiStride, dst, dstStride, width, height, maxValue);
  }
  else
  {
    addClipRows<Ops128>(pred, predStride, resi, resiStride, dst, dstStride, width, height, maxValue);
  }
}

// The choice depends on the number of lines, not on the transform size N: a 32-point transform
// over 4 lines still takes the 128-bit form. WORDS selects the 16-bit pair arithmetic, whose input
// limit the caller must have checked.
template <int N, bool WORDS> void forwardDct(const int32_t* src, int32_t* dst, int shift, int line)
{
  if (line % Ops256::LANES == 0)
  {
    forwardDctLines<Ops256, N, WORDS>(src, dst, shift, line);
  }
  else
  {
    forwardDctLines<Ops128, N, WORDS>(src, dst, shift, line);
  }
}

template <int N, bool WORDS>
void inverseDct(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  // As in the forward direction, lines are what fills the lanes; the clip bounds pass through to
  // either form.
  if (line % Ops256::LANES == 0)
  {
    inverseDctLines<Ops256, N, WORDS>(src, dst, shift, line, clipMin, clipMax);
  }
  else
  {
    inverseDctLines<Ops128, N, WORDS>(src, dst, shift, line, clipMin, clipMax);
  }
}
} // namespace Avx2
} // namespace
#pragma GCC pop_options

void fillAvx2Kernels(TComKernelTable& table)
{
  using namespace Avx2;
  // Initialises SimdLevelEntries by position, so the order must follow its members. Many
  // neighbours share a type, and a swapped pair would compile unnoticed. Width 4 of SSE, and
  // widths 4 and 12 of SAD, use the 128-bit types. Each transform list starts with the DST, and
  // the same DST kernels serve the narrow and the word lists.
  fillSimdLevelEntries(table, {{sseWidth<Ops128, 4>, sseWidth<Ops256, 8>, sseWidth<Ops256, 16>, sseWidth<Ops256, 32>,
                                sseWidth<Ops256, 64>, sseW16Multiple<Ops256>},
                               {sadWidth<Words16x8, 4>, sadWidth<Words16x16, 8>, sadWidth<Words16x16, 16>,
                                sadWidth<Words16x16, 32>, sadWidth<Words16x16, 64>, sadW16Multiple<Words16x16>},
                               sadWidth<Words16x8, 12>,
                               sadWidth<Words16x16, 24>,
                               sadWidth<Words16x16, 48>,
                               hadamardCostOfTiles<Words256, hadamard8x8Lanes256, hadamard8x8>,
                               hadamard4x4,
                               hadamard8x8,
                               {forwardDst4x4, forwardDct<4, false>, forwardDct<8, false>, forwardDct<16, false>,
                                forwardDct<32, false>},
                               {inverseDst4x4, inverseDct<4, false>, inverseDct<8, false>, inverseDct<16, false>,
                                inverseDct<32, false>},
                               {forwardDst4x4, forwardDct<4, true>, forwardDct<8, true>, forwardDct<16, true>,
                                forwardDct<32, true>},
                               {inverseDst4x4, inverseDct<4, true>, inverseDct<8, true>, inverseDct<16, true>,
                                inverseDct<32, true>}});
  // From here on come the entries that SimdLevelEntries does not carry, written straight into the
  // table.
  table.transform.widen = widenWide;
  table.transform.narrow = narrowWide;

  // Only the narrow form is replaced, so callers must keep to its bound on the products; larger
  // ranges go through dequantise.
  table.quant.dequantiseNarrow = dequantiseFlat<Ops256>;
  table.intra.angularBlock = angularBlock;
  table.intra.transpose = transposeTiles;
  table.quant.largestMagnitude = largestMagnitudeOf<Ops256>;
  table.residual.subtract = subtractWide;
  // Each form names the next narrower one as its template argument: 256-bit lanes, then 128-bit
  // lanes, then the plain kernel.
  table.sao.edgeStatistics = edgeStatisticsOf<SaoLanes256, edgeStatisticsOf<SaoLanes128, SaoKernels::edgeStatistics>>;
  table.residual.addClip = addClipWide;
  InterpolationEntries<Pels256, PelRows256>::fill(table.interpolation);
}
