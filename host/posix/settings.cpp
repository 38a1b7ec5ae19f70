#include "host/posix/settings.h"

#include <cstdlib>
#include <cstring>

namespace posix {

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    s.pace = std::getenv("WHIRL_PACE");
    s.no87 = std::getenv("NO87");
    const char* stats = std::getenv("WHIRL_STATS");
    s.stats = given(stats) && std::strcmp(stats, "0") != 0;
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
