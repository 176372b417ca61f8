// The formatters against this machine's C library, which is the reference:
// every value must give exactly the text of glibc's snprintf.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::from_bits;

std::string glibc_fixed(double v, int decimals) {
  char text[format::kFixedMax + 8];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return std::string(text, size_t(n));
}

std::string ours_fixed(double v, int decimals) {
  // A guard byte past the promised maximum catches an overlong write.
  char text[format::kFixedMax + 1];
  text[format::kFixedMax] = '#';
  char* end = format::fixed(text, v, decimals);
  EXPECT_EQ(text[format::kFixedMax], '#');
  EXPECT_LE(end - text, format::kFixedMax);
  return std::string(text, end);
}

// Compares at the two precisions the records and traces use and at every
// other precision now and then.
void expect_fixed_as_glibc(double v, unsigned spread = 0) {
  for (int d : {12, 1}) ASSERT_EQ(ours_fixed(v, d), glibc_fixed(v, d)) << "%." << d << "f of " << std::hexfloat << v;
  const int d = int(spread % 13);
  ASSERT_EQ(ours_fixed(v, d), glibc_fixed(v, d)) << "%." << d << "f of " << std::hexfloat << v;
}

TEST(FormatFixed, WritesSpecialValuesAsTheCLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, inf, -inf, nan, -nan,
                           from_bits(0x7ff0000000000001), from_bits(0xfff0000000000001),
                           DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
                           DBL_TRUE_MIN, -DBL_TRUE_MIN, 1e-13, -1e-13,
                           -4e-13, -5e-13, -6e-13, 5e-13, 0.5, -0.5, 1.5, 2.5,
                           0.05, 0.25, 0.35, 1234.5678901234567,
                           0.1234567890123456, 100.0, 0.9999999999995,
                           0.99999999999949996, 9.9999999999995, 999999.9999999999,
                           -999999.99999999999, 4503599627370495.5,
                           4503599627370496.0, 4503599627370497.0,
                           9007199254740991.0, 9007199254740992.0,
                           18446744073709551616.0, 1e22, 1e23, 1e300,
                           // The integer part on either side of 10^8, where it is
                           // written three digits at a time below and two above,
                           // and the top of the twelve-decimal road, 2^26, with the
                           // decimals' carry into it.
                           99999999.0, 99999999.99999999, 99999999.9999999995,
                           100000000.0, -99999999.99999999, 0x1p26, 0x1p26 - 0x1p-26,
                           -(0x1p26 - 0x1p-26), 67108863.9999999999995};
  for (double v : values)
    for (int d = 0; d <= 12; ++d)
      ASSERT_EQ(ours_fixed(v, d), glibc_fixed(v, d)) << "%." << d << "f of " << std::hexfloat << v;
}

TEST(FormatFixed, RoundsExactTiesAsTheCLibrary) {
  // v * 10^d lies exactly halfway between two integers when v is an odd
  // multiple of 2^-(d+1); check the ties and their neighbours either side.
  std::mt19937_64 rng(1222);
  for (int d = 0; d <= 12; ++d) {
    for (int i = 0; i < 4000; ++i) {
      // The smallest ties (2^-(d+1) and 3 * 2^-(d+1)) first: their binary
      // fractions reach past 64 bits.
      const int64_t odd = i < 2 ? 2 * i + 1 : int64_t(rng() % (uint64_t(1) << (40 - d))) * 2 + 1;
      const double tie = std::ldexp(double(odd), -(d + 1)) * (i % 2 ? -1 : 1);
      for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 2 * tie)})
        ASSERT_EQ(ours_fixed(v, d), glibc_fixed(v, d)) << "%." << d << "f of " << std::hexfloat << v;
    }
  }
}

TEST(FormatFixed, WritesRandomDoublesAsTheCLibrary) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 300000; ++i) {
    const uint64_t r = rng();
    double v;
    switch (i % 5) {
      case 0:  // any bit pattern: every magnitude, subnormals, NaNs
        v = from_bits(r);
        break;
      case 1:  // drawing coordinates: millimetres with up to three decimals
        v = double(int64_t(r % 4000001) - 2000000) / 1000.0;
        break;
      case 2:  // the magnitudes of the integer path and just past it
        v = std::ldexp(double(r >> 11), -int(rng() % 140));
        break;
      case 3:  // results of arithmetic on coordinates
        v = double(int64_t(r % 200001) - 100000) / 1000.0 * 0.7071067811865476 +
            double(int64_t(rng() % 1000)) / 7.0;
        break;
      default:  // near a multiple of 10^-12 with a carry through nines
        v = std::nextafter(double(int64_t(r % 100000)) + 0.9999999999995,
                           r & 1 ? 0.0 : 1e6);
        break;
    }
    expect_fixed_as_glibc(v, unsigned(r >> 60));
    if (HasFatalFailure()) return;
  }
}

// Two coordinates are written alike, as the host reads them back (a written
// "-0.000000000000" is zero), exactly when their keys are equal.
std::string as_the_host_reads(double v) {
  std::string text = glibc_fixed(v, 12);
  return text == "-0.000000000000" ? text.substr(1) : text;
}

void expect_key_follows_text(double a, double b) {
  const bool alike = as_the_host_reads(a) == as_the_host_reads(b);
  ASSERT_EQ(format::written_key(a) == format::written_key(b), alike)
      << std::hexfloat << a << " and " << b << ": " << glibc_fixed(a, 12) << " and "
      << glibc_fixed(b, 12);
  ASSERT_EQ(format::written_key(a) < format::written_key(b),
            alike ? false : a < b) << std::hexfloat << a << " and " << b;
}

TEST(WrittenKey, EqualExactlyWhereTheTextIs) {
  // Neighbours of values around each road's bounds, of ties at the
  // twelfth decimal, of zero and of the host's usual sizes.
  const double around[] = {0.0, 1e-13, 5e-13, 1.5e-12, 0x1p-11, 0x1p-12, 1.0 / 8192,
                           0.0005, 0.1, 1.0, 4095.9999999999995, 8192.0, 42000.0,
                           0x1p20, 0x1p20 - 0x1p-32, 999999.9999999995, 0x1p26, 1e7, 1e300};
  for (double centre : around) {
    for (double sign : {1.0, -1.0}) {
      double a = sign * centre;
      for (int i = 0; i < 40; ++i) a = std::nextafter(a, -HUGE_VAL);
      double b = a;
      for (int i = 0; i < 80; ++i, b = std::nextafter(b, HUGE_VAL)) {
        expect_key_follows_text(a, b);
        expect_key_follows_text(b, sign * centre);
      }
    }
  }
  // Random pairs a few units of the twelfth decimal apart, at every scale.
  std::mt19937_64 rng(916);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const double a = unit(rng) * std::ldexp(1.0, int(rng() % 60) - 30);
    const double b = a + unit(rng) * 3e-12;
    expect_key_follows_text(a, b);
  }
}

TEST(FormatInteger, WritesHexAndDecimalAsTheCLibrary) {
  std::vector<int> values = {0, 1, -1, 9, 10, 15, 16, 20, 255, 256, 4095,
                             65535, 65536, INT_MAX, INT_MIN, INT_MIN + 1,
                             0x7ffffff, 0x10000000, -16, -255, 9999999, 10000000,
                             99999999, 100000000, -99999999, -100000000, 999999999,
                             1000000000, -1000000000};
  std::mt19937 rng(5);
  for (int i = 0; i < 100000; ++i) {
    const uint32_t u = rng() >> (rng() % 32);
    values.push_back(int(i % 2 ? 0u - u : u));
  }
  for (int v : values) {
    char want[32], got[32];
    int n = std::snprintf(want, sizeof want, "%x", unsigned(v));
    char* end = format::hex(got, v);
    ASSERT_EQ(std::string(got, end), std::string(want, size_t(n))) << v;
    ASSERT_LE(end - got, 8);
    n = std::snprintf(want, sizeof want, "%d", v);
    got[11] = '#';  // a guard byte past the promised 11, scratch included
    end = format::dec(got, v);
    ASSERT_EQ(std::string(got, end), std::string(want, size_t(n))) << v;
    ASSERT_LE(end - got, 11);
    ASSERT_EQ(got[11], '#') << v;
  }
}

}  // namespace
