// Kernels written once over a vector type of 32-bit lanes (Ops128: 4 lanes, Ops256: 8 lanes),
// and those of prediction samples over 16-bit lanes (TComKernelsSimdInterpolation.h).
// Included only by the files of one CPU level, each inside its own namespace after a
// '#pragma GCC target' line, so that every function here is compiled for that level alone and
// the rest of the build stays baseline x86-64. All sums are integer sums that cannot overflow
// (the bounds are with each kernel), so the lane order of the sums cannot change a result.
// Expects TComKernels.h, TComTrQuant.h, TComRdCostWeightPrediction.h, TComInterpolationFilter.h,
// <algorithm>, <cstring>, <immintrin.h> and <type_traits>, and DistortionKernels::TileCost as TileCost.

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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(_mm256_permute4x64_epi64(low, 0x08)));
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

#include "TComKernelsSimdDistortion.h"
#include "TComKernelsSimdTransform.h"
#include "TComKernelsSimdSamples.h"
#include "TComKernelsSimdInterpolation.h"
#include "TComKernelsSimdSao.h"

#undef KEST_SIMD_INLINE
