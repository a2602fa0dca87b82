// Entry point of kest_bench; the benchmarks register themselves in the other files.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
