// Screenshots on Windows: the screen as an indexed PNG, written by the
// Windows Imaging Component.
#pragma once

#include <cstdint>
#include <string>

// Writes a 320 x 200 PNG of `pixels` with the DAC as its palette (each
// component widened to 8 bits); false, with `error` saying why, when it
// cannot. The path is UTF-16, as the system's file calls take it.
bool writeIndexedPng(const std::wstring& path, const uint8_t* pixels, const uint8_t dac[256][3], std::string& error);

// When WHIRL_SCREENSHOT names a file and the graphics mode is on, writes the
// screen there; false, with `error` set, when that fails.
bool writeScreenshotIfAsked(std::string& error);
