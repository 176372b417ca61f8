// Number scanning as glibc's sscanf reads "%lf", "%x" and "%d", without
// the C library, so that no build depends on its own: the common short
// decimal forms are converted here exactly, all others by std::from_chars.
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
#include <limits>
#include <system_error>

#include "base/chars.h"

namespace scan {
namespace {

// " \t\n\v\f\r": the blank, and the control characters 9 to 13.
bool is_space(char c) { return c == ' ' || unsigned(c - '\t') <= unsigned('\r' - '\t'); }

// The value of a decimal digit; above 9 for any other character.
unsigned digit_value(char c) { return unsigned(static_cast<unsigned char>(c)) - '0'; }

bool is_digit(char c) { return digit_value(c) <= 9; }

// Value of a hexadecimal digit, or -1.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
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

#if FLT_EVAL_METHOD == 0
// Powers of ten up to 10^22, the largest that a double holds exactly.
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::size_t kExactPowerMax = 22;

// The largest integer below which every integer is exact in a double: 2^53.
constexpr uint64_t kExactIntegerMax = uint64_t(1) << 53;

// The most digits whose integer fits 64 bits whatever they are: 10^19 - 1
// is below 2^64.
constexpr std::size_t kDigitsIn64Bits = 19;

// The form that nearly every coordinate of a drawing takes: blanks, an
// optional minus, up to 19 digits with or without one point, and then a
// character that cannot continue the number. Returns nullptr for every
// other text, without storing, so that the general reader reads that one
// from the start.
//
// The digits make an integer m and the decimals a power of ten 10^k; the
// value is m / 10^k rounded once, which is what strtod gives. Where m is
// at most 2^53 and k at most 22 both are exact in a double, so one
// division rounds correctly (the method of Clinger's fast path). Copies
// that were moved or scaled have 16 or 17 digits, often more than 2^53:
// those go to std::from_chars on the digits found here, which rounds
// exactly too.
const char* plain_decimal(const char* s, double* out) {
  while (*s == ' ') ++s;
  const bool neg = *s == '-';
  const char* const first = s + neg;
  const char* p = first;
  unsigned d = digit_value(*p);
  if (d > 9) return nullptr;  // a point, letter, plus, other space or the end
  uint64_t mantissa = 0;
  do {
    mantissa = mantissa * 10 + d;
  } while ((d = digit_value(*++p)) <= 9);
  std::size_t digits = std::size_t(p - first);
  std::size_t decimals = 0;
  if (*p == '.') {
    const char* const point = p++;
    while ((d = digit_value(*p)) <= 9) {
      mantissa = mantissa * 10 + d;
      ++p;
    }
    decimals = std::size_t(p - point - 1);
    digits += decimals;
  } else if (is_letter(*p, 'x')) {
    return nullptr;  // perhaps a "0x" prefix: the general reader tells
  }
  if (is_letter(*p, 'e') || digits > kDigitsIn64Bits) return nullptr;
  double v;
  if (mantissa <= kExactIntegerMax && decimals <= kExactPowerMax) {
    v = double(int64_t(mantissa)) / kPow10[decimals];
  } else if (std::from_chars(first, p, v, std::chars_format::fixed).ec != std::errc()) {
    return nullptr;
  }
  *out = neg ? -v : v;
  return p;
}
#endif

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

const char* read_real(const char* s, double* out) {
#if FLT_EVAL_METHOD == 0
  if (const char* end = plain_decimal(s, out)) return end;
#endif
  return general_real(s, out);
}

}  // namespace

const char* real(const char* s, double* out) { return read_real(s, out); }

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

int four_reals(const char* s, double v[4]) {
  int k = 0;
  while (k < 4 && s) {
    s = read_real(s, &v[k]);
    if (s) ++k;
  }
  return k;
}

}  // namespace scan
