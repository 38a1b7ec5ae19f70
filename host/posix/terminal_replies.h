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

// Takes the answers out of what the terminal sends, for the whole run:
// whenever an answer comes, whole or a byte at a time, it is never taken as
// keys. 7-bit and 8-bit (C1) introducers alike, strings ended by BEL, ST,
// 8-bit ST or (rxvt-unicode) a lone ESC; a C1 byte inside a UTF-8 character
// is text.
//
// Time decides what a cut-off start is. A string (OSC, APC, DCS, ...) is
// never a key: it is held until it ends, or dropped after kLateAnswer_ms
// without a byte (kOverlongQuiet_ms once past kMostString bytes, which no
// answer is). An Esc, a CSI or a C2 still waiting for the rest is a key
// after kKeyEscape_ms, unless an answer is likely (a query is open, or an
// answer's byte came just before): then it waits until kLateAnswer_ms after
// the last answer's byte. A CSI with a private marker ("?", ">") is an
// answer cut off and is dropped, never handed on.
class TerminalReplyParser {
 public:
  static constexpr int64_t kKeyEscape_ms = 30;
  static constexpr int64_t kLateAnswer_ms = 2000;
  static constexpr int64_t kOverlongQuiet_ms = 100;
  static constexpr size_t kMostString = 4096;

  // Feeds one byte that came at `now_ms` (any steady clock); what belongs
  // to no answer is appended to `passed`. Without a time, the last one given.
  void feed(uint8_t byte, int64_t now_ms, std::string& passed);
  void feed(uint8_t byte, std::string& passed) { feed(byte, now_ms_, passed); }
  // When something held is next due to be handed on or dropped (tick then);
  // -1 when nothing is held.
  int64_t deadline() const;
  // Hands on or drops what is held, if its deadline has come by `now_ms`.
  void tick(int64_t now_ms, std::string& passed);
  // Hands on at once what is held of an unfinished Esc or CSI (the input is
  // over); an unfinished string is kept.
  void flush(std::string& passed);
  // A new query was sent at `now_ms`: the report starts afresh, a sequence
  // under way is kept, and answers are likely until its device attributes.
  void startQuery(int64_t now_ms) {
    report_ = TerminalReport();
    registersAnswered_ = 0;
    queryOpen_ = true;
    now_ms_ = now_ms;
    lastAnswer_ms_ = now_ms;
  }
  const TerminalReport& report() const { return report_; }
  bool ended() const { return report_.ended; }
  // An Esc or CSI is held, waiting for the rest.
  bool holding() const { return state_ == State::Escape || state_ == State::Csi || state_ == State::C2; }
  // Inside a string (OSC, APC, DCS, ...), waiting for its end.
  bool inString() const { return state_ == State::String || state_ == State::StringEscape; }
  // Answers are still coming at `now_ms`: one is under way, or a query's
  // have not all come and the last came less than kLateAnswer_ms ago.
  bool answersUnderWay(int64_t now_ms) const {
    return inString() || privateCsi() || (holding() && likely_) ||
           (queryOpen_ && now_ms - lastAnswer_ms_ < kLateAnswer_ms);
  }

 private:
  enum class State { Ground, C2, Escape, String, StringEscape, Csi };
  void ground(uint8_t byte, std::string& passed);
  void control(uint8_t c1);
  void finishString();
  void finishCsi(uint8_t final, std::string& passed);
  void startHolding(State state);
  void startString();
  void releaseCsi(std::string& passed);
  bool privateCsi() const;
  void answerByte() { lastAnswer_ms_ = now_ms_; }
  bool answerLikely() const;

  State state_ = State::Ground;
  char kind_ = 0;       // a string's introducer: ']' OSC, '_' APC, 'P' DCS, ...
  bool eightBit_ = false;  // the CSI came as the C1 byte (dropped if broken off)
  int utf8Left_ = 0;    // continuation bytes still due for a UTF-8 character
  int registersAnswered_ = 0;  // XTSMGRAPHICS answers for the colour registers so far
  std::string body_;    // a string's text or a CSI's parameters and intermediates
  size_t stringLength_ = 0;  // the string's bytes so far, kept or not
  TerminalReport report_;
  bool queryOpen_ = false;  // a query was sent and its device attributes have not come
  bool likely_ = false;     // the Esc, CSI or C2 held began while an answer was likely
  int64_t now_ms_ = 0;      // the time of the last byte or tick
  int64_t lastByte_ms_ = 0;   // the held string's last byte
  int64_t lastAnswer_ms_ = INT64_MIN / 2;  // the last byte taken as an answer's, or the query
};

// Convenience for tests: feeds each piece in turn; `passed` gets the rest.
TerminalReport parseTerminalReplies(std::initializer_list<std::string> pieces, std::string& passed);

}  // namespace posix
