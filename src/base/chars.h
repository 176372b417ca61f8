// Bytes of text: the exchange file's records and the options are compared
// as bytes, and only the ASCII letters have a case there. (File names are
// compared as the host's file system compares them: platform/names.h.)
#pragma once

#include <cstring>
#include <string_view>

namespace chars {

// A to Z become a to z; every other byte stays as it is.
constexpr char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Whether `c` is the letter `lower_case` (a to z) in either case. Setting
// the bit that tells the cases apart turns a capital letter into its small
// one and leaves a small one as it is.
constexpr bool is_letter(char c, char lower_case) { return char(c | 0x20) == lower_case; }

// Copies `text` to `out`, without a NUL; returns the end of what was written.
inline char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace chars
