// What the desktop's own pieces (front-ends, terminal) need of its process
// handling, beyond the seam in host/host.h.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <string>

namespace posix {

// Fixed at start: standard output is a terminal.
bool stdoutIsTerminal();
// Fixed at start: standard input gives nothing (/dev/null, write-only or
// closed) and the program, which reads no line, shows a window: the window
// alone gives keys, and no other display can be had.
bool keysOnlyFromWindow();
// Fixed at start: standard output is a terminal that takes control sequences
// (TERM is not "dumb"): the terminal display and the editable text screen.
bool terminalTakesSequences();

// The terminal on `fd` has this process's group in the foreground: only then
// does the program take it (modes, keys, the terminal display).
// Async-signal-safe.
bool isForeground(int fd);

// The display's connection went away: the end reports `message` and exits
// with code 1. Called from any thread.
void noteDisplayLost(const std::string& message);

// Ends the process at once from wherever it is, even from within the end's
// own restore hooks: runs the hooks not yet run, writes `message` and a line
// end on standard error, and exits with `code`.
[[noreturn]] void finishNow(int code, const std::string& message);

// Job control. On SIGTSTP every hook is called with false, newest first, to
// give the terminal back as on exit, and the process stops; on SIGCONT each
// is called with true, oldest first, to take it again and repaint, when the
// program is then the terminal's foreground (else with false); and with true
// when a running background job becomes the foreground (the shell's fg),
// seen within a fifth of a second. Never once the program is ending. Called on a
// thread of their own.
using SuspendHook = void (*)(bool resume);
void addSuspendHook(SuspendHook hook);

// Blocks on the calling thread every signal that ends the program through the
// restore hooks, so that they run on another thread.
void blockExitSignalsOnThisThread();

// While one lives, SIGTTOU is blocked on the calling thread, so that a write
// to the terminal or a change of its modes from the background never stops
// the process. Async-signal-safe.
class TtouBlocked {
 public:
  TtouBlocked() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old_);
  }
  ~TtouBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TtouBlocked(const TtouBlocked&) = delete;
  TtouBlocked& operator=(const TtouBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace posix
