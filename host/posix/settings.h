// Everything the desktop reads from the environment, read once, at the
// program's start, in settings.cpp: the one place that calls getenv. A new
// setting is a field here and a line there.
#pragma once

#include "host/host.h"

namespace posix {

struct Settings : host::Settings {
  // Each as the environment holds it; null when unset.
  const char* display = nullptr;     // WHIRL_DISPLAY: window, terminal or headless
  const char* screenshot = nullptr;  // WHIRL_SCREENSHOT: the PNG to write at the end
  const char* term = nullptr;        // TERM
  const char* colorterm = nullptr;   // COLORTERM
  const char* terminal = nullptr;    // WHIRL_TERMINAL: a terminal mode's name (the terminal display's table)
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
  const char* screensaverWindow = nullptr;  // XSCREENSAVER_WINDOW: the window to draw into
  bool fullScreen = false;  // WHIRL_FULLSCREEN is 1: the window opens full screen
  bool warn = false;  // WHIRL_WARN is 1: the window warns of flashing until accepted once
  const char* xdgStateHome = nullptr;  // XDG_STATE_HOME: where that acceptance is kept
  const char* home = nullptr;          // HOME: the same, under ~/.local/state
  // The display servers the window may use, as SDL would find them.
  const char* x11Display = nullptr;      // DISPLAY
  const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
  const char* xdgRuntimeDir = nullptr;   // XDG_RUNTIME_DIR
  const char* videoDriver = nullptr;     // SDL_VIDEODRIVER
  const char* libdecorPluginDir = nullptr;  // LIBDECOR_PLUGIN_DIR: where libdecor finds its plugins
};

// Read at the first call.
const Settings& settings();

// `value` is set and not empty.
inline bool given(const char* value) { return value && *value; }

}  // namespace posix
