// What keeping the pace costs the main loop: a rotation step and the key
// poll's pace check at a factor no host keeps up with (so the check never
// sleeps), beside the step alone.
#include <benchmark/benchmark.h>

#include "programs/palette.h"
#include "runtime/graphics.h"
#include "runtime/timing.h"

namespace {

void BM_stepUnlimited(benchmark::State& state) {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  startPace(0);
  for (auto _ : state) {
    keepPace();
    rotatePalette();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_stepUnlimited);

void BM_stepPacedBeyondTheHost(benchmark::State& state) {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  startPace(1e6);
  for (auto _ : state) {
    keepPace();
    rotatePalette();
    benchmark::ClobberMemory();
  }
  startPace(0);
}
BENCHMARK(BM_stepPacedBeyondTheHost);

}  // namespace
