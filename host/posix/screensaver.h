// Running as a screensaver module: XScreenSaver names the window its display
// modules draw into in XSCREENSAVER_WINDOW.
#pragma once

namespace posix {

// At start: takes the window XSCREENSAVER_WINDOW names, when the window
// display is the one chosen; says whether the variable is set, which makes
// the program a screensaver module, even when it names no window.
bool takeScreensaverWindow();

// The program runs as a screensaver module (takeScreensaverWindow said so).
bool screensaverAsked();
// The window taken at start; 0 when the value was no window id, or the
// program is no screensaver module.
unsigned long screensaverWindow();

}  // namespace posix
