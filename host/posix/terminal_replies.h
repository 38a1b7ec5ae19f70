// What a terminal says about itself: the query that asks for its palette
// entries, synchronized output and cell size, ended by a Primary Device
// Attributes request that every terminal answers; and the parser that takes
// the answers out of what the terminal sends, handing every other byte (keys
// typed meanwhile) on. Pure: bytes in, report out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace posix {

struct TerminalReport {
  bool ended = false;  // the device attributes came: every answer is in
  // The palette entries the terminal told, 0x00RRGGBB, and each as it was
  // spelled ("rgb:8787/8787/0000"), so that it can be set back exactly.
  std::array<bool, 256> known{};
  std::array<uint32_t, 256> colour{};
  std::array<std::string, 256> spelled;
  int knownCount = 0;
  // The DECRQM answer for synchronized output (mode 2026): -1 when none came.
  int syncMode = -1;
  // A character cell in pixels (CSI 16 t's answer); 0 when not told.
  int cellWidth = 0, cellHeight = 0;

  // Frames are wrapped in synchronized output unless the terminal said it
  // does not know the mode (0) or has it off for good (4): tmux 3.3 holds
  // a pane's redraw for it without answering the request.
  bool syncOutput() const { return syncMode != 0 && syncMode != 4; }
};

// Asks for palette entries first..first+count-1 (OSC 4), synchronized output
// (DECRQM 2026), the cell size (CSI 16 t), and last the device attributes.
std::string terminalQuery(int first, int count);

class TerminalReplyParser {
 public:
  // Feeds one byte; what belongs to no answer is appended to `passed`.
  void feed(uint8_t byte, std::string& passed);
  // Hands on what is held of an unfinished Esc or CSI, which may be a key
  // (the query is over, or a moment passed); an unfinished OSC, never a
  // key, is kept to be finished or dropped.
  void flush(std::string& passed);
  const TerminalReport& report() const { return report_; }
  bool ended() const { return report_.ended; }
  // An Esc or CSI is held, waiting for the rest.
  bool holding() const { return state_ == State::Escape || state_ == State::Csi; }

 private:
  enum class State { Ground, Escape, Osc, OscEscape, Csi };
  void finishOsc();
  void finishCsi(uint8_t final, std::string& passed);

  State state_ = State::Ground;
  std::string body_;  // an OSC's text or a CSI's parameters and intermediates
  TerminalReport report_;
};

// Convenience for tests: feeds each piece in turn; `passed` gets the rest.
TerminalReport parseTerminalReplies(std::initializer_list<std::string> pieces, std::string& passed);

}  // namespace posix
