// The exact order of few pieces against every order, every way round and
// every start of each closed trail, tried one by one.
#include "route/tour_exact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "route/tour.h"
#include "support/test_support.h"

namespace {

// The ways a trail may be walked: entry and exit point groups.
struct Way {
  int entry, exit;
};

std::vector<Way> ways_of(const Trails& trails, int t) {
  const Trail& trail = trails.trail(t);
  if (trails.entry(t) == trails.exit(t) && trail.steps > 1) {
    std::vector<Way> w;
    for (int r = 0; r < trail.steps; ++r) {
      const int g = trails.step_from(trails.step(trail.first_step + r));
      w.push_back(Way{g, g});
    }
    return w;
  }
  return {Way{trails.entry(t), trails.exit(t)}, Way{trails.exit(t), trails.entry(t)}};
}

// The shortest bridges over every order of the trails; for each order the
// best ways of walking them, each way tried (a path through the ways).
double brute_force(const test_support::RoutePieces& p, const Trails& trails, bool closed) {
  const int n = trails.trail_count();
  std::vector<std::vector<Way>> ways;
  for (int t = 0; t < n; ++t) ways.push_back(ways_of(trails, t));
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  double best = HUGE_VAL;
  do {
    if (closed && order[0] != 0) break;  // a round trip may start anywhere
    const std::vector<Way>& first = ways[std::size_t(order[0])];
    for (std::size_t f = 0; f < (closed ? first.size() : 1); ++f) {
      // shortest[w]: the shortest path so far that ends walking the last trail way w.
      std::vector<double> shortest;
      for (std::size_t w = 0; w < first.size(); ++w)
        shortest.push_back(!closed || w == f ? 0 : HUGE_VAL);
      for (int k = 1; k < n; ++k) {
        const std::vector<Way>& from = ways[std::size_t(order[std::size_t(k - 1)])];
        const std::vector<Way>& to = ways[std::size_t(order[std::size_t(k)])];
        std::vector<double> next(to.size(), HUGE_VAL);
        for (std::size_t a = 0; a < from.size(); ++a)
          for (std::size_t b = 0; b < to.size(); ++b)
            next[b] = std::min(next[b], shortest[a] + p.between(from[a].exit, to[b].entry));
        shortest = next;
      }
      const std::vector<Way>& last = ways[std::size_t(order[std::size_t(n - 1)])];
      for (std::size_t w = 0; w < last.size(); ++w)
        best = std::min(best, shortest[w] + (closed ? p.between(last[w].exit, first[f].entry) : 0));
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

// The tour's bridges; a closed trail entered and left where it starts.
double tour_length(const test_support::RoutePieces& p, const Trails& trails, const Tour& tour,
                   bool closed) {
  double total = 0;
  int first = -1, last = -1;
  for (int k = 0; k < tour.size(); ++k) {
    const int t = tour.trail(k);
    const Trail& trail = trails.trail(t);
    int entry, exit;
    if (trails.entry(t) == trails.exit(t) && trail.steps > 1) {
      entry = exit = trails.step_from(trails.step(trail.first_step + tour.first_step(k)));
    } else {
      entry = tour.turned(k) ? trails.exit(t) : trails.entry(t);
      exit = tour.turned(k) ? trails.entry(t) : trails.exit(t);
    }
    if (k == 0)
      first = entry;
    else
      total += p.between(last, entry);
    last = exit;
  }
  return total + (closed ? p.between(last, first) : 0);
}

// Up to 8 pieces, segments and closed outlines of three to six corners
// (no more than the exact order enters a closed trail at), open routes
// and round trips.
TEST(TourExact, FewPiecesWithClosedOutlinesInTheShortestOrder) {
  struct Case {
    int segments, outlines;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {0, 2}, {2, 2}, {1, 4}, {3, 3}, {0, 6}, {4, 4}, {2, 6}};
  static_assert(6 <= kClosedWays, "the outlines' corners are all entries of the exact order");
  for (bool closed : {false, true}) {
    for (const Case& c : cases) {
      for (unsigned seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(testing::Message() << "closed " << closed << ", segments " << c.segments
                                        << ", outlines " << c.outlines << ", seed " << seed);
        test_support::RoutePieces p(c.segments, c.outlines, seed * 101u + unsigned(c.outlines));
        const Trails trails(p.memory.arena, p.kept.data(), int(p.kept.size()), p.groups);
        ASSERT_LE(trails.trail_count(), 8);
        const Tour tour(p.memory.arena, trails, p.groups, closed);
        EXPECT_NEAR(tour_length(p, trails, tour, closed), brute_force(p, trails, closed), 1e-9);
      }
    }
  }
}

}  // namespace
