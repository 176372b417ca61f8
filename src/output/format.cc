// Provisional: the C library's own conversions.
#include "output/format.h"

#include <cstdio>

namespace format {

// The text is made in tmp because snprintf ends it with a NUL; only the n characters go to out.
char* fixed(char* out, double v, int decimals) {
  char tmp[kFixedMax + 1];
  int n = std::snprintf(tmp, sizeof tmp, "%.*f", decimals, v);
  for (int i = 0; i < n; ++i) out[i] = tmp[i];
  return out + n;
}

char* hex(char* out, int v) {
  char tmp[16];
  // A negative value is written as its unsigned bits: with a 32-bit int, -1 gives ffffffff.
  int n = std::snprintf(tmp, sizeof tmp, "%x", unsigned(v));
  for (int i = 0; i < n; ++i) out[i] = tmp[i];
  return out + n;
}

char* dec(char* out, int v) {
  char tmp[16];
  int n = std::snprintf(tmp, sizeof tmp, "%d", v);
  for (int i = 0; i < n; ++i) out[i] = tmp[i];
  return out + n;
}

}  // namespace format
