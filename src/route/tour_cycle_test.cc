// The cycle of piece ends as a two-level list, against a plain table of
// places turned the same way: after every turn the places are the
// table's, the cycle and its inverse agree, next and prev are the places
// after and before, and the list's own bookkeeping holds (segments in
// order, each stretch of the table once, the segments walked backward
// where they were turned); turns taken back give the same places, across
// cuts and across the list being laid out again.
#include "route/tour_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/test_support.h"

namespace {

// A cycle of `pieces` segments apart (an open route's one more), laid
// out in piece order, with the list's segments `segment_length` places
// long (0: as the product chooses), and the plain table it must match.
struct CycleAndTable : test_support::RouteCycle {
  std::vector<int> table;  // the node at each place, turned as a plain table
  CycleAndTable(int count, int outlines, bool closed, int segment_length, unsigned seed)
      : RouteCycle(count, outlines, closed, seed, segment_length) {
    std::mt19937 rng(seed);
    for (int k = 0; k < cycle.cycle(); ++k) {
      const bool turned = rng() & 1;
      cycle.put(k, k, turned);
      table.push_back(2 * k + int(turned));
      table.push_back(2 * k + 1 - int(turned));
    }
  }
  void turn_table(int from, int length) {
    const int n = cycle.nodes();
    for (int i = from, j = from + length - 1, pairs = length / 2; pairs > 0; --pairs, ++i, --j)
      std::swap(table[std::size_t(i % n)], table[std::size_t(j % n)]);
  }
};

// The cycle holds the table's places, and every way of asking agrees.
void expect_matches(const PieceCycle& cycle, const std::vector<int>& table) {
  ASSERT_TRUE(cycle.sound()) << "the list's bookkeeping does not hold";
  const int n = cycle.nodes();
  for (int place = 0; place < n; ++place) {
    const int u = table[std::size_t(place)];
    ASSERT_EQ(cycle.node_at(place), u) << "place " << place;
    ASSERT_EQ(cycle.place_of(u), place) << "node " << u;
    ASSERT_EQ(cycle.next(u), table[std::size_t((place + 1) % n)]) << "after node " << u;
    ASSERT_EQ(cycle.prev(u), table[std::size_t((place + n - 1) % n)]) << "before node " << u;
  }
}

struct Shape {
  const char* what;
  int pieces;
  bool closed;
  int segment_length;
  bool laid_out_again;  // so many turns that the list runs out of room for cuts
};
const Shape kShapes[] = {
    {"one place a segment", 9, true, 1, false},
    {"two places a segment, open", 14, false, 2, false},
    {"three places a segment: segments cut inside a slot", 20, true, 3, false},
    {"segments of five, open", 31, false, 5, false},
    {"segments of eleven, open, laid out again", 60, false, 11, true},
    {"segments of thirteen, laid out again", 50, true, 13, true},
    {"segments longer than half the cycle", 12, true, 16, false},
    {"as the product chooses: one plain table", 40, false, 0, false},
    {"a round trip of two pieces", 2, true, 1, false},
    {"a round trip of one piece", 1, true, 1, false},
};

// Turns of whole slots, as the moves make them, short and long, many
// passing the cycle's end; and bridges exchanged, which pick the shorter
// side. The list is cut often enough to be laid out again many times.
TEST(TourCycle, TurnsGiveThePlacesOfAPlainTable) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    CycleAndTable c(shape.pieces, 0, shape.closed, shape.segment_length, 11);
    PieceCycle& cycle = c.cycle;
    expect_matches(cycle, c.table);
    std::mt19937 rng(unsigned(shape.pieces));
    const int slots = cycle.cycle(), n = cycle.nodes();
    int segments = cycle.segments(), most_segments = segments, laid_out_again = 0, wrapped = 0;
    for (int i = 0; i < 400; ++i) {
      const int from = 2 * int(rng() % unsigned(slots));
      const int length = 2 * (1 + int(rng() % unsigned(slots)));
      if (i % 3 == 2) {
        // The bridges after the slots at from and at from + length - 2
        // exchanged (a-b, c-d become a-c, b-d), forward or backward.
        const int a = c.table[std::size_t((from + n - 1) % n)], b = c.table[std::size_t(from)];
        const int cc = c.table[std::size_t((from + length - 1) % n)];
        const int d = c.table[std::size_t((from + length) % n)];
        if (length >= n) continue;
        const bool forward = rng() & 1;
        const bool way = forward ? cycle.exchange_bridges(a, b, cc, d, true)
                                 : cycle.exchange_bridges(d, cc, b, a, false);
        // The run from b to cc turned, or the rest of the cycle, the
        // shorter; of equal ones the run after the first bridge named.
        const bool run = forward ? 2 * length <= n : 2 * (n - length) > n;
        if (run)
          c.turn_table(from, length);
        else
          c.turn_table((from + length) % n, n - length);
        EXPECT_EQ(forward ? cycle.after(a, way) : cycle.after(d, way), forward ? cc : b);
      } else {
        cycle.turn(from, length);
        c.turn_table(from, length);
        wrapped += from + length > n;
      }
      expect_matches(cycle, c.table);
      laid_out_again += cycle.segments() < segments;
      segments = cycle.segments();
      most_segments = std::max(most_segments, segments);
      for (int s = 0; s < slots; ++s)
        ASSERT_EQ(cycle.node_at(2 * s) ^ 1, cycle.node_at(2 * s + 1)) << "a piece's ends parted";
    }
    // Where segments can be cut inside (not at every place or every
    // slot already), they were.
    if (shape.segment_length >= 3 && shape.segment_length < n / 2) {
      EXPECT_GT(most_segments, (n + shape.segment_length - 1) / shape.segment_length)
          << "the list was never cut";
    }
    if (shape.laid_out_again) {
      EXPECT_GT(laid_out_again, 3);
    }
    if (slots > 2) {
      EXPECT_GT(wrapped, 20);
    }
    // Laid out, the caller's table holds the places.
    const int* order = cycle.order();
    EXPECT_EQ(std::vector<int>(order, order + n), c.table);
    expect_matches(cycle, c.table);
  }
}

// Left to itself, the cycle keeps a plain table, cuts it into the list
// at a long turn, and goes back to a plain table after many short ones;
// the places are the plain table's throughout, taken back included.
TEST(TourCycle, PlainTableAndListInTurn) {
  CycleAndTable c(4200, 0, false, 0, 4);
  PieceCycle& cycle = c.cycle;
  cycle.make_log(c.pieces.memory.arena, 400);
  ASSERT_TRUE(cycle.plain());
  std::mt19937 rng(8);
  const int slots = cycle.cycle();
  auto turn = [&](int most_slots) {
    const int from = 2 * int(rng() % unsigned(slots));
    const int length = 2 * (1 + int(rng() % unsigned(most_slots)));
    cycle.turn(from, length);
    c.turn_table(from, length);
  };
  for (int round = 0; round < 3; ++round) {
    const std::vector<int> table(c.table);
    cycle.begin_log();
    for (int i = 0; i < 20 && cycle.plain(); ++i) turn(slots);
    EXPECT_FALSE(cycle.plain()) << "long turns left the table plain";
    for (int i = 0; i < 20; ++i) turn(slots);
    expect_matches(cycle, c.table);
    for (int i = 0; i < 300 && !cycle.plain(); ++i) turn(20);
    EXPECT_TRUE(cycle.plain()) << "short turns left the list cut";
    expect_matches(cycle, c.table);
    if (round == 1) {
      cycle.end_log();
      continue;
    }
    cycle.take_back();
    expect_matches(cycle, table);
    c.table = table;
  }
}

// The list turns any run, not only whole slots: the places are still a
// plain table's.
TEST(TourCycle, RunsOfAnyLengthFromAnyPlace) {
  for (int segment_length : {1, 2, 3, 7}) {
    SCOPED_TRACE(testing::Message() << "segments of " << segment_length);
    CycleAndTable c(23, 0, false, segment_length, 5);
    std::mt19937 rng{unsigned(segment_length)};
    const int n = c.cycle.nodes();
    for (int i = 0; i < 300; ++i) {
      const int from = int(rng() % unsigned(n)), length = 1 + int(rng() % unsigned(n));
      c.cycle.turn(from, length);
      c.turn_table(from, length);
      expect_matches(c.cycle, c.table);
    }
  }
}

// A log of turns, long and short, taken back, gives the places and the
// starts of the closed trails back, though the list was cut in between
// and laid out again (more turns than it has room for cuts).
TEST(TourCycle, TakenBackAcrossCutsAndLayingOut) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    CycleAndTable c(shape.pieces, 4, shape.closed, shape.segment_length, 3);
    PieceCycle& cycle = c.cycle;
    cycle.make_log(c.pieces.memory.arena, 200);
    std::mt19937 rng(7);
    const int slots = cycle.cycle();
    for (int round = 0; round < 12; ++round) {
      const std::vector<int> table(c.table), rotation(c.rotation);
      const int turns = 1 + int(rng() % 150);
      cycle.begin_log();
      for (int i = 0; i < turns; ++i) {
        const int k = int(rng() % unsigned(cycle.pieces()));
        if (i % 5 == 4 && cycle.closed_piece(k)) {
          cycle.start_trail_at(k, int(rng() % unsigned(c.trails.trail(k).steps)));
          continue;
        }
        const int from = 2 * int(rng() % unsigned(slots));
        const int length = 2 * (1 + int(rng() % unsigned(slots)));
        cycle.turn(from, length);
        c.turn_table(from, length);
      }
      // Kept every other round, so that the next starts from a cut list.
      if (round % 2) {
        cycle.end_log();
        expect_matches(cycle, c.table);
        continue;
      }
      cycle.take_back();
      expect_matches(cycle, table);
      c.table = table;
      EXPECT_EQ(c.rotation, rotation);
      for (int k = 0; k < cycle.pieces(); ++k) {
        if (cycle.closed_piece(k)) {
          EXPECT_EQ(cycle.group(2 * k), cycle.start_point(k, rotation[std::size_t(k)]));
        }
      }
    }
  }
}

// take_up lays out the places it is given; the length of the bridges is
// the table's, bridge by bridge.
TEST(TourCycle, TakenUpAndMeasured) {
  CycleAndTable c(30, 5, false, 3, 9);
  PieceCycle& cycle = c.cycle;
  std::mt19937 rng(2);
  for (int i = 0; i < 50; ++i) {
    const int from = 2 * int(rng() % unsigned(cycle.cycle()));
    const int length = 2 * (1 + int(rng() % unsigned(cycle.cycle())));
    cycle.turn(from, length);
    c.turn_table(from, length);
  }
  double length = 0;
  const int n = cycle.nodes();
  for (int place = 1; place < n; place += 2)
    length += cycle.cost(c.table[std::size_t(place)], c.table[std::size_t((place + 1) % n)]);
  EXPECT_EQ(cycle.bridges_length(), length);
  // Another route taken up, from the cut list.
  std::vector<int> other(c.table);
  std::vector<int> slots(std::size_t(cycle.cycle()));
  for (int s = 0; s < cycle.cycle(); ++s) slots[std::size_t(s)] = s;
  std::shuffle(slots.begin(), slots.end(), rng);
  for (int s = 0; s < cycle.cycle(); ++s) {
    other[std::size_t(2 * s)] = c.table[std::size_t(2 * slots[std::size_t(s)])];
    other[std::size_t(2 * s + 1)] = c.table[std::size_t(2 * slots[std::size_t(s)] + 1)];
  }
  cycle.take_up(other.data(), c.rotation.data());
  expect_matches(cycle, other);
  EXPECT_EQ(cycle.first_slot(), (cycle.place_of(2 * cycle.pieces()) / 2 + 1) % cycle.cycle());
}

}  // namespace
