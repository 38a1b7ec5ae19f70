// A small bitmap font of the window's own, for the screens it draws before a
// program shows anything (the first-run warning): printable ASCII letters,
// digits and the punctuation of plain prose, five dots by eight.
#pragma once

#include <cstdint>

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 8;

// Row `row` (0 = top) of `c`'s glyph, the leftmost dot in bit 4; 0 for a
// space, a character the font lacks, or a row outside the glyph.
uint8_t glyphRow(char c, int row);
