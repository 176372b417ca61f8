// Number formatting of the composed records and trace lines, giving
// exactly the text of the C library on Linux (glibc), on every build.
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
