#include "host/common/screensaver_options.h"

#include <cstring>

#include "host/common/setting_table.h"

namespace settingTable {

const Option kOptions[] = {
    {"-pace", "WHIRL_PACE"},
    {"-scanout", "WHIRL_SCANOUT"},
};
const int kOptionCount = int(sizeof kOptions / sizeof kOptions[0]);

namespace {

int keptCount = 0;
const char* const* kept = nullptr;

#ifndef __EMSCRIPTEN__
// The option `arg` names ("-pace" or "--pace"); null for none.
const Option* optionNamed(const char* arg) {
  if (arg[0] == '-' && arg[1] == '-') ++arg;
  for (const Option& o : kOptions)
    if (std::strcmp(arg, o.name) == 0) return &o;
  return nullptr;
}
#endif

}  // namespace

void takeOptions(int argc, const char* const* argv) {
  keptCount = argc;
  kept = argv;
}

void applyOptions(const char* frontends, host::Settings& into) {
#ifdef __EMSCRIPTEN__
  // The page runs no screensaver module and has no command line: its file
  // is kept small.
  (void)frontends, (void)into;
#else
  if (!into.screensaver || !kept) return;
  for (int i = 1; i < keptCount; ++i) {
    const Option* option = optionNamed(kept[i]);
    if (!option) continue;
    const Setting* setting = find(option->setting);
    // Each literal under 16 bytes: the compiler may store a longer one cut at
    // 16, and the cut reads as a misspelt word in the binary (lintian).
    std::string why;
    if (i + 1 >= keptCount) {
      why = "whirl: option " + shown(kept[i]) + " needs a value " + takes(*setting, frontends) + "\n";
    } else {
      const char* value = kept[++i];
      if (give(*setting, value, frontends, into, why)) continue;
      // The setting's own words, of the option.
      why = "whirl: option " + shown(option->name) + " " + shown(value) + " is not " + setting->isNot + " " +
            takes(*setting, frontends) + "\n";
    }
    if (into.refusal.empty()) {
      into.refusal = why;
      into.refusalCode = 2;
    }
  }
#endif
}

}  // namespace settingTable

void host::takeScreensaverOptions(int argc, const char* const* argv) { settingTable::takeOptions(argc, argv); }
