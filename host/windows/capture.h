// Screenshots on Windows: the screen as an indexed PNG, written by the
// Windows Imaging Component.
#pragma once

#include <cstdint>
#include <string>

// Writes a 320 x 200 PNG of `pixels` with the DAC as its palette (each
// component widened to 8 bits); false, with `error` saying why, when it
// cannot. The path is UTF-16, as the system's file calls take it. The file
// appears only once complete; a directory or a read-only file is refused.
bool writeIndexedPng(const std::wstring& path, const uint8_t* pixels, const uint8_t dac[256][3], std::string& error);

// Removes the temporary file of a screenshot being written: for the ways
// out that end the program before it is complete.
void removePendingScreenshot();

// When WHIRL_SCREENSHOT names a file and the graphics mode is on, writes the
// screen there; false, with `error` set, when that fails.
bool writeScreenshotIfAsked(std::string& error);
