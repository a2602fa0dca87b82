// Fractional-sample interpolation (H.265 8.5.3.3.3): 8-tap luma and 4-tap chroma filters with a
// 14-bit intermediate representation (sample << headRoom - 8192) between the two passes.
#pragma once

#include "TComKernels.h"
#include "TypeDef.h"

#include <cstdint>

constexpr int LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS = 4;
constexpr int CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS = 8;
constexpr int IF_INTERNAL_OFFS = 8192; // offset of the intermediate representation

// fL per quarter-sample position, taps at offsets -3..+4.
inline constexpr int16_t g_asLumaInterpTaps[LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS][8] = {
    {0, 0, 0, 64, 0, 0, 0, 0},
    {-1, 4, -10, 58, 17, -5, 1, 0},
    {-1, 4, -11, 40, 40, -11, 4, -1},
    {0, 1, -5, 17, 58, -10, 4, -1}};
// fC per eighth-sample position, taps at offsets -1..+2.
inline constexpr int16_t g_asChromaInterpTaps[CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS][4] = {
    {0, 64, 0, 0},    {-2, 58, 10, -2}, {-4, 54, 16, -2}, {-6, 46, 28, -4},
    {-4, 36, 36, -4}, {-4, 28, 46, -6}, {-2, 16, 54, -4}, {-2, 10, 58, -2}};

// value << shift, or a rounded right shift for a negative shift.
constexpr int leftShiftRounded(int value, int shift)
{
  return shift >= 0 ? value << shift : (value + (1 << (-shift - 1))) >> -shift;
}
// A rounded right shift, or value << -shift for a negative shift.
constexpr int rightShiftRounded(int value, int shift)
{
  return shift > 0 ? (value + (1 << (shift - 1))) >> shift : value << -shift;
}

// Bits the intermediate representation keeps above the sample bit depth: 14-bit precision, at
// least 2 bits above wide samples.
constexpr int interpolationHeadRoom(int bitDepth)
{
  return bitDepth < 12 ? 14 - bitDepth : 2;
}

// Whether every sample of bitDepth fits the intermediate representation without wrapping, so that
// a pass over samples equals the same pass over their intermediate form.
constexpr bool intermediateHoldsSamples(int bitDepth)
{
  return (((1 << bitDepth) - 1) << interpolationHeadRoom(bitDepth)) - IF_INTERNAL_OFFS <= INT16_MAX;
}

// A filter pass gives (sum of taps x inputs + offset) >> shift.
struct InterpolationRounding
{
  int shift = 0;
  int offset = 0;
};
constexpr InterpolationRounding interpolationRounding(int bitDepth, InterpolationStage stage)
{
  const int headRoom = interpolationHeadRoom(bitDepth);
  switch (stage)
  {
  case STAGE_PEL_TO_PEL: return {6, 1 << 5};
  case STAGE_PEL_TO_INTER: return {6 - headRoom, -IF_INTERNAL_OFFS * (1 << (6 - headRoom))};
  case STAGE_INTER_TO_PEL: return {6 + headRoom, (1 << (5 + headRoom)) + (IF_INTERNAL_OFFS << 6)};
  default: return {6, 0};
  }
}

class TComInterpolationFilter
{
public:
  // The plain entries of every pass, copy stage and averaging.
  static void fillPlainKernels(InterpolationKernelTable& table);

  // Integer position: a copy, or a conversion into or out of the intermediate representation.
  static void copyStage(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                        int height, bool isFirst, bool isLast,
                        const InterpolationKernelTable& kernels = plainKernelTable().interpolation);
  // Always a first stage.
  static void interpolateHorizontal(ColourComponent compID, const Sample* src, int srcStride, Sample* dst,
                                    int dstStride, int width, int height, int frac, bool isLast, ChromaFormatIdc fmt,
                                    int bitDepth,
                                    const InterpolationKernelTable& kernels = plainKernelTable().interpolation);
  static void interpolateVertical(ColourComponent compID, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                  int width, int height, int frac, bool isFirst, bool isLast, ChromaFormatIdc fmt,
                                  int bitDepth,
                                  const InterpolationKernelTable& kernels = plainKernelTable().interpolation);

private:
  // scale: the component's subsampling in the filter's direction.
  static void xInterpolate(const InterpolationKernelTable& kernels, ColourComponent compID, bool vertical,
                           uint32_t scale, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                           int height, int frac, bool isFirst, bool isLast, int bitDepth);
};
