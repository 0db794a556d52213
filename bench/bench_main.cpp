// The one entry point of hanverto-bench; every bench_*.cpp registers its benchmarks statically.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
