// The key services the programs use: the main loop's key poll, which answers
// with a length-counted string, and the waiting key read of the console.
#pragma once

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

// The string a key code gives: character keys their character, extended keys
// (character 00h or E0h) 00h and the scan code.
KeyString keyStringFromCode(uint16_t code);

// Waits for a key in the buffer and takes it.
uint16_t readKey();
// Empties the key buffer.
void flushKeys();
