// The transform and dequantisation kernels of the SIMD levels, part of TComKernelsSimd.h:
// included only from there, inside the namespace of one CPU level.

// ---- Transforms -------------------------------------------------------------------------------
// Vectorised across the lines of a pass. The drivers use these 32-bit versions only where every
// partial sum stays below 2^31 (see forwardTransform2D).

template <int N> constexpr int32_t dctCoefficient(int k, int n)
{
  return g_asDctMatrix32[0][k * (32 / N)][n];
}

template <class O, int N> KEST_SIMD_INLINE void forwardCore(const typename O::V* in, typename O::V* out)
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

template <class O, int N> KEST_SIMD_INLINE void inverseCore(const typename O::V* in, int stride, typename O::V* out)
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
template <class O, int N> void forwardDctLines(const int32_t* src, int32_t* dst, int shift, int line)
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
