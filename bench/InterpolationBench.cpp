// 8-tap luma interpolation of a block at a quarter-sample position in both directions, and of
// a horizontal-only half-sample position.
#include "BenchBlocks.h"

#include "TLibCommon/TComInterpolationFilter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using kestbench::BenchPlane;
constexpr int BIT_DEPTH = 8;
constexpr int LUMA_TAPS = 8;

void BM_LumaInterpolation8Tap2D(benchmark::State& state)
{
  const int side = int(state.range(0));
  const BenchPlane ref(BIT_DEPTH, 4);
  const int tempStride = side;
  std::vector<Sample> temp(tempStride * (side + LUMA_TAPS - 1));
  std::vector<Sample> dst(side * side);
  const int above = LUMA_TAPS / 2 - 1;
  for (auto _ : state)
  {
    TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, ref.origin() - above * BenchPlane::stride(),
                                                   BenchPlane::stride(), temp.data(), tempStride, side,
                                                   side + LUMA_TAPS - 1, 1, false, CHROMA_420, BIT_DEPTH);
    TComInterpolationFilter::interpolateVertical(COMPONENT_Y, temp.data() + above * tempStride, tempStride, dst.data(),
                                                 side, side, side, 3, false, true, CHROMA_420, BIT_DEPTH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_LumaInterpolation8TapHorizontal(benchmark::State& state)
{
  const int side = int(state.range(0));
  const BenchPlane ref(BIT_DEPTH, 5);
  std::vector<Sample> dst(side * side);
  for (auto _ : state)
  {
    TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, ref.origin(), BenchPlane::stride(), dst.data(), side,
                                                   side, side, 2, true, CHROMA_420, BIT_DEPTH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
} // namespace

BENCHMARK(BM_LumaInterpolation8Tap2D)->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(BM_LumaInterpolation8TapHorizontal)->Arg(8)->Arg(16)->Arg(64);
