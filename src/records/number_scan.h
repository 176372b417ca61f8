// Number scanning of the exchange file's records.
//
// Each function reads one number from a NUL-terminated text exactly as the
// C library on Linux (glibc) reads it with the named conversion, so that
// every build of the program reads every record alike: white space
// skipped first, then the longest form that the conversion accepts.
//
// "%lf" has a short road for the form that coordinates take: blanks, an
// optional minus, up to 19 digits with or without one point. The digits
// (eight at a time where the text may be read past its end) are read once into a 64-bit integer m, with k decimals, and the value is
// m / 10^k rounded once to nearest, ties to even, as strtod rounds: one
// division of two doubles where m is at most 2^53 and so exact (Clinger's
// fast path), the Eisel-Lemire method where it is larger (m times a 128-bit
// 5^-k, the method inside std::from_chars). Every other form is collected
// as glibc collects it and converted by std::from_chars.
#pragma once

#include <string_view>

namespace scan {

// "%lf": on success stores the value, returns the text after the
// characters consumed; on failure stores nothing, returns nullptr.
const char* real(const char* s, double* out);
// "%x": hexadecimal, stored as the C library stores it in an int.
const char* hex(const char* s, int* out);
// "%d": decimal, stored as the C library stores it in an int.
const char* dec(const char* s, int* out);
// "%lf %lf ...": fills v[0] to v[count - 1] in order, stopping at the
// first number that cannot be read; returns how many were filled. Where
// `ends` is given, ends[k] is the text after number k, for each filled.
int reals(const char* s, double* v, int count, const char** ends = nullptr);
// The bytes after a text's NUL that reals_read_past may read.
constexpr int kReadPastNul = 8;
// reals(), the same in every way, for a text followed by kReadPastNul
// bytes after its NUL that may be read (whatever they hold), as a record
// piece in the reader's buffer is: the digits are read eight at a time.
int reals_read_past(const char* s, double* v, int count, const char** ends);
// The numbers that fill `text`, a record's fields after its code: up to
// `most` numbers read as reals() reads them, with nothing but white space
// around them. Gives how many, or -1 where anything else stands in the
// text (more numbers, a word, a NUL byte). The text must have a NUL after
// it, as a record piece has.
int reals_filling(std::string_view text, double* v, int most);
// "%lf %lf %lf %lf": reals(s, v, 4).
inline int four_reals(const char* s, double v[4]) { return reals(s, v, 4); }

}  // namespace scan
