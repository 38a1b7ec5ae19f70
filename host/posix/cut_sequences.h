// Where a frame cut short left the terminal's parse, and what ends it.
// Pure: bytes in, bytes out.
#pragma once

#include <cstddef>
#include <string>

namespace posix {

// What ends a frame cut after its first `at` bytes: nothing where the cut
// fell between sequences and characters; inside a string (OSC, DCS, APC)
// its ST; inside a CSI or a UTF-8 character the frame's own bytes up to its
// end (at most kMostCutEnd, else a CSI's "m"): rxvt-unicode 9.30 takes no
// ESC as the end of a CSI, and showed nothing more once one was so ended.
constexpr size_t kMostCutEnd = 64;
std::string endOfCut(const std::string& frame, size_t at);

}  // namespace posix
