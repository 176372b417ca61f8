#include "route/degrees.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace degrees {
namespace {

// pi / 180 as the sum of two doubles: the nearest double, and the nearest
// double to what is left.
constexpr double kRadiansHigh = 0x1.1df46a2529d39p-6;
constexpr double kRadiansLow = 0x1.5c1d8becdd291p-62;

// The exact product a * b as p + the returned error, without a fused
// multiply-add: each factor split into halves of 26 bits (Veltkamp), whose
// products are exact (Dekker). Valid far from overflow, as here.
double product_error(double a, double b, double p) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// The Taylor coefficients of sin and cos after their first terms, each
// the double nearest to it (the divisions are done by the compiler, which
// rounds them as every build does). Up to x^17 and x^18 the polynomials
// leave out less than 10^-19 of a value on [-pi/4, pi/4].
constexpr double kSin[] = {-1.0 / 6,
                           1.0 / 120,
                           -1.0 / 5040,
                           1.0 / 362880,
                           -1.0 / 39916800,
                           1.0 / 6227020800,
                           -1.0 / 1307674368000,
                           1.0 / 355687428096000};
constexpr double kCos[] = {1.0 / 24,
                           -1.0 / 720,
                           1.0 / 40320,
                           -1.0 / 3628800,
                           1.0 / 479001600,
                           -1.0 / 87178291200,
                           1.0 / 20922789888000,
                           -1.0 / 6402373705728000};

// c[0] + x2 (c[1] + x2 (c[2] + ...)), innermost first; spelled out by the
// compiler (a loop of eight steps costs as much again in its counting).
template <std::size_t I, std::size_t N>
double horner_from(const double (&c)[N], double x2) {
  if constexpr (I + 1 == N)
    return c[I];
  else
    return c[I] + x2 * horner_from<I + 1>(c, x2);
}

template <std::size_t N>
double horner(const double (&c)[N], double x2) {
  return horner_from<0>(c, x2);
}

// sin and cos of d degrees, |d| <= 45.
SinCos octant(double d) {
  if (d == 0) return {0.0, 1.0};
  // z = d pi / 180 as zh + zl, |zl| at most half a unit of zh.
  const double p = d * kRadiansHigh;
  const double rest = product_error(d, kRadiansHigh, p) + d * kRadiansLow;
  const double zh = p + rest;
  const double zl = rest - (zh - p);
  const double z2 = zh * zh;
  const double z2_error = product_error(zh, zh, z2);
  // sin(zh + zl) = zh + zl cos(zh) + (sin(zh) - zh): the small terms first.
  const double s = zh + (zl * (1 - 0.5 * z2) + zh * z2 * horner(kSin, z2));
  // cos(zh + zl) = 1 - zh^2 / 2 - zl sin(zh) + ...: 1 - z2 / 2 rounded, and
  // what that rounding and z2's left out, added back.
  const double half = 0.5 * z2;
  const double w = 1 - half;
  const double c = w + (((1 - w) - half) + (z2 * z2 * horner(kCos, z2) - (0.5 * z2_error + zh * zl)));
  // The one other angle whose sine is a double: 30 degrees, 1/2.
  return {d == 30 || d == -30 ? d / 60 : s, c};
}

// |a| reduced into [0, 360), exactly. Subtracting 360 * 2^k from a value in
// [360 * 2^k, 360 * 2^(k+1)) is exact (the two lie within a factor of two
// of each other) and leaves it below 360 * 2^k; from the largest such k
// down to 0 that brings the value below 360 with no rounding anywhere.
double reduced_magnitude(double a) {
  double r = a < 0 ? -a : a;
  if (r >= 360) {
    double m = 360;
    while (m * 2 <= r) m *= 2;
    for (; m >= 360; m /= 2)
      if (r >= m) r -= m;
  }
  return r;
}

}  // namespace

bool same_direction(double a, double b) {
  // Each reduced in magnitude, then compared as residues: a and b of the
  // same sign agree when their reductions are equal; of opposite signs when
  // the two add up to 0 or 360, which the sum and its exact rounding error
  // (Knuth's two-sum) tell.
  const double ra = reduced_magnitude(a), rb = reduced_magnitude(b);
  if ((a < 0) == (b < 0)) return ra == rb;
  if (ra == 0 && rb == 0) return true;
  const double s = ra + rb;
  const double bb = s - ra;
  const double err = (ra - (s - bb)) + (rb - bb);
  return s == 360 && err == 0;
}

SinCos sin_cos(double a) {
  if (!std::isfinite(a)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  const bool negative = a < 0;
  // The magnitude reduced into [0, 360), then into q quarter turns and an
  // angle r of [-45, 45]: each subtraction is between values within a
  // factor of two of each other, so exact.
  double r = reduced_magnitude(a);
  int q = 0;
  if (r >= 180) r -= 180, q = 2;
  if (r >= 90) r -= 90, q += 1;
  if (r > 45) r -= 90, q += 1;
  const SinCos o = octant(r);
  SinCos v;
  switch (q & 3) {
    case 0:
      v = {o.sin, o.cos};
      break;
    case 1:
      v = {o.cos, -o.sin};
      break;
    case 2:
      v = {-o.sin, -o.cos};
      break;
    default:
      v = {-o.cos, o.sin};
      break;
  }
  if (negative) v.sin = -v.sin;
  // No negative zero: a zero is written and compared as +0 everywhere.
  if (v.sin == 0) v.sin = 0;
  if (v.cos == 0) v.cos = 0;
  return v;
}

}  // namespace degrees
