// The greedy start's sort of candidate bridges against one sort of them
// all, on keys of many shapes: bridges' lengths spread over a few
// binades, with bridges of length 0 among them, with one far longer or
// far shorter, all in one bucket, and too few to be spread; and with the
// memory too short for the buckets. The lists of each end's nearest ends
// against a search of every end, on pieces among closed outlines (both
// ends of a closed trail at one point), in an open route and a round trip.
#include "route/tour_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int kNumberBits = 20;

uint64_t key(double squared_length, uint64_t number) {
  uint64_t bits;
  std::memcpy(&bits, &squared_length, sizeof bits);
  return (bits >> kNumberBits << kNumberBits) | number;
}

TEST(SortBridgeKeys, GivesTheOrderOfOneSort) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  struct Case {
    std::string name;
    int count;
    double (*length)(double random, int i);
  };
  const std::vector<Case> cases = {
      {"a few binades", 30000, [](double r, int) { return 1 + 100 * r * r; }},
      {"lengths of 0 among them", 30000,
       [](double r, int i) { return i % 5 == 0 ? 0.0 : 3 * r; }},
      {"one far longer", 20000, [](double r, int i) { return i == 7 ? 1e300 : r; }},
      {"one far shorter", 20000, [](double r, int i) { return i == 7 ? 1e-300 : 1 + r; }},
      {"all of one length", 10000, [](double, int) { return 2.5; }},
      {"all of length 0", 5000, [](double, int) { return 0.0; }},
      {"too few to spread", 100, [](double r, int) { return r; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> keys;
    for (int i = 0; i < c.count; ++i) keys.push_back(key(c.length(u(rng), i), uint64_t(i)));
    std::shuffle(keys.begin(), keys.end(), rng);
    std::vector<uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    for (const std::size_t memory : {std::size_t(1) << 20, std::size_t(64)}) {
      std::vector<uint64_t> sorted = keys;
      test_support::RoutingMemory block(memory);
      sort_bridge_keys(block.arena, sorted.data(), sorted.size(), uint64_t(1) << kNumberBits);
      EXPECT_EQ(sorted, expected) << "memory " << memory;
      EXPECT_EQ(block.arena.mark(), 0u);
    }
  }
}

TEST(FindNeighbours, ListsAreTheNearestEndsOfOtherPieces) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "round trip" : "open route");
    test_support::RouteCycle route(300, 40, closed, 17, 0);
    const PieceCycle& cycle = route.cycle;
    constexpr int kCount = 8;
    const NeighbourLists lists = find_neighbours(route.pieces.memory.arena, cycle, kCount);
    int closed_ends = 0;
    for (int u = 0; u < cycle.nodes(); ++u) {
      std::vector<int> expected;
      if (!cycle.stands_nowhere(u)) {
        std::vector<std::pair<double, int>> all;
        for (int v = 0; v < cycle.nodes(); ++v)
          if (!cycle.stands_nowhere(v) && PieceCycle::piece(v) != PieceCycle::piece(u))
            all.push_back({squared_distance(cycle.at(u), cycle.at(v)), v});
        std::sort(all.begin(), all.end());
        for (int j = 0; j < kCount && j < int(all.size()); ++j)
          expected.push_back(all[std::size_t(j)].second);
      }
      expected.resize(kCount, -1);
      EXPECT_EQ(std::vector<int>(lists.of(u), lists.of(u) + kCount), expected) << "node " << u;
      closed_ends += (u & 1) != 0 && cycle.group(u) == cycle.group(u - 1);
    }
    EXPECT_GT(closed_ends, 20);
  }
}

}  // namespace
