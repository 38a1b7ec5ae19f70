// The PC's character set (code page 437) against Unicode, for keys typed on
// a UTF-8 keyboard and text shown on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>

// The code page 437 byte for a Unicode character; '?' when it has none.
uint8_t cp437FromUnicode(char32_t c);

// The Unicode character that code page 437 byte `b` shows (0x00..0x7F as ASCII).
char32_t unicodeFromCp437(uint8_t b);

// What the PC's text screen shows for byte `b`: as unicodeFromCp437, and the
// screen's own symbols for the control characters 00h..1Fh and 7Fh.
char32_t glyphFromCp437(uint8_t b);

// Appends `c` to `out` as UTF-8.
void appendUtf8(std::string& out, char32_t c);
