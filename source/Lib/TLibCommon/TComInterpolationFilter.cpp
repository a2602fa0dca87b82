#include "TComInterpolationFilter.h"

#include "CommonDef.h"
#include "TComAssert.h"

#include <algorithm>

namespace
{
// 14-bit intermediate precision; at least 2 bits of head room above 12-bit samples.
constexpr int headRoomFor(int bitDepth)
{
  return std::max(2, 14 - bitDepth);
}

template <int N, bool VERTICAL, bool IS_FIRST, bool IS_LAST>
void filter(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height,
            const int16_t* taps)
{
  const int headRoom = headRoomFor(bitDepth);
  int shift = 6;
  int offset = 0;
  if constexpr (IS_FIRST && IS_LAST)
  {
    offset = 1 << (shift - 1);
  }
  else if constexpr (IS_FIRST)
  {
    shift -= headRoom;
    offset = -IF_INTERNAL_OFFS * (1 << shift);
  }
  else if constexpr (IS_LAST)
  {
    shift += headRoom;
    offset = (1 << (shift - 1)) + (IF_INTERNAL_OFFS << 6);
  }
  const int maxVal = (1 << bitDepth) - 1;
  const int step = VERTICAL ? srcStride : 1;
  src -= (N / 2 - 1) * step;
  auto store = [&](Sample* out, int sum)
  {
    int value = (sum + offset) >> shift;
    if constexpr (IS_LAST)
      value = Clip3(0, maxVal, value);
    *out = Sample(value);
  };
  for (int row = 0; row < height; row++)
  {
    // Groups of a fixed number of columns let the compiler keep the sums in vector registers.
    constexpr int GROUP = 8;
    int col = 0;
    for (; col + GROUP <= width; col += GROUP)
    {
      int sums[GROUP] = {};
      for (int k = 0; k < N; k++)
      {
        const Sample* s = src + col + k * step;
        for (int j = 0; j < GROUP; j++)
          sums[j] += taps[k] * s[j];
      }
      for (int j = 0; j < GROUP; j++)
        store(dst + col + j, sums[j]);
    }
    for (; col < width; col++)
    {
      int sum = 0;
      for (int k = 0; k < N; k++)
        sum += taps[k] * src[col + k * step];
      store(dst + col, sum);
    }
    src += srcStride;
    dst += dstStride;
  }
}
} // namespace

void TComInterpolationFilter::filter8HorPelToPel(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                 const int16_t* t)
{
  filter<8, false, true, true>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter8HorPelToInter(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                   const int16_t* t)
{
  filter<8, false, true, false>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter4HorPelToPel(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                 const int16_t* t)
{
  filter<4, false, true, true>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter4HorPelToInter(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                   const int16_t* t)
{
  filter<4, false, true, false>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter8VerPelToPel(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                 const int16_t* t)
{
  filter<8, true, true, true>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter8VerPelToInter(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                   const int16_t* t)
{
  filter<8, true, true, false>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter8VerInterToPel(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                   const int16_t* t)
{
  filter<8, true, false, true>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter8VerInterToInter(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                     const int16_t* t)
{
  filter<8, true, false, false>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter4VerPelToPel(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                 const int16_t* t)
{
  filter<4, true, true, true>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter4VerPelToInter(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                   const int16_t* t)
{
  filter<4, true, true, false>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter4VerInterToPel(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                   const int16_t* t)
{
  filter<4, true, false, true>(b, s, ss, d, ds, w, h, t);
}
void TComInterpolationFilter::filter4VerInterToInter(int b, const Sample* s, int ss, Sample* d, int ds, int w, int h,
                                                     const int16_t* t)
{
  filter<4, true, false, false>(b, s, ss, d, ds, w, h, t);
}

void TComInterpolationFilter::copyStage(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                        int width, int height, bool isFirst, bool isLast)
{
  const int headRoom = headRoomFor(bitDepth);
  const int maxVal = (1 << bitDepth) - 1;
  for (int row = 0; row < height; row++)
  {
    for (int col = 0; col < width; col++)
    {
      if (isFirst == isLast)
        dst[col] = src[col];
      else if (isFirst)
        dst[col] = Sample(leftShiftRounded(src[col], headRoom) - IF_INTERNAL_OFFS);
      else
        dst[col] = Sample(Clip3(0, maxVal, rightShiftRounded(src[col] + IF_INTERNAL_OFFS, headRoom)));
    }
    src += srcStride;
    dst += dstStride;
  }
}

void TComInterpolationFilter::xHorizontal8(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                           int width, int height, bool isLast, const int16_t* taps)
{
  (isLast ? filter8HorPelToPel : filter8HorPelToInter)(bitDepth, src, srcStride, dst, dstStride, width, height, taps);
}

void TComInterpolationFilter::xHorizontal4(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                           int width, int height, bool isLast, const int16_t* taps)
{
  (isLast ? filter4HorPelToPel : filter4HorPelToInter)(bitDepth, src, srcStride, dst, dstStride, width, height, taps);
}

void TComInterpolationFilter::xVertical8(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                         int width, int height, bool isFirst, bool isLast, const int16_t* taps)
{
  const Kernel kernel = isFirst ? (isLast ? filter8VerPelToPel : filter8VerPelToInter)
                                : (isLast ? filter8VerInterToPel : filter8VerInterToInter);
  kernel(bitDepth, src, srcStride, dst, dstStride, width, height, taps);
}

void TComInterpolationFilter::xVertical4(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                         int width, int height, bool isFirst, bool isLast, const int16_t* taps)
{
  const Kernel kernel = isFirst ? (isLast ? filter4VerPelToPel : filter4VerPelToInter)
                                : (isLast ? filter4VerInterToPel : filter4VerInterToInter);
  kernel(bitDepth, src, srcStride, dst, dstStride, width, height, taps);
}

void TComInterpolationFilter::interpolateHorizontal(ColourComponent compID, const Sample* src, int srcStride,
                                                    Sample* dst, int dstStride, int width, int height, int frac,
                                                    bool isLast, ChromaFormatIdc fmt, int bitDepth)
{
  if (frac == 0)
  {
    copyStage(bitDepth, src, srcStride, dst, dstStride, width, height, true, isLast);
  }
  else if (isLumaComponent(compID))
  {
    TCOM_ASSERT(frac >= 0 && frac < LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS);
    xHorizontal8(bitDepth, src, srcStride, dst, dstStride, width, height, isLast, g_asLumaInterpTaps[frac]);
  }
  else
  {
    const uint32_t csx = componentScaleX(compID, fmt);
    TCOM_ASSERT(frac >= 0 && csx < 2 && (frac << (1 - csx)) < CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS);
    xHorizontal4(bitDepth, src, srcStride, dst, dstStride, width, height, isLast,
                 g_asChromaInterpTaps[frac << (1 - csx)]);
  }
}

void TComInterpolationFilter::interpolateVertical(ColourComponent compID, const Sample* src, int srcStride, Sample* dst,
                                                  int dstStride, int width, int height, int frac, bool isFirst,
                                                  bool isLast, ChromaFormatIdc fmt, int bitDepth)
{
  if (frac == 0)
  {
    copyStage(bitDepth, src, srcStride, dst, dstStride, width, height, isFirst, isLast);
  }
  else if (isLumaComponent(compID))
  {
    TCOM_ASSERT(frac >= 0 && frac < LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS);
    xVertical8(bitDepth, src, srcStride, dst, dstStride, width, height, isFirst, isLast, g_asLumaInterpTaps[frac]);
  }
  else
  {
    const uint32_t csy = componentScaleY(compID, fmt);
    TCOM_ASSERT(frac >= 0 && csy < 2 && (frac << (1 - csy)) < CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS);
    xVertical4(bitDepth, src, srcStride, dst, dstStride, width, height, isFirst, isLast,
               g_asChromaInterpTaps[frac << (1 - csy)]);
  }
}
