// whirl-record: writes one whole colour cycle of the rings as an animated
// GIF that loops seamlessly.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/record/gif_writer.h"
#include "tools/record/record_loop.h"

namespace {

// Goes to standard output for --help and to standard error after a usage error.
const char kUsage[] =
    "Usage: whirl-record [--scale N] [--steps N] FILE.gif | -\n"
    "Writes one whole colour cycle of the rings (255 palette rotation steps,\n"
    "20 ms a frame) as an animated GIF that loops for ever.\n"
    "\n"
    "  --scale N   frames of 320N x 240N (N from 1 to 8), at the 4:3 shape of\n"
    "              the VGA screen; without it, the screen's own 320 x 200\n"
    "  --steps N   N rotation steps a frame, 50N steps a second; N divides 255:\n"
    "              1 (the default, 255 frames), 3, 5, 15, 17, 51 or 85 (3 frames)\n"
    "  --help, -h  shows this text\n"
    "  --          the next argument is the file, even if it starts with a -\n"
    "\n"
    "FILE.gif is replaced only once the new one is complete. A symbolic link is\n"
    "followed and the file it names replaced. A directory, FIFO, device or\n"
    "read-only file is refused and left alone. \"-\" writes to standard output\n"
    "(a file or a pipe, not a terminal).\n";

// Returns 2 so that main can pass it on as the exit code, apart from the 1 of a failed recording.
int usageError(const std::string& what) {
  std::fprintf(stderr, "whirl-record: %s\n%s", what.c_str(), kUsage);
  return 2;
}

// Accepts the text only if strtol used all of it: "12x" stops at the x and is refused, and so is
// empty text. errno is cleared first because strtol sets it on overflow but does not reset it.
// value is written even when the result is false.
bool parseNumber(const char* text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return *text && !*end && errno == 0;
}

// The value of option `name` at argv[i], as "--name N" or "--name=N"; null
// if argv[i] is not that option. `missing` is set when no value follows.
const char* optionValue(const char* name, int argc, char** argv, int& i, bool& missing) {
  const size_t n = std::strlen(name);
  const char* arg = argv[i];
  if (std::strncmp(arg, name, n) != 0) return nullptr;
  // What follows the name decides: an equals sign puts the value in the same argument, the end of
  // the text puts it in the next one, and anything else, as in "--scaled", is another option.
  if (arg[n] == '=') return arg + n + 1;
  if (arg[n] != '\0') return nullptr;
  if (i + 1 == argc) {
    missing = true;
    // Not null, so that the caller still sees its option as matched and reports the missing
    // number.
    return "";
  }
  // Moves the caller's index on, so its loop does not read the value as an argument of its own.
  return argv[++i];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scaleNeeds = "--scale needs a number from 1 to " + std::to_string(record::kMaxScale);
  const std::string stepsNeeds = "--steps needs a number that divides 255: 1, 3, 5, 15, 17, 51 or 85";
  int scale = 0, steps = 1;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    bool missing = false;
    long v = 0;
    if (const char* value = optionValue("--scale", argc, argv, i, missing)) {
      if (missing || !parseNumber(value, v) || v < 1 || v > record::kMaxScale) return usageError(scaleNeeds);
      scale = int(v);
      continue;
    }
    if (const char* value = optionValue("--steps", argc, argv, i, missing)) {
      // The range is checked on the long before it is narrowed to int. 255 passes the range but
      // not validSteps, since it would leave a single frame.
      if (missing || !parseNumber(value, v) || v < 1 || v > record::kLoopSteps || !record::validSteps(int(v)))
        return usageError(stepsNeeds);
      steps = int(v);
      continue;
    }
    // Holds for the next argument only; options may still follow it. A "--" at the end, or after a
    // file was given, falls through and is refused as an unknown option.
    if (std::strcmp(arg, "--") == 0 && i + 1 < argc && !path) {
      path = argv[++i];
      continue;
    }
    // A lone "-" has no second character, so it passes as the path for standard output.
    if (arg[0] == '-' && arg[1]) return usageError(std::string("unknown option ") + arg);
    if (path) return usageError("only one output file");
    path = arg;
  }
  if (!path || !*path) return usageError("no output file given");
  const bool toStdout = std::strcmp(path, "-") == 0;

  // Installed before the output is opened, so that a temporary file does not exist without the
  // handlers.
  GifWriter::cleanUpOnSignals();
  auto start = std::chrono::steady_clock::now();
  record::Loop loop = record::captureLoop(steps);
  // Kept here rather than inside writeLoopGif so that the summary can ask for its size after it
  // has finished.
  GifWriter gif;
  std::string error;
  if (!record::writeLoopGif(loop, path, scale, gif, error)) {
    std::fprintf(stderr, "whirl-record: %s\n", error.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With the GIF on standard output, the summary goes to standard error.
  std::fprintf(toStdout ? stderr : stdout, "%s: %zu frames of %d x %d, %.1f MB, in %.2f s\n",
               toStdout ? "standard output" : path, loop.colours.size(), record::frameWidth(scale),
               record::frameHeight(scale), double(gif.bytesWritten()) / 1e6, seconds);
  return 0;
}
