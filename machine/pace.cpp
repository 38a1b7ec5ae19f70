#include "machine/pace.h"

namespace pace {

uint64_t loopPasses = 0;

}  // namespace pace
