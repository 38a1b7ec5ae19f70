// A screensaver module's options: XScreenSaver passes a module's settings on
// its command line (`whirl1 -pace 4 -scanout frame`), as its other modules
// take theirs, and its settings dialog writes them there. They are read only
// when the program runs as such a module, through the settings table's own
// parsers, and take the place of the variables they stand for.
#pragma once

#include <string>

#include "host/host.h"

namespace settingTable {

// An option and the setting its value is given to.
struct Option {
  const char* name;     // "-pace"; "--pace" is taken too
  const char* setting;  // "WHIRL_PACE"
};
extern const Option kOptions[];
extern const int kOptionCount;

// Keeps the command line of a program that can run as a screensaver module,
// for applyOptions (argv lives as long as the process).
void takeOptions(int argc, const char* const* argv);

// Gives each option on the kept command line to its setting in `into`, once
// the environment has been read and when XSCREENSAVER_WINDOW is set. Any
// other argument is ignored, as every argument is elsewhere. A value refused,
// or an option with none, becomes `into.refusal` (exit code 2) unless an
// earlier value was refused already.
void applyOptions(const char* frontends, host::Settings& into);

}  // namespace settingTable
