// Number formatting as glibc's printf writes "%.Nf", "%x" and "%d"; the
// method is told in the header. "%.12f" of a coordinate takes the short
// road (fixed_twelve), every other value and precision the general one
// (fixed_general).
#include "base/number_format.h"

#include "base/chars.h"
#include "base/wide.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace format {
namespace {

// A double's bits: the sign, 11 bits of exponent field, 52 of fraction. A
// field of e stands for 2^(e - 1023), times 1.fraction (e = 0: 0.fraction
// times 2^-1022); all ones is infinity or NaN. So a double is m * 2^-s,
// with s = 1075 - e and m the fraction with its leading 1.
constexpr int kFractionBits = 52;
constexpr int kExponentBias = 1023;
constexpr int kExponentAllOnes = 0x7ff;
constexpr int kShiftOffset = kExponentBias + kFractionBits;  // 1075

// The decimals of a binary fraction f of s bits times 10^N (N up to 12)
// are below 2^53 * 10^12 < 2^93: from s = 94 on they round to zero.
constexpr int kDecimalsVanish = 94;

// Powers of ten up to 10^19, the largest in 64 bits.
constexpr uint64_t kPow10[20] = {
    1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u,
    1000000000u, 10000000000u, 100000000000u, 1000000000000u, 10000000000000u,
    100000000000000u, 1000000000000000u, 10000000000000000u,
    100000000000000000u, 1000000000000000000u, 10000000000000000000u};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "74757677787980818283848586878889909192939495969798990";

// Writes the n lowest decimal digits of v, zero-padded, ending at end.
void put_digits(char* end, uint64_t v, int n) {
  while (n >= 2) {
    const unsigned pair = unsigned(v % 100);
    v /= 100;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
    n -= 2;
  }
  if (n) *--end = char('0' + v % 10);
}

// log10(2) as 1233 / 4096, just above it: for a bit length b up to 64,
// (b * 1233) >> 12 is floor(b * log10(2)), and a number of b bits has that
// many digits or one more.
constexpr int kLog10Of2Times4096 = 1233;
constexpr int kLog10Of2Shift = 12;

// Number of decimal digits of v (1 for zero), without a loop: the bit
// length gives the count or one more.
int digit_count(uint64_t v) {
  const uint64_t w = v | 1;  // same count; makes zero count as one digit
  const int bits = 64 - __builtin_clzll(w);
  const int t = (bits * kLog10Of2Times4096) >> kLog10Of2Shift;
  return t + 1 - (w < kPow10[t]);
}

using wide::multiply;
using wide::U128;

// The three digits of every number below 1000, each in four bytes so that
// one 32-bit move copies them (the fourth byte is scratch).
struct Triples {
  char text[4 * 1000];
};

constexpr Triples make_triples() {
  Triples t{};
  for (int i = 0; i < 1000; ++i) {
    t.text[4 * i] = char('0' + i / 100);
    t.text[4 * i + 1] = char('0' + i / 10 % 10);
    t.text[4 * i + 2] = char('0' + i % 10);
  }
  return t;
}

constexpr Triples kTriples = make_triples();

// The digits of a 64-bit binary fraction f, three at a time: f times 1000
// has the next three digits as its high half and the fraction left as its
// low half. Writes four bytes at out, the three digits and one of scratch,
// and leaves the fraction left in f.
void put_triple(char* out, uint64_t& f) {
  const U128 next = multiply(f, 1000);
  std::memcpy(out, kTriples.text + 4 * next.hi, 4);
  f = next.lo;
}

// ceil(2^64 / 10^n) for n = 1 to 8: an integer below 10^n times it is the
// integer over 10^n as a 64-bit binary fraction, its digits in front.
constexpr uint64_t kInverseTen[9] = {
    0, 1844674407370955162u, 184467440737095517u, 18446744073709552u,
    1844674407370956u, 184467440737096u, 18446744073710u, 1844674407371u,
    184467440738u};

// Writes v < 10^8 (the integer part of every coordinate, every attribute)
// in decimal and returns the end. The digits come three at a time: the
// binary fraction v * ceil(2^64 / 10^n) exceeds v / 10^n by less than
// 10^n / 2^64; taken times 10^(n+2) or less that stays below one, so the
// n digits come out exactly. Up to ten bytes are written, those past the
// end as scratch.
[[gnu::always_inline]] inline char* put_below_10_8(char* out, uint64_t v) {
  const int n = digit_count(v);
  uint64_t f = v * kInverseTen[n];
  put_triple(out, f);
  put_triple(out + 3, f);
  if (n > 6) put_triple(out + 6, f);
  return out + n;
}

[[gnu::noinline]] char* put_from_10_8(char* out, uint64_t v) {
  const int n = digit_count(v);
  put_digits(out + n, v, n);
  return out + n;
}

// Writes v in decimal and returns the end; below 10^8 as put_below_10_8.
char* put_unsigned(char* out, uint64_t v) {
  return v < 100000000 ? put_below_10_8(out, v) : put_from_10_8(out, v);
}

// x mod 2^s compared with 2^(s-1): -1 below, 0 equal, 1 above
// (64 <= s < 128, where the fraction reaches past the low half).
int compare_with_half(U128 x, int s) {
  const uint64_t hi = s == 64 ? 0 : x.hi & ((uint64_t(1) << (s - 64)) - 1);
  const uint64_t lo = x.lo;
  const uint64_t half_hi = s == 64 ? 0 : uint64_t(1) << (s - 65);
  const uint64_t half_lo = s == 64 ? uint64_t(1) << 63 : 0;
  if (hi != half_hi) return hi < half_hi ? -1 : 1;
  if (lo != half_lo) return lo < half_lo ? -1 : 1;
  return 0;
}

// Any value: the sign, "inf" / "nan", whole numbers from 2^52 up, and the
// fractions of every magnitude with any number of decimals.
[[gnu::noinline]] char* fixed_general(char* out, double v, int decimals, uint64_t bits) {
  const bool negative = bits >> 63;
  const int biased = int((bits >> kFractionBits) & kExponentAllOnes);
  const uint64_t fraction = bits & ((uint64_t(1) << kFractionBits) - 1);

  if (negative) *out++ = '-';
  if (biased == kExponentAllOnes) return chars::put_text(out, fraction ? "nan" : "inf");

  // |v| = m * 2^-s
  const uint64_t m = biased ? fraction | (uint64_t(1) << kFractionBits) : fraction;
  const int s = biased ? kShiftOffset - biased : kShiftOffset - 1;
  if (s <= 0) {
    // 2^52 and above: a whole number of up to 309 digits.
    const double magnitude = negative ? -v : v;
    return std::to_chars(out, out + kFixedMax - 1, magnitude,
                         std::chars_format::fixed, decimals)
        .ptr;
  }

  const uint64_t scale = kPow10[decimals];
  uint64_t whole = s < 64 ? m >> s : 0;
  uint64_t decimal = 0;
  const uint64_t binary = s < 64 ? m & ((uint64_t(1) << s) - 1) : m;
  // Whole numbers (binary 0) take the same road: that branch would be
  // taken at random.
  if (s < kDecimalsVanish) {
    const U128 product = multiply(binary, scale);
    // To nearest; a tie goes to the even last digit printed, which is the
    // integer part's last where there are no decimals.
    bool up;
    if (s < 64) {
      // The common case, kept free of branches on the data.
      decimal = (product.lo >> s) | (product.hi << (64 - s));
      const uint64_t rest = product.lo & ((uint64_t(1) << s) - 1);
      const uint64_t half = uint64_t(1) << (s - 1);
      const uint64_t last = decimals ? decimal : whole;
      up = (rest > half) | ((rest == half) & bool(last & 1));
    } else {
      decimal = product.hi >> (s - 64);
      const int rest = compare_with_half(product, s);
      const uint64_t last = decimals ? decimal : whole;
      up = rest > 0 || (rest == 0 && (last & 1));
    }
    decimal += up;
    if (decimal == scale) {
      decimal = 0;
      ++whole;
    }
  }
  out = put_unsigned(out, whole);
  if (decimals) {
    *out++ = '.';
    put_digits(out + decimals, decimal, decimals);
    out += decimals;
  }
  return out;
}

// The twelve-decimal road covers 2^-11 <= |v| < 2^26: exponent fields
// 1012 to 1048. From 2^-11 up the binary fraction has at most 63 bits, and
// below 2^26 the integer part, even after a carry from the decimals, has at
// most eight digits.
constexpr int kTwelveLowest = kExponentBias - 11;
constexpr int kTwelveSpan = kExponentBias + 25 - kTwelveLowest;
// The exponent field of 2^20, from which written_key() takes the bits.
constexpr int kKeyBitsLowest = kExponentBias + 20;

// ceil(2^63 / 10^12) = 9223373: added to a 64-bit binary fraction whose
// rest past the twelfth decimal is at least one half, it makes that rest a
// whole unit of the twelfth decimal, and never two.
constexpr uint64_t kHalfTwelfthDecimal = 9223373u;

// The twelve decimals of a value with 2^-11 <= |v| < 2^26, its exponent
// field given, rounded as "%.12f" rounds them: the integer part, and a
// 64-bit binary fraction whose first twelve decimal digits are the
// decimals written.
struct TwelveDecimals {
  uint64_t whole;
  uint64_t fraction;
};

TwelveDecimals twelve_decimals(uint64_t bits, int biased) {
  const int s = kShiftOffset - biased;  // |v| = m * 2^-s, 27 <= s <= 63
  const uint64_t m = (bits & ((uint64_t(1) << kFractionBits) - 1)) | (uint64_t(1) << kFractionBits);
  uint64_t whole = m >> s;
  // The s bits of the binary fraction, moved to the top of a 64-bit word:
  // exact, as s < 64.
  uint64_t fraction = m << (64 - s);

  // fraction * 10^12 / 2^64 is exactly the value of the twelve decimals:
  // the high half holds them cut off, the low half the part beyond. To
  // nearest, a tie to the even last decimal: the low half plus 2^63 - 1,
  // plus one more where the last decimal is odd, carries out exactly when
  // the decimals go up.
  const U128 scaled = multiply(fraction, kPow10[12]);
  const uint64_t low = scaled.lo;
  const uint64_t threshold = (uint64_t(1) << 63) - 1 + (scaled.hi & 1);
  const bool up = low + threshold < low;
  // Up, any fraction whose twelve decimals cut off are the next ones will
  // do for the digits; adding kHalfTwelfthDecimal gives one. Past 2^64 the
  // decimals were all nines, and the carry goes to the integer part. (A
  // mask rather than a branch: up or not is a toss-up.)
  const uint64_t raised = fraction + ((0 - uint64_t(up)) & kHalfTwelfthDecimal);
  whole += raised < fraction;
  return {whole, raised};
}

// "%.12f" of a value with 2^-11 <= |v| < 2^26, its exponent field given.
char* fixed_twelve(char* out, uint64_t bits, int biased) {
  TwelveDecimals t = twelve_decimals(bits, biased);
  *out = '-';
  out += bits >> 63;
  out = put_below_10_8(out, t.whole);  // at most 2^26
  *out++ = '.';
  put_triple(out, t.fraction);
  put_triple(out + 3, t.fraction);
  put_triple(out + 6, t.fraction);
  put_triple(out + 9, t.fraction);
  return out + 12;
}

}  // namespace

char* fixed(char* out, double v, int decimals) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = int((bits >> kFractionBits) & kExponentAllOnes);
  if (decimals == 12 && unsigned(biased - kTwelveLowest) <= unsigned(kTwelveSpan))
    return fixed_twelve(out, bits, biased);
  return fixed_general(out, v, decimals, bits);
}

int64_t written_key(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = bits >> 63;
  const uint64_t magnitude = bits & ~(uint64_t(1) << 63);
  const int biased = int(magnitude >> kFractionBits);
  // From 2^20 on, neighbouring doubles lie more than 10^-12 apart, so no
  // two of them are written alike: the bits are the key. They lie above
  // every count of units below 2^20 (at most 2^20 * 10^12 < 2^60).
  if (biased >= kKeyBitsLowest) return negative ? -int64_t(magnitude) : int64_t(magnitude);
  uint64_t units;
  if (biased >= kTwelveLowest) {
    // |v| = m * 2^-s with 33 <= s <= 63: the units are m * 10^12 / 2^s
    // (below 2^93) rounded as "%.12f" rounds, to nearest with a tie to an
    // even last decimal. The rest below the units lies in the low half;
    // with 2^(s-1) - 1 added, plus one more where the units are odd, it
    // reaches 2^s exactly when the units go up.
    const int s = kShiftOffset - biased;
    const uint64_t m = (magnitude & ((uint64_t(1) << kFractionBits) - 1)) | (uint64_t(1) << kFractionBits);
    const U128 product = multiply(m, kPow10[12]);
    units = product.hi << (64 - s) | product.lo >> s;
    const uint64_t rest = product.lo & ((uint64_t(1) << s) - 1);
    units += (rest + ((uint64_t(1) << (s - 1)) - 1) + (units & 1)) >> s;
  } else {
    // Below 2^-11: |v| = m * 2^-s with s >= 64, and m * 10^12 < 2^93, so
    // from s = 94 on the value rounds to no unit at all.
    const uint64_t m =
        biased ? (magnitude & ((uint64_t(1) << kFractionBits) - 1)) | (uint64_t(1) << kFractionBits)
               : magnitude;
    const int s = biased ? kShiftOffset - biased : kShiftOffset - 1;
    units = 0;
    if (s < 94) {
      const U128 product = multiply(m, kPow10[12]);
      units = product.hi >> (s - 64);
      const int rest = compare_with_half(product, s);
      units += rest > 0 || (rest == 0 && (units & 1));
    }
  }
  return negative ? -int64_t(units) : int64_t(units);
}

char* hex(char* out, int v) {
  uint32_t u = uint32_t(v);
  int n = 1;
  while (n < 8 && (u >> (4 * n))) ++n;
  for (int i = n - 1; i >= 0; --i, u >>= 4) out[i] = "0123456789abcdef"[u & 15];
  return out + n;
}

char* dec(char* out, int v) {
  uint64_t magnitude = uint64_t(v < 0 ? -int64_t(v) : int64_t(v));
  if (v < 0) *out++ = '-';
  return put_unsigned(out, magnitude);
}

}  // namespace format
