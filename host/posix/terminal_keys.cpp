/*
 * Decodes a terminal's key bytes one at a time with a state machine whose progress is kept between
 * calls. Plain bytes go through ground(), while an Esc opens a sequence whose parameters collect
 * in params_ until a final byte picks the key. Some input stays ambiguous until later bytes, the
 * end of a read or a timeout settles it, so the caller has to report those two events as well as
 * feed the bytes. A cursor report is not appended as a key but stored for takeReport().
 */
#include "host/posix/terminal_keys.h"

#include <cstdlib>

#include "machine/codepage.h"
#include "machine/keycodes.h"

using keys::Named;

namespace {

// xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
unsigned modifiersFromParam(int param) {
  // 0 (missing) and 1 both mean no modifier. For example, 6 gives bits 5, which is Shift and Ctrl.
  if (param < 2) return 0;
  unsigned bits = unsigned(param - 1);
  unsigned m = 0;
  if (bits & 1) m |= keys::kShift;
  if (bits & 2) m |= keys::kAlt;
  if (bits & 4) m |= keys::kCtrl;
  return m;
}

// Splits "a;b;c" into its numbers (missing ones are 0).
void splitParams(const std::string& params, int& first, int& second, int* third = nullptr) {
  first = std::atoi(params.c_str());
  // atoi stops at each semicolon, so "27;5;105" gives 27, 5 and 105.
  size_t semi = params.find(';');
  second = semi == std::string::npos ? 0 : std::atoi(params.c_str() + semi + 1);
  if (third) {
    size_t next = semi == std::string::npos ? semi : params.find(';', semi + 1);
    *third = next == std::string::npos ? 0 : std::atoi(params.c_str() + next + 1);
  }
}

// A character key that the terminal reports with its modifiers spelled out
// (xterm's modifyOtherKeys, "CSI u"): Alt only when the terminal says so.
void pushReportedChar(int codepoint, unsigned modifiers, std::vector<uint16_t>& out) {
  if (codepoint <= 0 || codepoint > 0x10FFFF) return;
  if (modifiers & keys::kAlt) {
    // The limit keeps the cast to uint8_t from cutting a larger code point down to an unrelated
    // key. An Alt character without a key code adds nothing.
    if (codepoint < 0x80) {
      if (uint16_t alt = keys::altKey(uint8_t(codepoint))) out.push_back(alt);
    }
    return;
  }
  // Shift selects no other code here: the code point is used as reported.
  if (modifiers == 0 || modifiers == keys::kShift) out.push_back(keys::charKey(cp437FromUnicode(char32_t(codepoint))));
}

// Text, not a control character: what typing or pasting gives.
bool printable(uint8_t byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0x80; }

// Serves both CSI and SS3 sequences. `key` is set only when the result is true.
bool namedFromLetter(uint8_t letter, Named& key) {
  switch (letter) {
    case 'A': key = Named::Up; return true;
    case 'B': key = Named::Down; return true;
    case 'C': key = Named::Right; return true;
    case 'D': key = Named::Left; return true;
    case 'H': key = Named::Home; return true;
    case 'F': key = Named::End; return true;
    case 'P': key = Named::F1; return true;
    case 'Q': key = Named::F2; return true;
    case 'R': key = Named::F3; return true;
    case 'S': key = Named::F4; return true;
    default: return false;
  }
}

bool namedFromTilde(int number, Named& key) {
  switch (number) {
    case 1: case 7: key = Named::Home; return true;
    case 2: key = Named::Insert; return true;
    case 3: key = Named::Delete; return true;
    case 4: case 8: key = Named::End; return true;
    case 5: key = Named::PageUp; return true;
    case 6: key = Named::PageDown; return true;
    // The numbering skips 16 and 22, hence the separate ranges: 15 is F1 + 4 = F5, and 18 is F6 +
    // 1 = F7. The sums need F1 to F5 and F6 to F10 to be consecutive in Named.
    case 11: case 12: case 13: case 14: case 15:
      key = Named(int(Named::F1) + number - 11); return true;
    case 17: case 18: case 19: case 20: case 21:
      key = Named(int(Named::F6) + number - 17); return true;
    case 23: key = Named::F11; return true;
    case 24: key = Named::F12; return true;
    default: return false;
  }
}

}  // namespace

void TerminalKeyDecoder::ground(uint8_t byte, std::vector<uint16_t>& out) {
  if (byte == 0x1B) {
    state_ = State::Escape;
    return;
  }
  // A byte the UTF-8 decoder takes goes no further, whether or not it completed a character.
  if (utf8_.feed(byte, [&](char32_t c) { out.push_back(keys::charKey(cp437FromUnicode(c))); })) return;
  // What terminals send for Backspace; NUL becomes Ctrl-2, an extended key.
  out.push_back(byte == 0x7F ? keys::kBackspace : keys::charKey(byte));
}

void TerminalKeyDecoder::finishCsi(uint8_t final, std::vector<uint16_t>& out) {
  int first, second, third;
  splitParams(params_, first, second, &third);
  Named key;
  // Tested before the letter keys because F3 also ends in R: "1;5R" is row 1, column 5 while a
  // report is expected, and Ctrl-F3 otherwise. Each report uses up one expectation.
  if (final == 'R' && reportsExpected_ > 0 && first > 0 && second > 0) {
    --reportsExpected_;
    reportRow_ = first;
    reportColumn_ = second;
  } else if (final == 'u') {
    pushReportedChar(first, modifiersFromParam(second), out);
  } else if (final == '~' && first == 27) {
    // In this form the character comes third: "27;3;97~" is Alt with 97, 'a'. It must precede the
    // general '~' case, whose table has no 27.
    pushReportedChar(third, modifiersFromParam(second), out);
  } else if (final == '~') {
    if (namedFromTilde(first, key)) out.push_back(keys::namedKey(key, modifiersFromParam(second)));
  } else if (final == 'Z') {
    out.push_back(keys::kShiftTab);
  } else if (namedFromLetter(final, key)) {
    // The modifier is normally second ("1;5A" is Ctrl-Up), but a lone parameter above 1 is taken
    // as one too, so "5A" gives the same key.
    out.push_back(keys::namedKey(key, modifiersFromParam(second ? second : (first > 1 ? first : 0))));
  }
  // Anything else (focus reports, unknown keys) is dropped.
}

void TerminalKeyDecoder::feed(uint8_t byte, std::vector<uint16_t>& out) {
  switch (state_) {
    case State::Ground:
      ground(byte, out);
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
      } else if (byte == 'O') {
        state_ = State::Ss3;
        params_.clear();
      } else if (byte == 0x1B) {
        // The state stays Escape, so the second Esc may still open a sequence.
        out.push_back(keys::kEscape);  // Esc, then a new sequence starts
      } else if (keys::altKey(byte)) {
        // Alt or Esc and a typed character: told apart by what follows.
        state_ = State::EscapeChar;
        held_ = byte;
      } else {
        state_ = State::Ground;
        out.push_back(keys::kEscape);
        ground(byte, out);
      }
      return;
    case State::EscapeChar:
      // Reset before the calls to ground(), since the last one may itself enter Escape. In one
      // read, Esc a b gives Esc, 'a', 'b'; Esc a Esc gives Alt-a and leaves the second Esc open.
      state_ = State::Ground;
      if (printable(byte)) {
        // More text in the same read: Esc typed (or pasted) before text.
        out.push_back(keys::kEscape);
        ground(held_, out);
      } else {
        out.push_back(keys::altKey(held_));
      }
      ground(byte, out);
      return;
    case State::Csi:
      if (byte == '[' && params_.empty()) {
        state_ = State::LinuxFunction;
      } else if (byte >= 0x30 && byte <= 0x3F) {
        // Parameters past 16 characters are discarded, but the sequence still runs to its final
        // byte, so its tail is not typed as text.
        if (params_.size() < 16) params_ += char(byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        finishCsi(byte, out);
      } else if (byte < 0x20 || byte == 0x7F) {
        state_ = State::Ground;  // a broken sequence: start afresh
        // The byte is decoded afresh, so an Esc that cuts a sequence short starts the next one.
        ground(byte, out);
      }
      return;
    case State::Ss3: {
      if (byte >= 0x30 && byte <= 0x39) {  // modifier digits some terminals put here
        if (params_.size() < 16) params_ += char(byte);
        return;
      }
      state_ = State::Ground;
      Named key;
      if (namedFromLetter(byte, key)) {
        // For example, Esc O 5 P is Ctrl-F1; without digits the parameter is 0, no modifier.
        out.push_back(keys::namedKey(key, modifiersFromParam(std::atoi(params_.c_str()))));
      } else if (byte == 'M') {
        out.push_back(keys::kEnter);  // keypad Enter
      }
      return;
    }
    case State::LinuxFunction:
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') out.push_back(keys::namedKey(Named(int(Named::F1) + byte - 'A'), 0));
      return;
  }
}

void TerminalKeyDecoder::endOfRead(std::vector<uint16_t>& out) {
  // Other unfinished states survive the end of a read, because their remaining bytes may arrive in
  // the next one.
  if (state_ != State::EscapeChar) return;
  state_ = State::Ground;
  out.push_back(keys::altKey(held_));
}

void TerminalKeyDecoder::timeout(std::vector<uint16_t>& out) {
  switch (state_) {
    case State::Escape:
      out.push_back(keys::kEscape);
      break;
    case State::EscapeChar:
      out.push_back(keys::altKey(held_));
      break;
    default:
      break;  // an unfinished sequence is dropped
  }
  state_ = State::Ground;
  // Runs whatever the state was, so that a character cut short does not keep pending() true.
  utf8_.finish([&](char32_t c) { out.push_back(keys::charKey(cp437FromUnicode(c))); });
}
