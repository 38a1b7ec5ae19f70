// The DAC's port protocol and the display services.
#include <gtest/gtest.h>

#include "runtime/graphics.h"
#include "machine/scanout.h"

#include <random>
#include <vector>

namespace {

class DacTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vga::reset();
    resetGraphicsState();
  }
};

TEST_F(DacTest, DataPortTakesRedGreenBlueAndAdvancesAfterTheThird) {
  vga::outPort(0x3C8, 10);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 7}) vga::outPort(0x3C9, v);
  EXPECT_EQ(vga::dacRgb[10][0], 1);
  EXPECT_EQ(vga::dacRgb[10][2], 3);
  EXPECT_EQ(vga::dacRgb[11][0], 4);
  EXPECT_EQ(vga::dacRgb[11][2], 6);
  EXPECT_EQ(vga::dacRgb[12][0], 7);
  EXPECT_EQ(vga::inPort(0x3C8), 12);  // the write index, after two whole entries
  // A new index restarts at red.
  vga::outPort(0x3C8, 10);
  vga::outPort(0x3C9, 9);
  EXPECT_EQ(vga::dacRgb[10][0], 9);
}

TEST_F(DacTest, WritesKeepSixBitsAndReadsReturnThem) {
  vga::outPort(0x3C8, 255);
  for (uint8_t v : {0xFF, 0x40, 0x7F}) vga::outPort(0x3C9, v);
  vga::outPort(0x3C7, 255);
  EXPECT_EQ(vga::inPort(0x3C7), 3);  // the read state
  EXPECT_EQ(vga::inPort(0x3C9), 63);
  EXPECT_EQ(vga::inPort(0x3C9), 0);
  EXPECT_EQ(vga::inPort(0x3C9), 63);
  // The read index wraps from 255 to 0 like the write index.
  EXPECT_EQ(vga::inPort(0x3C9), vga::dacRgb[0][0]);
}

TEST_F(DacTest, ReadAndWriteIndicesAreSeparate) {
  writeDacEntry(5, 10, 20, 30);
  writeDacEntry(6, 40, 50, 60);
  vga::outPort(0x3C7, 5);
  vga::outPort(0x3C8, 100);  // a write index set between reads doesn't move the read
  int16_t r, g, b;
  r = vga::inPort(0x3C9);
  g = vga::inPort(0x3C9);
  b = vga::inPort(0x3C9);
  EXPECT_EQ((std::array<int16_t, 3>{r, g, b}), (std::array<int16_t, 3>{10, 20, 30}));
  readDacEntry(6, r, g, b);
  EXPECT_EQ((std::array<int16_t, 3>{r, g, b}), (std::array<int16_t, 3>{40, 50, 60}));
}

TEST_F(DacTest, EntryWritesSendTheLowByteOfEachValue) {
  writeDacEntry(256 + 3, 256 + 5, -1, 0x143);
  int16_t r, g, b;
  readDacEntry(3, r, g, b);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(g, 63);  // 0xFF masked to six bits
  EXPECT_EQ(b, 3);
}

TEST_F(DacTest, ModeSetLoadsBlackEntryZeroAndClearIsolatesThePalette) {
  vga::videoMode = vga::kGraphicsMode;  // as setGraphicsMode leaves it, without a display
  vga::loadDefaultPalette();
  EXPECT_EQ(vga::dacRgb[0][0] | vga::dacRgb[0][1] | vga::dacRgb[0][2], 0);
  EXPECT_EQ(vga::dacRgb[15][0], 63);  // bright white among the standard colours
  vga::screenMemory[500] = 9;
  writeDacEntry(9, 1, 1, 1);
  clearScreen(-1);
  EXPECT_EQ(vga::screenMemory[500], 0);
  EXPECT_EQ(vga::dacRgb[9][0], 1);
  EXPECT_EQ(graphics.cursorX, 160);
  EXPECT_EQ(graphics.cursorY, 100);
}

TEST_F(DacTest, PaletteChangeRecoloursEveryPixelOfThatIndexAtTheNextFrame) {
  vga::videoMode = vga::kGraphicsMode;
  std::fill(std::begin(vga::screenMemory), std::end(vga::screenMemory), 0);
  vga::screenMemory[0] = vga::screenMemory[63999] = 42;
  std::vector<uint32_t> frame(vga::kScreenBytes);
  writeDacEntry(42, 63, 0, 32);
  convertScreen(frame.data());
  EXPECT_EQ(frame[0], 0xFF0082u);
  EXPECT_EQ(frame[63999], 0xFF0082u);
  writeDacEntry(42, 0, 63, 0);
  convertScreen(frame.data());
  EXPECT_EQ(frame[0], 0x00FF00u);
  EXPECT_EQ(frame[63999], 0x00FF00u);
  EXPECT_EQ(frame[1], 0u);
}

// The conversion keeps an index of the screen between frames: whatever
// changed in screen memory or the DAC since the last frame must show, for a
// screen of few distinct pixel groups and for one of noise.
TEST_F(DacTest, ConversionFollowsEveryChangeToScreenAndDac) {
  std::mt19937 random(3);
  std::vector<uint32_t> frame(vga::kScreenBytes), expected(vga::kScreenBytes);
  uint32_t lookup[256];
  auto matchesTableWalk = [&] {
    convertScreen(frame.data());
    buildColourLookup(vga::dacRgb, lookup);
    convertPixels(vga::screenMemory, lookup, expected.data());
    return frame == expected;
  };
  for (auto& entry : vga::dacRgb)
    for (auto& v : entry) v = uint8_t(random() & 0x3F);
  for (int i = 0; i < vga::kScreenBytes; ++i) vga::screenMemory[i] = uint8_t(i / 640);  // bands
  EXPECT_TRUE(matchesTableWalk());
  vga::dacRgb[7][1] ^= 1;
  EXPECT_TRUE(matchesTableWalk()) << "DAC changed";
  vga::screenMemory[63999] = 250;  // the last pixel, one new group
  EXPECT_TRUE(matchesTableWalk()) << "one pixel changed";
  for (auto& p : vga::screenMemory) p = uint8_t(random());
  EXPECT_TRUE(matchesTableWalk()) << "noise";
  vga::screenMemory[0] ^= 0x80;
  EXPECT_TRUE(matchesTableWalk()) << "noise, one pixel changed";
}

TEST(Widening, SpreadsSixBitsOverEightEndToEnd) {
  // The six bits shifted up, their top two repeated below: 33 = 100001b
  // gives 10000110b = 134.
  const struct {
    uint8_t dac, wide;
  } table[] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {33, 134}, {47, 190}, {48, 195}, {62, 251}, {63, 255}};
  for (const auto& c : table) EXPECT_EQ(widenComponent(c.dac), c.wide) << int(c.dac);
  // Every value within one of the exact scale, and none out of order.
  for (int v = 0; v < 64; ++v) {
    EXPECT_NEAR(widenComponent(uint8_t(v)), v * 255.0 / 63.0, 1.0) << v;
    if (v > 0) {
      EXPECT_GT(widenComponent(uint8_t(v)), widenComponent(uint8_t(v - 1))) << v;
    }
  }
}

}  // namespace
