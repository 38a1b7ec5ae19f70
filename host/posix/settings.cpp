/*
 * Gathers the environment into one constant struct at the first call and hands out that same
 * struct from then on.
 */
#include "host/posix/settings.h"

#include "host/common/setting_table.h"

#include <cstdlib>
#include <cstring>

namespace posix {

TerminalMode parseTerminalMode(const char* value) {
  // Null has to go before the strcmp calls, which match exactly: "Kitty" ends as Invalid.
  if (!given(value)) return TerminalMode::Automatic;
  if (std::strcmp(value, "kitty") == 0) return TerminalMode::Kitty;
  if (std::strcmp(value, "sixel") == 0) return TerminalMode::Sixel;
  if (std::strcmp(value, "palette") == 0) return TerminalMode::Palette;
  if (std::strcmp(value, "truecolor") == 0) return TerminalMode::TrueColour;
  if (std::strcmp(value, "256") == 0) return TerminalMode::Colour256;
  return TerminalMode::Invalid;
}

const Settings& settings() {
  // Initialised once even when threads race to the first call; a variable first set after that
  // stays null here.
  static const Settings read = [] {
    Settings s;
    host::readSettings(s, std::getenv);
    // From here on the fields point into the environment itself, not at copies, so these variables
    // must stay unchanged while the settings are used.
    s.display = std::getenv("WHIRL_DISPLAY");
    s.screenshot = std::getenv("WHIRL_SCREENSHOT");
    s.term = std::getenv("TERM");
    s.colorterm = std::getenv("COLORTERM");
    s.terminal = std::getenv("WHIRL_TERMINAL");
    s.terminalMode = parseTerminalMode(s.terminal);
    s.screensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    s.fullScreen = settingTable::on(std::getenv("WHIRL_FULLSCREEN"));
    s.warn = settingTable::on(std::getenv("WHIRL_WARN"));
    s.xdgStateHome = std::getenv("XDG_STATE_HOME");
    s.home = std::getenv("HOME");
    s.x11Display = std::getenv("DISPLAY");
    s.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    s.xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    s.videoDriver = std::getenv("SDL_VIDEODRIVER");
    return s;
  }();
  return read;
}

}  // namespace posix
