/*
 * Holds the table of settings with a parser for each, and fills `host::Settings` from it for one
 * host. `read` walks the rows, looks each value up and passes it through `give`, which puts the
 * default in place of an empty value and calls the row's parser; the parser stores the result or
 * refuses. The first refusal that counts at the start is kept in the settings, and
 * `refuseBadSettings` later writes it and ends the program. The command line's options are applied
 * after the environment, through the same `give`. The rows' texts also supply the `--help` output
 * and the manual pages, so a change to a row changes them too.
 */
#include "host/common/setting_table.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/common/screensaver_options.h"
#include "host/host.h"
#include "machine/scanout.h"

#ifndef WHIRL_VERSION
// Stands in the answer to `--version` when the build defines no version.
#define WHIRL_VERSION "unknown"
#endif

// The docs' texts are left out of the page, whose size counts: it shows none
// of them.
#ifdef __EMSCRIPTEN__
#define DOC(text) nullptr
#else
#define DOC(text) text
#endif

namespace settingTable {

namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// One of the comma-separated values.
bool oneOf(const char* value, const char* values) {
  for (const char* p = values; *p;) {
    // Each entry is compared from the value's first character again; after a mismatch the loops
    // below move `p` to the start of the next entry.
    const char* v = value;
    while (*v && *v == *p) ++v, ++p;
    // The value must run out exactly where an entry does. Against "kitty,sixel", "six" stops
    // before an "e" and "sixels" still has its "s" left, so neither matches. An empty value
    // matches no entry, which is why the callers deal with it first.
    if (!*v && (*p == ',' || !*p)) return true;
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return false;
}

// "1" on, "0" (and empty, the default) off.
bool aSwitch(const char* value, bool& field) {
  // The assignment's own value, true, is the answer "accepted". An empty string would be refused
  // here: it is `give` that turns it into the row's default "0" beforehand. A refused value leaves
  // the field as it was.
  if (same(value, "1")) return field = true;
  if (!same(value, "0")) return false;
  field = false;
  return true;
}

// A decimal number: digits with at most one point among or before them,
// then perhaps an exponent; no sign, no blanks, no hexadecimal, none of
// strtod's words.
bool decimal(const char* text) {
  const char* p = text;
  // Counts the digits on both sides of the point, so "2." and ".5" pass while "." alone does not.
  int digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  if (*p == '.')
    for (++p; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    // An exponent mark needs at least one digit after it: "1e3" and "1e-3" pass, "1e" and "1e+" do
    // not.
    if (!(*p >= '0' && *p <= '9')) return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return !*p;
}

// This row has no list of its own, so `values` is the host's list of displays, handed on by
// `valuesOf`. A display the host was built without is thus refused, and the message names those it
// has.
bool parseDisplay(const char* value, const char* values, host::Settings& into) {
  if (!*value) return true;  // none named: each is tried
  if (!oneOf(value, values)) return false;
  into.display = value;
  return true;
}
bool parseFullScreen(const char* value, const char*, host::Settings& into) { return aSwitch(value, into.fullScreen); }
bool parseWarn(const char* value, const char*, host::Settings& into) { return aSwitch(value, into.warn); }
bool parseStats(const char* value, const char*, host::Settings& into) { return aSwitch(value, into.stats); }
// Takes any text, since whether the file can be written shows only at the end. With no refusal
// possible, the row needs neither `isNot` nor an exit code.
bool parseScreenshot(const char* value, const char*, host::Settings& into) {
  into.screenshot = value;
  return true;
}

// A factor of the period pace: positive, finite and normal. A subnormal one
// would make a step's wall time infinite: the pace would never step.
bool parsePace(const char* value, const char*, host::Settings& into) {
  // The field holds 1 for the period pace, 0 for no limit and otherwise the factor. As 0 has that
  // meaning, a typed "0" must not get through; the test against `DBL_MIN` refuses it.
  if (same(value, "period")) {
    into.pace = 1;
    return true;
  }
  if (same(value, "unlimited")) {
    into.pace = 0;
    return true;
  }
  // The spelling is checked first because strtod alone would also take "inf", "nan", "0x10", a
  // sign or leading blanks.
  if (!decimal(value)) return false;
  const double factor = std::strtod(value, nullptr);
  // A well-formed number can still be out of range: "1e999" becomes infinite, and "1e-310" is
  // subnormal, below the smallest normal double of about 2.2e-308.
  if (!std::isfinite(factor) || !(factor >= DBL_MIN)) return false;
  into.pace = factor;
  return true;
}

bool parseTerminal(const char* value, const char* values, host::Settings& into) {
  if (!*value) return true;  // none named: the terminal display chooses
  // The list is the row's own `values`. The docs also name sixel-redrawn and palette-redrawn in
  // the order of choice, but these are not in the list, so they cannot be forced.
  if (!oneOf(value, values)) return false;
  into.terminal = value;
  return true;
}

// The names are spelled out here, while the row's `values` serve the messages: a new mode has to
// be added in both places, and in the row's texts.
bool parseScanout(const char* value, const char*, host::Settings& into) {
  if (same(value, "raster")) into.scanout = ScanoutMode::Raster;
  else if (same(value, "frame")) into.scanout = ScanoutMode::Frame;
  else return false;
  return true;
}

bool parseNo87(const char* value, const char*, host::Settings& into) {
  // An empty value is stored as null, so one test for null covers it.
  into.no87 = *value ? value : nullptr;
  return true;
}

// An X window id as XScreenSaver writes it, decimal or 0x-hex, 32 bits and
// not 0. Set at all, even to no id, it asks for a screensaver module.
bool parseScreensaverWindow(const char* value, const char*, host::Settings& into) {
  // Both fields are set before any check, so that a refused value still marks the run as a
  // screensaver's, with window 0. `applyOptions` relies on the mark, and the id is stored only
  // once it has passed every test.
  into.screensaver = value;
  into.screensaverWindow = 0;
  const bool hex = value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  const char* digits = hex ? value + 2 : value;
  const size_t length = std::strlen(digits);
  // At most 16 digits fit 64 bits in either base, so strtoull cannot overflow. The digit test also
  // keeps out the signs and blanks strtoull would accept, and "0x" alone fails as having no
  // digits.
  if (length == 0 || length > 16 ||
      std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789") != length)
    return false;
  const unsigned long long id = std::strtoull(digits, nullptr, hex ? 16 : 10);
  // Nine hex digits pass the length test, so "0x100000000" is caught only here. "0x3a00007" passes
  // and gives 60817415.
  if (id == 0 || id > 0xFFFFFFFFull) return false;
  into.screensaverWindow = (unsigned long)id;
  return true;
}

// The longest value a message repeats, as shown; the rest is cut.
constexpr size_t kShownMax = 64;

constexpr unsigned kEvery = kPosix | kWindows | kPage;

}  // namespace

// Windows has no terminal display and no menu entry's warning, yet checks
// WHIRL_TERMINAL and WHIRL_WARN as the desktop does: a line that runs there
// runs here.
const Setting kTable[] = {
    {"WHIRL_DISPLAY", kPosix | kWindows, Checked::AtStart, nullptr, nullptr, "a display", nullptr, parseDisplay, 2,
     DOC("`window` (default), `terminal`, `headless`"),
     DOC("where the screen is shown: a window (Wayland or X11), the terminal it was started from, or nowhere"),
     DOC(R"(Where the picture is shown.
.RS
.TP
.B window
a desktop window at the 4:3 shape of a VGA monitor, resizable, every pixel
drawn sharp:
a native Wayland window when
.B WAYLAND_DISPLAY
names a compositor that answers, at the output's own scale, every picture
pixel a block of whole device pixels; else an X11 window on
.BR DISPLAY ;
.TP
.B terminal
the terminal the program was started from, exact to the pixel where it
draws pixels. Each mode is chosen only where the terminal is proved to do
it, by what it did with a probe or by what it is known to do (it names
itself, or its own variables do), never because it answered a query: in
kitty, one image over the cells of the 4:3 area with a frame for each colour
table shown, sent once and then only chosen, where an added frame is
acknowledged; in a sixel terminal whose drawn pixels take a redefined
register's colour (xterm as a VT340 with 256 registers), a sixel image
drawn once in registers that are the colour indices, each frame setting only
the registers that changed; in one that draws sixel but keeps its pixels
(foot), the image drawn anew each frame, within a bound on its bytes; every
image deleted, and the registers' mode and number put back, on every way
out. Inside tmux or screen no image is sent, as they would take its
sequences for a title or pass them on half understood. Otherwise in half-block characters (at
most 320 by 100 of them, a cell for every picture pixel, centred on a larger
terminal) on black margins: where an entry of the terminal's palette reads
back as it was set and the terminal is known to show its palette's changes
(xterm, mlterm, VTE's), drawn once in its own palette, whose entries then
change as the VGA's did and are put back on every way out; elsewhere in
24-bit colour or, where
.B TERM
says the terminal has no more and
.B COLORTERM
is not
.B truecolor
or
.B 24bit
(and, inside tmux, tmux does not say its client's terminal has RGB),
the nearest of 256 colours.
The user's screen is left as it was: the picture is drawn on the alternate
screen;
.TP
.B headless
nowhere, for scripts and tests.
.RE
.IP
Unset, the window is tried first and then the terminal, when standard
output is one.
If no display can be opened, the program ends as a PC without VGA would,
with \(lqIllegal function call\(rq and exit status 255.)"),
     nullptr},
    {"WHIRL_FULLSCREEN", kPosix | kWindows, Checked::AtStart, "1,0", "0", "a switch", nullptr, parseFullScreen, 2,
     DOC("`1`; `0`, unset or empty: off"),
     DOC("the window opens full screen"),
     DOC(R"(Set to
.BR 1 ,
the window opens full screen, the picture at 4:3 in the middle; no key
switches it, since every key is the program's.
The menu entry's \(lqFull Screen\(rq action sets it.
Unset, empty or
.BR 0 :
a window of its own.)"),
     nullptr},
    {"WHIRL_WARN", kPosix | kWindows, Checked::AtStart, "1,0", "0", "a switch", nullptr, parseWarn, 2,
     DOC("`1`; `0`, unset or empty: off"),
     DOC("the window warns of flashing before the first flash, until once accepted; the menu entries set it"),
     DOC(R"(Set to
.BR 1 ,
as the menu entry sets it: before the window shows anything that flashes,
it shows a warning of the flashing, until a key starts the program (Esc,
or closing the window, ends it with exit status 0).
Once a key has started it, this user is not warned again: the acceptance
is kept in
.IR $XDG_STATE_HOME/whirl/flash\-warning\-accepted ,
or
.I ~/.local/state/whirl/flash\-warning\-accepted
when
.B XDG_STATE_HOME
is unset or not an absolute path; remove the file to be warned again.
The terminal display, headless runs and screensaver runs show no warning.
Unset, empty or
.BR 0 :
no warning.)"),
     nullptr},
    {"WHIRL_SCREENSHOT", kPosix | kWindows, Checked::Never, nullptr, nullptr, nullptr, nullptr, parseScreenshot, 0,
     DOC("a file name"),
     DOC("at the end, the screen as an 8-bit paletted PNG"),
     DOC(R"(A file name.
When the program ends, the screen as it then looks is written there as an
8-bit paletted PNG image: 320\~\(mu\~200 pixels whose values are the colour
indices, the palette the 256 entries of the VGA colour table, and the 5:6
shape of the pixels recorded.
The file is written beside its target and appears only once complete; a
symbolic link is followed and the file it names replaced.
A directory, FIFO, device or read-only file is refused and left alone.
If the file cannot be written or is refused, a message says why, nothing is
left behind, and the exit status is 1.)"),
     nullptr},
    {"WHIRL_PACE", kEvery, Checked::AtStart, "period,unlimited", "period", "a pace",
     "use period, unlimited or a positive decimal factor such as 2", parsePace, 2,
     DOC("`period` (default), `unlimited`, a positive decimal number"),
     DOC("the period PC's pace, as fast as the host allows, or the period pace times a factor"),
     DOC(R"(How fast the program runs.
Unset, empty or
.BR period :
at the pace of a Pentium\~III at 850\~MHz with a PCI VGA card: every access
to the VGA's colour ports takes the time it took there, and the program
sleeps until wall time has caught up, so it makes about 980 rotation steps a
second and uses almost no processor time.
.BR unlimited :
as fast as the host allows.
A positive decimal number (digits, perhaps a point and an exponent, such as
.B 2
or
.BR 1e3 ):
the period pace times that factor, so
.B 2
is twice as fast and
.B 0.5
half as fast; one so small that the pace could never step (below about
.BR 2.2e\-308 )
is refused.)"),
     DOC(R"(How fast the program runs.
Unset, empty or
.BR period :
at the pace of a Pentium\~III at 850\~MHz with a PCI VGA card; with the
speed value 300000, about 238 rotation steps a second.
.BR unlimited :
as fast as the host allows.
A positive decimal number (digits, perhaps a point and an exponent, such as
.B 2
or
.BR 1e3 ):
the period pace times that factor, so
.B 2
is twice as fast and
.B 0.5
half as fast; one so small that the pace could never step (below about
.BR 2.2e\-308 )
is refused.)")},
    {"WHIRL_TERMINAL", kPosix | kWindows, Checked::AtStart, "kitty,sixel,palette,truecolor,256", nullptr,
     "a terminal mode", nullptr, parseTerminal, 2,
     DOC("`kitty`, `sixel`, `palette`, `truecolor`, `256`; unset or empty: the first proved for the terminal, in this "
         "order: kitty, sixel, sixel-redrawn, palette, truecolor, palette-redrawn, 256"),
     DOC("forces the terminal display's mode"),
     DOC(R"(How the terminal display shows the picture:
.B kitty
(kitty's graphics protocol, a frame a colour table),
.B sixel
(a sixel image in the terminal's colour registers, where it draws them),
.BR palette ,
.B truecolor
or
.BR 256 .
Unset or empty, the choice above, in this order: kitty, sixel in shared
registers, palette, sixel redrawn each frame, 24-bit, 256 colours.)"),
     nullptr},
    {"WHIRL_SCANOUT", kEvery, Checked::AtStart, "raster,frame", "raster", "a scan-out", nullptr, parseScanout, 2,
     DOC("`raster` (default), `frame`"),
     DOC("each row as the beam met the DAC, or one DAC state a frame"),
     DOC(R"(How the window takes the VGA's colour table.
Unset, empty or
.BR raster :
row by row, as the monitor's beam met it, so that the colours change part
way down the picture, as on the period PC.
.BR frame :
one table for the whole picture at each frame.
The terminal display always shows one table a frame.)"),
     nullptr},
    {"WHIRL_STATS", kEvery, Checked::AtStart, "1,0", "0", "a switch", nullptr, parseStats, 2,
     DOC("`1`; `0`, unset or empty: off"),
     DOC("at the end, the main loop's rate and the display's frames, on standard error"),
     DOC(R"(Set to
.BR 1 ,
the number of main-loop passes and the passes a second are written to
standard error at the end; with fewer than two passes there is no rate to
give, and the line says so.
Unset, empty or
.BR 0 :
nothing is written.)"),
     nullptr},
    {"NO87", kEvery, Checked::Never, nullptr, nullptr, nullptr, nullptr, parseNo87, 0,
     DOC("any text"),
     DOC("echoed as the first line of standard output, as the originals did"),
     DOC(R"(Its value, when set and not empty, is written as the first line of standard
output, as the original's start-up did.)"),
     nullptr},
    // Set by XScreenSaver: a value that names no window is the window's
    // reason for not opening, as a window that is not there is.
    {"XSCREENSAVER_WINDOW", kPosix, Checked::AtWindow, nullptr, nullptr, "a window id",
     "decimal, or hexadecimal with 0x", parseScreensaverWindow, 255,
     DOC("an X window id, decimal or `0x`-hex"),
     DOC("set by XScreenSaver: `WHIRL1` draws into that window"),
     DOC(R"(An X window id, decimal or hexadecimal with
.BR 0x :
the window to draw into as a screensaver module (see
.B AS A SCREENSAVER
above).
It counts when
.B WHIRL_DISPLAY
is unset or
.BR window ;
the terminal and headless displays ignore it.
Set at all, it makes the program a screensaver module: a value that is no
window id (empty, 0, negative, too long, with blanks or other characters),
like one that names no window, ends the program with a line saying so,
\(lqIllegal function call\(rq and exit status 255, without falling back to
a window of its own or the terminal.)"),
     DOC(R"(Ignored:
.B whirl1b
is no screensaver module, since its speed prompt needs a terminal (or
lines on standard input), and opens its own window as ever.
.BR whirl1 (6)
is the one to give XScreenSaver.)")},
};
const int kCount = int(sizeof kTable / sizeof *kTable);

// The result points into `kTable`, and callers may take its index from it. Names match exactly,
// case included. Each setting named in `kOptions` must have a row here, as `applyOptions` uses the
// result without testing it.
const Setting* find(const char* name) {
  for (const Setting& s : kTable)
    if (same(s.name, name)) return &s;
  return nullptr;
}

// The row whose choices depend on the host is known by its parser, not its name. The rows that get
// "" here never show it in a message: they have a hint instead, or a parser that refuses nothing.
const char* valuesOf(const Setting& setting, const char* frontends) {
  if (setting.values) return setting.values;
  return setting.parse == parseDisplay ? frontends : "";
}

// Built a character or a C string at a time: the page's size counts, and
// these are the string operations it has anyway.
std::string listed(const char* words) {
  std::string list;
  for (const char* p = words; *p; ++p) {
    if (*p != ',') {
      list.push_back(*p);
      continue;
    }
    bool more = false;
    // Looks ahead for another comma: if there is one, this comma is not the last and stays a
    // comma, else it becomes "or". "raster,frame" gives "raster or frame", and
    // "period,unlimited,2" would give "period, unlimited or 2".
    for (const char* q = p + 1; *q && !more; ++q) more = *q == ',';
    list.append(more ? ", " : " or ");
  }
  return list;
}

std::string shown(const char* value) {
  const std::string text = host::printable(value);
  // The limit applies to the text after `host::printable`, as it will be shown. A text of 64 bytes
  // stays whole; one of 65 becomes its first 64 and three dots, 67 in all.
  if (text.size() <= kShownMax) return text;
  std::string cut;
  for (size_t i = 0; i < kShownMax; ++i) cut.push_back(text[i]);
  cut.append("...");
  return cut;
}

std::string takes(const Setting& setting, const char* frontends) {
  std::string line("(");
  // A hint replaces the list where the list would not tell everything: WHIRL_PACE also takes
  // numbers, which its `values` cannot name.
  if (setting.hint) {
    line.append(setting.hint);
  } else {
    line.append("use ");
    line.append(listed(valuesOf(setting, frontends)).c_str());
  }
  line.push_back(')');
  return line;
}

// Makes the bare sentence, such as "WHIRL_SCANOUT=fast is not a scan-out (use raster or frame)";
// `give` adds the program's name and the newline. The row's `isNot` must not be null, so a row
// without one needs a parser that accepts everything.
std::string refusal(const Setting& setting, const char* value, const char* frontends) {
  std::string line(setting.name);
  line.push_back('=');
  line.append(shown(value).c_str());
  line.append(" is not ");
  line.append(setting.isNot);
  line.push_back(' ');
  line.append(takes(setting, frontends));
  return line;
}

bool give(const Setting& setting, const char* value, const char* frontends, host::Settings& into, std::string& why) {
  // An empty value counts as the default where the row has one. Where it has none the parser sees
  // the empty text and decides: the display and terminal parsers accept it as no choice, the
  // window id's refuses it. The message below repeats the value as given, not the default put in
  // its place.
  const char* taken = *value || !setting.byDefault ? value : setting.byDefault;
  if (setting.parse(taken, valuesOf(setting, frontends), into)) return true;
  why = "whirl: ";
  why.append(refusal(setting, value, frontends).c_str());
  why.push_back('\n');
  return false;
}

void read(unsigned host, const char* (*lookup)(const char*), const char* frontends, host::Settings& into) {
  for (const Setting& s : kTable) {
    if (!(s.hosts & host)) continue;
    const char* value = lookup(s.name);
    // Unset differs from empty. An unset variable with a default still has that default parsed, so
    // the field gets a definite value; one without is skipped entirely, so that
    // XSCREENSAVER_WINDOW marks a screensaver run only when it is set.
    if (!value) {
      if (s.byDefault) s.parse(s.byDefault, valuesOf(s, frontends), into);
      continue;
    }
    std::string why;
    // `give` comes first in the condition because it also stores the value, which has to happen
    // for every row, even after a refusal. Only the first refusal is kept. One from a row not
    // checked at the start is dropped here: the window id simply stays 0.
    if (!give(s, value, frontends, into, why) && s.checked == Checked::AtStart && into.refusal.empty()) {
      into.refusal = why;
      into.refusalCode = s.exitCode;
    }
  }
  // Has to come last: it acts only if the loop has found XSCREENSAVER_WINDOW set, its values
  // replace those of the variables, and a refusal already noted from the environment is not
  // overwritten.
  applyOptions(frontends, into);
}

unsigned thisHost() {
#if defined(__EMSCRIPTEN__)
  return kPage;
#elif defined(_WIN32)
  return kWindows;
#else
  return kPosix;
#endif
}

namespace {

// `text` (a summary, its `values` marked as code) as plain text.
std::string plain(const char* text) {
  // `text` must not be null. On the page, where `DOC` leaves the texts out, `answerCommandLine`
  // does nothing and so never leads here.
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != '`') out.push_back(*p);
  return out;
}

// Appends `words` wrapped to lines of at most 79 columns, each after the
// first starting at column `indent`.
void wrapped(std::string& out, const std::string& words, size_t indent) {
  // The caller has already filled the first line up to `indent`, so counting starts there and no
  // indent is written for it.
  size_t column = indent;
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const size_t length = end - at;
    // `column > indent` means the line already holds a word. Without that test, a word too long
    // for any line would be preceded by a needless break; as it is, it stands whole on a line of
    // its own. A line may end exactly at column 79.
    if (column > indent && column + 1 + length > 79) {
      out.push_back('\n');
      out.append(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out.push_back(' ');
      ++column;
    }
    out.append(words, at, length);
    column += length;
    // Steps over the blank; after the last word this is one past the size, which ends the loop.
    at = end + 1;
  }
  out.push_back('\n');
}

}  // namespace

std::string usage(const char* program, unsigned host) {
  std::string out = "Usage: ";
  out.append(program);
  out.append(host == kWindows ? " [--help | -h | /? | --version]\n\n" : " [--help | -h | --version]\n\n");
  // Only this exact name selects the other program's wording; any other gets WHIRL1's.
  const bool whirl1b = same(program, "whirl1b");
  wrapped(out,
          whirl1b ? "Colour-cycling VGA rings at a speed you choose: the program asks for a speed value, then "
                    "fills the screen with rings and rotates their colours until a key is pressed."
                  : "Colour-cycling VGA rings: the program fills the screen with rings and rotates their colours "
                    "until a key is pressed.",
          0);
  out.push_back('\n');
  wrapped(out,
          "Warning: the whole screen flashes. If you or anyone watching is sensitive to flashing light, do not "
          "run it.",
          0);
  out.push_back('\n');
  if (!whirl1b && (host & kPosix)) {
    std::string options = "As an XScreenSaver module (XSCREENSAVER_WINDOW set) it takes the options";
    for (int i = 0; i < kOptionCount; ++i) {
      // With the two options the sentence runs "-pace VALUE (as WHIRL_PACE) and -scanout VALUE (as
      // WHIRL_SCANOUT)"; the full stop is added when it is wrapped.
      options.append(i == 0 ? " " : i + 1 == kOptionCount ? " and " : ", ");
      options.append(kOptions[i].name).append(" VALUE (as ").append(kOptions[i].setting).append(")");
    }
    wrapped(out, options + ".", 0);
    out.push_back('\n');
  }
  wrapped(out, "Other arguments are ignored. The settings come from the environment:", 0);
  out.push_back('\n');
  for (const Setting& s : kTable) {
    // WHIRL1B is no screensaver module.
    if (!(s.hosts & host) || (whirl1b && same(s.name, "XSCREENSAVER_WINDOW"))) continue;
    std::string line = "  ";
    line.append(s.name);
    // Pads to the 22 columns that `wrapped` is told are already used. The longest name,
    // XSCREENSAVER_WINDOW, takes 21 with its two leading blanks and so leaves one; a name longer
    // by a letter would no longer line up.
    if (line.size() < 22) line.append(22 - line.size(), ' ');
    else line.push_back(' ');
    out.append(line);
    wrapped(out, plain(s.shownValues), 22);
    // The summary starts a fresh line, and `wrapped` does not indent the first, so it is done
    // here.
    out.append(22, ' ');
    wrapped(out, plain(s.summary), 22);
  }
  out.append("\nSee the manual page, ");
  out.append(program);
  out.append("(6), for more.\n");
  return out;
}

}  // namespace settingTable

namespace host {

// One refusal for every host: the line, then the end, before anything else.
void refuseBadSettings() {
  const Settings& s = settings();
  if (s.refusal.empty()) return;
  // The text already ends in a newline, as `give` and `applyOptions` build it. The exit code is
  // the refused row's own, or 2 for an option.
  writeError(s.refusal.data(), s.refusal.size());
  exit(s.refusalCode);
}

#ifdef __EMSCRIPTEN__
void answerCommandLine(int, const char* const*, const char*) {}  // the page has no command line
#else
void answerCommandLine(int argc, const char* const* argv, const char* program) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool help = settingTable::same(a, "--help") || settingTable::same(a, "-h") ||
                      (settingTable::thisHost() == settingTable::kWindows && settingTable::same(a, "/?"));
    const bool version = settingTable::same(a, "--version");
    // Arguments that are neither are passed over, and the first that is one ends the program:
    // "--version --help" prints only the version. "/?" counts only on Windows and is ignored
    // elsewhere.
    if (!help && !version) continue;
    std::string text;
    if (help) {
      text = settingTable::usage(program, settingTable::thisHost());
    } else {
      text = program;
      text.append(" (whirl) " WHIRL_VERSION "\n");
    }
    writeOutput(text.data(), text.size());
    exit(0);
  }
}
#endif

}  // namespace host
