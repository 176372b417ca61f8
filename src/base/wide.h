// The full 128-bit product of two 64-bit integers, which the number
// scanning and formatting build their exact arithmetic on.
#pragma once

#include <cstdint>

namespace wide {

// A 128-bit unsigned integer as two halves.
struct U128 {
  std::uint64_t hi, lo;
};

// a times b. One instruction where the compiler has 128-bit integers (the
// 64-bit builds), four 32-bit products elsewhere (the 32-bit build).
inline U128 multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide product = Wide(a) * b;
  return {std::uint64_t(product >> 64), std::uint64_t(product)};
#else
  const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
#endif
}

}  // namespace wide
