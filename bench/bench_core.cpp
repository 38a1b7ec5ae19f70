// Speed of the programs' hot paths on the emulated machine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "programs/palette.h"
#include "runtime/graphics.h"
#include "machine/scanout.h"
#include "programs/rings.h"
#include "tools/record/record_loop.h"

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

// Floors for the step, measured beside it: moving the 765 bytes of entries 1
// to 255 down by one in a plain array, and the step's three passes (read
// back, shift, upload) over plain arrays with no port protocol at all.
uint8_t plainDac[256][3];
int16_t plainReadBack[256][3];
int16_t plainColours[256][3];

void BM_rotateFloor_memmove(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t first[3];
    std::memcpy(first, plainDac[1], 3);
    std::memmove(plainDac[1], plainDac[2], 254 * 3);
    std::memcpy(plainDac[255], first, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rotateFloor_memmove);

void BM_rotateFloor_plainPasses(benchmark::State& state) {
  for (auto _ : state) {
    for (int k = 1; k <= 255; ++k)
      for (int c = 0; c < 3; ++c) plainReadBack[k][c] = plainDac[k][c];
    for (int c = 0; c < 3; ++c) plainColours[255][c] = plainReadBack[1][c];
    for (int k = 1; k <= 254; ++k)
      for (int c = 0; c < 3; ++c) plainColours[k][c] = plainReadBack[k + 1][c];
    for (int k = 1; k <= 255; ++k)
      for (int c = 0; c < 3; ++c) plainDac[k][c] = uint8_t(plainColours[k][c]) & 0x3F;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_rotateFloor_plainPasses);

void BM_drawRings(benchmark::State& state) {
  enterGraphicsHeadless();
  for (auto _ : state) {
    drawRings();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_drawRings)->Unit(benchmark::kMicrosecond);

void BM_convertScreen(benchmark::State& state) {
  record::drawStartPicture();
  std::vector<uint32_t> out(vga::kScreenBytes);
  for (auto _ : state) {
    convertScreen(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_convertScreen)->Unit(benchmark::kMicrosecond);

// Beside it: its floor, a copy of the 256,000 bytes it writes; the plain
// table walk a pixel at a time; and a frame after screen memory has changed
// (one pixel), which indexes the screen's groups afresh.
void BM_convertFloor_memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(vga::kScreenBytes, 1), out(vga::kScreenBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), from.data(), out.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_convertFloor_memcpy)->Unit(benchmark::kMicrosecond);

void BM_convertPixels_tableWalk(benchmark::State& state) {
  record::drawStartPicture();
  std::vector<uint32_t> out(vga::kScreenBytes);
  uint32_t lookup[256];
  for (auto _ : state) {
    buildColourLookup(vga::dacRgb, lookup);
    convertPixels(vga::screenMemory, lookup, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_convertPixels_tableWalk)->Unit(benchmark::kMicrosecond);

void BM_convertScreen_afterChange(benchmark::State& state) {
  record::drawStartPicture();
  std::vector<uint32_t> out(vga::kScreenBytes);
  for (auto _ : state) {
    vga::screenMemory[12345] ^= 1;
    convertScreen(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_convertScreen_afterChange)->Unit(benchmark::kMicrosecond);

}  // namespace
