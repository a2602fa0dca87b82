// Fractional-sample interpolation (H.265 8.5.3.3.3): 8-tap luma and 4-tap chroma filters with a
// 14-bit intermediate representation (sample << headRoom - 8192) between the two passes.
#pragma once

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

class TComInterpolationFilter
{
public:
  using Kernel = void (*)(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                          int height, const int16_t* taps);

  // Integer position: a copy, or a conversion into or out of the intermediate representation.
  static void copyStage(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                        int height, bool isFirst, bool isLast);
  // Always a first stage.
  static void interpolateHorizontal(ColourComponent compID, const Sample* src, int srcStride, Sample* dst,
                                    int dstStride, int width, int height, int frac, bool isLast, ChromaFormatIdc fmt,
                                    int bitDepth);
  static void interpolateVertical(ColourComponent compID, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                  int width, int height, int frac, bool isFirst, bool isLast, ChromaFormatIdc fmt,
                                  int bitDepth);

  static void filter8HorPelToPel(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter8HorPelToInter(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter4HorPelToPel(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter4HorPelToInter(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter8VerPelToPel(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter8VerPelToInter(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter8VerInterToPel(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter8VerInterToInter(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter4VerPelToPel(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter4VerPelToInter(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter4VerInterToPel(int, const Sample*, int, Sample*, int, int, int, const int16_t*);
  static void filter4VerInterToInter(int, const Sample*, int, Sample*, int, int, int, const int16_t*);

private:
  static void xHorizontal8(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                           int height, bool isLast, const int16_t* taps);
  static void xHorizontal4(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                           int height, bool isLast, const int16_t* taps);
  static void xVertical8(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                         int height, bool isFirst, bool isLast, const int16_t* taps);
  static void xVertical4(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                         int height, bool isFirst, bool isLast, const int16_t* taps);
};
