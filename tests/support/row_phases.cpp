// Reads a capture of the picture (a PNG filling exactly the 4:3 picture
// area) and says, row by row, how many rotation steps on from the start
// picture's colours that row shows: "row steps" lines, or "row -" where no
// phase fits the row's pixels. For the end-to-end tests of the beam and of
// the terminal's pixel modes. With a TOLERANCE (0-255), a component may
// differ by that much (a terminal's own rounding), and a last line
// "off N" counts the pixels not at their row's phase (all of a row's
// without one).
//
// With COLUMNS and ROWS as well, the capture shows the picture in that many
// blocks (a terminal's half cells: ROWS is twice the cell rows), each the
// average of the pixels it covers or the colour of the one at its centre;
// then the lines are the blocks' rows and "off" counts blocks.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/capture_png.h"
#include "tools/record/record_loop.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: row_phases CAPTURE.png [TOLERANCE [COLUMNS ROWS]]\n");
    return 2;
  }
  const int tolerance = argc >= 3 ? std::atoi(argv[2]) : 0;
  const int cols = argc == 5 ? std::atoi(argv[3]) : 320, rows = argc == 5 ? std::atoi(argv[4]) : 200;
  if (cols < 1 || cols > 320 || rows < 1 || rows > 200) {
    std::fprintf(stderr, "row_phases: %d x %d blocks: at most 320 x 200\n", cols, rows);
    return 2;
  }
  auto near = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  int off = 0;
  Capture capture;
  if (!readCapture("row_phases", argv[1], capture)) return 1;
  const std::vector<uint8_t>& rgb = capture.rgb;
  const int w = capture.width, h = capture.height;

  const record::Loop loop = record::captureLoop(1);
  // Phase k: the DAC after k steps; colours[f] is after f + 1, the last the start.
  auto colourAt = [&](int k, uint8_t index) { return loop.colours[(k + record::kLoopSteps - 1) % record::kLoopSteps][index]; };
  // The pixels block i of n covers along an axis of `size`, and the one at its centre.
  auto first = [](int i, int n, int size) { return i * size / n; };
  auto last = [&](int i, int n, int size) { return std::max(first(i + 1, n, size), first(i, n, size) + 1); };
  auto centre = [](int i, int n, int size) { return (2 * i + 1) * size / (2 * n); };
  // A block at phase k: the average of its pixels, or its centre pixel.
  auto shows = [&](int k, int bx, int by, const uint8_t* p) {
    const int x0 = first(bx, cols, 320), x1 = last(bx, cols, 320);
    const int y0 = first(by, rows, 200), y1 = last(by, rows, 200);
    const auto& c = colourAt(k, loop.pixels[centre(by, rows, 200) * 320 + centre(bx, cols, 320)]);
    if (near(c[0], p[0]) && near(c[1], p[1]) && near(c[2], p[2])) return true;
    if (x1 - x0 == 1 && y1 - y0 == 1) return false;
    int sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int i = 0; i < 3; ++i) sum[i] += colourAt(k, loop.pixels[y * 320 + x])[i];
    const int n = (x1 - x0) * (y1 - y0);
    for (int i = 0; i < 3; ++i)
      if (!near((sum[i] + n / 2) / n, p[i])) return false;
    return true;
  };
  for (int y = 0; y < rows; ++y) {
    // The middle of the row as scaled, and of each block across it.
    const int cy = int((y + 0.5) * h / rows);
    int best = -1, bestScore = 0;
    for (int k = 0; k < record::kLoopSteps; ++k) {
      int score = 0;
      for (int x = 0; x < cols; ++x) {
        const int cx = int((x + 0.5) * w / cols);
        score += shows(k, x, y, &rgb[(size_t(cy) * w + cx) * 3]);
      }
      if (score > bestScore) {
        bestScore = score;
        best = k;
      } else if (score == bestScore) {
        best = -1;  // two phases fit as well: none is known
      }
    }
    // Fifteen blocks in sixteen at the phase, or the row's phase is not known.
    if (best >= 0 && bestScore * 16 >= cols * 15) {
      std::printf("%d %d\n", y, best);
      off += cols - bestScore;
    } else {
      std::printf("%d -\n", y);
      off += cols;
    }
  }
  if (argc >= 3) std::printf("off %d\n", off);
  return 0;
}
