// Start and end of the process on the desktop: the terminal it was started
// from, the signals that must still put the terminal back, the screenshot.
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

void installSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onTerminatingSignal;
  // A closed pipe on standard output ends the program too, terminal put back.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = onCrashSignal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
  // Ctrl-C is an ordinary key to these programs.
  signal(SIGINT, SIG_IGN);
}

}  // namespace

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
