// SAD, SSE and Hadamard through the RD cost's kernel table, as the motion search calls them, at
// each CPU level (the first argument: 0 plain, 1 SSE4.1, 2 AVX2), then width and height.
#include "BenchBlocks.h"

#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComRdCost.h"

#include <benchmark/benchmark.h>

namespace
{
using kestbench::BenchPlane;

// The benchmark arguments are level, width and height, in that order. The two planes use different
// seeds, so the blocks differ and the distortion is not trivially zero.
void runKernel(benchmark::State& state, DistKind kind)
{
  const CpuLevel level = CpuLevel(state.range(0));
  // A level above the CPU's would run instructions it lacks, so the run is reported as skipped
  // before any kernel is fetched.
  if (int(level) > int(detectCpuLevel()))
  {
    state.SkipWithError("CPU level not available");
    return;
  }
  TComKernelTable table;
  fillKernelTable(table, level);
  state.SetLabel(cpuLevelName(level));
  TComRdCost rdCost;
  rdCost.setKernelTable(table);
  const int width = int(state.range(1));
  const int height = int(state.range(2));
  const BenchPlane org(8, 1);
  const BenchPlane cand(8, 2);
  DtParam dtParam;
  // This call supplies pfnKernel for the block size and kind; the loop calls it through dtParam,
  // so the lookup is not part of the measured time.
  rdCost.prepareDtParamBySize(width, height, kind, dtParam);
  dtParam.pOrgBlk = org.origin();
  dtParam.pCandBlk = cand.origin();
  dtParam.iOrgStride = BenchPlane::stride();
  dtParam.iCandStride = BenchPlane::stride();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(dtParam.pfnKernel(&dtParam));
  }
  // Items are samples, so the rate can be compared between shapes: one 16x8 call counts 128.
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_Sad(benchmark::State& state)
{
  runKernel(state, DIST_SAD);
}

void BM_Sse(benchmark::State& state)
{
  runKernel(state, DIST_SSE);
}

void BM_Hadamard(benchmark::State& state)
{
  runKernel(state, DIST_HADS);
}

// The block shapes the searches measure most.
void blockShapes(benchmark::internal::Benchmark* b, bool squaresOnly)
{
  const int shapes[][2] = {{4, 4}, {8, 4}, {4, 8}, {8, 8}, {16, 8}, {8, 16}, {16, 16}, {32, 32}, {64, 64}};
  for (int level = 0; level < CPU_LEVEL_COUNT; level++)
  {
    for (const auto& shape : shapes)
    {
      // With squaresOnly, five of the nine shapes remain: 4, 8, 16, 32 and 64 square.
      if (!squaresOnly || shape[0] == shape[1])
      {
        b->Args({level, shape[0], shape[1]});
      }
    }
  }
}
} // namespace

BENCHMARK(BM_Sad)->Apply([](benchmark::internal::Benchmark* b) { blockShapes(b, false); });
BENCHMARK(BM_Sse)->Apply([](benchmark::internal::Benchmark* b) { blockShapes(b, true); });
BENCHMARK(BM_Hadamard)->Apply([](benchmark::internal::Benchmark* b) { blockShapes(b, false); });
