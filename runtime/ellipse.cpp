/*
 * Draws an ellipse outline by walking one octant of a circle in integers and shrinking one
 * coordinate of each point by a 16-bit fixed-point factor. drawEllipse checks and rounds its
 * arguments, moves the graphics cursor and reduces the aspect to that factor and a shape. Shape
 * and need for clipping then pick the instance of walk, which mirrors each step into eight pixels.
 * Viewport, origin and foreground come from the shared graphics state, so the graphics mode must
 * be set first.
 */
#include "runtime/ellipse.h"

#include "machine/vga.h"
#include "runtime/graphics.h"
#include "runtime/program.h"
#include "runtime/rounding.h"

namespace {

// A value rounded to a 16-bit signed integer, or the Overflow report.
int16_t toInt16(double v, uint16_t site) {
  double r = roundHalfEven(v);
  // Written as a negated range test so that a NaN, which fails both comparisons, is reported too
  // instead of reaching the cast.
  if (!(r >= -32768.0 && r <= 32767.0)) reportRuntimeError(kErrorOverflow, site);
  return int16_t(r);
}

// s(v) = floor((v * F + 32768) / 65536).
inline int scaled(int v, int64_t f) {
  // Adding half of 65536 rounds halves up: v = 5 and f = 32768 give 196608, hence 3.
  int64_t n = int64_t(v) * f + 32768;
  return int(n >= 0 ? n / 65536 : -((-n + 65535) / 65536));
}

enum class Shape { HorizontalLong, VerticalLong, Circle };

template <bool kClip>
inline void plot(int x, int y, uint8_t colour) {
  if (kClip) {
    const GraphicsState& g = graphics;
    if (x < g.viewLeft || x > g.viewRight || y < g.viewTop || y > g.viewBottom) return;
  }
  vga::screenMemory[y * vga::kWidth + x] = colour;
}

// The midpoint walk over one octant, plotting the eight symmetric points.
template <bool kClip, Shape kShape>
void walk(int cx, int cy, int radius, int64_t f, uint8_t colour) {
  int x = 0, y = radius, d = 1 - radius;
  for (;;) {
    int a, b, c, e;  // offsets: (±a, ±b) and (±c, ±e)
    if (kShape == Shape::HorizontalLong) {
      a = y; b = scaled(x, f); c = x; e = scaled(y, f);
    } else if (kShape == Shape::VerticalLong) {
      a = scaled(y, f); b = x; c = scaled(x, f); e = y;
    } else {
      a = y; b = x; c = x; e = y;
    }
    plot<kClip>(cx + a, cy + b, colour);
    plot<kClip>(cx - a, cy + b, colour);
    plot<kClip>(cx + a, cy - b, colour);
    plot<kClip>(cx - a, cy - b, colour);
    plot<kClip>(cx + c, cy + e, colour);
    plot<kClip>(cx - c, cy + e, colour);
    plot<kClip>(cx + c, cy - e, colour);
    plot<kClip>(cx - c, cy - e, colour);
    if (x >= y) return;
    // Both updates of d need x and y from before their step, so each comes ahead of its change.
    // Radius 2 visits (0, 2), (1, 2) and (2, 1).
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

template <Shape kShape>
void walkClipped(bool inside, int cx, int cy, int radius, int64_t f, uint8_t colour) {
  if (inside)
    walk<false, kShape>(cx, cy, radius, f, colour);
  else
    walk<true, kShape>(cx, cy, radius, f, colour);
}

}  // namespace

void (*drawEllipseObserver)(float, float, float, float, int16_t) = nullptr;

void drawEllipse(float centreColumn, float centreRow, float radius, float aspect, int16_t colour) {
  if (drawEllipseObserver) drawEllipseObserver(centreColumn, centreRow, radius, aspect, colour);
  if (vga::videoMode != vga::kGraphicsMode) reportRuntimeError(kErrorIllegalFunctionCall, 0x0021);
  vga::screenChanged = true;
  GraphicsState& g = graphics;

  int16_t column = toInt16(centreColumn, 0x0023);
  int16_t row = toInt16(centreRow, 0x0023);
  int cxWide = int(column) + g.originX, cyWide = int(row) + g.originY;
  if (cxWide < -32768 || cxWide > 32767 || cyWide < -32768 || cyWide > 32767)
    reportRuntimeError(kErrorOverflow, 0x0023);
  g.cursorX = int16_t(cxWide);
  g.cursorY = int16_t(cyWide);

  if (colour < -1) reportRuntimeError(kErrorIllegalFunctionCall, 0x0027);
  uint8_t ink = uint8_t(colour == -1 ? g.foreground : colour);

  if (radius < 0.0f) reportRuntimeError(kErrorIllegalFunctionCall, 0x002B);
  int r = toInt16(radius, 0x002B);

  // Aspects of zero, below zero or not a number draw a flat line.
  double ratio = aspect > 1.0f ? 1.0 / double(aspect) : aspect > 0.0f ? double(aspect) : 0.0;
  // The factor never exceeds 65536, so the radius is always the longer semi-axis: aspect 2 with
  // radius 100 gives f = 32768 and a half width of 50. An aspect that rounds to 65536 counts as a
  // circle.
  int64_t f = int64_t(roundHalfEven(ratio * 65536.0));
  Shape shape = f == 65536 ? Shape::Circle : aspect > 1.0f ? Shape::VerticalLong : Shape::HorizontalLong;

  int halfWidth = shape == Shape::VerticalLong ? scaled(r, f) : r;
  int halfHeight = shape == Shape::HorizontalLong ? scaled(r, f) : r;
  // No plotted offset exceeds these half extents, so a figure that fits the viewport can skip the
  // test on each pixel.
  bool inside = cxWide - halfWidth >= g.viewLeft && cxWide + halfWidth <= g.viewRight &&
                cyWide - halfHeight >= g.viewTop && cyWide + halfHeight <= g.viewBottom;
  switch (shape) {
    case Shape::HorizontalLong: walkClipped<Shape::HorizontalLong>(inside, cxWide, cyWide, r, f, ink); break;
    case Shape::VerticalLong: walkClipped<Shape::VerticalLong>(inside, cxWide, cyWide, r, f, ink); break;
    case Shape::Circle: walkClipped<Shape::Circle>(inside, cxWide, cyWide, r, f, ink); break;
  }
}
