// The windows' own scaling: one frame of the picture into a 960 x 720
// window, beside its floor, a copy of the bytes it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "frontends/window/scaler.h"
#include "machine/scanout.h"
#include "programs/palette.h"
#include "programs/rings.h"
#include "runtime/graphics.h"
#include "tools/record/record_loop.h"

namespace {

constexpr int kWidth = 960, kHeight = 720;

void BM_windowScale(benchmark::State& state) {
  record::drawStartPicture();
  std::vector<uint32_t> frame(vga::kScreenBytes), out(size_t(kWidth) * kHeight);
  convertScreen(frame.data());
  Scaler scaler;
  scaler.resize(kWidth, kHeight);
  for (auto _ : state) {
    scaler.scale(frame.data(), out.data(), kWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_windowScale)->Unit(benchmark::kMicrosecond);

void BM_windowScaleFloor_memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 1), out(from.size());
  for (auto _ : state) {
    std::memcpy(out.data(), from.data(), out.size() * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_windowScaleFloor_memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
