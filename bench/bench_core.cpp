// Speed of the programs' hot paths on the emulated machine.
#include <benchmark/benchmark.h>

#include <vector>

#include "palette/palette.h"
#include "platform/display.h"
#include "platform/frame.h"
#include "rings/rings.h"

namespace {

void enterGraphics() {
  vga::reset();
  vga::enterMode13();
}

void BM_rotatePalette(benchmark::State& state) {
  enterGraphics();
  buildColourTable();
  uploadPalette();
  for (auto _ : state) {
    rotatePalette();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rotatePalette);

void BM_drawRings(benchmark::State& state) {
  enterGraphics();
  for (auto _ : state) {
    drawRings();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_drawRings)->Unit(benchmark::kMicrosecond);

void BM_convertScreen(benchmark::State& state) {
  enterGraphics();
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
