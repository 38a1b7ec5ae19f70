// Time to write the whole GIF loop, and its size, unscaled and at scales 1
// and 5.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tools/record/record_loop.h"

namespace {

void BM_captureLoop(benchmark::State& state) {
  for (auto _ : state) {
    record::Loop loop = record::captureLoop();
    benchmark::DoNotOptimize(loop.colours.data());
  }
}
BENCHMARK(BM_captureLoop)->Unit(benchmark::kMillisecond);

void BM_writeLoopGif(benchmark::State& state) {
  const int scale = int(state.range(0));
  static const record::Loop loop = record::captureLoop();
  char dir[] = "/tmp/whirl-bench.XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = std::string(dir) + "/loop.gif";
  std::string error;
  for (auto _ : state) {
    if (!record::writeLoopGif(loop, path, scale, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) state.counters["file_MB"] = double(st.st_size) / 1e6;
  state.SetLabel(std::to_string(record::frameWidth(scale)) + "x" + std::to_string(record::frameHeight(scale)));
  unlink(path.c_str());
  rmdir(dir);
}
// Scale 0 is the screen's own 320 x 200.
BENCHMARK(BM_writeLoopGif)->ArgName("scale")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_writeLoopGif)->ArgName("scale")->Arg(5)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
