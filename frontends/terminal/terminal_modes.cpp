/*
 * Keeps the table of picture modes and picks among its rows. At opening, chooseMode takes the row
 * asked for or the first one proved; when a mode later cannot show a frame, fallbackOf gives the
 * row to go on with. The restore sequence and the sizes worked out here depend on their arguments
 * alone.
 */
#include <cstring>

#include "frontends/terminal/render.h"
#include "frontends/terminal/terminal_mode.h"

namespace term {

// Each mode's object, defined in its own file.
TerminalMode& kittyMode();
TerminalMode& sixelMode();
TerminalMode& sixelRedrawnMode();
TerminalMode& paletteMode();
TerminalMode& trueColourMode();
TerminalMode& paletteRedrawnMode();
TerminalMode& colour256Mode();

// A new mode is its own file, its object above and a row here, where the
// automatic order puts it.
const ModeRow kTerminalModes[] = {
    {"kitty", true, "terminal: kitty graphics, a frame a DAC state", false, kittyMode, "truecolor"},
    {"sixel", true, "terminal: sixel in shared colour registers", false, sixelMode, "sixel-redrawn"},
    // Pixels before cells: foot's sixel redrawn is exact where its palette
    // mode is not.
    {"sixel-redrawn", false, "terminal: sixel redrawn", false, sixelRedrawnMode, "truecolor"},
    {"palette", true, "terminal: palette mode", false, paletteMode, "truecolor"},
    {"truecolor", true, "terminal: 24-bit colour", true, trueColourMode, nullptr},
    // Where 24-bit colour is not exact and palette mode too slow.
    {"palette-redrawn", false, "terminal: palette redrawn", false, paletteRedrawnMode, "truecolor"},
    {"256", true, "terminal: 256 colours", true, colour256Mode, nullptr},
};
const int kTerminalModeCount = int(sizeof kTerminalModes / sizeof *kTerminalModes);

std::string paletteRestore(const posix::TerminalReport& report) {
  std::string told, reset;
  for (int entry = kFirstTerminalEntry; entry < 256; ++entry) {
    const std::string number = std::to_string(entry);
    if (report.known[size_t(entry)]) {
      told.append("\x1b]4;").append(number).append(";").append(report.spelled[size_t(entry)]).append("\x1b\\");
    } else {
      reset.append(";").append(number);
    }
  }
  // OSC 104 without entries resets the whole palette, so it is left out when every entry was told.
  // With 17 and 18 untold, one sequence carries both, as 104;17;18.
  if (!reset.empty()) told.append("\x1b]104").append(reset).append("\x1b\\");
  return told;
}

TerminalSize terminalSizeFrom(int cols, int rows, int kernelWidth, int kernelHeight,
                              const posix::TerminalReport& report) {
  TerminalSize s;
  s.cols = cols;
  s.rows = rows;
  s.cellWidth = report.cellWidth;
  s.cellHeight = report.cellHeight;
  s.windowWidth = report.windowWidth;
  s.windowHeight = report.windowHeight;
  const bool kernelKnows = kernelWidth > 0 && kernelHeight > 0;
  if (kernelKnows) {
    s.windowWidth = kernelWidth;
    s.windowHeight = kernelHeight;
  }
  // Division rounds down: 1285 dots over 80 columns make cells 16 wide. Both quotients must be
  // positive, or a zero would replace a cell size the terminal did tell.
  if ((kernelKnows || s.cellWidth == 0 || s.cellHeight == 0) && cols > 0 && rows > 0 &&
      s.windowWidth / cols > 0 && s.windowHeight / rows > 0) {
    s.cellWidth = s.windowWidth / cols;
    s.cellHeight = s.windowHeight / rows;
  }
  return s;
}

const ModeRow* findMode(const char* name) {
  if (!name) return nullptr;
  for (const ModeRow& row : kTerminalModes)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

std::string forcedModeNames() {
  std::string names;
  for (const ModeRow& row : kTerminalModes) {
    if (!row.forced) continue;
    if (!names.empty()) names += ',';
    names += row.name;
  }
  return names;
}

// A row without a fallback returns itself, and callers compare addresses to find the end. The
// fallback names must not form a circle, or the walk in chooseMode could go on for ever.
const ModeRow& fallbackOf(const ModeRow& row) {
  const ModeRow* next = findMode(row.fallback);
  return next ? *next : row;
}

const ModeRow& chooseMode(const TerminalFacts& facts, const char* forced) {
  // A name no row has is treated as none given. For "sixel" inside a multiplexer both sixel rows
  // refuse, and truecolor, having no fallback, is returned whatever it answers.
  if (const ModeRow* row = forced && *forced ? findMode(forced) : nullptr) {
    while (!row->mode().possible(facts) && &fallbackOf(*row) != row) row = &fallbackOf(*row);
    return *row;
  }
  // A proof may cost a round trip to the terminal, so the rows after the first one proved are not
  // asked.
  for (const ModeRow& row : kTerminalModes)
    if (row.mode().proved(facts)) return row;
  // Taken unproved, so a row added at the table's end would become this default.
  return kTerminalModes[kTerminalModeCount - 1];
}

}  // namespace term
