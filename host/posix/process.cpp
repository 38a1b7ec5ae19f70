// Start and end of the process on the desktop: the terminal it was started
// from, the signals that must still put the terminal back, the restore hooks,
// the screenshot.
#include "host/posix/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/common/ending.h"
#include "host/host.h"
#include "host/posix/capture.h"
#include "host/posix/input.h"
#include "host/posix/io.h"
#include "host/posix/replace_file.h"
#include "host/posix/screensaver.h"
#include "host/posix/settings.h"
#include "host/posix/terminal.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"

namespace {


bool outputIsTerminal = false;
bool outputTakesSequences = false;

// Once the program is ending, nothing may take the terminal again (a
// SIGCONT right after a SIGTERM, as GNU timeout sends them). The end sets
// `ending` and then holds `terminalHeld` for good; job control holds it while
// it gives the terminal back or takes it, and looks at `ending` first.
std::atomic<bool> ending{false};
std::atomic_flag terminalHeld = ATOMIC_FLAG_INIT;

// Async-signal-safe. `most_ms` bounds the wait: a crash on the thread that
// holds it must still end.
bool holdTerminal(int most_ms) {
  for (int waited = 0; terminalHeld.test_and_set(std::memory_order_acquire); ++waited) {
    if (most_ms >= 0 && waited >= most_ms) return false;
    timespec ms{0, 1'000'000};
    nanosleep(&ms, nullptr);
  }
  return true;
}

// From a signal handler only the signal-safe hooks run. A write to the
// terminal from the background must not stop the exit: SIGTTOU is blocked.
void runHooks(bool fromSignal) {
  if (!ending.exchange(true)) holdTerminal(200);
  posix::TtouBlocked quiet;
  ending::runRestoreHooks(fromSignal);
}

std::mutex suspendMutex;
std::vector<posix::SuspendHook> suspendHooks;

// False, and nothing done, once the program is ending.
bool runSuspendHooks(bool resume) {
  std::lock_guard<std::mutex> lock(suspendMutex);
  holdTerminal(-1);
  if (ending.load()) {
    terminalHeld.clear(std::memory_order_release);
    return false;
  }
  if (resume) {
    for (auto hook : suspendHooks) hook(true);
  } else {
    for (auto it = suspendHooks.rbegin(); it != suspendHooks.rend(); ++it) (*it)(false);
  }
  terminalHeld.clear(std::memory_order_release);
  return true;
}

bool inForeground() { return posix::isForeground(STDIN_FILENO) || posix::isForeground(STDOUT_FILENO); }

// How often a background job looks whether it has been brought to the
// foreground: the shell's fg sends no SIGCONT to a job that is running.
constexpr long kForegroundLook_ms = 200;

// SIGTSTP and SIGCONT, blocked everywhere, are taken here; between them a
// job in the background of a terminal looks for a change to the foreground.
// In the foreground, or with no terminal, only a signal changes anything:
// the thread sleeps until one comes.
void jobControlLoop(sigset_t signals) {
  posix::blockExitSignalsOnThisThread();  // the end's handlers never run here
  const bool terminal = isatty(STDIN_FILENO) || isatty(STDOUT_FILENO);
  bool foreground = inForeground();
  for (;;) {
    const timespec look{0, kForegroundLook_ms * 1'000'000};
    int sig = foreground || !terminal ? sigwaitinfo(&signals, nullptr) : sigtimedwait(&signals, nullptr, &look);
    if (sig == SIGTSTP) {
      if (runSuspendHooks(false)) kill(getpid(), SIGSTOP);
      foreground = false;
    } else if (sig == SIGCONT) {
      foreground = inForeground();
      runSuspendHooks(foreground);
    } else if (!foreground && inForeground()) {
      foreground = runSuspendHooks(true);
    }
  }
}

void startJobControl() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTSTP);
  sigaddset(&signals, SIGCONT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any other thread starts
  std::thread(jobControlLoop, signals).detach();
}

// Descriptors 0, 1 and 2 closed at start read and write /dev/null, so that
// nothing the program opens later lands on them. Says whether 0 was closed.
bool openMissingStandardDescriptors() {
  bool inputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 0) inputClosed = true;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return inputClosed;
}

// Standard input that can give no byte at all, as a program started from a
// desktop launcher (GLib gives /dev/null), by nohup (a descriptor open only
// for writing) or in the background of a script (/dev/null) has it.
bool inputGivesNothing(bool wasClosed) {
  if (wasClosed) return true;
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_WRONLY) return true;
  struct stat in {}, null {};
  return fstat(STDIN_FILENO, &in) == 0 && S_ISCHR(in.st_mode) && stat("/dev/null", &null) == 0 &&
         S_ISCHR(null.st_mode) && in.st_rdev == null.st_rdev;
}

// The window display is the one asked for (the default), with a display
// server named to show it on.
bool windowExpected() {
  const posix::Settings& s = posix::settings();
  if (posix::given(s.display) && std::strcmp(s.display, "window") != 0) return false;
  return posix::given(s.x11Display) || posix::given(s.waylandDisplay);
}

bool keysFromWindowOnly = false;

// The libraries under the windows (SDL, libdecor) use the session bus where
// there is one: named, or the user's own in XDG_RUNTIME_DIR, as libdbus looks
// for it. With none, libdbus would start a bus of its own (dbus-launch),
// which writes under ~/.dbus and may outlive the program; an address of no
// known transport makes it fail at once, silently, instead. Before any other
// thread starts, as setenv must be.
void useOnlyAnExistingSessionBus() {
  const posix::Settings& s = posix::settings();
  if (posix::given(s.sessionBus)) return;
  if (posix::given(s.xdgRuntimeDir)) {
    const std::string userBus = std::string(s.xdgRuntimeDir) + "/bus";
    struct stat bus {};
    if (lstat(userBus.c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode) && bus.st_uid == getuid()) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // unset or empty: both mean none
}

// TERM or HUP, taken by endSignalLoop: the program's own end gives the exit
// code 128 + it.
std::atomic<int> endSignal{0};
// The program's own end has this long to begin, and then to finish, after
// TERM or HUP; else it is ended as by any other such signal.
constexpr int kSignalEndBegins_ms = 1000;
constexpr int kSignalEndFinishes_ms = 5000;

// True when `ms` passed without another of `signals` (a second one: the
// user insists) or `done` becoming true.
bool waitQuietly(const sigset_t& signals, int ms, bool (*done)()) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return false;
    const timespec tick{0, 10'000'000};
    if (sigtimedwait(&signals, nullptr, &tick) > 0) return false;
  }
  return true;
}

// With a screenshot asked, TERM and HUP end the program through its own end,
// as a key does, so that the screenshot is written: the key that ends it
// whatever it is doing (as when its window is closed) is pushed, and the end
// taken over here only if it does not come in time (at WHIRL1B's prompt,
// where there is no picture to write, say).
void endSignalLoop(sigset_t signals) {
  int sig = 0;
  while (sigwait(&signals, &sig) != 0) {}
  endSignal.store(sig);
  keybuf::pushEnding(keys::kEscape);
  if (!waitQuietly(signals, kSignalEndBegins_ms, [] { return ending.load(); }) && ending.load())
    waitQuietly(signals, kSignalEndFinishes_ms, [] { return false; });
  posix::removePendingReplacement();
  runHooks(true);
  _exit(128 + sig);
}

// Blocks TERM and HUP (those not ignored at start) on this thread, before
// any other starts, and takes them on a thread of their own.
void startEndSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGTERM, SIGHUP}) {
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaddset(&signals, sig);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(endSignalLoop, signals).detach();
}

extern "C" void onTerminatingSignal(int sig) {
  posix::removePendingReplacement();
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
// back first. Ctrl-C's SIGINT and SIGXFSZ are not among them: they are ignored.
constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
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
  sigaddset(&sa.sa_mask, SIGTTOU);
  sa.sa_handler = onTerminatingSignal;
  for (int sig : kTerminatingSignals) {
    // A signal ignored at start (nohup's SIGHUP, say) stays ignored.
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  sa.sa_handler = onCrashSignal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
  // Ctrl-C is an ordinary key to these programs.
  signal(SIGINT, SIG_IGN);
  // Past a file-size limit a write fails (EFBIG), and the screenshot's
  // ordinary error path says so and removes its file.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

namespace posix {

bool stdoutIsTerminal() { return outputIsTerminal; }
bool keysOnlyFromWindow() { return keysFromWindowOnly; }
bool terminalTakesSequences() { return outputTakesSequences; }

bool isForeground(int fd) {
  pid_t group = tcgetpgrp(fd);
  return group >= 0 && group == getpgrp();
}

void addSuspendHook(SuspendHook hook) {
  std::lock_guard<std::mutex> lock(suspendMutex);
  suspendHooks.push_back(hook);
}

void blockExitSignalsOnThisThread() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : kTerminatingSignals) sigaddset(&blocked, sig);
  sigaddset(&blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

void noteDisplayLost(const std::string& message) { ending::noteLostDisplay(message); }

void finishNow(int code, const std::string& message) {
  runHooks(false);
  std::string line = message + "\n";
  posix::writeAll(STDERR_FILENO, line.data(), line.size());
  _exit(code);
}

}  // namespace posix

namespace host {

const Settings& settings() { return posix::settings(); }

StartState start(bool screensaverModule) {
  const bool inputWasClosed = openMissingStandardDescriptors();
  StartState started;
  // A screensaver module's standard input is whatever its parent left, even
  // closed: it is neither read nor put in raw mode.
  started.screensaver = screensaverModule && posix::takeScreensaverWindow();
  // Input that can give nothing is no input, not input that has ended, for a
  // program that reads no line (a screensaver module) and shows a window:
  // its keys are the window's. Any other redirection is read as ever.
  keysFromWindowOnly = !started.screensaver && screensaverModule && !isatty(STDIN_FILENO) && windowExpected() &&
                       inputGivesNothing(inputWasClosed);
  started.inputRedirected = !started.screensaver && !keysFromWindowOnly && !isatty(STDIN_FILENO);
  outputIsTerminal = isatty(STDOUT_FILENO);
  started.outputRedirected = !outputIsTerminal;
  const char* term = posix::settings().term;
  outputTakesSequences = outputIsTerminal && !(term && std::strcmp(term, "dumb") == 0);
  useOnlyAnExistingSessionBus();
  // Before any other thread starts, so that all have them blocked.
  if (posix::given(posix::settings().screenshot)) startEndSignals();
  startJobControl();
  installSignalHandlers();
  std::atexit(restoreAtExit);
  posix::startKeyEvents();
  return started;
}

void startInput(bool inputRedirected) {
  if (!inputRedirected && !posix::screensaverAsked() && !keysFromWindowOnly) startTerminalInput();
}

void addRestoreHook(RestoreHook hook, bool signalSafe) { ending::addRestoreHook(hook, signalSafe); }

void runRestoreHooks() { runHooks(false); }

int screenshotAndExitCode(int code, std::string& message) {
  if (!writeScreenshotIfAsked(message)) {
    code = 1;
  } else if (const int sig = endSignal.load()) {
    code = 128 + sig;  // ended by TERM or HUP through the program's own end
  }
  return ending::codeAfterLostDisplay(code, message);
}

void exit(int code) { _exit(code); }

void writeOutput(const char* text, size_t length) { posix::writeAll(STDOUT_FILENO, text, length); }
void writeError(const char* text, size_t length) { posix::writeAll(STDERR_FILENO, text, length); }

}  // namespace host
