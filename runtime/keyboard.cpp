#include "runtime/keyboard.h"

#include <cstdint>

#include "host/host.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "runtime/program.h"
#include "runtime/stats.h"
#include "runtime/timing.h"

bool stringEquals(const KeyString& a, const KeyString& b) {
  if (a.length != b.length) return false;
  for (int i = 0; i < a.length; ++i)
    if (a.bytes[i] != b.bytes[i]) return false;
  return true;
}

KeyString keyStringFromCode(uint16_t code) {
  KeyString s;
  if (keys::isExtended(code)) {
    s.length = 2;
    s.bytes[0] = 0;
    s.bytes[1] = uint8_t(code >> 8);
  } else {
    s.length = 1;
    s.bytes[0] = uint8_t(code & 0xFF);
  }
  return s;
}

uint16_t readKey() {
  uint16_t code;
  while (!keybuf::take(code)) host::waitForKey(-1);
  return code;
}

void flushKeys() { keybuf::flush(); }

KeyString pollKey() {
  stats::countPass();
  if (stdinRedirected()) {
    publishDac();
    host::keyPolled();
    // This poll waits for input anyway, and whatever comes ends the loop.
    int b = host::waitInputByteOrKey();
    if (b == -1) endProgram();
    if (b >= 0) {
      KeyString s;
      s.length = 1;
      s.bytes[0] = uint8_t(b);
      return s;
    }
    return keyStringFromCode(readKey());
  }
  const int64_t due = keepPace();
  host::keyPolled();
  // The usual case costs one load: keys arrive from other threads.
  if (keybuf::count.load(std::memory_order_relaxed) == 0) return kEmptyString;
  // A key that came after this pass was due is the next passes' to see.
  if (due != INT64_MAX && !keybuf::arrivedBy(due)) return kEmptyString;
  return keyStringFromCode(readKey());
}
