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

// Asked by WHIRL_WARN, and not yet accepted (no regular file at the path).
bool warningWanted();

// Writes the file for these values, only inside its folder: a link at its
// path is replaced, not followed; XDG_STATE_HOME, or HOME, must be a
// folder already, and only the folders below it are made (0700): whirl, and
// under HOME the XDG default .local/state where missing. Folders it made
// are removed again when the write fails. False, with `why`, on failure;
// `tooLong` when the path is past the system's limit.
bool writeWarningState(const char* xdgStateHome, const char* home, std::string& why, bool& tooLong);

// Writes the file for the settings' values. A failure is silent but for a
// path past the system's limit, which says so in one line: the warning is
// shown again next time.
void rememberWarningAccepted();

}  // namespace posix
