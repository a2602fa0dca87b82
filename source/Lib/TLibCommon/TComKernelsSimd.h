// Kernels written once over a vector type of 32-bit lanes (Ops128: 4 lanes, Ops256: 8 lanes).
// Included only by the files of one CPU level, each inside its own namespace after a
// '#pragma GCC target' line, so that every function here is compiled for that level alone and
// the rest of the build stays baseline x86-64. All sums are integer sums that cannot overflow
// (the bounds are with each kernel), so the lane order of the sums cannot change a result.
// Expects TComKernels.h, TComTrQuant.h, TComRdCostWeightPrediction.h and <immintrin.h>, and
// DistortionKernels::TileCost as TileCost.

// Small helpers are forced inline so that their loops unroll inside each kernel.
#define KEST_SIMD_INLINE [[gnu::always_inline]] inline

#ifdef KEST_SIMD_OPS_256
struct Ops256
{
  using V = __m256i;
  static constexpr int LANES = 8;
  static V load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(int32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V loadSamples(const Sample* p)
  {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  // Each lane truncated to 16 bits, as a cast to Sample does.
  static void storeSamples(Sample* p, V v)
  {
    const __m256i low = _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(lowHalves()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(low, 0x08)));
  }
  static __m128i lowHalves() { return _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1); }
  static V set1(int32_t x) { return _mm256_set1_epi32(x); }
  static V add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V sub(V a, V b) { return _mm256_sub_epi32(a, b); }
  static V mul(V a, V b) { return _mm256_mullo_epi32(a, b); }
  static V sra(V a, int s) { return _mm256_sra_epi32(a, _mm_cvtsi32_si128(s)); }
  static V srl(V a, int s) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(s)); }
  static V sll(V a, int s) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(s)); }
  static V min(V a, V b) { return _mm256_min_epi32(a, b); }
  static V max(V a, V b) { return _mm256_max_epi32(a, b); }
  static V abs(V a) { return _mm256_abs_epi32(a); }
  static V maxUnsigned(V a, V b) { return _mm256_max_epu32(a, b); }
  static uint32_t hsum(V a)
  {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return uint32_t(_mm_cvtsi128_si32(s));
  }
};
#endif

struct Ops128
{
  using V = __m128i;
  static constexpr int LANES = 4;
  static V load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(int32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V loadSamples(const Sample* p)
  {
    return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  // Each lane truncated to 16 bits, as a cast to Sample does.
  static void storeSamples(Sample* p, V v)
  {
    const __m128i low = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
  }
  static V set1(int32_t x) { return _mm_set1_epi32(x); }
  static V add(V a, V b) { return _mm_add_epi32(a, b); }
  static V sub(V a, V b) { return _mm_sub_epi32(a, b); }
  static V mul(V a, V b) { return _mm_mullo_epi32(a, b); }
  static V sra(V a, int s) { return _mm_sra_epi32(a, _mm_cvtsi32_si128(s)); }
  static V srl(V a, int s) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(s)); }
  static V sll(V a, int s) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(s)); }
  static V min(V a, V b) { return _mm_min_epi32(a, b); }
  static V max(V a, V b) { return _mm_max_epi32(a, b); }
  static V abs(V a) { return _mm_abs_epi32(a); }
  static V maxUnsigned(V a, V b) { return _mm_max_epu32(a, b); }
  static uint32_t hsum(V s)
  {
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return uint32_t(_mm_cvtsi128_si32(s));
  }
};

// ---- Distortion -------------------------------------------------------------------------------

// SAD of the rows 0, step, 2 x step, ... (step = 1 << iSubShift) with the sum scaled back; the
// absolute differences of 16-bit samples are below 2^16, a 64x64 sum below 2^28.
template <class O>
Distortion sadRows(const DtParam* p, int width)
{
  if (p->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSad(p);
  }
  const int subShift = p->iSubShift;
  const int rowStep = 1 << subShift;
  const Sample* org = p->pOrgBlk;
  const Sample* cand = p->pCandBlk;
  typename O::V acc = O::set1(0);
  for (int rows = p->iRows; rows > 0; rows -= rowStep)
  {
    for (int x = 0; x < width; x += O::LANES)
    {
      acc = O::add(acc, O::abs(O::sub(O::loadSamples(org + x), O::loadSamples(cand + x))));
    }
    org += p->iOrgStride * rowStep;
    cand += p->iCandStride * rowStep;
  }
  return (O::hsum(acc) << subShift) >> (p->iBitDepth - 8);
}

// Sum of squares shifted by 2 x (bitDepth - 8): a square of a difference below 2^16 fits in 32
// unsigned bits, and the lanes wrap like the plain 32-bit sum.
template <class O>
Distortion sseRows(const DtParam* p, int width)
{
  if (p->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSse(p);
  }
  const int shift = 2 * (p->iBitDepth - 8);
  const Sample* org = p->pOrgBlk;
  const Sample* cand = p->pCandBlk;
  typename O::V acc = O::set1(0);
  for (int row = 0; row < p->iRows; row++)
  {
    for (int x = 0; x < width; x += O::LANES)
    {
      const typename O::V d = O::abs(O::sub(O::loadSamples(org + x), O::loadSamples(cand + x)));
      acc = O::add(acc, O::srl(O::mul(d, d), shift));
    }
    org += p->iOrgStride;
    cand += p->iCandStride;
  }
  return O::hsum(acc);
}

template <class O, int W>
Distortion sadWidth(const DtParam* p)
{
  return sadRows<O>(p, W);
}

template <class O, int W>
Distortion sseWidth(const DtParam* p)
{
  TCOM_ASSERT(!p->bWeighted || p->iCols == W);
  return sseRows<O>(p, W);
}

template <class O>
Distortion sadW16Multiple(const DtParam* p)
{
  TCOM_ASSERT(p->bWeighted || p->iCols % 16 == 0);
  return sadRows<O>(p, p->iCols);
}

template <class O>
Distortion sseW16Multiple(const DtParam* p)
{
  TCOM_ASSERT(p->bWeighted || p->iCols % 16 == 0);
  return sseRows<O>(p, p->iCols);
}

// In-place Walsh-Hadamard transform across N vectors (lane by lane), for any O with add and sub.
template <class O, int N>
KEST_SIMD_INLINE void walshHadamard(typename O::V* v)
{
  for (int half = 1; half < N; half *= 2)
  {
    for (int start = 0; start < N; start += 2 * half)
    {
      for (int j = start; j < start + half; j++)
      {
        const typename O::V a = v[j];
        const typename O::V b = v[j + half];
        v[j] = O::add(a, b);
        v[j + half] = O::sub(a, b);
      }
    }
  }
}

KEST_SIMD_INLINE void transpose4x4(__m128i* r)
{
  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]);
  const __m128i t1 = _mm_unpacklo_epi32(r[2], r[3]);
  const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]);
  const __m128i t3 = _mm_unpackhi_epi32(r[2], r[3]);
  r[0] = _mm_unpacklo_epi64(t0, t1);
  r[1] = _mm_unpackhi_epi64(t0, t1);
  r[2] = _mm_unpacklo_epi64(t2, t3);
  r[3] = _mm_unpackhi_epi64(t2, t3);
}

// The 2-D transform is the same linear map whichever direction goes first; differences of
// 16-bit samples times 64 stay below 2^23.
inline Distortion hadamard4x4(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  __m128i r[4];
  for (int y = 0; y < 4; y++)
  {
    r[y] = Ops128::sub(Ops128::loadSamples(org + y * orgStride), Ops128::loadSamples(cand + y * candStride));
  }
  walshHadamard<Ops128, 4>(r);
  transpose4x4(r);
  walshHadamard<Ops128, 4>(r);
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_abs_epi32(r[0]), _mm_abs_epi32(r[1])),
                                    _mm_add_epi32(_mm_abs_epi32(r[2]), _mm_abs_epi32(r[3])));
  return (Ops128::hsum(sum) + 1) >> 1;
}

inline Distortion hadamard8x8Of128(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  __m128i lo[8];
  __m128i hi[8];
  for (int y = 0; y < 8; y++)
  {
    lo[y] = Ops128::sub(Ops128::loadSamples(org + y * orgStride), Ops128::loadSamples(cand + y * candStride));
    hi[y] = Ops128::sub(Ops128::loadSamples(org + y * orgStride + 4), Ops128::loadSamples(cand + y * candStride + 4));
  }
  walshHadamard<Ops128, 8>(lo);
  walshHadamard<Ops128, 8>(hi);
  // [[A B] [C D]] transposed is [[A' C'] [B' D']].
  transpose4x4(lo);
  transpose4x4(lo + 4);
  transpose4x4(hi);
  transpose4x4(hi + 4);
  for (int k = 0; k < 4; k++)
  {
    const __m128i c = lo[4 + k];
    lo[4 + k] = hi[k];
    hi[k] = c;
  }
  walshHadamard<Ops128, 8>(lo);
  walshHadamard<Ops128, 8>(hi);
  __m128i sum = _mm_setzero_si128();
  for (int k = 0; k < 8; k++)
  {
    sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_abs_epi32(lo[k]), _mm_abs_epi32(hi[k])));
  }
  return (Ops128::hsum(sum) + 2) >> 2;
}

// 8x8 tiles in 16-bit lanes, one tile per 128 bits (Words128: one tile, Words256: two side by
// side). With every sample in [0, 511] a difference is at most 511 in magnitude and each
// coefficient at most 64 x 511 < 2^15, so the 16-bit sums are exact; the caller checks the range.
struct Words128
{
  using V = __m128i;
  static constexpr int TILES = 1;
  static V load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V add(V a, V b) { return _mm_add_epi16(a, b); }
  static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V orBits(V a, V b) { return _mm_or_si128(a, b); }
  static bool below512(V a) { return _mm_testz_si128(a, _mm_set1_epi16(int16_t(~511))) != 0; }
  static V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
  // Pairwise 32-bit sums of the absolute values.
  static V absPairs(V a) { return _mm_madd_epi16(_mm_abs_epi16(a), _mm_set1_epi16(1)); }
  static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  static void tileSums(V a, uint32_t* sums) { sums[0] = Ops128::hsum(a); }
};

#ifdef KEST_SIMD_OPS_256
struct Words256
{
  using V = __m256i;
  static constexpr int TILES = 2;
  static V load(const Sample* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static V add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V orBits(V a, V b) { return _mm256_or_si256(a, b); }
  static bool below512(V a) { return _mm256_testz_si256(a, _mm256_set1_epi16(int16_t(~511))) != 0; }
  static V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
  static V absPairs(V a) { return _mm256_madd_epi16(_mm256_abs_epi16(a), _mm256_set1_epi16(1)); }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static void tileSums(V a, uint32_t* sums)
  {
    sums[0] = Ops128::hsum(_mm256_castsi256_si128(a));
    sums[1] = Ops128::hsum(_mm256_extracti128_si256(a, 1));
  }
};
#endif

// Costs of W::TILES adjacent 8x8 tiles into costs[]; false, with nothing written, when a sample
// lies outside [0, 511].
template <class W>
bool hadamard8x8Words(const Sample* org, const Sample* cand, int orgStride, int candStride, Distortion* costs)
{
  using V = typename W::V;
  V r[8];
  V any = W::load(org);
  for (int y = 0; y < 8; y++)
  {
    const V o = W::load(org + y * orgStride);
    const V c = W::load(cand + y * candStride);
    any = W::orBits(any, W::orBits(o, c));
    r[y] = W::sub(o, c);
  }
  if (!W::below512(any))
  {
    return false;
  }
  walshHadamard<W, 8>(r);
  // Transpose within each 128-bit lane, columns in natural order.
  const V t0 = W::lo16(r[0], r[1]), t1 = W::hi16(r[0], r[1]), t2 = W::lo16(r[2], r[3]), t3 = W::hi16(r[2], r[3]);
  const V t4 = W::lo16(r[4], r[5]), t5 = W::hi16(r[4], r[5]), t6 = W::lo16(r[6], r[7]), t7 = W::hi16(r[6], r[7]);
  const V u0 = W::lo32(t0, t2), u1 = W::hi32(t0, t2), u2 = W::lo32(t1, t3), u3 = W::hi32(t1, t3);
  const V u4 = W::lo32(t4, t6), u5 = W::hi32(t4, t6), u6 = W::lo32(t5, t7), u7 = W::hi32(t5, t7);
  V v[8] = {W::lo64(u0, u4), W::hi64(u0, u4), W::lo64(u1, u5), W::hi64(u1, u5),
            W::lo64(u2, u6), W::hi64(u2, u6), W::lo64(u3, u7), W::hi64(u3, u7)};
  walshHadamard<W, 8>(v);
  V sum = W::absPairs(v[0]);
  for (int k = 1; k < 8; k++)
  {
    sum = W::add32(sum, W::absPairs(v[k]));
  }
  uint32_t sums[W::TILES];
  W::tileSums(sum, sums);
  for (int t = 0; t < W::TILES; t++)
  {
    costs[t] = (sums[t] + 2) >> 2;
  }
  return true;
}

// Sum of the 8x8 tile costs of a block whose sides are multiples of 8, W::TILES tiles at a time
// where the samples allow 16-bit sums, else tile by tile with the 32-bit tile.
template <class W>
Distortion hadamardCostOf8x8Tiles(const DtParam* p, TileCost tile8x8)
{
  TCOM_ASSERT(p->iStep == 1);
  Distortion sum = 0;
  for (int y = 0; y < p->iRows; y += 8)
  {
    const Sample* org = p->pOrgBlk + y * p->iOrgStride;
    const Sample* cand = p->pCandBlk + y * p->iCandStride;
    int x = 0;
    for (; x + 8 * W::TILES <= p->iCols; x += 8 * W::TILES)
    {
      Distortion costs[W::TILES];
      if (hadamard8x8Words<W>(org + x, cand + x, p->iOrgStride, p->iCandStride, costs))
      {
        for (int t = 0; t < W::TILES; t++)
        {
          sum += costs[t];
        }
      }
      else
      {
        for (int t = 0; t < W::TILES; t++)
        {
          sum += tile8x8(org + x + 8 * t, cand + x + 8 * t, p->iOrgStride, p->iCandStride, 1);
        }
      }
    }
    for (; x < p->iCols; x += 8)
    {
      sum += tile8x8(org + x, cand + x, p->iOrgStride, p->iCandStride, 1);
    }
  }
  return sum >> (p->iBitDepth - 8);
}

// ---- Transforms -------------------------------------------------------------------------------
// Vectorised across the lines of a pass. The drivers use these 32-bit versions only where every
// partial sum stays below 2^31 (see forwardTransform2D).

template <int N>
constexpr int32_t dctCoefficient(int k, int n)
{
  return g_asDctMatrix32[0][k * (32 / N)][n];
}

template <class O, int N>
KEST_SIMD_INLINE void forwardCore(const typename O::V* in, typename O::V* out)
{
  using V = typename O::V;
  if constexpr (N == 4)
  {
    const V e0 = O::add(in[0], in[3]), e1 = O::add(in[1], in[2]);
    const V o0 = O::sub(in[0], in[3]), o1 = O::sub(in[1], in[2]);
    out[0] = O::add(O::mul(e0, O::set1(64)), O::mul(e1, O::set1(64)));
    out[2] = O::sub(O::mul(e0, O::set1(64)), O::mul(e1, O::set1(64)));
    out[1] = O::add(O::mul(o0, O::set1(83)), O::mul(o1, O::set1(36)));
    out[3] = O::sub(O::mul(o0, O::set1(36)), O::mul(o1, O::set1(83)));
  }
  else
  {
    V even[N / 2], odd[N / 2], evenOut[N / 2];
    for (int n = 0; n < N / 2; n++)
    {
      even[n] = O::add(in[n], in[N - 1 - n]);
      odd[n] = O::sub(in[n], in[N - 1 - n]);
    }
    forwardCore<O, N / 2>(even, evenOut);
    for (int m = 0; m < N / 2; m++)
    {
      out[2 * m] = evenOut[m];
      V sum = O::mul(odd[0], O::set1(dctCoefficient<N>(2 * m + 1, 0)));
      for (int n = 1; n < N / 2; n++)
      {
        sum = O::add(sum, O::mul(odd[n], O::set1(dctCoefficient<N>(2 * m + 1, n))));
      }
      out[2 * m + 1] = sum;
    }
  }
}

template <class O, int N>
KEST_SIMD_INLINE void inverseCore(const typename O::V* in, int stride, typename O::V* out)
{
  using V = typename O::V;
  if constexpr (N == 4)
  {
    const V o0 = O::add(O::mul(in[stride], O::set1(83)), O::mul(in[3 * stride], O::set1(36)));
    const V o1 = O::sub(O::mul(in[stride], O::set1(36)), O::mul(in[3 * stride], O::set1(83)));
    const V e0 = O::add(O::mul(in[0], O::set1(64)), O::mul(in[2 * stride], O::set1(64)));
    const V e1 = O::sub(O::mul(in[0], O::set1(64)), O::mul(in[2 * stride], O::set1(64)));
    out[0] = O::add(e0, o0);
    out[1] = O::add(e1, o1);
    out[2] = O::sub(e1, o1);
    out[3] = O::sub(e0, o0);
  }
  else
  {
    V even[N / 2];
    inverseCore<O, N / 2>(in, 2 * stride, even);
    for (int n = 0; n < N / 2; n++)
    {
      V odd = O::mul(in[stride], O::set1(dctCoefficient<N>(1, n)));
      for (int m = 1; m < N / 2; m++)
      {
        odd = O::add(odd, O::mul(in[(2 * m + 1) * stride], O::set1(dctCoefficient<N>(2 * m + 1, n))));
      }
      out[n] = O::add(even[n], odd);
      out[N - 1 - n] = O::sub(even[n], odd);
    }
  }
}

constexpr int32_t roundingOf(int shift)
{
  return shift > 0 ? 1 << (shift - 1) : 0;
}

// Output k of line j goes to dst[k * line + j]; line is a multiple of the lane count.
template <class O, int N>
void forwardDctLines(const int32_t* src, int32_t* dst, int shift, int line)
{
  using V = typename O::V;
  const V add = O::set1(roundingOf(shift));
  for (int j0 = 0; j0 < line; j0 += O::LANES)
  {
    alignas(32) int32_t columns[N][O::LANES];
    for (int l = 0; l < O::LANES; l++)
    {
      for (int n = 0; n < N; n++)
      {
        columns[n][l] = src[(j0 + l) * N + n];
      }
    }
    V in[N], out[N];
    for (int n = 0; n < N; n++)
    {
      in[n] = O::load(columns[n]);
    }
    forwardCore<O, N>(in, out);
    for (int k = 0; k < N; k++)
    {
      O::store(dst + k * line + j0, O::sra(O::add(out[k], add), shift));
    }
  }
}

// Input k of line j is src[k * line + j]; output n goes to dst[j * N + n].
template <class O, int N>
void inverseDctLines(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax)
{
  using V = typename O::V;
  const V add = O::set1(roundingOf(shift));
  const V lo = O::set1(clipMin);
  const V hi = O::set1(clipMax);
  for (int j0 = 0; j0 < line; j0 += O::LANES)
  {
    V in[N], out[N];
    for (int k = 0; k < N; k++)
    {
      in[k] = O::load(src + k * line + j0);
    }
    inverseCore<O, N>(in, 1, out);
    alignas(32) int32_t rows[N][O::LANES];
    for (int n = 0; n < N; n++)
    {
      O::store(rows[n], O::max(lo, O::min(hi, O::sra(O::add(out[n], add), shift))));
    }
    for (int l = 0; l < O::LANES; l++)
    {
      for (int n = 0; n < N; n++)
      {
        dst[(j0 + l) * N + n] = rows[n][l];
      }
    }
  }
}

// The 4x4 DST on its four lines at once; shifts are not negative here.
inline void forwardDst4x4(const int32_t* src, int32_t* dst, int shift, int)
{
  __m128i in[4];
  for (int n = 0; n < 4; n++)
  {
    in[n] = _mm_setr_epi32(src[n], src[4 + n], src[8 + n], src[12 + n]);
  }
  const __m128i add = _mm_set1_epi32(roundingOf(shift));
  for (int k = 0; k < 4; k++)
  {
    const int16_t* m = g_asDstMatrix4[0][k];
    __m128i sum = Ops128::mul(in[0], Ops128::set1(m[0]));
    for (int n = 1; n < 4; n++)
    {
      sum = Ops128::add(sum, Ops128::mul(in[n], Ops128::set1(m[n])));
    }
    Ops128::store(dst + 4 * k, Ops128::sra(Ops128::add(sum, add), shift));
  }
}

inline void inverseDst4x4(const int32_t* src, int32_t* dst, int shift, int, int32_t clipMin, int32_t clipMax)
{
  __m128i in[4];
  for (int k = 0; k < 4; k++)
  {
    in[k] = Ops128::load(src + 4 * k);
  }
  const __m128i add = _mm_set1_epi32(roundingOf(shift));
  alignas(16) int32_t rows[4][4];
  for (int n = 0; n < 4; n++)
  {
    __m128i sum = Ops128::mul(in[0], Ops128::set1(g_asDstMatrix4[1][0][n]));
    for (int k = 1; k < 4; k++)
    {
      sum = Ops128::add(sum, Ops128::mul(in[k], Ops128::set1(g_asDstMatrix4[1][k][n])));
    }
    sum = Ops128::sra(Ops128::add(sum, add), shift);
    Ops128::store(rows[n], Ops128::max(Ops128::set1(clipMin), Ops128::min(Ops128::set1(clipMax), sum)));
  }
  for (int i = 0; i < 4; i++)
  {
    for (int n = 0; n < 4; n++)
    {
      dst[4 * i + n] = rows[n][i];
    }
  }
}

// ---- Dequantisation ---------------------------------------------------------------------------

// Flat factor only: the caller guarantees factor x 2^range x 2^max(0, -rightShift) < 2^30, so
// the product, its rounding and its left shift stay in 32 bits.
template <class O>
void dequantiseFlat(const int32_t* levels, int32_t* coeff, uint32_t count, const int32_t* factors, int32_t flatFactor,
                    int rightShift, int maxDynamicRange)
{
  if (factors != nullptr)
  {
    TComTrQuant::dequantiseBlock(levels, coeff, count, factors, flatFactor, rightShift, maxDynamicRange);
    return;
  }
  using V = typename O::V;
  const V lo = O::set1(-(1 << maxDynamicRange));
  const V hi = O::set1((1 << maxDynamicRange) - 1);
  const V factor = O::set1(flatFactor);
  const V add = O::set1(roundingOf(rightShift));
  uint32_t i = 0;
  for (; i + O::LANES <= count; i += O::LANES)
  {
    const V product = O::mul(O::max(lo, O::min(hi, O::load(levels + i))), factor);
    const V value = rightShift > 0 ? O::sra(O::add(product, add), rightShift) : O::sll(product, -rightShift);
    O::store(coeff + i, O::max(lo, O::min(hi, value)));
  }
  TComTrQuant::dequantiseBlock(levels + i, coeff + i, count - i, nullptr, flatFactor, rightShift, maxDynamicRange);
}

// ---- Intra ------------------------------------------------------------------------------------

// Sample pairs (source[x], source[x + 1]) times (32 - fraction, fraction) in 16-bit lanes: each
// sum is at most 32 x 2^15 in magnitude, and a weighted mean of two samples packs back unchanged.
KEST_SIMD_INLINE void angularRow(const Sample* source, Sample* row, int width, int fraction)
{
  const __m128i weights = _mm_set1_epi32((fraction << 16) | (32 - fraction));
  const __m128i add = _mm_set1_epi32(16);
  int x = 0;
#ifdef KEST_SIMD_OPS_256
  const __m256i weights256 = _mm256_set1_epi32((fraction << 16) | (32 - fraction));
  const __m256i add256 = _mm256_set1_epi32(16);
  for (; x + 16 <= width; x += 16)
  {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x + 1));
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights256), add256), 5);
    const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights256), add256), 5);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_packs_epi32(lo, hi));
  }
#endif
  for (; x + 8 <= width; x += 8)
  {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x + 1));
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), add), 5);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), add), 5);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packs_epi32(lo, hi));
  }
  for (; x + 4 <= width; x += 4)
  {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x + 1));
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), add), 5);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_packs_epi32(lo, lo));
  }
  for (; x < width; x++)
  {
    row[x] = static_cast<Sample>(((32 - fraction) * source[x] + fraction * source[x + 1] + 16) >> 5);
  }
}

inline void angularBlock(const Sample* mainRef, Sample* out, int outStride, int columns, int rows, int angle)
{
  for (int y = 0; y < rows; y++)
  {
    const int position = (y + 1) * angle;
    const Sample* source = mainRef + (position >> 5) + 1;
    Sample* row = out + y * outStride;
    if ((position & 31) != 0)
    {
      angularRow(source, row, columns, position & 31);
    }
    else
    {
      for (int x = 0; x < columns; x++)
      {
        row[x] = source[x];
      }
    }
  }
}

// 4x4 tiles of 16-bit samples; other sizes take the plain loop.
inline void transposeTiles(const Sample* src, int srcStride, Sample* dst, int dstStride, int width, int height)
{
  if (width % 4 != 0 || height % 4 != 0)
  {
    transposeSamples(src, srcStride, dst, dstStride, width, height);
    return;
  }
  for (int x0 = 0; x0 < width; x0 += 4)
  {
    for (int y0 = 0; y0 < height; y0 += 4)
    {
      __m128i r[4];
      for (int k = 0; k < 4; k++)
      {
        r[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (x0 + k) * srcStride + y0));
      }
      const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]);
      const __m128i t1 = _mm_unpacklo_epi16(r[2], r[3]);
      const __m128i a = _mm_unpacklo_epi32(t0, t1);
      const __m128i b = _mm_unpackhi_epi32(t0, t1);
      Sample* d = dst + y0 * dstStride + x0;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), a);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + dstStride), _mm_srli_si128(a, 8));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 2 * dstStride), b);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 3 * dstStride), _mm_srli_si128(b, 8));
    }
  }
}

// Rows of any width: whole vectors, then the rest one by one.
template <class O>
void widenRows(const Sample* residual, int stride, int32_t* block, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      O::store(block + y * width + x, O::loadSamples(residual + y * stride + x));
    }
    for (; x < width; x++)
    {
      block[y * width + x] = residual[y * stride + x];
    }
  }
}

template <class O>
void narrowRows(const int32_t* block, Sample* residual, int stride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      O::storeSamples(residual + y * stride + x, O::load(block + y * width + x));
    }
    for (; x < width; x++)
    {
      residual[y * stride + x] = Sample(block[y * width + x]);
    }
  }
}

// ---- Residual and reconstruction --------------------------------------------------------------

template <class O>
void subtractRows(const Sample* src, int srcStride, const Sample* pred, int predStride, Sample* dst, int dstStride,
                  int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      O::storeSamples(dst + y * dstStride + x,
                      O::sub(O::loadSamples(src + y * srcStride + x), O::loadSamples(pred + y * predStride + x)));
    }
    for (; x < width; x++)
    {
      dst[y * dstStride + x] = static_cast<Sample>(src[y * srcStride + x] - pred[y * predStride + x]);
    }
  }
}

template <class O>
void addClipRows(const Sample* pred, int predStride, const Sample* resi, int resiStride, Sample* dst, int dstStride,
                 int width, int height, int maxValue)
{
  const typename O::V lo = O::set1(0);
  const typename O::V hi = O::set1(maxValue);
  for (int y = 0; y < height; y++)
  {
    int x = 0;
    for (; x + O::LANES <= width; x += O::LANES)
    {
      const typename O::V sum =
          O::add(O::loadSamples(pred + y * predStride + x), O::loadSamples(resi + y * resiStride + x));
      O::storeSamples(dst + y * dstStride + x, O::max(lo, O::min(hi, sum)));
    }
    for (; x < width; x++)
    {
      const int sum = pred[y * predStride + x] + resi[y * resiStride + x];
      dst[y * dstStride + x] = static_cast<Sample>(sum < 0 ? 0 : sum > maxValue ? maxValue : sum);
    }
  }
}

template <class O>
uint32_t largestMagnitudeOf(const int32_t* values, int count)
{
  typename O::V largest = O::set1(0);
  int i = 0;
  for (; i + O::LANES <= count; i += O::LANES)
  {
    largest = O::maxUnsigned(largest, O::abs(O::load(values + i)));
  }
  alignas(32) uint32_t lanes[O::LANES];
  O::store(reinterpret_cast<int32_t*>(lanes), largest);
  uint32_t result = 0;
  for (int l = 0; l < O::LANES; l++)
  {
    result = lanes[l] > result ? lanes[l] : result;
  }
  for (; i < count; i++)
  {
    const uint32_t magnitude = values[i] < 0 ? 0u - uint32_t(values[i]) : uint32_t(values[i]);
    result = magnitude > result ? magnitude : result;
  }
  return result;
}

#undef KEST_SIMD_INLINE
