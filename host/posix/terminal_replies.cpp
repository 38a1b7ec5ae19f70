#include "host/posix/terminal_replies.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace posix {

namespace {

constexpr size_t kMostBody = 96;  // longer than any answer asked for

// "rgb:R/G/B" with 1 to 4 hex digits a component, scaled to 8 bits.
bool parseRgb(const std::string& text, uint32_t& colour) {
  if (text.compare(0, 4, "rgb:") != 0) return false;
  uint32_t result = 0;
  size_t at = 4;
  for (int component = 0; component < 3; ++component) {
    uint32_t value = 0;
    int digits = 0;
    while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
      if (++digits > 4) return false;
      char c = text[at++];
      value = value * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (digits == 0) return false;
    const uint32_t most = (1u << (4 * digits)) - 1;
    result = result << 8 | (value * 255 + most / 2) / most;
    if (component < 2) {
      if (at >= text.size() || text[at] != '/') return false;
      ++at;
    }
  }
  if (at != text.size()) return false;
  colour = result;
  return true;
}

}  // namespace

std::string terminalQuery(int first, int count) {
  std::string q;
  for (int i = first; i < first + count && i < 256; ++i) q += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
  q += "\x1b[?2026$p";  // DECRQM: synchronized output
  q += "\x1b[16t";      // the cell size in pixels
  q += "\x1b[c";        // device attributes: the end of the answers
  return q;
}

// "4;N;rgb:..." is a palette entry; any other OSC answer is dropped.
void TerminalReplyParser::finishOsc() {
  if (body_.compare(0, 2, "4;") != 0) return;
  char* end = nullptr;
  long index = std::strtol(body_.c_str() + 2, &end, 10);
  if (end == body_.c_str() + 2 || *end != ';' || index < 0 || index > 255) return;
  std::string spelled(end + 1);
  uint32_t colour;
  if (!parseRgb(spelled, colour)) return;
  if (!report_.known[size_t(index)]) ++report_.knownCount;
  report_.known[size_t(index)] = true;
  report_.colour[size_t(index)] = colour;
  report_.spelled[size_t(index)] = spelled;
}

// The answers end in c (device attributes, "?"), $y (DECRQM, "?") and t
// (the cell size, "6;"); every other CSI is a key and is handed on.
void TerminalReplyParser::finishCsi(uint8_t final, std::string& passed) {
  const std::string& b = body_;
  if (final == 'c' && !b.empty() && b[0] == '?') {
    report_.ended = true;
    return;
  }
  if (final == 'y' && b.compare(0, 6, "?2026;") == 0 && b.back() == '$') {
    report_.syncMode = std::atoi(b.c_str() + 6);
    return;
  }
  if (final == 't' && b.compare(0, 2, "6;") == 0) {
    const char* at = b.c_str() + 2;
    char* end = nullptr;
    long height = std::strtol(at, &end, 10);
    if (*end == ';') {
      long width = std::strtol(end + 1, nullptr, 10);
      if (height > 0 && width > 0 && height < 4096 && width < 4096) {
        report_.cellHeight = int(height);
        report_.cellWidth = int(width);
      }
    }
    return;
  }
  passed += "\x1b[";
  passed += b;
  passed += char(final);
}

void TerminalReplyParser::feed(uint8_t byte, std::string& passed) {
  switch (state_) {
    case State::Ground:
      if (byte == 0x1B) {
        state_ = State::Escape;
      } else {
        passed += char(byte);
      }
      return;
    case State::Escape:
      body_.clear();
      if (byte == ']') {
        state_ = State::Osc;
      } else if (byte == '[') {
        state_ = State::Csi;
      } else {
        state_ = byte == 0x1B ? State::Escape : State::Ground;
        passed += '\x1b';
        if (byte != 0x1B) passed += char(byte);
      }
      return;
    case State::Osc:
      if (byte == 0x07) {
        state_ = State::Ground;
        finishOsc();
      } else if (byte == 0x1B) {
        state_ = State::OscEscape;
      } else if (body_.size() < kMostBody) {
        body_ += char(byte);
      }
      return;
    case State::OscEscape:
      // ESC \ ends the OSC; an ESC followed by anything else ends it too and
      // starts a new sequence.
      finishOsc();
      state_ = State::Ground;
      if (byte != '\\') {
        state_ = State::Escape;
        feed(byte, passed);
      }
      return;
    case State::Csi:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        finishCsi(byte, passed);
      } else if (byte >= 0x20 && byte <= 0x3F && body_.size() < kMostBody) {
        body_ += char(byte);
      } else {
        // Broken off: what came is handed on as it was.
        state_ = State::Ground;
        passed += "\x1b[" + body_;
        feed(byte, passed);
      }
      return;
  }
}

void TerminalReplyParser::flush(std::string& passed) {
  switch (state_) {
    case State::Escape: passed += '\x1b'; break;
    case State::Csi: passed += "\x1b[" + body_; break;
    default: return;
  }
  state_ = State::Ground;
}

TerminalReport parseTerminalReplies(std::initializer_list<std::string> pieces, std::string& passed) {
  TerminalReplyParser parser;
  for (const std::string& piece : pieces)
    for (unsigned char b : piece) parser.feed(b, passed);
  parser.flush(passed);
  return parser.report();
}

}  // namespace posix
