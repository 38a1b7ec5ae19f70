// The built programs end to end, headless: exit codes, reports, captures.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "programs/palette.h"
#include "machine/scanout.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

struct Png {
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<uint8_t> pixels;
  std::vector<png_color> palette;
  png_uint_32 resX = 0, resY = 0;
};

bool readPng(const std::string& path, Png& png) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(p, f);
  png_read_info(p, info);
  png.width = int(png_get_image_width(p, info));
  png.height = int(png_get_image_height(p, info));
  png.bitDepth = png_get_bit_depth(p, info);
  png.colourType = png_get_color_type(p, info);
  png_colorp plte;
  int count = 0;
  if (png_get_PLTE(p, info, &plte, &count)) png.palette.assign(plte, plte + count);
  int unit;
  png_get_pHYs(p, info, &png.resX, &png.resY, &unit);
  png.pixels.resize(size_t(png.width) * png.height);
  for (int y = 0; y < png.height; ++y) png_read_row(p, png.pixels.data() + y * png.width, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  std::fclose(f);
  return true;
}

std::string tempPath(const char* name) {
  return (fs::temp_directory_path() / (std::string("whirl-test-") + std::to_string(getpid()) + "-" + name)).string();
}

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "WHIRL_DISPLAY",
                                             "WHIRL_SCREENSHOT", "NO87", "XSCREENSAVER_WINDOW"};

TEST(Programs, KeyAtTheFirstPollEndsBeforeAnyRotationWithTheExactPicture) {
  for (const char* program : {WHIRL1_PATH}) {
    std::string shot = tempPath("start.png");
    ProgramOptions o;
    o.unsetEnv = kNoDisplay;
    o.setEnv = {"WHIRL_DISPLAY=headless", "WHIRL_SCREENSHOT=" + shot};
    o.input = "x";
    ProgramRun run = runProgram(program, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");  // nothing but the picture, and no control sequence to a pipe
    Png png;
    ASSERT_TRUE(readPng(shot, png));
    fs::remove(shot);
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.resX * 5, png.resY * 6);  // pixels 5 wide to 6 tall

    // The palette is the colour table, unrotated, with entry 0 black.
    buildColourTable();
    ASSERT_EQ(png.palette.size(), 256u);
    for (int k = 0; k < 256; ++k) {
      EXPECT_EQ(png.palette[k].red, widenComponent(uint8_t(ColourTable[k][0]))) << k;
      EXPECT_EQ(png.palette[k].green, widenComponent(uint8_t(ColourTable[k][1]))) << k;
      EXPECT_EQ(png.palette[k].blue, widenComponent(uint8_t(ColourTable[k][2]))) << k;
    }
    // The picture, byte for byte, against the one kept in the repository.
    Png golden;
    ASSERT_TRUE(readPng(GOLDEN_DIR "/whirl1_start.png", golden));
    EXPECT_TRUE(png.pixels == golden.pixels);
    std::vector<int> zeros;
    std::set<int> colours(png.pixels.begin(), png.pixels.end());
    for (int i = 0; i < 64000; ++i)
      if (png.pixels[i] == 0) zeros.push_back(i);
    EXPECT_EQ(zeros, (std::vector<int>{92 * 320 + 161, 92 * 320 + 162, 92 * 320 + 163}));
    EXPECT_EQ(colours.size(), 112u);  // 111 ring colours and the background
    EXPECT_EQ(*std::next(colours.begin()), 9);
    EXPECT_EQ(*colours.rbegin(), 183);
    EXPECT_EQ(png.pixels[0], 179);
    EXPECT_EQ(png.pixels[319], 178);
    EXPECT_EQ(png.pixels[199 * 320], 183);
    EXPECT_EQ(png.pixels[199 * 320 + 319], 182);
  }
}

TEST(Programs, NoDisplayIsAnIllegalFunctionCallAfterALineSayingWhy) {
  const std::string report = "\nIllegal function call in module WHIRL1   at address 1000:0011\n";
  struct Case {
    std::vector<std::string> env;
    std::string reason;  // the one line before the report
  };
  const Case cases[] = {
      {{}, "whirl: no display: no window: neither DISPLAY nor WAYLAND_DISPLAY is set; "
           "no terminal display: standard output is not a terminal\n"},
      {{"WHIRL_DISPLAY=window"}, "whirl: no display: no window: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {{"WHIRL_DISPLAY=terminal"}, "whirl: no display: no terminal display: standard output is not a terminal\n"},
      // No server at DISPLAY, and nothing set up for Wayland: only the reason,
      // no library's own complaint about either.
      {{"DISPLAY=:8531", "WHIRL_DISPLAY=window"},
       "whirl: no display: no window: cannot connect to the display server (x11 not available)\n"},
      {{"WAYLAND_DISPLAY=wayland-9", "WHIRL_DISPLAY=window"},
       "whirl: no display: no Wayland window: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not; "
       "no window: DISPLAY is not set\n"},
      // No compositor at WAYLAND_DISPLAY: the X11 window would be next.
      {{"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=/nonexistent-whirl-runtime-dir", "WHIRL_DISPLAY=window"},
       "whirl: no display: no Wayland window: no compositor answers at WAYLAND_DISPLAY=wayland-9; "
       "no window: DISPLAY is not set\n"},
  };
  for (const Case& c : cases) {
    ProgramOptions o;
    o.unsetEnv = kNoDisplay;
    o.unsetEnv.push_back("XDG_RUNTIME_DIR");
    o.setEnv = c.env;
    ProgramRun run = runProgram(WHIRL1_PATH, o);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.err, c.reason + report);
  }
}

TEST(Programs, AnXscreensaverWindowThatIsNoWindowIdIsAnIllegalFunctionCall) {
  // Set at all, the variable makes WHIRL1 a screensaver module, which shows
  // that window or nothing: a value that is no id says so, as one naming no
  // window does, instead of opening a window of its own.
  const std::string report = "\nIllegal function call in module WHIRL1   at address 1000:0011\n";
  for (const std::string value : {"0", "-1", "0xZZ", "12345678901234567890", " 0x400001", "", "\x1b]0;x\x07"}) {
    SCOPED_TRACE("XSCREENSAVER_WINDOW=\"" + value + "\"");
    ProgramOptions o;
    o.unsetEnv = kNoDisplay;
    o.setEnv = {"DISPLAY=:8531", "XSCREENSAVER_WINDOW=" + value};
    ProgramRun run = runProgram(WHIRL1_PATH, o);
    EXPECT_EQ(run.exitCode, 255);
    std::string shown = value == "\x1b]0;x\x07" ? "\\x1b]0;x\\x07" : value;
    EXPECT_EQ(run.err, "whirl: no display: no window: XSCREENSAVER_WINDOW=" + shown +
                           " is not a window id (decimal, or hexadecimal with 0x)\n" + report);
  }
}

TEST(Programs, AWhirlPaceThatIsNoPaceIsShownEscaped) {
  ProgramOptions o;
  o.unsetEnv = kNoDisplay;
  o.setEnv = {"WHIRL_DISPLAY=headless", "WHIRL_PACE=\x1b[2J\r2"};
  ProgramRun run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "whirl: WHIRL_PACE=\\x1b[2J\\x0d2 is not a pace (use period, unlimited or a positive decimal factor such as 2)\n");
}

TEST(Programs, StatsGiveARateOnlyWhenThereAreTwoPassesToTimeBetween) {
  ProgramOptions o;
  o.unsetEnv = kNoDisplay;
  o.setEnv = {"WHIRL_DISPLAY=headless", "WHIRL_STATS=1"};
  o.input = "x";  // ends the program at the first poll: one pass
  ProgramRun run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, 0);
  // "whirl: 1 main-loop pass in S.SSS s (too few for a rate)", S any digits.
  const std::string head = "whirl: 1 main-loop pass in ", tail = " s (too few for a rate)\n";
  const bool shape = run.err.size() > head.size() + tail.size() + 4 && run.err.compare(0, head.size(), head) == 0 &&
                     run.err.compare(run.err.size() - tail.size(), tail.size(), tail) == 0;
  const std::string time = shape ? run.err.substr(head.size(), run.err.size() - head.size() - tail.size()) : "";
  const size_t point = time.find('.');
  EXPECT_TRUE(shape && point != std::string::npos && point > 0 && time.size() == point + 4 &&
              time.find_first_not_of("0123456789.") == std::string::npos)
      << run.err;
  // A break at WHIRL1B's prompt ends it before the main loop: no pass.
  o.input = "\x03";
  run = runProgram(WHIRL1B_PATH, o);
  EXPECT_NE(run.err.find("whirl: 0 main-loop passes in 0.000 s (too few for a rate)\n"), std::string::npos) << run.err;
}

TEST(Programs, No87IsEchoedAsTheFirstLine) {
  ProgramOptions o;
  o.unsetEnv = kNoDisplay;
  o.setEnv = {"WHIRL_DISPLAY=headless", "NO87=abc"};
  o.input = "q";
  ProgramRun run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "abc\n");
  o.setEnv = {"WHIRL_DISPLAY=headless", "NO87="};
  run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.out, "");
}

TEST(Programs, UnwritableScreenshotExitsWithOneAndSaysWhyInOneLine) {
  // Each case in a folder of its own, holding only what the case puts there.
  const fs::path dir = tempPath("shots");
  fs::remove_all(dir);
  const std::string inMissingDir = "/nonexistent-dir/shot.png";
  struct Case {
    std::string name;  // in `dir`, or a path of its own when absolute
    std::string setUp;  // "fifo", "link-to-fifo", "read-only", "directory" or ""
    long sizeLimit;
    std::string why;  // the end of the one line on standard error
  };
  const Case cases[] = {
      {inMissingDir, "", -1, "No such file or directory"},
      // The write fails part-way, under a shell's ulimit -f: the program's
      // message alone, not the PNG library's as well, and no signal's end.
      {"too-large.png", "", 1024, "File too large"},
      {"fifo.png", "fifo", -1, "it is a FIFO, not a regular file"},
      {"link.png", "link-to-fifo", -1, "it is a FIFO, not a regular file"},
      {"kept.png", "read-only", -1, "it is read-only"},
      {"folder.png", "directory", -1, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(dir);
    const bool absolute = c.name[0] == '/';
    const std::string path = absolute ? c.name : (dir / c.name).string();
    std::string shown = path;
    if (c.setUp == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    if (c.setUp == "link-to-fifo") {
      ASSERT_EQ(mkfifo((dir / "real-fifo").c_str(), 0644), 0);
      fs::create_symlink("real-fifo", path);
      shown = path + " (a link to " + (dir / "real-fifo").string() + ")";
    }
    if (c.setUp == "read-only") {
      std::ofstream(path) << "keep me";
      fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    }
    if (c.setUp == "directory") fs::create_directory(path);
    const auto before = absolute ? std::vector<fs::path>{} : std::vector<fs::path>(fs::directory_iterator(dir), {});

    ProgramOptions o;
    o.unsetEnv = kNoDisplay;
    o.setEnv = {"WHIRL_DISPLAY=headless", "WHIRL_SCREENSHOT=" + path};
    o.input = "x";
    o.fileSizeLimit = c.sizeLimit;
    ProgramRun run = runProgram(WHIRL1_PATH, o);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "whirl: cannot write screenshot " + shown + ": " + c.why + "\n");
    if (!absolute) {
      auto after = std::vector<fs::path>(fs::directory_iterator(dir), {});
      std::sort(after.begin(), after.end());
      auto expected = before;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(after, expected) << "nothing is left behind, nothing taken away";
    }
    if (c.setUp == "read-only") {
      std::ifstream in(path);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(text, "keep me");
    }
    if (c.setUp.empty()) {
      EXPECT_FALSE(fs::exists(path));
    }
    fs::remove_all(dir);
  }
  // A control character in the name is shown escaped.
  ProgramOptions o;
  o.unsetEnv = kNoDisplay;
  o.setEnv = {"WHIRL_DISPLAY=headless", "WHIRL_SCREENSHOT=/nonexistent-dir/\x1b[2Jshot.png"};
  o.input = "x";
  ProgramRun run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "whirl: cannot write screenshot /nonexistent-dir/\\x1b[2Jshot.png: No such file or directory\n");
}

TEST(Programs, EndOfInputEndsNormallyAndSignalsEndWithTheirCode) {
  ProgramOptions o;
  o.unsetEnv = kNoDisplay;
  o.setEnv = {"WHIRL_DISPLAY=headless"};
  ProgramRun run = runProgram(WHIRL1_PATH, o);  // standard input empty
  EXPECT_EQ(run.exitCode, 0);
  // Ctrl-C's signal is ignored; SIGTERM ends the program with 128 + 15.
  o.keepInputOpen = true;
  o.signalAfter_ms = 300;
  o.signal = SIGINT;
  o.secondSignal = SIGTERM;
  run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, 143) << run.err;
  o.signal = SIGHUP;
  o.secondSignal = 0;
  run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, 129);
}

TEST(Programs, ClosedOutputPipeEndsTheProgramLikeASignal) {
  ProgramOptions o;
  o.unsetEnv = kNoDisplay;
  o.setEnv = {"WHIRL_DISPLAY=headless"};
  o.input = "5\n";
  o.closeOutput = true;  // the prompt cannot be written
  ProgramRun run = runProgram(WHIRL1B_PATH, o);
  EXPECT_EQ(run.exitCode, 128 + SIGPIPE);
}

}  // namespace
