// Time to write the whole GIF loop, and its size, unscaled and at scales 1,
// 5 and 8; and the whole loop at scale 8 beside its floor, measured in turn
// in the same iterations so that their ratio holds on a busy machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tools/record/gif_writer.h"
#include "tools/record/record_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_captureLoop(benchmark::State& state) {
  for (auto _ : state) {
    record::Loop loop = record::captureLoop();
    benchmark::DoNotOptimize(loop.colours.data());
  }
}
BENCHMARK(BM_captureLoop)->Unit(benchmark::kMillisecond);

struct TempDir {
  std::string path;
  TempDir() {
    char dir[] = "/tmp/whirl-bench.XXXXXX";
    if (mkdtemp(dir)) path = dir;
  }
  ~TempDir() {
    if (!path.empty()) rmdir(path.c_str());
  }
};

void BM_writeLoopGif(benchmark::State& state) {
  const int scale = int(state.range(0));
  static const record::Loop loop = record::captureLoop();
  TempDir dir;
  if (dir.path.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = dir.path + "/loop.gif";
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
}
// Scale 0 is the screen's own 320 x 200.
BENCHMARK(BM_writeLoopGif)->ArgName("scale")->Arg(0)->Arg(1)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

// The floor of a recording: the picture scaled and LZW-encoded once, and 255
// colour tables written to a file. Returns false if the file fails.
bool recordFloor(const record::Loop& loop, int scale, const std::string& path) {
  std::string error;
  const std::vector<uint8_t> data = encodeImageData(record::scalePicture(loop.pixels, scale).data(),
                                                    record::frameWidth(scale), record::frameHeight(scale), error);
  benchmark::DoNotOptimize(data.data());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || data.empty()) return false;
  std::vector<uint8_t> tables(size_t(record::kLoopSteps) * 3 * 256);
  for (size_t f = 0; f < loop.colours.size(); ++f) std::memcpy(&tables[f * 768], loop.colours[f].data(), 768);
  bool ok = write(fd, tables.data(), tables.size()) == ssize_t(tables.size());
  return close(fd) == 0 && ok;
}

// As many bytes as the recording, written and synced: what the disk costs.
bool writeAndSync(const std::string& path, size_t bytes) {
  static const std::vector<uint8_t> block(1 << 20, 0x5A);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes; done += block.size()) {
    size_t n = std::min(block.size(), bytes - done);
    ok = write(fd, block.data(), n) == ssize_t(n);
  }
  ok = ok && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// The whole of `whirl-record --scale 8`: the 255 steps captured, the file
// written, synced and renamed; timed beside its floor, and beside writing and
// syncing as many bytes (io_ms), which is most of what lies between.
void BM_recordLoopBesideFloor(benchmark::State& state) {
  const int scale = int(state.range(0));
  TempDir dir;
  if (dir.path.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = dir.path + "/loop.gif", floorPath = dir.path + "/floor";
  static const record::Loop floorLoop = record::captureLoop();
  double loopSeconds = 0, floorSeconds = 0, ioSeconds = 0;
  std::string error;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!recordFloor(floorLoop, scale, floorPath)) {
      state.SkipWithError("the floor's file failed");
      break;
    }
    auto t1 = Clock::now();
    record::Loop loop = record::captureLoop();
    if (!record::writeLoopGif(loop, path, scale, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto t2 = Clock::now();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !writeAndSync(floorPath, size_t(st.st_size))) {
      state.SkipWithError("the plain write failed");
      break;
    }
    ioSeconds += std::chrono::duration<double>(Clock::now() - t2).count();
    floorSeconds += std::chrono::duration<double>(t1 - t0).count();
    loopSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = double(state.iterations());
  if (n > 0) {
    state.counters["loop_ms"] = 1e3 * loopSeconds / n;
    state.counters["floor_ms"] = 1e3 * floorSeconds / n;
    state.counters["io_ms"] = 1e3 * ioSeconds / n;
    state.counters["loop_per_floor"] = floorSeconds > 0 ? loopSeconds / floorSeconds : 0;
  }
  state.SetLabel(std::to_string(record::frameWidth(scale)) + "x" + std::to_string(record::frameHeight(scale)));
  unlink(path.c_str());
  unlink(floorPath.c_str());
}
BENCHMARK(BM_recordLoopBesideFloor)->ArgName("scale")->Arg(8)->UseManualTime()->Iterations(10)->Unit(
    benchmark::kMillisecond);

}  // namespace
