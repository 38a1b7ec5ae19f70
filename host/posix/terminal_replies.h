// What a terminal says about itself: the query that asks for its palette
// entries, synchronized output, graphics (kitty's protocol, sixel colour
// registers) and cell size, ended by a Primary Device Attributes request
// that every terminal answers; and the parser that takes the answers out of
// what the terminal sends, handing every other byte (keys typed meanwhile)
// on. Pure: bytes in, report out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace posix {

// The kitty graphics image the query asks about and the picture then uses.
constexpr int kKittyImageId = 7241;
// The image that proves kitty frames: never shown, deleted at once.
constexpr int kKittyProbeId = 7242;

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
  // The device attributes list sixel graphics (attribute 4).
  bool sixel = false;
  // Sixel colour registers (XTSMGRAPHICS): in use and the most allowed; -1
  // when not told.
  int colourRegisters = -1, mostColourRegisters = -1;
  // The largest sixel image in pixels (XTSMGRAPHICS); 0 when not told.
  int mostSixelWidth = 0, mostSixelHeight = 0;
  // The DECRQM answer for private colour registers (mode 1070): -1 when none
  // came; 1 set (each image its own), 2 reset (shared).
  int privateRegistersMode = -1;
  // The kitty graphics query was answered "OK".
  bool kittyGraphics = false;
  // The probe image's second frame was answered "OK" (its r=2), and no
  // command on the probe (the frame switch included) answered an error.
  bool kittyFrameAcknowledged = false, kittyProbeFailed = false;
  // The window in pixels (CSI 14 t's answer); 0 when not told.
  int windowWidth = 0, windowHeight = 0;
  // The terminal's name and version as XTVERSION told it ("XTerm(379)",
  // "Konsole 22.12.3"); empty when it said nothing.
  std::string terminalName;

  // Frames are wrapped in synchronized output unless the terminal said it
  // does not know the mode (0) or has it off for good (4): tmux 3.3 holds
  // a pane's redraw for it without answering the request.
  bool syncOutput() const { return syncMode != 0 && syncMode != 4; }
  // Sixel images can share the terminal's colour registers: mode 1070 is
  // known and can be reset (it is not fixed, 3 or 4).
  bool sharedRegistersPossible() const { return privateRegistersMode == 1 || privateRegistersMode == 2; }
};

// Asks for palette entries first..first+count-1 (OSC 4), synchronized output
// and private colour registers (DECRQM 2026 and 1070), the number of colour
// registers and its most and the largest sixel image (XTSMGRAPHICS), kitty
// graphics (a 1 x 1 query image, and a probe of its frames), the cell and
// window size (CSI 16 t, 14 t), the terminal's name and version (XTVERSION),
// and last the device attributes. Without `kitty` no kitty graphics command
// goes out (tmux takes any APC string as the pane's title).
std::string terminalQuery(int first, int count, bool kitty = true);

// Takes the answers out of what the terminal sends, for the whole run: an
// answer that comes late is dropped as one that comes in time is, and never
// taken as keys. 7-bit and 8-bit (C1) introducers alike; a C1 byte inside
// a UTF-8 character is text.
class TerminalReplyParser {
 public:
  // Feeds one byte; what belongs to no answer is appended to `passed`.
  void feed(uint8_t byte, std::string& passed);
  // Hands on what is held of an unfinished Esc or CSI, which may be a key
  // (the query is over, or a moment passed); an unfinished string (OSC,
  // APC, DCS), never a key, is kept to be finished or dropped.
  void flush(std::string& passed);
  // Drops an unfinished string (the wait for it is over): what follows is
  // read afresh.
  void dropUnfinished();
  // A new query: the report starts afresh, a sequence under way is kept.
  void startQuery() {
    report_ = TerminalReport();
    registersAnswered_ = 0;
  }
  const TerminalReport& report() const { return report_; }
  bool ended() const { return report_.ended; }
  // An Esc or CSI is held, waiting for the rest.
  bool holding() const { return state_ == State::Escape || state_ == State::Csi || state_ == State::C2; }
  // Inside a string (OSC, APC, DCS, ...), waiting for its end.
  bool inString() const { return state_ == State::String || state_ == State::StringEscape; }

 private:
  enum class State { Ground, C2, Escape, String, StringEscape, Csi };
  void ground(uint8_t byte, std::string& passed);
  void control(uint8_t c1);
  void finishString();
  void finishCsi(uint8_t final, std::string& passed);

  State state_ = State::Ground;
  char kind_ = 0;       // a string's introducer: ']' OSC, '_' APC, 'P' DCS, ...
  bool eightBit_ = false;  // the CSI came as the C1 byte (dropped if broken off)
  int utf8Left_ = 0;    // continuation bytes still due for a UTF-8 character
  int registersAnswered_ = 0;  // XTSMGRAPHICS answers for the colour registers so far
  std::string body_;    // a string's text or a CSI's parameters and intermediates
  TerminalReport report_;
};

// Convenience for tests: feeds each piece in turn; `passed` gets the rest.
TerminalReport parseTerminalReplies(std::initializer_list<std::string> pieces, std::string& passed);

}  // namespace posix
