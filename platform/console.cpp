/*
 * Writes console lines through C stdio, flushing stdout after each one.
 */
#include "platform/console.h"

#include <cstdio>

void printLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int32_t inputLong() { return 0; }
