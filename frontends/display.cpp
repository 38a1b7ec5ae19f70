// The desktop's display of the graphics mode: picks the front-end that
// WHIRL_DISPLAY names and runs it on a thread of its own, so that presenting
// frames and pumping window events never slow the program's main loop. It
// paces frames at the front-end's rate (or the display's vertical blank) and
// composes each from the states the machine published (machine/timeline.h),
// as the beam showed them a fixed latency ago: the main loop never waits for
// it, and it never reads what the main loop is writing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/platform.h"
#include "frontends/warning/warning_screen.h"
#include "host/host.h"
#include "machine/key_buffer.h"
#include "machine/keycodes.h"
#include "machine/pace.h"
#include "machine/scanout.h"
#include "machine/timeline.h"
#include "machine/vga.h"

namespace {

// How long the end waits for a front-end to finish what it writes, and for
// a window to show its last frame: two presents' worth at the longest (one
// under way, then the last), and more, for a loaded machine.
constexpr int kFlushWait_ms = 2000;

struct Display {
  std::thread thread;                  // runs the open front-end
  std::thread::id threadId;            // that thread, once it runs
  std::atomic<bool> stopRequested{false};
  // Set at the program's first key poll: the picture is drawn by then, so
  // the first frame shown is the rings, never the mode set's black screen.
  std::atomic<bool> pictureReady{false};
  const Frontend* active = nullptr;    // the open front-end, or null
  bool hooksAdded = false;             // the restore hooks are in place
  bool shown = false;                  // the graphics mode has been shown
  // The picture was drawn on the terminal's alternate screen: the user's
  // main screen is left as it was, not cleared as the mode's end would.
  std::atomic<bool> keepTextScreen{false};
  std::string failures;                // why front-ends could not be opened
  std::atomic<bool> opened{false};     // the front-end's open succeeded
  std::string detail;                  // how the open front-end shows the picture
  std::atomic<bool> lost{false};       // the connection to the display went away
  std::string lostWhy;                 // set before `lost`
  std::promise<void> finished;         // the display thread has left its loop (and flushed)
  std::future<void> whenFinished;      // its future, taken before the thread starts
  // The first-run warning: drawn by the program's thread before `warning`
  // says Showing (release), read by the display thread only after.
  enum Warning { None, Showing, Answered };
  std::atomic<int> warning{None};
  WarningScreen warningScreen;
};
Display display;

// Whether the display thread presents: the program's picture once its first
// key poll came, or the warning while one is shown or just answered.
bool presenting() {
  return display.pictureReady.load(std::memory_order_acquire) ||
         display.warning.load(std::memory_order_acquire) != Display::None;
}

// The warning (or, answered, black) as a frame of one DAC state.
struct WarningFrame {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(vga::kScreenBytes);
  uint32_t colours[256];
  const uint32_t* rows[vga::kHeight];
  Frame make(const WarningScreen& screen) {
    buildColourLookup(screen.dac, colours, PixelOrder::Xrgb);
    convertPixels(screen.indices, colours, pixels.data());
    for (const uint32_t*& row : rows) row = colours;
    return Frame{pixels.data(), screen.indices, screen.dac, rows};
  }
};

// When the display opened and showed its first frame, for WHIRL_STATS: wall
// clock nanoseconds, so that a script can take them from its own launch time.
struct LaunchTimes {
  std::atomic<int64_t> opened{0}, firstFrame{0};
};
LaunchTimes launch;

// Steps (DAC states) between presented frames, for WHIRL_STATS: their count,
// mean and spread say how evenly the animation is shown; and the same for
// each row on its own (the beam's look shows a state a row). Counted from
// the first frame that moves on: until the latency has passed, the first
// frames all show the first state.
struct FrameStats {
  std::atomic<uint64_t> frames{0};  // counted
  bool moving = false;              // the display thread's, as is the next
  uint64_t lastSequence = 0;
  std::atomic<double> sum{0}, sumSquares{0};
  // Each row's steps from frame to frame, under the lock (the report reads
  // them from another thread), counted once every row has left the first
  // state.
  std::mutex rowsLock;
  uint64_t firstSequence = 0;
  uint64_t rowFrames = 0;
  uint64_t lastRow[vga::kHeight] = {};
  double rowSum[vga::kHeight] = {}, rowSumSquares[vga::kHeight] = {};
  uint64_t seamed = 0;  // frames whose rows show more than one state
  // Steps by the frame they first show in: how many, and how many of them
  // first show below a seam (the refresh was scanning when they were made).
  uint64_t firstShown = 0, firstSeamed = 0;
  // How far the lattice of seams moves from frame to frame: the first seam's
  // row, taken modulo the spacing of the first two.
  int lastSeam = -1;
  double seamMoves = 0;
  uint64_t seamFrames = 0;
  void addSeams(const uint64_t rowSequence[vga::kHeight]) {
    int seam[2] = {-1, -1}, found = 0;
    for (int y = 1; y < vga::kHeight && found < 2; ++y)
      if (rowSequence[y] != rowSequence[y - 1]) seam[found++] = y;
    if (found < 2) {
      lastSeam = -1;
      return;
    }
    const int spacing = seam[1] - seam[0];
    if (lastSeam >= 0) {
      int moved = ((seam[0] - lastSeam) % spacing + spacing) % spacing;
      if (2 * moved > spacing) moved -= spacing;
      seamMoves += std::abs(moved);
      ++seamFrames;
    }
    lastSeam = seam[0];
  }
  void add(uint64_t sequence, const uint64_t rowSequence[vga::kHeight]) {
    if (!moving) {
      moving = frames.load(std::memory_order_relaxed) > 0 && sequence != lastSequence;
      if (!moving) {
        lastSequence = sequence;
        std::lock_guard<std::mutex> hold(rowsLock);
        firstSequence = sequence;
        std::copy(rowSequence, rowSequence + vga::kHeight, lastRow);
        frames.store(1, std::memory_order_release);
        return;
      }
    }
    const uint64_t n = frames.load(std::memory_order_relaxed);
    const double steps = double(sequence - lastSequence);
    sum.store(sum.load(std::memory_order_relaxed) + steps, std::memory_order_relaxed);
    sumSquares.store(sumSquares.load(std::memory_order_relaxed) + steps * steps, std::memory_order_relaxed);
    lastSequence = sequence;
    {
      std::lock_guard<std::mutex> hold(rowsLock);
      const bool counted = lastRow[0] != firstSequence;
      const uint64_t previousBottom = lastRow[vga::kHeight - 1];
      for (int y = 0; y < vga::kHeight; ++y) {
        const double rowSteps = double(rowSequence[y] - lastRow[y]);
        if (counted) {
          rowSum[y] += rowSteps;
          rowSumSquares[y] += rowSteps * rowSteps;
        }
        lastRow[y] = rowSequence[y];
      }
      if (counted) {
        const uint64_t bottom = rowSequence[vga::kHeight - 1];
        if (bottom > previousBottom) {
          firstShown += bottom - previousBottom;
          firstSeamed += bottom - std::max(previousBottom, rowSequence[0]);
        }
      }
      rowFrames += counted;
      if (counted) addSeams(rowSequence);
      seamed += counted && rowSequence[0] != rowSequence[vga::kHeight - 1];
    }
    frames.store(n + 1, std::memory_order_release);
  }
};
FrameStats frameStats;

// The times frames reached the screen, as the compositor reports them, for
// WHIRL_STATS: how far apart, how evenly, and the refresh it gives.
struct PresentedStats {
  std::atomic<uint64_t> frames{0};
  int64_t last_ns = 0;  // the display thread's
  std::atomic<double> sum_ms{0}, sumSquares_ms{0};
  std::atomic<int64_t> refresh_ns{0};
  void add(int64_t presented_ns, int64_t refresh) {
    const uint64_t n = frames.load(std::memory_order_relaxed);
    if (n > 0) {
      const double apart_ms = double(presented_ns - last_ns) / 1e6;
      sum_ms.store(sum_ms.load(std::memory_order_relaxed) + apart_ms, std::memory_order_relaxed);
      sumSquares_ms.store(sumSquares_ms.load(std::memory_order_relaxed) + apart_ms * apart_ms,
                          std::memory_order_relaxed);
    }
    last_ns = presented_ns;
    if (refresh > 0) refresh_ns.store(refresh, std::memory_order_relaxed);
    frames.store(n + 1, std::memory_order_release);
  }
};
PresentedStats presentedStats;

void reportLaunchIfAsked() {
  if (!host::settings().stats || !launch.opened) return;
  char line[320];
  int n = std::snprintf(line, sizeof line, "whirl: display opened at %lld ns, first frame at %lld ns%s%s\n",
                        (long long)launch.opened.load(), (long long)launch.firstFrame.load(),
                        display.detail.empty() ? "" : "; ", display.detail.c_str());
  platform::writeErrorLine(line, size_t(n));
  const uint64_t frames = frameStats.frames.load(std::memory_order_acquire);
  if (frames < 2) return;
  const double mean = frameStats.sum.load(std::memory_order_relaxed) / double(frames - 1);
  const double square = frameStats.sumSquares.load(std::memory_order_relaxed) / double(frames - 1);
  n = std::snprintf(line, sizeof line, "whirl: %llu frames presented, %.2f steps apart (standard deviation %.2f)\n",
                    (unsigned long long)frames, mean, std::sqrt(std::max(0.0, square - mean * mean)));
  platform::writeErrorLine(line, size_t(n));
  // Per row: the mean over the rows, the largest row's spread, and the
  // spread of every row's steps together.
  double rowMean = 0, worst = 0, all = 0, seamed = 0, seamMoves = 0, firstSeamed = 0;
  uint64_t firstShown = 0;
  {
    std::lock_guard<std::mutex> hold(frameStats.rowsLock);
    const double counted = double(frameStats.rowFrames);
    if (counted == 0) return;
    seamed = 100.0 * double(frameStats.seamed) / counted;
    if (frameStats.seamFrames) seamMoves = frameStats.seamMoves / double(frameStats.seamFrames);
    firstShown = frameStats.firstShown;
    if (firstShown) firstSeamed = 100.0 * double(frameStats.firstSeamed) / double(firstShown);
    for (int y = 0; y < vga::kHeight; ++y) {
      const double m = frameStats.rowSum[y] / counted;
      const double sq = frameStats.rowSumSquares[y] / counted;
      rowMean += m / vga::kHeight;
      all += sq / vga::kHeight;
      worst = std::max(worst, std::sqrt(std::max(0.0, sq - m * m)));
    }
  }
  n = std::snprintf(line, sizeof line,
                    "whirl: each row %.2f steps apart (standard deviation at most %.2f in a row, %.2f overall); "
                    "%.0f %% of frames with a seam, the seams %.2f rows a frame; "
                    "%llu steps shown, %.0f %% of them first below a seam\n",
                    rowMean, worst, std::sqrt(std::max(0.0, all - rowMean * rowMean)), seamed, seamMoves,
                    (unsigned long long)firstShown, firstSeamed);
  platform::writeErrorLine(line, size_t(n));
  const uint64_t shown = presentedStats.frames.load(std::memory_order_acquire);
  if (shown < 2) return;
  const double apart = presentedStats.sum_ms.load(std::memory_order_relaxed) / double(shown - 1);
  const double squares = presentedStats.sumSquares_ms.load(std::memory_order_relaxed) / double(shown - 1);
  const int64_t refresh = presentedStats.refresh_ns.load(std::memory_order_relaxed);
  n = std::snprintf(line, sizeof line,
                    "whirl: %llu frames reached the screen, %.2f ms apart (standard deviation %.2f ms); "
                    "refresh %.2f ms, as the compositor reports\n",
                    (unsigned long long)shown, apart, std::sqrt(std::max(0.0, squares - apart * apart)),
                    double(refresh) / 1e6);
  platform::writeErrorLine(line, size_t(n));
}

void displayLoop(const Frontend* frontend, const char* title, std::promise<bool> opened) {
  display.threadId = std::this_thread::get_id();
  int frame_us = 0;
  if (!frontend->open(frontend->context, title, &frame_us)) {
    opened.set_value(false);
    return;
  }
  if (frame_us != 0) {  // one that shows frames
    launch.opened = platform::wallClockNs();
    timeline::setWatched(true);
  }
  display.opened.store(true);
  opened.set_value(true);
  std::vector<uint32_t> pixels(vga::kScreenBytes);
  auto reader = std::make_unique<ScanoutReader>();
  ScanoutMode mode = host::settings().scanout;
  if (frontend->oneStatePerFrame) mode = ScanoutMode::Frame;
  // The interval between presents: the front-end's, or measured at the
  // vertical blank below.
  bool atVblank = frame_us < 0;
  int64_t interval_ns = frame_us == kFrameAtVblank ? 16'666'667 : int64_t(frame_us < 0 ? -frame_us : frame_us) * 1000;
  std::unique_ptr<WarningFrame> warningFrame;
  std::unique_ptr<WarningScreen> black;
  const bool stats = host::settings().stats;  // the frames' statistics are kept only for WHIRL_STATS
  // The last frame composed: what it showed, and its pixels (null when the
  // front-end draws from the rows' colours).
  auto shown = std::make_unique<ScanoutShown>();
  bool composed = false;
  uint32_t* composedPixels = nullptr;
  // Presents the picture as it stood at wall time `slot` less the latency.
  auto presentAt = [&](int64_t slot) {
    if (!display.pictureReady.load(std::memory_order_acquire)) {
      if (!warningFrame) {
        warningFrame = std::make_unique<WarningFrame>();
        black = std::make_unique<WarningScreen>();
        clearWarningScreen(*black);
      }
      const bool showing = display.warning.load(std::memory_order_acquire) == Display::Showing;
      frontend->present(frontend->context, warningFrame->make(showing ? display.warningScreen : *black));
      return;
    }
    // Nothing published since a frame that showed the newest state in every
    // row: no composition, the same frame again. The machine is still asked
    // for its next states (unpaced, it publishes only when asked).
    uint32_t* out = !frontend->wantsPixels || frontend->wantsPixels(frontend->context) ? pixels.data() : nullptr;
    if (composed && (composedPixels || !out) && reader->unchanged()) {
      timeline::wanted();
      frontend->present(frontend->context, Frame{composedPixels, reader->screen(), reader->shownDac(),
                                                 reader->rowColours(), false, true});
      if (stats) frameStats.add(shown->sequence, shown->rowSequence);
      return;
    }
    reader->setDisplayInterval(interval_ns);
    if (!reader->compose(mode, slot - kScanoutLatency_ns, out, PixelOrder::Xrgb, shown.get())) return;
    composed = true;
    composedPixels = out;
    frontend->present(frontend->context,
                      Frame{out, reader->screen(), reader->shownDac(), reader->rowColours()});
    if (stats) frameStats.add(shown->sequence, shown->rowSequence);
    if (!launch.firstFrame) launch.firstFrame = platform::wallClockNs();
  };

  // At the vertical blank: each present waits for it, and the interval
  // between them, measured, says when the next frame will show.
  int64_t lastPresent = 0;
  int quickPresents = 0;
  while (atVblank && !display.stopRequested.load(std::memory_order_acquire)) {
    if (!presenting()) {
      frontend->pollInput(frontend->context, 10);
      continue;
    }
    const int64_t now = pace::wallNow_ns();
    // Sampled from the blank just passed, not the one to come: the machine
    // runs up to a batch behind the wall clock, and a sample a latency before
    // the coming blank would lie past the newest state it has published.
    presentAt(lastPresent && lastPresent + interval_ns > now ? lastPresent : now);
    const int64_t after = pace::wallNow_ns();
    if (lastPresent) {
      const int64_t took = after - lastPresent;
      interval_ns += (took - interval_ns) / 8;
      // A present that does not wait (a hidden window, a driver that ignores
      // vsync) would spin: the timer takes over, at the interval measured
      // before, or 60 Hz.
      quickPresents = took < 2'000'000 ? quickPresents + 1 : 0;
      if (quickPresents == 30) {
        atVblank = false;
        if (interval_ns < 5'000'000) interval_ns = 16'666'667;
      }
    }
    lastPresent = after;
    // The next compose comes at once; the one after it, a blank later.
    timeline::setPresentTimes({after + interval_ns, interval_ns});
    frontend->pollInput(frontend->context, 0);
  }

  // On a timer. Between frames the front-end waits for its input, which
  // ends the wait as it comes, as `wake` does: one wake-up a frame when
  // nothing comes. Waits are whole milliseconds, rounded up: a frame up to
  // 1 ms late, never a spin for the rest.
  int64_t nextFrame = pace::wallNow_ns();
  while (!display.stopRequested.load(std::memory_order_acquire)) {
    int64_t now = pace::wallNow_ns();
    const bool ready = presenting();
    if (frame_us != 0 && ready && now >= nextFrame) {
      // The picture of the frame's own slot, not of the moment the wait
      // ended: the steps between frames stay even.
      presentAt(nextFrame);
      nextFrame += interval_ns;
      now = pace::wallNow_ns();
      if (nextFrame < now) nextFrame = now + interval_ns / 4;
      timeline::setPresentTimes({nextFrame, interval_ns});
    }
    // Nothing to present (yet): wait to be woken, by the first key poll say.
    int wait_ms = frame_us != 0 && !frontend->idleBetweenFrames ? 10 : -1;
    if (frame_us != 0 && ready) {
      const int64_t left = (nextFrame - now + 999'999) / 1'000'000;
      wait_ms = int(std::clamp<int64_t>(left, 0, INT32_MAX));
    }
    frontend->pollInput(frontend->context, wait_ms);
  }
  timeline::setPresentTimes({0, 0});
  // The end: the state of this moment, the newest published (the program's
  // last), in every row, as the window's last frame.
  if (frontend->showsLastState && frame_us != 0 && display.pictureReady.load(std::memory_order_acquire)) {
    reader->setDisplayInterval(interval_ns);
    if (reader->compose(ScanoutMode::Frame, INT64_MAX, pixels.data())) {
      Frame last{pixels.data(), reader->screen(), reader->shownDac(), reader->rowColours()};
      last.last = true;
      frontend->present(frontend->context, last);
    }
  }
  if (frontend->flush) frontend->flush(frontend->context);
  display.finished.set_value();
}

}  // namespace

void noteOpenFailure(const char* frontend, const char* why) {
  if (!display.failures.empty()) display.failures += "; ";
  display.failures += std::string(frontend) + ": " + why;
}

void noteDisplayDetail(const char* detail) { display.detail = detail; }

void notePresented(int64_t presented_ns, int64_t refresh_ns) { presentedStats.add(presented_ns, refresh_ns); }

void displayLost(const char* why) {
  display.lostWhy = why;
  display.lost.store(true);
  // Found by another thread (the end's own wake-up of the display, say),
  // there is no main loop left to see a key: the program ends here.
  if (std::this_thread::get_id() != display.threadId) platform::finishNow(1, "whirl: " + display.lostWhy);
  // Lost while opening, it is only why this front-end could not be had.
  if (display.opened.load()) platform::noteDisplayLost("whirl: " + display.lostWhy);
  keybuf::pushEnding(keys::kEscape);  // as when the window is closed, held by Pause or not
  platform::waitForever();
}

namespace {

// The front-ends to try, in the table's order: those WHIRL_DISPLAY names, or
// when it names none those tried then (a screensaver run: the first of them,
// its window or nothing). Empty for a name no front-end has.
std::vector<const Frontend*> frontendsToTry() {
  const char* name = host::settings().display;
  const bool named = name != nullptr;
  std::vector<const Frontend*> chosen;
  for (const Frontend* frontend : kFrontends) {
    if (platform::screensaverRun() && frontend->notForScreensaver) continue;
    if (named ? std::strcmp(name, frontend->name) == 0 : frontend->triedWhenUnnamed) chosen.push_back(frontend);
    if (!named && !chosen.empty() && platform::screensaverRun()) break;
  }
  return chosen;
}

}  // namespace

std::string frontendNames() {
  std::string names;
  for (const Frontend* frontend : kFrontends) {
    bool seen = false;
    for (const Frontend* before : kFrontends) {
      if (before == frontend) break;
      seen = seen || std::strcmp(before->name, frontend->name) == 0;
    }
    if (seen) continue;
    if (!names.empty()) names += ',';
    names += frontend->name;
  }
  return names;
}

namespace {

bool openFrontend(const Frontend* frontend, const char* title) {
  display.stopRequested = false;
  display.opened = false;
  display.finished = std::promise<void>();
  display.whenFinished = display.finished.get_future();
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  display.thread = std::thread(displayLoop, frontend, title, std::move(opened));
  // A connection lost while opening parks the display thread for good.
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (display.lost.load()) {
      display.thread.detach();
      display.lost.store(false);
      noteOpenFailure(frontend->name, display.lostWhy.c_str());
      return false;
    }
  }
  if (!result.get()) {
    display.thread.join();
    return false;
  }
  display.active = frontend;
  if (frontend->keepsTextScreen) display.keepTextScreen.store(true);
  return true;
}

// Async-signal-safe: the mode set back to text clears the text screen.
void clearTextScreen() {
  if (display.shown && !display.keepTextScreen.load()) platform::clearTextScreen();
}

}  // namespace

namespace host {

std::string displayNames() { return frontendNames(); }

bool openDisplay(const char* title) {
  if (display.active) return true;
  const std::vector<const Frontend*> frontends = frontendsToTry();  // a name none has is refused at start
  // Hook order matters: hooks run newest first, so on a normal end the
  // display closes first, then whatever the front-end put back on its own,
  // and the text screen is cleared last.
  // The statistics' hook, added first, runs after every other.
  if (!display.hooksAdded) {
    addRestoreHook(reportLaunchIfAsked, false);
    addRestoreHook(clearTextScreen, true);
  }
  // No window to be had: the terminal, when the program runs in one.
  bool opened = false;
  for (const Frontend* frontend : frontends)
    if (!opened) opened = openFrontend(frontend, title);
  if (!opened) {
    // One line of reason before the report.
    if (!frontends.empty() && !display.failures.empty()) {
      const std::string line = "whirl: no display: " + display.failures + "\n";
      platform::writeErrorLine(line.data(), line.size());
    }
    return false;
  }
  if (!display.hooksAdded) addRestoreHook(closeDisplay, false);
  display.hooksAdded = true;
  display.shown = true;
  return true;
}

void closeDisplay() {
  if (!display.active) return;
  if (display.thread.joinable()) {
    display.stopRequested = true;
    if (display.active->wake && !display.lost.load()) display.active->wake(display.active->context);
    // One that writes a file is given a while to finish it, and a window
    // that shows the last state a while to show it; any other is left to
    // the process's end, which comes next: waiting for it to finish a frame
    // (or for one whose connection went away) would only delay it.
    if (!display.lost.load()) {
      if (display.active->flush) {
        display.whenFinished.wait_for(std::chrono::milliseconds(kFlushWait_ms));
      } else if (display.active->showsLastState) {
        display.whenFinished.wait_for(std::chrono::milliseconds(kLastFrameWait_ms));
      }
    }
    display.thread.detach();
  }
  display.active = nullptr;
}

bool acceptFlashing(const char* title, double colourCycle_s) {
  static bool asked = false;  // the warning is drawn once, before the display thread reads it
  if (asked || !display.active || !display.active->showsWarning || !platform::warningWanted()) return true;
  asked = true;
  drawWarningScreen(title, colourCycle_s, display.warningScreen);
  keybuf::flush();
  display.warning.store(Display::Showing, std::memory_order_release);
  if (display.active->wake) display.active->wake(display.active->context);
  uint16_t code = 0;
  while (!keybuf::take(code)) keybuf::waitFor(-1);  // a Pause key's hold ends with no key
  display.warning.store(Display::Answered, std::memory_order_release);
  if (display.active->wake) display.active->wake(display.active->context);
  keybuf::flush();  // the answer's own repeats are no key of the program's
  if (code == keys::kEscape) return false;
  platform::rememberWarningAccepted();
  return true;
}

void keyPolled() {
  // One load a pass once the first frame is allowed.
  if (display.pictureReady.load(std::memory_order_relaxed)) return;
  display.pictureReady.store(true, std::memory_order_release);
  if (display.active && display.active->wake) display.active->wake(display.active->context);
}

}  // namespace host
