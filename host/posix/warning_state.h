// Whether this user has accepted the warning of flashing that a window
// started from a menu entry shows first, kept as the page keeps it: a file,
// $XDG_STATE_HOME/whirl/flash-warning-accepted (~/.local/state when that is
// unset or not absolute).
#pragma once

#include <string>

namespace posix {

// The file's path for these values of XDG_STATE_HOME and HOME (either may
// be null); empty when neither is an absolute path: nowhere to remember.
std::string warningStatePath(const char* xdgStateHome, const char* home);

// Asked by WHIRL_WARN, and not yet accepted.
bool warningWanted();
// Writes the file, its folders made (0700) where missing. A failure is
// silent: the warning is shown again next time.
void rememberWarningAccepted();

}  // namespace posix
