#include "frontends/terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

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

void appendBig(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift & 0xFF));
}

void appendPngChunk(std::string& out, const char* type, const std::string& data) {
  appendBig(out, uint32_t(data.size()));
  const size_t at = out.size();
  out.append(type, 4).append(data);
  appendBig(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), uInt(out.size() - at))));
}

// Rows `top`..`top + rows` of the picture's compact indices, each row
// filtered by its left neighbour (PNG filter 1), compressed: the same under
// every DAC state.
std::string pixelData(const std::vector<uint8_t>& compact, int top, int rows, int level) {
  std::string filtered;
  filtered.reserve(size_t(rows) * (vga::kWidth + 1));
  for (int y = top; y < top + rows; ++y) {
    const uint8_t* row = &compact[size_t(y) * vga::kWidth];
    filtered.push_back(1);
    filtered.push_back(char(row[0]));
    for (int x = 1; x < vga::kWidth; ++x) filtered.push_back(char(uint8_t(row[x] - row[x - 1])));
  }
  uLongf packedSize = compressBound(uLong(filtered.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(filtered.data()),
            uLong(filtered.size()), level);
  packed.resize(packedSize);
  return packed;
}

// An indexed PNG's fixed bytes, the palette's entries aside.
constexpr size_t kPngOverhead = 8 + 25 + 12 + 12 + 12;

}  // namespace

// The picture's indices renumbered to the ones it uses, and its pixel data
// compressed fast, for the first frame, which waits on it: done once a
// picture, since only the palette differs from frame to frame.
void KittyPicture::compact(const uint8_t* indices) {
  std::array<int, 256> compactOf;
  compactOf.fill(-1);
  used_.clear();
  for (size_t i = 0; i < size_t(vga::kScreenBytes); ++i)
    if (compactOf[indices[i]] < 0) {
      compactOf[indices[i]] = int(used_.size());
      used_.push_back(indices[i]);
    }
  compact_.resize(vga::kScreenBytes);
  for (size_t i = 0; i < compact_.size(); ++i) compact_[i] = uint8_t(compactOf[indices[i]]);
  whole_ = pixelData(compact_, 0, vga::kHeight, kKittyFirstFrameLevel);
  strips_.clear();
}

// The rows cut into strips whose PNGs fit a chunk each, compressed hard:
// sent for each new frame, when the second comes.
void KittyPicture::cutStrips() {
  const size_t palette = used_.size() * 3;
  std::vector<std::pair<int, int>> pending{{0, vga::kHeight}};
  while (!pending.empty()) {
    const auto [top, rows] = pending.back();
    pending.pop_back();
    std::string data = pixelData(compact_, top, rows, 9);
    if ((kPngOverhead + palette + data.size() + 2) / 3 * 4 > kChunk && rows > 1) {
      pending.push_back({top + rows / 2, rows - rows / 2});
      pending.push_back({top, rows / 2});
      continue;
    }
    strips_.push_back({top, rows, std::move(data)});
  }
}

// A PNG of `rows` rows of pixel data `data`, its palette the used entries under `dac`.
std::string KittyPicture::png(const uint8_t dac[256][3], int rows, const std::string& data) const {
  std::string png("\x89PNG\r\n\x1a\n", 8), header, palette;
  appendBig(header, uint32_t(vga::kWidth));
  appendBig(header, uint32_t(rows));
  header.append("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, deflate, filtered, not interlaced
  appendPngChunk(png, "IHDR", header);
  for (uint8_t index : used_)
    for (int c = 0; c < 3; ++c) palette.push_back(char(widenComponent(dac[index][c])));
  appendPngChunk(png, "PLTE", palette);
  appendPngChunk(png, "IDAT", data);
  appendPngChunk(png, "IEND", "");
  return png;
}

// The picture under `dac` as an indexed PNG: sent as the image itself (the
// root frame, placed) in chunks, or as frame `frame` added to it in strips of
// one chunk each (kitty 0.26 will not show a frame again that came in
// several chunks), the later strips editing the frame with r=N. The pixel
// data is the same in every frame; only the palette is new.
void KittyPicture::appendFrame(const uint8_t dac[256][3], int frame, std::string& out) {
  if (frame > 1) {
    if (strips_.empty()) cutStrips();
    for (size_t i = 0; i < strips_.size(); ++i) {
      // Replaced, not blended; no answers.
      out.append("\x1b_Ga=f,X=1,i=").append(kImage);
      if (i > 0) out.append(",r=").append(std::to_string(frame));
      out.append(",f=100,q=2,x=0,y=").append(std::to_string(strips_[i].top)).append(";");
      out.append(base64(png(dac, strips_[i].rows, strips_[i].data))).append("\x1b\\");
    }
    return;
  }
  const std::string data = base64(png(dac, vga::kHeight, whole_));
  for (size_t at = 0; at < data.size(); at += kChunk) {
    out.append("\x1b_G");
    if (at == 0) {
      out.append("a=T,i=").append(kImage).append(",f=100,q=2,p=1,C=1,c=");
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
    compact(indices);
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
    appendFrame(dac, 1, out);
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
    appendFrame(dac, frame, out);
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
