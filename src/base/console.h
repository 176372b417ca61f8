// The console: trace lines on standard output, messages on standard error.
// Console output is not translated by the program; the platform's console
// gives its own line ends.
#pragma once

#include <cstddef>

namespace console {

void out(const char* s);
void out(const char* s, std::size_t n);
void err(const char* s);

// Builds one line in a fixed buffer, for trace lines with numbers; the
// text is kept NUL-terminated.
struct Line {
  char buf[1024] = {};
  std::size_t len = 0;
  Line& text(const char* s);
  Line& dec(int v);
  Line& fixed1(double v);  // as "%.1f"
};

}  // namespace console
