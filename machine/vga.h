// Emulated VGA adapter in mode 13h: screen memory, the DAC behind its ports,
// and the video mode. The graphics library's state (viewport, colours,
// cursor) is the runtime's, not the adapter's: runtime/graphics.h.
//
// DAC register reference:
//   3C8h  write  PEL write index: selects the entry the data port writes next
//   3C7h  write  PEL read index:  selects the entry the data port reads next
//   3C9h  r/w    PEL data: red, green, blue in turn, 6 bits each; after the
//                third component the index advances to the next entry
//   3C8h  read   returns the current write index
//   3C7h  read   DAC state: 3 after a read index was set, 0 after a write index
// Writes keep only the low 6 bits; reads return them with the two high bits 0.
#pragma once

#include <cstdint>

namespace vga {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kScreenBytes = kWidth * kHeight;

constexpr uint16_t kPortDacReadIndex = 0x3C7;
constexpr uint16_t kPortDacWriteIndex = 0x3C8;
constexpr uint16_t kPortDacData = 0x3C9;

// Screen memory of mode 13h: pixel (x, y) is byte 320 * y + x.
extern uint8_t screenMemory[kScreenBytes];
// Set by whatever writes screen memory, cleared when the machine publishes
// it (machine/timeline.h).
extern bool screenChanged;

// The DAC's 256 entries of red, green, blue (6 bits each) and its index
// registers. Separate objects so that stores to one never look like stores
// to another.
extern uint8_t dacRgb[256][3];
extern uint8_t dacWriteIndex;
extern uint8_t dacWritePhase;
extern uint8_t dacReadIndex;
extern uint8_t dacReadPhase;
extern uint8_t dacState;

// How often each DAC port has been used: the stand-in PC's time is counted
// from these (machine/pace.h), and tests check the protocol by them. The
// compiler folds a loop's increments into one addition.
struct DacPortCounts {
  uint64_t writeIndex, readIndex, dataWrites, dataReads;
  uint64_t registerReads;  // 3C7h (the state) and 3C8h (the write index) read back
};
extern DacPortCounts dacPortCounts;

// Byte output to an I/O port. Inline so that, with the port a constant, the
// protocol folds down to plain stores.
inline void outPort(uint16_t port, uint8_t value) {
  switch (port) {
    case kPortDacWriteIndex:
      dacWriteIndex = value;
      dacWritePhase = 0;
      dacState = 0;
      ++dacPortCounts.writeIndex;
      break;
    case kPortDacReadIndex:
      dacReadIndex = value;
      dacReadPhase = 0;
      dacState = 3;
      ++dacPortCounts.readIndex;
      break;
    case kPortDacData:
      ++dacPortCounts.dataWrites;
      dacRgb[dacWriteIndex][dacWritePhase] = value & 0x3F;
      if (++dacWritePhase == 3) {
        dacWritePhase = 0;
        ++dacWriteIndex;
      }
      break;
    default:
      break;
  }
}

// Byte input from an I/O port; unknown ports float high, as on the bus.
inline uint8_t inPort(uint16_t port) {
  switch (port) {
    case kPortDacData: {
      ++dacPortCounts.dataReads;
      uint8_t value = dacRgb[dacReadIndex][dacReadPhase];
      if (++dacReadPhase == 3) {
        dacReadPhase = 0;
        ++dacReadIndex;
      }
      return value;
    }
    case kPortDacWriteIndex:
      ++dacPortCounts.registerReads;
      return dacWriteIndex;
    case kPortDacReadIndex:
      ++dacPortCounts.registerReads;
      return dacState;
    default:
      return 0xFF;
  }
}

// One whole entry through the ports in a single block: the index to 3C8h,
// then red, green and blue to 3C9h, with exactly the registers, entry and
// counts that those four outPort calls leave. `entry` is 0..255; as a plain
// number (not the 8-bit index register) a loop of calls can be vectorised.
inline void outDacEntry(int entry, uint8_t red, uint8_t green, uint8_t blue) {
  dacPortCounts.writeIndex += 1;
  dacPortCounts.dataWrites += 3;
  dacRgb[entry][0] = red & 0x3F;
  dacRgb[entry][1] = green & 0x3F;
  dacRgb[entry][2] = blue & 0x3F;
  dacWriteIndex = uint8_t(entry + 1);
  dacWritePhase = 0;
  dacState = 0;
}

// The read counterpart: the index to 3C7h, then three inputs from 3C9h.
inline void inDacEntry(int entry, uint8_t& red, uint8_t& green, uint8_t& blue) {
  dacPortCounts.readIndex += 1;
  dacPortCounts.dataReads += 3;
  red = dacRgb[entry][0];
  green = dacRgb[entry][1];
  blue = dacRgb[entry][2];
  dacReadIndex = uint8_t(entry + 1);
  dacReadPhase = 0;
  dacState = 3;
}

// Video modes: the text mode found at start, and 13h once set.
constexpr int16_t kTextMode = 3;
constexpr int16_t kGraphicsMode = 13;

extern int16_t videoMode;

// Power-on state: text mode, DAC and screen memory cleared.
void reset();

// The built-in palette that a mode set loads in one block (entry 0 is black).
void loadDefaultPalette();

// The adapter switched to mode 13h: every pixel 0, the default palette
// loaded. Nothing is shown; the display services add that.
void enterMode13();

}  // namespace vga
