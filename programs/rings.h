// The ring picture: 186 groups of ten ellipses with geometrically growing
// radii, each group in its own colour index, drawn once.
#pragma once

#include <cstdint>

extern int16_t bandCounter;
extern int16_t ringColour;
extern int16_t ringStep;
extern float ringRadius;

// The constants of the picture, as single-precision bit patterns.
constexpr uint32_t kStartRadiusBits = 0x40000000;  // 2.0
constexpr uint32_t kRadiusRatioBits = 0x3F80624E;  // the single nearest 1.003

void drawRings();
