// The SAO statistics kernels of the SIMD levels, part of TComKernelsSimd.h: included only from
// there, inside the namespace of one CPU level.

// ---- SAO statistics ---------------------------------------------------------------------------

// Samples in 16-bit lanes. The classes come from signed comparisons, exact for any samples;
// org - rec wraps only where the two differ by 2^15 or more, which the kernel detects.
// The loads, sets and arithmetic shared with the prediction kernels come from their lane types.
struct SaoLanes128 : Pels128
{
  static V add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V greater(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  static V equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  static V orBits(V a, V b) { return _mm_or_si128(a, b); }
  static V xorBits(V a, V b) { return _mm_xor_si128(a, b); }
  static V pairs(V a) { return madd(a, set16(1)); }
  static int32_t hsum32(V a) { return int32_t(Ops128::hsum(a)); }
  static bool signsClear(V a) { return _mm_testz_si128(a, _mm_set1_epi16(int16_t(0x8000))) != 0; }
};

#ifdef KEST_SIMD_OPS_256
struct SaoLanes256 : Pels256
{
  static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V greater(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  static V equal(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  static V orBits(V a, V b) { return _mm256_or_si256(a, b); }
  static V xorBits(V a, V b) { return _mm256_xor_si256(a, b); }
  static V pairs(V a) { return madd(a, set16(1)); }
  static int32_t hsum32(V a) { return int32_t(Ops256::hsum(a)); }
  static bool signsClear(V a) { return _mm256_testz_si256(a, _mm256_set1_epi16(int16_t(0x8000))) != 0; }
};
#endif

// The whole vectors of each row with L, the remaining columns with the kernel tail. The sums
// are flushed every 4096 samples or so: each flush's sums stay below 2^28 in magnitude, so the
// 32-bit lanes may wrap, and each 16-bit count lane below 2^10. A block where org - rec wraps
// is measured again by the plain kernel.
template <class L, SaoStatisticsKernel tail>
void edgeStatisticsOf(const Sample* rec, int recStride, const Sample* org, int orgStride, int width, int height, int dx,
                      int dy, int64_t* sums, int64_t* counts)
{
  using V = typename L::V;
  using SaoKernels::EDGE_CLASS_COUNT;
  const int vectorWidth = width / L::SAMPLES * L::SAMPLES;
  if (vectorWidth < width)
  {
    tail(rec + vectorWidth, recStride, org + vectorWidth, orgStride, width - vectorWidth, height, dx, dy, sums, counts);
  }
  if (vectorWidth == 0)
  {
    return;
  }
  const int offset = dy * recStride + dx;
  const int rowsPerFlush = std::max(1, 4096 / vectorWidth);
  // Classes 0, 1, 3 and 4 are counted; class 2 is the rest.
  constexpr int COUNTED[4] = {0, 1, 3, 4};
  int64_t blockSums[EDGE_CLASS_COUNT] = {};
  int64_t blockCounts[EDGE_CLASS_COUNT] = {};
  V wrapped = L::zero();
  for (int y0 = 0; y0 < height; y0 += rowsPerFlush)
  {
    const int y1 = std::min(height, y0 + rowsPerFlush);
    V classSums[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    V classCounts[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    V total = L::zero();
    for (int y = y0; y < y1; y++)
    {
      for (int x = 0; x < vectorWidth; x += L::SAMPLES)
      {
        const Sample* c = rec + y * recStride + x;
        const V cur = L::load(c);
        const V a = L::load(c + offset);
        const V b = L::load(c - offset);
        const V o = L::load(org + y * orgStride + x);
        // sign(c - a) = (a > c) - (c > a) with comparisons of -1 for true.
        const V edge = L::add16(L::sub16(L::greater(a, cur), L::greater(cur, a)),
                                L::sub16(L::greater(b, cur), L::greater(cur, b)));
        const V diff = L::sub16(o, cur);
        wrapped = L::orBits(wrapped, L::andBits(L::xorBits(o, cur), L::xorBits(o, diff)));
        total = L::add32(total, L::pairs(diff));
        for (int k = 0; k < 4; k++)
        {
          const V in = L::equal(edge, L::set16(int16_t(COUNTED[k] - 2)));
          classSums[k] = L::add32(classSums[k], L::pairs(L::andBits(in, diff)));
          classCounts[k] = L::sub16(classCounts[k], in);
        }
      }
    }
    int32_t restSum = L::hsum32(total);
    int32_t restCount = (y1 - y0) * vectorWidth;
    for (int k = 0; k < 4; k++)
    {
      const int32_t sum = L::hsum32(classSums[k]);
      const int32_t count = L::hsum32(L::pairs(classCounts[k]));
      blockSums[COUNTED[k]] += sum;
      blockCounts[COUNTED[k]] += count;
      restSum -= sum;
      restCount -= count;
    }
    blockSums[2] += restSum;
    blockCounts[2] += restCount;
  }
  if (!L::signsClear(wrapped))
  {
    SaoKernels::edgeStatistics(rec, recStride, org, orgStride, vectorWidth, height, dx, dy, sums, counts);
    return;
  }
  for (int k = 0; k < EDGE_CLASS_COUNT; k++)
  {
    sums[k] += blockSums[k];
    counts[k] += blockCounts[k];
  }
}
