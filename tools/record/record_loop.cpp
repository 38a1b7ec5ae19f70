/*
 * Turns the emulated screen into a looping GIF. captureLoop draws the picture once in the global
 * VGA memory, then rotates the palette and copies the DAC for each frame. The Loop it returns is a
 * copy, so writeLoopGif no longer depends on the VGA state: it scales and encodes the picture once
 * and adds one frame for each colour table.
 */
#include "tools/record/record_loop.h"

#include <cstring>

#include "machine/scanout.h"
#include "machine/vga.h"
#include "programs/palette.h"
#include "programs/rings.h"
#include "runtime/graphics.h"
#include "tools/record/gif_writer.h"

namespace record {

void drawStartPicture() {
  enterGraphicsHeadless();
  buildColourTable();
  uploadPalette();
  drawRings();
}

Loop captureLoop(int steps) {
  drawStartPicture();
  Loop loop;
  loop.pixels.assign(vga::screenMemory, vga::screenMemory + vga::kScreenBytes);
  // With steps 5 this gives 51 frames. A value that does not divide 255 would not close the loop:
  // 2 gives 127 frames and stops after 254 steps.
  loop.colours.resize(size_t(kLoopSteps / steps));
  for (auto& colours : loop.colours) {
    for (int step = 0; step < steps; ++step) rotatePalette();
    uint8_t wide[256][3];
    widenDac(vga::dacRgb, wide);
    static_assert(sizeof colours == sizeof wide);
    std::memcpy(colours.data(), wide, sizeof wide);
  }
  return loop;
}

int frameWidth(int scale) { return scale == 0 ? vga::kWidth : vga::kWidth * scale; }
int frameHeight(int scale) { return scale == 0 ? vga::kHeight : 240 * scale; }

// At scale 1, 240 frame rows share 200 source rows, so some repeat: rows 2 and 3 give 1000 / 480
// and 1400 / 480, both 2. The last row, 239, gives 199, so the result stays inside the picture.
int sourceRow(int y, int scale) {
  if (scale == 0) return y;
  // The row whose band of the frame contains the centre of row y.
  return int((int64_t(2 * y + 1) * vga::kHeight) / (2 * int64_t(frameHeight(scale))));
}

int sourceColumn(int x, int scale) { return scale == 0 ? x : x / scale; }

std::vector<uint8_t> scalePicture(const std::vector<uint8_t>& pixels, int scale) {
  const int w = frameWidth(scale), h = frameHeight(scale);
  std::vector<uint8_t> out(size_t(w) * size_t(h));
  std::vector<uint8_t> line(static_cast<size_t>(w));
  int lastRow = -1;
  for (int y = 0; y < h; ++y) {
    int row = sourceRow(y, scale);
    // Source rows never decrease as y grows, so remembering the last one is enough to widen each
    // row once.
    if (row != lastRow) {
      const uint8_t* src = pixels.data() + size_t(row) * vga::kWidth;
      for (int x = 0; x < w; ++x) line[size_t(x)] = src[sourceColumn(x, scale)];
      lastRow = row;
    }
    std::memcpy(out.data() + size_t(y) * size_t(w), line.data(), line.size());
  }
  return out;
}

bool writeLoopGif(const Loop& loop, const std::string& path, int scale, std::string& error) {
  GifWriter gif;
  return writeLoopGif(loop, path, scale, gif, error);
}

bool writeLoopGif(const Loop& loop, const std::string& path, int scale, GifWriter& gif, std::string& error) {
  const int w = frameWidth(scale), h = frameHeight(scale);
  // Refused paths are refused before the picture is encoded.
  if (!gif.open(path, w, h, error)) return false;
  // Only the colours change from frame to frame: the picture is encoded once.
  const std::vector<uint8_t> data = encodeImageData(scalePicture(loop.pixels, scale).data(), w, h, error);
  if (data.empty()) {
    error = "cannot encode the picture: " + error;
    // The encoder knows nothing of the writer, so the file is dropped here; a failing addFrame or
    // finish does that itself.
    gif.abandon();
    return false;
  }
  for (const auto& colours : loop.colours) {
    uint8_t table[256][3];
    std::memcpy(table, colours.data(), sizeof table);
    if (!gif.addFrame(data, table, kFrameDelay_cs, error)) return false;
  }
  return gif.finish(error);
}

}  // namespace record
