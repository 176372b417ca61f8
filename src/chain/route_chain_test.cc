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

// Each call has routing memory of its own, so no case sees the tables of another. The result of
// add is ignored: a dropped segment shows as a record missing from the text.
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

// In the block case the chain's ends (6, 0) and (0, 0) lie at squared distances 1 and 25 from the
// first segment's start (5, 0). It therefore starts at (6, 0), and the block is written turned,
// last segment first.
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

namespace {

// A selection of segments and arcs, in the order of the file.
struct Piece {
  Segment segment;      // a segment, or an arc's ends
  const char* arc;      // an arc's record, or nullptr for a segment
};

struct Joined {
  std::string text;
  int bridges;
  std::vector<bool> written_by_chain;  // for each arc
};

Joined join_pieces(const Options& options, const std::vector<Piece>& selection) {
  test_support::RoutingMemory m;
  CollectedRecords out;
  RouteChain chain(out, options, m.arena);
  std::vector<long> arc_records;
  for (std::size_t i = 0; i < selection.size(); ++i) {
    const Piece& p = selection[i];
    if (p.arc) {
      chain.add_arc(long(i), ArcEnds{p.segment.start, p.segment.end}, p.arc, kNoPolylineBlock);
      arc_records.push_back(long(i));
    } else {
      chain.add(p.segment, kNoPolylineBlock);
    }
  }
  chain.take_pieces();
  Joined j{"", 0, {}};
  for (long r : arc_records) j.written_by_chain.push_back(chain.writes_record(r));
  chain.finish();
  j.text = out.text();
  j.bridges = chain.bridges();
  return j;
}

// The plate of 100 x 60 with four fillets of radius 10, shuffled.
const std::vector<Piece> kPlate = {
    {{{10, 60}, {0, 50}}, "ci 10 50 10 90 180 1 0\n"},
    {{{100, 10}, {100, 50}}, nullptr},
    {{{90, 0}, {100, 10}}, "ci 90 10 10 270 360 1 0\n"},
    {{{10, 60}, {90, 60}}, nullptr},
    {{{0, 10}, {10, 0}}, "ci 10 10 10 180 270 1 0\n"},
    {{{0, 10}, {0, 50}}, nullptr},
    {{{100, 50}, {90, 60}}, "ci 90 50 10 0 90 1 0\n"},
    {{{90, 0}, {10, 0}}, nullptr},
};

TEST(RouteChain, ArcsThatMeetSegmentsArePiecesWrittenAsRead) {
  const Joined j = join_pieces(joined(true, false, false), kPlate);
  EXPECT_EQ(j.bridges, 0);
  EXPECT_EQ(j.written_by_chain, std::vector<bool>(4, true));
  EXPECT_EQ(j.text,
            "100 10 100 50\n"
            "record ci 90 50 10 0 90 1 0\n"
            "90 60 10 60\n"
            "record ci 10 50 10 90 180 1 0\n"
            "0 50 0 10\n"
            "record ci 10 10 10 180 270 1 0\n"
            "10 0 90 0\n"
            "record ci 90 10 10 270 360 1 0\n");
}

TEST(RouteChain, ArcsThatMeetNoSegmentStayWhereTheyStand) {
  const Joined j = join_pieces(
      joined(true, false, false),
      {{{{50, 50}, {60, 60}}, "ci a\n"},                     // alone, before the first segment
       {{{0, 0}, {10, 0}}, nullptr},
       {{{200, 0}, {210, 10}}, "ci b\n"},                    // two arcs that meet each other
       {{{210, 10}, {220, 0}}, "ci c\n"},
       {{{10, 0}, {20, 5}}, "ci d\n"},                       // through arcs to a segment
       {{{20, 5}, {30, 0}}, "ci e\n"},
       {{{30, 0}, {40, 0}}, nullptr}});
  EXPECT_EQ(j.written_by_chain, (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(j.bridges, 0);
  EXPECT_EQ(j.text, "0 0 10 0\nrecord ci d\nrecord ci e\n30 0 40 0\n");
}

// An arc that touches no segment itself is a piece where arcs join it to
// one, whichever comes first in the file; arcs that meet only each other
// are none, however many.
TEST(RouteChain, ArcsJoinedToASegmentThroughArcsAreAllPieces) {
  const Joined j = join_pieces(
      joined(true, false, false),
      {{{{0, 0}, {10, 5}}, "ci f\n"},                        // two arcs from the segment
       {{{10, 5}, {20, 0}}, "ci g\n"},
       {{{100, 0}, {110, 5}}, "ci h\n"},                     // three that meet each other
       {{{110, 5}, {120, 0}}, "ci i\n"},
       {{{120, 0}, {100, 0}}, "ci j\n"},
       {{{20, 0}, {30, 0}}, nullptr},
       {{{50, 0}, {40, 5}}, "ci k\n"},                       // ends at a later arc's start
       {{{40, 5}, {30, 0}}, "ci l\n"}});
  EXPECT_EQ(j.written_by_chain,
            (std::vector<bool>{true, true, false, false, false, true, true}));
  EXPECT_EQ(j.bridges, 0);
}

// The fewest bridges count an arc as an edge: two segments and an arc
// from one point have four odd ends, so two trails and one bridge; with
// the arc left out they would make one trail.
TEST(RouteChain, TheFewestBridgesCountTheArcs) {
  const Joined j = join_pieces(joined(true, false, false),
                               {{{{0, 0}, {10, 0}}, nullptr},
                                {{{0, 0}, {0, 10}}, nullptr},
                                {{{0, 0}, {-10, 0}}, "ci y\n"}});
  EXPECT_EQ(j.bridges, 1);
  EXPECT_EQ(j.written_by_chain, std::vector<bool>{true});
  std::size_t arcs = 0;
  for (std::size_t at = 0; (at = j.text.find("record ci y", at)) != std::string::npos; ++at) ++arcs;
  EXPECT_EQ(arcs, 1u) << j.text;
}

// With the marker mode on, no arc stands in a polyline block, and no block
// is empty: two arcs in a row stand between two blocks; touching only,
// each chain is a block of its own all the same.
TEST(RouteChain, TheMarkerModeClosesTheBlockBeforeAnArc) {
  const std::vector<Piece> selection = {{{{20, 5}, {10, 0}}, "ci first\n"},
                                        {{{10, 0}, {0, 0}}, nullptr},
                                        {{{20, 5}, {30, 0}}, "ci second\n"},
                                        {{{30, 0}, {40, 0}}, nullptr}};
  EXPECT_EQ(join_pieces(joined(true, false, false, MarkerMode::on), selection).text,
            "pl\n0 0 10 0\n#\nrecord ci first\nrecord ci second\npl\n30 0 40 0\n");
  EXPECT_EQ(join_pieces(joined(true, true, false, MarkerMode::on),
                        {{{{0, 0}, {10, 0}}, nullptr},
                         {{{10, 0}, {20, 0}}, "ci a\n"},
                         {{{50, 0}, {60, 0}}, nullptr},
                         {{{60, 0}, {70, 0}}, "ci b\n"},
                         {{{70, 0}, {80, 0}}, nullptr}})
                .text,
            "pl\n0 0 10 0\n#\nrecord ci a\npl\n50 0 60 0\n#\nrecord ci b\npl\n70 0 80 0\n");
}

// As many pieces as the line limit allows, half of them arcs with records
// of a whole piece each: the arcs' texts and tables fit the routing
// memory beside the route's, and every arc is written once.
TEST(RouteChain, TheLargestSelectionsWithArcsFitTheRoutingMemory) {
  test_support::RoutingMemory m;
  struct Count : SegmentSink {
    int segments = 0, arcs = 0;
    void segment(const Segment&) override { ++segments; }
    void polyline_start() override {}
    void polyline_end() override {}
    void record(std::string_view text) override { arcs += text.size() == text::kPieceMax; }
  } out;
  RouteChain chain(out, joined(true, false, false), m.arena);
  const std::string text = "ci" + std::string(text::kPieceMax - 3, ' ') + "\n";
  for (int i = 0; i < int(kLineLimit); ++i) {
    // Each segment with an arc from its end.
    const int k = i / 2;
    const Point a{double(k % 250) * 4, double(k / 250) * 4}, b{a.x + 1, a.y + 1};
    if (i % 2)
      chain.add_arc(i, ArcEnds{b, Point{a.x + 2, a.y}}, text, kNoPolylineBlock);
    else
      ASSERT_TRUE(chain.add(Segment{a, b}, kNoPolylineBlock));
  }
  chain.finish();
  EXPECT_EQ(out.arcs, int(kLineLimit) / 2);
  EXPECT_EQ(out.segments, int(kLineLimit) / 2 + chain.bridges());
  EXPECT_LE(m.arena.high_water(), routing_arena().size());
}

}  // namespace

namespace {

// Inside a polyline block an arc that ends where the block's last segment
// ends is walked from its end, so that the block stays one run, in its
// order or all turned.
TEST(RouteChain, AnArcInAPolylineBlockKeepsTheBlockWhole) {
  for (bool arc_turned : {false, true}) {
    SCOPED_TRACE(arc_turned);
    test_support::RoutingMemory m;
    CollectedRecords out;
    RouteChain chain(out, joined(true, false, false), m.arena);
    chain.add(Segment{{50, 50}, {40, 40}}, kNoPolylineBlock);
    chain.add(Segment{{0, 0}, {10, 0}}, 0);
    const ArcEnds ends = arc_turned ? ArcEnds{{10, 10}, {10, 0}} : ArcEnds{{10, 0}, {10, 10}};
    chain.add_arc(2, ends, "ci block\n", 0);
    chain.add(Segment{{10, 10}, {0, 10}}, 0);
    // A branch at the block's inner point, where a broken block would fork.
    chain.add(Segment{{10, 0}, {20, -10}}, kNoPolylineBlock);
    chain.finish();
    const std::string& t = out.text();
    const std::size_t first = t.find("0 0 10 0\n"), arc = t.find("record ci block\n"),
                      last = t.find("10 10 0 10\n");
    const std::size_t first_turned = t.find("10 0 0 0\n"), last_turned = t.find("0 10 10 10\n");
    // The block's three in a row, one way or the other.
    const bool ahead = first != std::string::npos && last != std::string::npos &&
                       first < arc && arc < last;
    const bool turned = first_turned != std::string::npos && last_turned != std::string::npos &&
                        last_turned < arc && arc < first_turned;
    EXPECT_TRUE(ahead || turned) << t;
  }
}

}  // namespace
