/*
 * Computes separable 2-D block transforms as two 1-D passes over integer matrices. The drivers
 * derive a rounding shift for each pass, measure the largest input, and use a worst-case bound on
 * the sums to pick exact, narrow or word kernels from the table. Each pass writes its result
 * transposed, so the second pass covers the other dimension with the same kind of kernel and ends
 * in raster order. The kernels defined here sum in 64 bits: the DCTs split recursively into even
 * and odd halves down to four points, while the 4x4 DST is a plain matrix product.
 */
#include "TComTransform.h"

#include "CommonDef.h"
#include "TComAssert.h"
#include "TComKernels.h"

#include <cstdint>

namespace
{
// Half of the divisor 2^shift, so that the later right shift rounds to nearest: shift 7 gives 64.
// Zero and negative shifts give 0, which also avoids a negative shift count.
constexpr int32_t roundingOffset(int shift)
{
  return shift > 0 ? 1 << (shift - 1) : 0;
}

// Row k, column n of the N-point DCT; the smaller DCTs are the even rows of the 32-point one.
template <int N>
constexpr int32_t dct(int k, int n)
{
  // For N = 8, row 3 is row 12 of the 32-point matrix, read in its first 8 columns.
  return g_asDctMatrix32[0][k * (32 / N)][n];
}

// Sums are 64-bit: with extended precision at 16 bits they pass 32 bits.
using Acc = int64_t;

// Unscaled N-point forward DCT of one row by even-odd decomposition.
template <int N, typename T>
void forwardCore(const T* in, Acc* out)
{
  if constexpr (N == 4)
  {
    // Inputs are widened before adding, since the sum of two int32_t values can need 33 bits.
    const Acc e0 = Acc(in[0]) + in[3], e1 = Acc(in[1]) + in[2];
    const Acc o0 = Acc(in[0]) - in[3], o1 = Acc(in[1]) - in[2];
    out[0] = 64 * e0 + 64 * e1;
    out[2] = 64 * e0 - 64 * e1;
    out[1] = 83 * o0 + 36 * o1;
    out[3] = 36 * o0 - 83 * o1;
  }
  else
  {
    Acc even[N / 2], odd[N / 2], evenOut[N / 2];
    // Even rows are symmetric about the middle and odd rows antisymmetric, so mirrored inputs can
    // be added or subtracted once before multiplying.
    for (int n = 0; n < N / 2; n++)
    {
      even[n] = Acc(in[n]) + in[N - 1 - n];
      odd[n] = Acc(in[n]) - in[N - 1 - n];
    }
    // The even outputs are themselves an N/2-point DCT of the sums, so 32 points recurse through
    // 16 and 8 to the 4-point case.
    forwardCore<N / 2>(even, evenOut);
    for (int m = 0; m < N / 2; m++)
    {
      out[2 * m] = evenOut[m];
      Acc sum = 0;
      for (int n = 0; n < N / 2; n++)
        sum += dct<N>(2 * m + 1, n) * odd[n];
      out[2 * m + 1] = sum;
    }
  }
}

// Unscaled N-point inverse DCT: in[k] is input k, read with the given stride.
template <int N>
void inverseCore(const int32_t* in, int stride, Acc* out)
{
  if constexpr (N == 4)
  {
    const Acc o0 = 83 * Acc(in[stride]) + 36 * Acc(in[3 * stride]);
    const Acc o1 = 36 * Acc(in[stride]) - 83 * Acc(in[3 * stride]);
    const Acc e0 = 64 * Acc(in[0]) + 64 * Acc(in[2 * stride]);
    const Acc e1 = 64 * Acc(in[0]) - 64 * Acc(in[2 * stride]);
    out[0] = e0 + o0;
    out[1] = e1 + o1;
    out[2] = e1 - o1;
    out[3] = e0 - o0;
  }
  else
  {
    Acc even[N / 2];
    // Doubling the stride selects inputs 0, 2, 4 and so on without copying them; these form the
    // N/2-point inverse.
    inverseCore<N / 2>(in, 2 * stride, even);
    for (int n = 0; n < N / 2; n++)
    {
      Acc odd = 0;
      for (int m = 0; m < N / 2; m++)
        odd += dct<N>(2 * m + 1, n) * Acc(in[(2 * m + 1) * stride]);
      // Outputs n and N - 1 - n share both halves and differ in the sign of the odd one.
      out[n] = even[n] + odd;
      out[N - 1 - n] = even[n] - odd;
    }
  }
}

// Requires shift >= 0, and src and dst must not overlap, because writing one row's outputs down a
// column of dst would overwrite rows still to be read. Nothing is clipped, so the shift has to
// bring the sums into 32 bits.
template <int N>
void forwardDct(const int32_t* src, int32_t* dst, int shift, int line)
{
  const Acc add = roundingOffset(shift);
  Acc out[N];
  for (int j = 0; j < line; j++)
  {
    forwardCore<N>(src + j * N, out);
    for (int k = 0; k < N; k++)
      dst[k * line + j] = int32_t((out[k] + add) >> shift);
  }
}

template <int N>
void inverseDct(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  const Acc add = roundingOffset(shift);
  Acc out[N];
  for (int j = 0; j < line; j++)
  {
    inverseCore<N>(src + j, line, out);
    // Clipping happens in 64 bits before the cast, so a large sum saturates instead of wrapping.
    for (int n = 0; n < N; n++)
      dst[j * N + n] = int32_t(Clip3<Acc>(clipMin, clipMax, (out[n] + add) >> shift));
  }
}

// A negative shift scales up by multiplication, which is also defined for negative values: 5 with
// shift -2 gives 20.
constexpr Acc shiftSigned(Acc value, int shift)
{
  return shift >= 0 ? value >> shift : value * (Acc(1) << -shift);
}

// Rounds up for sizes that are not powers of two; 32 gives 5.
int log2Size(int size)
{
  int log2 = 0;
  while ((1 << log2) < size)
    log2++;
  return log2;
}
} // namespace

void forwardDct4Butterfly(const int32_t* src, int32_t* dst, int shift, int line) { forwardDct<4>(src, dst, shift, line); }
void forwardDct8Butterfly(const int32_t* src, int32_t* dst, int shift, int line) { forwardDct<8>(src, dst, shift, line); }
void forwardDct16Butterfly(const int32_t* src, int32_t* dst, int shift, int line) { forwardDct<16>(src, dst, shift, line); }
void forwardDct32Butterfly(const int32_t* src, int32_t* dst, int shift, int line) { forwardDct<32>(src, dst, shift, line); }

void inverseDct4Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  inverseDct<4>(src, dst, shift, line, clipMin, clipMax);
}
void inverseDct8Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  inverseDct<8>(src, dst, shift, line, clipMin, clipMax);
}
void inverseDct16Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  inverseDct<16>(src, dst, shift, line, clipMin, clipMax);
}
void inverseDct32Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  inverseDct<32>(src, dst, shift, line, clipMin, clipMax);
}

// The DST rows lack the DCT's mirror symmetry, so each output takes a full four-term product.
// Output k of row i lands in row k, column i, the same transposition as in the DCT kernels.
void forwardDst4(const int32_t* src, int32_t* dst, int shift)
{
  const int32_t add = roundingOffset(shift);
  for (int i = 0; i < 4; i++)
  {
    const int32_t* c = src + 4 * i;
    for (int k = 0; k < 4; k++)
    {
      const int16_t* m = g_asDstMatrix4[0][k];
      const Acc sum = Acc(c[0]) * m[0] + Acc(c[1]) * m[1] + Acc(c[2]) * m[2] + Acc(c[3]) * m[3];
      dst[4 * k + i] = int32_t(shiftSigned(sum + add, shift));
    }
  }
}

void inverseDst4(const int32_t* src, int32_t* dst, int shift, int32_t clipMin, int32_t clipMax)
{
  const int32_t add = roundingOffset(shift);
  for (int i = 0; i < 4; i++)
  {
    for (int n = 0; n < 4; n++)
    {
      // Column i of the input is weighted by column n of the matrix, which undoes the forward
      // product, and becomes row i of the output.
      Acc sum = 0;
      for (int k = 0; k < 4; k++)
        sum += Acc(src[4 * k + i]) * g_asDstMatrix4[1][k][n];
      dst[4 * i + n] = int32_t(Clip3<Acc>(clipMin, clipMax, shiftSigned(sum + add, shift)));
    }
  }
}

namespace
{
// Every partial sum of an N-point butterfly on inputs of magnitude at most m is bounded by m times
// the largest absolute row sum of the matrix, at most N x 90. Bound of the outputs after the
// rounding shift, or -1 once a sum could pass 31 bits.
int64_t narrowOutputBound(int64_t m, int size, int shift)
{
  // For m = 255, size 4 and shift 1 this is 91801, giving a bound of 45900. The DST also fits
  // under it, as its absolute row sums reach 242 against 360.
  const int64_t sum = m * size * 90 + roundingOffset(shift);
  return sum > INT32_MAX ? -1 : sum >> shift;
}

// Slot in the kernel tables: 0 is the 4-point DST, 1 to 4 are the DCTs by rising size. The tables
// must keep this order.
int kernelIndex(int size, bool dst)
{
  switch (size)
  {
  case 4: return dst ? 0 : 1;
  case 8: return 2;
  case 16: return 3;
  case 32: return 4;
  default: TCOM_ASSERT(0); return 0;
  }
}
} // namespace

void forwardTransform2D(const TComKernelTable& kernels, int bitDepth, const int32_t* block, int32_t* coeff,
                        int width, int height, bool useDst, int maxDynamicRange)
{
  // With 8-bit samples, width 4 and a range of 15 the first shift is 2 + 8 + 6 - 15 = 1; width 32
  // gives 4, offsetting the larger gain of the longer transform.
  const int shift_1st = log2Size(width) + bitDepth + 6 - maxDynamicRange;
  const int shift_2nd = log2Size(height) + 6;
  TCOM_ASSERT(shift_1st >= 0);
  TCOM_ASSERT(shift_2nd >= 0);
  const bool dst = useDst && width == 4 && height == 4;
  const int first = kernelIndex(width, dst);
  const int second = kernelIndex(height, dst);
  const uint32_t largest = kernels.quant.largestMagnitude(block, width * height);
  // The first pass's output bound is the second pass's input bound, so one scan of the block
  // decides whether both passes can run narrow.
  const int64_t firstBound = narrowOutputBound(largest, width, shift_1st);
  const bool narrow = firstBound >= 0 && narrowOutputBound(firstBound, height, shift_2nd) >= 0;
  const auto& t = kernels.transform;
  const ForwardTransformKernel* firstTable =
      !narrow ? t.forward : largest <= FORWARD_WORDS_LIMIT ? t.forwardWords : t.forwardNarrow;
  int32_t temp[32 * 32];
  // Transforms height rows of width samples into temp, which then holds width rows of height
  // values for the second pass.
  firstTable[first](block, temp, shift_1st, height);
  // The bound above is loose for the words' limit: the first pass's outputs are usually far smaller.
  const bool secondWords = narrow && (firstBound <= int64_t(FORWARD_WORDS_LIMIT) ||
                                      kernels.quant.largestMagnitude(temp, width * height) <= FORWARD_WORDS_LIMIT);
  const ForwardTransformKernel* secondTable = !narrow ? t.forward : secondWords ? t.forwardWords : t.forwardNarrow;
  secondTable[second](temp, coeff, shift_2nd, width);
}

void inverseTransform2D(const TComKernelTable& kernels, int bitDepth, const int32_t* coeff, int32_t* block,
                        int width, int height, bool useDst, int maxDynamicRange)
{
  const int shift_1st = 7;
  const int shift_2nd = maxDynamicRange + 5 - bitDepth;
  TCOM_ASSERT(shift_2nd >= 0);
  const bool dst = useDst && width == 4 && height == 4;
  const int first = kernelIndex(height, dst);
  const int second = kernelIndex(width, dst);
  // A range of 15 gives -32768 to 32767. The negative end has the larger magnitude, so it is the
  // one used to bound the second pass.
  const int32_t coeffMin = -(1 << maxDynamicRange);
  const int32_t coeffMax = (1 << maxDynamicRange) - 1;
  const uint32_t largest = kernels.quant.largestMagnitude(coeff, width * height);
  // The first pass clips its outputs to the coefficient range.
  const bool narrow = narrowOutputBound(largest, height, shift_1st) >= 0 &&
                      narrowOutputBound(-int64_t(coeffMin), width, shift_2nd) >= 0;
  const auto& t = kernels.transform;
  const InverseTransformKernel* firstTable =
      !narrow ? t.inverse : largest <= INVERSE_WORDS_LIMIT ? t.inverseWords : t.inverseNarrow;
  // The second pass sees values already clipped to the coefficient range, so its word form depends
  // on that range and not on the data.
  const InverseTransformKernel* secondTable =
      !narrow ? t.inverse : coeffMin >= -32768 && coeffMax <= 32767 ? t.inverseWords : t.inverseNarrow;
  int32_t temp[32 * 32];
  firstTable[first](coeff, temp, shift_1st, width, coeffMin, coeffMax);
  secondTable[second](temp, block, shift_2nd, height, -32768, 32767);
}

void forwardTransform2D(int bitDepth, const int32_t* block, int32_t* coeff, int width, int height, bool useDst,
                        int maxDynamicRange)
{
  forwardTransform2D(plainKernelTable(), bitDepth, block, coeff, width, height, useDst, maxDynamicRange);
}

void inverseTransform2D(int bitDepth, const int32_t* coeff, int32_t* block, int width, int height, bool useDst,
                        int maxDynamicRange)
{
  inverseTransform2D(plainKernelTable(), bitDepth, coeff, block, width, height, useDst, maxDynamicRange);
}
