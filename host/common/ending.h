// What the desktop's and Windows' hosts share of the program's end: the
// restore hooks behind host::addRestoreHook, in a fixed table so that a
// signal handler or a console event can walk it without taking a lock; and
// the display's going away, noted for the end to report.
#pragma once

#include <string>

#include "host/host.h"

namespace ending {

// Adds `hook`; beyond the table's 16, hooks are dropped.
void addRestoreHook(host::RestoreHook hook, bool signalSafe);

// Runs every hook not yet run, newest first, each once. With
// `signalSafeOnly`, only those marked signal-safe (from a signal handler,
// a console event, a crash); async-signal-safe then.
void runRestoreHooks(bool signalSafeOnly);

// The display went away: `message` is reported at the end, exit code 1.
void noteLostDisplay(const std::string& message);
// The code to exit with, 1 when the display went away (`message` set to say
// so), else `code`.
int codeAfterLostDisplay(int code, std::string& message);

}  // namespace ending
