#include "host/posix/settings.h"

#include "host/common/setting_table.h"

#include <cstdlib>
#include <cstring>

namespace posix {

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    host::readSettings(s, std::getenv);
    s.display = std::getenv("WHIRL_DISPLAY");
    s.screenshot = std::getenv("WHIRL_SCREENSHOT");
    s.term = std::getenv("TERM");
    s.colorterm = std::getenv("COLORTERM");
    s.terminal = std::getenv("WHIRL_TERMINAL");
    s.konsoleVersion = std::getenv("KONSOLE_VERSION");
    s.vteVersion = std::getenv("VTE_VERSION");
    s.termProgram = std::getenv("TERM_PROGRAM");
    s.mlterm = std::getenv("MLTERM");
    s.alacritty = std::getenv("ALACRITTY_LOG");
    if (!given(s.alacritty)) s.alacritty = std::getenv("ALACRITTY_SOCKET");
    s.xtermVersion = std::getenv("XTERM_VERSION");
    s.tmux = std::getenv("TMUX");
    s.screen = std::getenv("STY");
    s.screensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    s.fullScreen = settingTable::on(std::getenv("WHIRL_FULLSCREEN"));
    s.warn = settingTable::on(std::getenv("WHIRL_WARN"));
    s.xdgStateHome = std::getenv("XDG_STATE_HOME");
    s.home = std::getenv("HOME");
    s.x11Display = std::getenv("DISPLAY");
    s.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    s.xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    s.videoDriver = std::getenv("SDL_VIDEODRIVER");
    s.libdecorPluginDir = std::getenv("LIBDECOR_PLUGIN_DIR");
    return s;
  }();
  return read;
}

}  // namespace posix
