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

// The conversions in 64 bits give what the exact product and quotient give,
// for times from the first clock to a hundred days on, either side of zero.
TEST(Beam, ClocksAndPicosecondsConvertExactlyFarFromTheStart) {
  const struct {
    int64_t clocks;
    int64_t ps;  // 10^12 / 25,175,000 ps a clock, rounded toward zero
  } cases[] = {
      {0, 0},
      {1, 39'721},
      {1007, 40'000'000},
      {1008, 40'039'721},
      {-1, -39'721},
      {-1008, -40'039'721},
      {2'175'120'000'000, 86'400'000'000'000'000},           // a day
      {217'512'000'000'000, 8'640'000'000'000'000'000},       // a hundred days
      {217'512'000'000'001, 8'640'000'000'000'039'721},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clocks);
    EXPECT_EQ(beam::clocksToPs(c.clocks), c.ps);
    // The clock running at a clock's start, and a picosecond before it.
    if (c.clocks < 0) continue;
    EXPECT_EQ(beam::clockAt(c.ps), c.clocks);
    if (c.clocks > 0) {
      EXPECT_EQ(beam::clockAt(c.ps - 1), c.clocks - 1);
    }
  }
}

TEST(Beam, TheRefreshAndItsRowsFallWhereTheDotClockPutsThem) {
  EXPECT_EQ(beam::refreshStart_ps(1), 14'268'123'138);
  int64_t rowTime[vga::kHeight];
  beam::rowTimesFrom(beam::refreshStart_ps(0), rowTime);
  EXPECT_EQ(rowTime[0], 0);
  EXPECT_EQ(rowTime[1], kRow_ps);
  EXPECT_EQ(rowTime[199], 12'647'467'725);  // 12.65 ms: the last row begins
  beam::rowTimesFrom(beam::refreshStart_ps(1), rowTime);
  EXPECT_EQ(rowTime[199], 14'268'123'138 + 12'647'467'725);
  // WHIRL1's step is 1.02 ms: some 12 steps from the top row to the bottom.
  EXPECT_NEAR(double(rowTime[199] - rowTime[0]) / 1'020'000'000, 12.4, 0.05);
  EXPECT_EQ(beam::refreshAt(beam::refreshStart_ps(3) - 1), 2);
  EXPECT_EQ(beam::refreshAt(beam::refreshStart_ps(3)), 3);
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
  beam::rowTimesFrom(r, rowTime);
  int16_t shown[vga::kHeight];
  beam::statesShown(rowTime, times, 4, shown);
  for (const Span& span : table)
    for (int y = span.firstRow; y <= span.lastRow; ++y) EXPECT_EQ(shown[y], span.state) << "row " << y;

}

// A visible scan is 320,000 dot clocks, 12,711,022,840 ps; a refresh
// 14,268,123,138 ps. WHIRL1 steps every 1.02 ms.
constexpr int64_t kVisible_ps = 12'711'022'840;
constexpr int64_t kRefresh_ps = 14'268'123'138;
constexpr int64_t kStep_ps = 1'020'000'000;
constexpr int64_t kMs = 1'000'000'000;

TEST(Beam, ALockedRefreshBeginsOneVisibleScanBeforeItsSampleInStepsFromTheFreeRunningOne) {
  EXPECT_EQ(beam::visibleScan_ps(), kVisible_ps);
  EXPECT_EQ(beam::refreshPeriod_ps(), kRefresh_ps);
  const struct {
    const char* what;
    int64_t sample_ps, step_ps, displayInterval_ps, start_ps;
  } table[] = {
      // 5 ms into refresh 0 less the scan: 4 whole steps on from its start.
      {"60 Hz, WHIRL1's step", kVisible_ps + 5 * kMs, kStep_ps, 16'666'667'000, 4 * kStep_ps},
      {"display interval not known", kVisible_ps + 5 * kMs, kStep_ps, 0, 4 * kStep_ps},
      // 30 ms: 17.289 ms less the scan, 3.021 ms into refresh 1: 2 steps on.
      {"30 ms", 30 * kMs, kStep_ps, 0, kRefresh_ps + 2 * kStep_ps},
      {"just into refresh 1", kVisible_ps + kRefresh_ps + kMs / 2, kStep_ps, 0, kRefresh_ps},
      // A step as long as a refresh or longer, or none known: one scan before.
      {"a 20 ms step", 30 * kMs, 20 * kMs, 0, 30 * kMs - kVisible_ps},
      {"a step of exactly a refresh", 30 * kMs, kRefresh_ps, 0, 30 * kMs - kVisible_ps},
      {"no step known", 30 * kMs, 0, 0, 30 * kMs - kVisible_ps},
      // 72 Hz, and a 70 Hz display a little slower than the VGA: the VGA's
      // own refresh last complete, whatever the step.
      {"72 Hz", 30 * kMs, kStep_ps, 13'888'889'000, kRefresh_ps},
      {"70 Hz", 30 * kMs, 20 * kMs, 14'285'714'000, kRefresh_ps},
      {"144 Hz, refresh 2 just whole", 2 * kRefresh_ps + kVisible_ps, kStep_ps, 6'944'444'000, 2 * kRefresh_ps},
      {"before the first refresh is whole", 5 * kMs, kStep_ps, 0, 5 * kMs - kVisible_ps},
  };
  for (const auto& c : table)
    EXPECT_EQ(beam::lockedRefreshStart_ps(c.sample_ps, c.step_ps, c.displayInterval_ps), c.start_ps) << c.what;
}

struct Span {
  int firstRow, lastRow, state;
};

// The state each row shows when the refresh begins at `start_ps`, against
// the table of spans.
void expectSpans(int64_t start_ps, const std::vector<int64_t>& times, const std::vector<Span>& spans) {
  int64_t rowTime[vga::kHeight];
  beam::rowTimesFrom(start_ps, rowTime);
  int16_t shown[vga::kHeight];
  beam::statesShown(rowTime, times.data(), int(times.size()), shown);
  int covered = 0;
  for (const Span& span : spans)
    for (int y = span.firstRow; y <= span.lastRow; ++y, ++covered) EXPECT_EQ(shown[y], span.state) << "row " << y;
  EXPECT_EQ(covered, vga::kHeight);
}

TEST(Beam, EachRowOfALockedRefreshShowsTheLastStateBeforeIt) {
  EXPECT_EQ(beam::lockedRefreshStart_ps(30 * kMs, kStep_ps, 0), 16'308'123'138);
  // WHIRL1's steps, state j at j steps, sampled at 30 ms: the refresh from
  // 16.308 ms, row y at 16.308 ms + y rows. State 16 (16.32 ms) begins in
  // row 1 (0.19 of a row in), and each next one 16.05 rows on; the last row
  // (28.956 ms) shows state 28: 13 steps from top to bottom, none back.
  std::vector<int64_t> steps;
  for (int j = 0; j < 40; ++j) steps.push_back(j * kStep_ps);
  std::vector<Span> whirl1 = {{0, 0, 15}};
  for (int j = 16; j <= 28; ++j) whirl1.push_back({1 + 16 * (j - 16), std::min(16 + 16 * (j - 16), 199), j});
  expectSpans(beam::lockedRefreshStart_ps(30 * kMs, kStep_ps, 0), steps, whirl1);
  // The same seams as the free-running refresh 1 (from 14.268 ms), whose
  // rows show 13 and from row 1 on 14 ... 26: whole steps earlier.
  std::vector<Span> free = whirl1;
  for (Span& span : free) span.state -= 2;
  expectSpans(kRefresh_ps, steps, free);
  // A 72 Hz display shows that free-running refresh itself.
  expectSpans(beam::lockedRefreshStart_ps(30 * kMs, kStep_ps, 13'888'889'000), steps, free);

  // A step longer than a refresh (20 ms): the refresh from 17.289 ms, the
  // step at 20 ms lands 42.66 rows in, the one seam.
  expectSpans(beam::lockedRefreshStart_ps(30 * kMs, 20 * kMs, 0), {0, 20 * kMs, 40 * kMs}, {{0, 42, 0}, {43, 199, 1}});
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
    // D came after the last row began: the newest state shown is C.
    EXPECT_EQ(shown.sequence, 2u);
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
    EXPECT_EQ(bare->shownDac()[1][0], 30);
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

// Publishes WHIRL1's steps `from` to `to` (state j at j steps, its grey
// level j) on a paced timeline, due when their emulated time comes.
void publishSteps(int from, int to) {
  for (int j = from; j <= to; ++j) publishGrey(uint8_t(j), j * kStep_ps, true);
}

// The rows' states (sequence numbers) a compose at wall `wall_ns` shows.
std::vector<Span> composedSpans(ScanoutReader& reader, int64_t wall_ns, ScanoutMode mode = ScanoutMode::Raster) {
  std::vector<uint32_t> out(vga::kScreenBytes);
  ScanoutShown shown;
  EXPECT_TRUE(reader.compose(mode, wall_ns, out.data(), PixelOrder::Xrgb, &shown));
  std::vector<Span> spans;
  for (int y = 0; y < vga::kHeight; ++y) {
    const int state = int(shown.rowSequence[y]);
    EXPECT_EQ(out[y * vga::kWidth], grey(uint8_t(state))) << "row " << y;
    if (!spans.empty() && spans.back().state == state)
      spans.back().lastRow = y;
    else
      spans.push_back({y, y, state});
  }
  EXPECT_EQ(shown.sequence, uint64_t(spans.back().state));
  return spans;
}

void expectEqualSpans(const std::vector<Span>& got, const std::vector<Span>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].firstRow, want[i].firstRow) << "span " << i;
    EXPECT_EQ(got[i].lastRow, want[i].lastRow) << "span " << i;
    EXPECT_EQ(got[i].state, want[i].state) << "span " << i;
  }
}

void startTimeline() {
  timeline::reset();
  timeline::setWatched(true);
  timeline::setPace(1000);
  vga::reset();
  std::memset(vga::screenMemory, 1, sizeof vga::screenMemory);
  vga::screenChanged = true;
}

TEST(Scanout, ALockedRefreshFromThePublishedStepsIncludingOnePublishedLate) {
  std::vector<Span> whirl1 = {{0, 0, 15}};
  for (int j = 16; j <= 28; ++j) whirl1.push_back({1 + 16 * (j - 16), std::min(16 + 16 * (j - 16), 199), j});
  const int64_t wall_ns = 30 * kMs / 1000;  // 30 ms, when state 29 (29.58 ms) is due
  startTimeline();
  // Steps due up to 19.38 ms published, 20 on not yet (a machine running
  // late): the picture runs on from 19 at the pace, so 19 shows from its
  // own row (49) down, where the later ones will.
  publishSteps(0, 19);
  auto reader = std::make_unique<ScanoutReader>();
  std::vector<Span> late(whirl1.begin(), whirl1.begin() + 5);
  late.back().lastRow = 199;
  expectEqualSpans(composedSpans(*reader, wall_ns), late);
  // Published, the same sample shows them, and more states published after
  // it change nothing.
  publishSteps(20, 40);
  expectEqualSpans(composedSpans(*reader, wall_ns), whirl1);
  // A 72 Hz display: the free-running refresh 1, two steps back.
  std::vector<Span> free = whirl1;
  for (Span& span : free) span.state -= 2;
  auto fast = std::make_unique<ScanoutReader>();
  fast->setDisplayInterval(13'888'889);
  expectEqualSpans(composedSpans(*fast, wall_ns), free);
}

TEST(Scanout, ALongStepShowsAsSoonAsItIsDueInBothLooks) {
  // WHIRL1B at 100000000: some 1.06 s a step. The second step is due at
  // 1.06 s and nothing after it is published yet.
  const int64_t due_ns = 1'060 * kMs / 1000;
  for (ScanoutMode mode : {ScanoutMode::Raster, ScanoutMode::Frame}) {
    SCOPED_TRACE(mode == ScanoutMode::Raster ? "raster" : "frame");
    startTimeline();
    publishGrey(0, 0, true);
    publishGrey(1, 1'060 * kMs, true);
    auto reader = std::make_unique<ScanoutReader>();
    // Just before it is due: the first state everywhere.
    expectEqualSpans(composedSpans(*reader, due_ns - 1'000'000, mode), {{0, 199, 0}});
    // 5 ms after: the refresh began 7.7 ms before the step; the step lands
    // in row 121 (7.711 ms / 63.555 us = 121.3).
    if (mode == ScanoutMode::Raster)
      expectEqualSpans(composedSpans(*reader, due_ns + 5'000'000), {{0, 121, 0}, {122, 199, 1}});
    EXPECT_FALSE(reader->unchanged()) << "the step is still to show";
    // A visible scan after it, and long after (the key that ends the step
    // half a second on): the step in every row. Nothing can change then
    // until a state or a screen is published.
    expectEqualSpans(composedSpans(*reader, due_ns + 12'800'000, mode), {{0, 199, 1}});
    EXPECT_TRUE(reader->unchanged());
    expectEqualSpans(composedSpans(*reader, due_ns + 500'000'000, mode), {{0, 199, 1}});
    EXPECT_TRUE(reader->unchanged());
    publishGrey(2, 2'120 * kMs, true);
    EXPECT_FALSE(reader->unchanged()) << "a new state";
    composedSpans(*reader, 3'000 * kMs / 1000, mode);
    EXPECT_TRUE(reader->unchanged());
    vga::screenChanged = true;
    timeline::publish(2'121 * kMs, 2'121 * kMs / 1000);  // no DAC write since: only the screen
    EXPECT_FALSE(reader->unchanged()) << "a new screen";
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
  // Until a state has been read at least once: on a busy machine the writer
  // may be done before this thread first runs.
  while (!done.load() || whole == 0) {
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

TEST(Scanout, ThePictureNeverGoesBackAfterAPause) {
  // Steps up to 29 published, then the Pause key holds the machine: the
  // picture runs on from 29 (30 ms at most) and shows it in every row.
  startTimeline();
  publishSteps(0, 29);
  auto reader = std::make_unique<ScanoutReader>();
  const int64_t due29_ns = 29 * kStep_ps / 1000;
  expectEqualSpans(composedSpans(*reader, due29_ns + 100'000'000), {{0, 199, 29}});
  // Let go a second later: the next steps are due a second later than they
  // would have been. Just after step 30's due time the mapping lands between
  // 30 and 31, before the picture shown; it stays there instead, with the
  // states due by then, and moves on once the time shown passes it.
  for (int j = 30; j < 60; ++j) {
    vga::outDacEntry(1, uint8_t(j), uint8_t(j), uint8_t(j));
    timeline::publish(j * kStep_ps, j * kStep_ps / 1000 + 1'000'000'000);
  }
  expectEqualSpans(composedSpans(*reader, 30 * kStep_ps / 1000 + 1'000'100'000), {{0, 199, 30}});
  const std::vector<Span> later = composedSpans(*reader, 55 * kStep_ps / 1000 + 1'000'000'000);
  EXPECT_GT(later.front().state, 30);
}

TEST(Timeline, UnpacedTheDacIsPublishedInRunsAPresentAsksFor) {
  // A state every millisecond: the first run holds 28.6 ms of them; then
  // nothing until a present asks, and the next run starts at the next state.
  startTimeline();
  for (int ms = 0; ms < 40; ++ms) publishGrey(uint8_t(ms), ms * kMs, false);
  EXPECT_EQ(timeline::published(), 29u);
  timeline::wanted();
  for (int ms = 40; ms < 80; ++ms) publishGrey(uint8_t(ms), ms * kMs, false);
  EXPECT_EQ(timeline::published(), 29u + 29u);
  timeline::DacState state;
  ASSERT_TRUE(timeline::read(29, state));
  EXPECT_EQ(state.emulated_ps, 40 * kMs);
  // A present asks for the next run itself; paced states are all published.
  auto reader = std::make_unique<ScanoutReader>();
  ASSERT_TRUE(reader->compose(ScanoutMode::Raster, 0, nullptr));
  publishGrey(1, 90 * kMs, false);
  EXPECT_EQ(timeline::published(), 59u);
  for (int ms = 100; ms < 140; ++ms) publishGrey(uint8_t(ms - 100), ms * kMs, true);
  EXPECT_EQ(timeline::published(), 99u);
}

}  // namespace
