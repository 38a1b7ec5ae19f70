// Every setting the environment can hold, in one table: its name, the hosts
// it counts on, the values it takes, how a bad value is refused and when.
// The hosts read the values they use (host/posix/settings.cpp,
// host/windows/settings.cpp, the page); README.md and the manual pages list
// the same names and values, and a test holds them to this table.
#pragma once

#include <string>

namespace settingTable {

// The builds a setting counts in.
enum Hosts : unsigned { kPosix = 1, kWindows = 2, kPage = 4 };

enum class Checked {
  AtStart,   // before anything else happens: the terminal and the display untouched
  AtWindow,  // when the window opens, as its reason for not opening
  Never,     // any value is taken
};

struct Setting {
  const char* name;
  unsigned hosts;
  Checked checked;
  // The values it takes, comma-separated, as messages and the docs name
  // them; null: the names of the build's front-ends.
  const char* values;
  const char* isNot;  // a bad value "is not" this ("a pace")
  const char* hint;   // what the message's brackets say; null: "use" and the values
  // Whether a set value (perhaps empty) is taken, `values` those above.
  bool (*accepts)(const char* value, const char* values);
  int exitCode;  // of a refused value
};

extern const Setting kTable[];
extern const int kCount;

// The setting named `name`; null for none.
const Setting* find(const char* name);

// A setting's values, comma-separated: `frontends` (the front-ends' names,
// so) for WHIRL_DISPLAY; empty for one that takes any value.
const char* valuesOf(const Setting& setting, const char* frontends);

// Comma-separated words as a message lists them: "a, b or c".
std::string listed(const char* words);

// Why `value` is refused: "NAME=VALUE is not ... (...)", the value's control
// characters as \xNN and the value cut to a bounded length, so that a
// message can neither drive the terminal nor run on.
std::string refusal(const Setting& setting, const char* value, const char* frontends);
// The value as such a line shows it: escaped and bounded.
std::string shown(const char* value);

// The first setting counted on `host` and checked at start that refuses the
// value `lookup` gives it (std::getenv, say), with `frontends` the names
// WHIRL_DISPLAY takes: its refusal as a line of its own ("whirl: ...\n"), or
// empty when every value is taken.
std::string firstRefusal(unsigned host, const char* (*lookup)(const char*), const char* frontends, int& exitCode);

// "1" is on; unset, empty and "0" are off (a value refused at start).
bool on(const char* value);

}  // namespace settingTable
