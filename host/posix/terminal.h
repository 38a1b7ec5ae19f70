// The terminal the program was started from: as a keyboard, raw mode while
// the program runs and a reader thread that turns its keys into key codes;
// and its size.
#pragma once

#include <string>

#include "host/posix/terminal_replies.h"

namespace posix {

// Columns and rows of the terminal on standard output; 80 x 24 where it
// cannot say.
void terminalSize(int& columns, int& rows);

// Inside tmux (TMUX is set): whether the terminal tmux's client runs in has
// 24-bit colour, as tmux tells ("RGB" among the client's features, from
// `tmux display-message`, given `timeout_ms`); false outside tmux or when
// tmux does not say in time.
bool tmuxClientHasRgb(int timeout_ms);

}  // namespace posix

// Puts standard input (a terminal) in raw mode, arranges for its modes to be
// put back on every exit path and on a suspend, and starts the reader. Keys
// the terminal already holds are in the key buffer when this returns. When
// the program is not the terminal's foreground, nothing is taken until it
// becomes it.
void startTerminalInput();

// Asks the terminal where its cursor is (a cursor-position report, answered
// through the reader); false when the terminal does not answer in a moment
// or its keys are not being read. `row` and `column` count from 0.
bool askCursorPosition(int& row, int& column);

// Sends `query` (posix::terminalQuery) and waits up to `timeout_ms` for the
// answers, which end with the device attributes; false when they did not
// come in time or the terminal's keys are not being read. Answers that come
// later are dropped, never taken as keys.
bool askTerminal(const std::string& query, posix::TerminalReport& report, int timeout_ms);

// Adds `listener` to those called (from the signal, so async-signal-safe
// only) whenever the terminal is resized; each stays for the process's life.
// Up to eight: the text screen's, the terminal display's, one more each.
void onTerminalResize(void (*listener)());
