#include "route/point_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();


TEST(PointGroups, EndsMeetWhenWrittenAlikeOrWithinTheTolerance) {
  struct Case {
    const char* what;
    double tolerance;
    Point a, b;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"the same number", 0, {1, 2}, {1, 2}, true},
      {"10 and 10.0 read alike", 0, {10.0, 0}, {10.000, 0}, true},
      {"apart beyond the twelfth decimal", 0, {1, 2}, {1.0000000000001, 2}, true},
      {"apart in the twelfth decimal", 0, {1, 2}, {1.000000000001, 2}, false},
      {"minus zero is zero", 0, {-0.0, 5}, {0.0, 5}, true},
      {"written -0.000000000000 is zero", 0, {-1e-13, 5}, {1e-13, 5}, true},
      {"large coordinates differ in their last bit", 0, {1e7, 0},
       {std::nextafter(1e7, 2e7), 0}, false},
      {"not a number meets nothing", 0, {kNan, 0}, {kNan, 0}, false},
      {"infinity meets nothing", 0, {kInf, 0}, {kInf, 0}, false},
      {"within the tolerance", 0.001, {0, 0}, {0.0006, 0}, true},
      {"beyond the tolerance", 0.001, {0, 0}, {0.0011, 0}, false},
      {"written alike, a tolerance finer than the twelfth decimal", 1e-15, {1, 0},
       {1.0000000000001, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RoutingMemory m(std::size_t(1) << 20);
    PointGroups groups(m.arena, 8, c.tolerance);
    EXPECT_EQ(groups.meet(c.a, c.b), c.meet);
    const int a = groups.add(c.a);
    EXPECT_EQ(groups.find(c.b), c.meet ? a : PointGroups::kNone);
  }
}

// Written alike as the host reads the records: by the text of each
// coordinate, a negative zero as zero, one that is not finite by its kind
// and sign (a bridge between two such points would have no length there).
TEST(PointGroups, WrittenAlikeByTheTextOfEachCoordinate) {
  struct Case {
    const char* what;
    Point a, b;
    bool alike;
  };
  const Case cases[] = {
      {"apart beyond the twelfth decimal", {1, 2}, {1.0000000000001, 2}, true},
      {"apart in the twelfth decimal", {1, 2}, {1, 2.000000000001}, false},
      {"written -0.000000000000 and 0.000000000000", {-1e-13, 0}, {1e-13, -0.0}, true},
      {"not a number and not a number", {kNan, 1}, {kNan, 1.00000000000001}, true},
      {"not a number and one of the other sign", {kNan, 1}, {-kNan, 1}, false},
      {"infinity and infinity", {0, kInf}, {0, kInf}, true},
      {"infinity and minus infinity", {0, kInf}, {0, -kInf}, false},
      {"not a number and infinity", {kNan, 0}, {kInf, 0}, false},
      {"infinity and a large number", {kInf, 0}, {1e308, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PointGroups::written_alike(c.a, c.b), c.alike);
    EXPECT_EQ(PointGroups::written_alike(c.b, c.a), c.alike);
  }
}

// Each point joins the first point of the file that stands for itself and
// lies within the tolerance: the groups do not drift along a line of points
// each 0.6 times the tolerance from the next, and a point between two such
// points joins the first.
TEST(PointGroups, APointJoinsTheFirstItMeetsAndNoGroupDrifts) {
  test_support::RoutingMemory m(std::size_t(1) << 20);
  const double d = 0.01;
  PointGroups groups(m.arena, 16, d);
  std::vector<int> in;
  for (double x : {0.0, 0.6 * d, 1.2 * d, 1.8 * d, 2.4 * d}) {
    int g = groups.find({x, 0});
    if (g == PointGroups::kNone) g = groups.add({x, 0});
    in.push_back(g);
  }
  EXPECT_EQ(in, (std::vector<int>{0, 0, 1, 1, 2}));
  EXPECT_EQ(groups.point(1).x, 1.2 * d);
  // (0.7d, 0.5d) is within d of both the point at 0 and that at 1.2d.
  EXPECT_EQ(groups.find({0.7 * d, 0.5 * d}), 0);
}

// A segment whose two ends meet is dropped and makes no group; otherwise
// each end joins a group or makes one, the start first.
TEST(PointGroups, GroupingASegmentsEndsDropsOneWhoseEndsMeet) {
  test_support::RoutingMemory m(std::size_t(1) << 20);
  PointGroups groups(m.arena, 16, 0.001);
  int a, b;
  ASSERT_TRUE(groups.group_ends({0, 0}, {10, 0}, &a, &b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(groups.group_ends({5, 5}, {5.0005, 5}, &a, &b));
  EXPECT_FALSE(groups.group_ends({10.0004, 0}, {9.9997, 0}, &a, &b));  // both in group 1
  EXPECT_EQ(groups.count(), 2);
  ASSERT_TRUE(groups.group_ends({10.0004, 0}, {20, 0}, &a, &b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

}  // namespace

namespace {

// An arc's end reaches 1e-9 * max(1, |x|, |y|), its own coordinates, and
// the first end in the file within that reach is the one it meets: an end
// of a segment before it, or, for a segment end after it, the arc's end.
TEST(PointGroups, ArcEndsMeetWithinTheirReach) {
  struct Case {
    const char* what;
    double tolerance;
    Point segment_end, arc_end;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"exactly", 0, {100, 10}, {100, 10}, true},
      {"within 1e-9 near the origin", 0, {0.5, 0}, {0.5 + 0.9e-9, 0}, true},
      {"beyond 1e-9 near the origin", 0, {0.5, 0}, {0.5 + 1.1e-9, 0}, false},
      {"within 1e-9 of a million: a thousandth", 0, {1e6, 5}, {1e6 - 9e-4, 5}, true},
      {"beyond it", 0, {1e6, 5}, {1e6 - 1.1e-3, 5}, false},
      {"by the larger coordinate, y", 0, {3, -2e6}, {3.0015, -2e6}, true},
      {"diagonally, by the distance", 0, {1000, 1000}, {1000 + 8e-7, 1000 + 8e-7}, false},
      {"across a power of two", 0, {1024 - 4e-7, 1}, {1024 + 4e-7, 1}, true},
      // 1e6 is a multiple of 16, the width of 4096 cells at that level.
      {"across the edge of an area of cells", 0, {1e6 - 4e-4, 5}, {1e6 + 4e-4, 5}, true},
      {"across an area's corner", 0, {1e6 + 3e-4, 1e6 + 3e-4}, {1e6 - 3e-4, 1e6 - 3e-4}, true},
      {"a tolerance reaches further", 0.01, {0, 0}, {0.009, 0}, true},
      {"a tolerance below the reach leaves it", 1e-12, {1e6, 0}, {1e6 + 5e-4, 0}, true},
      {"not finite meets nothing", 0, {NAN, 0}, {NAN, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool arc_first : {false, true}) {
      test_support::RoutingMemory m(std::size_t(1) << 20);
      PointGroups groups(m.arena, 16, c.tolerance);
      int a, b, s, e;
      if (arc_first) {
        groups.group_arc_ends(c.arc_end, {-50, -50}, &a, &b);
        ASSERT_TRUE(groups.group_ends(c.segment_end, {70, 70}, &s, &e));
      } else {
        ASSERT_TRUE(groups.group_ends(c.segment_end, {70, 70}, &s, &e));
        groups.group_arc_ends(c.arc_end, {-50, -50}, &a, &b);
      }
      EXPECT_EQ(a == s, c.meet) << "arc first: " << arc_first;
    }
  }
}

// Once an arc has come, the ends of segments made after it are met by
// the arc ends that come later, as those made before the first arc are.
TEST(PointGroups, AnArcEndMeetsTheEndsOfSegmentsMadeSinceTheLastArc) {
  test_support::RoutingMemory m(std::size_t(1) << 20);
  PointGroups groups(m.arena, 64, 0);
  int a, b, s, e;
  groups.group_arc_ends({-50, -50}, {-60, -50}, &a, &b);
  ASSERT_TRUE(groups.group_ends({0.5, 0}, {1e6, 5}, &s, &e));
  int s2, e2;
  ASSERT_TRUE(groups.group_ends({3, 3}, {4, 4}, &s2, &e2));
  groups.group_arc_ends({0.5 + 0.9e-9, 0}, {7, 7}, &a, &b);
  EXPECT_EQ(a, s);
  const int seven = b;
  groups.group_arc_ends({8, 8}, {1e6 - 9e-4, 5}, &a, &b);
  EXPECT_EQ(b, e);
  EXPECT_NE(a, s2);
  // A segment's end meets the arc end made before it, by its reach.
  ASSERT_TRUE(groups.group_ends({7 + 0.9e-9, 7}, {9, 9}, &s, &e));
  EXPECT_EQ(s, seven);
}

TEST(PointGroups, AnArcEndMeetsTheFirstEndWithinItsReach) {
  test_support::RoutingMemory m(std::size_t(1) << 20);
  PointGroups groups(m.arena, 16, 0);
  int s1, e1, s2, e2, a, b;
  // Two segment ends 1.5e-9 apart, which do not meet each other; the arc's
  // end lies within reach of both and meets the first.
  ASSERT_TRUE(groups.group_ends({0, 0}, {10, 0}, &s1, &e1));
  ASSERT_TRUE(groups.group_ends({1.5e-9, 1}, {1.5e-9, 0}, &s2, &e2));
  EXPECT_NE(e2, s1);
  groups.group_arc_ends({0.8e-9, 0}, {5, 5}, &a, &b);
  EXPECT_EQ(a, s1);
  // Two arc ends meet by the larger reach; an arc's two ends may meet.
  groups.group_arc_ends({7, 7}, {7, 7 + 6e-9}, &a, &b);
  EXPECT_EQ(a, b);
  // Segment ends do not reach as far as arc ends: 1e-10 apart, written
  // differently, they stay apart.
  ASSERT_TRUE(groups.group_ends({20, 20}, {30, 30}, &s1, &e1));
  ASSERT_TRUE(groups.group_ends({20 + 1e-10, 20}, {40, 40}, &s2, &e2));
  EXPECT_NE(s1, s2);
}

}  // namespace

namespace {

// A segment shorter than an arc end's reach, at an arc's end, is still a
// segment to the host: it is kept, one end at the arc's end.
TEST(PointGroups, ASegmentWithinAnArcEndsReachKeepsItsLength) {
  test_support::RoutingMemory m(std::size_t(1) << 20);
  PointGroups groups(m.arena, 16, 0);
  int a, b, s, e;
  groups.group_arc_ends({100, 0}, {0, 100}, &a, &b);
  ASSERT_TRUE(groups.group_ends({100 + 2e-8, 0}, {100 + 5e-8, 0}, &s, &e));
  EXPECT_EQ(s, a);
  EXPECT_NE(e, a);
  ASSERT_TRUE(groups.group_ends({0, 100}, {0, 100 + 3e-8}, &s, &e));
  EXPECT_EQ(s, b);
  EXPECT_NE(e, b);
  // Written alike, as ever, it has no length.
  EXPECT_FALSE(groups.group_ends({100, 0}, {100 + 1e-13, 0}, &s, &e));
}

// Ends noted and grouped at once give the groups that grouping them one
// by one gives: the same segments dropped, the same group for each end,
// numbered alike, written at the same point. Ends drawn from a few points,
// with copies written alike in other bits, minus zero, points that are not
// finite, and segments that start where the one before ended; some runs
// go on grouping one by one after the noted ones, as after an arc.
TEST(PointGroups, EndsNotedGroupAsEndsGroupedOneByOne) {
  std::mt19937 rng(5);
  for (int round = 0; round < 24; ++round) {
    const int segments = round % 3 == 0 ? 30000 : 1 + int(rng() % 400);
    std::vector<Point> pool;
    const int distinct = 1 + int(rng() % (round % 2 ? 40 : 20000));
    for (int i = 0; i < distinct; ++i) {
      const double x = double(rng() % 2000) / 8 - 100, y = double(rng() % 2000) / 8;
      pool.push_back({x, y});
      if (rng() % 4 == 0) pool.push_back({x + 1e-14, y});  // written alike
    }
    pool.push_back({-0.0, 0.0});
    pool.push_back({0.0, -0.0});
    pool.push_back({kNan, 1});
    pool.push_back({1, kInf});
    test_support::RoutingMemory one_by_one_memory, noted_memory;
    PointGroups one_by_one(one_by_one_memory.arena, 2 * segments, 0);
    PointGroups noted(noted_memory.arena, 2 * segments, 0, true);
    ASSERT_TRUE(noted.noting());
    const int noted_up_to = round % 4 == 1 ? int(rng() % std::uint32_t(segments)) : segments;
    std::vector<int> want, got;
    Point end = pool[0];
    for (int i = 0; i < segments; ++i) {
      const Point start = rng() % 3 ? end : pool[rng() % pool.size()];
      end = pool[rng() % pool.size()];
      if (i == noted_up_to) {
        const int* group_of_end = noted.group_noted(true);
        for (int& e : got) e = group_of_end[e];
      }
      int a = -2, b = -2;
      if (one_by_one.group_ends(start, end, &a, &b)) want.insert(want.end(), {a, b});
      const bool kept = i < noted_up_to ? noted.note_ends(start, end, &a, &b)
                                        : noted.group_ends(start, end, &a, &b);
      if (kept) got.insert(got.end(), {a, b});
      ASSERT_EQ(want.size(), got.size()) << "round " << round << ", segment " << i;
    }
    if (noted.noting()) {
      const int* group_of_end = noted.group_noted(false);
      for (int& e : got) e = group_of_end[e];
    }
    ASSERT_EQ(got, want) << "round " << round;
    ASSERT_EQ(noted.count(), one_by_one.count()) << "round " << round;
    for (int g = 0; g < noted.count(); ++g) {
      const Point p = noted.point(g), q = one_by_one.point(g);
      ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "round " << round << ", group " << g;
    }
  }
}

}  // namespace
