/*
 * Checks a tour over random loose segments by the total length of its bridges, the gaps from one
 * trail's exit to the next one's entry. Pieces draws the segments, and Trails and then Tour are
 * built from them in the arena that Pieces holds. Small cases are measured against an exhaustive
 * search, larger ones against tours given more effort.
 */
#include "chain/tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Room for the tables, from the heap (a test may).
struct Memory {
  std::vector<std::max_align_t> block =
      std::vector<std::max_align_t>((std::size_t(8) << 20) / sizeof(std::max_align_t));
  Arena arena{block.data(), block.size() * sizeof(std::max_align_t)};
};

// Segments apart from each other: each is a trail, a piece of the tour.
struct Pieces {
  Memory memory;
  // Must stay below memory: members are initialised in the order declared, and this one takes the
  // arena.
  PointGroups groups{memory.arena, 4096, 0};
  std::vector<KeptSegment> kept;
  Pieces(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, 1000), step(-40, 40);
    for (int i = 0; i < n; ++i) {
      const Point a{at(rng), at(rng)};
      int s, e;
      group_ends(a, Point{a.x + step(rng), a.y + step(rng)}, &s, &e);
      kept.push_back(KeptSegment{s, e, KeptSegment::kLoose});
    }
  }
  // ASSERT_TRUE can stand only in a function that returns void, not in a constructor, so the
  // results come back through pointers.
  void group_ends(Point a, Point b, int* s, int* e) { ASSERT_TRUE(groups.group_ends(a, b, s, e)); }
  double between(int g, int h) const {
    return std::sqrt(squared_distance(groups.point(g), groups.point(h)));
  }
};

// The length of the bridges of trails in the given order and ways round.
double bridges(const Pieces& p, const Trails& trails, const std::vector<int>& order,
               const std::vector<bool>& turned, bool closed) {
  // A turned trail is walked backwards: it is entered at its exit and left at its entry.
  auto entry = [&](std::size_t k) { return turned[k] ? trails.exit(order[k]) : trails.entry(order[k]); };
  auto exit = [&](std::size_t k) { return turned[k] ? trails.entry(order[k]) : trails.exit(order[k]); };
  double total = 0;
  for (std::size_t k = 1; k < order.size(); ++k) total += p.between(exit(k - 1), entry(k));
  // Needs at least one trail, as size() - 1 would wrap round on an empty order. A single trail
  // gets one bridge, from its exit back to its entry.
  if (closed) total += p.between(exit(order.size() - 1), entry(0));
  return total;
}

double bridges(const Pieces& p, const Trails& trails, const Tour& tour, bool closed) {
  std::vector<int> order;
  std::vector<bool> turned;
  for (int k = 0; k < tour.size(); ++k) order.push_back(tour.trail(k)), turned.push_back(tour.turned(k));
  return bridges(p, trails, order, turned, closed);
}

// Every trail once.
void expect_each_trail_once(const Trails& trails, const Tour& tour) {
  std::vector<int> order;
  for (int k = 0; k < tour.size(); ++k) order.push_back(tour.trail(k));
  std::sort(order.begin(), order.end());
  std::vector<int> all(static_cast<std::size_t>(trails.trail_count()));
  std::iota(all.begin(), all.end(), 0);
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
    // Bit k turns the trail at position k: ways 5, binary 101, turns positions 0 and 2. Six trails
    // already take 720 orders times 64 ways, 46080 sums.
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
      // Seeds 1 to 12 give each count from 1 to 6 twice.
      Pieces p(1 + int(seed % 6), seed);
      const Trails trails(p.memory.arena, p.kept.data(), int(p.kept.size()), p.groups);
      const Tour tour(p.memory.arena, trails, p.groups, closed);
      expect_each_trail_once(trails, tour);
      // Lengths are compared, not orders, so a different route of equal length passes; the
      // tolerance absorbs rounding from adding the bridges in another order.
      EXPECT_NEAR(bridges(p, trails, tour, closed), shortest(p, trails, closed), 1e-9);
    }
  }
}

// With more pieces: each once, the same route every time, and within 2 %
// of what a long optimisation from other seeds finds.
TEST(Tour, ManyPiecesNearWhatALongOptimisationFinds) {
  for (bool closed : {false, true}) {
    for (int n : {11, 40, 150}) {
      SCOPED_TRACE(testing::Message() << "closed " << closed << ", pieces " << n);
      Pieces p(n, unsigned(n));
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
      // Bounded from above only: with a best of 500, up to 510 passes, and so does a tour shorter
      // than best.
      EXPECT_LE(bridges(p, trails, tour, closed), 1.02 * best);
    }
  }
}

}  // namespace
