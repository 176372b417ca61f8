// The tour's moves, each alone, from random routes: after every move the
// cycle and its inverse agree, the ends of each piece stay side by side,
// and the length the move claims to save is what the route's bridges lost;
// a double bridge and the moves after it, taken back, give the route back.
// Each on the cycle kept as one plain table, as small routes are, and cut
// into segments of a few places, as large ones are (tour_cycle.h).
#include "route/tour_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "route/tour_cycle.h"
#include "support/test_support.h"

namespace {

// A cycle of the pieces laid out at random, with their tables; the
// cycle's segments `segment_length` places long (0: as the product
// chooses, one table for routes this small).
struct RandomRoute : test_support::RouteCycle {
  RandomRoute(int segments, int outlines, bool closed, unsigned seed, int segment_length)
      : RouteCycle(segments, outlines, closed, seed, segment_length) {
    std::mt19937 rng(seed);
    std::vector<int> slots(std::size_t(cycle.cycle()));
    std::iota(slots.begin(), slots.end(), 0);
    std::shuffle(slots.begin(), slots.end(), rng);
    for (int k = 0; k < cycle.cycle(); ++k) cycle.put(slots[std::size_t(k)], k, rng() & 1);
    for (int k = 0; k < cycle.pieces(); ++k)
      if (cycle.closed_piece(k))
        cycle.start_trail_at(k, int(rng() % unsigned(trails.trail(k).steps)));
  }

  // Where a node stands, from the trails alone: a closed trail's both ends
  // at the point its step starts from.
  int point_of(int node) const {
    const int k = PieceCycle::piece(node);
    if (cycle.closed_piece(k)) return cycle.start_point(k, cycle.rotation(k));
    return node & 1 ? trails.exit(k) : trails.entry(k);
  }
  // A random piece end t1, the end across its bridge, and another end c
  // of another piece to try a move towards; false where c is t1's piece.
  struct Try {
    int t1, t2, c;
    bool forward;
    double g1, d1;
  };
  bool random_try(std::mt19937& rng, Try* t) const {
    t->t1 = int(rng() % unsigned(2 * cycle.pieces()));
    t->forward = cycle.place_of(t->t1) & 1;
    t->t2 = cycle.after(t->t1, t->forward);
    t->c = int(rng() % unsigned(cycle.nodes()));
    if (PieceCycle::piece(t->c) == PieceCycle::piece(t->t1)) return false;
    t->g1 = cycle.cost(t->t1, t->t2);
    t->d1 = cycle.cost(t->t1, t->c);
    return true;
  }
  // The node at each place.
  std::vector<int> places() const {
    std::vector<int> at;
    for (int place = 0; place < cycle.nodes(); ++place) at.push_back(cycle.node_at(place));
    return at;
  }
  // The bridges' length, worked out from the places alone.
  double length() const {
    double total = 0;
    for (int place = 1; place < cycle.nodes(); place += 2) {
      const int a = cycle.node_at(place), b = cycle.node_at((place + 1) % cycle.nodes());
      if (!cycle.stands_nowhere(a) && !cycle.stands_nowhere(b))
        total += pieces.between(point_of(a), point_of(b));
    }
    return total;
  }
};

void expect_sound(const PieceCycle& cycle) {
  ASSERT_TRUE(cycle.sound()) << "the list's bookkeeping does not hold";
  std::vector<int> seen(std::size_t(cycle.nodes()), 0);
  for (int place = 0; place < cycle.nodes(); ++place) {
    const int u = cycle.node_at(place);
    ASSERT_GE(u, 0);
    ASSERT_LT(u, cycle.nodes());
    ++seen[std::size_t(u)];
    ASSERT_EQ(cycle.place_of(u), place) << "the cycle and its inverse disagree";
  }
  for (int s = 0; s < cycle.cycle(); ++s)
    ASSERT_EQ(cycle.node_at(2 * s) ^ 1, cycle.node_at(2 * s + 1))
        << "a piece's ends parted, slot " << s;
  for (int u = 0; u < cycle.nodes(); ++u) ASSERT_EQ(seen[std::size_t(u)], 1);
  for (int u = 0; u < cycle.nodes(); ++u)
    if (cycle.next(u) != cycle.node_at((cycle.place_of(u) + 1) % cycle.nodes()) ||
        cycle.prev(cycle.next(u)) != u)
      FAIL() << "next and prev disagree at node " << u;
}

// Every move from random ends, on random routes open and closed, of
// segments and closed outlines.
TEST(TourMoves, EachMoveKeepsTheCycleSoundAndSavesWhatItClaims) {
  for (int segment_length : {0, 3}) {
    int made[5] = {};
    for (bool closed : {false, true}) {
      for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "closed " << closed << ", seed " << seed
                                        << ", segments of " << segment_length);
        RandomRoute r(12 + int(seed) * 5, int(seed) * 3, closed, seed, segment_length);
        PieceCycle& cycle = r.cycle;
        std::mt19937 rng(seed * 31u);
        const int longest = seed % 2 ? cycle.nodes() : 6;
        for (int i = 0; i < 1500; ++i) {
          const std::vector<int> before(r.places()), rotation(r.rotation);
          const double length = r.length();
          const int which = int(rng() % 5);
          Move m;
          if (which == 4) {
            // A closed trail, at a random step, between an end and the next.
            const int k = int(rng() % unsigned(cycle.pieces()));
            if (!cycle.closed_piece(k)) continue;
            const int step = int(rng() % unsigned(r.trails.trail(k).steps));
            const int t1 = int(rng() % unsigned(2 * cycle.pieces()));
            const bool forward = cycle.place_of(t1) & 1;
            const int t2 = cycle.after(t1, forward);
            const double d1 =
                length_between(cycle.at(t1), r.pieces.groups.point(cycle.start_point(k, step)));
            m = try_closed_trail_insertion(cycle, t1, t2, k, step, cycle.cost(t1, t2), d1, forward);
          } else if (which == 3) {
            const int slot = int(rng() % unsigned(cycle.cycle()));
            if (!cycle.closed_piece(PieceCycle::piece(cycle.node_at(2 * slot)))) continue;
            m = restart_closed_trail(cycle, slot);
          } else {
            RandomRoute::Try t;
            if (!r.random_try(rng, &t)) continue;
            const auto [t1, t2, c, forward, g1, d1] = t;
            const bool c_exit = bool(cycle.place_of(c) & 1) == forward;
            const Candidate to = candidate(cycle, c, forward);
            EXPECT_EQ(to.exit, c_exit);
            if (which == 0 && c_exit) m = try_two_opt(cycle, t1, t2, to, g1, d1, forward, longest);
            if (which == 0 && !c_exit)
              m = try_two_opt_turning(cycle, t1, t2, to, g1, d1, forward, longest);
            if (which >= 1) m = try_short_run(cycle, t1, t2, to, g1, d1, forward, longest);
          }
          expect_sound(cycle);
          if (m.saved == 0) {
            EXPECT_EQ(r.places(), before) << "a move that saved nothing changed the route";
            EXPECT_EQ(r.rotation, rotation);
            continue;
          }
          ++made[which];
          EXPECT_GT(m.saved, 0);
          EXPECT_NEAR(length - r.length(), m.saved, 1e-9 * length) << "move " << which;
          EXPECT_NEAR(cycle.bridges_length(), r.length(), 1e-9 * length);
          for (int t = 0; t < m.touched_count; ++t) EXPECT_LT(m.touched[t], cycle.nodes());
        }
      }
    }
    // Each kind of move was made often enough to mean something.
    for (int which = 0; which < 5; ++which) EXPECT_GT(made[which], 20) << "move " << which;
  }
}

// The Or-opt move weighs the bridge between the run's neighbours only where
// the run could save without it: it must make exactly the run that weighing
// every bridge of every run finds first, with the same saving to the bit.
TEST(TourMoves, AnOrOptRunIsTheFirstThatWeighingEveryBridgeFinds) {
  int made = 0, none = 0;
  for (int segment_length : {0, 3})
    for (bool closed : {false, true})
      for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "closed " << closed << ", seed " << seed
                                        << ", segments of " << segment_length);
        RandomRoute r(20 + int(seed) * 4, int(seed) % 3, closed, seed, segment_length);
        PieceCycle& cycle = r.cycle;
        std::mt19937 rng(seed * 7u + 3);
        for (int i = 0; i < 1500; ++i) {
          RandomRoute::Try t;
          if (!r.random_try(rng, &t)) continue;
          const auto [t1, t2, c, forward, g1, d1] = t;
          const int longest = i % 2 ? cycle.nodes() : 8;
          // Every run from c, one piece longer each time, every bridge weighed.
          const bool c_exit = bool(cycle.place_of(c) & 1) == forward;
          Move expected;
          int s1 = c, s2 = c;
          for (int run = 1; run <= kLongestRun && run + 2 <= cycle.cycle(); ++run) {
            int& far = c_exit ? s1 : s2;
            for (int step = run > 1 ? 2 : 1; step > 0; --step)
              far = c_exit ? cycle.before(far, forward) : cycle.after(far, forward);
            if (PieceCycle::piece(far) == PieceCycle::piece(t1) ||
                PieceCycle::piece(far) == PieceCycle::piece(t2) ||
                cycle.turns_more_than(s1, t1, forward, longest))
              break;
            const int p = cycle.before(s1, forward), n = cycle.after(s2, forward);
            const double added = cycle.cost(p, n) + d1 + cycle.cost(far, t2);
            const double removed = cycle.cost(p, s1) + cycle.cost(s2, n) + g1;
            if (saves(removed, added)) {
              expected = Move{removed - added, {p, n, s1, s2, t1, t2}};
              break;
            }
          }
          const Move m =
              try_short_run(cycle, t1, t2, candidate(cycle, c, forward), g1, d1, forward, longest);
          ASSERT_EQ(m.saved, expected.saved) << "from " << t1 << " towards " << c;
          ASSERT_EQ(m.touched_count, expected.touched_count);
          for (int t = 0; t < m.touched_count; ++t) ASSERT_EQ(m.touched[t], expected.touched[t]);
          if (m.saved > 0)
            ++made;
          else
            ++none;
          expect_sound(cycle);
        }
      }
  EXPECT_GT(made, 100);
  EXPECT_GT(none, 100);
}

// A double bridge changes its three bridges as it says; with the moves
// after it logged, taking them back gives the same places and the same
// starts of the closed trails.
TEST(TourMoves, ADoubleBridgeTakenBackRestoresTheRoute) {
  for (int segment_length : {0, 3})
    for (bool closed : {false, true}) {
      for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << "closed " << closed << ", seed " << seed
                                        << ", segments of " << segment_length);
        RandomRoute r(30, 10, closed, seed, segment_length);
        PieceCycle& cycle = r.cycle;
        cycle.make_log(r.pieces.memory.arena, kTurnsPerKick + kMostChangesPerMove * 40);
        Random random{seed * 977u + 1};
        std::mt19937 rng(seed);
        for (int kick = 0; kick < 60; ++kick) {
          const std::vector<int> places(r.places()), rotation(r.rotation);
          const double length = r.length();
          cycle.begin_log();
          const DoubleBridge b = double_bridge(cycle, random);
          ASSERT_TRUE(b.made);
          expect_sound(cycle);
          EXPECT_NEAR(length - r.length(), b.removed - b.added, 1e-9 * length);
          for (int i = 0, moves = 0; i < 400 && moves < 40; ++i) {
            const int t1 = int(rng() % unsigned(2 * cycle.pieces()));
            const bool forward = cycle.place_of(t1) & 1;
            const int t2 = cycle.after(t1, forward);
            const int c = int(rng() % unsigned(2 * cycle.pieces()));
            if (PieceCycle::piece(c) == PieceCycle::piece(t1)) continue;
            const double g1 = cycle.cost(t1, t2), d1 = cycle.cost(t1, c);
            const bool closed_c = cycle.closed_piece(PieceCycle::piece(c));
            const int k = PieceCycle::piece(c);
            if (i % 4 == 3 && closed_c) {
              const int step = int(rng() % unsigned(r.trails.trail(k).steps));
              const double to =
                  length_between(cycle.at(t1), r.pieces.groups.point(cycle.start_point(k, step)));
              const Move m = try_closed_trail_insertion(cycle, t1, t2, k, step, g1, to, forward);
              if (m.saved > 0) ++moves;
              continue;
            }
            Move m = i % 3 == 2 && closed_c ? restart_closed_trail(cycle, cycle.place_of(c) / 2)
                     : bool(cycle.place_of(c) & 1) == forward
                         ? try_two_opt(cycle, t1, t2, candidate(cycle, c, forward), g1, d1,
                                       forward, cycle.nodes())
                         : try_short_run(cycle, t1, t2, candidate(cycle, c, forward), g1, d1,
                                         forward, cycle.nodes());
            if (m.saved > 0) ++moves;
          }
          cycle.take_back();
          expect_sound(cycle);
          ASSERT_EQ(r.places(), places);
          ASSERT_EQ(r.rotation, rotation);
          for (int k = 0; k < cycle.pieces(); ++k)
            ASSERT_EQ(cycle.group(2 * k), r.point_of(2 * k)) << "a closed trail kept another start";
        }
      }
    }
}

}  // namespace
