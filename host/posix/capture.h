// Exact captures of the emulated screen.
#pragma once

#include <cstdint>
#include <string>

// Writes `pixels` (320 x 200 colour indices) as an 8-bit paletted PNG whose
// palette is `dac` widened to 8 bits, with the 5:6 pixel shape recorded.
// The file appears only once complete and replaces only what it may
// (posix::ReplacingFile). On failure returns false, leaves nothing behind
// and says why in `error`.
bool writeIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t dac[256][3],
                     std::string& error);

// When WHIRL_SCREENSHOT names a file and the graphics mode was entered, writes
// the screen as it now looks there.
bool writeScreenshotIfAsked(std::string& error);
