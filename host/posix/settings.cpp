#include "host/posix/settings.h"

#include <cstdlib>

namespace posix {

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    host::readSettings(s, std::getenv);
    s.display = std::getenv("WHIRL_DISPLAY");
    s.screenshot = std::getenv("WHIRL_SCREENSHOT");
    s.term = std::getenv("TERM");
    s.colorterm = std::getenv("COLORTERM");
    s.screensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    s.x11Display = std::getenv("DISPLAY");
    s.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    s.xdgRuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    s.videoDriver = std::getenv("SDL_VIDEODRIVER");
    return s;
  }();
  return read;
}

}  // namespace posix
