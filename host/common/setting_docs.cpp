/*
 * Turns the rows of the settings table into roff sections and Markdown table rows, and compares
 * them with the copies a document holds. Everything enters through `updated`, which picks the path
 * by document: a manual page has two whole sections replaced, the README has single lines
 * replaced, and the settings page is only checked. Nothing is read from or written to disk here
 * and no state is kept between calls; the caller gets the new text back. Differences are appended
 * to the caller's string, so one string can gather those of several documents.
 */
#include "host/common/setting_docs.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "host/common/screensaver_options.h"
#include "host/common/setting_table.h"

namespace settingDocs {

namespace {

using settingTable::Checked;
using settingTable::Setting;

// The exit codes that are no setting's, per program, with the settings'
// refusals added where their code is (roff, each paragraph's lines).
struct ExitCode {
  const char* code;  // as the tag shows it
  int value;         // -1: no setting's
  const char* text;
  const char* textB;  // WHIRL1B's; null: the same
};
// The rows come out in this order. The texts of 2 and 255 are unfinished sentences: `exitStatus`
// goes on from the colon of the one and adds the last clause and the full stop of the other, so
// neither may end in a full stop here.
const ExitCode kExitCodes[] = {
    {".B 0", 0,
     "A key was pressed, or the window was closed or destroyed by another\n"
     "client; as a screensaver module, the window went away; or\n"
     ".BR \\-\\-help ,\n"
     ".B \\-h\n"
     "or\n"
     ".B \\-\\-version\n"
     "was given.",
     "A key was pressed, the window was closed or destroyed by another client,\n"
     "or the prompt was broken off with\n"
     "Ctrl-C; or\n"
     ".BR \\-\\-help ,\n"
     ".B \\-h\n"
     "or\n"
     ".B \\-\\-version\n"
     "was given."},
    {".B 1", 1,
     "The\n"
     ".B WHIRL_SCREENSHOT\n"
     "file could not be written or was refused, or the connection to the display\n"
     "server was lost (\\(lqwhirl: lost the connection to the X display server\\(rq,\n"
     "or \\(lq... to the Wayland compositor\\(rq).",
     nullptr},
    {".B 2", 2, "A setting's value was refused, before anything else happened:", nullptr},
    {".B 255", 255,
     "A fatal run-time error: \\(lqIllegal function call\\(rq when no display\n"
     "could be opened",
     "A fatal run-time error: \\(lqIllegal function call\\(rq when no display\n"
     "could be opened, \\(lqUnprintable error\\(rq at the end of redirected input\n"
     "while a line is awaited"},
    {".BR 128 + N", -1,
     "The program was ended by signal\n"
     ".IR N ,\n"
     "for example 143 for\n"
     ".BR SIGTERM .\n"
     "The terminal is put back first.\n"
     ".B SIGINT\n"
     "is ignored.",
     nullptr},
};

// The desktop's settings that count for the program: WHIRL1B is no
// screensaver module.
bool counts(const Setting& s, bool whirl1b) {
  // Used for the exit codes only. `environment` tests the host alone, because WHIRL1B's page does
  // list XSCREENSAVER_WINDOW, with a `textB` that says it is ignored.
  return (s.hosts & settingTable::kPosix) && !(whirl1b && std::strcmp(s.name, "XSCREENSAVER_WINDOW") == 0);
}

std::string environment(bool whirl1b) {
  std::string out;
  for (int i = 0; i < settingTable::kCount; ++i) {
    const Setting& s = settingTable::kTable[i];
    if (!(s.hosts & settingTable::kPosix)) continue;
    out += ".TP\n.B ";
    out += s.name;
    out += '\n';
    out += whirl1b && s.textB ? s.textB : s.text;
    out += '\n';
    // Settings checked at another time or never get no such sentence: XSCREENSAVER_WINDOW's own
    // text tells how a bad value ends the program.
    if (s.checked == Checked::AtStart)
      out += "Any other value is refused with a message before the program starts, and\nexit status " +
             std::to_string(s.exitCode) + ".\n";
  }
  return out;
}

std::string exitStatus(bool whirl1b) {
  std::string out;
  for (const ExitCode& e : kExitCodes) {
    out += ".TP\n";
    out += e.code;
    out += '\n';
    out += whirl1b && e.textB ? e.textB : e.text;
    std::vector<const Setting*> refused;
    for (int i = 0; i < settingTable::kCount; ++i) {
      const Setting& s = settingTable::kTable[i];
      // Matched by number, so a new setting with exit code 2 or 255 enters the page by itself. A
      // row of value -1 is meant to match none. For WHIRL1B the list of 255 stays empty, as
      // `counts` drops its one setting.
      if (counts(s, whirl1b) && s.checked != Checked::Never && s.exitCode == e.value) refused.push_back(&s);
    }
    if (e.value == 2) {
      // "NAME is not a ..., NAME not a ... or NAME not a ...."
      out += '\n';
      for (size_t k = 0; k < refused.size(); ++k) {
        // The first says "is not", the later ones "not", and "or" stands before the last when
        // there is more than one. Three settings read: A is not x, B not y, or C not z.
        if (k > 0 && k + 1 == refused.size()) out += "or\n";
        out += ".B ";
        out += refused[k]->name;
        out += '\n';
        out += k == 0 ? "is not " : "not ";
        out += refused[k]->isNot;
        out += k + 1 == refused.size() ? ".\n" : ",\n";
      }
      if (!whirl1b) {
        // The screensaver module's options go through the same parsers.
        out += "As an XScreenSaver module, also when an option\n";
        for (int k = 0; k < settingTable::kOptionCount; ++k) {
          // The option names begin with a minus, so the backslash put before them makes roff's
          // `\-`. The two options give `.B \-pace`, `or`, `.B \-scanout`, each on its own line.
          out += k == 0 ? ".B \\" : k + 1 == settingTable::kOptionCount ? "or\n.B \\" : ",\n.B \\";
          out += settingTable::kOptions[k].name;
          out += '\n';
        }
        out += "has a value its setting does not take, or none.\n";
      }
      // This paragraph has already ended its last line; falling through would add an empty one.
      continue;
    }
    // The row's text stops in mid-sentence without a newline, so each clause can begin with a
    // comma. With no setting to add, as for WHIRL1B, only the full stop follows.
    if (e.value == 255) {
      for (const Setting* s : refused) {
        out += ", or when\n.B ";
        out += s->name;
        out += "\nis not ";
        out += s->isNot;
        out += " or names no window";
      }
      out += ".";
    }
    out += '\n';
  }
  return out;
}

// A line of README's table: name, values, effect.
std::string readmeRow(const Setting& s) {
  return std::string("| `") + s.name + "` | " + s.shownValues + " | " + s.summary + " |";
}

// A newline at the very end makes no extra empty line, so texts with and without one split alike.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Where `a` and `b` first differ, as a line of the differences.
std::string firstDifference(const std::string& what, const std::string& a, const std::string& b) {
  const std::vector<std::string> x = lines(a), y = lines(b);
  size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  std::string line = what + ", line " + std::to_string(i + 1) + ": ";
  line += i < x.size() ? "\"" + x[i] + "\"" : "(the end)";
  line += " where the table has ";
  line += i < y.size() ? "\"" + y[i] + "\"" : "(the end)";
  return line + "\n";
}

// `text` with section `name`'s body as `body`.
std::string withSection(const std::string& text, const char* name, const std::string& body, std::string& differences) {
  const std::string tag = std::string(".SH ") + name + "\n";
  const size_t at = text.find(tag);
  // The heading must start a line: at the text's beginning or just after a newline. Testing for 0
  // first keeps `text[at - 1]` inside the text. Without the section the text goes back unchanged,
  // with a difference noted.
  if (at != 0 && (at == std::string::npos || text[at - 1] != '\n')) {
    differences += std::string("no ") + name + " section\n";
    return text;
  }
  const size_t start = at + tag.size();
  // The search starts at the heading's own newline, so that a section with an empty body, followed
  // at once by the next `.SH`, is still found to end there. The `+ 1` below leaves the body its
  // final newline, as the generated bodies have one; the last section runs to the end of the text.
  size_t end = text.find("\n.SH ", start - 1);
  end = end == std::string::npos ? text.size() : end + 1;
  const std::string now = text.substr(start, end - start);
  if (now == body) return text;
  differences += firstDifference(std::string(".SH ") + name, now, body);
  return text.substr(0, start) + body + text.substr(end);
}


// Each setting's section of SETTINGS.md ("## `NAME`") begins "Values: ..."
// as the table shows them, perhaps with more words of its own.
void checkSettingsPage(const std::string& text, std::string& differences) {
  const std::vector<std::string> all = lines(text);
  for (int i = 0; i < settingTable::kCount; ++i) {
    const Setting& s = settingTable::kTable[i];
    const std::string heading = std::string("## `") + s.name + "`";
    size_t at = 0;
    while (at < all.size() && all[at] != heading) ++at;
    if (at == all.size()) {
      differences += "SETTINGS.md: no section " + heading + "\n";
      continue;
    }
    // The paragraph after the heading, its lines joined.
    std::string paragraph;
    for (++at; at < all.size() && all[at].empty(); ++at) {}
    // Joined with single blanks, so that where the page wraps its lines does not matter to the
    // comparison.
    for (; at < all.size() && !all[at].empty(); ++at) paragraph += (paragraph.empty() ? "" : " ") + all[at];
    // The values, then the sentence's end or more words of its own.
    const std::string want = std::string("Values: ") + s.shownValues;
    // Stays 0 when nothing follows the values, which counts as a difference: a full stop or a
    // blank must come next. This also catches a longer word that merely begins like the table's.
    const char after = paragraph.size() > want.size() ? paragraph[want.size()] : 0;
    if (paragraph.compare(0, want.size(), want) != 0 || (after != '.' && after != ' '))
      differences += "SETTINGS.md: " + std::string(s.name) + "'s values are \"" + paragraph.substr(0, want.size()) +
                     "\" where the table has \"" + want + "\"\n";
  }
}

}  // namespace

std::string updated(Document document, const std::string& text, std::string& differences) {
  if (document == Document::SettingsPage) {
    checkSettingsPage(text, differences);
    return text;
  }
  if (document != Document::Readme) {
    const bool whirl1b = document == Document::Whirl1bPage;
    std::string out = withSection(text, "ENVIRONMENT", environment(whirl1b), differences);
    // Works on the result of the first replacement, so that the page returned has both sections
    // renewed.
    return withSection(out, "EXIT STATUS", exitStatus(whirl1b), differences);
  }
  // Each setting's row, where the table of settings has it; a row of a
  // name the table lacks, or a setting without its row, is a difference.
  std::vector<std::string> out = lines(text);
  std::vector<bool> seen(size_t(settingTable::kCount), false);
  for (std::string& line : out) {
    if (line.rfind("| `", 0) != 0) continue;
    const size_t close = line.find('`', 3);
    if (close == std::string::npos) continue;
    const std::string name = line.substr(3, close - 3);
    const Setting* s = settingTable::find(name.c_str());
    if (!s) {
      // The README may have other tables whose first cell is code; only a name with the settings'
      // prefix is taken for a setting that has gone. Its row is reported but left in place.
      if (name.rfind("WHIRL_", 0) == 0) differences += "README.md: a row for " + name + ", which is no setting\n";
      continue;
    }
    // `find` returns a pointer into `kTable`, so the difference is the row's index.
    seen[size_t(s - settingTable::kTable)] = true;
    const std::string row = readmeRow(*s);
    if (line != row) {
      differences += "README.md: the row of " + name + " is \"" + line + "\" where the table has \"" + row + "\"\n";
      line = row;
    }
  }
  // A missing row is only reported, not added: where it belongs in the README is not known here.
  for (int i = 0; i < settingTable::kCount; ++i)
    if (!seen[size_t(i)]) differences += std::string("README.md: no row for ") + settingTable::kTable[i].name + "\n";
  std::string joined;
  // Each line gets a newline, so the text returned ends in one even if the document did not.
  for (const std::string& line : out) joined += line + "\n";
  return joined;
}

}  // namespace settingDocs
