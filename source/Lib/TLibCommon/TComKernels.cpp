/*
 * Builds the tables of function pointers through which the sample loops run, and chooses the CPU
 * level to build them for. Filling is layered: the table is reset, the plain kernels go in, then
 * the SSE4.1 and AVX2 fillers overwrite entries in that order, so an entry that a level lacks
 * keeps the version beneath it. The level is a parameter of the filling and is not checked there
 * against the CPU. The choice of level is separate: detection, lowered by an environment variable
 * and kept for the life of the process.
 */
#include "TComKernels.h"

#include "CommonDef.h"

#include "TComDeblockKernels.h"
#include "TComInterpolationFilter.h"
#include "TComTransform.h"
#include "TComTrQuant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Each distortion kind owns a run of consecutive slots from its base index, so the arrays must
// list their kernels in slot order, the any-width one first. The widths 12, 24 and 48 have entries
// of their own.
void fillPlainDistortion(DistortionKernelTable& table)
{
  using namespace DistortionKernels;
  DistortionKernel* kernels = table.kernels;
  const DistortionKernel sse[] = {xSseAnyWidth, xSseW4, xSseW8, xSseW16, xSseW32, xSseW64, xSseW16Multiple};
  const DistortionKernel sad[] = {xSadAnyWidth, xSadW4, xSadW8, xSadW16, xSadW32, xSadW64, xSadW16Multiple};
  for (int slot = 0; slot <= DIST_SLOT_W16_MULTIPLE; slot++)
  {
    kernels[DIST_SSE + slot] = sse[slot];
    kernels[DIST_SAD + slot] = sad[slot];
    // SADS shares the SAD kernels, here and in the SIMD levels.
    kernels[DIST_SADS + slot] = sad[slot];
    kernels[DIST_HADS + slot] = xHadamardCost;
  }
  kernels[DIST_SAD12] = xSadW12;
  kernels[DIST_SAD24] = xSadW24;
  kernels[DIST_SAD48] = xSadW48;
  kernels[DIST_SADS12] = xSadW12;
  kernels[DIST_SADS24] = xSadW24;
  kernels[DIST_SADS48] = xSadW48;
  table.hadamard4x4 = xHadamard4x4;
  table.hadamard8x8 = xHadamard8x8;
}

// Adapts the DST to the common signature: its size is fixed at 4x4, so the line count is dropped.
void forwardDstEntry(const int32_t* src, int32_t* dst, int shift, int)
{
  forwardDst4(src, dst, shift);
}

void inverseDstEntry(const int32_t* src, int32_t* dst, int shift, int, int32_t clipMin, int32_t clipMax)
{
  inverseDst4(src, dst, shift, clipMin, clipMax);
}

void widenResidual(const Sample* residual, int stride, int32_t* block, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    std::copy(residual + y * stride, residual + y * stride + width, block + y * width);
  }
}

void narrowResidual(const int32_t* block, Sample* residual, int stride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // The cast does not clip, so values must already fit a Sample.
      residual[y * stride + x] = Sample(block[y * width + x]);
    }
  }
}

void fillPlainTransform(TransformKernelTable& table)
{
  table.widen = widenResidual;
  table.narrow = narrowResidual;
  const ForwardTransformKernel forward[] = {forwardDstEntry, forwardDct4Butterfly, forwardDct8Butterfly,
                                            forwardDct16Butterfly, forwardDct32Butterfly};
  const InverseTransformKernel inverse[] = {inverseDstEntry, inverseDct4Butterfly, inverseDct8Butterfly,
                                            inverseDct16Butterfly, inverseDct32Butterfly};
  for (int k = 0; k < TRANSFORM_KERNEL_COUNT; k++)
  {
    // The plain level has one exact kernel per size. The narrow and word entries point to it as
    // well, so callers can use them without testing for null.
    table.forward[k] = table.forwardNarrow[k] = table.forwardWords[k] = forward[k];
    table.inverse[k] = table.inverseNarrow[k] = table.inverseWords[k] = inverse[k];
  }
}

uint32_t largestMagnitude(const int32_t* values, int count)
{
  uint32_t largest = 0;
  for (int i = 0; i < count; i++)
  {
    // Negating in unsigned arithmetic avoids the signed overflow of INT32_MIN. An empty range
    // returns 0.
    const uint32_t magnitude = values[i] < 0 ? 0u - uint32_t(values[i]) : uint32_t(values[i]);
    largest = magnitude > largest ? magnitude : largest;
  }
  return largest;
}

void subtractBlock(const Sample* src, int srcStride, const Sample* pred, int predStride, Sample* dst, int dstStride,
                   int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      dst[y * dstStride + x] = static_cast<Sample>(src[y * srcStride + x] - pred[y * predStride + x]);
    }
  }
}

void addClipBlock(const Sample* pred, int predStride, const Sample* resi, int resiStride, Sample* dst, int dstStride,
                  int width, int height, int maxValue)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // The sum is formed in int and clipped before the cast: with maxValue 1023, 1000 + 100
      // becomes 1023.
      dst[y * dstStride + x] =
          static_cast<Sample>(Clip3(0, maxValue, pred[y * predStride + x] + resi[y * resiStride + x]));
    }
  }
}

CpuLevel cappedLevel()
{
  const CpuLevel detected = detectCpuLevel();
  const char* cap = std::getenv("KEST_CPU_LEVEL");
  CpuLevel limit = detected;
  if (cap == nullptr || !parseCpuLevel(cap, limit))
  {
    return detected;
  }
  // The cap can only lower the level: "sse41" on an AVX2 machine gives SSE41, while "avx2" on an
  // SSE4.1 machine stays at SSE41.
  return int(limit) < int(detected) ? limit : detected;
}
} // namespace

// parseCpuLevel matches against these names, so a new level needs its own case here and a higher
// CPU_LEVEL_COUNT to be selectable.
const char* cpuLevelName(CpuLevel level)
{
  switch (level)
  {
  case CpuLevel::SSE41: return "sse41";
  case CpuLevel::AVX2: return "avx2";
  default: return "plain";
  }
}

// The match is exact and case-sensitive. On failure level is left untouched; text must not be
// null.
bool parseCpuLevel(const char* text, CpuLevel& level)
{
  for (int k = 0; k < CPU_LEVEL_COUNT; k++)
  {
    if (std::strcmp(text, cpuLevelName(CpuLevel(k))) == 0)
    {
      level = CpuLevel(k);
      return true;
    }
  }
  return false;
}

CpuLevel detectCpuLevel()
{
  // Needed in case this runs before the program's constructors, for example from a static
  // initialiser.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2"))
  {
    return CpuLevel::AVX2;
  }
  if (__builtin_cpu_supports("sse4.1"))
  {
    return CpuLevel::SSE41;
  }
  return CpuLevel::PLAIN;
}

CpuLevel effectiveCpuLevel()
{
  // Initialised once, even with concurrent first callers; later changes to the environment have no
  // effect.
  static const CpuLevel level = cappedLevel();
  return level;
}

void fillKernelTable(TComKernelTable& table, CpuLevel level)
{
  // Clears the pointers of an earlier filling, so that refilling at a lower level leaves no kernel
  // of a higher one.
  table = TComKernelTable();
  table.level = level;
  fillPlainDistortion(table.distortion);
  fillPlainTransform(table.transform);
  table.quant.largestMagnitude = largestMagnitude;
  table.quant.dequantise = table.quant.dequantiseNarrow = TComTrQuant::dequantiseBlock;
  table.residual.subtract = subtractBlock;
  table.residual.addClip = addClipBlock;
  table.intra.angularBlock = angularPredictionBlock;
  table.intra.transpose = transposeSamples;
  TComInterpolationFilter::fillPlainKernels(table.interpolation);
  table.deblock.filterLumaLine = DeblockKernels::filterLumaLine;
  table.deblock.filterChromaLine = DeblockKernels::filterChromaLine;
  table.sao.applyOffsets = SaoKernels::applyOffsets;
  table.sao.edgeStatistics = SaoKernels::edgeStatistics;
  // The tests are cumulative: AVX2 passes both, and its filler must run last for its versions to
  // win.
  if (int(level) >= int(CpuLevel::SSE41))
  {
    fillSse41Kernels(table);
  }
  if (int(level) >= int(CpuLevel::AVX2))
  {
    fillAvx2Kernels(table);
  }
}

// Replaces only what the entries cover. Slot 0 of SSE and SAD and the exact transforms keep their
// kernels.
void fillSimdLevelEntries(TComKernelTable& table, const SimdLevelEntries& entries)
{
  DistortionKernel* kernels = table.distortion.kernels;
  for (int slot = 1; slot <= DIST_SLOT_W16_MULTIPLE; slot++)
  {
    // The entry arrays start at slot 1, hence the shift by one.
    kernels[DIST_SSE + slot] = entries.sse[slot - 1];
    kernels[DIST_SAD + slot] = kernels[DIST_SADS + slot] = entries.sad[slot - 1];
  }
  for (int slot = 0; slot <= DIST_SLOT_W16_MULTIPLE; slot++)
  {
    // Unlike SSE and SAD, the Hadamard kernel takes any width and so replaces slot 0 too.
    kernels[DIST_HADS + slot] = entries.hadamard;
  }
  kernels[DIST_SAD12] = kernels[DIST_SADS12] = entries.sad12;
  kernels[DIST_SAD24] = kernels[DIST_SADS24] = entries.sad24;
  kernels[DIST_SAD48] = kernels[DIST_SADS48] = entries.sad48;
  table.distortion.hadamard4x4 = entries.hadamard4x4;
  table.distortion.hadamard8x8 = entries.hadamard8x8;
  for (int k = 0; k < TRANSFORM_KERNEL_COUNT; k++)
  {
    table.transform.forwardNarrow[k] = entries.forwardNarrow[k];
    table.transform.inverseNarrow[k] = entries.inverseNarrow[k];
    table.transform.forwardWords[k] = entries.forwardWords[k];
    table.transform.inverseWords[k] = entries.inverseWords[k];
  }
}

const TComKernelTable& plainKernelTable()
{
  // Filled inside a lambda so that the table can be const and is complete before the first caller
  // sees it.
  static const TComKernelTable table = []
  {
    TComKernelTable t;
    fillKernelTable(t, CpuLevel::PLAIN);
    return t;
  }();
  return table;
}
