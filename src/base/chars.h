// Bytes of text: the exchange file's records and the options are compared
// as bytes, and only the ASCII letters have a case there. (File names are
// compared as the host's file system compares them: platform/names.h.)
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace chars {

// White space as the C library's scanning and atoi skip it: the blank and
// the control characters 9 to 13 (tab, line feed, vertical tab, form feed,
// carriage return).
constexpr bool is_space(char c) { return c == ' ' || unsigned(c - '\t') <= unsigned('\r' - '\t'); }

// The value of a decimal digit; above 9 for any other byte.
constexpr unsigned digit_value(char c) { return unsigned(static_cast<unsigned char>(c)) - '0'; }

constexpr bool is_digit(char c) { return digit_value(c) <= 9; }

// A to Z become a to z; every other byte stays as it is.
constexpr char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Whether `c` is the letter `lower_case` (a to z) in either case. Setting
// the bit that tells the cases apart turns a capital letter into its small
// one and leaves a small one as it is.
constexpr bool is_letter(char c, char lower_case) { return char(c | 0x20) == lower_case; }

// Copies n bytes, reading none past them, sixteen at a time (eight where
// fewer than sixteen): the last sixteen, or eight, end with the last byte.
// Short texts are so copied without a call, and without reading bytes that
// were written a moment ago beyond them (which would make the processor
// wait for those writes to finish). The two places must not overlap. From
// 16 to 48 bytes (the text of a point) it is three moves whatever n is, so
// that no branch on n is to be guessed.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
  if (n - 16 <= 32) {
    const std::size_t middle = n < 32 ? n - 16 : 16;
    std::memcpy(to, from, 16);
    std::memcpy(to + middle, from + middle, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
    return;
  }
  if (n < 8) {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
    return;
  }
  if (n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
    return;
  }
  for (std::size_t k = 0; k < n - 16; k += 16) std::memcpy(to + k, from + k, 16);
  std::memcpy(to + n - 16, from + n - 16, 16);
}

// Copies `text` to `out`, without a NUL; returns the end of what was written.
inline char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace chars
