#include "chain/end_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Segments are compared bit for bit: a reversal only moves values, so the
// sign of a zero and a NaN must come through exactly as they went in.
bool same_bits(double a, double b) {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

bool same_bits(const Segment& a, const Segment& b) {
  return same_bits(a.x1, b.x1) && same_bits(a.y1, b.y1) &&
         same_bits(a.x2, b.x2) && same_bits(a.y2, b.y2);
}

std::string show(const Segment& s) {
  std::ostringstream o;
  o << "(" << s.x1 << ", " << s.y1 << ") to (" << s.x2 << ", " << s.y2 << ")";
  return o.str();
}

struct Case {
  const char* what;
  Segment first, second;        // as handed in
  int code;                     // expected end-match code
  Segment first_after, second_after;
};

// Every row of the end-matching decision table (which of E1=S2, E1=E2,
// S1=S2, S1=E2 hold), the zero-length rows among them, then the exactness
// of the point comparison: signed zeros, NaN, infinities, near misses.
const Case kCases[] = {
    // Row: no shared end point.
    {"apart", {0, 0, 10, 0}, {12, 0, 20, 0},
     kApart, {0, 0, 10, 0}, {12, 0, 20, 0}},
    {"apart, second has zero length", {0, 0, 10, 0}, {5, 5, 5, 5},
     kApart, {0, 0, 10, 0}, {5, 5, 5, 5}},
    {"apart, first has zero length", {5, 5, 5, 5}, {0, 0, 10, 0},
     kApart, {5, 5, 5, 5}, {0, 0, 10, 0}},
    {"apart, both zero length on different points", {1, 1, 1, 1}, {2, 2, 2, 2},
     kApart, {1, 1, 1, 1}, {2, 2, 2, 2}},
    // Row: end of first meets start of second.
    {"end meets start", {0, 0, 10, 0}, {10, 0, 10, 5},
     kContinues, {0, 0, 10, 0}, {10, 0, 10, 5}},
    // Row: end of first meets end of second.
    {"end meets end", {0, 0, 10, 0}, {10, 5, 10, 0},
     kContinues, {0, 0, 10, 0}, {10, 0, 10, 5}},
    // Row: start of first meets start of second.
    {"start meets start", {0, 0, 10, 0}, {0, 0, 0, 5},
     kTurned, {10, 0, 0, 0}, {0, 0, 0, 5}},
    // Row: start of first meets end of second.
    {"start meets end", {0, 0, 10, 0}, {0, 5, 0, 0},
     kTurned, {10, 0, 0, 0}, {0, 0, 0, 5}},
    // Row: same segment, same direction (conditions 3 and 4 hold too).
    {"same segment, same direction", {0, 0, 10, 0}, {0, 0, 10, 0},
     kDuplicate, {0, 0, 10, 0}, {0, 0, 10, 0}},
    // Row: same segment, opposite direction (condition 5 holds too).
    {"same segment, opposite direction", {0, 0, 10, 0}, {10, 0, 0, 0},
     kContinues, {0, 0, 10, 0}, {10, 0, 0, 0}},
    // Row: second has zero length, lying on E1.
    {"second zero length on the end of first", {0, 0, 10, 0}, {10, 0, 10, 0},
     kContinues, {0, 0, 10, 0}, {10, 0, 10, 0}},
    // Row: second has zero length, lying on S1.
    {"second zero length on the start of first", {0, 0, 10, 0}, {0, 0, 0, 0},
     kTurned, {10, 0, 0, 0}, {0, 0, 0, 0}},
    // Row: first has zero length, lying on S2.
    {"first zero length on the start of second", {3, 3, 3, 3}, {3, 3, 8, 8},
     kContinues, {3, 3, 3, 3}, {3, 3, 8, 8}},
    // Row: first has zero length, lying on E2.
    {"first zero length on the end of second", {3, 3, 3, 3}, {8, 8, 3, 3},
     kContinues, {3, 3, 3, 3}, {3, 3, 8, 8}},
    // Row: both have zero length, on the same point.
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
    // Where a zero-length segment lets two conditions hold, only signed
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

TEST(EndMatch, DecisionTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Segment first = c.first;
    Segment second = c.second;
    EXPECT_EQ(CHK_REN_LN(first, second), c.code);
    EXPECT_TRUE(same_bits(first, c.first_after))
        << "first is " << show(first) << ", expected " << show(c.first_after);
    EXPECT_TRUE(same_bits(second, c.second_after))
        << "second is " << show(second) << ", expected "
        << show(c.second_after);
  }
}

}  // namespace
