#include "host/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/posix/terminal_keys.h"
#include "machine/key_buffer.h"

namespace {

// The terminal's state as the program found it.
struct Terminal {
  termios savedModes;       // standard input's modes at start
  bool modesSaved = false;  // savedModes holds them, to be put back
};
Terminal terminal;

// Async-signal-safe: tcsetattr only.
void restoreModes() {
  if (terminal.modesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedModes);
}

// An Esc not followed by the rest of a sequence within this time is a key.
constexpr int kEscapeTimeout_ms = 30;

void readerLoop() {
  TerminalKeyDecoder decoder;
  std::vector<uint16_t> codes;
  unsigned char bytes[64];
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, decoder.pending() ? kEscapeTimeout_ms : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    codes.clear();
    if (ready == 0) {
      decoder.timeout(codes);
    } else {
      ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;  // the terminal went away
      for (ssize_t i = 0; i < n; ++i) decoder.feed(bytes[i], codes);
    }
    for (uint16_t code : codes) keybuf::pushWaiting(code);
  }
}

}  // namespace

void terminalSize(int& columns, int& rows) {
  winsize ws{};
  bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0;
  columns = known && ws.ws_col > 0 ? ws.ws_col : 80;
  rows = known && ws.ws_row > 0 ? ws.ws_row : 24;
}

void startTerminalInput() {
  if (tcgetattr(STDIN_FILENO, &terminal.savedModes) == 0) {
    terminal.modesSaved = true;
    host::addRestoreHook(restoreModes, true);
    termios raw = terminal.savedModes;
    // Keys arrive one by one, unechoed, with Ctrl-C and Ctrl-Z as bytes;
    // output processing stays on so "\n" still starts a new line.
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  std::thread(readerLoop).detach();
}
