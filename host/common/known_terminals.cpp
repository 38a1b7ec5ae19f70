#include "host/common/known_terminals.h"

#include <cstring>

namespace term {

namespace {
constexpr Known Y = Known::Yes, N = Known::No, U = Known::Unknown;
}  // namespace

// Each under Xvfb as Debian 12 ships it, the picture's colours read back
// from captures taken 0.6 s apart; the titles read back from the terminal's
// window (tmux's from its pane) after each sequence. Konsole's window shows
// no title a program sets (its default title names the command it ran), and
// st sets one but keeps no saved title to go back to.
const KnownTerminal kKnownTerminals[] = {
    // program      measured on                       palette sixel  redrawn 24-bit  multiplexer titles
    {"XTerm", "xterm 379 (-ti vt340, 256 registers)", Y, Y, U, Y, false, Y},
    {"kitty", "kitty 0.26.5", U, U, U, Y, false, Y},
    // Takes no OSC 4 set (the entry reads back unchanged); a sixel image
    // shows as a grey box.
    {"Konsole", "Konsole 22.12.3", N, N, N, Y, false, N},
    // Turns a sixel image into RGB pixels as it draws it: a redefined
    // register recolours nothing, a new image shows.
    {"foot", "foot 1.13.1", Y, N, Y, Y, false, U},
    // Ignores an OSC 4 of 8 entries or more whole (one of up to 7 repaints).
    {"alacritty", "alacritty 0.11", N, U, U, Y, false, Y},
    // Takes only the first entry of an OSC 4 that sets several.
    {"st", "st 0.9", N, U, U, Y, false, N},
    {"mlterm", "mlterm 3.9", Y, U, U, Y, false, Y},
    // Shows 24-bit colour only approximately (of 200 colours on screen 129
    // exact). Repaints the whole screen for each OSC 4 entry set, some 3 ms
    // at 160 x 50 cells: a frame of palette mode's 240 entries takes 0.74 s.
    // Sets a title but keeps none to go back to.
    {"rxvt-unicode", "rxvt-unicode 9.30", N, U, U, N, false, N},
    {"VTE", "VTE 0.70 (xfce4-terminal 1.0)", Y, U, U, Y, false, Y},
    // Sets the pane's title from any APC string, kitty's graphics query
    // included.
    {"tmux", "tmux 3.3a", U, U, U, U, true, Y},
};
const int kKnownTerminalCount = int(sizeof kKnownTerminals / sizeof *kKnownTerminals);

namespace {

bool given(const char* value) { return value && *value; }

bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const KnownTerminal* row(const std::string& program) {
  for (const KnownTerminal& k : kKnownTerminals)
    if (program == k.program) return &k;
  return nullptr;
}

// XTVERSION's program: its text up to "(" or " " ("XTerm(379)", "Konsole 22.12.3").
std::string programOf(const std::string& text) { return text.substr(0, text.find_first_of("( ")); }

}  // namespace

bool inMultiplexer(const TerminalNames& names) {
  return given(names.tmux) || given(names.screen) || startsWith(names.term, "screen") || startsWith(names.term, "tmux");
}

const KnownTerminal* knownTerminal(const TerminalNames& names) {
  if (!names.xtversion.empty()) return row(programOf(names.xtversion));
  if (given(names.tmux)) return row("tmux");
  // TERM where it is the terminal's own name.
  const char* term = names.term;
  if (term && (std::strcmp(term, "st") == 0 || startsWith(term, "st-"))) return row("st");
  if (term && std::strcmp(term, "alacritty") == 0) return row("alacritty");
  if (startsWith(term, "foot")) return row("foot");
  if (term && std::strcmp(term, "xterm-kitty") == 0) return row("kitty");
  if (startsWith(term, "rxvt-unicode")) return row("rxvt-unicode");
  // A terminal started from another's shell inherits its variables: those
  // of the terminals known to do less are looked at first, so that a
  // mistaken name costs a mode that shows right, never one that does not.
  if (given(names.alacritty)) return row("alacritty");
  if (given(names.konsoleVersion)) return row("Konsole");
  if (given(names.mlterm)) return row("mlterm");
  if (given(names.vteVersion)) return row("VTE");
  if (given(names.xtermVersion)) return row(programOf(names.xtermVersion));
  if (given(names.termProgram)) return row(names.termProgram);
  return nullptr;
}

}  // namespace term
