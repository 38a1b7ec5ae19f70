// The emulated screen through kitty's graphics protocol: the 320 x 200
// picture as one image placed over the cells of the 4:3 area (the terminal
// scales it by nearest pixel), with a frame for each DAC state shown: a
// state's frame is sent once, and chosen with a short command whenever the
// state comes again. Each frame is an indexed PNG: the pixel data is
// compressed once, and only the palette differs between frames. Pure:
// indices and DAC in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frontends/terminal/render.h"

namespace term {

// The image's number, the same as the query's (only ever one image).
constexpr int kKittyImage = 7241;
// The frames the terminal is given to hold: 256 of at most 250 KB (its
// pixels as RGBA), 62.5 MB, more than the 255 states the DAC cycles
// through. Beyond them the image is deleted and begun again.
constexpr int kKittyMostFrames = 256;
// New frames go out at most this fast (about 12 a second for WHIRL1's
// picture, then one for each new state the DAC comes to); a state not yet
// sent waits while the budget is spent, the frame shown staying as it was.
constexpr int64_t kKittyNewBytesPerSecond = 90 * 1024;
constexpr int64_t kKittyBurstBytes = 96 * 1024;

// The first frame's compression level: fast, since the picture waits on it
// (level 9 and the strips cut with it took 57 ms for WHIRL1's picture, level
// 6 takes 1.6 ms for 13 % more bytes); the later frames' strips are
// compressed at 9, once.
constexpr int kKittyFirstFrameLevel = 6;

// What deletes the image and frees all of its frames.
std::string kittyDeleteImage();

// `bytes` as base64 (RFC 4648, padded).
std::string base64(const std::string& bytes);

class KittyPicture {
 public:
  // Re-fits to a terminal of this size; the next frame clears the screen
  // and places the image again.
  void resize(int termCols, int termRows, int cellWidth, int cellHeight);
  const Fit& fit() const { return fit_; }
  // The terminal holds nothing of ours any more (a stop deleted it): every
  // frame is sent afresh.
  void forget();
  // Replaces `out` with the bytes of one frame at `now_us` (any steady
  // clock): a new state's frame, or the choice of one sent before; empty
  // when the state is the one shown or the new frames' budget is spent.
  void encode(const uint8_t* indices, const uint8_t dac[256][3], int64_t now_us, std::string& out);
  // Frames the terminal holds now.
  int frames() const { return int(frameOf_.size()); }

 private:
  using State = std::array<uint8_t, 768>;
  struct Strip {
    int top, rows;
    std::string data;  // compressed pixel data
  };
  void compact(const uint8_t* indices);
  void cutStrips();
  std::string png(const uint8_t dac[256][3], int rows, const std::string& data) const;
  void appendFrame(const uint8_t dac[256][3], int frame, std::string& out);

  Fit fit_;
  bool placed_ = false;  // the image is placed at fit_
  std::map<State, int> frameOf_;  // each state sent and its frame number (1: the root)
  int shown_ = 0;                 // the frame shown
  std::vector<uint8_t> indices_;  // the picture the frames show
  std::vector<uint8_t> used_;     // the indices the picture uses, in the PNGs' order
  std::vector<uint8_t> compact_;  // the picture in those, by position
  std::string whole_;             // the whole picture's pixel data
  std::vector<Strip> strips_;     // a new frame's strips; cut at the second frame
  // The new frames' budget in bytes, as it stood at `budgetAt_us_`, and the
  // last new frame's size, the next one's estimate.
  int64_t budget_ = kKittyBurstBytes, budgetAt_us_ = 0, lastFrameBytes_ = 0;
};

}  // namespace term
