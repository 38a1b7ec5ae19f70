// The warning a window shows before a program's first flash, when it was
// started from a menu entry: the page's words, drawn into a 320 x 200 screen
// of four colours, for the display to show as it shows the program's.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/warning/glyphs.h"
#include "machine/vga.h"

// A character cell: the glyph and a dot of space to its right and below,
// from the screen's top left corner.
constexpr int kWarningCellWidth = kGlyphWidth + 1;
constexpr int kWarningCellHeight = kGlyphHeight + 1;

struct WarningScreen {
  uint8_t indices[vga::kScreenBytes];  // colour indices, row by row
  uint8_t dac[256][3];                 // 6 bits a component, as the VGA's DAC
};

// The colours it uses: the rest of the DAC is black.
enum WarningColour : uint8_t { kWarnBlack = 0, kWarnText = 1, kWarnBright = 2, kWarnBanner = 3 };

// How often a colour cycle of `cycle_s` wall seconds takes every pixel from
// black to white to colour, in words: "about four times a second", "about
// once every 8 seconds"; 0 (no pace kept) and cycles faster than frames come
// as often as the display shows them.
std::string flashRate(double cycle_s);

// Draws the warning for the program titled `program` ("WHIRL1", say), its
// colour cycle taking `cycle_s` seconds (flashRate). The text is wrapped
// between words to the screen's width.
void drawWarningScreen(const char* program, double cycle_s, WarningScreen& out);

// Everything black: what is shown after the answer until the program's
// picture is ready.
void clearWarningScreen(WarningScreen& out);
