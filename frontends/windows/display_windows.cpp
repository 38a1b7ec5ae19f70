// The display driver's system on Windows.
#include <windows.h>

#include "frontends/platform.h"
#include "host/host.h"
#include "host/windows/win.h"

namespace platform {

bool screensaverRun() {
  return win::saverMode() == win::SaverMode::FullScreen || win::saverMode() == win::SaverMode::Preview;
}

int64_t wallClockNs() {
  // 100 ns ticks since 1601, to nanoseconds since 1970.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const int64_t ticks = int64_t((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return (ticks - 116444736000000000LL) * 100;
}

void writeErrorLine(const char* text, size_t length) { host::writeError(text, length); }

void clearTextScreen() { win::clearConsole(); }

void noteDisplayLost(const std::string& message) { win::noteDisplayLost(message); }

// No menu entry of the Windows build asks for the warning: its README does.
bool warningWanted() { return false; }
void rememberWarningAccepted() {}

void waitForever() { win::stayToTheEnd(); }

void finishNow(int code, const std::string& message) { win::finishNow(code, message); }

}  // namespace platform
