// The kitty picture: a frame a DAC state, each sent once, in commands of
// one chunk each, and decoding to the picture under that state; a state seen
// before only chosen; the frames bounded.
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

  // A new state: a frame of its own, in strips of one chunk each, that
  // decode to the picture under it; then chosen.
  uint8_t next[256][3];
  std::memcpy(next, dac, sizeof next);
  next[5][0] = 63;
  picture.encode(indices.data(), next, 0, out);
  sent = commands(out);
  ASSERT_GE(sent.size(), 2u);
  std::vector<uint8_t> rgb(size_t(vga::kScreenBytes) * 3);
  int row = 0;
  for (size_t i = 0; i + 1 < sent.size(); ++i) {
    SCOPED_TRACE(sent[i].keys);
    EXPECT_NE(sent[i].keys.find("a=f"), std::string::npos);
    EXPECT_EQ(key(sent[i].keys, "r"), i == 0 ? -1 : 2);
    EXPECT_LE(sent[i].payload.size(), 4096u);
    EXPECT_EQ(key(sent[i].keys, "y"), row);
    const int rows = key(sent[i].keys, "v");
    const std::string packed = unbase64(sent[i].payload);
    uLongf size = uLongf(rows) * 960;
    ASSERT_EQ(uncompress(&rgb[size_t(row) * 960], &size, reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())),
              Z_OK);
    row += rows;
  }
  EXPECT_EQ(row, 200);
  int wrong = 0;
  for (size_t i = 0; i < indices.size(); ++i)
    for (int c = 0; c < 3; ++c) wrong += rgb[3 * i + size_t(c)] != widenComponent(next[indices[i]][c]);
  EXPECT_EQ(wrong, 0);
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
    picture.encode(indices.data(), dac, 0, out);
  }
  EXPECT_EQ(picture.frames(), term::kKittyMostFrames);
  dac[1][2] = 9;
  picture.encode(indices.data(), dac, int64_t(term::kKittyMostFrames) * 1000000, out);
  EXPECT_EQ(out.find(term::kittyDeleteImage()), 0u);
  EXPECT_NE(out.find("a=T,"), std::string::npos);
  EXPECT_EQ(picture.frames(), 1);
}

TEST(TerminalKitty, NewFramesWaitWhileTheirBudgetIsSpentKnownOnesDoNot) {
  // A picture that compresses badly: each frame near 64 KB.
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
