/*
 * Builds fractional-sample predictions with separable filters, and combines them by averaging or
 * weighting. fillPlainKernels puts the portable loops into a kernel table; the horizontal and
 * vertical entry points go through xInterpolate, which picks the taps and calls a kernel from the
 * table it is given. A two-dimensional position takes a horizontal pass into the intermediate
 * representation, then a vertical pass that reads it. The averaging and weighting loops expect
 * intermediate input and return clipped samples. No state is kept between calls, so the stage
 * flags passed by the caller must describe what the buffers really hold.
 */
#include "TComInterpolationFilter.h"

#include "CommonDef.h"
#include "TComAssert.h"

#include <algorithm>

namespace
{
// One pass of an N-tap filter. It reads N / 2 - 1 samples before and N / 2 after each position
// along its direction (3 and 4 for luma), so the source needs that margin. Source and destination
// must not overlap, since later sums still read neighbours of positions already written.
template <int N, bool VERTICAL, InterpolationStage STAGE>
void filter(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height,
            const int16_t* taps)
{
  constexpr bool IS_LAST = STAGE == STAGE_PEL_TO_PEL || STAGE == STAGE_INTER_TO_PEL;
  // For 8 bits, a flat area of 100 gives 6400 - 8192 = -1792 after the first pass; the second
  // computes (-1792 x 64 + 526336) >> 12 = 100.
  const InterpolationRounding rounding = interpolationRounding(bitDepth, STAGE);
  const int maxVal = (1 << bitDepth) - 1;
  const int step = VERTICAL ? srcStride : 1;
  // Moves to the position of the first tap, so that tap k reads at k * step.
  src -= (N / 2 - 1) * step;
  auto store = [&](Sample* out, int sum)
  {
    // Intermediate results stay unclipped because the next pass needs the overshoot. The -8192
    // offset centres them: the 8-bit luma half position spans -14312 to 14248.
    int value = (sum + rounding.offset) >> rounding.shift;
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
    // Takes the columns left over from the groups: 4 of a width of 12, and the whole row for a
    // width of 4.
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

// Agrees with the filter passes at integer positions: an 8-bit 100 becomes (100 << 6) - 8192 =
// -1792, and (-1792 + 8192 + 32) >> 6 returns 100. The way back clips, as an earlier pass may have
// overshot the sample range.
template <InterpolationStage STAGE>
void copyPlain(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height)
{
  const int headRoom = interpolationHeadRoom(bitDepth);
  const int maxVal = (1 << bitDepth) - 1;
  for (int row = 0; row < height; row++)
  {
    for (int col = 0; col < width; col++)
    {
      if constexpr (STAGE == STAGE_PEL_TO_INTER)
        dst[col] = Sample(leftShiftRounded(src[col], headRoom) - IF_INTERNAL_OFFS);
      else if constexpr (STAGE == STAGE_INTER_TO_PEL)
        dst[col] = Sample(Clip3(0, maxVal, rightShiftRounded(src[col] + IF_INTERNAL_OFFS, headRoom)));
      else
        dst[col] = src[col];
    }
    src += srcStride;
    dst += dstStride;
  }
}

void averagePlain(const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst, int dstStride,
                  int width, int height, int bitDepth)
{
  const int maxValue = (1 << bitDepth) - 1;
  const int shift = interpolationHeadRoom(bitDepth) + 1;
  // Holds the rounding term and the 8192 missing from each input. For 8 bits, two inputs of -1792
  // give (-3584 + 16448) >> 7 = 100, rounded only once.
  const int offset = (1 << (shift - 1)) + 2 * IF_INTERNAL_OFFS;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = static_cast<Sample>(Clip3(0, maxValue, (src0[x] + src1[x] + offset) >> shift));
    }
    src0 += stride0;
    src1 += stride1;
    dst += dstStride;
  }
}

void weightedUniPlain(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height, int w,
                      int round, int shift, int offset, int bitDepth)
{
  const int maxValue = (1 << bitDepth) - 1;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // The 8192 is restored before the multiplication, otherwise the weight would scale it too.
      // The offset is added after the shift, in sample units: w 64, round 2048, shift 12 and
      // offset 5 turn -1792 into 100 + 5.
      dst[x] = static_cast<Sample>(Clip3(0, maxValue, ((w * (src[x] + IF_INTERNAL_OFFS) + round) >> shift) + offset));
    }
    src += srcStride;
    dst += dstStride;
  }
}

void weightedBiPlain(const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst, int dstStride,
                     int width, int height, int w0, int w1, int round, int shift, int offset, int bitDepth)
{
  const int maxValue = (1 << bitDepth) - 1;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // The offset enters at half weight, so passing the sum of two offsets applies their average:
      // 6 adds 3. This needs a shift of at least 1; multiplying rather than shifting keeps a
      // negative offset well defined.
      const int value = (w0 * (src0[x] + IF_INTERNAL_OFFS) + w1 * (src1[x] + IF_INTERNAL_OFFS) + round +
                         (offset * (1 << (shift - 1)))) >>
                        shift;
      dst[x] = static_cast<Sample>(Clip3(0, maxValue, value));
    }
    src0 += stride0;
    src1 += stride1;
    dst += dstStride;
  }
}

// Turns own into the target a second prediction should match so that its average with other gives
// the old own: 100 against 90 becomes 110. Works in place. Without clip the result may leave the
// sample range, as 250 against 200 gives 300.
void removeHighFrequencyPlain(const Sample* other, int otherStride, Sample* own, int ownStride, int width, int height,
                              int bitDepth, bool clip)
{
  const int maxValue = (1 << bitDepth) - 1;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int value = 2 * own[x] - other[x];
      own[x] = static_cast<Sample>(clip ? Clip3(0, maxValue, value) : value);
    }
    other += otherStride;
    own += ownStride;
  }
}

// Indexes by stage name, so the order of the enumerators does not matter here.
template <int N, bool VERTICAL> void fillPasses(InterpolationPassKernel (&passes)[INTERPOLATION_STAGE_COUNT])
{
  passes[STAGE_PEL_TO_PEL] = filter<N, VERTICAL, STAGE_PEL_TO_PEL>;
  passes[STAGE_PEL_TO_INTER] = filter<N, VERTICAL, STAGE_PEL_TO_INTER>;
  passes[STAGE_INTER_TO_PEL] = filter<N, VERTICAL, STAGE_INTER_TO_PEL>;
  passes[STAGE_INTER_TO_INTER] = filter<N, VERTICAL, STAGE_INTER_TO_INTER>;
}
} // namespace

// First index of pass: 0 for 4 taps, 1 for 8; second: 0 for horizontal, 1 for vertical. Entries
// already in the table are overwritten, so other kernels have to be installed afterwards.
void TComInterpolationFilter::fillPlainKernels(InterpolationKernelTable& table)
{
  fillPasses<4, false>(table.pass[0][0]);
  fillPasses<4, true>(table.pass[0][1]);
  fillPasses<8, false>(table.pass[1][0]);
  fillPasses<8, true>(table.pass[1][1]);
  // When both ends share a representation the copy is verbatim, so one kernel serves both stages.
  table.copy[STAGE_PEL_TO_PEL] = table.copy[STAGE_INTER_TO_INTER] = copyPlain<STAGE_PEL_TO_PEL>;
  table.copy[STAGE_PEL_TO_INTER] = copyPlain<STAGE_PEL_TO_INTER>;
  table.copy[STAGE_INTER_TO_PEL] = copyPlain<STAGE_INTER_TO_PEL>;
  table.average = averagePlain;
  table.weightedUni = weightedUniPlain;
  table.weightedBi = weightedBiPlain;
  table.removeHighFrequency = removeHighFrequencyPlain;
}

void TComInterpolationFilter::copyStage(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride,
                                        int width, int height, bool isFirst, bool isLast,
                                        const InterpolationKernelTable& kernels)
{
  kernels.copy[interpolationStage(isFirst, isLast)](bitDepth, src, srcStride, dst, dstStride, width, height);
}

void TComInterpolationFilter::xInterpolate(const InterpolationKernelTable& kernels, ColourComponent compID,
                                           bool vertical, uint32_t scale, const Sample* src, int srcStride, Sample* dst,
                                           int dstStride, int width, int height, int frac, bool isFirst, bool isLast,
                                           int bitDepth)
{
  // Leaving early also means that an integer position reads no margin around the block.
  if (frac == 0)
  {
    copyStage(bitDepth, src, srcStride, dst, dstStride, width, height, isFirst, isLast, kernels);
    return;
  }
  const int16_t* taps = nullptr;
  if (isLumaComponent(compID))
  {
    TCOM_ASSERT(frac >= 0 && frac < LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS);
    taps = g_asLumaInterpTaps[frac];
  }
  else
  {
    // The table is in eighths. A subsampled direction (scale 1) already counts eighths; at full
    // resolution frac counts quarters and is doubled, so 3 selects entry 6. Testing scale < 2
    // first keeps the shift count from going negative.
    TCOM_ASSERT(frac >= 0 && scale < 2 && (frac << (1 - scale)) < CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS);
    taps = g_asChromaInterpTaps[frac << (1 - scale)];
  }
  kernels.filter(isLumaComponent(compID) ? 8 : 4, vertical,
                 interpolationStage(isFirst, isLast))(bitDepth, src, srcStride, dst, dstStride, width, height, taps);
}

// The source is taken as plain samples, so this pass comes first. Ahead of a vertical pass it must
// also cover the extra rows: an 8x8 luma block needs 15 rows, starting 3 above the block.
void TComInterpolationFilter::interpolateHorizontal(ColourComponent compID, const Sample* src, int srcStride,
                                                    Sample* dst, int dstStride, int width, int height, int frac,
                                                    bool isLast, ChromaFormatIdc fmt, int bitDepth,
                                                    const InterpolationKernelTable& kernels)
{
  xInterpolate(kernels, compID, false, componentScaleX(compID, fmt), src, srcStride, dst, dstStride, width, height,
               frac, true, isLast, bitDepth);
}

// isFirst is false after a horizontal pass and true when this is the only one. Scale comes from
// the vertical subsampling, which differs from the horizontal in 4:2:2: there a chroma frac of 3
// selects entry 6 here but entry 3 horizontally.
void TComInterpolationFilter::interpolateVertical(ColourComponent compID, const Sample* src, int srcStride, Sample* dst,
                                                  int dstStride, int width, int height, int frac, bool isFirst,
                                                  bool isLast, ChromaFormatIdc fmt, int bitDepth,
                                                  const InterpolationKernelTable& kernels)
{
  xInterpolate(kernels, compID, true, componentScaleY(compID, fmt), src, srcStride, dst, dstStride, width, height, frac,
               isFirst, isLast, bitDepth);
}
