#include "route/degrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

// The reference: the same angle reduced in long double (exact as well, by
// the C library's fmodl), turned into radians and given to sinl and cosl,
// whose results carry 11 bits more than a double.
struct Reference {
  long double sin, cos;
};

Reference reference(double a) {
  constexpr long double kRadiansPerDegree =
      0.0174532925199432957692369076848861271344287188854172545609719144L;
  long double r = std::fmod(std::fabs(static_cast<long double>(a)), 360.0L);
  int q = int(r / 90);  // r < 360, so q is 0 to 3 and r - 90 q is exact
  r -= 90.0L * q;
  if (r > 45) r -= 90, ++q;
  const long double s = std::sin(r * kRadiansPerDegree), c = std::cos(r * kRadiansPerDegree);
  Reference v{};
  switch (q & 3) {
    case 0: v = {s, c}; break;
    case 1: v = {c, -s}; break;
    case 2: v = {-s, -c}; break;
    default: v = {-c, s}; break;
  }
  if (a < 0) v.sin = -v.sin;
  return v;
}

// How many units in the last place of a double of the reference's binade
// `got` lies from it.
double ulps(double got, long double want) {
  if (want == 0) return got == 0 ? 0 : HUGE_VAL;
  const int e = std::max(std::ilogb(want), -1022);
  const long double unit = std::ldexp(1.0L, e - 52);
  return double(std::fabs(static_cast<long double>(got) - want) / unit);
}

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(Degrees, WithinOneUnitInTheLastPlaceOnAMillionAngles) {
  std::mt19937_64 rng(20270102);
  std::uniform_real_distribution<double> turn(-720, 720), wide(-1e6, 1e6), unit(0, 1);
  std::uniform_int_distribution<int> exponent(-40, 70), multiple(-100000, 100000);
  double worst_sin = 0, worst_cos = 0;
  double worst_at = 0;
  for (int i = 0; i < 1000000; ++i) {
    double a;
    switch (i % 5) {
      case 0: a = turn(rng); break;
      case 1: a = wide(rng); break;
      // Close to the multiples of 15 degrees, where the octants meet and
      // where sin or cos comes near 0, 1/2 and 1.
      case 2: a = 15.0 * multiple(rng) + std::ldexp(unit(rng) - 0.5, -exponent(rng) / 2 - 10); break;
      // Every magnitude, from tiny to far past the exact integers.
      case 3: a = std::ldexp(unit(rng) + 0.5, exponent(rng)) * (i & 8 ? -1 : 1); break;
      // Angles as drawings write them: a few decimals.
      default: a = double(multiple(rng)) / 1000; break;
    }
    const degrees::SinCos got = degrees::sin_cos(a);
    const Reference want = reference(a);
    const double es = ulps(got.sin, want.sin), ec = ulps(got.cos, want.cos);
    if (es > worst_sin) worst_sin = es, worst_at = a;
    if (ec > worst_cos) worst_cos = ec;
    ASSERT_LE(es, 1.0) << "sin of " << std::hexfloat << a;
    ASSERT_LE(ec, 1.0) << "cos of " << std::hexfloat << a;
  }
  std::printf("worst: sin %.3f ulp (at %.17g), cos %.3f ulp\n", worst_sin, worst_at, worst_cos);
}

TEST(Degrees, ExactWhereTheValueIsADouble) {
  // sin and cos of 30 m degrees, m modulo 12; N stands for a value that is
  // not a double (sqrt(3) / 2), which is left to the test above.
  constexpr double N = NAN;
  const double kSin30[12] = {0, 0.5, N, 1, N, 0.5, 0, -0.5, N, -1, N, -0.5};
  const double kCos30[12] = {1, N, 0.5, 0, -0.5, N, -1, N, -0.5, 0, 0.5, N};
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> far(-(int64_t(1) << 46), int64_t(1) << 46);
  for (int i = 0; i < 20000; ++i) {
    const int64_t m = i < 10000 ? i - 5000 : far(rng);
    const double a = 30.0 * double(m);  // exact below 2^53
    const int k = int(((m % 12) + 12) % 12);
    const degrees::SinCos got = degrees::sin_cos(a);
    // Every zero is +0.
    if (!std::isnan(kSin30[k])) {
      EXPECT_EQ(bits(got.sin), bits(kSin30[k])) << a;
    }
    if (!std::isnan(kCos30[k])) {
      EXPECT_EQ(bits(got.cos), bits(kCos30[k])) << a;
    }
  }
  EXPECT_EQ(bits(degrees::sin_cos(-0.0).sin), bits(0.0));
  EXPECT_TRUE(std::isnan(degrees::sin_cos(HUGE_VAL).sin));
  EXPECT_TRUE(std::isnan(degrees::sin_cos(NAN).cos));
}

TEST(Degrees, SameDirectionIsDecidedExactly) {
  struct Case {
    double a, b;
    bool same;
  };
  const Case cases[] = {
      {0, 360, true},        {10, 370, true},        {-90, 270, true},
      {-360, 0, true},       {270, 360, false},      {0, 359.99999999999994, false},
      {-1e-300, 0, false},   {-1e-300, 360, false},  {1e20, 1e20 + 360 * 65536, true},
      {90, -0.0, false},     {-0.0, 720, true},      {-359.99999999999994, 5.684341886080802e-14, true},
      {-180, 180, true},     {-180.00000000000003, 180, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(degrees::same_direction(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(degrees::same_direction(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

}  // namespace
