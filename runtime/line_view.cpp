#include "runtime/line_view.h"

namespace console {

void moveWithinLine(const host::TextScreen& screen, size_t to, size_t& shown) {
  screen.move(static_cast<int>(to) - static_cast<int>(shown));
  shown = to;
}

void showEdit(const host::TextScreen& screen, const LineEditor& ed, const EditEffect& effect, size_t& shown) {
  if (effect.redrawFrom != std::string::npos) {
    moveWithinLine(screen, effect.redrawFrom, shown);
    screen.write(ed.line.data() + effect.redrawFrom, ed.line.size() - effect.redrawFrom);
    shown = ed.line.size();
    if (effect.oldLength > ed.line.size()) screen.erase(static_cast<int>(effect.oldLength - ed.line.size()));
  }
  if (effect.shapeChanged) screen.setCursorShape(ed.insert ? host::CursorShape::Block : host::CursorShape::Underline);
  if (effect.beep) screen.beep();
  moveWithinLine(screen, ed.cursor, shown);
}

}  // namespace console
