// Number formatting of the composed records and trace lines, giving
// exactly the text of the C library on Linux (glibc), on every build.
//
// The method. glibc prints the exact decimal value of a double, rounded
// once, to nearest with ties to even. A double below 2^52 is m * 2^-s with
// m < 2^53: its integer part is m >> s, its binary fraction f = m mod 2^s,
// and its N decimals are f * 10^N / 2^s, an integer of at most 93 bits over
// a power of two. One 128-bit product of f and 10^N gives the decimals and
// the rest that decides the rounding, exactly, in integer arithmetic.
// Larger values are whole numbers, which std::to_chars writes exactly.
//
// Two roads for "%.12f". The records write every coordinate with twelve
// decimals, and coordinates lie below 2^26, where the binary fraction fits
// one 64-bit word and the integer part eight digits: that road rounds
// without a branch and takes the digits three at a time from 64-bit
// fractions (times 1000, the high half holds the next three digits, the low
// half the fraction left), the integer part's too. Every other value and
// precision takes the general road.
//
// Why not std::to_chars for all: it writes the same text (it is exact, and
// the tests hold both against the C library), but takes several times as
// long per number, and a run writes hundreds of thousands of them; the
// micro-benchmarks compare the two, with snprintf (docs/figures.md).
#pragma once

#include <cstdint>

namespace format {

// Longest text of fixed(): sign, 309 integer digits, point, decimals.
constexpr int kFixedMax = 1 + 309 + 1 + 12 + 1;

// "%.<decimals>f" for decimals 0 to 12; returns the end of the text.
// Writes at most kFixedMax bytes; no NUL. Bytes between the end of the text
// and that bound may be used as scratch.
char* fixed(char* out, double v, int decimals);
// A finite coordinate as "%.12f" writes it, as one number: two coordinates
// are written alike exactly when their keys are equal, and keys are in the
// order of the values. A value written "-0.000000000000" (a negative zero,
// or a negative value that rounds to no unit) counts as zero, as the host
// reads it. Below 2^20 the key is the count of units of 10^-12 written;
// from 2^20 on, where neighbouring doubles are written differently, it is
// the double's bits, with the sign.
int64_t written_key(double v);
// "%x" of the value taken as unsigned 32-bit; at most 8 bytes.
char* hex(char* out, int v);
// "%d"; at most 11 bytes, some past the end of the text as scratch.
char* dec(char* out, int v);

}  // namespace format
