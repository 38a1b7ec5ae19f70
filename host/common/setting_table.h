// Every setting the environment can hold, in one table: its name, the hosts
// it counts on, the values it takes and its default, the parser that turns a
// value into its field of host::Settings, how a bad value is refused and
// when, and what the docs say of it. Each host's one reader
// (host/posix/settings.cpp, host/windows/settings.cpp, the page's) hands the
// table its values; the usage text, the manual pages' ENVIRONMENT and EXIT
// STATUS and README's table come from here too (setting_docs.h).
#pragma once

#include <string>

#include "host/host.h"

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
  // them; null: the names of the build's front-ends (WHIRL_DISPLAY) or any
  // text.
  const char* values;
  // The value an unset or empty setting stands for, parsed as if given;
  // null: the field keeps its own (none).
  const char* byDefault;
  const char* isNot;  // a bad value "is not" this ("a pace")
  const char* hint;   // what the message's brackets say; null: "use" and the values
  // Puts a set value into its field of `into`, `values` those above (the
  // front-ends' names for WHIRL_DISPLAY); false when the value is refused.
  bool (*parse)(const char* value, const char* values, host::Settings& into);
  int exitCode;  // of a refused value
  // The docs: the values and the effect as the usage text and README's
  // table show them (Markdown, the values as code), and the manual pages'
  // paragraphs (roff), with WHIRL1B's where they differ (null: the same).
  const char* shownValues;
  const char* summary;
  const char* text;
  const char* textB;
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

// Why `value` is refused: "NAME=VALUE is not ... (...)", the value as
// host::printable shows it and cut to a bounded length, so that a message
// can neither drive the terminal nor run on.
std::string refusal(const Setting& setting, const char* value, const char* frontends);
// What such a line's brackets say: "(use a, b or c)", or the hint.
std::string takes(const Setting& setting, const char* frontends);
// The value as such a line shows it: escaped and bounded.
std::string shown(const char* value);

// Reads every setting counted on `host` from `lookup` (the host's own view
// of its environment: null for an unset name) into `into`, once, at the
// start: each value through its row's parser, an unset or empty one as its
// default. The first value refused at start becomes `into.refusal` (a line
// of its own, "whirl: ...\n") and `into.refusalCode`. `frontends`: the names
// WHIRL_DISPLAY takes, comma-separated.
void read(unsigned host, const char* (*lookup)(const char*), const char* frontends, host::Settings& into);

// A second source of the same values (a screensaver's command-line option,
// say): `value` for `setting`, through its parser, into `into`; false, and
// `why` the refusal's line, when it is refused.
bool give(const Setting& setting, const char* value, const char* frontends, host::Settings& into, std::string& why);

// The usage text for `program` ("whirl1", "whirl1b") on `host`: what it is,
// its arguments, and a line a setting.
std::string usage(const char* program, unsigned host);

// The host the build is: kPosix, kWindows or kPage.
unsigned thisHost();

}  // namespace settingTable
