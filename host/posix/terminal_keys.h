// Turns the bytes a terminal sends for its keys (xterm and VT forms) into
// keyboard-BIOS key codes. Pure: bytes in, codes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/codepage.h"

class TerminalKeyDecoder {
 public:
  // Feeds one byte; complete keys are appended to `out`.
  void feed(uint8_t byte, std::vector<uint16_t>& out);
  // The bytes of one read from the terminal have all been fed: Esc and one
  // character that came alone are that character with Alt.
  void endOfRead(std::vector<uint16_t>& out);
  // No further byte came within the escape timeout: a lone Esc is Esc.
  void timeout(std::vector<uint16_t>& out);
  // A cursor-position report ("CSI row;col R") is on its way: the next one is
  // taken as that, not as a key (xterm sends F3 with modifiers the same way).
  void expectReport() { ++reportsExpected_; }
  // The report that came, once; row and column count from 1.
  bool takeReport(int& row, int& column) {
    if (reportRow_ <= 0) return false;
    row = reportRow_;
    column = reportColumn_;
    reportRow_ = 0;
    return true;
  }
  // A sequence has begun and needs more bytes or the timeout.
  bool pending() const { return state_ != State::Ground || utf8_.pending(); }

 private:
  enum class State { Ground, Escape, EscapeChar, Csi, Ss3, LinuxFunction };
  void finishCsi(uint8_t final, std::vector<uint16_t>& out);
  void ground(uint8_t byte, std::vector<uint16_t>& out);

  State state_ = State::Ground;
  std::string params_;
  uint8_t held_ = 0;  // EscapeChar: the character after the Esc
  int reportsExpected_ = 0;
  int reportRow_ = 0, reportColumn_ = 0;  // the last cursor position report, 1-based
  Utf8Decoder utf8_;
};
