// Key sequences for the editor's tests, written as typed text and key codes
// in order: keys("12", keys::kLeft, "9").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/keycodes.h"
#include "runtime/line_editor.h"

namespace key_sequence {

inline void append(std::vector<uint16_t>& v, const std::string& text) {
  for (unsigned char c : text) v.push_back(keys::charKey(c));
}
inline void append(std::vector<uint16_t>& v, const char* text) { append(v, std::string(text)); }
inline void append(std::vector<uint16_t>& v, int key) { v.push_back(static_cast<uint16_t>(key)); }

template <class... Items>
std::vector<uint16_t> keys(Items... items) {
  std::vector<uint16_t> v;
  (append(v, items), ...);
  return v;
}

}  // namespace key_sequence
