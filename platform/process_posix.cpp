// Start and end of the process on the desktop: the terminal it was started
// from, the signals that must still put the terminal back, the screenshot.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/capture.h"
#include "platform/process_platform.h"
#include "platform/terminal_input.h"

namespace {

extern "C" void onTerminatingSignal(int sig) {
  runRestoreHooks(true);
  _exit(128 + sig);
}

extern "C" void onCrashSignal(int sig) {
  runRestoreHooks(true);
  signal(sig, SIG_DFL);
  raise(sig);
}

// A library that ends the process with exit() (Xlib does when the display
// server goes away) still leaves the terminal as it found it.
void restoreAtExit() { runRestoreHooks(true); }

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

void blockExitSignalsOnThisThread() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : kTerminatingSignals) sigaddset(&blocked, sig);
  sigaddset(&blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

namespace process_platform {

void start(bool& inputRedirected, bool& outputRedirected) {
  inputRedirected = !isatty(STDIN_FILENO);
  outputRedirected = !isatty(STDOUT_FILENO);
  installSignalHandlers();
  std::atexit(restoreAtExit);
}

void startInput(bool inputRedirected) {
  if (!inputRedirected) startTerminalInput();
}

int beforeRestore(int code, std::string& message) {
  return writeScreenshotIfAsked(message) ? code : 1;
}

void exit(int code) { _exit(code); }

}  // namespace process_platform
