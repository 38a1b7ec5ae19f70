/*
 * Gathers the environment into one Settings object on the first call and returns that same object
 * from then on. The table's settings are filled first, then the system's own variables one by one,
 * and terminalNames picks the terminal-related ones out of the result.
 */
#include "host/posix/settings.h"

#include <cstdlib>

#include "host/common/setting_table.h"

namespace posix {

const Settings& settings() {
  // Initialising a local static runs once even when threads race here. The pointers stored are
  // getenv's own, not copies, so a later setenv or unsetenv of these variables could leave them
  // dangling.
  static const Settings read = [] {
    Settings s;
    settingTable::read(
        settingTable::kPosix, [](const char* name) -> const char* { return std::getenv(name); },
        host::displayNames().c_str(), s);
    s.x11Display = std::getenv("DISPLAY");
    s.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    s.xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    s.videoDriver = std::getenv("SDL_VIDEODRIVER");
    s.libdecorPluginDir = std::getenv("LIBDECOR_PLUGIN_DIR");
    s.term = std::getenv("TERM");
    s.colorterm = std::getenv("COLORTERM");
    s.konsoleVersion = std::getenv("KONSOLE_VERSION");
    s.vteVersion = std::getenv("VTE_VERSION");
    s.termProgram = std::getenv("TERM_PROGRAM");
    s.mlterm = std::getenv("MLTERM");
    s.alacritty = std::getenv("ALACRITTY_LOG");
    // The second lookup replaces the first outright, so the field ends null when ALACRITTY_SOCKET
    // is unset.
    if (!given(s.alacritty)) s.alacritty = std::getenv("ALACRITTY_SOCKET");
    s.xtermVersion = std::getenv("XTERM_VERSION");
    s.tmux = std::getenv("TMUX");
    s.screen = std::getenv("STY");
    s.xdgStateHome = std::getenv("XDG_STATE_HOME");
    s.home = std::getenv("HOME");
    s.sessionBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return s;
  }();
  return read;
}

term::TerminalNames terminalNames() {
  const Settings& s = settings();
  term::TerminalNames names;
  names.term = s.term;
  names.konsoleVersion = s.konsoleVersion;
  names.vteVersion = s.vteVersion;
  names.termProgram = s.termProgram;
  names.mlterm = s.mlterm;
  names.alacritty = s.alacritty;
  names.xtermVersion = s.xtermVersion;
  names.tmux = s.tmux;
  names.screen = s.screen;
  return names;
}

}  // namespace posix
