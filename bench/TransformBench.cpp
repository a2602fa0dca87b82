// The 32x32 forward and inverse DCT of 8-bit residuals.
#include "TLibCommon/TComTransform.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int SIDE = 32;
constexpr int BIT_DEPTH = 8;
constexpr int MAX_DYNAMIC_RANGE = 15; // without extended precision

// The fixed seed gives the same block in each run, so timings can be compared between builds.
std::vector<int32_t> randomBlock(int low, int high)
{
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> value(low, high);
  std::vector<int32_t> block(SIDE * SIDE);
  for (int32_t& v : block)
  {
    v = value(rng);
  }
  return block;
}

void BM_ForwardTransform32x32(benchmark::State& state)
{
  // The difference of two 8-bit samples lies between -255 and 255.
  const std::vector<int32_t> residual = randomBlock(-255, 255);
  std::vector<int32_t> coeff(SIDE * SIDE);
  for (auto _ : state)
  {
    // The input is const and the output goes to a separate buffer, so the iterations all transform
    // the same block.
    forwardTransform2D(BIT_DEPTH, residual.data(), coeff.data(), SIDE, SIDE, false, MAX_DYNAMIC_RANGE);
    benchmark::DoNotOptimize(coeff.data());
    benchmark::ClobberMemory();
  }
}

void BM_InverseTransform32x32(benchmark::State& state)
{
  // These are random values in a fixed range, not the output of the forward transform, so the two
  // benchmarks do not depend on each other.
  const std::vector<int32_t> coeff = randomBlock(-2048, 2047);
  std::vector<int32_t> residual(SIDE * SIDE);
  for (auto _ : state)
  {
    inverseTransform2D(BIT_DEPTH, coeff.data(), residual.data(), SIDE, SIDE, false, MAX_DYNAMIC_RANGE);
    benchmark::DoNotOptimize(residual.data());
    benchmark::ClobberMemory();
  }
}
} // namespace

BENCHMARK(BM_ForwardTransform32x32);
BENCHMARK(BM_InverseTransform32x32);
