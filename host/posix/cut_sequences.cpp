#include "host/posix/cut_sequences.h"

#include <cstdint>

namespace posix {

std::string endOfCut(const std::string& frame, size_t at) {
  enum { Ground, Escape, Csi, String, StringEscape, Character } state = Ground;
  int continuations = 0;  // a UTF-8 character's bytes still due
  for (size_t i = 0; i < at && i < frame.size(); ++i) {
    const uint8_t b = uint8_t(frame[i]);
    switch (state) {
      case Ground:
      case Character:
        if (state == Character && b >= 0x80 && b <= 0xBF && --continuations > 0) break;
        state = Ground;
        if (b == 0x1B) state = Escape;
        else if (b >= 0xC0) state = Character, continuations = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        break;
      case Escape:
        if (b == '[') state = Csi;
        else if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') state = String;
        else if (b < 0x20 || b > 0x2F) state = Ground;  // intermediates keep the escape open
        break;
      case Csi:
        if (b >= 0x40 && b <= 0x7E) state = Ground;
        break;
      case String:
        if (b == 0x07) state = Ground;
        else if (b == 0x1B) state = StringEscape;
        break;
      case StringEscape:
        state = b == '\\' ? Ground : String;
        break;
    }
  }
  switch (state) {
    case Ground: return "";
    case String: return "\x1b\\";
    // ESC \ is the string terminator, which does nothing outside a string.
    case Escape:
    case StringEscape: return "\\";
    default: break;
  }
  // A CSI or a character: the frame's own bytes up to its end.
  for (size_t end = at; end < frame.size() && end - at < kMostCutEnd; ++end) {
    const uint8_t b = uint8_t(frame[end]);
    const bool last = state == Csi ? b >= 0x40 && b <= 0x7E : --continuations == 0;
    if (b == 0x1B) break;
    if (last) return frame.substr(at, end + 1 - at);
  }
  return state == Csi ? "m" : "";
}

}  // namespace posix
