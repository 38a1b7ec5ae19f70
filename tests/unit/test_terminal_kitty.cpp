// The kitty picture: a frame a DAC state, each sent once as indexed PNGs in
// commands of one chunk each, and decoding to the picture under that state;
// a state seen before only chosen; the frames bounded.
#include "frontends/terminal/kitty.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

std::string unbase64(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || !at || !*at) break;
    bits = bits << 6 | uint32_t(at - digits);
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(char(bits >> count & 0xFF));
    }
  }
  return out;
}

// An 8-bit indexed PNG (each row filtered by none or by its left neighbour)
// as RGB, appended to `rgb`; its rows, or -1 where it does not decode.
int appendPngRgb(const std::string& png, std::vector<uint8_t>& rgb) {
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return -1;
  std::string palette, data;
  int width = 0, rows = 0;
  for (size_t at = 8; at + 12 <= png.size();) {
    const auto big = [&](size_t i) {
      return uint32_t(uint8_t(png[i])) << 24 | uint32_t(uint8_t(png[i + 1])) << 16 | uint32_t(uint8_t(png[i + 2])) << 8 |
             uint8_t(png[i + 3]);
    };
    const size_t size = big(at);
    const std::string type = png.substr(at + 4, 4), body = png.substr(at + 8, size);
    if (crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(size + 4)) != big(at + 8 + size)) return -1;
    if (type == "IHDR") {
      width = int(big(at + 8));
      rows = int(big(at + 12));
      if (body.substr(8, 5) != std::string("\x08\x03\x00\x00\x00", 5)) return -1;
    }
    if (type == "PLTE") palette = body;
    if (type == "IDAT") data += body;
    at += 12 + size;
  }
  std::vector<uint8_t> filtered(size_t(rows) * size_t(width + 1));
  uLongf size = uLongf(filtered.size());
  if (width != 320 ||
      uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())) != Z_OK ||
      size != filtered.size())
    return -1;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = &filtered[size_t(y) * size_t(width + 1)];
    if (row[0] > 1) return -1;
    uint8_t index = 0;
    for (int x = 0; x < width; ++x) {
      index = uint8_t(row[1 + x] + (row[0] == 1 ? index : 0));
      if (size_t(index) * 3 + 3 > palette.size()) return -1;
      for (int c = 0; c < 3; ++c) rgb.push_back(uint8_t(palette[size_t(index) * 3 + size_t(c)]));
    }
  }
  return rows;
}

// How many of `rgb`'s components differ from `indices` under `dac`.
int wrongComponents(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& indices, const uint8_t dac[256][3]) {
  if (rgb.size() != indices.size() * 3) return -1;
  int wrong = 0;
  for (size_t i = 0; i < indices.size(); ++i)
    for (int c = 0; c < 3; ++c) wrong += rgb[3 * i + size_t(c)] != widenComponent(dac[indices[i]][c]);
  return wrong;
}

struct Command {
  std::string keys, payload;
};

// The graphics commands in `bytes`, in order.
std::vector<Command> commands(const std::string& bytes) {
  std::vector<Command> out;
  for (size_t at = bytes.find("\x1b_G"); at != std::string::npos; at = bytes.find("\x1b_G", at)) {
    const size_t end = bytes.find("\x1b\\", at);
    const std::string body = bytes.substr(at + 3, end - at - 3);
    const size_t semi = body.find(';');
    out.push_back({body.substr(0, semi), semi == std::string::npos ? "" : body.substr(semi + 1)});
    at = end;
  }
  return out;
}

int key(const std::string& keys, const std::string& name) {
  const size_t at = ("," + keys).find("," + name + "=");
  return at == std::string::npos ? -1 : std::atoi(keys.c_str() + at + name.size() + 1);
}

TEST(TerminalKitty, Base64IsPadded) {
  for (const auto& [in, out] : {std::pair<std::string, std::string>{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="},
                                {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00\x80", 3), "/wCA"}})
    EXPECT_EQ(term::base64(in), out);
}

TEST(TerminalKitty, AStateIsSentOnceInOneChunkCommandsThenOnlyChosen) {
  std::vector<uint8_t> indices(vga::kScreenBytes);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 7919 + i / 320 * 13) % 251);
  uint8_t dac[256][3];
  for (int i = 0; i < 256; ++i) dac[i][0] = dac[i][1] = dac[i][2] = uint8_t(i % 64);
  term::KittyPicture picture;
  picture.resize(120, 40, 9, 18);
  std::string out;
  picture.encode(indices.data(), dac, 0, out);
  std::vector<Command> sent = commands(out);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].keys.compare(0, 4, "a=T,"), 0);
  EXPECT_EQ(key(sent[0].keys, "c"), picture.fit().cols);
  EXPECT_EQ(key(sent[0].keys, "r"), picture.fit().rows);
  EXPECT_NE(out.find("a=a,i=7241,s=1"), std::string::npos) << "the terminal would run the frames itself";
  // The root frame, in chunks: the picture under the first state.
  std::string root;
  for (size_t i = 0; i < sent.size() && sent[i].keys.find("a=a") == std::string::npos; ++i) root += sent[i].payload;
  std::vector<uint8_t> rgb;
  EXPECT_EQ(appendPngRgb(unbase64(root), rgb), 200);
  EXPECT_EQ(wrongComponents(rgb, indices, dac), 0);

  // A new state: a frame of its own, in strips of one chunk each, that
  // decode to the picture under it; then chosen.
  uint8_t next[256][3];
  std::memcpy(next, dac, sizeof next);
  next[5][0] = 63;
  picture.encode(indices.data(), next, 0, out);
  sent = commands(out);
  ASSERT_GE(sent.size(), 2u);
  rgb.clear();
  int row = 0;
  for (size_t i = 0; i + 1 < sent.size(); ++i) {
    SCOPED_TRACE(sent[i].keys);
    EXPECT_NE(sent[i].keys.find("a=f"), std::string::npos);
    EXPECT_EQ(key(sent[i].keys, "r"), i == 0 ? -1 : 2);
    EXPECT_LE(sent[i].payload.size(), 4096u);
    EXPECT_EQ(key(sent[i].keys, "y"), row);
    const int rows = appendPngRgb(unbase64(sent[i].payload), rgb);
    ASSERT_GT(rows, 0);
    row += rows;
  }
  EXPECT_EQ(row, 200);
  EXPECT_EQ(wrongComponents(rgb, indices, next), 0);
  EXPECT_EQ(sent.back().keys, "a=a,i=7241,c=2,q=2");

  // Seen before: only chosen; shown already: nothing.
  picture.encode(indices.data(), dac, 0, out);
  EXPECT_EQ(out, "\x1b_Ga=a,i=7241,c=1,q=2\x1b\\");
  picture.encode(indices.data(), dac, 0, out);
  EXPECT_EQ(out, "");
  // Forgotten (a stop deleted the image): sent afresh.
  picture.forget();
  picture.encode(indices.data(), dac, 0, out);
  EXPECT_EQ(commands(out)[0].keys.compare(0, 4, "a=T,"), 0);
  EXPECT_EQ(picture.frames(), 1);
}

TEST(TerminalKitty, BeyondTheMostFramesTheImageIsBegunAgain) {
  std::vector<uint8_t> indices(vga::kScreenBytes, 1);
  uint8_t dac[256][3] = {};
  term::KittyPicture picture;
  picture.resize(80, 24, 9, 18);
  std::string out;
  for (int state = 0; state < term::kKittyMostFrames; ++state) {
    dac[1][0] = uint8_t(state & 63);
    dac[1][1] = uint8_t(state >> 6);
    picture.encode(indices.data(), dac, int64_t(state) * 1000000, out);
  }
  EXPECT_EQ(picture.frames(), term::kKittyMostFrames);
  dac[1][2] = 9;
  picture.encode(indices.data(), dac, int64_t(term::kKittyMostFrames) * 1000000, out);
  EXPECT_EQ(out.find(term::kittyDeleteImage()), 0u);
  EXPECT_NE(out.find("a=T,"), std::string::npos);
  EXPECT_EQ(picture.frames(), 1);
}

TEST(TerminalKitty, NewFramesWaitWhileTheirBudgetIsSpentKnownOnesDoNot) {
  // A picture that compresses badly: each frame over 64 KB.
  std::vector<uint8_t> indices(vga::kScreenBytes);
  uint32_t seed = 1;
  for (uint8_t& index : indices) index = uint8_t((seed = seed * 1103515245 + 12345) >> 24);
  uint8_t dac[256][3];
  for (int i = 0; i < 256; ++i) dac[i][0] = dac[i][1] = dac[i][2] = uint8_t(i % 64);
  term::KittyPicture picture;
  picture.resize(80, 24, 9, 18);
  std::string out;
  int sent = 0;
  for (int state = 0; state < 8; ++state) {
    dac[0][0] = uint8_t(state);
    picture.encode(indices.data(), dac, 0, out);
    sent += !out.empty();
  }
  EXPECT_LT(sent, 8) << "new frames beyond the budget at one moment";
  const int frames = picture.frames();
  dac[0][0] = 0;  // the first state: known, chosen at once
  picture.encode(indices.data(), dac, 0, out);
  EXPECT_EQ(out, "\x1b_Ga=a,i=7241,c=1,q=2\x1b\\");
  // Seconds on, the budget has grown again.
  dac[0][0] = 40;
  picture.encode(indices.data(), dac, 3000000, out);
  EXPECT_EQ(picture.frames(), frames + 1);
}

}  // namespace
