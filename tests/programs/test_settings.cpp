// Every setting of the table (host/common/setting_table.h): a bad value is
// refused at once in both programs, the terminal untouched, the message
// escaped and bounded; and the docs list every setting with its values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/common/setting_table.h"
#include "support/program_runner.h"
#include "support/pty_run.h"

namespace {

// ESC, a line feed and 5,000 characters: a value that could drive the
// terminal or run on for screens, were it repeated as it is.
const std::string kHostile = "\x1b[2J\x1b[31m\nX" + std::string(5000, 'x');

// What every refusal shows of that value.
const std::string kShownStart = "\\x1b[2J\\x1b[31m\\x0aX";

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names WHIRL_DISPLAY takes, as the program's refusal lists them:
// comma-separated.
std::string frontendNames() {
  ProgramOptions o;
  o.setEnv = {"WHIRL_DISPLAY=?"};
  const std::string err = runProgram(WHIRL1_PATH, o).err;
  const size_t from = err.find("(use "), to = err.rfind(')');
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  // "a, b or c" as "a,b,c".
  const std::string listed = err.substr(from + 5, to - from - 5);
  std::string names;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (listed.compare(i, 2, ", ") == 0) {
      names += ',';
      i += 1;
    } else if (listed.compare(i, 4, " or ") == 0) {
      names += ',';
      i += 3;
    } else {
      names += listed[i];
    }
  }
  return names;
}

std::vector<std::string> split(const std::string& values) {
  std::vector<std::string> words;
  std::stringstream in(values);
  for (std::string w; std::getline(in, w, ',');) words.push_back(w);
  return words;
}

TEST(Settings, ABadValueIsRefusedAtOnceEscapedAndBoundedBeforeTheTerminalIsTouched) {
  const std::string frontends = frontendNames();
  ASSERT_EQ(split(frontends).size(), 3u) << frontends;
  for (int i = 0; i < settingTable::kCount; ++i) {
    const settingTable::Setting& s = settingTable::kTable[i];
    if (!(s.hosts & settingTable::kPosix) || s.checked != settingTable::Checked::AtStart) continue;
    const std::string expected = "whirl: " + settingTable::refusal(s, kHostile.c_str(), frontends.c_str());
    for (const char* program : {WHIRL1_PATH, WHIRL1B_PATH}) {
      SCOPED_TRACE(std::string(s.name) + " in " + program);
      PtyRun run = startOnPty(program, {"WHIRL_DISPLAY=headless", std::string(s.name) + "=" + kHostile});
      const std::string shown = readFor(run.master, 300);
      termios after;
      const int code = waitExit(run.pid, 5);
      ASSERT_EQ(tcgetattr(run.master, &after), 0);
      close(run.master);
      EXPECT_EQ(code, s.exitCode);
      // The one line, and nothing else: no mode set, no prompt, no screen.
      EXPECT_EQ(shown, expected + "\r\n");
      EXPECT_EQ(expected.rfind("whirl: " + std::string(s.name) + "=" + kShownStart, 0), 0u) << expected;
      EXPECT_LT(expected.size(), 250u);
      EXPECT_TRUE(sameModes(after, run.before));
    }
  }
}

TEST(Settings, AScreensaverWindowThatIsNoIdIsTheWindowsReasonEscapedAndBounded) {
  const settingTable::Setting& s = *settingTable::find("XSCREENSAVER_WINDOW");
  ProgramOptions o;
  o.setEnv = {"DISPLAY=:8531", "XSCREENSAVER_WINDOW=" + kHostile};
  o.unsetEnv = {"WHIRL_DISPLAY", "WAYLAND_DISPLAY"};
  ProgramRun run = runProgram(WHIRL1_PATH, o);
  EXPECT_EQ(run.exitCode, s.exitCode);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_NE(run.err.find("no window: XSCREENSAVER_WINDOW=" + kShownStart), std::string::npos) << run.err;
  EXPECT_LT(run.err.size(), 400u);
}

// The part of a manual page's ENVIRONMENT about `name`: from its tag to the
// next setting's.
std::string manSection(const std::string& page, const std::string& name) {
  const size_t start = page.find("\n.B " + name + "\n", page.find("\n.SH ENVIRONMENT\n"));
  if (start == std::string::npos) return {};
  size_t end = std::string::npos;
  for (int i = 0; i < settingTable::kCount; ++i) {
    const size_t next = page.find(std::string("\n.B ") + settingTable::kTable[i].name + "\n", start + 1);
    if (next != std::string::npos && next < end && settingTable::kTable[i].name != name) end = next;
  }
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Settings, TheReadmeAndBothManualPagesListEverySettingWithItsValues) {
  const std::string readme = slurp(SOURCE_DIR "/README.md");
  const std::string pages[] = {slurp(SOURCE_DIR "/docs/man/whirl1.6"), slurp(SOURCE_DIR "/docs/man/whirl1b.6")};
  const std::string frontends = frontendNames();
  ASSERT_NE(frontends.find("window,"), std::string::npos) << frontends;
  for (int i = 0; i < settingTable::kCount; ++i) {
    const settingTable::Setting& s = settingTable::kTable[i];
    if (!(s.hosts & settingTable::kPosix)) continue;
    SCOPED_TRACE(s.name);
    // README's row: "| `NAME` |..." to the line's end.
    const size_t at = readme.find("\n| `" + std::string(s.name) + "` |");
    ASSERT_NE(at, std::string::npos);
    const std::string row = readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
    for (const std::string& page : pages) EXPECT_FALSE(manSection(page, s.name).empty());
    for (const std::string& value : split(settingTable::valuesOf(s, frontends.c_str()))) {
      EXPECT_NE(row.find("`" + value + "`"), std::string::npos) << "README: " << value;
      // ".B value" or ".BR value ..." on a line of the section.
      for (const std::string& page : pages) {
        const std::string section = manSection(page, s.name);
        bool found = false;
        for (const char* macro : {"\n.B ", "\n.BR "})
          for (const char* after : {" ", "\n"})
            found = found || section.find(macro + value + after) != std::string::npos;
        EXPECT_TRUE(found) << "manual page: " << value;
      }
    }
  }
}

}  // namespace
