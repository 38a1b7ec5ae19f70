// The desktop's input beyond the seam.
#pragma once

namespace posix {

// Makes every key pushed into the key buffer wake a wait on redirected
// standard input, so that a window's keys are seen there too.
void startKeyEvents();

}  // namespace posix
