// Start and end of the process on the desktop: the terminal it was started
// from, the signals that must still put the terminal back, the restore hooks,
// the screenshot.
#include "host/posix/process.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/posix/capture.h"
#include "host/posix/input.h"
#include "host/posix/io.h"
#include "host/posix/terminal.h"

namespace {

struct Hook {
  host::RestoreHook fn;
  bool signalSafe;
  std::atomic<bool> done;
};
constexpr int kMaxHooks = 16;
Hook hooks[kMaxHooks];
std::atomic<int> hookCount{0};

bool outputIsTerminal = false;

// From a signal handler only the signal-safe hooks run.
void runHooks(bool fromSignal) {
  for (int i = hookCount.load() - 1; i >= 0; --i) {
    Hook& h = hooks[i];
    if (fromSignal && !h.signalSafe) continue;
    if (h.done.exchange(true)) continue;
    h.fn();
  }
}

extern "C" void onTerminatingSignal(int sig) {
  runHooks(true);
  _exit(128 + sig);
}

extern "C" void onCrashSignal(int sig) {
  runHooks(true);
  signal(sig, SIG_DFL);
  raise(sig);
}

// A library that ends the process with exit() (Xlib does when the display
// server goes away) still leaves the terminal as it found it.
void restoreAtExit() { runHooks(true); }

// Every signal whose default is to end the process: each puts the terminal
// back first. Ctrl-C's SIGINT is not among them: it is ignored.
constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,
#ifdef SIGSTKFLT
                                       SIGSTKFLT,
#endif
#ifdef SIGPWR
                                       SIGPWR,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

void installSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onTerminatingSignal;
  for (int sig : kTerminatingSignals) sigaction(sig, &sa, nullptr);
  sa.sa_handler = onCrashSignal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
  // Ctrl-C is an ordinary key to these programs.
  signal(SIGINT, SIG_IGN);
}

}  // namespace

namespace posix {

bool stdoutIsTerminal() { return outputIsTerminal; }

void blockExitSignalsOnThisThread() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : kTerminatingSignals) sigaddset(&blocked, sig);
  sigaddset(&blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

}  // namespace posix

namespace host {

void start(bool& inputRedirected, bool& outputRedirected) {
  inputRedirected = !isatty(STDIN_FILENO);
  outputIsTerminal = isatty(STDOUT_FILENO);
  outputRedirected = !outputIsTerminal;
  installSignalHandlers();
  std::atexit(restoreAtExit);
  posix::startKeyEvents();
}

void startInput(bool inputRedirected) {
  if (!inputRedirected) startTerminalInput();
}

void addRestoreHook(RestoreHook hook, bool signalSafe) {
  int i = hookCount.load();
  if (i == kMaxHooks) return;
  hooks[i].fn = hook;
  hooks[i].signalSafe = signalSafe;
  hooks[i].done = false;
  hookCount.store(i + 1);
}

void runRestoreHooks() { runHooks(false); }

int beforeRestore(int code, std::string& message) { return writeScreenshotIfAsked(message) ? code : 1; }

void exit(int code) { _exit(code); }

void writeOutput(const char* text, size_t length) { writeAll(STDOUT_FILENO, text, length); }
void writeError(const char* text, size_t length) { writeAll(STDERR_FILENO, text, length); }

}  // namespace host
