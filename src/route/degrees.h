// Sine and cosine of an angle in degrees, the same bits on every build.
//
// Arc ends are computed from the angles of an arc record, and the C
// runtimes of the builds round sin and cos differently, so a route through
// arc ends would differ from build to build. These take no part of the C
// runtime: the angle is reduced in degrees, exactly, to an octant of
// [-45, 45] degrees; that angle is turned into radians as a pair of doubles
// (its value and the rounding left over, so that the conversion loses
// nothing that counts), and one fixed polynomial is evaluated on it in one
// order, in plain double arithmetic with no fused multiply-add. The results
// are within one unit in the last place of the true values, and exact
// where the true value is a double: 0, 1 and -1 at multiples of 90 degrees
// (a quarter arc meets the lines at its ends exactly), 1/2 and -1/2 at the
// other multiples of 30. A zero is always +0.
#pragma once

namespace degrees {

struct SinCos {
  double sin, cos;
};

// Both of the angle `a`, in degrees; NaN for an angle that is not finite.
SinCos sin_cos(double a);

// Whether two finite angles differ by a whole number of turns (360 k
// degrees for an integer k), decided exactly.
bool same_direction(double a, double b);

}  // namespace degrees
