// Rounding to the nearest integer, a tie going to the even neighbour, as
// every coordinate, radius and converted number is rounded here.
#pragma once

#include <cmath>

// Independent of the floating-point environment's rounding mode.
inline double roundHalfEven(double d) {
  double t = std::trunc(d);
  double frac = d - t;  // exact, as t lies within a factor of two of d or is 0
  if (std::fabs(frac) != 0.5) return std::round(d);
  return std::fmod(t, 2.0) == 0.0 ? t : t + (d > 0 ? 1.0 : -1.0);
}
