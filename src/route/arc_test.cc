/*
 * Runs arc_ends over two tables of arcs: one whose ends must match the expected coordinates bit
 * for bit, and one that it must refuse. Each row carries a text that names it when it fails.
 */
#include "route/arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::same_bits;

// cos 30 degrees as the program computes it, the double nearest to it.
constexpr double kCos30 = 0.8660254037844386;

TEST(Arc, EndsOfArcsAsTheHostWritesThem) {
  struct Case {
    const char* what;
    Arc arc;
    ArcEnds want;
  };
  // The far angles reduce exactly: 7199910 is 19999 turns and 270, so its negative points to 90
  // degrees, and 3.6e14 is a whole number of turns, which leaves 180. With the axis at 30 degrees,
  // the end at 90 is (0, 10) before the turn and (-10 sin 30, 10 cos 30) after it.
  const std::vector<Case> cases = {
      {"a fillet, exact at multiples of 90", {{90, 10}, 10, 270, 360}, {{90, 0}, {100, 10}}},
      {"the other way round the clock: 0 to 270 is three quarters", {{0, 0}, 2, 0, 270},
       {{2, 0}, {0, -2}}},
      {"angles far out of 0 to 360", {{0, 0}, 10, -7199910, 3.6e14 + 180}, {{0, 10}, {-10, 0}}},
      {"30 degrees: sin exactly 1/2", {{1, 1}, 4, 30, 150}, {{1 + 4 * kCos30, 3},
                                                             {1 - 4 * kCos30, 3}}},
      {"elliptic, the axis turned by 30 degrees", {{0, 0}, 20, 0, 90, 0.5, 30},
       {{20 * kCos30, 10}, {-5, 10 * kCos30}}},
      {"elliptic, the axis turned by 90 degrees", {{5, 5}, 4, 0, 90, 0.5, 90},
       {{5, 9}, {3, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcEnds got{};
    // A refusal ends the whole test here, since got would hold only zeros to compare.
    ASSERT_TRUE(arc_ends(c.arc, &got));
    EXPECT_TRUE(same_bits(got.start.x, c.want.start.x)) << got.start.x;
    EXPECT_TRUE(same_bits(got.start.y, c.want.start.y)) << got.start.y;
    EXPECT_TRUE(same_bits(got.end.x, c.want.end.x)) << got.end.x;
    EXPECT_TRUE(same_bits(got.end.y, c.want.end.y)) << got.end.y;
  }
}

TEST(Arc, RecordsWithoutEnds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Arc arc;
  };
  // From -90 to 990 is 1080 degrees, three turns. The last two rows pass every check on the
  // numbers and fail on the ends: 1.7e308 + 1e308 overflows to infinity, as does 1e10 * 1e308.
  const std::vector<Case> cases = {
      {"a full circle", {{0, 0}, 10, 0, 360}},
      {"a whole number of turns apart", {{0, 0}, 10, -90, 990}},
      {"no radius", {{0, 0}, 0, 0, 90}},
      {"a negative radius", {{0, 0}, -10, 0, 90}},
      {"a flatness of 0", {{0, 0}, 10, 0, 90, 0}},
      {"a negative flatness", {{0, 0}, 10, 0, 90, -1}},
      {"a centre not finite", {{kNan, 0}, 10, 0, 90}},
      {"an angle not finite", {{0, 0}, 10, kInf, 90}},
      {"an axis angle not finite", {{0, 0}, 10, 0, 90, 1, kNan}},
      {"ends too far out to be finite", {{1.7e308, 0}, 1e308, 0, 90}},
      {"ends too far out for the flatness", {{0, 0}, 1e308, 0, 90, 1e10}},
  };
  for (const Case& c : cases) {
    ArcEnds got{};
    EXPECT_FALSE(arc_ends(c.arc, &got)) << c.what;
  }
}

}  // namespace
