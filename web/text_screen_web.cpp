// The console's text screen in the browser: the page's 80 x 25 grid (40 x 25
// on a narrow portrait screen), which keeps the cursor and draws the cells
// (index.html, Module.whirl.text).
#include <emscripten.h>

#include <string>

#include "host/host.h"
#include "machine/codepage.h"

EM_JS(int, web_text_columns, (), { return Module.whirl.text.cols; });
EM_JS(int, web_text_column, (), { return Module.whirl.text.col; });
EM_JS(void, web_text_write, (const char* utf8, int n), { Module.whirl.text.writeText(UTF8ToString(utf8, n)); });
EM_JS(void, web_text_line_end, (), { Module.whirl.text.lineEnd(); });
EM_JS(void, web_text_move, (int cells), { Module.whirl.text.move(cells); });
EM_JS(void, web_text_erase, (int cells), { Module.whirl.text.eraseCells(cells); });
EM_JS(void, web_text_beep, (), { Module.whirl.text.beep(); });
EM_JS(void, web_text_cursor, (int block), { Module.whirl.text.setCursor(block ? "block" : "underline"); });

namespace {

using host::CursorShape;
using host::TextScreen;

int columns() { return web_text_columns(); }
int column() { return web_text_column(); }

void write(const char* cp437, size_t n) {
  std::string utf8;
  appendCp437AsUtf8(utf8, cp437, n, true);
  web_text_write(utf8.data(), static_cast<int>(utf8.size()));
}

void lineEnd() { web_text_line_end(); }
void move(int cells) { web_text_move(cells); }
void erase(int cells) { web_text_erase(cells); }
void beep() { web_text_beep(); }
void setCursorShape(CursorShape shape) { web_text_cursor(shape == CursorShape::Block); }
void flush() {}  // the page redraws the grid once per animation frame

host::ScreenChange unchanged() { return host::ScreenChange::None; }

constexpr TextScreen kPage{true, columns, column, write, lineEnd, move, erase, beep, setCursorShape, flush, unchanged};

}  // namespace

namespace host {

void titleTerminal(const char*) {}

const TextScreen& textScreen() { return kPage; }

}  // namespace host
