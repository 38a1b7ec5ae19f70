// Everything the desktop reads from the environment, read once, at the
// program's start, in settings.cpp: the one place that calls getenv. The
// settings of the table (host/common/setting_table.h) arrive typed, through
// host::settings(); the rest here are the system's own variables that only
// the desktop looks at. A new one is a field here and a line there.
#pragma once

#include "host/common/known_terminals.h"
#include "host/host.h"

namespace posix {

struct Settings : host::Settings {
  // Each as the environment holds it; null when unset.
  // What terminals set for themselves, which the terminal display's table of
  // known terminals is keyed on where the terminal does not name itself.
  const char* konsoleVersion = nullptr;  // KONSOLE_VERSION
  const char* vteVersion = nullptr;      // VTE_VERSION
  const char* termProgram = nullptr;     // TERM_PROGRAM
  const char* mlterm = nullptr;          // MLTERM
  const char* alacritty = nullptr;       // ALACRITTY_LOG, else ALACRITTY_SOCKET
  const char* xtermVersion = nullptr;    // XTERM_VERSION
  // The multiplexers the program may run inside.
  const char* tmux = nullptr;    // TMUX
  const char* screen = nullptr;  // STY: GNU screen's session
  const char* xdgStateHome = nullptr;  // XDG_STATE_HOME: where the warning's acceptance is kept
  const char* home = nullptr;          // HOME: the same, under ~/.local/state
  const char* sessionBus = nullptr;    // DBUS_SESSION_BUS_ADDRESS: the desktop's session bus
};

// Read at the first call.
const Settings& settings();

// What may name the terminal, as its variables do (XTVERSION's answer, which
// only the terminal display asks for, left empty).
term::TerminalNames terminalNames();

using host::given;

}  // namespace posix
