// What the Windows host's own pieces share, beyond the seam in host/host.h.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// Fixed at start: the standard handles, and whether each is the console.
HANDLE inputHandle();
HANDLE outputHandle();
bool inputIsConsole();
bool outputIsConsole();

// Before anything is written to the console: WHIRL1 started with a console
// of its own (as Explorer starts it) lets that console go at start, so that
// the window is its only one, and gets a new one here when it has something
// to say there after all (a fatal error's report and its "Hit any key").
void needConsole();
// False while the console is let go.
bool hasConsole();

// Text for the system's wide-character calls, and back.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// The console's keys: a thread reading console input into the key buffer,
// the console's input mode changed for that and put back on every way out.
void startConsoleKeys();

// How the program runs as a screensaver, from its command line (only when
// its file is a .scr).
enum class SaverMode { None, FullScreen, Preview, Configure, Quit };
SaverMode saverMode();
// The preview's window (/p) or the settings dialog's owner (/c), or null.
HWND saverParent();
// Reads the command line at start; false when the program is no .scr.
void readSaverArguments();
// The settings dialog (/c): there are none to set.
void showSaverSettings(const char* title);

// Ends a thread of the host's by waiting for the process's end. A thread
// that returns just as the process ends is killed outright under Wine, and
// the process's exit code lost with it.
[[noreturn]] inline void stayToTheEnd() {
  for (;;) Sleep(INFINITE);
}

// Ends the process at once from any thread: the restore hooks not yet run,
// `message` and a line end on standard error, then `code`.
[[noreturn]] void finishNow(int code, const std::string& message);

// The display went away: `message` is reported at the end, exit code 1.
void noteDisplayLost(const std::string& message);

// The mode set back to text clears the text screen: here the console the
// program was started from (its visible part), the cursor at its top left.
void clearConsole();

}  // namespace win
