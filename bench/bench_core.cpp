// Speed of the programs' hot paths on the emulated machine.
#include <benchmark/benchmark.h>

#include <vector>

#include "programs/palette.h"
#include "runtime/graphics.h"
#include "machine/scanout.h"
#include "programs/rings.h"

namespace {

void BM_rotatePalette(benchmark::State& state) {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  for (auto _ : state) {
    rotatePalette();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rotatePalette);

void BM_drawRings(benchmark::State& state) {
  enterGraphicsHeadless();
  for (auto _ : state) {
    drawRings();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_drawRings)->Unit(benchmark::kMicrosecond);

void BM_convertScreen(benchmark::State& state) {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  drawRings();
  std::vector<uint32_t> out(vga::kScreenBytes);
  for (auto _ : state) {
    convertScreen(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_convertScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
