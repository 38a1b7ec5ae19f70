// Everything the desktop reads from the environment, read once, at the
// program's start, in settings.cpp: the one place that calls getenv. A new
// setting is a field here and a line there.
#pragma once

#include "host/host.h"

namespace posix {

// WHIRL_TERMINAL: how the terminal display shows the picture.
enum class TerminalMode { Automatic, Kitty, Sixel, Palette, TrueColour, Colour256, Invalid };

// "kitty", "sixel", "palette", "truecolor" or "256"; unset or empty is Automatic, anything else Invalid.
TerminalMode parseTerminalMode(const char* value);

struct Settings : host::Settings {
  // Each as the environment holds it; null when unset.
  const char* display = nullptr;     // WHIRL_DISPLAY: window, terminal or headless
  const char* screenshot = nullptr;  // WHIRL_SCREENSHOT: the PNG to write at the end
  const char* term = nullptr;        // TERM
  const char* colorterm = nullptr;   // COLORTERM
  const char* terminal = nullptr;    // WHIRL_TERMINAL, as given
  TerminalMode terminalMode = TerminalMode::Automatic;  // and as read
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
};

// Read at the first call.
const Settings& settings();

// `value` is set and not empty.
inline bool given(const char* value) { return value && *value; }

}  // namespace posix
