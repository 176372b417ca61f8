// The scanners against this machine's C library, which is the reference:
// every token must give the same success, the same number of characters
// read and the same value (bit for bit, NaN by its sign) as glibc's sscanf.
#include "records/number_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::same_bits;

// Same double as far as a record can tell: equal bits, or both NaN of the
// same sign (the sign is what "%.12f" shows of a NaN).
bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return same_bits(a, b);
}

std::string show(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      r += char(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      r += b;
    }
  }
  return "\"" + r + "\"";
}

// What may stand after a text's NUL where scan::reals_read_past reads past
// it: digits, a point and an exponent that would change the number if the
// reader took them for more of it.
const char* const kPastNul[] = {"99999999", "5.5e5x 1", "\x80\xb9\xff\x3a\x2f\x2e\x30\x39"};

// The token read by scan::real, and by scan::reals_read_past with each of
// kPastNul after its NUL, against glibc.
void expect_real_as_glibc(const std::string& token) {
  double want = -12345.0;
  int n = -1;
  const bool ok = std::sscanf(token.c_str(), "%lf%n", &want, &n) == 1;
  std::vector<std::string> texts{token};
  for (const char* past : kPastNul) texts.push_back(token + '\0' + past);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE(k == 0 ? "scan::real" : "scan::reals_read_past");
    const char* const text = texts[k].c_str();
    double got = -12345.0;
    const char* end = text;
    if (k == 0)
      end = scan::real(text, &got);
    else if (scan::reals_read_past(text, &got, 1, &end) != 1)
      end = nullptr;
    ASSERT_EQ(ok, end != nullptr) << show(token);
    if (!ok) {
      EXPECT_TRUE(same_bits(got, -12345.0)) << "stored on failure: " << show(token);
      continue;
    }
    EXPECT_EQ(end - text, n) << "characters read: " << show(token);
    EXPECT_TRUE(same_double(want, got)) << show(token) << " glibc " << want << " scan " << got;
  }
}

void expect_hex_as_glibc(const std::string& token) {
  unsigned want = 0xdeadbeef;
  int got = int(0xdeadbeef);
  int n = -1;
  const bool ok = std::sscanf(token.c_str(), "%x%n", &want, &n) == 1;
  const char* end = scan::hex(token.c_str(), &got);
  ASSERT_EQ(ok, end != nullptr) << show(token);
  if (!ok) {
    EXPECT_EQ(unsigned(got), 0xdeadbeefu) << show(token);
    return;
  }
  EXPECT_EQ(end - token.c_str(), n) << show(token);
  EXPECT_EQ(unsigned(got), want) << show(token);
}

void expect_dec_as_glibc(const std::string& token) {
  int want = 777, got = 777;
  int n = -1;
  const bool ok = std::sscanf(token.c_str(), "%d%n", &want, &n) == 1;
  const char* end = scan::dec(token.c_str(), &got);
  ASSERT_EQ(ok, end != nullptr) << show(token);
  if (ok) {
    EXPECT_EQ(end - token.c_str(), n) << show(token);
  }
  EXPECT_EQ(got, want) << show(token);
}

// Forms that the exchange file may hold or that sit on a rule's edge.
const char* const kRealTokens[] = {
    "0", "5", "+5", "-5", "00012", "-00012.50", "5.", ".5", "-.5", "+.5",
    ".", "-.", "+", "-", "", "   ", " \t\n\v\f\r7", "1e", "1e+", "1e-",
    "1E5", "1e+5", "1e-5", "1e5x", "1e+-5", "1ee5", "1.2.3", "1..2", ".e1",
    "-.e1", "e1", "1.e3", "1.e", "0e", "0e5", "0", "-0", "+0", "-0.0",
    "0x", "-0x", "+0X", "0x1p3", "0X1P3", "0x1p", "0x1p+", "0x1p-", "0x.",
    "-0x.", "0x.p1", "0x.8", "0x1.", "0x1.8p1", "0xp1", "0xg", "0x1g",
    "0xAbCdEf", "0x1pA", "0x1pe", "0x1e", "0x1e+5", "0x1p-1074", "0x1p-1075",
    "0x1.8p-1075", "0x1p-1080", "0x1p1023", "0x1p1024", "0x1.fffffffffffff8p1023",
    "0x1.00000000000008p0", "0x1.00000000000018p0", "0x1.000000000000081p0",
    "00x1", "0 x1", "x1", "inf", "-inf", "+inf", "INF", "Inf", "infinity",
    "INFINITY", "-InFiNiTy", "infx", "infin", "infinit", "infinityy", "in",
    "i", "-i", "infi", "nan", "-nan", "+nan", "NAN", "NaN", "nan(1)",
    "nan(0x7ff)", "na", "n", "nanx", "-nanq", "1e400", "-1e400", "1e-400",
    "-1e-400", "1e-310", "4.9e-324", "2.4703282292062327e-324",
    "2.4703282292062328e-324", "1.7976931348623157e308",
    "1.7976931348623158e308", "1.7976931348623159e308", "1e99999999999999999999",
    "1e-99999999999999999999", "0e99999999999", "0.000000000000000000000001e-300",
    "123456789012345678901234567890", "0.1234567890123456789012345678901234",
    "9007199254740993", "9007199254740992.5000000000000000000000000001",
    "18446744073709551616", "1844674407370955161.7", "-18446744073709551617e-5",
    "1.00000000000000011102230246251565404236316680908203125",
    "1.000000000000000111022302462515654042363166809082031249",
    "1234.5678901234567", "-0.5", "100", "  12.5  ", "12,5", "1_000", "١",
    "\xef\xbc\x91", "-\xef", "+-1", "-+1", "--1", "1-", "5e0000000000000001",
    "1p3", "0.0e+0", "-0e-0",
    // Plain decimals around the edges of their roads: digits making 2^53
    // and just past it, where one division stops being exact
    // ("96.48061069091819" and "-943.4605637441591" come out wrong in one);
    // 19 digits, the most that make a 64-bit integer, and 20; values half
    // way between two doubles, which round to the even one; values just
    // below a power of two, which round up to it.
    "123456789012345", "-123456789012345", "1234567890123456",
    "12345678.9012345", "12345678.90123456", "0.12345678901234",
    "0.123456789012345", "900719925474099.3", "0.9007199254740993",
    "9007199254740993.", "000000000000001.5", "0000000000000001.5",
    "96.48061069091819", "-943.4605637441591", "9007199254740992",
    "9007199254740994", "9007199254740995", "900719925474099.2",
    "900719925474099.25", "0.9007199254740992", "0.9007199254740991",
    "9999999999999999999", "999999999.9999999999", "-1844674407370955161",
    "1.000000000000000000", "18446744073709551615", "1.8446744073709551615",
    "0000000000000000001", "00000000000000000001", "0.000000000000000001",
    "4503599627370496.5", "4503599627370497.5", "-4503599627370496.5",
    "2251799813685248.25", "2251799813685248.75", "1125899906842624.125",
    "9007199254740993.0", "900719925474099.35", "1.7976931348623157",
    "19520.740428805624", "6387.231353555588", "1.99999999999999999",
    "0.999999999999999999", "7.99999999999999999", "1023.99999999999999", "1.x", "1.5p3", "-0x1", "5x",
    "12e", "-12.5E1", "1.5\xff", "-1.5-2", "1234567890123456789e", "12345678901234567.x",
};

TEST(ScanReal, ReadsEachEdgeFormAsTheCLibrary) {
  for (const char* t : kRealTokens) {
    expect_real_as_glibc(t);
    expect_real_as_glibc(std::string(" ") + t + " 9");
  }
}

// A token assembled from pieces that the "%lf" rules react to.
std::string random_real_token(std::mt19937_64& rng) {
  static const char* const pieces[] = {
      "0", "1", "5", "9", "00", "123", "4503599627370497", ".", ".", "e",
      "E", "p", "P", "x", "X", "+", "-", "a", "f", "F", "inf", "in", "ity",
      "i", "nan", "n", " ", "\t", "(", ")", "g", "z", "0x", "1e", "e-", "e+",
      "99999", "308", "324", "1075"};
  std::string t;
  const int n = int(rng() % 7);
  for (int i = 0; i < n; ++i) t += pieces[rng() % (sizeof pieces / sizeof *pieces)];
  return t;
}

TEST(ScanReal, ReadsGeneratedTokensAsTheCLibrary) {
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 200000; ++i) {
    expect_real_as_glibc(random_real_token(rng));
    if (HasFatalFailure()) return;
  }
}

TEST(ScanReal, ReadsPrintedDoublesAsTheCLibrary) {
  std::mt19937_64 rng(7);
  const char* const formats[] = {"%.17g", "%a", "%.12f", "%.3f", "%.25e",
                                 "%.0f", "%.40g"};
  char text[512];
  for (int i = 0; i < 50000; ++i) {
    double v;
    const uint64_t b = rng();
    std::memcpy(&v, &b, sizeof v);
    if (i % 3 == 0) v = double(int64_t(rng() % 20000001) - 10000000) / 1000.0;
    if (i % 3 == 1) v = std::ldexp(double(rng() >> 11), int(rng() % 2200) - 1150);
    for (const char* f : formats) {
      std::snprintf(text, sizeof text, f, v);
      expect_real_as_glibc(text);
    }
    // Decimal strings of many digits, near halfway between two doubles.
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    if (s.find_first_of("en") == std::string::npos) {
      expect_real_as_glibc(s + "4999999999999999999999");
      expect_real_as_glibc(s + "5");
      expect_real_as_glibc(s + "5000000000000000000001");
    }
    if (HasFatalFailure()) return;
  }
}

// Plain decimals of every length up to 21 digits, the point anywhere or
// nowhere, now and then leading zeros or a minus, as copies that were
// moved or scaled give them.
TEST(ScanReal, ReadsPlainDecimalsAsTheCLibrary) {
  std::mt19937_64 rng(1848);
  for (int i = 0; i < 300000; ++i) {
    const int digits = 1 + int(rng() % 21);
    std::string t = rng() % 8 == 0 ? "-" : "";
    const int zeros = rng() % 6 == 0 ? int(rng() % 4) : 0;
    for (int k = 0; k < digits; ++k) t += char('0' + (k < zeros ? 0 : rng() % 10));
    if (rng() % 5 != 0) t.insert(t.size() - std::size_t(rng() % std::size_t(digits)), ".");
    expect_real_as_glibc(t);
    if (HasFatalFailure()) return;
  }
}

// Plain decimals of 16 to 19 digits, whose integer is mostly beyond 2^53,
// and the decimal texts of values half way between two neighbouring
// doubles from 2^50 to 2^53 (17 to 19 digits), which must round to the
// even one.
TEST(ScanReal, ReadsLongDecimalsAndTiesAsTheCLibrary) {
  std::mt19937_64 rng(2053);
  for (int i = 0; i < 600000; ++i) {
    const int digits = 16 + int(rng() % 4);
    std::string t;
    for (int k = 0; k < digits; ++k) t += char('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
    t.insert(t.size() - std::size_t(rng() % std::size_t(digits)), ".");
    expect_real_as_glibc(t);
    if (HasFatalFailure()) return;
  }
  for (int i = 0; i < 100000; ++i) {
    // From 2^(53 - k) to 2^(54 - k) the doubles lie 2^(1 - k) apart, and
    // the ties between them are the odd multiples of 2^-k: m / 2^k for an
    // odd m of 54 bits, written with k decimals (k = 1, 2, 3).
    const int point = 1 + int(rng() % 3);
    const uint64_t m = ((uint64_t(1) << 52) | (rng() >> 12)) * 2 + 1;
    const uint64_t whole = m >> point;
    uint64_t fraction = m & ((uint64_t(1) << point) - 1);
    for (int k = 0; k < point; ++k) fraction *= 5;
    char text[64];
    std::snprintf(text, sizeof text, "%llu.%0*llu", static_cast<unsigned long long>(whole), point,
                  static_cast<unsigned long long>(fraction));
    expect_real_as_glibc(text);
    if (HasFatalFailure()) return;
  }
}

// The digits are read eight at a time where the text may be read past its
// end: digits before and after the point that fill one word, or one byte
// more, every split of eight and nine digits, a run of eight that ends at
// the NUL, and the forms that must go to the general reader right after.
TEST(ScanReal, ReadsDigitsAtTheWordBoundsAsTheCLibrary) {
  const std::string digits = "12345678901234567890";
  for (int length = 1; length <= 20; ++length) {
    for (int point = 0; point <= length; ++point) {
      std::string t = digits.substr(0, std::size_t(length));
      if (point < length) t.insert(std::size_t(point), ".");
      for (const char* sign : {"", "-", " -", "  "})
        for (const char* after : {"", " ", "\n", "e", "e5", "x", ".", ".5", "-1", "0"})
          expect_real_as_glibc(sign + t + after);
      if (HasFatalFailure()) return;
    }
  }
  for (const char* t : {"99999999", "99999999.", "9999999.9", "0.9999999", "00000000.0000000",
                        "0000000.0", "9999.9999", "99999.999", "-0.0000000", "0x12345678"})
    expect_real_as_glibc(t);
}

TEST(ScanReal, NulEndsTheText) {
  const char text[] = "12\0" "34";
  double v = 0;
  const char* end = scan::real(text, &v);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end, text + 2);
  EXPECT_EQ(v, 12.0);
}

TEST(ScanFourReals, FillsTheSameFieldsAsTheCLibrary) {
  const char* const records[] = {
      "1 2 3 4", " 1.5 -2 3e1 0x10 \n", "1 2 3", "1 2 x 4", "", "\n",
      "10 20 10 20", "1e 2e+ 3 4", "-.e1 2 3 4", "1 2 3 4 5 6", "nan inf -inf -nan",
      "1,2,3,4", "\t1\t2\t3\t4\r\n", "1 2 3 4.5.6", "1 2 3 infin", "+5 +.5 5. .5",
      "0x1p3 0x 1 2", "1-2-3-4", "1e5e5 1 2 3"};
  std::vector<std::string> all(std::begin(records), std::end(records));
  std::mt19937_64 rng(99);
  for (int i = 0; i < 20000; ++i) {
    std::string r;
    const int n = int(rng() % 6);
    for (int k = 0; k < n; ++k) r += (rng() % 2 ? " " : "") + random_real_token(rng);
    all.push_back(r);
  }
  for (const std::string& r : all) {
    double want[4] = {-1, -2, -3, -4};
    double got[4] = {-1, -2, -3, -4};
    int count = std::sscanf(r.c_str(), "%lf %lf %lf %lf", &want[0], &want[1],
                            &want[2], &want[3]);
    if (count == EOF) count = 0;
    ASSERT_EQ(scan::four_reals(r.c_str(), got), count) << show(r);
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(same_double(want[k], got[k])) << show(r) << " field " << k;
    for (const char* past : kPastNul) {
      const std::string padded = r + '\0' + past;
      double words[4] = {-1, -2, -3, -4};
      ASSERT_EQ(scan::reals_read_past(padded.c_str(), words, 4, nullptr), count) << show(r);
      for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(same_double(want[k], words[k])) << show(r) << " field " << k;
    }
  }
}

const char* const kIntegerTokens[] = {
    "0", "7", "+7", "-7", "0x", "0X", "0x1f", "0XFF", "-0x10", "+0x", "-0x",
    "0xg", "0x 5", "00x5", "x5", "ff", "FF", "fF", "14", "20", "g", "",
    " ", "+", "-", "- 5", "\t\n 12", "12ab", "12.5", "1e3", "7fffffff",
    "80000000", "ffffffff", "100000000", "-1", "-ffffffff", "-100000000",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
    "4294967296", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
    "18446744073709551616", "-18446744073709551615", "-18446744073709551616",
    "ffffffffffffffff", "10000000000000000", "-ffffffffffffffff",
    "-10000000000000000", "0000000000000000000000000000000000000000012",
    "99999999999999999999999999999", "-99999999999999999999999999999",
    "0x7fffffffffffffff", "0x8000000000000000", "0xffffffffffffffff1",
    "\xef\xbc\x91"};

TEST(ScanInteger, ReadsEachEdgeFormAsTheCLibrary) {
  for (const char* t : kIntegerTokens) {
    expect_hex_as_glibc(t);
    expect_dec_as_glibc(t);
    expect_hex_as_glibc(std::string("  ") + t + " 3");
    expect_dec_as_glibc(std::string("  ") + t + " 3");
  }
}

TEST(ScanInteger, ReadsGeneratedTokensAsTheCLibrary) {
  static const char* const pieces[] = {"0", "1", "9", "a", "f", "F", "g",
                                       "x", "X", "+", "-", " ", "ffffffff",
                                       "99999999", "0x", "."};
  std::mt19937_64 rng(314159);
  for (int i = 0; i < 100000; ++i) {
    std::string t;
    const int n = int(rng() % 8);
    for (int k = 0; k < n; ++k) t += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    expect_hex_as_glibc(t);
    expect_dec_as_glibc(t);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

// The fields of an arc record: numbers with white space around them and
// nothing else; everything else makes the record one without ends.
TEST(NumberScan, RealsFillingTheTextOrNone) {
  struct Case {
    std::string text;
    int most;
    int count;  // -1: something else stands in the text
    std::vector<double> values;
  };
  const Case cases[] = {
      {"", 7, 0, {}},
      {" 90 10 10 270 360 1 0\n", 7, 7, {90, 10, 10, 270, 360, 1, 0}},
      {"\t1\t2 \r\n", 7, 2, {1, 2}},
      {" -1.5e2 .5 0x10", 7, 3, {-150, 0.5, 16}},
      {" nan inf", 7, 2, {NAN, INFINITY}},
      {" 1 2 3 4 5 6 7 8", 7, -1, {}},
      {" 1 2 x", 7, -1, {}},
      {" 1 2 3,", 7, -1, {}},
      {" 1-2", 7, -1, {}},
      {std::string(" 1 2\0 3", 7), 7, -1, {}},
      {std::string(" 1 2 \0", 6), 7, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text));
    // A record piece has a NUL after it.
    const std::string piece = c.text + '\0';
    double v[8];
    const int n = scan::reals_filling(std::string_view(piece.data(), c.text.size()), v, c.most);
    ASSERT_EQ(n, c.count);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(same_double(v[k], c.values[std::size_t(k)])) << k;
  }
}

}  // namespace
