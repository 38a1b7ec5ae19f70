// The start picture and a few rotation steps, as the programs compute them,
// against their known sums: the ring geometry must round the same on every
// processor the build names (x86-64, and i386 with SSE arithmetic).
// `picture_check` prints the sums and exits 0 when they are the known ones.
#include <cstdint>
#include <cstdio>

#include "machine/vga.h"
#include "programs/palette.h"
#include "programs/rings.h"
#include "runtime/graphics.h"

namespace {

// FNV-1a, 64-bit.
uint64_t sum(const uint8_t* bytes, size_t n, uint64_t h = 14695981039346656037ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// The sums of the start picture (screen memory, DAC) and of the DAC 37 steps on.
constexpr uint64_t kScreen = 0x9c6b9642a00b4f2dull, kStart = 0x5ac0fb2f96565c15ull, kSteps = 0x5decf3267fb904f9ull;

}  // namespace

int main() {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  drawRings();
  const uint64_t screen = sum(vga::screenMemory, vga::kScreenBytes);
  const uint64_t start = sum(&vga::dacRgb[0][0], sizeof vga::dacRgb);
  for (int i = 0; i < 37; ++i) rotatePalette();
  const uint64_t steps = sum(&vga::dacRgb[0][0], sizeof vga::dacRgb);
  std::printf("screen %016llx, start %016llx, 37 steps on %016llx\n", (unsigned long long)screen,
              (unsigned long long)start, (unsigned long long)steps);
  return screen == kScreen && start == kStart && steps == kSteps ? 0 : 1;
}
