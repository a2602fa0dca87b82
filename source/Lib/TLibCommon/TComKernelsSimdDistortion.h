// The distortion kernels of the SIMD levels, part of TComKernelsSimd.h:
// included only from there, inside the namespace of one CPU level.

// ---- Distortion -------------------------------------------------------------------------------

// Absolute differences of 16-bit samples in 16-bit lanes: max - min is exact as an unsigned
// 16-bit value for any two samples. The xor makes each d - 2^15 signed, so that the pair sums
// into 32-bit lanes are exact; every vector adds a bias of -2^15 per lane, taken off at the end.
// Words16x8 holds 8 samples, or two rows of 4; Words16x16 holds 16, or two rows of 8.
struct Words16x8
{
  using V = __m128i;
  static constexpr int SAMPLES = 8;
  static V load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V loadHalves(const Sample* first, const Sample* second)
  {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
  }
  static V biasedAbsPairs(V a, V b)
  {
    const V d = _mm_sub_epi16(_mm_max_epi16(a, b), _mm_min_epi16(a, b));
    return _mm_madd_epi16(_mm_xor_si128(d, _mm_set1_epi16(int16_t(0x8000))), _mm_set1_epi16(1));
  }
  static V zero() { return _mm_setzero_si128(); }
  static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V orBits(V a, V b) { return _mm_or_si128(a, b); }
  static bool below4096(V a) { return _mm_testz_si128(a, _mm_set1_epi16(int16_t(~4095))) != 0; }
  static uint32_t hsum(V a) { return Ops128::hsum(a); }
};

#ifdef KEST_SIMD_OPS_256
struct Words16x16
{
  using V = __m256i;
  static constexpr int SAMPLES = 16;
  static V load(const Sample* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static V loadHalves(const Sample* first, const Sample* second)
  {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
  }
  static V biasedAbsPairs(V a, V b)
  {
    const V d = _mm256_sub_epi16(_mm256_max_epi16(a, b), _mm256_min_epi16(a, b));
    return _mm256_madd_epi16(_mm256_xor_si256(d, _mm256_set1_epi16(int16_t(0x8000))), _mm256_set1_epi16(1));
  }
  static V zero() { return _mm256_setzero_si256(); }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V orBits(V a, V b) { return _mm256_or_si256(a, b); }
  static bool below4096(V a) { return _mm256_testz_si256(a, _mm256_set1_epi16(int16_t(~4095))) != 0; }
  static uint32_t hsum(V a) { return Ops256::hsum(a); }
};
#endif

// SAD of the rows 0, step, 2 x step, ... (step = 1 << iSubShift) with the sum scaled back; a
// 64x64 sum of differences below 2^16 stays below 2^28, so the biased lanes may wrap. Widths
// are whole vectors plus at most half a vector, whose columns of two visited rows share one.
template <class W> KEST_SIMD_INLINE Distortion sadRows(const DtParam* p, int width)
{
  TCOM_ASSERT(width % (W::SAMPLES / 2) == 0);
  const int full = width / W::SAMPLES * W::SAMPLES;
  const bool half = full != width;
  if (p->bWeighted)
  {
    return TComRdCostWeightPrediction::weightedSad(p);
  }
  const int subShift = p->iSubShift;
  const int orgStep = p->iOrgStride << subShift;
  const int candStep = p->iCandStride << subShift;
  const Sample* org = p->pOrgBlk;
  const Sample* cand = p->pCandBlk;
  int rows = (p->iRows + (1 << subShift) - 1) >> subShift;
  uint32_t vectors = 0;
  typename W::V acc = W::zero();
  for (; rows >= 2; rows -= 2)
  {
    for (int x = 0; x < full; x += W::SAMPLES)
    {
      acc = W::add32(acc, W::biasedAbsPairs(W::load(org + x), W::load(cand + x)));
      acc = W::add32(acc, W::biasedAbsPairs(W::load(org + orgStep + x), W::load(cand + candStep + x)));
    }
    if (half)
    {
      acc = W::add32(acc, W::biasedAbsPairs(W::loadHalves(org + full, org + orgStep + full),
                                            W::loadHalves(cand + full, cand + candStep + full)));
    }
    vectors += 2 * (full / W::SAMPLES) + (half ? 1 : 0);
    org += 2 * orgStep;
    cand += 2 * candStep;
  }
  if (rows == 1)
  {
    for (int x = 0; x < full; x += W::SAMPLES)
    {
      acc = W::add32(acc, W::biasedAbsPairs(W::load(org + x), W::load(cand + x)));
    }
    if (half)
    {
      // The second half compares the candidate with itself.
      acc = W::add32(
          acc, W::biasedAbsPairs(W::loadHalves(org + full, cand + full), W::loadHalves(cand + full, cand + full)));
    }
    vectors += full / W::SAMPLES + (half ? 1 : 0);
  }
  const uint32_t sum = W::hsum(acc) + vectors * uint32_t(W::SAMPLES) * 0x8000u;
  return (sum << subShift) >> (p->iBitDepth - 8);
}

// Sum of squares shifted by 2 x (bitDepth - 8): a square of a difference below 2^16 fits in 32
// unsigned bits, and the lanes wrap like the plain 32-bit sum.
template <class O> Distortion sseRows(const DtParam* p, int width)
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

template <class O, int W> Distortion sseWidth(const DtParam* p)
{
  TCOM_ASSERT(!p->bWeighted || p->iCols == W);
  return sseRows<O>(p, W);
}

template <class W, int WIDTH> Distortion sadWidth(const DtParam* p)
{
  return sadRows<W>(p, WIDTH);
}

template <class W> Distortion sadW16Multiple(const DtParam* p)
{
  TCOM_ASSERT(p->bWeighted || p->iCols % 16 == 0);
  return sadRows<W>(p, p->bWeighted ? 16 : p->iCols);
}

template <class O> Distortion sseW16Multiple(const DtParam* p)
{
  TCOM_ASSERT(p->bWeighted || p->iCols % 16 == 0);
  return sseRows<O>(p, p->iCols);
}

// In-place Walsh-Hadamard transform across N vectors (lane by lane), for any O with add and sub.
template <class O, int N> KEST_SIMD_INLINE void walshHadamard(typename O::V* v)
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
inline Distortion hadamard4x4Of32(const Sample* org, const Sample* cand, int orgStride, int candStride)
{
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

// The differences of rows 0 and 1 (a) and of rows 2 and 3 (b) of 4 rows, one row per half of
// each register, when every sample lies in [0, 4095]; false, with nothing written, otherwise.
template <class W>
KEST_SIMD_INLINE bool tileDifferences12(const Sample* org, const Sample* cand, int orgStride, int candStride,
                                        typename W::V& a, typename W::V& b)
{
  using V = typename W::V;
  const V o01 = W::loadHalves(org, org + orgStride);
  const V o23 = W::loadHalves(org + 2 * orgStride, org + 3 * orgStride);
  const V c01 = W::loadHalves(cand, cand + candStride);
  const V c23 = W::loadHalves(cand + 2 * candStride, cand + 3 * candStride);
  if (!W::below4096(W::orBits(W::orBits(o01, o23), W::orBits(c01, c23))))
  {
    return false;
  }
  a = W::sub16(o01, c01);
  b = W::sub16(o23, c23);
  return true;
}

// The last butterfly stage of a Walsh-Hadamard transform need not be computed for the sum of
// absolute coefficients: |a + b| + |a - b| = 2 x max(|a|, |b|).
KEST_SIMD_INLINE __m128i maxOfAbs16(__m128i a, __m128i b)
{
  return _mm_max_epi16(_mm_abs_epi16(a), _mm_abs_epi16(b));
}

// In 16-bit lanes, two rows per register, when every sample lies in [0, 4095]: the values before
// the last stage are at most 8 x 4095 in magnitude. The sum of the 32-bit lanes is the tile's
// cost: the sum of the absolute coefficients is twice it, and (2 x m + 1) >> 1 = m. False, with
// nothing written, for other samples.
KEST_SIMD_INLINE bool hadamard4x4Lanes(const Sample* org, const Sample* cand, int orgStride, int candStride,
                                       __m128i& lanes)
{
  __m128i a, b;
  if (!tileDifferences12<Words16x8>(org, cand, orgStride, candStride, a, b))
  {
    return false;
  }
  // Rows: (0, 1) + (2, 3), then within each register's halves.
  __m128i s = _mm_add_epi16(a, b);
  __m128i d = _mm_sub_epi16(a, b);
  __m128i x = _mm_unpacklo_epi64(s, d);
  __m128i y = _mm_unpackhi_epi64(s, d);
  const __m128i p = _mm_add_epi16(x, y);
  const __m128i q = _mm_sub_epi16(x, y);
  // Transposed: columns (0, 1) and (2, 3), the rows in some order.
  const __m128i u = _mm_unpacklo_epi16(p, q);
  const __m128i v = _mm_unpackhi_epi16(p, q);
  const __m128i e = _mm_unpacklo_epi16(u, v);
  const __m128i f = _mm_unpackhi_epi16(u, v);
  s = _mm_add_epi16(e, f);
  d = _mm_sub_epi16(e, f);
  x = _mm_unpacklo_epi64(s, d);
  y = _mm_unpackhi_epi64(s, d);
  lanes = _mm_madd_epi16(maxOfAbs16(x, y), _mm_set1_epi16(1));
  return true;
}

inline Distortion hadamard4x4(const Sample* org, const Sample* cand, int orgStride, int candStride, int step)
{
  TCOM_ASSERT(step == 1);
  __m128i lanes;
  if (!hadamard4x4Lanes(org, cand, orgStride, candStride, lanes))
  {
    return hadamard4x4Of32(org, cand, orgStride, candStride);
  }
  return Ops128::hsum(lanes);
}

#ifdef KEST_SIMD_OPS_256
// One 4-sample butterfly stage within each group of four 16-bit lanes: v x signs + v with its
// lanes swapped by the byte shuffle.
KEST_SIMD_INLINE __m256i butterflyInFours(__m256i v, __m256i swap, __m256i signs)
{
  return _mm256_add_epi16(_mm256_sign_epi16(v, signs), _mm256_shuffle_epi8(v, swap));
}

// Two side by side 4x4 tiles (8 x 4 samples) as hadamard4x4Lanes, rows 0 and 1 in the two
// 128-bit lanes of one register, rows 2 and 3 in another; the stage across the 128-bit lanes
// is the one never computed.
KEST_SIMD_INLINE bool hadamard4x4PairLanes(const Sample* org, const Sample* cand, int orgStride, int candStride,
                                           __m256i& lanes)
{
  __m256i a, b;
  if (!tileDifferences12<Words16x16>(org, cand, orgStride, candStride, a, b))
  {
    return false;
  }
  __m256i s = _mm256_add_epi16(a, b);
  __m256i d = _mm256_sub_epi16(a, b);
  // Columns (0, 1) and (2, 3), then (0, 2) and (1, 3).
  const __m256i swapPairs =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  const __m256i swapHalves =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11));
  const __m256i signsPairs = _mm256_set1_epi32(int32_t(0xffff0001u));
  const __m256i signsHalves = _mm256_set1_epi64x(int64_t(0xffffffff00010001ull));
  s = butterflyInFours(butterflyInFours(s, swapPairs, signsPairs), swapHalves, signsHalves);
  d = butterflyInFours(butterflyInFours(d, swapPairs, signsPairs), swapHalves, signsHalves);
  const __m256i absS = _mm256_abs_epi16(s);
  const __m256i absD = _mm256_abs_epi16(d);
  const __m256i largest =
      _mm256_max_epi16(_mm256_permute2x128_si256(absS, absD, 0x20), _mm256_permute2x128_si256(absS, absD, 0x31));
  lanes = _mm256_madd_epi16(largest, _mm256_set1_epi16(1));
  return true;
}
#endif

// Sum of the 4x4 tile costs of a block whose sides are multiples of 4: each cost is a lane sum,
// so the lanes are summed once per block (a 64x64 block has 256 tiles, each lane below 2^16),
// and once per row of tiles only under an exit limit (the cap of hadamardCostOf8x8Tiles).
inline Distortion hadamardCostOf4x4Tiles(const DtParam* p)
{
  TCOM_ASSERT(p->iStep == 1 && p->iRows % 4 == 0 && p->iCols % 4 == 0);
  const int shift = p->iBitDepth - 8;
  const Distortion limit = p->uiEarlyExitLimit;
  __m128i sum = _mm_setzero_si128();
#ifdef KEST_SIMD_OPS_256
  __m256i pairSum = _mm256_setzero_si256();
#endif
  Distortion wide = 0;
  auto total = [&]
  {
#ifdef KEST_SIMD_OPS_256
    return Ops128::hsum(_mm_add_epi32(
               sum, _mm_add_epi32(_mm256_castsi256_si128(pairSum), _mm256_extracti128_si256(pairSum, 1)))) +
           wide;
#else
    return Ops128::hsum(sum) + wide;
#endif
  };
  for (int y = 0; y < p->iRows; y += 4)
  {
    if (y > 0 && limit != DT_NO_EARLY_EXIT && (total() >> shift) >= limit)
    {
      return limit;
    }
    const Sample* org = p->pOrgBlk + y * p->iOrgStride;
    const Sample* cand = p->pCandBlk + y * p->iCandStride;
    int x = 0;
#ifdef KEST_SIMD_OPS_256
    for (; x + 8 <= p->iCols; x += 8)
    {
      __m256i lanes;
      if (hadamard4x4PairLanes(org + x, cand + x, p->iOrgStride, p->iCandStride, lanes))
      {
        pairSum = _mm256_add_epi32(pairSum, lanes);
      }
      else
      {
        wide += hadamard4x4Of32(org + x, cand + x, p->iOrgStride, p->iCandStride) +
                hadamard4x4Of32(org + x + 4, cand + x + 4, p->iOrgStride, p->iCandStride);
      }
    }
#endif
    for (; x < p->iCols; x += 4)
    {
      __m128i lanes;
      if (hadamard4x4Lanes(org + x, cand + x, p->iOrgStride, p->iCandStride, lanes))
      {
        sum = _mm_add_epi32(sum, lanes);
      }
      else
      {
        wide += hadamard4x4Of32(org + x, cand + x, p->iOrgStride, p->iCandStride);
      }
    }
  }
  return std::min(total() >> shift, limit);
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
// side). With every sample in [0, 1023] a difference is at most 1023 in magnitude and each value
// before the last butterfly stage, which is never computed, at most 32 x 1023 < 2^15, so the
// 16-bit sums are exact; the caller checks the range.
struct Words128
{
  using V = __m128i;
  static constexpr int TILES = 1;
  static V load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V add(V a, V b) { return _mm_add_epi16(a, b); }
  static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V orBits(V a, V b) { return _mm_or_si128(a, b); }
  static bool below1024(V a) { return _mm_testz_si128(a, _mm_set1_epi16(int16_t(~1023))) != 0; }
  static V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
  static V maxOfAbs(V a, V b) { return _mm_max_epi16(_mm_abs_epi16(a), _mm_abs_epi16(b)); }
  // Pairwise 32-bit sums.
  static V pairs(V a) { return _mm_madd_epi16(a, _mm_set1_epi16(1)); }
  static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  // The sum of each 128 bits into every 32-bit lane of them.
  static V spreadSums(V a)
  {
    a = _mm_add_epi32(a, _mm_shuffle_epi32(a, 0x4e));
    return _mm_add_epi32(a, _mm_shuffle_epi32(a, 0xb1));
  }
  static V halved(V a) { return _mm_srli_epi32(_mm_add_epi32(a, _mm_set1_epi32(1)), 1); }
  // The first lane of each 128 bits, summed.
  static uint32_t firstLanes(V a) { return uint32_t(_mm_cvtsi128_si32(a)); }
  static V zero() { return _mm_setzero_si128(); }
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
  static bool below1024(V a) { return _mm256_testz_si256(a, _mm256_set1_epi16(int16_t(~1023))) != 0; }
  static V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
  static V maxOfAbs(V a, V b) { return _mm256_max_epi16(_mm256_abs_epi16(a), _mm256_abs_epi16(b)); }
  static V pairs(V a) { return _mm256_madd_epi16(a, _mm256_set1_epi16(1)); }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V spreadSums(V a)
  {
    a = _mm256_add_epi32(a, _mm256_shuffle_epi32(a, 0x4e));
    return _mm256_add_epi32(a, _mm256_shuffle_epi32(a, 0xb1));
  }
  static V halved(V a) { return _mm256_srli_epi32(_mm256_add_epi32(a, _mm256_set1_epi32(1)), 1); }
  static uint32_t firstLanes(V a) { return uint32_t(_mm256_cvtsi256_si32(a)) + uint32_t(_mm256_extract_epi32(a, 4)); }
  static V zero() { return _mm256_setzero_si256(); }
};
#endif

// Costs of W::TILES adjacent 8x8 tiles, each in every lane of its 128 bits of costs; false, with
// nothing written, when a sample lies outside [0, 1023].
template <class W>
KEST_SIMD_INLINE bool hadamard8x8WordLanes(const Sample* org, const Sample* cand, int orgStride, int candStride,
                                           typename W::V& costs)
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
  if (!W::below1024(any))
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
  walshHadamard<W, 4>(v);
  walshHadamard<W, 4>(v + 4);
  // The sum of the last stage's absolute values is twice this one, and (2 x m + 2) >> 2 =
  // (m + 1) >> 1.
  const V sum = W::add32(W::add32(W::pairs(W::maxOfAbs(v[0], v[4])), W::pairs(W::maxOfAbs(v[1], v[5]))),
                         W::add32(W::pairs(W::maxOfAbs(v[2], v[6])), W::pairs(W::maxOfAbs(v[3], v[7]))));
  costs = W::halved(W::spreadSums(sum));
  return true;
}

// The cost of one tile (W of one tile) as a single tile cost of hadamardCostOf8x8Tiles.
template <class W>
bool hadamard8x8Words(const Sample* org, const Sample* cand, int orgStride, int candStride, Distortion* cost)
{
  static_assert(W::TILES == 1);
  typename W::V lanes;
  if (!hadamard8x8WordLanes<W>(org, cand, orgStride, candStride, lanes))
  {
    return false;
  }
  *cost = W::firstLanes(lanes);
  return true;
}

#ifdef KEST_SIMD_OPS_256
// One tile as hadamard8x8Words<Words128>, rows k and k + 4 in the two 128-bit lanes of register
// k: the stage between them, across the lanes, is the one never computed.
inline bool hadamard8x8Lanes256(const Sample* org, const Sample* cand, int orgStride, int candStride, Distortion* cost)
{
  __m256i r[4];
  __m256i any = _mm256_setzero_si256();
  for (int k = 0; k < 4; k++)
  {
    const __m256i o = Words16x16::loadHalves(org + k * orgStride, org + (k + 4) * orgStride);
    const __m256i c = Words16x16::loadHalves(cand + k * candStride, cand + (k + 4) * candStride);
    any = _mm256_or_si256(any, _mm256_or_si256(o, c));
    r[k] = _mm256_sub_epi16(o, c);
  }
  if (!Words256::below1024(any))
  {
    return false;
  }
  walshHadamard<Words256, 4>(r);
  // Four rows of eight columns per lane transposed: z[k] holds columns 2k and 2k + 1.
  const __m256i t0 = _mm256_unpacklo_epi16(r[0], r[1]), t1 = _mm256_unpackhi_epi16(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi16(r[2], r[3]), t3 = _mm256_unpackhi_epi16(r[2], r[3]);
  __m256i z[4] = {_mm256_unpacklo_epi32(t0, t2), _mm256_unpackhi_epi32(t0, t2), _mm256_unpacklo_epi32(t1, t3),
                  _mm256_unpackhi_epi32(t1, t3)};
  // Columns (0, 4), then (0, 2), then (0, 1) between the halves of each lane.
  const __m256i a0 = _mm256_add_epi16(z[0], z[2]), a1 = _mm256_add_epi16(z[1], z[3]);
  const __m256i a2 = _mm256_sub_epi16(z[0], z[2]), a3 = _mm256_sub_epi16(z[1], z[3]);
  const __m256i b0 = _mm256_add_epi16(a0, a1), b1 = _mm256_sub_epi16(a0, a1);
  const __m256i b2 = _mm256_add_epi16(a2, a3), b3 = _mm256_sub_epi16(a2, a3);
  const __m256i x01 = _mm256_unpacklo_epi64(b0, b1), y01 = _mm256_unpackhi_epi64(b0, b1);
  const __m256i x23 = _mm256_unpacklo_epi64(b2, b3), y23 = _mm256_unpackhi_epi64(b2, b3);
  const __m256i e0 = _mm256_abs_epi16(_mm256_add_epi16(x01, y01)), e1 = _mm256_abs_epi16(_mm256_sub_epi16(x01, y01));
  const __m256i e2 = _mm256_abs_epi16(_mm256_add_epi16(x23, y23)), e3 = _mm256_abs_epi16(_mm256_sub_epi16(x23, y23));
  const __m256i m01 =
      _mm256_max_epi16(_mm256_permute2x128_si256(e0, e1, 0x20), _mm256_permute2x128_si256(e0, e1, 0x31));
  const __m256i m23 =
      _mm256_max_epi16(_mm256_permute2x128_si256(e2, e3, 0x20), _mm256_permute2x128_si256(e2, e3, 0x31));
  // (2 x m + 2) >> 2 = (m + 1) >> 1 as in hadamard8x8Words.
  *cost = (Ops256::hsum(_mm256_add_epi32(Words256::pairs(m01), Words256::pairs(m23))) + 1) >> 1;
  return true;
}
#endif

// Sum of the 8x8 tile costs of a block whose sides are multiples of 8, W::TILES tiles at a time
// (the last columns one tile at a time with single) where the samples allow 16-bit sums, else
// tile by tile with the 32-bit tile; capped at uiEarlyExitLimit, checked after each row of tiles.
// The costs of the groups stay in lanes until a sum is needed.
using SingleTileCost = bool (*)(const Sample* org, const Sample* cand, int orgStride, int candStride, Distortion* cost);
template <class W, SingleTileCost single> Distortion hadamardCostOf8x8Tiles(const DtParam* p, TileCost tile8x8)
{
  TCOM_ASSERT(p->iStep == 1);
  const int shift = p->iBitDepth - 8;
  const Distortion limit = p->uiEarlyExitLimit;
  typename W::V groups = W::zero();
  Distortion sum = 0;
  for (int y = 0; y < p->iRows; y += 8)
  {
    const Sample* org = p->pOrgBlk + y * p->iOrgStride;
    const Sample* cand = p->pCandBlk + y * p->iCandStride;
    int x = 0;
    for (; x + 8 * W::TILES <= p->iCols; x += 8 * W::TILES)
    {
      typename W::V costs;
      if (hadamard8x8WordLanes<W>(org + x, cand + x, p->iOrgStride, p->iCandStride, costs))
      {
        groups = W::add32(groups, costs);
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
      Distortion cost = 0;
      if (!single(org + x, cand + x, p->iOrgStride, p->iCandStride, &cost))
      {
        cost = tile8x8(org + x, cand + x, p->iOrgStride, p->iCandStride, 1);
      }
      sum += cost;
    }
    if (limit != DT_NO_EARLY_EXIT && ((sum + W::firstLanes(groups)) >> shift) >= limit)
    {
      return limit;
    }
  }
  return std::min((sum + W::firstLanes(groups)) >> shift, limit);
}

// A level's Hadamard cost: whole 8x8 tiles where the sides allow, else whole 4x4 tiles; weighted
// costs and other sides go tile by tile.
template <class W, SingleTileCost single, TileCost tile8x8> Distortion hadamardCostOfTiles(const DtParam* p)
{
  if (!p->bWeighted && p->iRows % 8 == 0 && p->iCols % 8 == 0)
  {
    return hadamardCostOf8x8Tiles<W, single>(p, tile8x8);
  }
  if (!p->bWeighted && p->iRows % 4 == 0 && p->iCols % 4 == 0)
  {
    return hadamardCostOf4x4Tiles(p);
  }
  return DistortionKernels::hadamardCostByTiles(p, tile8x8, hadamard4x4);
}
