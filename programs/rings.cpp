/*
 * Draws 186 bands of ten ellipses, each band in its own colour from 1 to 186, with radii growing
 * by a constant ratio. The centre row drifts from 92.25 to 90.4 as bandCounter falls.
 */
#include "programs/rings.h"

#include <bit>

#include "runtime/ellipse.h"

int16_t bandCounter;
int16_t ringColour;
int16_t ringStep;
float ringRadius;

namespace {
constexpr float kStartRadius = std::bit_cast<float>(kStartRadiusBits);
constexpr float kRadiusRatio = std::bit_cast<float>(kRadiusRatioBits);
constexpr float kCentreColumn = 162.0f;
constexpr float kRowDivisor = 100.0f;
constexpr float kRowOffset = 90.0f;
constexpr float kAspect = 0.5f;
static_assert(kRadiusRatio == 1.003f);
}  // namespace

void drawRings() {
  ringColour = 0;
  ringRadius = kStartRadius;
  for (bandCounter = 225; bandCounter >= 40; bandCounter--) {
    ringColour = ringColour + 1;
    if (ringColour == 256) ringColour = 1;
    // The inner loop leaves the radius one step past the last ring drawn; stepping back makes this
    // band start at that ring's size, up to rounding.
    ringRadius = ringRadius / kRadiusRatio;
    for (ringStep = 1; ringStep <= 10; ringStep++) {
      // The division and addition run in double and are rounded once to single.
      float centreRow = float(double(bandCounter) / double(kRowDivisor) + double(kRowOffset));
      drawEllipse(kCentreColumn, centreRow, ringRadius, kAspect, ringColour);
      ringRadius = ringRadius * kRadiusRatio;
    }
  }
}
