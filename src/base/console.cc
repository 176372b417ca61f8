#include "base/console.h"

#include <cstdio>
#include <cstring>

#include "base/number_format.h"

namespace console {

void out(const char* s) { out(s, std::strlen(s)); }

void out(const char* s, std::size_t n) { std::fwrite(s, 1, n, stdout); }

void err(const char* s) {
  std::fputs(s, stderr);
  std::fflush(stderr);
}

Line& Line::text(const char* s) {
  std::size_t n = std::strlen(s);
  if (n > sizeof buf - 1 - len) n = sizeof buf - 1 - len;
  std::memcpy(buf + len, s, n);
  len += n;
  buf[len] = '\0';
  return *this;
}

Line& Line::dec(int v) {
  if (sizeof buf - len > 11) len = std::size_t(format::dec(buf + len, v) - buf);
  buf[len] = '\0';
  return *this;
}

Line& Line::fixed1(double v) {
  if (sizeof buf - len > std::size_t(format::kFixedMax))
    len = std::size_t(format::fixed(buf + len, v, 1) - buf);
  buf[len] = '\0';
  return *this;
}

}  // namespace console
