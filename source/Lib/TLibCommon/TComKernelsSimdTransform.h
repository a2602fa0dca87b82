// The transform and dequantisation kernels of the SIMD levels, part of TComKernelsSimd.h:
// included only from there, inside the namespace of one CPU level.

// ---- Transforms -------------------------------------------------------------------------------
// Vectorised across the lines of a pass. The drivers use these 32-bit versions only where every
// partial sum stays below 2^31, and their word forms only where the products' inputs fit 16 bits
// (see forwardTransform2D).

template <int N> constexpr int32_t dctCoefficient(int k, int n)
{
  return g_asDctMatrix32[0][k * (32 / N)][n];
}

constexpr int32_t roundingOf(int shift)
{
  return shift > 0 ? 1 << (shift - 1) : 0;
}

// Rows of four 32-bit values as the lanes of one vector, for transposing 4x4 tiles in registers:
// a 256-bit vector holds rows r (low half) and r + 4 (high half), which the in-lane unpacks keep
// apart. Also the 16-bit pairs of the word forms.
template <class O> struct RowQuads;

template <> struct RowQuads<Ops128>
{
  using V = __m128i;
  static V load(const int32_t* p, int) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(int32_t* p, int, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
  static V pair(V a, V b) { return _mm_blend_epi16(a, _mm_slli_epi32(b, 16), 0xaa); }
  static V madd(V a, V b) { return _mm_madd_epi16(a, b); }
};

#ifdef KEST_SIMD_OPS_256
template <> struct RowQuads<Ops256>
{
  using V = __m256i;
  // The second row lies fourRows values after the first.
  static V load(const int32_t* p, int fourRows)
  {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + fourRows)), 1);
  }
  static void store(int32_t* p, int fourRows, V v)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + fourRows), _mm256_extracti128_si256(v, 1));
  }
  static V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
  static V pair(V a, V b) { return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xaa); }
  static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
};
#endif

// Transposes the 4x4 tile in each 128-bit half of r[0..3].
template <class O> KEST_SIMD_INLINE void transposeQuads(typename O::V* r)
{
  using T = RowQuads<O>;
  using V = typename O::V;
  const V t0 = T::lo32(r[0], r[1]), t1 = T::hi32(r[0], r[1]);
  const V t2 = T::lo32(r[2], r[3]), t3 = T::hi32(r[2], r[3]);
  r[0] = T::lo64(t0, t2);
  r[1] = T::hi64(t0, t2);
  r[2] = T::lo64(t1, t3);
  r[3] = T::hi64(t1, t3);
}

// col[n] lane l = src[l * N + n] for the LANES rows of N values from src.
template <class O, int N> KEST_SIMD_INLINE void loadColumns(const int32_t* src, typename O::V* col)
{
  using T = RowQuads<O>;
  for (int n0 = 0; n0 < N; n0 += 4)
  {
    for (int l = 0; l < 4; l++)
    {
      col[n0 + l] = T::load(src + l * N + n0, 4 * N);
    }
    transposeQuads<O>(col + n0);
  }
}

// dst[l * N + n] = col[n] lane l, the inverse of loadColumns; col is overwritten.
template <class O, int N> KEST_SIMD_INLINE void storeColumns(typename O::V* col, int32_t* dst)
{
  using T = RowQuads<O>;
  for (int n0 = 0; n0 < N; n0 += 4)
  {
    transposeQuads<O>(col + n0);
    for (int l = 0; l < 4; l++)
    {
      T::store(dst + l * N + n0, 4 * N, col[n0 + l]);
    }
  }
}

// Helpers of the 16-bit forms: pair(a, b) holds a in the low and b in the high half of each 32-bit
// lane (both must fit 16 bits), and madd(pair(a, b), coefficientPair(c, d)) is a x c + b x d, exact.
template <class O> KEST_SIMD_INLINE typename O::V coefficientPair(int32_t c, int32_t d)
{
  return O::set1(int32_t(uint32_t(uint16_t(c)) | (uint32_t(uint16_t(d)) << 16)));
}

// The 4-point products of both directions: 64 x (e0 + e1), 83 x o0 + 36 x o1, 64 x (e0 - e1)
// and 36 x o0 - 83 x o1, the forward butterfly's last stage from its two sums and two
// differences, and the inverse one's even and odd parts from its inputs 0, 2 and 1, 3.
template <class O, bool WORDS>
KEST_SIMD_INLINE void core4(typename O::V e0, typename O::V e1, typename O::V o0, typename O::V o1,
                                   typename O::V* out)
{
  using T = RowQuads<O>;
  if constexpr (WORDS)
  {
    const auto e = T::pair(e0, e1), o = T::pair(o0, o1);
    out[0] = T::madd(e, coefficientPair<O>(64, 64));
    out[2] = T::madd(e, coefficientPair<O>(64, -64));
    out[1] = T::madd(o, coefficientPair<O>(83, 36));
    out[3] = T::madd(o, coefficientPair<O>(36, -83));
    return;
  }
  out[0] = O::add(O::mul(e0, O::set1(64)), O::mul(e1, O::set1(64)));
  out[2] = O::sub(O::mul(e0, O::set1(64)), O::mul(e1, O::set1(64)));
  out[1] = O::add(O::mul(o0, O::set1(83)), O::mul(o1, O::set1(36)));
  out[3] = O::sub(O::mul(o0, O::set1(36)), O::mul(o1, O::set1(83)));
}

// WORDS takes the products of the first butterfly stage on 16-bit pairs: its sums and
// differences must fit 16 bits.
template <class O, int N, bool WORDS> KEST_SIMD_INLINE void forwardCore(const typename O::V* in, typename O::V* out)
{
  using V = typename O::V;
  using T = RowQuads<O>;
  if constexpr (N == 4)
  {
    core4<O, WORDS>(O::add(in[0], in[3]), O::add(in[1], in[2]), O::sub(in[0], in[3]), O::sub(in[1], in[2]), out);
  }
  else
  {
    V even[N / 2], odd[N / 2], evenOut[N / 2];
    for (int n = 0; n < N / 2; n++)
    {
      even[n] = O::add(in[n], in[N - 1 - n]);
      odd[n] = O::sub(in[n], in[N - 1 - n]);
    }
    forwardCore<O, N / 2, false>(even, evenOut);
    if constexpr (WORDS)
    {
      V pairs[N / 4];
      for (int n = 0; n < N / 4; n++)
      {
        pairs[n] = T::pair(odd[2 * n], odd[2 * n + 1]);
      }
      for (int m = 0; m < N / 2; m++)
      {
        out[2 * m] = evenOut[m];
        V sum = T::madd(pairs[0], coefficientPair<O>(dctCoefficient<N>(2 * m + 1, 0), dctCoefficient<N>(2 * m + 1, 1)));
        for (int n = 1; n < N / 4; n++)
        {
          sum = O::add(sum, T::madd(pairs[n], coefficientPair<O>(dctCoefficient<N>(2 * m + 1, 2 * n),
                                                                 dctCoefficient<N>(2 * m + 1, 2 * n + 1))));
        }
        out[2 * m + 1] = sum;
      }
    }
    else
    {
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
}

// WORDS takes every product on 16-bit pairs of inputs: each input must fit 16 bits.
template <class O, int N, bool WORDS>
KEST_SIMD_INLINE void inverseCore(const typename O::V* in, int stride, typename O::V* out)
{
  using V = typename O::V;
  using T = RowQuads<O>;
  if constexpr (N == 4)
  {
    // parts: even 0, odd 0, even 1, odd 1.
    V parts[4];
    core4<O, WORDS>(in[0], in[2 * stride], in[stride], in[3 * stride], parts);
    out[0] = O::add(parts[0], parts[1]);
    out[1] = O::add(parts[2], parts[3]);
    out[2] = O::sub(parts[2], parts[3]);
    out[3] = O::sub(parts[0], parts[1]);
  }
  else
  {
    V even[N / 2];
    inverseCore<O, N / 2, WORDS>(in, 2 * stride, even);
    if constexpr (WORDS)
    {
      V pairs[N / 4];
      for (int m = 0; m < N / 4; m++)
      {
        pairs[m] = T::pair(in[(4 * m + 1) * stride], in[(4 * m + 3) * stride]);
      }
      for (int n = 0; n < N / 2; n++)
      {
        V odd = T::madd(pairs[0], coefficientPair<O>(dctCoefficient<N>(1, n), dctCoefficient<N>(3, n)));
        for (int m = 1; m < N / 4; m++)
        {
          odd = O::add(odd, T::madd(pairs[m], coefficientPair<O>(dctCoefficient<N>(4 * m + 1, n),
                                                                 dctCoefficient<N>(4 * m + 3, n))));
        }
        out[n] = O::add(even[n], odd);
        out[N - 1 - n] = O::sub(even[n], odd);
      }
    }
    else
    {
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
}

// Output k of line j goes to dst[k * line + j]; line is a multiple of the lane count.
template <class O, int N, bool WORDS> void forwardDctLines(const int32_t* src, int32_t* dst, int shift, int line)
{
  using V = typename O::V;
  const V add = O::set1(roundingOf(shift));
  for (int j0 = 0; j0 < line; j0 += O::LANES)
  {
    V in[N], out[N];
    loadColumns<O, N>(src + j0 * N, in);
    forwardCore<O, N, WORDS>(in, out);
    for (int k = 0; k < N; k++)
    {
      O::store(dst + k * line + j0, O::sra(O::add(out[k], add), shift));
    }
  }
}

// Input k of line j is src[k * line + j]; output n goes to dst[j * N + n].
template <class O, int N, bool WORDS>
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
    inverseCore<O, N, WORDS>(in, 1, out);
    for (int n = 0; n < N; n++)
    {
      out[n] = O::max(lo, O::min(hi, O::sra(O::add(out[n], add), shift)));
    }
    storeColumns<O, N>(out, dst + j0 * N);
  }
}

// The 4x4 DST on its four lines at once; shifts are not negative here.
inline void forwardDst4x4(const int32_t* src, int32_t* dst, int shift, int)
{
  __m128i in[4];
  loadColumns<Ops128, 4>(src, in);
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
  __m128i rows[4];
  for (int n = 0; n < 4; n++)
  {
    __m128i sum = Ops128::mul(in[0], Ops128::set1(g_asDstMatrix4[1][0][n]));
    for (int k = 1; k < 4; k++)
    {
      sum = Ops128::add(sum, Ops128::mul(in[k], Ops128::set1(g_asDstMatrix4[1][k][n])));
    }
    sum = Ops128::sra(Ops128::add(sum, add), shift);
    rows[n] = Ops128::max(Ops128::set1(clipMin), Ops128::min(Ops128::set1(clipMax), sum));
  }
  storeColumns<Ops128, 4>(rows, dst);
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
