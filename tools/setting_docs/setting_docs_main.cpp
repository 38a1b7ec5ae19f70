// whirl-setting-docs: holds the docs to the settings table.
//   whirl-setting-docs --check FILE...   says what differs; exit 1 if anything does
//   whirl-setting-docs --write FILE...   puts the table's text in place
// Each FILE is README.md, docs/SETTINGS.md (its values only checked) or a
// program's manual page (whirl1.6, whirl1b.6), known by its name.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/common/setting_docs.h"

int main(int argc, char** argv) {
  const bool write = argc > 1 && std::strcmp(argv[1], "--write") == 0;
  if (argc < 3 || (!write && std::strcmp(argv[1], "--check") != 0)) {
    std::fprintf(stderr, "usage: whirl-setting-docs --check|--write FILE...\n");
    return 2;
  }
  bool differs = false;
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string base = path.substr(path.find_last_of('/') + 1);
    settingDocs::Document document;
    if (base == "README.md") document = settingDocs::Document::Readme;
    else if (base == "whirl1.6") document = settingDocs::Document::Whirl1Page;
    else if (base == "whirl1b.6") document = settingDocs::Document::Whirl1bPage;
    else if (base == "SETTINGS.md") document = settingDocs::Document::SettingsPage;
    else {
      std::fprintf(stderr, "whirl-setting-docs: %s is none of README.md, SETTINGS.md and the programs' manual pages\n", path.c_str());
      return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "whirl-setting-docs: cannot read %s\n", path.c_str());
      return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string differences;
    const std::string now = settingDocs::updated(document, text, differences);
    if (differences.empty()) continue;
    differs = true;
    std::printf("%s:\n%s", path.c_str(), differences.c_str());
    if (write && document != settingDocs::Document::SettingsPage) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << now;
    }
  }
  return differs && !write ? 1 : 0;
}
