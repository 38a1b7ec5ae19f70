// whirl-record: writes one whole colour cycle of the rings as an animated
// GIF that loops seamlessly.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/record/gif_writer.h"
#include "tools/record/record_loop.h"

namespace {

const char kUsage[] =
    "Usage: whirl-record [--scale N] FILE.gif\n"
    "Writes one whole colour cycle of the rings (255 palette steps, 20 ms a\n"
    "frame) as an animated GIF that loops for ever.\n"
    "\n"
    "  --scale N   frames of 320N x 240N (N from 1 to 8), at the 4:3 shape of\n"
    "              the VGA screen; without it, the screen's own 320 x 200\n"
    "  --help      shows this text\n";

int usageError(const char* what) {
  std::fprintf(stderr, "whirl-record: %s\n%s", what, kUsage);
  return 2;
}

bool parseScale(const char* text, int& scale) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 1 || v > record::kMaxScale) return false;
  scale = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const char* value = nullptr;
    if (std::strcmp(arg, "--scale") == 0) {
      if (i + 1 == argc) return usageError("--scale needs a number from 1 to 8");
      value = argv[++i];
    } else if (std::strncmp(arg, "--scale=", 8) == 0) {
      value = arg + 8;
    }
    if (value) {
      if (!parseScale(value, scale)) return usageError("--scale needs a number from 1 to 8");
      continue;
    }
    if (std::strcmp(arg, "--") == 0 && i + 1 < argc && !path) {
      path = argv[++i];
      continue;
    }
    if (arg[0] == '-' && arg[1]) return usageError((std::string("unknown option ") + arg).c_str());
    if (path) return usageError("only one output file");
    path = arg;
  }
  if (!path || !*path) return usageError("no output file given");

  GifWriter::cleanUpOnSignals();
  auto start = std::chrono::steady_clock::now();
  record::Loop loop = record::captureLoop();
  std::string error;
  if (!record::writeLoopGif(loop, path, scale, error)) {
    std::fprintf(stderr, "whirl-record: %s\n", error.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct stat st {};
  stat(path, &st);
  std::printf("%s: %d frames of %d x %d, %.1f MB, in %.2f s\n", path, record::kLoopSteps,
              record::frameWidth(scale), record::frameHeight(scale), double(st.st_size) / 1e6, seconds);
  return 0;
}
