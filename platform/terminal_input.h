// The terminal the program was started from, as a keyboard: raw mode while
// the program runs, and a reader thread that turns its keys into key codes.
#pragma once

// Puts standard input (a terminal) in raw mode, arranges for its modes to be
// put back on every exit path, and starts the reader.
void startTerminalInput();
