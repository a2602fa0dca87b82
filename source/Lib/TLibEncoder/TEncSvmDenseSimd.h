// The vectorised estimate of a dense machine's decision value, SVM_SIMD_WIDTH vectors per
// register. Included inside a target region and a namespace of its own (TEncSvmDenseSimd.cpp).
//
// The bound. Both forms start from the same kernel arguments a_i = -gamma x d_i (the distances
// are summed term by term in the same order, so they are equal bit for bit); let E_i = e^(a_i)
// exactly, T = sum c_i E_i - rho, S = sum |c_i| E_i + |rho|, u = 2^-53 and n the number of terms.
// - The exact form: the C library's exp is taken within 4 units in the last place (2^-50
//   relative; glibc documents 1), each product rounds once, and a recursive sum of n + 1 terms
//   is within (n + 1)u / (1 - (n + 1)u) of their magnitudes: |V - T| <= (2^-50 + (n + 3)u) S,
//   ignoring products of two such terms.
// - This form: exp below is within 2^-44 relative for |a| <= 700 (the reduced argument r is
//   within one rounding of a - k ln 2, the split ln 2 makes k x ln2High exact; the polynomial's
//   remainder is below 4e-16 for |r| <= 0.35 and its Horner evaluation within 24u x e^0.7
//   relative; scaling by 2^k is exact), and the lanes and their final sum form a summation
//   tree no deeper than n + 1: |F - T| <= (2^-44 + (n + 3)u) S.
// So |F - V| <= (2^-50 + 2^-44 + 2(n + 3)u) S; computing S with rounded magnitudes moves it by
// far less than the factor 2 below (which also covers the products left out). Where |F| exceeds
// the bound, V is not 0 and has F's sign. 2^-40 stands for both exp terms, with room.

using SimdDoubles = double __attribute__((vector_size(SVM_SIMD_WIDTH * sizeof(double))));
using SimdMask = decltype(SimdDoubles{} < SimdDoubles{});
using SimdBits = unsigned long long __attribute__((vector_size(SVM_SIMD_WIDTH * sizeof(long long))));
constexpr int SIMD_PARTS = SVM_BLOCK / SVM_SIMD_WIDTH;
constexpr double KERNEL_ARGUMENT_LIMIT = 700; // e^a stays normal and finite, 2^k a normal scale
constexpr double EXP_ERROR = 0x1p-40;
constexpr double UNIT_ROUNDOFF = 0x1p-53;
constexpr int EXP_DEGREE = 12;

[[gnu::always_inline]] inline SimdDoubles loadDoubles(const double* p)
{
  SimdDoubles v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// e^a for |a| <= 700, for each of the parts side by side: a = k ln 2 + r with k an integer and
// |r| <= 0.35, e^r by its Taylor polynomial, 2^k built in the exponent field.
[[gnu::always_inline]] inline void expInRange(SimdDoubles (&a)[SIMD_PARTS])
{
  constexpr double shifter = 0x1.8p52;        // adding it rounds to an integer, held in the low bits
  constexpr double ln2High = 0x1.62e42feep-1; // 33 significant bits: k x ln2High is exact
  constexpr double ln2Low = 0x1.a39ef35793c76p-33;
  constexpr auto inverseFactorials = []
  {
    std::array<double, EXP_DEGREE + 1> f{};
    double factorial = 1;
    for (int j = 0; j <= EXP_DEGREE; j++)
    {
      factorial *= j > 0 ? j : 1;
      f[size_t(j)] = 1.0 / factorial;
    }
    return f;
  }();
  SimdDoubles t[SIMD_PARTS];
  SimdDoubles r[SIMD_PARTS];
  SimdDoubles p[SIMD_PARTS];
#pragma GCC unroll 8
  for (int part = 0; part < SIMD_PARTS; part++)
  {
    t[part] = a[part] * 0x1.71547652b82fep0 + shifter;
    const SimdDoubles k = t[part] - shifter;
    r[part] = (a[part] - k * ln2High) - k * ln2Low;
    p[part] = SimdDoubles{} + inverseFactorials[EXP_DEGREE];
  }
#pragma GCC unroll 16
  for (int j = EXP_DEGREE - 1; j >= 0; j--)
  {
#pragma GCC unroll 8
    for (int part = 0; part < SIMD_PARTS; part++)
      p[part] = p[part] * r[part] + inverseFactorials[size_t(j)];
  }
#pragma GCC unroll 8
  for (int part = 0; part < SIMD_PARTS; part++)
  {
    const SimdBits scale = (SimdBits(t[part]) << 52) + 0x3ff0000000000000ull;
    a[part] = p[part] * SimdDoubles(scale);
  }
}

bool denseEstimate(const DenseSvm& dense, const double* x, int queryWidth, double& value, double& bound)
{
  const int width = dense.width;
  const int shared = std::min(width, queryWidth);
  const double negativeGamma = -dense.gamma;
  SimdDoubles sum[SIMD_PARTS] = {};
  SimdDoubles magnitude[SIMD_PARTS] = {};
  SimdMask inRange = SimdMask{} - 1;
  for (int first = 0; first < dense.vectorCount; first += SVM_BLOCK)
  {
    SimdDoubles e[SIMD_PARTS];
#pragma GCC unroll 8
    for (int part = 0; part < SIMD_PARTS; part++)
    {
      // Part p holds the SVM_SIMD_WIDTH vectors from first + p x SVM_SIMD_WIDTH, inside one group.
      const int vector = first + part * SVM_SIMD_WIDTH;
      const double* lanes =
          dense.lanes.data() + size_t(vector / SVM_LANES) * size_t(width) * SVM_LANES + size_t(vector % SVM_LANES);
      SimdDoubles distance = {};
      for (int k = 0; k < shared; k++)
      {
        const SimdDoubles d = x[k] - loadDoubles(lanes + size_t(k) * SVM_LANES);
        distance += d * d;
      }
      for (int k = shared; k < width; k++)
      {
        const SimdDoubles row = loadDoubles(lanes + size_t(k) * SVM_LANES);
        distance += row * row;
      }
      for (int k = shared; k < queryWidth; k++)
      {
        distance += x[k] * x[k];
      }
      e[part] = negativeGamma * distance;
      inRange &= (e[part] >= -KERNEL_ARGUMENT_LIMIT) & (e[part] <= KERNEL_ARGUMENT_LIMIT);
    }
    expInRange(e);
#pragma GCC unroll 8
    for (int part = 0; part < SIMD_PARTS; part++)
    {
      const size_t vector = size_t(first + part * SVM_SIMD_WIDTH);
      sum[part] += loadDoubles(dense.coefficients.data() + vector) * e[part];
      magnitude[part] += loadDoubles(dense.magnitudes.data() + vector) * e[part];
    }
  }
  double total = 0;
  double totalMagnitude = 0;
  for (int lane = 0; lane < SVM_SIMD_WIDTH; lane++)
  {
    if (inRange[lane] == 0)
      return false;
  }
  for (int part = 0; part < SIMD_PARTS; part++)
  {
    for (int lane = 0; lane < SVM_SIMD_WIDTH; lane++)
    {
      total += sum[part][lane];
      totalMagnitude += magnitude[part][lane];
    }
  }
  const double terms = double(dense.coefficients.size()) + 3;
  value = total - dense.rho;
  bound = 2 * (EXP_ERROR + 2 * terms * UNIT_ROUNDOFF) * (totalMagnitude + std::fabs(dense.rho));
  return true;
}
