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
  // No further byte came within the escape timeout: a lone Esc is Esc.
  void timeout(std::vector<uint16_t>& out);
  // A sequence has begun and needs more bytes or the timeout.
  bool pending() const { return state_ != State::Ground || utf8_.pending(); }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction };
  void finishCsi(uint8_t final, std::vector<uint16_t>& out);
  void ground(uint8_t byte, std::vector<uint16_t>& out);

  State state_ = State::Ground;
  std::string params_;
  Utf8Decoder utf8_;
};

// Convenience for tests: decodes a whole byte string, timing out at its end.
std::vector<uint16_t> decodeTerminalKeys(const std::string& bytes);
