// 8-tap luma interpolation of a block at a quarter-sample position in both directions, of a
// horizontal-only half-sample position, and the bi-prediction average, with the kernel table of
// each CPU level (the second argument: 0 plain, 1 SSE4.1, 2 AVX2).
#include "BenchBlocks.h"

#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComKernels.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using kestbench::BenchPlane;
constexpr int BIT_DEPTH = 8;
constexpr int LUMA_TAPS = 8;

// The table of the level in the second argument, or null (the run reports it) above the CPU's.
const InterpolationKernelTable* kernelsFor(benchmark::State& state, TComKernelTable& table)
{
  // Here the level is the second argument, after the block side, so sizesAndLevels has to keep
  // that order.
  const CpuLevel level = CpuLevel(state.range(1));
  if (int(level) > int(detectCpuLevel()))
  {
    // The skip marks the run as failed but does not leave the benchmark function; callers have to
    // return on null.
    state.SkipWithError("CPU level not available");
    return nullptr;
  }
  fillKernelTable(table, level);
  state.SetLabel(cpuLevelName(level));
  return &table.interpolation;
}

void BM_LumaInterpolation8Tap2D(benchmark::State& state)
{
  TComKernelTable table;
  const InterpolationKernelTable* kernels = kernelsFor(state, table);
  if (kernels == nullptr)
  {
    return;
  }
  const int side = int(state.range(0));
  const BenchPlane ref(BIT_DEPTH, 4);
  const int tempStride = side;
  // The vertical filter needs 7 rows beyond the block, 3 above and 4 below. A side of 8 therefore
  // takes 15 rows of 8 samples.
  std::vector<Sample> temp(tempStride * (side + LUMA_TAPS - 1));
  std::vector<Sample> dst(side * side);
  const int above = LUMA_TAPS / 2 - 1;
  for (auto _ : state)
  {
    // Filtering starts 3 rows above the block, which stays inside the plane's margin of 8. The
    // flag after the fraction is false, unlike in the horizontal-only run, because a vertical pass
    // still follows.
    TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, ref.origin() - above * BenchPlane::stride(),
                                                   BenchPlane::stride(), temp.data(), tempStride, side,
                                                   side + LUMA_TAPS - 1, 1, false, CHROMA_420, BIT_DEPTH, *kernels);
    // The source skips the 3 extra rows, so that the taps above the first output row find filtered
    // samples in temp.
    TComInterpolationFilter::interpolateVertical(COMPONENT_Y, temp.data() + above * tempStride, tempStride, dst.data(),
                                                 side, side, side, 3, false, true, CHROMA_420, BIT_DEPTH, *kernels);
    benchmark::DoNotOptimize(dst.data());
    // Makes the compiler treat the samples written to dst as used, so the filtering is not
    // optimised away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_LumaInterpolation8TapHorizontal(benchmark::State& state)
{
  TComKernelTable table;
  const InterpolationKernelTable* kernels = kernelsFor(state, table);
  if (kernels == nullptr)
  {
    return;
  }
  const int side = int(state.range(0));
  const BenchPlane ref(BIT_DEPTH, 5);
  std::vector<Sample> dst(side * side);
  for (auto _ : state)
  {
    // A single pass needs no extra rows and writes straight to dst; the columns read left and
    // right of the block lie in the margin.
    TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, ref.origin(), BenchPlane::stride(), dst.data(), side,
                                                   side, side, 2, true, CHROMA_420, BIT_DEPTH, *kernels);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_BiPredictionAverage(benchmark::State& state)
{
  TComKernelTable table;
  const InterpolationKernelTable* kernels = kernelsFor(state, table);
  if (kernels == nullptr)
  {
    return;
  }
  const int side = int(state.range(0));
  const BenchPlane first(BIT_DEPTH, 6);
  const BenchPlane second(BIT_DEPTH, 7);
  std::vector<Sample> dst(side * side);
  for (auto _ : state)
  {
    // The average is called directly from the table, without TComInterpolationFilter. Its inputs
    // are plain plane samples from 0 to 255, not the output of an earlier filter pass.
    kernels->average(first.origin(), BenchPlane::stride(), second.origin(), BenchPlane::stride(), dst.data(), side,
                     side, side, BIT_DEPTH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void sizesAndLevels(benchmark::internal::Benchmark* b)
{
  for (int side : {8, 16, 64})
  {
    for (int level = 0; level < CPU_LEVEL_COUNT; level++)
    {
      // Side first and level second, as the benchmarks read them.
      b->Args({side, level});
    }
  }
}
} // namespace

BENCHMARK(BM_LumaInterpolation8Tap2D)->Apply(sizesAndLevels);
BENCHMARK(BM_LumaInterpolation8TapHorizontal)->Apply(sizesAndLevels);
BENCHMARK(BM_BiPredictionAverage)->Apply(sizesAndLevels);
