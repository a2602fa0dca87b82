// Integer transforms of H.265 (8.6.4.2): DCT-II approximations of 4 to 32 points, the 4x4
// DST-VII, the separable 2-D drivers with their rounding shifts and clipping.
#pragma once

#include <array>
#include <cstdint>

namespace TransformMatrix
{
// Scaled cosines cos(m * pi / 64) for m = 0..32 from which every DCT row is built; entry 0 is
// the DC basis value.
inline constexpr int16_t COSINES[33] = {64, 90, 90, 90, 89, 88, 87, 85, 83, 82, 80, 78, 75, 73, 70, 67, 64,
                                        61, 57, 54, 50, 46, 43, 38, 36, 31, 25, 22, 18, 13, 9,  4,  0};

// Entry [k][n] of the N-point DCT: the cosine of k * (2n + 1) * pi / (2N).
constexpr int16_t dctEntry(int size, int k, int n)
{
  if (k == 0)
  {
    return 64;
  }
  const int angle = (k * (32 / size) * (2 * n + 1)) % 128; // in units of pi / 64
  if (angle <= 32)
    return COSINES[angle];
  if (angle <= 64)
    return int16_t(-COSINES[64 - angle]);
  if (angle <= 96)
    return int16_t(-COSINES[angle - 64]);
  return COSINES[128 - angle];
}

template <int N>
struct Matrix
{
  int16_t m[2][N][N];
};

template <int N>
constexpr Matrix<N> makeDct()
{
  Matrix<N> t{};
  for (int dir = 0; dir < 2; dir++)
    for (int k = 0; k < N; k++)
      for (int n = 0; n < N; n++)
        t.m[dir][k][n] = dctEntry(N, k, n);
  return t;
}

inline constexpr Matrix<8> DCT8 = makeDct<8>();
inline constexpr Matrix<16> DCT16 = makeDct<16>();
inline constexpr Matrix<32> DCT32 = makeDct<32>();
} // namespace TransformMatrix

// [direction][k][n]: direction 0 forward, 1 inverse (same numbers), k the basis function.
inline constexpr const auto& g_asDctMatrix8 = TransformMatrix::DCT8.m;
inline constexpr const auto& g_asDctMatrix16 = TransformMatrix::DCT16.m;
inline constexpr const auto& g_asDctMatrix32 = TransformMatrix::DCT32.m;
inline constexpr int16_t g_asDstMatrix4[2][4][4] = {
  {{29, 55, 74, 84}, {74, 74, 0, -74}, {84, -29, -74, 55}, {55, -84, 74, -29}},
  {{29, 55, 74, 84}, {74, 74, 0, -74}, {84, -29, -74, 55}, {55, -84, 74, -29}}};

// value >> shift for shift >= 0, value << -shift otherwise.
constexpr int32_t rightShiftSigned(int32_t value, int shift)
{
  return shift >= 0 ? value >> shift : value << -shift;
}

// Forward kernels: N-point DCT of each of line rows; output k of row j goes to dst[k * line + j].
void forwardDct4Butterfly(const int32_t* src, int32_t* dst, int shift, int line);
void forwardDct8Butterfly(const int32_t* src, int32_t* dst, int shift, int line);
void forwardDct16Butterfly(const int32_t* src, int32_t* dst, int shift, int line);
void forwardDct32Butterfly(const int32_t* src, int32_t* dst, int shift, int line);
// Inverse kernels: input k of column j is src[k * line + j]; output n goes to dst[j * N + n].
void inverseDct4Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax);
void inverseDct8Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax);
void inverseDct16Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax);
void inverseDct32Butterfly(const int32_t* src, int32_t* dst, int shift, int line, int32_t clipMin, int32_t clipMax);
void forwardDst4(const int32_t* src, int32_t* dst, int shift);
void inverseDst4(const int32_t* src, int32_t* dst, int shift, int32_t clipMin, int32_t clipMax);

struct TComKernelTable;

// Separable transforms of width x height blocks (4..32), coefficients in raster order. The
// DST is used only for 4x4 blocks with useDst. Each pass runs on the table's 32-bit kernels when
// the largest input bounds every sum below 2^31, else on its exact ones, and on their word forms
// when its inputs are also within the words' limit; the versions without a table use the plain
// kernels.
void forwardTransform2D(const TComKernelTable& kernels, int bitDepth, const int32_t* block, int32_t* coeff,
                        int width, int height, bool useDst, int maxDynamicRange);
void inverseTransform2D(const TComKernelTable& kernels, int bitDepth, const int32_t* coeff, int32_t* block,
                        int width, int height, bool useDst, int maxDynamicRange);
void forwardTransform2D(int bitDepth, const int32_t* block, int32_t* coeff, int width, int height, bool useDst,
                        int maxDynamicRange);
// The result fits in 16 bits.
void inverseTransform2D(int bitDepth, const int32_t* coeff, int32_t* block, int width, int height, bool useDst,
                        int maxDynamicRange);
