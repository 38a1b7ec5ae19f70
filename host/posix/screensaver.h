// Running as a screensaver module: XScreenSaver names the window its display
// modules draw into in XSCREENSAVER_WINDOW.
#pragma once

namespace posix {

// An X window id as XScreenSaver writes it, decimal or 0x-hex; 0 when `text`
// is not one.
unsigned long parseWindowId(const char* text);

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
