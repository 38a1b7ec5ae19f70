// Where the console's characters go: the terminal the program was started
// from (platform/terminal_screen.cpp), or a character grid in the browser.
// The console logic (printLine, inputLong, the line editor's redraw) talks to
// the screen only through this struct.
//
// Characters are code page 437 bytes, one cell each; the screen shows them as
// it can. The cursor moves as on the PC's text screen: a character written in
// the last column leaves the cursor in column 0 of the next row (scrolling
// when that row is off the bottom), never in a "pending wrap" state.
#pragma once

#include <cstddef>

enum class CursorShape {
  Normal,     // the screen's own default, restored after editing
  Underline,  // overwrite mode
  Block,      // insert mode
};

struct TextScreen {
  // False for a plain text stream (redirected output): the cursor can neither
  // be moved back nor shapes and erases shown, so the console writes each
  // line once, in full, instead of editing it in place.
  bool editable;

  // Characters per row: the terminal's width, 80 when it cannot be known.
  int (*columns)();
  // The cursor's column, 0 = the leftmost.
  int (*column)();
  // Writes `n` characters at the cursor, wrapping onto the next row at the
  // right edge; the cursor ends after the last one.
  void (*write)(const char* cp437, size_t n);
  // The cursor to column 0 of the next row, scrolling at the bottom.
  void (*lineEnd)();
  // Moves the cursor `cells` cells forward (> 0) or back (< 0) in reading
  // order, across row boundaries, over rows written since the last lineEnd.
  void (*move)(int cells);
  // Blanks `cells` cells from the cursor on (they may run onto later rows);
  // the cursor stays where it is.
  void (*erase)(int cells);
  // Sounds the bell (BEL).
  void (*beep)();
  void (*setCursorShape)(CursorShape shape);
  // Makes everything written so far visible.
  void (*flush)();
};

// The screen of this platform. On the desktop: the terminal on standard
// output, or a plain text stream when standard output is redirected. Each
// platform defines it once (the browser build in web/).
const TextScreen& textScreen();
