#include "route/trails.h"

#include <gtest/gtest.h>

#include <string>
#include <cstddef>
#include <vector>

#include "support/test_support.h"

namespace {


// A selection of segments, each in a polyline block or none, as the
// route holds it: each end in its point group.
struct Selection {
  test_support::RoutingMemory memory;
  PointGroups groups{memory.arena, 256, 0};
  std::vector<KeptSegment> kept;

  void add(Segment s, int block = KeptSegment::kLoose) {
    int a, b;
    ASSERT_TRUE(groups.group_ends(s.start, s.end, &a, &b));
    kept.push_back(KeptSegment{a, b, block});
  }
};

// The trails cover every segment once, each step starting where the one
// before ended; a block's segments stay together and in order, or all
// turned.
void expect_sound(const Trails& trails, const Selection& s) {
  std::vector<int> times(s.kept.size(), 0);
  for (int t = 0; t < trails.trail_count(); ++t) {
    const Trail& trail = trails.trail(t);
    ASSERT_GT(trail.steps, 0);
    for (int i = 0; i < trail.steps; ++i) {
      const Step step = trails.step(trail.first_step + i);
      if (i > 0) {
        EXPECT_EQ(trails.step_from(step), trails.step_to(trails.step(trail.first_step + i - 1)));
      }
      const Edge& e = trails.edge(step.edge);
      for (int k = 0; k < e.count; ++k) {
        ++times[std::size_t(e.first + k)];
        if (k > 0) {
          EXPECT_EQ(s.kept[std::size_t(e.first + k)].start,
                    s.kept[std::size_t(e.first + k - 1)].end);
        }
      }
    }
  }
  for (std::size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], 1) << "segment " << k;
}

TEST(Trails, AsFewAsTheOddPointsAllowAndEachSegmentOnce) {
  struct Case {
    const char* what;
    std::vector<Segment> loose;
    int trails;
    int closed;  // trails that end where they start
  };
  const std::vector<Case> cases = {
      {"one segment", {{0, 0, 1, 0}}, 1, 0},
      {"a path drawn in any order and direction", {{1, 0, 2, 0}, {1, 0, 0, 0}, {3, 0, 2, 0}}, 1, 0},
      {"a triangle: one closed trail", {{0, 0, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}}, 1, 1},
      {"three arms from a point: 4 odd points, 2 trails",
       {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}}, 2, 0},
      {"four arms: the centre even, 4 odd ends, 2 trails",
       {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}, {0, 0, 0, -1}}, 2, 0},
      {"two segments apart: a trail each", {{0, 0, 1, 0}, {5, 5, 6, 5}}, 2, 0},
      {"an H whose bar ends inside the uprights: three groups", {{0, 0, 0, 2}, {3, 0, 3, 2},
        {0, 1, 3, 1}}, 3, 0},
      {"an H drawn in five segments: 6 odd points, 3 trails",
       {{0, 0, 0, 1}, {0, 1, 0, 2}, {3, 0, 3, 1}, {3, 1, 3, 2}, {0, 1, 3, 1}}, 3, 0},
      {"a square and a segment apart", {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0},
        {5, 5, 6, 6}}, 2, 1},
      {"the same segment twice: a closed trail", {{0, 0, 1, 0}, {1, 0, 0, 0}}, 1, 1},
      {"a segment repeated thrice: 2 odd points", {{0, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Selection s;
    for (const Segment& seg : c.loose) s.add(seg);
    const Trails trails(s.memory.arena, s.kept.data(), int(s.kept.size()), s.groups);
    EXPECT_EQ(trails.trail_count(), c.trails);
    int closed = 0;
    for (int t = 0; t < trails.trail_count(); ++t) closed += trails.entry(t) == trails.exit(t);
    EXPECT_EQ(closed, c.closed);
    expect_sound(trails, s);
  }
}

// A polyline block is one edge from its first point to its last: a
// segment that touches it between them does not join it, and the block's
// segments are walked together.
TEST(Trails, APolylineBlockStaysWholeFromItsFirstPointToItsLast) {
  Selection s;
  s.add({0, 0, 1, 0}, 0);
  s.add({1, 0, 1, 1}, 0);
  s.add({1, 1, 2, 1}, 0);
  s.add({1, 0, 5, 0});  // at the block's inner point (1, 0)
  const Trails trails(s.memory.arena, s.kept.data(), int(s.kept.size()), s.groups);
  EXPECT_EQ(trails.trail_count(), 2);
  EXPECT_EQ(trails.group_count(), 2);
  expect_sound(trails, s);
}

// Where a block's segments do not run end to start, each run that does is
// a piece of its own; together with the segment that joins them here,
// they make one trail.
TEST(Trails, ABlockThatBreaksIsOnePieceForEachRunOfIt) {
  Selection s;
  s.add({0, 0, 1, 0}, 3);
  s.add({1, 0, 2, 0}, 3);
  s.add({5, 0, 6, 0}, 3);  // does not start where the last ended
  s.add({2, 0, 5, 0});
  const Trails trails(s.memory.arena, s.kept.data(), int(s.kept.size()), s.groups);
  EXPECT_EQ(trails.trail_count(), 1);
  const Trail& t = trails.trail(0);
  EXPECT_EQ(t.steps, 3);
  expect_sound(trails, s);
}

// Odd points close to each other are paired, so that they end two
// different trails: the route can bridge them. In the star below the two
// arms ending at (0, 3) and (1, 1) must end different trails.
TEST(Trails, NearOddPointsEndDifferentTrails) {
  Selection s;
  s.add({0, 0, 2.598076, -1.5});
  s.add({0, 0, 0, 3});
  s.add({0, 0, 1, 1});
  s.add({0, 0, -2.598076, -1.5});
  const Trails trails(s.memory.arena, s.kept.data(), int(s.kept.size()), s.groups);
  ASSERT_EQ(trails.trail_count(), 2);
  const int top = s.groups.find({0, 3}), near = s.groups.find({1, 1});
  auto trail_ending_at = [&](int g) {
    for (int t = 0; t < 2; ++t)
      if (trails.entry(t) == g || trails.exit(t) == g) return t;
    return -1;
  };
  EXPECT_NE(trail_ending_at(top), trail_ending_at(near));
}

}  // namespace
