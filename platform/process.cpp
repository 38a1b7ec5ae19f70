// What the desktop and the browser share of the program's start and end; the
// rest is in process_posix.cpp and web/process_web.cpp.
#include "platform/process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/process_platform.h"
#include "platform/vga.h"

namespace {

// Until the start-up looks, assume no terminal: nothing waits for a key.
bool inputRedirected = true;
bool outputRedirected = true;
const char* moduleName = "WHIRL1  ";
const char* windowTitle = "WHIRL1";

// One restore action. The done flag is atomic because a signal handler or the exit handler can
// walk the table while a normal shutdown is already doing so; whoever sets it first runs fn.
struct Hook {
  RestoreHook fn;
  bool signalSafe;
  std::atomic<bool> done;
};
constexpr int kMaxHooks = 16;
Hook hooks[kMaxHooks];
std::atomic<int> hookCount{0};

}  // namespace

// The time limit covers each wait for room, not the whole write: with stall_ms at 100, three waits
// of 90 ms each still succeed. An interrupted wait starts again in full. False can mean that part
// of the data has already gone out.
bool writeWithin(int fd, const char* data, size_t length, int stall_ms) {
  while (length > 0) {
    pollfd ready{fd, POLLOUT, 0};
    int r = poll(&ready, 1, stall_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = write(fd, data, length);
    // On a non-blocking descriptor the room poll reported may be gone by now, so the wait is
    // repeated.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
  }
  return true;
}

namespace {

void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= size_t(n);
  }
}

}  // namespace

void runRestoreHooks(bool fromSignal) {
  for (int i = hookCount.load() - 1; i >= 0; --i) {
    Hook& h = hooks[i];
    // A skipped hook is not marked done, so a later call outside a signal can still run it.
    if (fromSignal && !h.signalSafe) continue;
    // Claimed before it is run: if the hook itself crashes, the crash handler comes back through
    // here and passes over it.
    if (h.done.exchange(true)) continue;
    h.fn();
  }
}

bool stdinRedirected() { return inputRedirected; }
bool stdoutRedirected() { return outputRedirected; }
const char* programTitle() { return windowTitle; }
const char* programModuleName() { return moduleName; }

void addRestoreHook(RestoreHook hook, bool signalSafe) {
  int i = hookCount.load();
  if (i == kMaxHooks) return;
  hooks[i].fn = hook;
  hooks[i].signalSafe = signalSafe;
  hooks[i].done = false;
  // The count goes up last, so a signal arriving during registration sees complete entries only.
  hookCount.store(i + 1);
}

void startProgram(const char* name, const char* title) {
  moduleName = name;
  windowTitle = title;
  vga::reset();
  // Sets both redirection flags, which startInput and the keyboard's pollKey depend on.
  process_platform::start(inputRedirected, outputRedirected);
  if (const char* no87 = std::getenv("NO87"); no87 && *no87) {
    std::fputs(no87, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  process_platform::startInput(inputRedirected);
}

// WHIRL_STATS=1: how many main-loop passes ran, and how fast.
static void reportStats() {
  const char* stats = std::getenv("WHIRL_STATS");
  if (!stats || !*stats || std::strcmp(stats, "0") == 0) return;
  uint64_t passes = keyboard_detail::pollCount;
  // The clock runs from the first poll, so start-up time is left out; with no polls firstPoll was
  // never set and is not read.
  double seconds = passes ? std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                          keyboard_detail::firstPoll).count()
                          : 0.0;
  std::fprintf(stderr, "whirl: %llu main-loop passes in %.3f s (%.0f per second)\n",
               static_cast<unsigned long long>(passes), seconds, seconds > 0 ? passes / seconds : 0.0);
}

void finishProgram(int code) {
  std::fflush(stdout);
  std::string message;
  // Runs ahead of the hooks because its work needs the state they undo. On the desktop a failed
  // screenshot turns code 0 into 1 and fills the message.
  code = process_platform::beforeRestore(code, message);
  runRestoreHooks(false);
  // Written once the screen is back, so that the user sees them.
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  reportStats();
  // On the desktop the process ends through _exit, which does not write out stdio buffers.
  std::fflush(stdout);
  std::fflush(stderr);
  process_platform::exit(code);
}

void endProgram() { finishProgram(0); }

static const char* errorText(int16_t number) {
  switch (number) {
    case kErrorIllegalFunctionCall: return "Illegal function call";
    case kErrorOverflow: return "Overflow";
    default: return "Unprintable error";
  }
}

void pauseAfterError() {
  if (inputRedirected || outputRedirected) return;
  // Neither side is redirected here, so standard output is the terminal.
  static const char kText[] = "\nHit any key to return to system";
  std::fflush(stdout);
  writeAll(STDOUT_FILENO, kText, sizeof kText - 1);
  // The empty asm claims to change i, so the compiler has to keep all 200,000 passes of this
  // delay.
  for (int32_t i = 1; i <= 200 * 1000; ++i) asm volatile("" : "+r"(i));
  // A key typed before the prompt would otherwise end the pause at once.
  flushKeys();
  readKey();
  flushKeys();
  writeAll(STDOUT_FILENO, "\n", 1);
}

// Standard output is flushed first so that the report follows the program's own text. The offset
// prints as four hex digits: 0x2A gives 1000:002A.
void reportRuntimeError(int16_t number, uint16_t offset) {
  std::fflush(stdout);
  char text[160];
  int n = std::snprintf(text, sizeof text, "\n%s in module %s at address %04X:%04X\n",
                        errorText(number), moduleName, 0x1000u, unsigned(offset));
  writeAll(STDERR_FILENO, text, size_t(n));
  pauseAfterError();
  finishProgram(255);
}
