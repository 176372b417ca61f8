/*
 * Builds random pieces, joins them into trails, has a tour order those trails, and measures the
 * bridges between one trail and the next. Small tours are held against an exhaustive search,
 * larger ones against longer runs from other seeds, and tours with ends that are not finite only
 * for completeness. Pieces, trails and tours share the arena of the pieces, and are built in that
 * order since each rests on the one before.
 */
#include "route/tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

#include "support/test_support.h"

namespace {


// Segments apart, and closed outlines besides.
struct Pieces : test_support::RoutePieces {
  explicit Pieces(int n, unsigned seed) : RoutePieces(n, 0, seed) {}
  Pieces(int n, int outlines, unsigned seed) : RoutePieces(n, outlines, seed) {}
  // ASSERT_TRUE needs a function returning void, so the ends come back through pointers. A failure
  // leaves only this helper, not the test that called it.
  void group_ends(Point a, Point b, int* s, int* e) { ASSERT_TRUE(groups.group_ends(a, b, s, e)); }
};

// The length of the bridges of trails in the given order and ways round.
double bridges(const Pieces& p, const Trails& trails, const std::vector<int>& order,
               const std::vector<bool>& turned, bool closed) {
  auto entry = [&](std::size_t k) { return turned[k] ? trails.exit(order[k]) : trails.entry(order[k]); };
  auto exit = [&](std::size_t k) { return turned[k] ? trails.entry(order[k]) : trails.exit(order[k]); };
  double total = 0;
  for (std::size_t k = 1; k < order.size(); ++k) total += p.between(exit(k - 1), entry(k));
  // The order must hold at least one trail here, since size() - 1 of an empty one would wrap
  // round. A single trail still pays for the way from its exit back to its entry.
  if (closed) total += p.between(exit(order.size() - 1), entry(0));
  return total;
}

// The length of the tour's bridges; a closed trail is entered and left
// where it starts.
double bridges(const Pieces& p, const Trails& trails, const Tour& tour, bool closed) {
  auto ends = [&](int k, int* entry, int* exit) {
    const int t = tour.trail(k);
    const Trail& trail = trails.trail(t);
    // The tour gives the start as an offset within the trail: with the trail's first step at 10
    // and an offset of 3, the route enters and leaves where step 13 begins. A closed trail of one
    // step can take the other branch, as its entry and exit are one point.
    if (trails.entry(t) == trails.exit(t) && trail.steps > 1) {
      *entry = *exit = trails.step_from(trails.step(trail.first_step + tour.first_step(k)));
    } else {
      *entry = tour.turned(k) ? trails.exit(t) : trails.entry(t);
      *exit = tour.turned(k) ? trails.entry(t) : trails.exit(t);
    }
  };
  double total = 0;
  int first = 0, last = 0;
  for (int k = 0; k < tour.size(); ++k) {
    int entry, exit;
    ends(k, &entry, &exit);
    if (k == 0)
      first = entry;
    else
      total += p.between(last, entry);
    last = exit;
  }
  if (closed) total += p.between(last, first);
  return total;
}

// Every trail once.
void expect_each_trail_once(const Trails& trails, const Tour& tour) {
  std::vector<int> order;
  for (int k = 0; k < tour.size(); ++k) order.push_back(tour.trail(k));
  std::sort(order.begin(), order.end());
  std::vector<int> all(static_cast<std::size_t>(trails.trail_count()));
  std::iota(all.begin(), all.end(), 0);
  // Comparing with 0 to n - 1 finds missing, repeated and foreign trails at once: 2, 0, 0 sorts to
  // 0, 0, 2, not 0, 1, 2.
  EXPECT_EQ(order, all);
}

// The shortest bridges over every order and every way round.
double shortest(const Pieces& p, const Trails& trails, bool closed) {
  const int n = trails.trail_count();
  std::vector<int> order(static_cast<std::size_t>(n));
  // next_permutation reaches every order only when it starts from the ascending one.
  std::iota(order.begin(), order.end(), 0);
  double best = HUGE_VAL;
  do {
    // Bit k turns the trail at position k of the order, not trail number k: ways = 5 turns
    // positions 0 and 2. Six trails make 720 * 64 = 46080 routes, so n has to stay small.
    for (int ways = 0; ways < (1 << n); ++ways) {
      std::vector<bool> turned;
      for (int k = 0; k < n; ++k) turned.push_back(ways >> k & 1);
      best = std::min(best, bridges(p, trails, order, turned, closed));
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

TEST(Tour, FewPiecesInTheBestOrder) {
  for (bool closed : {false, true}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "closed " << closed << ", seed " << seed);
      // The twelve seeds give one to six pieces, each number twice.
      Pieces p(1 + int(seed % 6), seed);
      const Trails trails(p.memory.arena, p.kept.data(), int(p.kept.size()), p.groups);
      const Tour tour(p.memory.arena, trails, p.groups, closed);
      expect_each_trail_once(trails, tour);
      // The two sums may add the same bridges in another order, so they can differ by rounding.
      EXPECT_NEAR(bridges(p, trails, tour, closed), shortest(p, trails, closed), 1e-9);
    }
  }
}

// With more pieces, segments apart and closed outlines: each once, the
// same route every time, and within 2 % of what a long optimisation from
// other seeds finds.
TEST(Tour, ManyPiecesNearWhatALongOptimisationFinds) {
  struct Case {
    int segments, outlines;
  };
  const Case cases[] = {{11, 0}, {40, 0}, {150, 0}, {5, 12}, {10, 30}, {20, 40}, {0, 30}, {0, 120}};
  for (bool closed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "closed " << closed << ", segments " << c.segments
                                      << ", outlines " << c.outlines);
      Pieces p(c.segments, c.outlines, unsigned(c.segments + 1000 * c.outlines));
      const Trails trails(p.memory.arena, p.kept.data(), int(p.kept.size()), p.groups);
      const Tour tour(p.memory.arena, trails, p.groups, closed);
      expect_each_trail_once(trails, tour);
      const Tour again(p.memory.arena, trails, p.groups, closed);
      for (int k = 0; k < tour.size(); ++k) {
        EXPECT_EQ(tour.trail(k), again.trail(k));
        EXPECT_EQ(tour.turned(k), again.turned(k));
      }
      double best = HUGE_VAL;
      for (uint64_t seed : {5u, 55u}) {
        const Tour long_one(p.memory.arena, trails, p.groups, closed, TourEffort{10000, seed});
        best = std::min(best, bridges(p, trails, long_one, closed));
      }
      // The bound is one-sided, so a tour shorter than both long runs passes too; a best of 500
      // allows up to 510.
      EXPECT_LE(bridges(p, trails, tour, closed), 1.02 * best);
    }
  }
}

// Ends that are not finite make every route infinitely long: the route
// still takes each piece once.
TEST(Tour, EndsNotFiniteStillTakeEachPieceOnce) {
  for (bool closed : {false, true}) {
    for (int n : {5, 40}) {
      SCOPED_TRACE(testing::Message() << "closed " << closed << ", pieces " << n);
      Pieces p(n, unsigned(n));
      int s, e;
      p.group_ends(Point{1, 2}, Point{HUGE_VAL, 5}, &s, &e);
      p.kept.push_back(KeptSegment{s, e, KeptSegment::kLoose});
      p.group_ends(Point{std::nan(""), 0}, Point{7, 7}, &s, &e);
      p.kept.push_back(KeptSegment{s, e, KeptSegment::kLoose});
      // Trails keeps the pointer to the kept segments, so both extra ones are added before it is
      // built: growing the vector later could move them.
      const Trails trails(p.memory.arena, p.kept.data(), int(p.kept.size()), p.groups);
      const Tour tour(p.memory.arena, trails, p.groups, closed);
      expect_each_trail_once(trails, tour);
    }
  }
}

}  // namespace
