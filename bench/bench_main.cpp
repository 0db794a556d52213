// The one entry point of hanverto-bench; every bench_*.cpp registers its benchmarks statically.
#include <benchmark/benchmark.h>

#include "conversion/reused_memory.h"

int main(int argc, char** argv) {
  // The programs keep freed memory for the next conversion (see reused_memory.h); so does this.
  hanverto::keepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
