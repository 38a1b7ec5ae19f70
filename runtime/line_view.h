// Keeps a text screen showing the line editor's line as keys change it.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host.h"
#include "runtime/line_editor.h"

namespace console {

// Brings the screen up to date after `effect` from `ed.feed`: rewrites the
// changed part, blanks a tail that went away, shows the mode by the cursor's
// shape, beeps, and puts the cursor on the editor's. `shown` is where the
// screen's cursor stands, in characters from the start of the line; updated.
void showEdit(const host::TextScreen& screen, const LineEditor& ed, const EditEffect& effect, size_t& shown);

// Writes the whole line again and puts the cursor on the editor's: in place
// (the screen has a new layout), or, with `newRow`, after `prompt` at the
// start of a row of its own, as when the shell wrote over the screen.
void showAfresh(const host::TextScreen& screen, const LineEditor& ed, std::string_view prompt, bool newRow,
                size_t& shown);

// Moves the screen's cursor to position `to` of the line.
void moveWithinLine(const host::TextScreen& screen, size_t to, size_t& shown);

}  // namespace console
