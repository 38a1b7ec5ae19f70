// The settings table as the docs show it: the manual pages' ENVIRONMENT and
// EXIT STATUS sections and README.md's table of settings, made from the
// table's rows, and a document's copy of them brought up to date; and the
// values docs/SETTINGS.md gives each setting, checked.
#pragma once

#include <string>

namespace settingDocs {

// What a document is: a program's manual page or the README.
enum class Document { Whirl1Page, Whirl1bPage, Readme, SettingsPage };

// `text` (the document's) with the parts made from the table put as the
// table has them; `differences` gets a line for each part that was not,
// with its first differing line. SETTINGS.md's values are only checked: its
// paragraphs are wrapped by hand.
std::string updated(Document document, const std::string& text, std::string& differences);

}  // namespace settingDocs
