/*
 * Keeps the screen's cursor and the caller's `shown` in step, since moves are relative. Rewriting
 * text leaves `shown` at the line's end; leftovers are erased from there before the cursor returns
 * to the editor's position.
 */
#include "runtime/line_view.h"

namespace console {

void moveWithinLine(const host::TextScreen& screen, size_t to, size_t& shown) {
  if (to == shown) return;
  screen.move(static_cast<int>(to) - static_cast<int>(shown));
  shown = to;
}

void showAfresh(const host::TextScreen& screen, const LineEditor& ed, std::string_view prompt, bool newRow,
                size_t& shown) {
  // On a new row the old `shown` no longer applies, so it restarts at 0 behind the prompt.
  if (newRow) {
    if (screen.column() != 0) screen.lineEnd();
    screen.write(prompt.data(), prompt.size());
    shown = 0;
  } else {
    moveWithinLine(screen, 0, shown);
  }
  screen.write(ed.line.data(), ed.line.size());
  shown = ed.line.size();
  screen.erase(1);  // whatever the old layout left after the line
  screen.setCursorShape(ed.insert ? host::CursorShape::Block : host::CursorShape::Underline);
  moveWithinLine(screen, ed.cursor, shown);
}

void showEdit(const host::TextScreen& screen, const LineEditor& ed, const EditEffect& effect, size_t& shown) {
  if (effect.redrawFrom != std::string::npos) {
    moveWithinLine(screen, effect.redrawFrom, shown);
    screen.write(ed.line.data() + effect.redrawFrom, ed.line.size() - effect.redrawFrom);
    shown = ed.line.size();
    // Deleting B from ABCD rewrites CD from position 1, leaves `shown` at 3 and blanks 4 - 3 = 1
    // cell. `shown` stays unadjusted, so the erase must not move the cursor.
    if (effect.oldLength > ed.line.size()) screen.erase(static_cast<int>(effect.oldLength - ed.line.size()));
  }
  if (effect.shapeChanged) screen.setCursorShape(ed.insert ? host::CursorShape::Block : host::CursorShape::Underline);
  if (effect.beep) screen.beep();
  moveWithinLine(screen, ed.cursor, shown);
}

}  // namespace console
