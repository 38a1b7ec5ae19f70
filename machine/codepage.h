// The PC's character set (code page 437, as the adapter's character
// generator draws it) against Unicode, for keys typed on a UTF-8 keyboard and
// text shown on a UTF-8 terminal; and the one UTF-8 decoder every key source
// uses.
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

// Appends the `n` code page 437 bytes at `text` to `out` as UTF-8: as the
// PC's text screen shows them (glyphFromCp437) when `asScreen`, else as text
// (unicodeFromCp437).
void appendCp437AsUtf8(std::string& out, const char* text, size_t n, bool asScreen);

// Decodes UTF-8 a byte at a time. A broken or unfinished sequence gives
// U+FFFD, which code page 437 shows as '?'.
class Utf8Decoder {
 public:
  static constexpr char32_t kReplacement = 0xFFFD;

  // Takes one byte and calls emit(c) for each character it completes. False,
  // having taken nothing, for an ASCII byte outside a sequence: the caller's
  // own (a sequence it breaks off is emitted first).
  template <class Emit>
  bool feed(uint8_t byte, Emit&& emit) {
    if (left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        value_ = (value_ << 6) | (byte & 0x3F);
        if (--left_ == 0) emit(value_);
        return true;
      }
      left_ = 0;
      emit(kReplacement);
    }
    if (byte < 0x80) return false;
    if (byte >= 0xC0 && byte < 0xF8) {
      left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      value_ = byte & (0x3F >> left_);
    } else {
      emit(kReplacement);  // a stray continuation byte, or no UTF-8 at all
    }
    return true;
  }
  // The input ended (or paused too long): an unfinished sequence is emitted.
  template <class Emit>
  void finish(Emit&& emit) {
    if (left_ > 0) emit(kReplacement);
    left_ = 0;
  }
  bool pending() const { return left_ > 0; }

 private:
  char32_t value_ = 0;
  int left_ = 0;
};
