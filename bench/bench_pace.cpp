// What keeping the pace costs the main loop: a rotation step and the key
// poll's pace check, without a pace (factor 0) and at a factor no host keeps
// up with (1,000,000, so the check never sleeps).
#include <benchmark/benchmark.h>

#include "programs/palette.h"
#include "runtime/graphics.h"
#include "runtime/timing.h"

namespace {

void BM_pacedStep(benchmark::State& state) {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  startPace(double(state.range(0)));
  for (auto _ : state) {
    keepPace();
    rotatePalette();
    benchmark::ClobberMemory();
  }
  startPace(0);
}
BENCHMARK(BM_pacedStep)->ArgName("factor")->Arg(0)->Arg(1000000);

}  // namespace
