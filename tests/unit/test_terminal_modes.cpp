// The terminal modes' table: the mode each terminal as measured gets (from
// its recorded answers, its name and the variables it sets), WHIRL_TERMINAL's
// values and fallbacks, the probes' answers, and the sixel image's bounds.
#include "frontends/terminal/terminal_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontends/terminal/sixel.h"
#include "host/common/setting_table.h"
#include "machine/vga.h"

namespace {

using term::TerminalFacts;

posix::TerminalReport parsed(const std::string& answers) {
  std::string passed;
  posix::TerminalReport r = posix::parseTerminalReplies({answers}, passed);
  EXPECT_EQ(passed, "");
  return r;
}

// Answers as the terminals gave them to the query (palette entries shortened
// to 16 and 255).
const std::string kPalette = "\x1b]4;16;rgb:0000/0000/0000\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\";
const std::string kKittyAnswers = kPalette +
                                  "\x1b[?2026;2$y\x1b[?1070;0$y\x1b_Gi=7241;OK\x1b\\\x1b_Gi=7242,r=2;OK\x1b\\"
                                  "\x1b[6;18;9t\x1b[4;396;639t\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c";

struct Terminal {
  const char* name;
  std::string answers;
  // The variables it sets: TERM, COLORTERM, and one naming it ("ALACRITTY_LOG=...").
  const char* term;
  const char* colorterm;
  const char* variable;
  bool setTaken;  // an OSC 4 set reads back as set
  bool tmuxRgb;
  const char* mode;
};

TerminalFacts factsOf(const Terminal& t, int& paletteProbes) {
  TerminalFacts f;
  f.report = parsed(t.answers);
  term::TerminalNames names;
  names.xtversion = f.report.terminalName;
  names.term = t.term;
  const std::string variable = t.variable ? t.variable : "";
  const std::string key = variable.substr(0, variable.find('='));
  const char* v = t.variable ? std::strchr(t.variable, '=') + 1 : nullptr;
  if (key == "KONSOLE_VERSION") names.konsoleVersion = v;
  if (key == "VTE_VERSION") names.vteVersion = v;
  if (key == "MLTERM") names.mlterm = v;
  if (key == "ALACRITTY_LOG") names.alacritty = v;
  if (key == "XTERM_VERSION") names.xtermVersion = v;
  if (key == "TMUX") names.tmux = v;
  if (key == "TERM_PROGRAM") names.termProgram = v;
  f.multiplexer = term::inMultiplexer(names);
  f.known = term::knownTerminal(names);
  f.multiplexer = f.multiplexer || (f.known && f.known->multiplexer);
  f.term = t.term;
  f.colorterm = t.colorterm;
  f.size = {160, 50, 8, 16, 1280, 800};
  const bool taken = t.setTaken, rgb = t.tmuxRgb;
  f.paletteSetTaken = [taken, &paletteProbes] {
    ++paletteProbes;
    return taken;
  };
  f.tmuxClientHasRgb = [rgb] { return rgb; };
  return f;
}

// Each terminal as Debian 12 ships it gets a mode that animates in the DAC's
// colours there: its answers are claims, its name and the probes' effects
// decide.
TEST(TerminalModes, EachTerminalGetsTheModeItIsProvedFor) {
  const Terminal table[] = {
      {"xterm 379", kPalette + "\x1b[?2026;0$y\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;22;28c", "xterm-256color",
       nullptr, "XTERM_VERSION=XTerm(379)", true, false, "palette"},
      {"xterm 379 as a VT340", kPalette + "\x1b[?1070;1$y\x1b[?1;0;256S\x1b[?1;0;1024S\x1bP>|XTerm(379)\x1b\\"
                                          "\x1b[?63;1;2;4;6;9;15;16;22;28c",
       "xterm", nullptr, nullptr, true, false, "sixel"},
      {"kitty 0.26.5", kKittyAnswers, "xterm-kitty", nullptr, nullptr, true, false, "kitty"},
      // The image answered, its frame not; DA1 lists sixel, which shows a
      // grey box; OSC 4 sets are not taken.
      {"Konsole 22.12", kPalette + "\x1b_Gi=7241;OK\x1b\\\x1b[?1;0;256S\x1bP>|Konsole 22.12.3\x1b\\\x1b[?62;1;4c",
       "xterm-256color", "truecolor", "KONSOLE_VERSION=221203", false, false, "truecolor"},
      // Registers it cannot share as xterm does: each frame a new image.
      {"foot 1.13", kPalette + "\x1b[?2026;2$y\x1b[?1070;1$y\x1b[?1;0;1024S\x1b[?1;0;1024S\x1bP>|foot(1.13.1)\x1b\\"
                               "\x1b[?62;4;22c",
       "foot", "truecolor", nullptr, true, false, "sixel-redrawn"},
      // Sets read back changed, drawn cells keep their colours.
      {"alacritty 0.11", kPalette + "\x1b[?62;22c", "alacritty", "truecolor", "ALACRITTY_LOG=/tmp/a.log", true, false,
       "truecolor"},
      {"alacritty 0.11 without its terminfo", kPalette + "\x1b[?62;22c", "xterm-256color", nullptr,
       "ALACRITTY_LOG=/tmp/a.log", true, false, "truecolor"},
      {"st 0.9", kPalette + "\x1b[?62;22c", "st-256color", nullptr, nullptr, true, false, "truecolor"},
      {"mlterm 3.9", kPalette + "\x1b[?63;1;2;22c", "xterm", nullptr, "MLTERM=3.9.3", true, false, "palette"},
      {"xfce4-terminal 1.0", kPalette + "\x1b[?65;1;9c", "xterm-256color", "truecolor", "VTE_VERSION=7006", true,
       false, "palette"},
      // Known to repaint, but this one took no set.
      {"VTE, set not taken", kPalette + "\x1b[?65;1;9c", "xterm-256color", "truecolor", "VTE_VERSION=7006", false,
       false, "truecolor"},
      // 24-bit colour not exact, palette mode too slow: the entries set once.
      {"rxvt-unicode 9.30", kPalette + "\x1b[?1;2c", "rxvt-unicode-256color", "rxvt-xpm", nullptr, true, false,
       "palette-redrawn"},
      {"rxvt-unicode, set not taken", kPalette + "\x1b[?1;2c", "rxvt-unicode-256color", "rxvt-xpm", nullptr, false,
       false, "256"},
      // Not measured: no palette mode whatever it answers; the colours TERM
      // says, in entries of their own where a set is read back.
      {"an unknown terminal", kPalette + "\x1b[?1;2c", "xterm-256color", nullptr, nullptr, true, false,
       "palette-redrawn"},
      {"an unknown terminal that takes no set", kPalette + "\x1b[?1;2c", "xterm-256color", nullptr, nullptr, false,
       false, "256"},
      {"an unknown terminal that claims everything",
       kPalette + "\x1b[?1070;2$y\x1b[?1;0;256S\x1b_Gi=7241;OK\x1b\\\x1b[?62;4c", "xterm-256color", "truecolor", nullptr,
       true, false, "truecolor"},
      // A frame acknowledged is kitty frames proved, whoever the terminal.
      {"an unknown terminal that shows frames",
       kPalette + "\x1b_Gi=7241;OK\x1b\\\x1b_Gi=7242,r=2;OK\x1b\\\x1b[?62;4c", "xterm-256color", "truecolor", nullptr,
       true, false, "kitty"},
      {"tmux 3.3", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", "tmux-256color", nullptr, "TMUX=/tmp/tmux-0/default,1,0", false,
       false, "256"},
      {"tmux 3.3 in a terminal with RGB", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", "screen", nullptr,
       "TMUX=/tmp/tmux-0/default,1,0", false, true, "truecolor"},
      // kitty's answers passed on by tmux: still no kitty graphics there.
      {"kitty's answers inside tmux", kKittyAnswers, "tmux-256color", nullptr, "TMUX=/tmp/tmux-0/default,1,0", true,
       true, "truecolor"},
  };
  for (const Terminal& t : table) {
    SCOPED_TRACE(t.name);
    int probes = 0;
    const TerminalFacts facts = factsOf(t, probes);
    EXPECT_STREQ(term::chooseMode(facts, "").name, t.mode);
    probes = 0;
    EXPECT_STREQ(term::chooseMode(facts, nullptr).name, t.mode);
    // The palette's probe changes an entry for a moment: only where palette
    // mode is the choice left.
    EXPECT_LE(probes, 1);
    if (std::strcmp(t.mode, "kitty") == 0 || std::strcmp(t.mode, "sixel") == 0) {
      EXPECT_EQ(probes, 0);
    }
  }
}

TEST(TerminalModes, ForcedModesAndTheirFallbacks) {
  int probes = 0;
  const Terminal xterm{"xterm", kPalette + "\x1b[?62c", "xterm", nullptr, nullptr, true, false, ""};
  const Terminal tmux{"tmux", "\x1b[?1;2c", "screen", nullptr, "TMUX=/tmp/t,1,0", false, false, ""};
  const Terminal vt340{"vt340", "\x1b[?1070;1$y\x1b[?63;4c", "xterm", nullptr, nullptr, false, false, ""};
  const struct {
    const Terminal& terminal;
    const char* forced;
    const char* mode;
  } table[] = {
      // Asked for, shown whatever the terminal answered: as before.
      {xterm, "kitty", "kitty"},
      {xterm, "palette", "palette"},
      {xterm, "256", "256"},
      {xterm, "truecolor", "truecolor"},
      // Registers that cannot be shared: each frame a new image.
      {xterm, "sixel", "sixel-redrawn"},
      {vt340, "sixel", "sixel"},
      // Nothing that a multiplexer would take as a title or pass on half.
      {tmux, "kitty", "truecolor"},
      {tmux, "sixel", "truecolor"},
      {tmux, "palette", "palette"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.terminal.name) + " " + row.forced);
    EXPECT_STREQ(term::chooseMode(factsOf(row.terminal, probes), row.forced).name, row.mode);
  }
  EXPECT_EQ(probes, 0);  // a forced mode is not proved
}

// WHIRL_TERMINAL takes the table's names; every fallback is a row, and every
// chain of them ends in a mode that always shows the picture.
TEST(TerminalModes, TheTableNamesTheSettingsValuesAndItsFallbacks) {
  EXPECT_EQ(term::forcedModeNames(), settingTable::find("WHIRL_TERMINAL")->values);
  for (int i = 0; i < term::kTerminalModeCount; ++i) {
    const term::ModeRow& row = term::kTerminalModes[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(term::findMode(row.name), &row);
    if (row.fallback) {
      EXPECT_NE(term::findMode(row.fallback), nullptr);
    }
    const term::ModeRow* at = &row;
    for (int steps = 0; steps < term::kTerminalModeCount && &term::fallbackOf(*at) != at; ++steps)
      at = &term::fallbackOf(*at);
    EXPECT_EQ(&term::fallbackOf(*at), at);
    EXPECT_TRUE(at->needsPixels);
  }
  EXPECT_EQ(term::findMode("24bit"), nullptr);
  // The README's row gives the automatic order, the table's.
  std::string order;
  for (int i = 0; i < term::kTerminalModeCount; ++i) order += std::string(i ? ", " : "") + term::kTerminalModes[i].name;
  std::ifstream readme(SOURCE_DIR "/README.md");
  const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("in this order: " + order + " |"), std::string::npos) << order;
}

// The frames' probe: kitty acknowledges the added frame; Konsole only the
// image; an error on the probe image is a failure.
TEST(TerminalModes, TheFrameProbesAnswers) {
  const posix::TerminalReport kitty = parsed(kKittyAnswers);
  EXPECT_TRUE(kitty.kittyGraphics && kitty.kittyFrameAcknowledged && !kitty.kittyProbeFailed);
  EXPECT_EQ(kitty.windowWidth, 639);
  EXPECT_EQ(kitty.windowHeight, 396);
  const posix::TerminalReport konsole = parsed("\x1b_Gi=7241;OK\x1b\\\x1b[?62c");
  EXPECT_TRUE(konsole.kittyGraphics && !konsole.kittyFrameAcknowledged);
  const posix::TerminalReport refused =
      parsed("\x1b_Gi=7241;OK\x1b\\\x1b_Gi=7242,r=2;OK\x1b\\\x1b_Gi=7242;ENOENT:no such frame\x1b\\\x1b[?62c");
  EXPECT_TRUE(refused.kittyFrameAcknowledged && refused.kittyProbeFailed);
  // The root frame's OK, or another image's, is no frame.
  EXPECT_FALSE(parsed("\x1b_Gi=7242;OK\x1b\\\x1b_Gi=9,r=2;OK\x1b\\\x1b[?62c").kittyFrameAcknowledged);
  // Inside a multiplexer the query has no kitty command at all.
  EXPECT_EQ(posix::terminalQuery(16, 240, false).find("\x1b_"), std::string::npos);
  EXPECT_NE(posix::terminalQuery(16, 240, true).find("\x1b_Ga=f,i=7242"), std::string::npos);
}

// Named terminals: XTVERSION first; where it says nothing, the variables,
// those of terminals known to do less first, since a terminal started from
// another's shell inherits its variables.
TEST(TerminalModes, TheTerminalIsNamedByItselfBeforeItsVariables) {
  term::TerminalNames names;
  names.konsoleVersion = "221203";
  names.vteVersion = "7006";
  EXPECT_STREQ(term::knownTerminal(names)->program, "Konsole");
  names.xtversion = "XTerm(379)";
  EXPECT_STREQ(term::knownTerminal(names)->program, "XTerm");
  names.xtversion = "WezTerm 20230712";
  EXPECT_EQ(term::knownTerminal(names), nullptr);
  names = term::TerminalNames();
  EXPECT_EQ(term::knownTerminal(names), nullptr);
  names.term = "st-256color";
  EXPECT_STREQ(term::knownTerminal(names)->program, "st");
  names.term = "stterm";  // not st's own name
  EXPECT_EQ(term::knownTerminal(names), nullptr);
  names.screen = "1234.pts-0.host";
  EXPECT_TRUE(term::inMultiplexer(names));
  // Every row says what it was measured on.
  for (int i = 0; i < term::kKnownTerminalCount; ++i) EXPECT_GT(std::strlen(term::kKnownTerminals[i].measured), 3u);
}

// The sixel image is never larger than the window nor than a fixed bound,
// whatever cell size the terminal claims.
TEST(TerminalModes, TheSixelImageIsBounded) {
  // 4095 x 4095 cells from CSI 16 t, nothing else told: the fixed bound.
  term::SixelFit f = term::fitSixel(80, 24, 4095, 4095);
  EXPECT_LE(f.width, term::kMostSixelWidth);
  EXPECT_LE(f.height, term::kMostSixelHeight);
  EXPECT_GT(f.scale, 0);
  // The same with the window told (CSI 14 t): the window's size.
  f = term::fitSixel(80, 24, 4095, 4095, term::sixelLimit(0, 800), term::sixelLimit(0, 600));
  EXPECT_EQ(f.scale, 2);
  EXPECT_EQ(term::sixelLimit(1000, 800), 800);
  EXPECT_EQ(term::sixelLimit(1000, 0), 1000);
  EXPECT_EQ(term::sixelLimit(0, 0), 0);
  // Through the mode: the first frame of a huge terminal stays small.
  static uint8_t indices[vga::kScreenBytes];
  static uint8_t dac[256][3];
  for (int i = 0; i < vga::kScreenBytes; ++i) indices[i] = uint8_t(i % 320 * 7 / 9);
  for (int i = 0; i < 256; ++i) dac[i][0] = dac[i][1] = dac[i][2] = uint8_t(i / 4);
  const Frame frame{nullptr, indices, dac, nullptr};
  TerminalFacts facts;
  facts.report = parsed("\x1b[?1070;2$y\x1b[?1;0;256S\x1b[6;4095;4095t\x1b[?62;4c");
  std::string restore, out;
  term::TerminalMode& sixel = term::findMode("sixel")->mode();
  sixel.setUp(facts, restore);
  sixel.fit({80, 24, 4095, 4095, 0, 0});
  ASSERT_TRUE(sixel.frame(frame, 0, out));
  EXPECT_NE(out.find("\"1;1;2560;1920#"), std::string::npos);
}

// A cell's size: the kernel's pixels over the cells, else the cell the
// terminal told, else its window over the cells (xfce4-terminal answers only
// CSI 14 t), else not known.
TEST(TerminalModes, TheCellSizeFromWhatIsKnown) {
  const struct {
    const char* name;
    int kernelWidth, kernelHeight;
    std::string answers;
    int cellWidth, cellHeight;
  } table[] = {
      {"the kernel's", 1600, 950, "\x1b[6;20;9t\x1b[?62c", 10, 19},
      {"told", 0, 0, "\x1b[6;18;9t\x1b[4;400;400t\x1b[?62c", 9, 18},
      {"the window's", 0, 0, "\x1b[4;950;1600t\x1b[?62c", 10, 19},
      {"nothing", 0, 0, "\x1b[?62c", 0, 0},
      {"a window smaller than its cells", 0, 0, "\x1b[4;30;100t\x1b[?62c", 0, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const term::TerminalSize s = term::terminalSizeFrom(160, 50, row.kernelWidth, row.kernelHeight, parsed(row.answers));
    EXPECT_EQ(s.cellWidth, row.cellWidth);
    EXPECT_EQ(s.cellHeight, row.cellHeight);
  }
}

// A mode that cannot show the picture gives way to its fallback, which shows
// the same frame from the indices and the DAC.
TEST(TerminalModes, AModeThatCannotShowTheFrameGivesWay) {
  static uint8_t indices[vga::kScreenBytes];
  static uint8_t dac[256][3];
  std::memset(indices, 250, sizeof indices);  // beyond palette mode's 240 entries
  dac[250][0] = 63;
  const Frame frame{nullptr, indices, dac, nullptr};
  TerminalFacts facts;
  facts.report = parsed(kPalette + "\x1b[?62c");
  std::string restore, out;
  term::TerminalMode& palette = term::findMode("palette")->mode();
  palette.setUp(facts, restore);
  // The entries as told, the rest reset.
  EXPECT_NE(restore.find("\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\"), std::string::npos);
  EXPECT_NE(restore.find("\x1b]104;17;18;"), std::string::npos);
  palette.fit({80, 24, 8, 16, 0, 0});
  EXPECT_FALSE(palette.frame(frame, 0, out));
  const term::ModeRow& next = term::fallbackOf(*term::findMode("palette"));
  EXPECT_STREQ(next.name, "truecolor");
  next.mode().setUp(facts, restore);
  EXPECT_EQ(restore, "");
  next.mode().fit({80, 24, 8, 16, 0, 0});
  ASSERT_TRUE(next.mode().frame(frame, 0, out));
  EXPECT_NE(out.find("48;2;255;0;0"), std::string::npos);  // the DAC's entry 250
  // A sixel mode on a terminal too small for the picture in pixels.
  facts.report = parsed("\x1b[?1070;2$y\x1b[?62;4c");
  term::TerminalMode& sixel = term::findMode("sixel")->mode();
  sixel.setUp(facts, restore);
  sixel.fit({20, 10, 8, 16, 0, 0});
  EXPECT_FALSE(sixel.frame(frame, 0, out));
}

}  // namespace
