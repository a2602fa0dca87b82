// SAD, SSE and Hadamard through the RD cost's kernel table, as the motion search calls them.
#include "BenchBlocks.h"

#include "TLibCommon/TComRdCost.h"

#include <benchmark/benchmark.h>

namespace
{
using kestbench::BenchPlane;

void runKernel(benchmark::State& state, DistKind kind, int width, int height)
{
  const TComRdCost rdCost;
  const BenchPlane org(8, 1);
  const BenchPlane cand(8, 2);
  DtParam dtParam;
  rdCost.prepareDtParamBySize(width, height, kind, dtParam);
  dtParam.pOrgBlk = org.origin();
  dtParam.pCandBlk = cand.origin();
  dtParam.iOrgStride = BenchPlane::stride();
  dtParam.iCandStride = BenchPlane::stride();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(dtParam.pfnKernel(&dtParam));
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_Sad(benchmark::State& state)
{
  const int side = int(state.range(0));
  runKernel(state, DIST_SAD, side, side);
}

void BM_Sse(benchmark::State& state)
{
  const int side = int(state.range(0));
  runKernel(state, DIST_SSE, side, side);
}

void BM_Hadamard8x8(benchmark::State& state)
{
  runKernel(state, DIST_HADS, 8, 8);
}
} // namespace

BENCHMARK(BM_Sad)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_Sse)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_Hadamard8x8);
