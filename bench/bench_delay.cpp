// The delay loop after each rotation step: its cost per pass, and that the
// cost grows in proportion to the speed value.
#include <benchmark/benchmark.h>

#include "programs/speed.h"

namespace {

void BM_delayLoop(benchmark::State& state) {
  speedValue = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    delayLoop();
    benchmark::DoNotOptimize(delayCounter);
  }
  // Seconds per pass, printed with an SI prefix (n for nanoseconds).
  state.counters["per_pass"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(speedValue),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_delayLoop)->Arg(1000)->Arg(100000)->Arg(300000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace
