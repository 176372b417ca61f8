// Provisional: the C library's own conversions.
#include "records/scan.h"

#include <cstdio>
#include <cstdlib>

namespace scan {

const char* real(const char* s, double* out) {
  int n = 0;
  double v;
  // The %n is not counted in sscanf's result, so 1 means a number was read; otherwise *out keeps
  // its value.
  if (std::sscanf(s, "%lf%n", &v, &n) != 1) return nullptr;
  *out = v;
  return s + n;
}

const char* hex(const char* s, int* out) {
  int n = 0;
  unsigned v;
  if (std::sscanf(s, "%x%n", &v, &n) != 1) return nullptr;
  *out = int(v);
  return s + n;
}

const char* dec(const char* s, int* out) {
  int n = 0;
  int v;
  if (std::sscanf(s, "%d%n", &v, &n) != 1) return nullptr;
  *out = v;
  return s + n;
}

int four_reals(const char* s, double v[4]) {
  int k = 0;
  // A failed read makes s null and ends the loop: "1 2 x" gives 2 and leaves v[2] and v[3]
  // untouched.
  while (k < 4 && s) {
    s = real(s, &v[k]);
    if (s) ++k;
  }
  return k;
}

int atoi(const char* s) { return std::atoi(s); }

}  // namespace scan
