// The seam between the emulated VGA and whatever shows it. A front-end is
// opened, shown frames and asked for input on one thread of its own (the
// display thread), and closed there; the program never calls it directly.
#pragma once

#include <cstdint>

struct Frontend {
  const char* name;
  // Opens the display; false when it cannot be had (no display server, say).
  // Sets the time between two presented frames.
  bool (*open)(const char* title, int* frame_us);
  // Shows one 320 x 200 frame of 0x00RRGGBB pixels.
  void (*present)(const uint32_t* pixels);
  // Handles input for up to `timeout_ms`, pushing keys into the key buffer.
  void (*pollInput)(int timeout_ms);
  void (*close)();
};

extern const Frontend kWindowFrontend;
extern const Frontend kTerminalFrontend;
extern const Frontend kHeadlessFrontend;

// The front-end named by WHIRL_DISPLAY (unset: the window); null for an
// unknown name.
const Frontend* chooseFrontend();

// What to open when the chosen front-end cannot be: the terminal, when
// WHIRL_DISPLAY is unset and standard output is one; otherwise null.
const Frontend* fallbackFrontend();

// Opens `frontend` on the display thread and starts presenting frames.
bool openDisplay(const Frontend* frontend, const char* title);
// Stops presenting and closes the front-end; safe to call when none is open.
void closeDisplay();
