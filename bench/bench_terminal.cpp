// Cost of one terminal frame: averaging the 320 x 200 picture into cells and
// encoding it, for a large (160 x 50) and a very large (320 x 100) terminal;
// and palette mode's frame, the changed palette entries, beside it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "programs/palette.h"
#include "runtime/graphics.h"
#include "machine/scanout.h"
#include "frontends/terminal/kitty.h"
#include "frontends/terminal/render.h"
#include "frontends/terminal/sixel.h"
#include "machine/vga.h"
#include "programs/rings.h"
#include "tools/record/record_loop.h"

namespace {

// A few consecutive frames of the running animation, so that the colours
// differ from one encoded frame to the next as they do on screen.
std::vector<std::vector<uint32_t>> animationFrames(int count) {
  record::drawStartPicture();
  std::vector<std::vector<uint32_t>> frames(static_cast<size_t>(count), std::vector<uint32_t>(vga::kScreenBytes));
  for (auto& frame : frames) {
    for (int i = 0; i < 37; ++i) rotatePalette();
    convertScreen(frame.data());
  }
  return frames;
}

void BM_terminalFrame(benchmark::State& state) {
  const int cols = int(state.range(0)), rows = int(state.range(1));
  const auto depth = state.range(2) ? term::ColourDepth::Palette256 : term::ColourDepth::TrueColour;
  static const auto frames = animationFrames(8);
  term::Picture picture;
  picture.setDepth(depth);
  picture.resize(cols, rows);
  std::string out;
  picture.encode(frames[0].data(), out);  // the first frame also clears the screen
  size_t bytes = 0, n = 0;
  for (auto _ : state) {
    picture.encode(frames[n % frames.size()].data(), out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++n;
  }
  state.counters["bytes_per_frame"] = double(bytes) / double(n);
  state.SetBytesProcessed(int64_t(bytes));
  state.SetLabel(std::to_string(picture.fit().cols) + "x" + std::to_string(picture.fit().rows) + " picture cells, " +
                 (depth == term::ColourDepth::TrueColour ? "24-bit" : "256-colour"));
}
BENCHMARK(BM_terminalFrame)
    ->ArgNames({"cols", "rows", "palette256"})
    ->Args({160, 50, 0})
    ->Args({320, 100, 0})
    ->Args({160, 50, 1})
    ->Args({320, 100, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Palette mode's frame beside the above: the cells' indices sampled and
// compared, and the changed entries' OSC 4 sequences, with the DAC rotated
// between frames as at the period pace's 30 frames a second (about 33 steps).
void BM_paletteFrame(benchmark::State& state) {
  const int cols = int(state.range(0)), rows = int(state.range(1));
  record::drawStartPicture();
  term::PalettePicture picture;
  picture.resize(cols, rows);
  std::string out;
  picture.encode(vga::screenMemory, vga::dacRgb, out);  // the cells, once
  size_t bytes = 0, n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 33; ++i) rotatePalette();
    state.ResumeTiming();
    picture.encode(vga::screenMemory, vga::dacRgb, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++n;
  }
  state.counters["bytes_per_frame"] = double(bytes) / double(n);
  state.SetLabel(std::to_string(picture.fit().cols) + "x" + std::to_string(picture.fit().rows) + " picture cells, palette mode");
}
BENCHMARK(BM_paletteFrame)->ArgNames({"cols", "rows"})->Args({160, 50})->Args({320, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The first frame of each pixel mode, in one run: kitty's (the picture's
// pixel data compressed and cut into strips, the root frame's PNG) beside
// sixel's (the whole image at the scale of a 160 x 50 terminal of 8 x 16
// pixel cells, and of a very large one). The floor: kitty's no slower than
// sixel's at the same terminal.
void BM_kittyFirstFrame(benchmark::State& state) {
  record::drawStartPicture();
  std::string out;
  size_t bytes = 0, n = 0;
  for (auto _ : state) {
    term::KittyPicture picture;
    picture.resize(160, 50, 8, 16);
    picture.encode(vga::screenMemory, vga::dacRgb, 0, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++n;
  }
  state.counters["bytes"] = double(bytes) / double(n);
  state.SetLabel("kitty's first frame, 160x50 cells of 8x16");
}
BENCHMARK(BM_kittyFirstFrame)->Unit(benchmark::kMicrosecond);

void BM_sixelFirstFrame(benchmark::State& state) {
  const int cols = int(state.range(0)), rows = int(state.range(1));
  record::drawStartPicture();
  std::string out;
  size_t bytes = 0, n = 0;
  term::SixelPicture picture;
  picture.resize(cols, rows, 8, 16);
  for (auto _ : state) {
    picture.forgetPalette();
    picture.encode(vga::screenMemory, vga::dacRgb, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++n;
  }
  state.counters["bytes"] = double(bytes) / double(n);
  state.counters["scale"] = picture.fit().scale;
  state.SetLabel("sixel's first frame, " + std::to_string(cols) + "x" + std::to_string(rows) + " cells of 8x16");
}
BENCHMARK(BM_sixelFirstFrame)->ArgNames({"cols", "rows"})->Args({80, 31})->Args({160, 50})->Args({320, 100})->Args({480, 136})->Unit(benchmark::kMicrosecond);

}  // namespace
