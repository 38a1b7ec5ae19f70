// Reads a capture of the picture (a PNG filling exactly the 4:3 picture
// area) and says, row by row, how many rotation steps on from the start
// picture's colours that row shows: "row steps" lines, or "row -" where no
// phase fits the row's pixels. For the end-to-end tests of the beam and of
// the terminal's pixel modes. With a TOLERANCE (0-255), a component may
// differ by that much (a terminal's own rounding), and a last line
// "off N" counts the pixels not at their row's phase (all of a row's
// without one).

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/capture_png.h"
#include "tools/record/record_loop.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: row_phases CAPTURE.png [TOLERANCE]\n");
    return 2;
  }
  const int tolerance = argc == 3 ? std::atoi(argv[2]) : 0;
  auto near = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  int off = 0;
  Capture capture;
  if (!readCapture("row_phases", argv[1], capture)) return 1;
  const std::vector<uint8_t>& rgb = capture.rgb;
  const int w = capture.width, h = capture.height;

  const record::Loop loop = record::captureLoop(1);
  // Phase k: the DAC after k steps; colours[f] is after f + 1, the last the start.
  auto colourAt = [&](int k, uint8_t index) { return loop.colours[(k + record::kLoopSteps - 1) % record::kLoopSteps][index]; };
  for (int y = 0; y < 200; ++y) {
    // The middle of the row as scaled, and of each pixel across it.
    const int cy = int((y + 0.5) * h / 200);
    int best = -1, bestScore = 0;
    for (int k = 0; k < record::kLoopSteps; ++k) {
      int score = 0;
      for (int x = 0; x < 320; ++x) {
        const int cx = int((x + 0.5) * w / 320);
        const uint8_t* p = &rgb[(size_t(cy) * w + cx) * 3];
        const auto& c = colourAt(k, loop.pixels[y * 320 + x]);
        score += near(c[0], p[0]) && near(c[1], p[1]) && near(c[2], p[2]);
      }
      if (score > bestScore) {
        bestScore = score;
        best = k;
      } else if (score == bestScore) {
        best = -1;  // two phases fit as well: none is known
      }
    }
    if (best >= 0 && bestScore >= 300) {
      std::printf("%d %d\n", y, best);
      off += 320 - bestScore;
    } else {
      std::printf("%d -\n", y);
      off += 320;
    }
  }
  if (argc == 3) std::printf("off %d\n", off);
  return 0;
}
