// Text in code page 932, read character by character as the host's
// platform reads names and arguments on a Japanese Windows.
//
// The Linux build takes the bytes of its arguments and of the names in a
// folder for text in this code page, as the Windows program gets them from
// its system there, and compares and orders names by their characters as
// the Windows file system does (args-posix.cc, names-posix.cc). The
// Windows program leaves all of that to its system.
#pragma once

#include <cstddef>

namespace cp932 {

// Whether `b` begins a character of two bytes.
constexpr bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One character of a text.
struct Char {
  char16_t unit;      // its UTF-16 code unit: the code page has no character beyond one
  std::size_t bytes;  // its length, 1 or 2
};

// What the host's platform reads where the code page assigns nothing: a
// lead byte with the byte after it, or a lead byte that ends the text.
constexpr char16_t kUnassigned = 0x30FB;

// The character at the start of `s`, which is not at its NUL. A lead byte
// takes the byte after it, whatever that is, unless that is the NUL, so
// that the second byte of a character (which may be that of "\\", "?" or
// an ASCII letter) is never read as a character of its own.
Char first(const char* s);

// The upper case of `u`, as the host's file system compares names: the
// small letters of ASCII, Greek and Cyrillic, the full-width Latin letters
// and the small Roman numerals (every character of the code page that has
// an upper case) give theirs; every other `u` is its own.
constexpr char16_t upper(char16_t u) {
  if ((u >= u'a' && u <= u'z') || (u >= 0x03B1 && u <= 0x03C9 && u != 0x03C2) ||
      (u >= 0x0430 && u <= 0x044F) || (u >= 0xFF41 && u <= 0xFF5A))
    return char16_t(u - 0x20);
  if (u == 0x0451) return 0x0401;
  if (u >= 0x2170 && u <= 0x2179) return char16_t(u - 0x10);
  return u;
}

// Whether two NUL-terminated names are the same without regard to case:
// the same number of characters, each the same in upper case.
bool same_ignoring_case(const char* a, const char* b);

// The order in which the host's file system lists two names of a folder:
// by their characters in upper case (a name before the longer ones that
// begin with it), then by their characters, then by their bytes. Negative,
// zero or positive as `a` comes before `b`, is `b`, or comes after it.
int compare(const char* a, const char* b);

// The UTF-16 code units of the characters of two bytes, by lead byte
// (0x81-0x9F, 0xE0-0xFC) and second byte (0x40-0x7E, 0x80-0xFC); 0 where
// the code page assigns none (cp932_table.cc).
constexpr std::size_t kLeads = 60;
constexpr std::size_t kTrails = 188;
extern const char16_t kDoubleByteUnits[kLeads][kTrails];

}  // namespace cp932
