// Browser key presses as keyboard-BIOS key codes, so that the page feeds the
// programs the same keys as the terminal and the window do.
#pragma once

#include <cstdint>
#include <string_view>

// `key` is a DOM KeyboardEvent's key ("a", "Enter", "ArrowLeft", "F1", ...);
// `modifiers` are keys::Modifier bits, Alt and Ctrl left out by the page when
// AltGr is held. False for what the PC's keyboard buffer would not see: a
// modifier alone, a lock key, a dead key, a key the PC does not have.
bool biosKeyFromDom(std::string_view key, unsigned modifiers, uint16_t& code);
