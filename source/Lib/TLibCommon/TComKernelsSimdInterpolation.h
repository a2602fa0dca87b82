// Interpolation passes, copy stages and averaging of predictions in 16-bit lanes (Pels64: 4
// samples, Pels128: 8, Pels256: 16). Sums are 32-bit pairwise products (madd) of 16-bit inputs
// and taps or weights, exact for every input; the 256-bit unpacks and packs both work within
// each 128-bit half, so the outputs come out in sample order. Results are stored as a cast to
// Sample does: clipped outputs saturate in [0, 65535] only after the clip, unclipped ones keep
// their low 16 bits.

// Words 0 4 1 5 2 6 3 7: the packed even and odd outputs of a horizontal pass back in order.
KEST_SIMD_INLINE __m128i evenOddOrder()
{
  return _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
}

struct Pels64
{
  using V = __m128i;
  static constexpr int SAMPLES = 4;
  static constexpr int ROWS = 1;
  static V load(const Sample* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void store(Sample* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
  static V loadRows(const Sample* p, int) { return load(p); }
  static void storeRows(Sample* p, int, V v) { store(p, v); }
  static V set32(int32_t x) { return _mm_set1_epi32(x); }
  static V set16(int16_t x) { return _mm_set1_epi16(x); }
  static V zero() { return _mm_setzero_si128(); }
  static V lo(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V hi(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V madd(V a, V b) { return _mm_madd_epi16(a, b); }
  static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V min32(V a, V b) { return _mm_min_epi32(a, b); }
  static V sra32(V a, int s) { return _mm_sra_epi32(a, _mm_cvtsi32_si128(s)); }
  static V sra16(V a, int s) { return _mm_sra_epi16(a, _mm_cvtsi32_si128(s)); }
  static V sll16(V a, int s) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(s)); }
  static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V andBits(V a, V b) { return _mm_and_si128(a, b); }
  static V packUnsigned(V a, V b) { return _mm_packus_epi32(a, b); }
  // Each 128 bits in the order of evenOddOrder.
  static V interleaveHalves(V a) { return _mm_shuffle_epi8(a, evenOddOrder()); }
};

struct Pels128 : Pels64
{
  static constexpr int SAMPLES = 8;
  static V load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(Sample* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V loadRows(const Sample* p, int) { return load(p); }
  static void storeRows(Sample* p, int, V v) { store(p, v); }
};

// Four samples of each of two rows, the first row in the low half (filter passes only): lo takes
// the first row, hi the second, and the pack puts them back in place.
struct PelRows128 : Pels64
{
  using OneRow = Pels64;
  static constexpr int ROWS = 2;
  static V loadRows(const Sample* p, int stride) { return _mm_unpacklo_epi64(load(p), load(p + stride)); }
  static void storeRows(Sample* p, int stride, V v)
  {
    store(p, v);
    store(p + stride, _mm_unpackhi_epi64(v, v));
  }
};

#ifdef KEST_SIMD_OPS_256
struct Pels256
{
  using V = __m256i;
  static constexpr int SAMPLES = 16;
  static constexpr int ROWS = 1;
  static V load(const Sample* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(Sample* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V loadRows(const Sample* p, int) { return load(p); }
  static void storeRows(Sample* p, int, V v) { store(p, v); }
  static V set32(int32_t x) { return _mm256_set1_epi32(x); }
  static V set16(int16_t x) { return _mm256_set1_epi16(x); }
  static V zero() { return _mm256_setzero_si256(); }
  static V lo(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V hi(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V min32(V a, V b) { return _mm256_min_epi32(a, b); }
  static V sra32(V a, int s) { return _mm256_sra_epi32(a, _mm_cvtsi32_si128(s)); }
  static V sra16(V a, int s) { return _mm256_sra_epi16(a, _mm_cvtsi32_si128(s)); }
  static V sll16(V a, int s) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(s)); }
  static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V andBits(V a, V b) { return _mm256_and_si256(a, b); }
  static V packUnsigned(V a, V b) { return _mm256_packus_epi32(a, b); }
  static V interleaveHalves(V a) { return _mm256_shuffle_epi8(a, _mm256_broadcastsi128_si256(evenOddOrder())); }
};

// Eight samples of each of two rows, the first row in the low half (filter passes only).
struct PelRows256 : Pels256
{
  using OneRow = Pels128;
  static constexpr int SAMPLES = 8;
  static constexpr int ROWS = 2;
  static V loadRows(const Sample* p, int stride)
  {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stride)), 1);
  }
  static void storeRows(Sample* p, int stride, V v)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(v, 1));
  }
};
#endif

// Two 16-bit values in one 32-bit lane, first in the low half (the order of lo and hi).
constexpr int32_t pairOf(int first, int second)
{
  return int32_t(uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16));
}

// Weights multiply in 16-bit lanes.
constexpr bool fitsWeight(int w)
{
  return w >= INT16_MIN && w <= INT16_MAX;
}

// The 32-bit results of the lo and hi halves as samples: clipped to [0, maxValue] or truncated.
template <class P, bool CLIP>
KEST_SIMD_INLINE typename P::V packResults(typename P::V lo, typename P::V hi, typename P::V maxValue)
{
  if constexpr (CLIP)
  {
    return P::packUnsigned(P::min32(lo, maxValue), P::min32(hi, maxValue));
  }
  const typename P::V low16 = P::set32(0xffff);
  return P::packUnsigned(P::andBits(lo, low16), P::andBits(hi, low16));
}

// Columns [col, width) of a filter pass in vectors of P, from col on; returns the first column
// left over.
template <class P, int N, bool VERTICAL, InterpolationStage STAGE>
int filterColumns(int col, int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                  int height, const int16_t* taps)
{
  using V = typename P::V;
  constexpr bool IS_LAST = STAGE == STAGE_PEL_TO_PEL || STAGE == STAGE_INTER_TO_PEL;
  const int end = col + (width - col) / P::SAMPLES * P::SAMPLES;
  if (end == col)
  {
    return col;
  }
  const InterpolationRounding rounding = interpolationRounding(bitDepth, STAGE);
  const V offset = P::set32(rounding.offset);
  const V maxValue = P::set32((1 << bitDepth) - 1);
  V tapPairs[N / 2];
  for (int k = 0; k < N / 2; k++)
  {
    tapPairs[k] = P::set32(pairOf(taps[2 * k], taps[2 * k + 1]));
  }
  if constexpr (VERTICAL && P::ROWS == 1)
  {
    // Down a column the interleaved rows (r, r + 1) serve outputs r, r - 2, r - 4, ...: the
    // outputs of each parity in turn, each adding one pair to a window of N / 2 pairs.
    constexpr int PAIRS = N / 2;
    for (int x = col; x < end; x += P::SAMPLES)
    {
      for (int parity = 0; parity < std::min(2, height); parity++)
      {
        const Sample* in = src + x + (parity - (PAIRS - 1)) * srcStride;
        V pairLo[PAIRS];
        V pairHi[PAIRS];
#pragma GCC unroll 4
        for (int j = 1; j < PAIRS; j++)
        {
          const V a = P::load(in + (2 * j - 2) * srcStride);
          const V b = P::load(in + (2 * j - 1) * srcStride);
          pairLo[j] = P::lo(a, b);
          pairHi[j] = P::hi(a, b);
        }
        for (int y = parity; y < height; y += 2, in += 2 * srcStride)
        {
#pragma GCC unroll 4
          for (int j = 0; j + 1 < PAIRS; j++)
          {
            pairLo[j] = pairLo[j + 1];
            pairHi[j] = pairHi[j + 1];
          }
          const V a = P::load(in + (N - 2) * srcStride);
          const V b = P::load(in + (N - 1) * srcStride);
          pairLo[PAIRS - 1] = P::lo(a, b);
          pairHi[PAIRS - 1] = P::hi(a, b);
          V lo = offset;
          V hi = offset;
#pragma GCC unroll 4
          for (int j = 0; j < PAIRS; j++)
          {
            lo = P::add32(lo, P::madd(pairLo[j], tapPairs[j]));
            hi = P::add32(hi, P::madd(pairHi[j], tapPairs[j]));
          }
          P::store(dst + y * dstStride + x,
                   packResults<P, IS_LAST>(P::sra32(lo, rounding.shift), P::sra32(hi, rounding.shift), maxValue));
        }
      }
    }
    return end;
  }
  const int step = VERTICAL ? srcStride : 1;
  const Sample* in = src - (N / 2 - 1) * step;
  int row = 0;
  for (; row + P::ROWS <= height; row += P::ROWS, in += P::ROWS * srcStride)
  {
    for (int x = col; x < end; x += P::SAMPLES)
    {
      if constexpr (VERTICAL)
      {
        V lo = offset;
        V hi = offset;
        for (int k = 0; k < N; k += 2)
        {
          const V a = P::loadRows(in + x + k * step, srcStride);
          const V b = P::loadRows(in + x + (k + 1) * step, srcStride);
          lo = P::add32(lo, P::madd(P::lo(a, b), tapPairs[k / 2]));
          hi = P::add32(hi, P::madd(P::hi(a, b), tapPairs[k / 2]));
        }
        P::storeRows(dst + row * dstStride + x, dstStride,
                     packResults<P, IS_LAST>(P::sra32(lo, rounding.shift), P::sra32(hi, rounding.shift), maxValue));
      }
      else
      {
        // Along a row the sample pairs of a tap pair are adjacent already: lane i of a vector
        // loaded k samples on holds the pair of output 2i, one more sample on that of output
        // 2i + 1, so the products are those of the unpacked form without the unpacks.
        V even = offset;
        V odd = offset;
        for (int k = 0; k < N; k += 2)
        {
          even = P::add32(even, P::madd(P::loadRows(in + x + k, srcStride), tapPairs[k / 2]));
          odd = P::add32(odd, P::madd(P::loadRows(in + x + k + 1, srcStride), tapPairs[k / 2]));
        }
        P::storeRows(dst + row * dstStride + x, dstStride,
                     P::interleaveHalves(packResults<P, IS_LAST>(P::sra32(even, rounding.shift),
                                                                 P::sra32(odd, rounding.shift), maxValue)));
      }
    }
  }
  if constexpr (P::ROWS > 1)
  {
    if (row < height)
    {
      filterColumns<typename P::OneRow, N, VERTICAL, STAGE>(col, bitDepth, src + row * srcStride, srcStride,
                                                            dst + row * dstStride, dstStride, end, height - row, taps);
    }
  }
  return end;
}

// Columns [col, width) of an elementwise step in vectors of P: out(x, y) stores the P::SAMPLES
// outputs from column x of row y. Returns the first column left over.
template <class P, typename Out> int elementwiseColumns(int col, int width, int height, Out out)
{
  const int end = col + (width - col) / P::SAMPLES * P::SAMPLES;
  for (int y = 0; y < height; y++)
  {
    for (int x = col; x < end; x += P::SAMPLES)
    {
      out(x, y);
    }
  }
  return end;
}

// Copy stages: a sample into the intermediate form in 16 bits (its low 16 bits are those of the
// 32-bit result), and back in 32 bits.
template <class P, InterpolationStage STAGE>
int copyColumns(int col, int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                int height)
{
  using V = typename P::V;
  const int headRoom = interpolationHeadRoom(bitDepth);
  const V internalOffset = P::set16(IF_INTERNAL_OFFS);
  const V back = P::set32(IF_INTERNAL_OFFS + (1 << (headRoom - 1)));
  const V maxValue = P::set32((1 << bitDepth) - 1);
  return elementwiseColumns<P>(col, width, height,
                               [&](int x, int y)
                               {
                                 const V v = P::load(src + y * srcStride + x);
                                 V result;
                                 if constexpr (STAGE == STAGE_PEL_TO_INTER)
                                 {
                                   result = P::sub16(P::sll16(v, headRoom), internalOffset);
                                 }
                                 else
                                 {
                                   const V sign = P::sra16(v, 15);
                                   result = packResults<P, true>(P::sra32(P::add32(P::lo(v, sign), back), headRoom),
                                                                 P::sra32(P::add32(P::hi(v, sign), back), headRoom),
                                                                 maxValue);
                                 }
                                 P::store(dst + y * dstStride + x, result);
                               });
}

void copyRows(int, const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    std::memcpy(dst + y * dstStride, src + y * srcStride, sizeof(Sample) * size_t(width));
  }
}

// Weighted sums of two blocks: (w0 x src0 + w1 x src1 + offset) >> shift, clipped with CLIP
// (else cast to Sample); the plain average is w0 = w1 = 1.
template <class P, bool CLIP = true>
int pairColumns(int col, const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst, int dstStride,
                int width, int height, int w0, int w1, int offset, int shift, int bitDepth)
{
  using V = typename P::V;
  const V weights = P::set32(pairOf(w0, w1));
  const V add = P::set32(offset);
  const V maxValue = P::set32((1 << bitDepth) - 1);
  return elementwiseColumns<P>(col, width, height,
                               [&](int x, int y)
                               {
                                 const V a = P::load(src0 + y * stride0 + x);
                                 const V b = P::load(src1 + y * stride1 + x);
                                 const V lo = P::sra32(P::add32(P::madd(P::lo(a, b), weights), add), shift);
                                 const V hi = P::sra32(P::add32(P::madd(P::hi(a, b), weights), add), shift);
                                 P::store(dst + y * dstStride + x, packResults<P, CLIP>(lo, hi, maxValue));
                               });
}

// ((w x src + add) >> shift) + offset, clipped.
template <class P>
int uniColumns(int col, const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height, int w,
               int add, int shift, int offset, int bitDepth)
{
  using V = typename P::V;
  const V weight = P::set32(pairOf(w, 0));
  const V addV = P::set32(add);
  const V offsetV = P::set32(offset);
  const V maxValue = P::set32((1 << bitDepth) - 1);
  const V zero = P::zero();
  return elementwiseColumns<P>(
      col, width, height,
      [&](int x, int y)
      {
        const V a = P::load(src + y * srcStride + x);
        const V lo = P::add32(P::sra32(P::add32(P::madd(P::lo(a, zero), weight), addV), shift), offsetV);
        const V hi = P::add32(P::sra32(P::add32(P::madd(P::hi(a, zero), weight), addV), shift), offsetV);
        P::store(dst + y * dstStride + x, packResults<P, true>(lo, hi, maxValue));
      });
}

// Columns in vectors of Wide, then of Middle (8 samples) and Narrow (4 samples), then by
// plain(col) from the first column left over; run(P(), col) does the vectors of P from col on
// and returns that column.
template <class Wide, class Middle = Pels128, class Narrow = Pels64, typename Run, typename Plain>
KEST_SIMD_INLINE void widestFirst(int width, Run run, Plain plain)
{
  int col = run(Wide(), 0);
  col = run(Middle(), col);
  col = run(Narrow(), col);
  if (col < width)
  {
    plain(col);
  }
}

// The entries of one level: Wide is Pels256 at AVX2 and Pels128 at SSE4.1; the filter passes
// take blocks of 8 columns in Rows8 (two rows at a time at AVX2) and of 4 columns two rows at a
// time.
template <class Wide, class Rows8> struct InterpolationEntries
{
  template <int N, bool VERTICAL, InterpolationStage STAGE>
  static void filterPass(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width,
                         int height, const int16_t* taps)
  {
    // Vertical passes of four columns slide down one row at a time (see filterColumns).
    using Narrow = std::conditional_t<VERTICAL, Pels64, PelRows128>;
    widestFirst<Wide, Rows8, Narrow>(
        width,
        [&](auto p, int col)
        {
          return filterColumns<decltype(p), N, VERTICAL, STAGE>(col, bitDepth, src, srcStride, dst, dstStride, width,
                                                                height, taps);
        },
        [&](int col)
        {
          // The last four columns again, overlapping ones already done with the same values.
          if (width >= Narrow::SAMPLES)
          {
            filterColumns<Narrow, N, VERTICAL, STAGE>(width - Narrow::SAMPLES, bitDepth, src, srcStride, dst, dstStride,
                                                      width, height, taps);
            return;
          }
          plainKernelTable().interpolation.filter(N, VERTICAL, STAGE)(bitDepth, src + col, srcStride, dst + col,
                                                                      dstStride, width - col, height, taps);
        });
  }

  template <InterpolationStage STAGE>
  static void copy(int bitDepth, const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height)
  {
    widestFirst<Wide>(
        width,
        [&](auto p, int col)
        { return copyColumns<decltype(p), STAGE>(col, bitDepth, src, srcStride, dst, dstStride, width, height); },
        [&](int col)
        {
          plainKernelTable().interpolation.copy[STAGE](bitDepth, src + col, srcStride, dst + col, dstStride,
                                                       width - col, height);
        });
  }

  static void weightedBi(const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst, int dstStride,
                         int width, int height, int w0, int w1, int round, int shift, int offset, int bitDepth)
  {
    const auto plain = [&](int col)
    {
      plainKernelTable().interpolation.weightedBi(src0 + col, stride0, src1 + col, stride1, dst + col, dstStride,
                                                  width - col, height, w0, w1, round, shift, offset, bitDepth);
    };
    if (!fitsWeight(w0) || !fitsWeight(w1))
    {
      plain(0);
      return;
    }
    // The internal offset of both inputs joins the rounding.
    const int add = (w0 + w1) * IF_INTERNAL_OFFS + round + offset * (1 << (shift - 1));
    widestFirst<Wide>(
        width,
        [&](auto p, int col)
        {
          return pairColumns<decltype(p)>(col, src0, stride0, src1, stride1, dst, dstStride, width, height, w0, w1, add,
                                          shift, bitDepth);
        },
        plain);
  }

  static void average(const Sample* src0, int stride0, const Sample* src1, int stride1, Sample* dst, int dstStride,
                      int width, int height, int bitDepth)
  {
    const int shift = interpolationHeadRoom(bitDepth) + 1;
    const int add = (1 << (shift - 1)) + 2 * IF_INTERNAL_OFFS;
    widestFirst<Wide>(
        width,
        [&](auto p, int col)
        {
          return pairColumns<decltype(p)>(col, src0, stride0, src1, stride1, dst, dstStride, width, height, 1, 1, add,
                                          shift, bitDepth);
        },
        [&](int col)
        {
          plainKernelTable().interpolation.average(src0 + col, stride0, src1 + col, stride1, dst + col, dstStride,
                                                   width - col, height, bitDepth);
        });
  }

  static void weightedUni(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height, int w,
                          int round, int shift, int offset, int bitDepth)
  {
    const auto plain = [&](int col)
    {
      plainKernelTable().interpolation.weightedUni(src + col, srcStride, dst + col, dstStride, width - col, height, w,
                                                   round, shift, offset, bitDepth);
    };
    if (!fitsWeight(w))
    {
      plain(0);
      return;
    }
    const int add = w * IF_INTERNAL_OFFS + round;
    widestFirst<Wide>(
        width,
        [&](auto p, int col)
        {
          return uniColumns<decltype(p)>(col, src, srcStride, dst, dstStride, width, height, w, add, shift, offset,
                                         bitDepth);
        },
        plain);
  }

  template <bool CLIP>
  static void highFrequency(const Sample* other, int otherStride, Sample* own, int ownStride, int width, int height,
                            int bitDepth)
  {
    widestFirst<Wide>(
        width,
        [&](auto p, int col)
        {
          return pairColumns<decltype(p), CLIP>(col, own, ownStride, other, otherStride, own, ownStride, width, height,
                                                2, -1, 0, 0, bitDepth);
        },
        [&](int col)
        {
          plainKernelTable().interpolation.removeHighFrequency(other + col, otherStride, own + col, ownStride,
                                                               width - col, height, bitDepth, CLIP);
        });
  }

  static void removeHighFrequency(const Sample* other, int otherStride, Sample* own, int ownStride, int width,
                                  int height, int bitDepth, bool clip)
  {
    (clip ? highFrequency<true> : highFrequency<false>)(other, otherStride, own, ownStride, width, height, bitDepth);
  }

  template <int N, bool VERTICAL> static void fillPasses(InterpolationPassKernel (&passes)[INTERPOLATION_STAGE_COUNT])
  {
    passes[STAGE_PEL_TO_PEL] = filterPass<N, VERTICAL, STAGE_PEL_TO_PEL>;
    passes[STAGE_PEL_TO_INTER] = filterPass<N, VERTICAL, STAGE_PEL_TO_INTER>;
    passes[STAGE_INTER_TO_PEL] = filterPass<N, VERTICAL, STAGE_INTER_TO_PEL>;
    passes[STAGE_INTER_TO_INTER] = filterPass<N, VERTICAL, STAGE_INTER_TO_INTER>;
  }

  static void fill(InterpolationKernelTable& table)
  {
    fillPasses<4, false>(table.pass[0][0]);
    fillPasses<4, true>(table.pass[0][1]);
    fillPasses<8, false>(table.pass[1][0]);
    fillPasses<8, true>(table.pass[1][1]);
    table.copy[STAGE_PEL_TO_PEL] = table.copy[STAGE_INTER_TO_INTER] = copyRows;
    table.copy[STAGE_PEL_TO_INTER] = copy<STAGE_PEL_TO_INTER>;
    table.copy[STAGE_INTER_TO_PEL] = copy<STAGE_INTER_TO_PEL>;
    table.average = average;
    table.weightedUni = weightedUni;
    table.weightedBi = weightedBi;
    table.removeHighFrequency = removeHighFrequency;
  }
};
