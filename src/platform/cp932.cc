/*
 * Decodes code page 932 text one character at a time and builds caseless equality and ordering on
 * that. Both comparisons advance by the byte counts the decoder returns, so they stay on character
 * boundaries and stop at the NUL.
 */
#include "platform/cp932.h"

#include <cstring>

namespace cp932 {
namespace {

char16_t double_byte(unsigned char lead, unsigned char trail) {
  // The two lead ranges share one run of rows: 0x9F gives row 30, 0xE0 row 31.
  const std::size_t row = lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31;
  std::size_t column;
  if (trail >= 0x40 && trail <= 0x7E) {
    column = trail - 0x40u;
  } else if (trail >= 0x80 && trail <= 0xFC) {
    // 0x7F has no column, so 0x80 gives 63, right after the 62 of 0x7E.
    column = trail - 0x41u;
  } else {
    return kUnassigned;
  }
  const char16_t u = kDoubleByteUnits[row][column];
  return u != 0 ? u : kUnassigned;
}

}  // namespace

Char first(const char* s) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return {b, 1};
  if (is_lead(b)) {
    const unsigned char trail = static_cast<unsigned char>(s[1]);
    // Counting the NUL as a second byte would carry callers past the end.
    if (trail == 0) return {kUnassigned, 1};
    return {double_byte(b, trail), 2};
  }
  // Half-width katakana, and the bytes that the host's platform gives
  // code units of their own.
  if (b >= 0xA1 && b <= 0xDF) return {char16_t(0xFF61 + (b - 0xA1)), 1};
  if (b == 0xA0) return {0xF8F0, 1};
  if (b >= 0xFD) return {char16_t(0xF8F1 + (b - 0xFD)), 1};
  return {b, 1};  // 0x80
}

bool same_ignoring_case(const char* a, const char* b) {
  while (*a && *b) {
    const Char x = first(a), y = first(b);
    if (upper(x.unit) != upper(y.unit)) return false;
    a += x.bytes;
    b += y.bytes;
  }
  return *a == *b;
}

int compare(const char* a, const char* b) {
  // Upper case first; the first difference in the characters themselves
  // decides a tie.
  int by_unit = 0;
  const char *p = a, *q = b;
  while (*p && *q) {
    const Char x = first(p), y = first(q);
    if (upper(x.unit) != upper(y.unit)) return upper(x.unit) < upper(y.unit) ? -1 : 1;
    // A later difference in upper case still overrides this one: "Ab" comes after "aA".
    if (by_unit == 0 && x.unit != y.unit) by_unit = x.unit < y.unit ? -1 : 1;
    p += x.bytes;
    q += y.bytes;
  }
  if (*p || *q) return *p ? 1 : -1;
  if (by_unit != 0) return by_unit;
  const int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace cp932
