#include "frontends/terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "machine/scanout.h"
#include "machine/vga.h"

namespace term {

namespace {

// Base64 a command at most: the protocol's limit for one chunk.
constexpr size_t kChunk = 4096;

const std::string kImage = std::to_string(kKittyImage);

}  // namespace

std::string kittyDeleteImage() { return "\x1b_Ga=d,d=I,i=" + kImage + ",q=2\x1b\\"; }

std::string base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kDigits[v >> shift & 63]);
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out.push_back(kDigits[v >> 18 & 63]);
    out.push_back(kDigits[v >> 12 & 63]);
    out.push_back(i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=');
    out.push_back('=');
  }
  return out;
}

void KittyPicture::resize(int termCols, int termRows, int cellWidth, int cellHeight) {
  // The terminal scales the image: any number of cells will do.
  fit_ = fitPicture(termCols, termRows, cellWidth, cellHeight, termCols, termRows);
  placed_ = false;
}

void KittyPicture::forget() {
  frameOf_.clear();
  shown_ = 0;
  placed_ = false;
}

namespace {

std::string compressed(const uint8_t* bytes, size_t size) {
  uLongf packedSize = compressBound(uLong(size));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, bytes, uLong(size), 6);
  packed.resize(packedSize);
  return packed;
}

// Rows `top`..`top + rows` of a frame's RGB, in as many commands as keep
// each one chunk: kitty 0.26 will not show a frame again that came in
// several chunks. `start` begins the first command ("a=f,..." making the
// frame); the rest edit it (`edit`, "a=f,r=N,...").
void appendStrips(const uint8_t* rgb, int top, int rows, std::string& start, const std::string& edit,
                  std::string& out) {
  const size_t row = size_t(vga::kWidth) * 3;
  const std::string data = base64(compressed(rgb + size_t(top) * row, size_t(rows) * row));
  if (data.size() > kChunk && rows > 1) {
    appendStrips(rgb, top, rows / 2, start, edit, out);
    appendStrips(rgb, top + rows / 2, rows - rows / 2, start, edit, out);
    return;
  }
  out.append("\x1b_G").append(start.empty() ? edit : start);
  start.clear();
  out.append(",x=0,y=").append(std::to_string(top)).append(",s=320,v=").append(std::to_string(rows));
  out.append(";").append(data).append("\x1b\\");
}

}  // namespace

// The picture under `dac` as RGB, compressed: sent as the image itself (the
// root frame, placed) in chunks, or as frame `frame` added to it in strips.
void KittyPicture::appendFrame(const uint8_t* indices, const uint8_t dac[256][3], int frame, std::string& out) {
  uint8_t lookup[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) lookup[i][c] = widenComponent(dac[i][c]);
  rgb_.resize(size_t(vga::kScreenBytes) * 3);
  for (size_t i = 0; i < size_t(vga::kScreenBytes); ++i) std::memcpy(&rgb_[3 * i], lookup[indices[i]], 3);
  if (frame > 1) {
    // Replaced, not blended; no answers.
    std::string start = "a=f,X=1,i=" + kImage + ",f=24,o=z,q=2";
    const std::string edit = "a=f,X=1,i=" + kImage + ",r=" + std::to_string(frame) + ",f=24,o=z,q=2";
    appendStrips(rgb_.data(), 0, vga::kHeight, start, edit, out);
    return;
  }
  const std::string data = base64(compressed(rgb_.data(), rgb_.size()));
  for (size_t at = 0; at < data.size(); at += kChunk) {
    out.append("\x1b_G");
    if (at == 0) {
      out.append("a=T,i=").append(kImage).append(",f=24,s=320,v=200,o=z,q=2,p=1,C=1,c=");
      out.append(std::to_string(fit_.cols)).append(",r=").append(std::to_string(fit_.rows)).append(",");
    }
    out.append(at + kChunk < data.size() ? "m=1;" : "m=0;");
    out.append(data, at, kChunk);
    out.append("\x1b\\");
  }
}

void KittyPicture::encode(const uint8_t* indices, const uint8_t dac[256][3], int64_t now_us, std::string& out) {
  out.clear();
  if (now_us > budgetAt_us_) {
    budget_ = std::min(kKittyBurstBytes, budget_ + (now_us - budgetAt_us_) * kKittyNewBytesPerSecond / 1000000);
    budgetAt_us_ = now_us;
  }
  if (fit_.cols == 0) resize(80, 24, 1, 2);
  State state;
  std::memcpy(state.data(), dac, state.size());
  const bool newPicture = indices_.empty() || std::memcmp(indices_.data(), indices, vga::kScreenBytes) != 0;
  if (newPicture || (!frameOf_.count(state) && int(frameOf_.size()) >= kKittyMostFrames)) {
    // Frames of another picture, or too many: begun again.
    if (!frameOf_.empty()) out.append(kittyDeleteImage());
    frameOf_.clear();
    shown_ = 0;
    placed_ = false;
    indices_.assign(indices, indices + vga::kScreenBytes);
  }
  if (!placed_) {
    // The margins black, as a VGA's border, line by line: kitty frees an
    // image whose placements a whole-screen erase takes. Then the cursor
    // where the image goes.
    out.append("\x1b[0;48;5;16m");
    for (int row = 1; row <= fit_.termRows; ++row) out.append("\x1b[").append(std::to_string(row)).append(";1H\x1b[2K");
    out.append("\x1b[0m\x1b[")
        .append(std::to_string(fit_.top + 1))
        .append(";")
        .append(std::to_string(fit_.left + 1))
        .append("H");
  }
  if (frameOf_.empty()) {
    const size_t before = out.size();
    appendFrame(indices, dac, 1, out);
    budget_ -= int64_t(out.size() - before);
    // Frames are chosen by the program, never run by the terminal.
    out.append("\x1b_Ga=a,i=").append(kImage).append(",s=1,q=2\x1b\\");
    frameOf_[state] = 1;
    shown_ = 1;
    placed_ = true;
    return;
  }
  if (!placed_) {
    out.append("\x1b_Ga=p,i=").append(kImage).append(",p=1,C=1,q=2,c=").append(std::to_string(fit_.cols));
    out.append(",r=").append(std::to_string(fit_.rows)).append("\x1b\\");
    placed_ = true;
  }
  auto known = frameOf_.find(state);
  int frame;
  if (known == frameOf_.end()) {
    // The frame shown stays a little longer (a frame larger than the burst
    // waits for a full budget).
    if (budget_ < std::min(lastFrameBytes_, kKittyBurstBytes)) return;
    frame = int(frameOf_.size()) + 1;
    const size_t before = out.size();
    appendFrame(indices, dac, frame, out);
    lastFrameBytes_ = int64_t(out.size() - before);
    budget_ -= lastFrameBytes_;
    frameOf_[state] = frame;
  } else {
    frame = known->second;
    if (frame == shown_) return;
  }
  out.append("\x1b_Ga=a,i=").append(kImage).append(",c=").append(std::to_string(frame)).append(",q=2\x1b\\");
  shown_ = frame;
}

}  // namespace term
