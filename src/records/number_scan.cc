// Number scanning as glibc's sscanf reads "%lf", "%x" and "%d", without
// the C library, so that no build depends on its own: plain decimals of up
// to 19 digits are converted here exactly, all other forms by
// std::from_chars.
//
// "%lf" works in two steps, as glibc does: it first collects the longest
// run of characters that may still become a number (reading one character
// ahead), then converts what was collected. Everything collected counts as
// read even where the conversion uses less of it: "1e" and "1e+" read as 1
// and take the "e" and "e+" with them. The integer conversions collect
// sign, digits and (for "%x") a "0x" prefix the same way and then compute
// the value as strtol/strtoul on a 64-bit long do, saturating on overflow,
// before it is cut to the 32 bits of an int.
#include "records/number_scan.h"

#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "base/chars.h"
#include "base/wide.h"

namespace scan {
namespace {

using chars::digit_value;
using chars::is_digit;
using chars::is_space;

// Value of a hexadecimal digit, or -1.
int hex_digit(char c) {
  if (is_digit(c)) return int(digit_value(c));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using chars::is_letter;

const char* skip_space(const char* s) {
  while (is_space(*s)) ++s;
  return s;
}

// Matches the lower-case word w (letters only) against s in any case.
bool starts_with_word(const char* s, const char* w) {
  for (; *w; ++s, ++w)
    if (!is_letter(*s, *w)) return false;
  return true;
}

// For a text that from_chars found out of range: is its magnitude large
// (overflow to infinity) rather than small (underflow to zero)? Only the
// sign of a rough exponent matters, as the range ends lie far from 1.
bool magnitude_is_large(const char* p, const char* end, bool hexa) {
  const int digit_weight = hexa ? 4 : 1;
  const char exp_char = hexa ? 'p' : 'e';
  long scale = 0;
  bool seen_nonzero = false, after_dot = false;
  for (; p < end && !is_letter(*p, exp_char); ++p) {
    if (*p == '.') {
      after_dot = true;
    } else if (!seen_nonzero) {
      if (*p != '0') {
        seen_nonzero = true;
        if (!after_dot) scale += digit_weight;
      } else if (after_dot) {
        scale -= digit_weight;
      }
    } else if (!after_dot) {
      scale += digit_weight;
    }
  }
  long exponent = 0;
  if (p < end) {
    ++p;
    bool neg = false;
    if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
    for (; p < end && is_digit(*p); ++p)
      if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
    if (neg) exponent = -exponent;
  }
  return scale + exponent > 0;
}

// strtod on the collected text [p, end), which carries no leading sign.
// Returns false where strtod would read nothing.
bool convert(const char* p, const char* end, bool hexa, bool neg,
             double* out) {
  double v = 0;
  std::from_chars_result r{};
  if (hexa) {
    // from_chars reads hexadecimal without its "0x"; where no digit follows
    // the prefix ("0x."), strtod reads the "0" alone.
    r = std::from_chars(p + 2, end, v, std::chars_format::hex);
    if (r.ec == std::errc::invalid_argument) {
      v = 0;
      r.ec = std::errc();
    }
  } else {
    r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return false;
  }
  if (r.ec == std::errc::result_out_of_range)
    v = magnitude_is_large(hexa ? p + 2 : p, end, hexa)
            ? std::numeric_limits<double>::infinity()
            : 0.0;
  *out = neg ? -v : v;
  return true;
}

// Collects an integer as glibc's scanf does for base 10 or 16 and
// computes the 64-bit long value; returns the end of what was read, or
// nullptr where no number was read.
const char* scan_integer(const char* s, int base, bool is_signed,
                         uint64_t* value) {
  s = skip_space(s);
  if (*s == '\0') return nullptr;
  bool neg = false;
  bool any_digit = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  if (*s == '0') {
    any_digit = true;
    ++s;
    // glibc takes the "x" of a "0x" prefix even where no digit follows.
    if (base == 16 && is_letter(*s, 'x')) ++s;
  }
  const uint64_t limit = is_signed ? (neg ? uint64_t(1) << 63
                                          : (uint64_t(1) << 63) - 1)
                                   : ~uint64_t(0);
  uint64_t v = 0;
  bool overflow = false;
  for (;; ++s) {
    const int d = base == 16 ? hex_digit(*s) : (is_digit(*s) ? *s - '0' : -1);
    if (d < 0) break;
    any_digit = true;
    if (overflow) continue;
    if (v > (limit - uint64_t(d)) / uint64_t(base)) {
      overflow = true;
      v = limit;
    } else {
      v = v * uint64_t(base) + uint64_t(d);
    }
  }
  if (!any_digit) return nullptr;
  // strtoul returns ULONG_MAX on overflow whatever the sign; otherwise
  // both negate the value for a minus sign.
  if (neg && !(overflow && !is_signed)) v = ~v + 1;
  *value = v;
  return s;
}

// Collects a hexadecimal form from its "0x": hexadecimal digits with one
// point, then a "p" once a digit was seen, a sign right after it and
// decimal digits. Returns the end of what glibc's scanf collects.
const char* collect_hex(const char* p) {
  p += 2;
  bool got_digit = false, got_dot = false;
  for (; hex_digit(*p) >= 0 || (*p == '.' && !got_dot); ++p) {
    if (*p == '.')
      got_dot = true;
    else
      got_digit = true;
  }
  if (got_digit && is_letter(*p, 'p')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    while (is_digit(*p)) ++p;
  }
  return p;
}

// ---------------------------------------------------------------- plain decimals

// The most digits whose integer fits 64 bits whatever they are: 10^19 - 1
// is below 2^64.
constexpr unsigned kDigitsIn64Bits = 19;

// 5^-k for k = 0 to 18, as 128-bit fractions scaled to have their top bit
// set: 2^127 for k = 0, and floor(2^(127 + z) / 5^k) + 1 otherwise, z the
// bit length of 5^k. Each is computed by long division, bit by bit.
constexpr wide::U128 inverse_power_of_five(unsigned k) {
  if (k == 0) return {uint64_t(1) << 63, 0};
  uint64_t p = 1;
  for (unsigned i = 0; i < k; ++i) p *= 5;
  unsigned z = 0;
  while ((uint64_t(1) << z) < p) ++z;
  wide::U128 q{0, 0};
  uint64_t rest = 0;
  for (unsigned bit = 0; bit <= 127 + z; ++bit) {
    rest = 2 * rest + (bit == 0);
    const bool one = rest >= p;
    if (one) rest -= p;
    q = {(q.hi << 1) | (q.lo >> 63), (q.lo << 1) | one};
  }
  return {q.hi + (q.lo == ~uint64_t(0)), q.lo + 1};
}

constexpr unsigned kMostDecimals = kDigitsIn64Bits - 1;

struct InversePowers {
  wide::U128 of[kMostDecimals + 1];
};
constexpr InversePowers make_inverse_powers() {
  InversePowers t{};
  for (unsigned k = 0; k <= kMostDecimals; ++k) t.of[k] = inverse_power_of_five(k);
  return t;
}
constexpr InversePowers kInversePowers = make_inverse_powers();

// A double's bits: 52 of fraction below an exponent field biased by 1023.
constexpr int kFractionBits = 52;
constexpr int kExponentBias = 1023;

// Of the 128-bit product below, the top 55 bits of its high half are kept:
// the 52 of the fraction, its leading 1, the bit that rounds, and one more
// where the product's top bit is clear. The nine bits under them tell
// whether the product is exact enough: all ones, a carry from below could
// still reach the kept bits.
constexpr int kKeptBits = kFractionBits + 3;
constexpr uint64_t kUnderKept = ~uint64_t(0) >> kKeptBits;  // 0x1ff

// log2(10) as 217706 / 65536, just above it: for k up to 18,
// (-k * 217706) >> 16 is floor(-k * log2(10)), the exponent of 10^-k.
constexpr int kLog2Of10Times65536 = 217706;
constexpr int kLog2Of10Shift = 16;

// The bits of the double nearest to w / 10^k, ties to the even one, for
// 0 < w < 2^64 and k up to 18: the Eisel-Lemire method, as std::from_chars
// has it (D. Lemire, "Number parsing at a gigabyte per second", 2021).
// w, its top bit moved to the top of the word, times the 128-bit 5^-k
// gives the value's binary digits from the top of the product on. The kept
// bits are exact unless the bits under them are all ones; then the low
// half of 5^-k is taken in too, which is always enough here, as 5^k <
// 2^64. The last kept bit then rounds, except where nothing but zeros lies
// under it: a tie, possible only for k up to 4 (5^k must divide w and
// leave 54 bits of it), which goes to the even one.
uint64_t nearest_double_bits(uint64_t w, unsigned k) {
  const int lz = __builtin_clzll(w);
  w <<= lz;
  const wide::U128 inverse = kInversePowers.of[k];
  wide::U128 product = wide::multiply(w, inverse.hi);
  if ((product.hi & kUnderKept) == kUnderKept) {
    const wide::U128 low = wide::multiply(w, inverse.lo);
    product.lo += low.hi;
    product.hi += low.hi > product.lo;
  }
  const int upper = int(product.hi >> 63);  // the product's top bit
  const int shift = upper + 64 - kKeptBits;  // leaves 54 bits, the rounding bit last
  uint64_t m = product.hi >> shift;
  // The exponent field: that of 10^-k, plus where the product's top bit
  // stands, plus the bias. w >= 1 and w / 10^k >= 10^-18 keep it far from
  // both ends of the range.
  const int exponent = ((-int(k) * kLog2Of10Times65536) >> kLog2Of10Shift) + 63 + upper - lz +
                       kExponentBias;
  if (product.lo <= 1 && k <= 4 && (m & 3) == 1 && (m << shift) == product.hi)
    m &= ~uint64_t(1);  // a tie, and the even one is below
  m = (m + (m & 1)) >> 1;
  int e = exponent;
  if (m >= uint64_t(2) << kFractionBits) {  // rounded up to the next power of two
    m >>= 1;
    ++e;
  }
  return (m & ((uint64_t(1) << kFractionBits) - 1)) | (uint64_t(e) << kFractionBits);
}

// Powers of ten up to 10^18, each exact in a double.
constexpr double kPow10[kMostDecimals + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                              1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                              1e14, 1e15, 1e16, 1e17, 1e18};

// The largest integer up to which every integer is exact in a double: 2^53.
constexpr uint64_t kExactIntegerMax = uint64_t(1) << 53;

// The decimal digits that lead a text, up to eight of them: how many, and
// the integer they make.
struct DigitRun {
  unsigned count;
  uint64_t value;
};

// Integer powers of ten for the digit runs, 10^0 to 10^8.
constexpr uint64_t kRunScale[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                   100000000};

// One byte at a time, reading nothing past the first byte that is not a
// digit: for any NUL-terminated text.
struct BytewiseDigits {
  static DigitRun run(const char* p) {
    DigitRun r{0, 0};
    for (unsigned d; r.count < 8 && (d = digit_value(p[r.count])) <= 9; ++r.count)
      r.value = r.value * 10 + d;
    return r;
  }
};

// Eight bytes at once, as one word: for a text that has kReadPastNul bytes
// that may be read after its NUL, as a record piece in the reader's buffer
// has. Each byte xor '0' is a digit's value where it is below 10; a byte
// is no digit where it plus 0x76 reaches 0x80 or its top bit is set. A
// carry out of a byte comes only from one that is no digit, and reaches
// only the bytes after it, which the first byte that is none hides.
struct DigitWord {
  uint64_t values;  // each byte xor '0', the first byte lowest
  unsigned count;   // digits before the first byte that is none, up to 8
};

constexpr uint64_t kEachByte = 0x0101010101010101u;

[[gnu::always_inline]] inline DigitWord digit_word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);  // the first byte lowest, as on the others
#endif
  const uint64_t values = word ^ (kEachByte * '0');
  const uint64_t not_digit = ((values + kEachByte * 0x76) | values) & (kEachByte * 0x80);
  return {values, not_digit ? unsigned(__builtin_ctzll(not_digit)) / 8 : 8};
}

// The first `count` digits of a word (1 to 8), moved to its top bytes with
// zeros in front: the last digit in the top byte.
[[gnu::always_inline]] inline uint64_t digits_on_top(DigitWord w) {
  return w.values << (64 - 8 * w.count);
}

// The integer of up to eight digits on top of a word, the first digit's
// byte lowest: summed in pairs, fours and eights, each step one multiply.
[[gnu::always_inline]] inline uint64_t eight_digit_value(uint64_t v) {
  v = (v * (10 * 256 + 1)) >> 8;  // each byte holds a digit's value
  v = ((v & 0x00ff00ff00ff00ffu) * (100 * 65536 + 1)) >> 16;
  return ((v & 0x0000ffff0000ffffu) * (10000 * (uint64_t(1) << 32) + 1)) >> 32;
}

struct WordDigits {
  [[gnu::always_inline]] static DigitRun run(const char* p) {
    const DigitWord w = digit_word(p);
    if (w.count == 0) return {0, 0};
    return {w.count, eight_digit_value(digits_on_top(w))};
  }
};

// The digits that lead p, all of them, in runs of eight: adds them to
// `mantissa` (which wraps past 19 digits, where the caller gives up) and
// returns the end of them.
template <typename Digits>
[[gnu::always_inline]] inline const char* take_digits(const char* p, uint64_t* mantissa) {
  DigitRun r;
  do {
    r = Digits::run(p);
    *mantissa = *mantissa * kRunScale[r.count] + r.value;
    p += r.count;
  } while (r.count == 8);
  return p;
}

// Stores mantissa / 10^decimals, with the sign, rounded once: one division
// where the mantissa is at most 2^53, else the Eisel-Lemire method.
inline void store_decimal(uint64_t mantissa, unsigned decimals, bool neg, double* out) {
  if (FLT_EVAL_METHOD == 0 && mantissa <= kExactIntegerMax) {
    const double v = double(int64_t(mantissa)) / kPow10[decimals];
    *out = neg ? -v : v;
  } else {
    const uint64_t bits = nearest_double_bits(mantissa, decimals) | uint64_t(neg) << 63;
    std::memcpy(out, &bits, sizeof *out);
  }
}

// The form that nearly every coordinate of a drawing takes: blanks, an
// optional minus, up to 19 digits with or without one point, and then a
// character that cannot continue the number. Returns nullptr for every
// other text, without storing, so that the general reader reads that one
// from the start.
//
// The digits make an integer m, the decimals k; the value is m / 10^k
// rounded once, as strtod rounds it. Where m is at most 2^53, m and 10^k
// are exact in a double and one division rounds correctly (Clinger's fast
// path), where the build rounds every operation to double; it is the
// shorter road, and it takes most coordinates of a drawing. Copies that
// were moved or scaled have 16 or 17 digits, often more than 2^53: those
// take the Eisel-Lemire method.
template <typename Digits>
[[gnu::noinline]] const char* plain_decimal(const char* s, double* out) {
  while (*s == ' ') ++s;
  const bool neg = *s == '-';
  const char* const first = s + neg;
  uint64_t mantissa = 0;
  const char* p = take_digits<Digits>(first, &mantissa);
  if (p == first) return nullptr;  // a point, letter, plus, other space or the end
  unsigned digits = unsigned(p - first);
  unsigned decimals = 0;
  if (*p == '.') {
    const char* const point = p++;
    p = take_digits<Digits>(p, &mantissa);
    decimals = unsigned(p - point - 1);
    digits += decimals;
  } else if (is_letter(*p, 'x')) {
    return nullptr;  // perhaps a "0x" prefix: the general reader tells
  }
  if (is_letter(*p, 'e') || digits > kDigitsIn64Bits) return nullptr;
  store_decimal(mantissa, decimals, neg, out);
  return p;
}

// The rest of plain_decimal_in_words where more than eight digits stand:
// the decimals after the point at `point` go on in runs of eight, after
// the digits of the integer part, on top of `whole`.
[[gnu::noinline]] const char* long_decimals(const char* point, uint64_t whole, unsigned whole_digits,
                                            bool neg, double* out) {
  uint64_t mantissa = eight_digit_value(whole);
  const char* const end = take_digits<WordDigits>(point + 1, &mantissa);
  const unsigned decimals = unsigned(end - point - 1);
  if (is_letter(*end, 'e') || whole_digits + decimals > kDigitsIn64Bits) return nullptr;
  store_decimal(mantissa, decimals, neg, out);
  return end;
}

// plain_decimal for a text that may be read past its end, with a shorter
// road for the commonest form of all: at most eight digits in all, a point
// among them or none. The digits before the point and those after it come
// each as one word; the second's digits stand on top, the first's just
// under them, and one sum gives their integer, exact in a double. Longer
// decimals go on in runs of eight; an integer part of eight digits or more
// and every other form take plain_decimal from the start.
const char* plain_decimal_in_words(const char* s, double* out) {
  const char* t = s;
  while (*t == ' ') ++t;
  const bool neg = *t == '-';
  const char* const first = t + neg;
  const DigitWord whole = digit_word(first);
  if (whole.count - 1 >= 7 || FLT_EVAL_METHOD != 0) return plain_decimal<WordDigits>(s, out);
  const char* p = first + whole.count;
  // Whether a point follows or not is a toss-up: the word after it is read
  // either way (p is at most the NUL), and taken for no decimals without.
  const bool point = *p == '.';
  const DigitWord after = digit_word(p + 1);
  const unsigned decimals = after.count & (0u - unsigned(point));  // a mask, not a branch
  if (whole.count + decimals > 8) return long_decimals(p, digits_on_top(whole), whole.count, neg, out);
  const unsigned half_shift = 32 - 4 * decimals;  // twice: no decimals shift all out
  const uint64_t digits =
      (digits_on_top(whole) >> (8 * decimals)) | ((after.values << half_shift) << half_shift);
  p += unsigned(point) + decimals;
  // "e" may begin an exponent, "x" after a whole number a "0x" prefix: the
  // general reader tells.
  if (is_letter(*p, 'e') || (!point && is_letter(*p, 'x'))) return nullptr;
  const double v = double(int64_t(eight_digit_value(digits))) / kPow10[decimals];
  *out = neg ? -v : v;
  return p;
}

// The general "%lf" reader, for every form that plain_decimal hands over:
// collects the text as glibc does and converts it with from_chars.
const char* general_real(const char* s, double* out) {
  s = skip_space(s);
  if (*s == '\0') return nullptr;
  const char* p = s;
  bool neg = false;
  const bool got_sign = *p == '+' || *p == '-';
  if (got_sign) {
    neg = *p++ == '-';
    if (*p == '\0') return nullptr;
  }

  // "nan" ends the number at once: a "(...)" after it is not read.
  if (is_letter(*p, 'n')) {
    if (!starts_with_word(p, "nan")) return nullptr;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    *out = neg ? -nan : nan;
    return p + 3;
  }
  // "inf", or "infinity" in full once the letter after "inf" is an "i".
  if (is_letter(*p, 'i')) {
    if (!starts_with_word(p, "inf")) return nullptr;
    p += 3;
    if (is_letter(*p, 'i')) {
      if (!starts_with_word(p, "inity")) return nullptr;
      p += 5;
    }
    const double inf = std::numeric_limits<double>::infinity();
    *out = neg ? -inf : inf;
    return p;
  }

  const char* const digits = p;
  if (p[0] == '0' && is_letter(p[1], 'x')) {
    p = collect_hex(p);
    if (p == digits + 2) return nullptr;
    if (!convert(digits, p, true, neg, out)) return nullptr;
    return p;
  }

  // Decimal: digits with one point, then an exponent character once a
  // digit was seen, a sign right after it, and its digits.
  while (is_digit(*p)) ++p;
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) ++p;
  }
  if (p == digits || (p == digits + 1 && *digits == '.'))
    return nullptr;  // "" or ".": strtod reads nothing
  if (is_letter(*p, 'e')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    while (is_digit(*p)) ++p;
  }
  if (!convert(digits, p, false, neg, out)) return nullptr;
  return p;
}

template <typename Digits>
const char* read_real(const char* s, double* out) {
  const char* const end = std::is_same_v<Digits, WordDigits> ? plain_decimal_in_words(s, out)
                                                             : plain_decimal<Digits>(s, out);
  if (end) return end;
  return general_real(s, out);
}

template <typename Digits>
int read_reals(const char* s, double* v, int count, const char** ends) {
  for (int k = 0; k < count; ++k) {
    s = read_real<Digits>(s, &v[k]);
    if (!s) return k;
    if (ends) ends[k] = s;
  }
  return count;
}

}  // namespace

const char* real(const char* s, double* out) { return read_real<BytewiseDigits>(s, out); }

const char* hex(const char* s, int* out) {
  uint64_t v;
  const char* end = scan_integer(s, 16, false, &v);
  if (end) *out = int(uint32_t(v));
  return end;
}

const char* dec(const char* s, int* out) {
  uint64_t v;
  const char* end = scan_integer(s, 10, true, &v);
  if (end) *out = int(uint32_t(v));
  return end;
}

int reals_filling(std::string_view text, double* v, int most) {
  const char* const end = text.data() + text.size();
  const char* s = text.data();
  int count = 0;
  for (;;) {
    // The NUL after the text ends the white space at the end at the latest.
    while (is_space(*s)) ++s;
    if (s == end) return count;
    if (count == most) return -1;
    // A NUL inside the text would end the reading early: it is no number.
    const char* next = *s == '\0' ? nullptr : read_real<BytewiseDigits>(s, &v[count]);
    if (!next || next > end) return -1;
    // A number runs up to white space or the end of the text ("1-2" is
    // one number and then another to reals(), not here).
    if (next < end && !is_space(*next)) return -1;
    s = next;
    ++count;
  }
}

int reals(const char* s, double* v, int count, const char** ends) {
  return read_reals<BytewiseDigits>(s, v, count, ends);
}

int reals_read_past(const char* s, double* v, int count, const char** ends) {
  return read_reals<WordDigits>(s, v, count, ends);
}

}  // namespace scan
