// Number formatting of the composed records and trace lines, giving
// exactly the text of the C library on Linux (glibc), on every build.
#pragma once

namespace format {

// Longest text of fixed(): sign, 309 integer digits, point, decimals.
constexpr int kFixedMax = 1 + 309 + 1 + 12 + 1;

// "%.<decimals>f" for decimals 0 to 12; returns the end of the text.
// Writes at most kFixedMax bytes; no NUL. Bytes between the end of the text
// and that bound may be used as scratch.
char* fixed(char* out, double v, int decimals);
// "%x" of the value taken as unsigned 32-bit; at most 8 bytes.
char* hex(char* out, int v);
// "%d"; at most 11 bytes, some past the end of the text as scratch.
char* dec(char* out, int v);

}  // namespace format
