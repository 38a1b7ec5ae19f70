// The colour table, its upload and the rotation step, checked through the DAC.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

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

// The DAC and the rotation step done the slow way, one port access at a
// time, kept apart from the emulator's fast entry forms.
struct PortModel {
  uint8_t rgb[256][3];
  uint8_t writeIndex, writePhase, readIndex, readPhase, state;
  vga::DacPortCounts counts;
  int16_t colours[256][3], readBack[256][3];

  void out(uint16_t port, uint8_t v) {
    if (port == 0x3C8) {
      writeIndex = v, writePhase = 0, state = 0, ++counts.writeIndex;
    } else if (port == 0x3C7) {
      readIndex = v, readPhase = 0, state = 3, ++counts.readIndex;
    } else {
      ++counts.dataWrites;
      rgb[writeIndex][writePhase] = v & 0x3F;
      if (++writePhase == 3) writePhase = 0, ++writeIndex;
    }
  }
  uint8_t in() {
    ++counts.dataReads;
    uint8_t v = rgb[readIndex][readPhase];
    if (++readPhase == 3) readPhase = 0, ++readIndex;
    return v;
  }
  void step() {
    for (int k = 1; k <= 255; ++k) {
      out(0x3C7, uint8_t(k));
      for (int c = 0; c < 3; ++c) readBack[k][c] = in();
    }
    for (int c = 0; c < 3; ++c) colours[255][c] = readBack[1][c];
    for (int k = 1; k <= 254; ++k)
      for (int c = 0; c < 3; ++c) colours[k][c] = readBack[k + 1][c];
    for (int k = 1; k <= 255; ++k) {
      out(0x3C8, uint8_t(k));
      for (int c = 0; c < 3; ++c) out(0x3C9, uint8_t(colours[k][c]));
    }
  }

  // Takes the emulator's whole state as its own.
  void copyFromMachine() {
    std::memcpy(rgb, vga::dacRgb, sizeof rgb);
    writeIndex = vga::dacWriteIndex, writePhase = vga::dacWritePhase;
    readIndex = vga::dacReadIndex, readPhase = vga::dacReadPhase, state = vga::dacState;
    counts = vga::dacPortCounts;
    std::memcpy(colours, ColourTable, sizeof colours);
    std::memcpy(readBack, ReadBackTable, sizeof readBack);
  }
  // Empty when the emulator's state is this model's; otherwise what differs.
  std::string differences() const {
    std::string d;
    if (std::memcmp(rgb, vga::dacRgb, sizeof rgb) != 0) d += " DAC";
    if (writeIndex != vga::dacWriteIndex || writePhase != vga::dacWritePhase) d += " write index/phase";
    if (readIndex != vga::dacReadIndex || readPhase != vga::dacReadPhase) d += " read index/phase";
    if (state != vga::dacState) d += " state";
    if (std::memcmp(&counts, &vga::dacPortCounts, sizeof counts) != 0) d += " port counts";
    if (std::memcmp(colours, ColourTable, sizeof colours) != 0) d += " ColourTable";
    if (std::memcmp(readBack, ReadBackTable, sizeof readBack) != 0) d += " ReadBackTable";
    return d;
  }
};

// Every register, table and count the same as the port-by-port model's after
// each of 1,000 steps: from the uploaded table, and from a DAC, registers and
// tables of random values (entry 0 and table entry 0 included: both must be
// left as they are).
TEST_F(PaletteTest, ThousandStepsMatchAPortByPortModel) {
  std::mt19937 random(20240611);
  for (bool fromRandom : {false, true}) {
    SCOPED_TRACE(fromRandom ? "random DAC" : "start state");
    buildColourTable();
    uploadPalette();
    if (fromRandom) {
      for (auto& entry : vga::dacRgb)
        for (auto& v : entry) v = uint8_t(random() & 0x3F);
      for (auto* table : {ColourTable, ReadBackTable})
        for (int k = 0; k < 256; ++k)
          for (int c = 0; c < 3; ++c) table[k][c] = int16_t(random());
      vga::dacWriteIndex = uint8_t(random()), vga::dacWritePhase = uint8_t(random() % 3);
      vga::dacReadIndex = uint8_t(random()), vga::dacReadPhase = uint8_t(random() % 3);
      vga::dacState = 3;
      // Counts past 32 bits, as a long run reaches.
      vga::dacPortCounts = {uint64_t(random()) << 12, uint64_t(random()) << 12, uint64_t(random()) << 12,
                            uint64_t(random()) << 12, uint64_t(random())};
    }
    PortModel model;
    model.copyFromMachine();
    for (int n = 1; n <= 1000; ++n) {
      rotatePalette();
      model.step();
      ASSERT_EQ(model.differences(), "") << "after step " << n;
    }
  }
}

// The entry services against the same model, for indices in and out of the
// DAC's range (only their low byte reaches the port) and from any phase.
TEST_F(PaletteTest, EntryServicesMatchThePortProtocolForAnyIndex) {
  std::mt19937 random(7);
  const int16_t indices[] = {-32768, -256, -1, 0, 1, 127, 254, 255, 256, 300, 511, 32767};
  PortModel model;
  for (int16_t index : indices) {
    SCOPED_TRACE(index);
    for (auto& entry : vga::dacRgb)
      for (auto& v : entry) v = uint8_t(random() & 0x3F);
    vga::dacWriteIndex = uint8_t(random()), vga::dacWritePhase = uint8_t(random() % 3);
    vga::dacReadIndex = uint8_t(random()), vga::dacReadPhase = uint8_t(random() % 3);
    model.copyFromMachine();
    const int16_t r = int16_t(random()), g = int16_t(random()), b = int16_t(random());
    writeDacEntry(index, r, g, b);
    model.out(0x3C8, uint8_t(index));
    for (int16_t v : {r, g, b}) model.out(0x3C9, uint8_t(v));
    ASSERT_EQ(model.differences(), "") << "write";
    int16_t got[3];
    readDacEntry(int16_t(index ^ 0x55), got[0], got[1], got[2]);
    model.out(0x3C7, uint8_t(index ^ 0x55));
    for (int16_t v : got) EXPECT_EQ(v, model.in());
    ASSERT_EQ(model.differences(), "") << "read";
  }
}

}  // namespace
