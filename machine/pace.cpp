#include "machine/pace.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pace {

uint64_t loopPasses = 0;

}  // namespace pace

bool parsePace(const char* text, double& factor) {
  if (!text || !*text || std::strcmp(text, "period") == 0) {
    factor = 1;
    return true;
  }
  if (std::strcmp(text, "unlimited") == 0) {
    factor = 0;
    return true;
  }
  // strtod would skip leading blanks; trailing ones are refused, so these are too.
  if (std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || !(v > 0)) return false;
  factor = v;
  return true;
}
