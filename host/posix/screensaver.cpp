#include "host/posix/screensaver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/posix/settings.h"

namespace {
bool saverAsked = false;       // XSCREENSAVER_WINDOW is set, for the window display
unsigned long saverWindow = 0;  // the window it names, 0 when it names none
}  // namespace

namespace posix {

unsigned long parseWindowId(const char* text) {
  if (!text) return 0;
  bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  size_t length = std::strlen(digits);
  if (length == 0 || std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789") != length) return 0;
  errno = 0;
  unsigned long long id = std::strtoull(digits, nullptr, hex ? 16 : 10);
  if (errno != 0 || id > 0xFFFFFFFFull) return 0;  // X ids are 32-bit
  return (unsigned long)id;
}

bool takeScreensaverWindow() {
  // The variable is the window display's; the terminal and headless displays
  // leave it alone.
  const Settings& settings = posix::settings();
  const char* display = settings.display;
  if (display && *display && std::strcmp(display, "window") != 0) return false;
  // Set at all, even empty or malformed, it asks for a screensaver module:
  // one that can show nothing but that window, or say why not.
  if (!settings.screensaverWindow) return false;
  saverAsked = true;
  saverWindow = parseWindowId(settings.screensaverWindow);
  return true;
}

bool screensaverAsked() { return saverAsked; }
unsigned long screensaverWindow() { return saverWindow; }

}  // namespace posix
