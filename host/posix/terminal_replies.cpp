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

std::string terminalQuery(int first, int count, bool kitty) {
  std::string q;
  for (int i = first; i < first + count && i < 256; ++i) q += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
  q += "\x1b[?2026$p";  // DECRQM: synchronized output
  q += "\x1b[?1070$p";  // DECRQM: private colour registers
  q += "\x1b[?1;1;0S";  // XTSMGRAPHICS: colour registers in use
  q += "\x1b[?1;4;0S";  // and the most allowed
  q += "\x1b[?2;4;0S";  // the largest sixel image
  if (kitty) {
    // kitty graphics: a 1 x 1 image only checked (a=q), never kept or shown.
    q += "\x1b_Gi=" + std::to_string(kKittyImageId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    // Frames: a probe image kept unshown (errors only), a second frame added
    // (its OK awaited), shown (errors only), and the image deleted.
    const std::string probe = std::to_string(kKittyProbeId);
    q += "\x1b_Ga=t,i=" + probe + ",s=1,v=1,t=d,f=24,q=1;AAAA\x1b\\";
    q += "\x1b_Ga=f,i=" + probe + ",s=1,v=1,t=d,f=24,X=1;AAAA\x1b\\";
    q += "\x1b_Ga=a,i=" + probe + ",c=2,q=1\x1b\\";
    q += "\x1b_Ga=d,d=I,i=" + probe + ",q=2\x1b\\";
  }
  q += "\x1b[16t";      // the cell size in pixels
  q += "\x1b[14t";      // the window's
  q += "\x1b[>0q";      // XTVERSION: the terminal's name and version
  q += "\x1b[c";        // device attributes: the end of the answers
  return q;
}

// "4;N;rgb:..." is a palette entry, "G...;OK" kitty's graphics answer,
// ">|name" the terminal's name; any other string is dropped.
void TerminalReplyParser::finishString() {
  state_ = State::Ground;
  answerByte();
  // ST as UTF-8 (C2 9C) leaves its first byte behind.
  if (!body_.empty() && uint8_t(body_.back()) == 0xC2) body_.pop_back();
  if (kind_ == '_') {
    // "Gi=N[,key=value...];OK" or an error's text.
    const size_t semi = body_.find(';');
    if (semi == std::string::npos) return;
    const std::string keys = body_.substr(0, semi) + ",";
    const bool ok = body_.compare(semi, std::string::npos, ";OK") == 0;
    if (keys.compare(0, 1, "G") != 0) return;
    if (keys.find("Gi=" + std::to_string(kKittyImageId) + ",") == 0) {
      if (ok) report_.kittyGraphics = true;
    } else if (keys.find("Gi=" + std::to_string(kKittyProbeId) + ",") == 0) {
      if (!ok) {
        report_.kittyProbeFailed = true;
      } else if (keys.find(",r=2,") != std::string::npos) {
        report_.kittyFrameAcknowledged = true;
      }
    }
    return;
  }
  if (kind_ == 'P') {
    if (body_.compare(0, 2, ">|") != 0) return;
    // Printable text only: the name is compared and may be shown.
    std::string name;
    for (size_t i = 2; i < body_.size(); ++i)
      if (body_[i] >= 0x20 && body_[i] < 0x7F) name += body_[i];
    report_.terminalName = name;
    return;
  }
  if (kind_ != ']' || body_.compare(0, 2, "4;") != 0) return;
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

namespace {

// The numbers of "a;b;c" (a missing one 0), at most `most`; the count.
int splitNumbers(const std::string& text, long* numbers, int most) {
  int n = 0;
  const char* at = text.c_str();
  while (n < most) {
    char* end = nullptr;
    long v = std::strtol(at, &end, 10);
    numbers[n++] = end == at ? 0 : v;
    while (*end && *end != ';') ++end;
    if (*end != ';') break;
    at = end + 1;
  }
  return n;
}

}  // namespace

// Answers are the CSIs with a private "?" (device attributes, DECRQM,
// XTSMGRAPHICS), which no key has, and the cell size ("6;...t"); every
// other CSI is a key and is handed on.
void TerminalReplyParser::finishCsi(uint8_t final, std::string& passed) {
  const std::string& b = body_;
  if (!b.empty() && (b[0] == '?' || b[0] == '>')) {
    answerByte();
    long n[32];
    const int count = splitNumbers(b.substr(1), n, 32);
    if (final == 'c' && b[0] == '?') {
      report_.ended = true;
      queryOpen_ = false;
      // The first number is the terminal's class; the rest its attributes.
      for (int i = 1; i < count; ++i)
        if (n[i] == 4) report_.sixel = true;
    } else if (final == 'y' && b.back() == '$' && count >= 2 && n[0] == 2026) {
      report_.syncMode = int(n[1]);
    } else if (final == 'y' && b.back() == '$' && count >= 2 && n[0] == 1070) {
      report_.privateRegistersMode = int(n[1]);
    } else if (final == 'S' && count >= 4 && n[0] == 2 && n[1] == 0) {
      if (n[2] > 0 && n[3] > 0 && n[2] < 65536 && n[3] < 65536) {
        report_.mostSixelWidth = int(n[2]);
        report_.mostSixelHeight = int(n[3]);
      }
    } else if (final == 'S' && count >= 3 && n[0] == 1) {
      // Answers come in the order asked: the registers in use, then the most.
      const int registers = n[1] == 0 && n[2] > 0 && n[2] <= 65536 ? int(n[2]) : -1;
      if (!registersAnswered_++) {
        report_.colourRegisters = registers;
      } else {
        report_.mostColourRegisters = registers;
      }
    }
    return;
  }
  if (final == 't' && (b.compare(0, 2, "6;") == 0 || b.compare(0, 2, "4;") == 0)) {
    answerByte();
    const char* at = b.c_str() + 2;
    char* end = nullptr;
    long height = std::strtol(at, &end, 10);
    if (*end == ';') {
      long width = std::strtol(end + 1, nullptr, 10);
      if (b[0] == '6' && height > 0 && width > 0 && height < 4096 && width < 4096) {
        report_.cellHeight = int(height);
        report_.cellWidth = int(width);
      } else if (b[0] == '4' && height > 0 && width > 0 && height < 65536 && width < 65536) {
        report_.windowHeight = int(height);
        report_.windowWidth = int(width);
      }
    }
    return;
  }
  if (eightBit_) return;  // no key is sent so
  passed += "\x1b[";
  passed += b;
  passed += char(final);
}

// An 8-bit control outside a UTF-8 character: an introducer starts its
// sequence; any other (a stray ST, say) is dropped, never a key.
void TerminalReplyParser::control(uint8_t c1) {
  body_.clear();
  switch (c1) {
    case 0x9B:
      startHolding(State::Csi);
      eightBit_ = true;
      return;
    case 0x9D: kind_ = ']'; break;
    case 0x90: kind_ = 'P'; break;
    case 0x9F: kind_ = '_'; break;
    case 0x9E: kind_ = '^'; break;
    case 0x98: kind_ = 'X'; break;
    default: state_ = State::Ground; return;
  }
  startString();
}

void TerminalReplyParser::startString() {
  state_ = State::String;
  stringLength_ = 0;
  lastByte_ms_ = now_ms_;
  answerByte();
}

bool TerminalReplyParser::answerLikely() const {
  const int64_t since = now_ms_ - lastAnswer_ms_;
  return since <= kKeyEscape_ms || (queryOpen_ && since < kLateAnswer_ms);
}

void TerminalReplyParser::startHolding(State state) {
  state_ = state;
  lastByte_ms_ = now_ms_;
  likely_ = answerLikely();
}

bool TerminalReplyParser::privateCsi() const {
  return state_ == State::Csi && !body_.empty() && (body_[0] == '?' || body_[0] == '>');
}

int64_t TerminalReplyParser::deadline() const {
  switch (state_) {
    case State::Ground: return -1;
    case State::String:
    case State::StringEscape:
      return lastByte_ms_ + (stringLength_ > kMostString ? kOverlongQuiet_ms : kLateAnswer_ms);
    default: break;
  }
  if (privateCsi()) return lastByte_ms_ + kLateAnswer_ms;
  const int64_t asKey = lastByte_ms_ + kKeyEscape_ms;
  const int64_t asAnswer = lastAnswer_ms_ + kLateAnswer_ms;
  return likely_ && asAnswer > asKey ? asAnswer : asKey;
}

void TerminalReplyParser::tick(int64_t now_ms, std::string& passed) {
  if (now_ms > now_ms_) now_ms_ = now_ms;
  const int64_t due = deadline();
  if (due < 0 || now_ms_ < due) return;
  if (inString()) {
    state_ = State::Ground;
    body_.clear();
    return;
  }
  flush(passed);
}

// A CSI cut off: handed on as it came, unless it began with the C1 byte or
// a private marker, which no key has.
void TerminalReplyParser::releaseCsi(std::string& passed) {
  if (!eightBit_ && !privateCsi()) passed += "\x1b[" + body_;
  state_ = State::Ground;
}

void TerminalReplyParser::ground(uint8_t byte, std::string& passed) {
  state_ = State::Ground;
  if (utf8Left_ > 0 && byte >= 0x80 && byte <= 0xBF) {
    --utf8Left_;
    passed += char(byte);
    return;
  }
  utf8Left_ = 0;
  if (byte == 0x1B) {
    startHolding(State::Escape);
  } else if (byte == 0xC2) {
    startHolding(State::C2);  // perhaps a C1 control as UTF-8
  } else if (byte >= 0x80 && byte <= 0x9F) {
    control(byte);
  } else {
    if (byte >= 0xC0) utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    passed += char(byte);
  }
}

void TerminalReplyParser::feed(uint8_t byte, int64_t now_ms, std::string& passed) {
  if (now_ms > now_ms_) now_ms_ = now_ms;
  switch (state_) {
    case State::Ground:
      ground(byte, passed);
      return;
    case State::C2:
      if (byte >= 0x80 && byte <= 0x9F) {
        control(byte);
        return;
      }
      passed += '\xC2';
      utf8Left_ = 1;
      ground(byte, passed);
      return;
    case State::Escape:
      body_.clear();
      eightBit_ = false;
      if (byte == '[') {
        state_ = State::Csi;
        lastByte_ms_ = now_ms_;
      } else if (byte == ']' || byte == '_' || byte == 'P' || byte == '^' || byte == 'X') {
        kind_ = char(byte);
        startString();
      } else {
        passed += '\x1b';
        ground(byte, passed);
      }
      return;
    case State::String:
      lastByte_ms_ = now_ms_;
      answerByte();
      ++stringLength_;
      if (byte == 0x07 || byte == 0x9C) {
        finishString();
      } else if (byte == 0x1B) {
        state_ = State::StringEscape;
      } else if (body_.size() < kMostBody) {
        body_ += char(byte);
      }
      return;
    case State::StringEscape:
      // ESC \ ends the string; an ESC followed by anything else ends it too
      // (rxvt-unicode ends its answers so), and the byte is read afresh.
      finishString();
      if (byte != '\\') ground(byte, passed);
      return;
    case State::Csi:
      lastByte_ms_ = now_ms_;
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        finishCsi(byte, passed);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        if (body_.size() < kMostBody) body_ += char(byte);
        if (privateCsi()) answerByte();
      } else {
        // Broken off: what came is handed on as it was.
        releaseCsi(passed);
        ground(byte, passed);
      }
      return;
  }
}

void TerminalReplyParser::flush(std::string& passed) {
  switch (state_) {
    case State::Escape: passed += '\x1b'; break;
    case State::Csi: releaseCsi(passed); return;
    case State::C2: passed += '\xC2'; break;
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
