// The keyboard as the BIOS keeps it: a buffer of 16-bit key codes (scan code
// in the high byte, character in the low byte), filled by whatever front-end
// or terminal delivers keys, and the key poll of the main loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// A length-counted byte string of up to two bytes: the result of pollKey.
struct KeyString {
  uint8_t length = 0;
  uint8_t bytes[2] = {0, 0};
};

constexpr KeyString kEmptyString{};

// True when both strings hold the same bytes.
bool stringEquals(const KeyString& a, const KeyString& b);

// Without waiting (unless standard input is redirected): the empty string
// when no key is waiting, else the next key as one or two bytes.
KeyString pollKey();

// BIOS-style services over the key buffer.
void pushKey(uint16_t code);  // from any thread; dropped when the buffer is full
// As pushKey, but waits for room: for a terminal, where a paste arrives at
// once and the sender, not a typist, would outrun the buffer.
void pushKeyWaiting(uint16_t code);
bool keyWaiting();            // function 01h: a key is in the buffer
uint16_t readKey();           // function 00h: waits for and removes a key
bool readKeyFor(uint16_t& code, int timeout_ms);  // as readKey, gives up after the timeout
void flushKeys();             // empties the buffer

// The string a key code gives: character keys their character, extended keys
// (character 00h or E0h) 00h and the scan code.
KeyString keyStringFromCode(uint16_t code);

// Byte input from a redirected standard input, with one byte of push-back.
// Returns -1 at the end of the input.
int readInputByte();
void unreadInputByte(int byte);

namespace keyboard_detail {
extern std::atomic<uint32_t> keyCount;
extern uint64_t pollCount;  // key polls so far: the main loop's passes
extern std::chrono::steady_clock::time_point firstPoll;
}
