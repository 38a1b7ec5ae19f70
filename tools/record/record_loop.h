// One whole colour cycle of the ring picture, recorded headless: the picture
// the programs draw, and the DAC after every N of the 255 rotation steps that
// bring it back to where it started.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class GifWriter;

namespace record {

constexpr int kLoopSteps = 255;   // one step per entry of the cycle 1..255
constexpr int kFrameDelay_cs = 2; // 20 ms a frame
constexpr int kMaxScale = 8;

// Whether frames of `steps` rotation steps each still close the loop: N
// divides 255 and leaves more than one frame (1, 3, 5, 15, 17, 51 or 85).
constexpr bool validSteps(int steps) { return steps >= 1 && steps < kLoopSteps && kLoopSteps % steps == 0; }

struct Loop {
  std::vector<uint8_t> pixels;  // 320 x 200 colour indices
  // Frame f's colours: the DAC after (f + 1) x N steps, widened to 8 bits a
  // component. The last frame, after all 255, is the start table, and the
  // first follows it N steps on, as every frame follows the one before.
  std::vector<std::array<std::array<uint8_t, 3>, 256>> colours;
};

// Sets up the picture as the programs do and performs the 255 steps, keeping
// the DAC after every `steps` of them (validSteps(steps) must hold).
Loop captureLoop(int steps = 1);

// The programs' start, shown nowhere: the mode set, the colour table loaded
// and the rings drawn, as at the first key poll.
void drawStartPicture();

// Frame size for `scale`: 0 keeps the screen's 320 x 200 pixels; 1 to 8
// gives 320N x 240N, at the 4:3 shape of the VGA screen.
int frameWidth(int scale);
int frameHeight(int scale);

// The source row shown on frame row `y` (nearest row) and the source column
// on frame column `x`.
int sourceRow(int y, int scale);
int sourceColumn(int x, int scale);

// The 320 x 200 indices spread over a frame of the size above.
std::vector<uint8_t> scalePicture(const std::vector<uint8_t>& pixels, int scale);

// Writes the loop as an animated GIF at `path`, or on standard output for
// "-", one frame a colour table. On failure returns false, leaves nothing
// under `path` and says why in `error`. The second form writes through
// `gif`, which can then tell the size written.
bool writeLoopGif(const Loop& loop, const std::string& path, int scale, std::string& error);
bool writeLoopGif(const Loop& loop, const std::string& path, int scale, GifWriter& gif, std::string& error);

}  // namespace record
