// The beam of mode 13h and the display's picture of the published timeline:
// which DAC state each row shows, worked out by hand from the refresh's
// figures, and states read whole while another thread publishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "machine/beam.h"
#include "machine/scanout.h"
#include "machine/timeline.h"
#include "machine/vga.h"

namespace {

// One dot clock is 1e12 / 25.175e6 = 39,721.946 ps; a line of 800 clocks
// 31.7776 us; a row, two lines, 63.5551 us; a refresh of 449 lines
// 14.2681 ms (70.086 Hz).
constexpr int64_t kRow_ps = 63'555'114;

TEST(Beam, TheRefreshAndItsRowsFallWhereTheDotClockPutsThem) {
  EXPECT_EQ(beam::refreshStart_ps(1), 14'268'123'138);
  EXPECT_EQ(beam::rowStart_ps(0, 1), kRow_ps);
  EXPECT_EQ(beam::rowStart_ps(0, 199), 12'647'467'725);  // 12.65 ms: the last row begins
  EXPECT_EQ(beam::refreshAt(beam::refreshStart_ps(3) - 1), 2);
  EXPECT_EQ(beam::refreshAt(beam::refreshStart_ps(3)), 3);
  // WHIRL1's step is 1.02 ms: some 12 steps from the top row to the bottom.
  EXPECT_NEAR(double(beam::rowStart_ps(0, 199)) / 1'020'000'000, 12.4, 0.05);
}

TEST(Beam, EachRowShowsTheLastStateBegunBeforeTheBeamReachedIt) {
  const int64_t r = beam::refreshStart_ps(1);
  // States: A before the refresh, B at 1 ms into it (between rows 15 at
  // 0.953 ms and 16 at 1.017 ms), C exactly as row 100 begins, D at 12.8 ms,
  // after the last row began (12.647 ms).
  const int64_t times[] = {r - 5'000'000'000, r + 1'000'000'000, r + 100 * kRow_ps, r + 12'800'000'000};
  struct Span {
    int firstRow, lastRow, state;
  };
  const Span table[] = {{0, 15, 0}, {16, 99, 1}, {100, 199, 2}};

  int64_t rowTime[vga::kHeight];
  for (int y = 0; y < vga::kHeight; ++y) rowTime[y] = beam::rowStart_ps(1, y);
  int16_t shown[vga::kHeight];
  beam::statesShown(rowTime, times, 4, shown);
  for (const Span& span : table)
    for (int y = span.firstRow; y <= span.lastRow; ++y) EXPECT_EQ(shown[y], span.state) << "row " << y;

  // Seen after D, the screen is refresh 1 whole; a state only after the
  // refresh began shows nowhere above it.
  beam::lastRowStarts(times[3], rowTime);
  for (int y = 0; y < vga::kHeight; ++y) EXPECT_EQ(rowTime[y], beam::rowStart_ps(1, y));
  beam::statesShown(rowTime, times + 1, 3, shown);
  EXPECT_EQ(shown[15], -1);
  EXPECT_EQ(shown[16], 0);
}

TEST(Beam, MidRefreshRowsBelowTheBeamAreFromTheRefreshBefore) {
  const int64_t now = beam::refreshStart_ps(5) + 100 * kRow_ps + kRow_ps / 2;  // the beam in row 100
  int64_t rowTime[vga::kHeight];
  beam::lastRowStarts(now, rowTime);
  EXPECT_EQ(rowTime[0], beam::rowStart_ps(5, 0));
  EXPECT_EQ(rowTime[100], beam::rowStart_ps(5, 100));
  EXPECT_EQ(rowTime[101], beam::rowStart_ps(4, 101));
  EXPECT_EQ(rowTime[199], beam::rowStart_ps(4, 199));
}

// Publishes a DAC whose entry 1 is grey level `level` at `emulated_ps`, due
// at the same time in wall nanoseconds.
void publishGrey(uint8_t level, int64_t emulated_ps, bool paced) {
  vga::outDacEntry(1, level, level, level);
  timeline::publish(emulated_ps, paced ? emulated_ps / 1000 : timeline::kNoWallTime);
}

uint32_t grey(uint8_t level) {
  uint32_t v = widenComponent(level);
  return v << 16 | v << 8 | v;
}

TEST(Scanout, RasterRowsShowTheTableAndFrameOneState) {
  for (bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "unpaced");
    timeline::reset();
    timeline::setWatched(true);
    vga::reset();
    std::memset(vga::screenMemory, 1, sizeof vga::screenMemory);
    vga::screenChanged = true;
    const int64_t r = beam::refreshStart_ps(1);
    publishGrey(10, r - 5'000'000'000, paced);
    publishGrey(20, r + 1'000'000'000, paced);
    publishGrey(30, r + 100 * kRow_ps, paced);
    publishGrey(40, r + 12'800'000'000, paced);
    // Shown at D's time: for the paced run, its due time.
    const int64_t wall = paced ? (r + 12'800'000'000) / 1000 : 0;
    auto reader = std::make_unique<ScanoutReader>();
    std::vector<uint32_t> out(vga::kScreenBytes);
    ScanoutShown shown;
    ASSERT_TRUE(reader->compose(ScanoutMode::Raster, wall, out.data(), PixelOrder::Xrgb, &shown));
    EXPECT_EQ(shown.sequence, 3u);
    const struct {
      int row;
      uint8_t level;
    } rows[] = {{0, 10}, {15, 10}, {16, 20}, {99, 20}, {100, 30}, {199, 30}};
    for (auto c : rows) {
      EXPECT_EQ(shown.rowSequence[c.row], uint64_t(c.level / 10 - 1)) << "row " << c.row;
      EXPECT_EQ(out[c.row * vga::kWidth], grey(c.level)) << "row " << c.row;
      EXPECT_EQ(out[c.row * vga::kWidth + 319], grey(c.level)) << "row " << c.row;
      EXPECT_EQ(reader->rowColours()[c.row][1], grey(c.level)) << "row " << c.row;
    }
    // Rows of one state share its table, so a band of them is one run.
    int runs = 1;
    for (int y = 1; y < vga::kHeight; ++y) runs += reader->rowColours()[y] != reader->rowColours()[y - 1];
    EXPECT_EQ(runs, 3);
    // Without pixels (palette mode's terminal): the same states, screen and
    // newest DAC; pixels asked of the same reader later have their colours.
    auto bare = std::make_unique<ScanoutReader>();
    ScanoutShown bareShown;
    ASSERT_TRUE(bare->compose(ScanoutMode::Raster, wall, nullptr, PixelOrder::Xrgb, &bareShown));
    EXPECT_EQ(bareShown.sequence, shown.sequence);
    EXPECT_TRUE(std::equal(std::begin(shown.rowSequence), std::end(shown.rowSequence), bareShown.rowSequence));
    EXPECT_EQ(std::memcmp(bare->screen(), vga::screenMemory, sizeof vga::screenMemory), 0);
    EXPECT_EQ(bare->shownDac()[1][0], 40);
    std::vector<uint32_t> later(vga::kScreenBytes);
    ASSERT_TRUE(bare->compose(ScanoutMode::Raster, wall, later.data()));
    EXPECT_EQ(later, out);
    auto frameReader = std::make_unique<ScanoutReader>();
    ASSERT_TRUE(frameReader->compose(ScanoutMode::Frame, wall, out.data()));
    for (int y : {0, 100, 199}) {
      EXPECT_EQ(out[y * vga::kWidth], grey(40)) << "row " << y;
      EXPECT_EQ(frameReader->rowColours()[y], frameReader->rowColours()[0]) << "row " << y;
    }
  }
}

TEST(Timeline, ReadsNeverSeeAHalfWrittenState) {
  timeline::reset();
  timeline::setWatched(true);
  vga::reset();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Every state: all 768 bytes one value, the state's number.
    for (int s = 0; s < 200'000; ++s) {
      std::memset(vga::dacRgb, s & 0x3F, sizeof vga::dacRgb);
      vga::dacPortCounts.dataWrites += 3;
      timeline::publish(int64_t(s) * 1'000, timeline::kNoWallTime);
    }
    done = true;
  });
  uint64_t whole = 0, torn = 0;
  timeline::DacState state;
  while (!done.load()) {
    const uint64_t n = timeline::published();
    if (n == 0 || !timeline::read(n - 1, state)) continue;
    ++whole;
    EXPECT_EQ(state.emulated_ps, int64_t(n - 1) * 1'000);
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        if (state.rgb[i][c] != ((n - 1) & 0x3F)) ++torn;
  }
  writer.join();
  EXPECT_GT(whole, 0u);
  EXPECT_EQ(torn, 0u);
  EXPECT_FALSE(timeline::read(0, state)) << "overwritten long ago";
  EXPECT_TRUE(timeline::read(199'999, state));
}

TEST(Scanout, WhirlScanoutValues) {
  ScanoutMode mode = ScanoutMode::Frame;
  for (const char* raster : {(const char*)nullptr, "", "raster"}) {
    EXPECT_TRUE(parseScanout(raster, mode));
    EXPECT_EQ(mode, ScanoutMode::Raster);
  }
  EXPECT_TRUE(parseScanout("frame", mode));
  EXPECT_EQ(mode, ScanoutMode::Frame);
  for (const char* bad : {"Raster", "frames", "1", " raster"}) EXPECT_FALSE(parseScanout(bad, mode)) << bad;
}

}  // namespace
