#include "chain/end_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace {

using test_support::same_bits;
using test_support::show;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

constexpr EndMatch kContinues = EndMatch::continues;
constexpr EndMatch kApart = EndMatch::apart;
constexpr EndMatch kDuplicate = EndMatch::duplicate;
constexpr EndMatch kTurned = EndMatch::turned;

struct Case {
  const char* what;
  Segment last, incoming;       // as handed in
  EndMatch how;                 // expected
  Segment last_after, incoming_after;
};

// Every combination of the four end-point equalities that can hold (the
// last segment's end or start against the incoming segment's start or
// end), the zero-length ones among them, then the exactness of the point
// comparison: signed zeros, NaN, infinities, near misses.
const Case kCases[] = {
    {"apart", {0, 0, 10, 0}, {12, 0, 20, 0},
     kApart, {0, 0, 10, 0}, {12, 0, 20, 0}},
    {"apart, second has zero length", {0, 0, 10, 0}, {5, 5, 5, 5},
     kApart, {0, 0, 10, 0}, {5, 5, 5, 5}},
    {"apart, first has zero length", {5, 5, 5, 5}, {0, 0, 10, 0},
     kApart, {5, 5, 5, 5}, {0, 0, 10, 0}},
    {"apart, both zero length on different points", {1, 1, 1, 1}, {2, 2, 2, 2},
     kApart, {1, 1, 1, 1}, {2, 2, 2, 2}},
    {"end meets start", {0, 0, 10, 0}, {10, 0, 10, 5},
     kContinues, {0, 0, 10, 0}, {10, 0, 10, 5}},
    {"end meets end", {0, 0, 10, 0}, {10, 5, 10, 0},
     kContinues, {0, 0, 10, 0}, {10, 0, 10, 5}},
    {"start meets start", {0, 0, 10, 0}, {0, 0, 0, 5},
     kTurned, {10, 0, 0, 0}, {0, 0, 0, 5}},
    {"start meets end", {0, 0, 10, 0}, {0, 5, 0, 0},
     kTurned, {10, 0, 0, 0}, {0, 0, 0, 5}},
    // Ends meet ends and starts meet starts too: a duplicate.
    {"same segment, same direction", {0, 0, 10, 0}, {0, 0, 10, 0},
     kDuplicate, {0, 0, 10, 0}, {0, 0, 10, 0}},
    // The start meets the end too: the end meeting the start decides.
    {"same segment, opposite direction", {0, 0, 10, 0}, {10, 0, 0, 0},
     kContinues, {0, 0, 10, 0}, {10, 0, 0, 0}},
    {"second zero length on the end of first", {0, 0, 10, 0}, {10, 0, 10, 0},
     kContinues, {0, 0, 10, 0}, {10, 0, 10, 0}},
    {"second zero length on the start of first", {0, 0, 10, 0}, {0, 0, 0, 0},
     kTurned, {10, 0, 0, 0}, {0, 0, 0, 0}},
    {"first zero length on the start of second", {3, 3, 3, 3}, {3, 3, 8, 8},
     kContinues, {3, 3, 3, 3}, {3, 3, 8, 8}},
    {"first zero length on the end of second", {3, 3, 3, 3}, {8, 8, 3, 3},
     kContinues, {3, 3, 3, 3}, {3, 3, 8, 8}},
    // both have zero length, on the same point.
    {"both zero length on the same point", {4, 4, 4, 4}, {4, 4, 4, 4},
     kDuplicate, {4, 4, 4, 4}, {4, 4, 4, 4}},

    // Exact comparison, no tolerance.
    {"a millionth apart does not meet", {0, 0, 10, 0}, {10, 0.000001, 20, 0},
     kApart, {0, 0, 10, 0}, {10, 0.000001, 20, 0}},
    {"one ulp apart does not meet", {0, 0, 0.1, 0.2},
     {std::nextafter(0.1, 1.0), 0.2, 5, 5},
     kApart, {0, 0, 0.1, 0.2}, {std::nextafter(0.1, 1.0), 0.2, 5, 5}},
    // Signed zeros are equal, and a reversal keeps their signs.
    {"-0.0 meets 0.0", {0, 0, -0.0, 5}, {0, 5, 8, 8},
     kContinues, {0, 0, -0.0, 5}, {0, 5, 8, 8}},
    {"end meets end across signed zeros", {0, 0, 10, 0}, {-0.0, 5, 10, -0.0},
     kContinues, {0, 0, 10, 0}, {10, -0.0, -0.0, 5}},
    {"start meets start across signed zeros", {-0.0, -0.0, 7, 7}, {0, 0, 0, 9},
     kTurned, {7, 7, -0.0, -0.0}, {0, 0, 0, 9}},
    // Where a zero-length segment lets two equalities hold, only signed
    // zeros show which one decided: a reversal moves them.
    {"second zero length on the end of first, signed zeros",
     {0, 0, 10, 0}, {10, -0.0, 10, 0},
     kContinues, {0, 0, 10, 0}, {10, -0.0, 10, 0}},
    {"second zero length on the start of first, signed zeros",
     {0, 0, 10, 0}, {-0.0, 0, 0, 0},
     kTurned, {10, 0, 0, 0}, {-0.0, 0, 0, 0}},
    {"first zero length on the start of second, signed zeros",
     {3, -0.0, 3, 0}, {3, 0, 8, 8},
     kContinues, {3, -0.0, 3, 0}, {3, 0, 8, 8}},
    {"first zero length on the end of second, signed zeros",
     {3, -0.0, 3, 0}, {8, 8, 3, 0},
     kContinues, {3, -0.0, 3, 0}, {3, 0, 8, 8}},
    {"same segment, same direction, across signed zeros",
     {0, -0.0, 3, 4}, {-0.0, 0, 3, 4},
     kDuplicate, {0, -0.0, 3, 4}, {-0.0, 0, 3, 4}},
    // NaN equals nothing, itself included.
    {"NaN start points do not meet, the ends still do",
     {kNaN, 0, 10, 0}, {kNaN, 0, 10, 0},
     kContinues, {kNaN, 0, 10, 0}, {10, 0, kNaN, 0}},
    {"NaN end point meets nothing", {0, 0, 10, kNaN}, {10, kNaN, 20, 0},
     kApart, {0, 0, 10, kNaN}, {10, kNaN, 20, 0}},
    {"NaN ends, equal starts: turned, not duplicate",
     {0, 0, 10, kNaN}, {0, 0, 10, kNaN},
     kTurned, {10, kNaN, 0, 0}, {0, 0, 10, kNaN}},
    {"all NaN", {kNaN, kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN, kNaN},
     kApart, {kNaN, kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN, kNaN}},
    // Infinities are ordinary values to the comparison.
    {"infinite points meet", {kInf, 0, kInf, 5}, {kInf, 5, 3, 3},
     kContinues, {kInf, 0, kInf, 5}, {kInf, 5, 3, 3}},
    {"infinities of opposite sign do not meet", {0, 0, kInf, 1},
     {-kInf, 1, 4, 4},
     kApart, {0, 0, kInf, 1}, {-kInf, 1, 4, 4}},
};

TEST(EndMatch, EveryWayTwoSegmentsMeet) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const MatchedEnds m = match_ends(c.last, c.incoming);
    EXPECT_EQ(int(m.how), int(c.how));
    EXPECT_TRUE(same_bits(m.last, c.last_after))
        << "last is " << show(m.last) << ", expected " << show(c.last_after);
    EXPECT_TRUE(same_bits(m.incoming, c.incoming_after))
        << "incoming is " << show(m.incoming) << ", expected " << show(c.incoming_after);
  }
}

}  // namespace
