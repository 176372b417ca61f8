#include "chain/route_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "base/limits.h"
#include "support/test_support.h"

namespace {

using test_support::CollectedRecords;


struct Added {
  Segment segment;
  int block = kNoPolylineBlock;
};

Options joined(bool route, bool touching_only, bool closed, MarkerMode marker = MarkerMode::off) {
  Options o;
  o.route = route;
  o.touching_only = touching_only;
  o.closed = closed;
  o.marker_mode = marker;
  return o;
}

std::string written(const Options& options, const std::vector<Added>& selection) {
  test_support::RoutingMemory m;
  CollectedRecords out;
  RouteChain chain(out, options, m.arena);
  for (const Added& a : selection) chain.add(a.segment, a.block);
  chain.finish();
  return out.text();
}

// A room's walls in the order they were drawn, not round the room: two
// runs of walls with the door and the window between them.
const std::vector<Added> kRoom = {
    {{0, 0, 15, 0}}, {{36, 27, 36, 0}}, {{0, 27, 12, 27}},
    {{24, 0, 36, 0}}, {{0, 0, 0, 27}},  {{36, 27, 20, 27}},
};

struct Case {
  const char* what;
  Options options;
  std::vector<Added> selection;
  std::vector<Segment> want;
};

TEST(RouteChain, WritesTheRouteChainsAndClosings) {
  const std::vector<Case> cases = {
      {"route: one bridge, across the door; the chain starts at the end nearer the first "
       "segment's start (0, 0)", joined(true, false, false), kRoom,
       {{15, 0, 0, 0}, {0, 0, 0, 27}, {0, 27, 12, 27}, {12, 27, 20, 27},
        {20, 27, 36, 27}, {36, 27, 36, 0}, {36, 0, 24, 0}}},
      {"closed: a round trip with a second bridge, across the window, starting at the "
       "end of a bridge nearest (0, 0)", joined(true, false, true), kRoom,
       {{24, 0, 36, 0}, {36, 0, 36, 27}, {36, 27, 20, 27}, {20, 27, 12, 27}, {12, 27, 0, 27},
        {0, 27, 0, 0}, {0, 0, 15, 0}, {15, 0, 24, 0}}},
      {"touching only: a chain for each run of walls, no bridge, each from its end nearer "
       "the start of its first segment in the file", joined(false, true, false), kRoom,
       {{15, 0, 0, 0}, {0, 0, 0, 27}, {0, 27, 12, 27}, {20, 27, 36, 27}, {36, 27, 36, 0},
        {36, 0, 24, 0}}},
      {"a segment whose ends are written alike is dropped; one of zero length to the host",
       joined(true, false, false), {{{0, 0, 1, 0}}, {{1, 0, 1.0000000000001, 0}}, {{1, 0, 1, 1}}},
       {{0, 0, 1, 0}, {1, 0, 1, 1}}},
      {"a polyline block stays whole: in order, or all turned", joined(true, false, false),
       {{{5, 0, 6, 0}}, {{0, 0, 1, 0}, 0}, {{1, 0, 1, 1}, 0}, {{1, 1, 4, 0}, 0}},
       {{6, 0, 5, 0}, {5, 0, 4, 0}, {4, 0, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written(c.options, c.selection), CollectedRecords::of(c.want));
  }
}

// Touching only, with the marker mode on: each chain is a polyline block
// of its own, and the closing record of the run ends the last.
TEST(RouteChain, ChainsOfTouchingSegmentsAreBlocksOfTheirOwn) {
  EXPECT_EQ(written(joined(false, true, false, MarkerMode::on), kRoom),
            "pl\n" + CollectedRecords::of({{15, 0, 0, 0}, {0, 0, 0, 27}, {0, 27, 12, 27}}) +
                "#\npl\n" +
                CollectedRecords::of({{20, 27, 36, 27}, {36, 27, 36, 0}, {36, 0, 24, 0}}));
}

// A closing bridge is never a chain's only segment turned round: a closed
// chain of one segment stays open. Nor is any bridge written whose ends
// would be written alike, those that are not finite included.
TEST(RouteChain, NoBridgeThatIsALineAgainOrOfNoLength) {
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"route, closed: a lone segment", joined(true, false, true), {{{0, 0, 1, 0}}},
       {{0, 0, 1, 0}}},
      {"route, closed: a lone polyline block of one segment", joined(true, false, true),
       {{{0, 0, 1, 0}, 0}}, {{0, 0, 1, 0}}},
      {"route, closed: two segments apart are closed", joined(true, false, true),
       {{{0, 0, 1, 0}}, {{3, 0, 4, 0}}}, {{0, 0, 1, 0}, {1, 0, 3, 0}, {3, 0, 4, 0}, {4, 0, 0, 0}}},
      {"touching only, closed: the lone segments stay open, the others close",
       joined(false, true, true),
       {{{0, 0, 1, 0}}, {{3, 3, 4, 4}}, {{5, 0, 6, 0}}, {{6, 0, 6, 1}}},
       {{0, 0, 1, 0}, {3, 3, 4, 4}, {5, 0, 6, 0}, {6, 0, 6, 1}, {6, 1, 5, 0}}},
      {"route, closed: ends not finite but written alike get no closing bridge",
       joined(true, false, true), {{{nan, 1, 0, 0}}, {{0, 0, nan, 1}}},
       {{nan, 1, 0, 0}, {0, 0, nan, 1}}},
      {"touching only, closed: nor there", joined(false, true, true),
       {{{nan, 1, 0, 0}}, {{0, 0, nan, 1}}}, {{nan, 1, 0, 0}, {0, 0, nan, 1}}},
      {"route, closed: a not-a-number of the other sign is written otherwise: bridged",
       joined(true, false, true), {{{nan, 1, 0, 0}}, {{0, 0, -nan, 1}}},
       {{nan, 1, 0, 0}, {0, 0, -nan, 1}, {-nan, 1, nan, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written(c.options, c.selection), CollectedRecords::of(c.want));
  }
}

// The routing memory holds the worst selections that the line limit lets
// through: as many segments as lines, all apart, or in one group with as
// many odd points as there can be.
TEST(RouteChain, TheLargestSelectionsFitTheRoutingMemory) {
  struct Case {
    const char* what;
    Segment (*segment)(int);
  };
  const Case cases[] = {
      {"all apart", [](int i) { return Segment{{double(i % 250) * 4, double(i / 250) * 4},
                                               {double(i % 250) * 4 + 1, double(i / 250) * 4 + 1}}; }},
      {"a comb: teeth on a spine", [](int i) {
         const double x = double(i / 2);
         return i % 2 ? Segment{{x, 0}, {x + 1, 0}} : Segment{{x, 0}, {x, 3}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RoutingMemory m;
    struct Count : SegmentSink {
      int segments = 0;
      void segment(const Segment&) override { ++segments; }
      void polyline_start() override {}
      void polyline_end() override {}
      void record(std::string_view) override { ++segments; }
    } out;
    RouteChain chain(out, joined(true, false, false), m.arena);
    for (int i = 0; i < int(kLineLimit); ++i) ASSERT_TRUE(chain.add(c.segment(i), kNoPolylineBlock));
    chain.finish();
    EXPECT_EQ(out.segments, int(kLineLimit) + chain.bridges());
    EXPECT_LE(m.arena.high_water(), routing_arena().size());
  }
}

}  // namespace
