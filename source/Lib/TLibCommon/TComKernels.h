// Tables of the sample-loop kernels, one per family, filled once for a CPU level: the plain C++
// version of every entry first, then the SSE4.1 and AVX2 versions where a level has them. The
// plain versions are the reference every other version must match bit for bit.
#pragma once

#include "TComDistortionKernels.h"
#include "TComSaoKernels.h"
#include "TypeDef.h"

#include <cstdint>

enum class CpuLevel : int
{
  PLAIN = 0,
  SSE41 = 1,
  AVX2 = 2
};
constexpr int CPU_LEVEL_COUNT = 3;

// "plain", "sse41" or "avx2".
const char* cpuLevelName(CpuLevel level);
// The best level this CPU reports.
CpuLevel detectCpuLevel();
// The detected level capped by KEST_CPU_LEVEL (plain, sse41 or avx2), read on the first call.
// An unknown value caps nothing.
CpuLevel effectiveCpuLevel();
// Parses a KEST_CPU_LEVEL value; false for an unknown name.
bool parseCpuLevel(const char* text, CpuLevel& level);

struct DistortionKernelTable
{
  DistortionKernel kernels[DIST_KIND_COUNT] = {}; // by slot, see DistKind
  DistortionKernels::TileCost hadamard4x4 = nullptr;
  DistortionKernels::TileCost hadamard8x8 = nullptr;
};

using ForwardTransformKernel = void (*)(const int32_t* src, int32_t* dst, int shift, int line);
using InverseTransformKernel = void (*)(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin,
                                        int32_t clipMax);

// Index 0 is the 4x4 DST, 1 to 4 the DCTs of 4 to 32 points.
constexpr int TRANSFORM_KERNEL_COUNT = 5;

// block[y x width + x] = residual[y x stride + x], and back with each value cast to Sample.
using WidenKernel = void (*)(const Sample* residual, int stride, int32_t* block, int width, int height);
using NarrowKernel = void (*)(const int32_t* block, Sample* residual, int stride, int width, int height);

struct TransformKernelTable
{
  WidenKernel widen = nullptr;
  NarrowKernel narrow = nullptr;
  // Exact for every input (64-bit sums).
  ForwardTransformKernel forward[TRANSFORM_KERNEL_COUNT] = {};
  InverseTransformKernel inverse[TRANSFORM_KERNEL_COUNT] = {};
  // 32-bit sums: the drivers use these only where their bound on the sums holds.
  ForwardTransformKernel forwardNarrow[TRANSFORM_KERNEL_COUNT] = {};
  InverseTransformKernel inverseNarrow[TRANSFORM_KERNEL_COUNT] = {};
  // As the narrow ones, with products of 16-bit pairs summed exactly into 32 bits: only for inputs
  // within the limits below.
  ForwardTransformKernel forwardWords[TRANSFORM_KERNEL_COUNT] = {};
  InverseTransformKernel inverseWords[TRANSFORM_KERNEL_COUNT] = {};
};

// Largest input magnitude of the word forms: the forward ones take the sums and differences of
// their first butterfly stage as 16-bit words, the inverse ones their inputs (-32768 allowed too).
constexpr uint32_t FORWARD_WORDS_LIMIT = 16383;
constexpr uint32_t INVERSE_WORDS_LIMIT = 32767;

// coeff[i] = clip(level[i] clipped x factor, rounded and shifted right by rightShift (left when
// negative)), both clips to [-2^range, 2^range - 1]; factors null means flatFactor everywhere.
using DequantKernel = void (*)(const int32_t* levels, int32_t* coeff, uint32_t count, const int32_t* factors,
                               int32_t flatFactor, int rightShift, int maxDynamicRange);

// The largest magnitude among count values (2^31 for INT32_MIN).
using LargestMagnitudeKernel = uint32_t (*)(const int32_t* values, int count);

struct QuantKernelTable
{
  LargestMagnitudeKernel largestMagnitude = nullptr;
  DequantKernel dequantise = nullptr;
  // 32-bit products: used only where flatFactor x 2^range x 2^max(0, -rightShift) stays below 2^30.
  DequantKernel dequantiseNarrow = nullptr;
};

// dst = src - pred, and dst = clip(pred + resi, 0, maxValue), over width x height samples (dst
// may be pred or resi).
using SubtractKernel = void (*)(const Sample* src, int srcStride, const Sample* pred, int predStride, Sample* dst,
                                int dstStride, int width, int height);
using AddClipKernel = void (*)(const Sample* pred, int predStride, const Sample* resi, int resiStride, Sample* dst,
                               int dstStride, int width, int height, int maxValue);

struct ResidualKernelTable
{
  SubtractKernel subtract = nullptr;
  AddClipKernel addClip = nullptr;
};

// Rows 0..rows-1 of angular intra prediction in the vertical frame for an angle other than 0:
// with position (y + 1) x angle, offset = position >> 5 and fraction = position & 31, row y is
// ((32 - fraction) x mainRef[offset + 1 + x] + fraction x mainRef[offset + 2 + x] + 16) >> 5,
// a copy of mainRef[offset + 1 + x] when the fraction is 0.
using AngularBlockKernel = void (*)(const Sample* mainRef, Sample* out, int outStride, int columns, int rows,
                                    int angle);
// dst[y x dstStride + x] = src[x x srcStride + y] for x < width, y < height.
using TransposeKernel = void (*)(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height);

// The plain versions (TComIntraKernels.cpp).
void angularPredictionBlock(const Sample* mainRef, Sample* out, int outStride, int columns, int rows, int angle);
void transposeSamples(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height);

struct IntraKernelTable
{
  AngularBlockKernel angularBlock = nullptr;
  TransposeKernel transpose = nullptr;
};

// Fractional-sample interpolation (TComInterpolationFilter): one pass of an 8- or 4-tap filter
// over width x height outputs, and the copy stage of an integer position. The stage says whether
// the input and the output are samples or the intermediate representation. The output of a pass
// never overlaps its input.
enum InterpolationStage : int
{
  STAGE_PEL_TO_PEL = 0,
  STAGE_PEL_TO_INTER = 1,
  STAGE_INTER_TO_PEL = 2,
  STAGE_INTER_TO_INTER = 3,
  INTERPOLATION_STAGE_COUNT = 4
};
constexpr InterpolationStage interpolationStage(bool isFirst, bool isLast)
{
  return InterpolationStage((isFirst ? 0 : 2) + (isLast ? 0 : 1));
}

using InterpolationPassKernel = void (*)(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                         int width, int height, const int16_t* taps);
using CopyStageKernel = void (*)(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                                 int height);
// dst = clip((src0 + src1 + offset) >> shift) of two intermediate predictions at bitDepth.
using BiAverageKernel = void (*)(const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst,
                                 int dstStride, int width, int height, int bitDepth);
// dst = clip(((w x (src + IF_INTERNAL_OFFS) + round) >> shift) + offset).
using WeightedUniKernel = void (*)(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height,
                                   int w, int round, int shift, int offset, int bitDepth);
// dst = clip((w0 x (src0 + IF_INTERNAL_OFFS) + w1 x (src1 + IF_INTERNAL_OFFS) + round
// + offset x 2^(shift - 1)) >> shift).
using WeightedBiKernel = void (*)(const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst,
                                  int dstStride, int width, int height, int w0, int w1, int round, int shift,
                                  int offset, int bitDepth);

// own = 2 x own - other (the bi-prediction search's target), clipped to the bit depth with clip,
// else cast to Sample.
using HighFrequencyKernel = void (*)(const Sample* other, int otherStride, Sample* own, int ownStride, int width,
                                     int height, int bitDepth, bool clip);

struct InterpolationKernelTable
{
  // [8 taps][vertical][stage]; a horizontal pass always reads samples.
  InterpolationPassKernel pass[2][2][INTERPOLATION_STAGE_COUNT] = {};
  CopyStageKernel copy[INTERPOLATION_STAGE_COUNT] = {};
  BiAverageKernel average = nullptr;
  WeightedUniKernel weightedUni = nullptr;
  WeightedBiKernel weightedBi = nullptr;
  HighFrequencyKernel removeHighFrequency = nullptr;

  InterpolationPassKernel filter(int taps, bool vertical, InterpolationStage stage) const
  {
    return pass[taps == 8 ? 1 : 0][vertical ? 1 : 0][stage];
  }
};

// Deblocking of one line across an edge (DeblockKernels).
using LumaDeblockKernel = void (*)(Sample* q0, int offset, int tc, bool strong, bool pUntouched, bool qUntouched,
                                   bool dEp, bool dEq, int bitDepth);
using ChromaDeblockKernel = void (*)(Sample* q0, int offset, int tc, bool pUntouched, bool qUntouched, int bitDepth);

struct DeblockKernelTable
{
  LumaDeblockKernel filterLumaLine = nullptr;
  ChromaDeblockKernel filterChromaLine = nullptr;
};

// SAO offsets of one block (SaoKernels::applyOffsets).
using SaoKernel = bool (*)(int bitDepth, int typeIdc, const int32_t* offsets, const Sample* src, int srcStride,
                           Sample* dst, int dstStride, int width, int height, const SaoNeighbourAvailability& avail,
                           SaoKernels::SignLines lines);

// SAO edge class statistics of one block (SaoKernels::edgeStatistics).
using SaoStatisticsKernel = void (*)(const Sample* rec, int recStride, const Sample* org, int orgStride, int width,
                                     int height, int dx, int dy, int64_t* sums, int64_t* counts);

struct SaoKernelTable
{
  SaoKernel applyOffsets = nullptr;
  SaoStatisticsKernel edgeStatistics = nullptr;
};

struct TComKernelTable
{
  CpuLevel level = CpuLevel::PLAIN;
  DistortionKernelTable distortion;
  TransformKernelTable transform;
  QuantKernelTable quant;
  ResidualKernelTable residual;
  IntraKernelTable intra;
  InterpolationKernelTable interpolation;
  DeblockKernelTable deblock;
  SaoKernelTable sao;
};

// Fills every entry for level (levels above the CPU's must not be run).
void fillKernelTable(TComKernelTable& table, CpuLevel level);
// A table filled at the plain level, for objects that are not handed one.
const TComKernelTable& plainKernelTable();

// The SIMD versions of each level replace the entries they have.
void fillSse41Kernels(TComKernelTable& table);
void fillAvx2Kernels(TComKernelTable& table);

// The distortion and transform entries of one SIMD level: SSE and SAD for widths 4 to 64 and
// multiples of 16 (the any-width kernels stay plain), the SAD of 12, 24 and 48, one Hadamard
// kernel for every width; the 32-bit transforms and their word forms, DST first.
struct SimdLevelEntries
{
  DistortionKernel sse[DIST_SLOT_W16_MULTIPLE];
  DistortionKernel sad[DIST_SLOT_W16_MULTIPLE];
  DistortionKernel sad12, sad24, sad48;
  DistortionKernel hadamard;
  DistortionKernels::TileCost hadamard4x4, hadamard8x8;
  ForwardTransformKernel forwardNarrow[TRANSFORM_KERNEL_COUNT];
  InverseTransformKernel inverseNarrow[TRANSFORM_KERNEL_COUNT];
  ForwardTransformKernel forwardWords[TRANSFORM_KERNEL_COUNT];
  InverseTransformKernel inverseWords[TRANSFORM_KERNEL_COUNT];
};
void fillSimdLevelEntries(TComKernelTable& table, const SimdLevelEntries& entries);
