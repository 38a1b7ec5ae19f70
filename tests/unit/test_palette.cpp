// The colour table, its upload and the rotation step, checked through the DAC.
#include <gtest/gtest.h>

#include <array>

#include "programs/palette.h"
#include "runtime/graphics.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb tableEntry(int k) { return {ColourTable[k][0], ColourTable[k][1], ColourTable[k][2]}; }
Rgb dacEntry(int k) { return {vga::dacRgb[k][0], vga::dacRgb[k][1], vga::dacRgb[k][2]}; }

// The band formulas, written independently of the table code.
Rgb expectedEntry(int k) {
  int b = k / 16, i = k % 16;
  switch (b) {
    case 0: return {4 * i, 4 * i, 4 * i};
    case 1: return {63, 63 - 4 * i, 63 - 4 * i};
    case 2: return {63, 2 * i, 0};
    case 3: return {63, 31 + 2 * i, 0};
    case 4: return {63 - 4 * i, 63, 0};
    case 5: return {0, 63 - 2 * i, 4 * i};
    case 6: return {0, 32 - 2 * i, 60};
    case 7: return {3 * i, 0, 60};
    case 8: return {45 - 3 * i, 0, 60};
    case 9: return {0, 2 * i, 60};
    case 10: return {0, 30 + 2 * i, 60 - 4 * i};
    case 11: return {4 * i, 63, 0};
    case 12: return {63, 60 - 2 * i, 0};
    case 13: return {63, 30 - 2 * i, 0};
    case 14: return {60 - 2 * i, 2 * i, 2 * i};
    default: return {30 - 2 * i, 30 - 2 * i, 30 - 2 * i};
  }
}

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterGraphicsHeadless();
  }
};

TEST_F(PaletteTest, TableHoldsTheBandFormulasAndCheckpoints) {
  buildColourTable();
  for (int k = 0; k < 256; ++k) EXPECT_EQ(tableEntry(k), expectedEntry(k)) << "entry " << k;
  const std::pair<int, Rgb> checkpoints[] = {
      {0, {0, 0, 0}},     {1, {4, 4, 4}},     {15, {60, 60, 60}},  {16, {63, 63, 63}},
      {31, {63, 3, 3}},   {63, {63, 61, 0}},  {95, {0, 33, 60}},   {127, {45, 0, 60}},
      {175, {0, 60, 0}},  {239, {30, 30, 30}}, {255, {0, 0, 0}},
  };
  for (auto& [k, rgb] : checkpoints) EXPECT_EQ(tableEntry(k), rgb) << "entry " << k;
  // Nothing carries over from an earlier build.
  ColourTable[100][1] = 999;
  buildColourTable();
  EXPECT_EQ(tableEntry(100), expectedEntry(100));
}

vga::DacPortCounts portsUsedBy(void (*step)()) {
  vga::dacPortCounts = {};
  step();
  return vga::dacPortCounts;
}

TEST_F(PaletteTest, UploadWritesEntriesOneTo255AndNeverEntryZero) {
  buildColourTable();
  vga::dacRgb[0][0] = 7;  // would be overwritten if entry 0 were sent
  // The index goes out before every entry: 255 index writes, 765 data writes.
  vga::DacPortCounts ports = portsUsedBy(uploadPalette);
  EXPECT_EQ(ports.writeIndex, 255u);
  EXPECT_EQ(ports.dataWrites, 765u);
  EXPECT_EQ(ports.readIndex + ports.dataReads, 0u);
  EXPECT_EQ(dacEntry(0), (Rgb{7, 0, 0}));
  for (int k = 1; k < 256; ++k) EXPECT_EQ(dacEntry(k), expectedEntry(k)) << "entry " << k;
  // The last entry written was 255, so the write index has advanced past it.
  EXPECT_EQ(vga::dacWriteIndex, 0);
  EXPECT_EQ(vga::dacWritePhase, 0);
}

TEST_F(PaletteTest, OneStepShiftsDownAndWrapsEntryOne) {
  buildColourTable();
  uploadPalette();
  uint8_t pixels[vga::kScreenBytes];
  vga::screenMemory[12345] = 77;
  std::copy(std::begin(vga::screenMemory), std::end(vga::screenMemory), pixels);
  vga::DacPortCounts ports = portsUsedBy(rotatePalette);
  EXPECT_EQ(ports.readIndex, 255u);
  EXPECT_EQ(ports.dataReads, 765u);
  EXPECT_EQ(ports.writeIndex, 255u);
  EXPECT_EQ(ports.dataWrites, 765u);
  EXPECT_EQ(dacEntry(1), (Rgb{8, 8, 8}));
  EXPECT_EQ(dacEntry(255), (Rgb{4, 4, 4}));
  for (int k = 1; k < 255; ++k) EXPECT_EQ(dacEntry(k), expectedEntry(k + 1)) << "entry " << k;
  EXPECT_EQ(dacEntry(0), (Rgb{0, 0, 0}));
  EXPECT_TRUE(std::equal(std::begin(pixels), std::end(pixels), vga::screenMemory));
}

TEST_F(PaletteTest, TwoHundredFiftyFiveStepsMakeOneWholeCycle) {
  buildColourTable();
  uploadPalette();
  for (int n = 1; n <= 255; ++n) {
    rotatePalette();
    // After n steps entry k shows what table entry ((k - 1 + n) mod 255) + 1 held.
    for (int k : {1, 100, 255})
      ASSERT_EQ(dacEntry(k), expectedEntry((k - 1 + n) % 255 + 1)) << "step " << n << " entry " << k;
  }
  for (int k = 1; k < 256; ++k) EXPECT_EQ(dacEntry(k), expectedEntry(k));
}

TEST_F(PaletteTest, RotationTakesTheDacAsTheTruth) {
  buildColourTable();
  uploadPalette();
  writeDacEntry(2, 1, 2, 3);  // changed behind the table's back
  rotatePalette();
  EXPECT_EQ(dacEntry(1), (Rgb{1, 2, 3}));
  EXPECT_EQ(tableEntry(1), (Rgb{1, 2, 3}));
}

}  // namespace
