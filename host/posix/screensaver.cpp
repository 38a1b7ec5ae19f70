#include "host/posix/screensaver.h"

#include <cstring>

#include "host/posix/settings.h"

namespace {
bool saverAsked = false;       // XSCREENSAVER_WINDOW is set, for the window display
unsigned long saverWindow = 0;  // the window it names, 0 when it names none
}  // namespace

namespace posix {

bool takeScreensaverWindow() {
  // The variable is the window display's; the terminal and headless displays
  // leave it alone.
  const Settings& settings = posix::settings();
  const char* display = settings.display;
  if (display && std::strcmp(display, "window") != 0) return false;
  // Set at all, even empty or malformed, it asks for a screensaver module:
  // one that can show nothing but that window, or say why not.
  if (!settings.screensaver) return false;
  saverAsked = true;
  saverWindow = settings.screensaverWindow;
  return true;
}

bool screensaverAsked() { return saverAsked; }
unsigned long screensaverWindow() { return saverWindow; }

}  // namespace posix
