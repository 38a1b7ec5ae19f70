#include "host/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/posix/io.h"
#include "host/posix/process.h"
#include "host/posix/settings.h"
#include "host/posix/terminal_keys.h"
#include "host/posix/terminal_replies.h"
#include "machine/key_buffer.h"

namespace {

// The terminal's state as the program found it, and the reader's.
struct Terminal {
  termios savedModes;                // standard input's modes at start
  termios rawModes;                  // the modes while the program has the terminal
  bool modesSaved = false;           // savedModes holds them
  std::atomic<bool> modesTaken{false};  // raw mode is set now, to be put back
  // Set by the main thread or by the resume hook's thread, read by both.
  std::atomic<bool> readerStarted{false};
  std::atomic<bool> readerEnded{false};  // the terminal is gone: nothing more is read
  TerminalKeyDecoder decoder;        // the start-up drain's, then the reader thread's
  // A cursor-position report asked for and its answer.
  std::mutex reportMutex;
  std::condition_variable reportArrived;
  std::atomic<bool> reportWanted{false};
  int reportRow = -1, reportColumn = -1;
  // A query of askTerminal: from then on, what the terminal sends goes
  // through `replies` first, which takes out the answers, for the whole run,
  // so that answers coming late are never taken as keys.
  std::mutex queryMutex;
  std::condition_variable queryEnded;
  std::atomic<bool> filtering{false};
  bool asking = false;  // someone waits for the answers
  int64_t decoderFed_ms = 0;  // when the key decoder was last fed; the reader's own
  posix::TerminalReplyParser replies;
};
Terminal terminal;

// Async-signal-safe. Only while the program is the terminal's foreground:
// otherwise the modes are the shell's. SIGTTOU is blocked so that this never
// stops the process.
void setModes(const termios& modes) {
  posix::TtouBlocked quiet;
  if (posix::isForeground(STDIN_FILENO)) tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void restoreModes() {
  if (terminal.modesTaken.exchange(false)) setModes(terminal.savedModes);
}

// An Esc not followed by the rest of a sequence within this time is a key.
constexpr int kEscapeTimeout_ms = int(posix::TerminalReplyParser::kKeyEscape_ms);

int64_t steadyNow_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Feeds one read's bytes (at most `most`); false when the terminal went away.
bool readOnce(std::vector<uint16_t>& codes, size_t most = 64) {
  unsigned char bytes[64];
  ssize_t n = read(STDIN_FILENO, bytes, most < sizeof bytes ? most : sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  if (terminal.reportWanted.exchange(false)) terminal.decoder.expectReport();
  terminal.decoderFed_ms = steadyNow_ms();
  if (terminal.filtering.load()) {
    std::string passed;
    {
      std::lock_guard<std::mutex> lock(terminal.queryMutex);
      for (ssize_t i = 0; i < n; ++i) terminal.replies.feed(bytes[i], terminal.decoderFed_ms, passed);
      if (terminal.asking && terminal.replies.ended()) terminal.queryEnded.notify_all();
    }
    for (unsigned char b : passed) terminal.decoder.feed(b, codes);
  } else {
    for (ssize_t i = 0; i < n; ++i) terminal.decoder.feed(bytes[i], codes);
  }
  terminal.decoder.endOfRead(codes);
  int row, column;
  if (terminal.decoder.takeReport(row, column)) {
    std::lock_guard<std::mutex> lock(terminal.reportMutex);
    terminal.reportRow = row - 1;
    terminal.reportColumn = column - 1;
    terminal.reportArrived.notify_all();
  }
  return true;
}

// When the reply parser next hands on or drops what it holds; -1 when
// nothing is held.
int64_t repliesDeadline_ms() {
  if (!terminal.filtering.load()) return -1;
  std::lock_guard<std::mutex> lock(terminal.queryMutex);
  return terminal.replies.deadline();
}

// What the reply parser gives up holding by now: keys for the decoder.
void tickReplies(int64_t now_ms, std::vector<uint16_t>& codes) {
  if (!terminal.filtering.load()) return;
  std::string passed;
  {
    std::lock_guard<std::mutex> lock(terminal.queryMutex);
    terminal.replies.tick(now_ms, passed);
  }
  if (passed.empty()) return;
  terminal.decoderFed_ms = now_ms;
  for (unsigned char b : passed) terminal.decoder.feed(b, codes);
}

// The terminal the keys come from is gone (its read gave end of file or an
// error: the window closed, the connection dropped). The program ends as it
// does when its display goes away, whatever SIGHUP's disposition: ignored
// (nohup, a shell's disown), nothing else would ever end it. Otherwise the
// hang-up's own signal, sent with it, is given a moment to end it first.
[[noreturn]] void terminalGone() {
  terminal.readerEnded.store(true);
  struct sigaction hangUp;
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  posix::finishNow(1, "whirl: lost the terminal");
}

void readerLoop() {
  std::vector<uint16_t> codes;
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // The first of the decoder's escape timeout and the reply parser's deadline.
    const int64_t now = steadyNow_ms();
    int64_t due = repliesDeadline_ms();
    if (terminal.decoder.pending()) {
      const int64_t decoderDue = terminal.decoderFed_ms + kEscapeTimeout_ms;
      if (due < 0 || decoderDue < due) due = decoderDue;
    }
    const int timeout_ms = due < 0 ? -1 : due <= now ? 0 : int(std::min<int64_t>(due - now, 60000));
    int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      terminal.readerEnded.store(true);
      return;
    }
    codes.clear();
    if (ready == 0) {
      const int64_t later = steadyNow_ms();
      tickReplies(later, codes);
      if (terminal.decoder.pending() && later - terminal.decoderFed_ms >= kEscapeTimeout_ms)
        terminal.decoder.timeout(codes);
    } else if (!readOnce(codes)) {
      // A background job's read fails too (SIGTTIN ignored): the terminal is
      // still there, and someone else's for now.
      const pid_t foreground = tcgetpgrp(STDIN_FILENO);
      if (foreground < 0 || foreground == getpgrp()) terminalGone();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    for (uint16_t code : codes) keybuf::pushWaiting(code);
  }
}

// At the end answers still coming are waited for, up to this long, and
// taken by the reader as ever, so that none is left for the shell to show.
constexpr int64_t kAnswersAtEnd_ms = 3000;

// Restore hook, before the modes are put back.
void awaitAnswersUnderWay() {
  if (!terminal.filtering.load() || !terminal.readerStarted.load()) return;
  const int64_t end = steadyNow_ms() + kAnswersAtEnd_ms;
  std::unique_lock<std::mutex> lock(terminal.queryMutex);
  for (int64_t now; !terminal.readerEnded.load() && terminal.replies.answersUnderWay(now = steadyNow_ms()) && now < end;)
    terminal.queryEnded.wait_for(lock, std::chrono::milliseconds(20));
}

// What the terminal holds already (keys typed before the start) goes into the
// key buffer at once, so that the first key poll sees it. A byte gives at
// most two keys, so reads of 8 bytes while 16 keys fit lose none; the reader
// takes what is left.
void drainWaitingKeys() {
  std::vector<uint16_t> codes;
  for (int reads = 0; reads < 64; ++reads) {
    if (keybuf::count.load() > 16) return;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return;
    codes.clear();
    if (!readOnce(codes, 8)) return;
    for (uint16_t code : codes) keybuf::push(code);
  }
}

// Takes the terminal: raw mode, and the reader when it is not yet running.
// Only when the program is the terminal's foreground.
void takeTerminal() {
  if (!terminal.modesSaved || !posix::isForeground(STDIN_FILENO)) return;
  // Marked taken first: an end's signal between the two still puts them back.
  terminal.modesTaken = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal.rawModes);
  if (!terminal.readerStarted.load()) {
    drainWaitingKeys();
    terminal.readerStarted.store(true);
    std::thread(readerLoop).detach();
  }
}

// Suspend hook: gives the modes back on a stop, takes them again on resume.
void suspendModes(bool resume) {
  if (resume) {
    takeTerminal();
  } else {
    restoreModes();
  }
}

}  // namespace

namespace posix {

void terminalSize(int& columns, int& rows) {
  winsize ws{};
  bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0;
  columns = known && ws.ws_col > 0 ? ws.ws_col : 80;
  rows = known && ws.ws_row > 0 ? ws.ws_row : 24;
}

bool tmuxClientHasRgb(int timeout_ms) {
  if (!given(settings().tmux)) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // tmux with fixed arguments: no input, its answer on the pipe, its errors
  // dropped, the signals as a fresh process has them.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char tmux[] = "tmux", command[] = "display-message", print[] = "-p", format[] = "#{client_termfeatures}";
  char* argv[] = {tmux, command, print, format, nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawnp(&pid, "tmux", &actions, &attributes, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[1]);
  std::string features;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (spawned && features.size() < 1024) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd fd{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0) break;
    char buffer[256];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    features.append(buffer, size_t(n));
  }
  close(fds[0]);
  if (spawned) {
    kill(pid, SIGKILL);  // ours, by its id; gone already when it answered
    waitpid(pid, nullptr, 0);
  }
  // A comma-separated list, ended by a line end.
  for (size_t at = 0; at < features.size();) {
    size_t next = features.find_first_of(",\n", at);
    if (next == std::string::npos) next = features.size();
    if (features.compare(at, next - at, "RGB") == 0) return true;
    at = next + 1;
  }
  return false;
}

}  // namespace posix

void startTerminalInput() {
  if (tcgetattr(STDIN_FILENO, &terminal.savedModes) != 0) return;
  terminal.modesSaved = true;
  host::addRestoreHook(restoreModes, true);
  host::addRestoreHook(awaitAnswersUnderWay, false);  // run first: newest first
  posix::addSuspendHook(suspendModes);
  termios raw = terminal.savedModes;
  // Keys arrive one by one, unechoed, with Ctrl-C and Ctrl-Z as bytes;
  // output processing stays on so "\n" still starts a new line.
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminal.rawModes = raw;
  takeTerminal();
}

bool askCursorPosition(int& row, int& column) {
  if (!terminal.readerStarted.load() || !posix::stdoutIsTerminal() || !posix::isForeground(STDIN_FILENO)) return false;
  std::unique_lock<std::mutex> lock(terminal.reportMutex);
  terminal.reportColumn = -1;
  terminal.reportWanted = true;
  static const char kAsk[] = "\x1b[6n";
  if (!posix::writeWithin(STDOUT_FILENO, kAsk, sizeof kAsk - 1, 200)) return false;
  terminal.reportArrived.wait_for(lock, std::chrono::milliseconds(300), [] { return terminal.reportColumn >= 0; });
  row = terminal.reportRow;
  column = terminal.reportColumn;
  return column >= 0;
}

bool askTerminal(const std::string& query, posix::TerminalReport& report, int timeout_ms) {
  if (!terminal.readerStarted || !posix::stdoutIsTerminal() || !posix::isForeground(STDIN_FILENO)) return false;
  std::unique_lock<std::mutex> lock(terminal.queryMutex);
  if (terminal.asking) return false;
  terminal.replies.startQuery(steadyNow_ms());
  terminal.asking = true;
  terminal.filtering.store(true);
  bool answered = posix::writeWithin(STDOUT_FILENO, query.data(), query.size(), 200) &&
                  terminal.queryEnded.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                               [] { return terminal.replies.ended(); });
  terminal.asking = false;
  // An answer still under way is held by the parser until it ends: late
  // answers are read as answers, never as keys.
  report = terminal.replies.report();
  return answered;
}

namespace {

// The resize listeners: written by the adding thread, read by the signal.
constexpr int kMaxResizeListeners = 8;
std::atomic<void (*)()> resizeListeners[kMaxResizeListeners];
std::mutex resizeListenersLock;

extern "C" void onWindowChanged(int) {
  for (auto& listener : resizeListeners)
    if (auto call = listener.load()) call();
}

}  // namespace

void onTerminalResize(void (*listener)()) {
  std::lock_guard<std::mutex> hold(resizeListenersLock);
  int free = 0;
  while (free < kMaxResizeListeners && resizeListeners[free].load()) {
    if (resizeListeners[free].load() == listener) return;
    ++free;
  }
  if (free == kMaxResizeListeners) return;
  resizeListeners[free].store(listener);
  if (free > 0) return;  // the handler is in place
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onWindowChanged;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}
