// The terminal the program was started from: as a keyboard, raw mode while
// the program runs and a reader thread that turns its keys into key codes;
// and its size.
#pragma once

// Columns and rows of the terminal on standard output; 80 x 24 where it
// cannot say.
void terminalSize(int& columns, int& rows);

// Puts standard input (a terminal) in raw mode, arranges for its modes to be
// put back on every exit path, and starts the reader.
void startTerminalInput();
