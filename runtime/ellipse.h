// The outline of an axis-aligned ellipse in one colour index, drawn into the
// emulated screen with the graphics state's clipping.
#pragma once

#include <cstdint>

// The aspect is the vertical semi-axis over the horizontal one. Colour -1 is
// the foreground colour. Leaves the graphics cursor at the rounded centre.
// Fails with "Illegal function call" outside the graphics mode, for a colour
// below -1 or a negative radius, and with "Overflow" for values beyond 16 bits.
void drawEllipse(float centreColumn, float centreRow, float radius, float aspect, int16_t colour);

// Test and measurement hook: when set, sees every call before it is drawn.
extern void (*drawEllipseObserver)(float centreColumn, float centreRow, float radius, float aspect,
                                   int16_t colour);
