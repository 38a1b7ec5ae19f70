// Display services: the 320 x 200 x 256 mode, the clear, one DAC entry
// written or read through the adapter's ports, and the graphics library's
// state that the ellipse works on.
#pragma once

#include <cstdint>

#include "machine/vga.h"

// Viewport, colours and cursor of the graphics library.
struct GraphicsState {
  int16_t viewLeft, viewTop, viewRight, viewBottom;  // clip rectangle, inclusive
  int16_t originX, originY;                          // added to every coordinate
  int16_t foreground, background;
  int16_t cursorX, cursorY;                          // graphics cursor
};
extern GraphicsState graphics;

// Whole-screen viewport, origin (0, 0), foreground 15, background 0, graphics
// cursor at the centre.
void resetGraphicsState();

// Enters the mode (13 is the only one this adapter has): every pixel 0, the
// default palette loaded, the graphics state reset. Ends the program with
// "Illegal function call" when no display can show it.
void setGraphicsMode(int16_t mode);

// The same mode set, shown nowhere: for the recorder, benchmarks and tests.
void enterGraphicsHeadless();

// Selector -1: the whole screen to the background colour, cursors home.
void clearScreen(int16_t selector);

// Index to 3C8h, then red, green, blue to 3C9h; only the low byte of each
// value goes out, and the DAC keeps its low six bits.
inline void writeDacEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
  // Two separate tests, so that the compiler can split a loop of calls at
  // the bounds and see a plain index inside them.
  if (index <= 255) {
    if (index >= 0) {
      vga::outDacEntry(index, uint8_t(red), uint8_t(green), uint8_t(blue));
      return;
    }
  }
  vga::outPort(vga::kPortDacWriteIndex, uint8_t(index));
  vga::outPort(vga::kPortDacData, uint8_t(red));
  vga::outPort(vga::kPortDacData, uint8_t(green));
  vga::outPort(vga::kPortDacData, uint8_t(blue));
}

// Index to 3C7h, then red, green, blue from 3C9h, widened without sign.
inline void readDacEntry(int16_t index, int16_t& red, int16_t& green, int16_t& blue) {
  if (index <= 255) {
    if (index >= 0) {
      uint8_t r, g, b;
      vga::inDacEntry(index, r, g, b);
      red = r;
      green = g;
      blue = b;
      return;
    }
  }
  vga::outPort(vga::kPortDacReadIndex, uint8_t(index));
  red = vga::inPort(vga::kPortDacData);
  green = vga::inPort(vga::kPortDacData);
  blue = vga::inPort(vga::kPortDacData);
}
