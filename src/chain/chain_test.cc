/*
 * Feeds segments one at a time to a chain and compares the text it writes with records made by a
 * separate formatter. A table covers a single step, taken by the second segment or by a later one,
 * and checks the output, the segment kept as last and the growth of the record count. Further
 * tests cover the held first segment, the marker modes, a segment left out and the finish. Each
 * case builds its own output and chain, so no chain state passes from one to the next.
 */
#include "chain/chain.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::c_library_segment_record;
using test_support::same_bits;
using test_support::show;
using test_support::written_by;

// Infinity minus infinity is NaN, so two points with the same infinite x have an undefined
// distance. The cases use this to make each comparison of distances false.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Leaves the other options at their defaults, so that a case varies the marker mode alone.
Options with_marker(MarkerMode mode) {
  Options o;
  o.marker_mode = mode;
  return o;
}

// Holds segment records only; a caller that expects the marker line puts it in front. An empty
// list gives an empty string, which stands for nothing written.
std::string records(const std::vector<Segment>& segments) {
  std::string out;
  for (const Segment& s : segments) out += c_library_segment_record(s);
  return out;
}

// The first segment has to wait, because the second one decides whether it is written turned.
// Until then the record count stays 0, though last() already gives the segment as it was read.
TEST(Chain, FirstSegmentIsHeldUnwritten) {
  Output out;
  Chain chain(out, with_marker(MarkerMode::on));
  const Segment s{1, 2, 3, 4};
  EXPECT_EQ(written_by(out, [&] { chain.add(s, false); }), "");
  EXPECT_TRUE(same_bits(chain.last(), s)) << show(chain.last());
  EXPECT_EQ(chain.records_written(), 0);
}

// One segment handed to the chain, either as the second segment (the chain
// starts with it) or later (the chain is under way, its last segment
// `last`).
struct OneSegmentCase {
  // Shown with a failure, to tell which row it came from.
  const char* what;
  // False makes `last` the held first segment; true puts a lead-in before it, so that both are
  // already written when `incoming` arrives.
  bool under_way;
  // Applies to `incoming` alone; the segments before it are added as standing outside a block.
  bool in_polyline_block;
  MarkerMode marker_mode;
  Segment last;
  Segment incoming;
  bool marker;                  // "pl" line written before the segments
  // The records caused by adding `incoming`, bridges included. At the start the first segment is
  // among them, unless the incoming one is left out. The size is also the expected growth of the
  // record count.
  std::vector<Segment> written;
  // Where `incoming` is left out, this equals `last`.
  Segment last_after;
};

const Segment kPath1{0, 0, 10, 0};
const Segment kPath2{10, 0, 10, 10};  // continues kPath1

constexpr MarkerMode kOff = MarkerMode::off;
constexpr MarkerMode kOn = MarkerMode::on;

// Built once, on the first call. The tie rows use coordinates whose squared distances are exactly
// equal, so that only the order of the pairs can decide. With {10, 0, 20, 0} and {5, 0, 25, 0},
// start to start and end to end both give 25, the other two pairs 225. Start to start wins: the
// first segment comes out as {20, 0, 10, 0}, then the bridge {10, 0, 5, 0}, then the second
// segment as read.
const std::vector<OneSegmentCase>& one_segment_cases() {
  static const std::vector<OneSegmentCase> cases = {
      // The chain starts: segments that touch are written as they meet.
      {"start: continues", false, false, kOn, kPath1, kPath2,
       true, {kPath1, kPath2}, kPath2},
      {"start: continues with the incoming segment turned", false, false, kOff,
       kPath1, {20, 5, 10, 0},
       false, {kPath1, {10, 0, 20, 5}}, {10, 0, 20, 5}},
      {"start: starts meet, the first segment comes out turned", false, false, kOn,
       kPath1, {0, 10, 0, 0},
       true, {{10, 0, 0, 0}, {0, 0, 0, 10}}, {0, 0, 0, 10}},
      {"start: opposite direction is a continuation", false, false, kOff,
       kPath1, {10, 0, 0, 0},
       false, {kPath1, {10, 0, 0, 0}}, {10, 0, 0, 0}},
      // The chain starts inside a polyline block: the incoming segment
      // keeps its direction, the first is turned where its start is as
      // near as its end or nearer.
      {"start, block: start as near as end (tie)", false, true, kOn,
       kPath1, {5, 5, 5, 9},
       true, {{10, 0, 0, 0}, {0, 0, 5, 5}, {5, 5, 5, 9}}, {5, 5, 5, 9}},
      {"start, block: duplicate", false, true, kOff, kPath1, kPath1,
       false, {{10, 0, 0, 0}, {0, 0, 0, 0}, kPath1}, kPath1},
      {"start, block: incoming keeps its direction", false, true, kOn,
       kPath1, {20, 0, 12, 0},
       true, {kPath1, {10, 0, 20, 0}, {20, 0, 12, 0}}, {20, 0, 12, 0}},
      {"start, block: undefined distances join end to start", false, true, kOff,
       {kInf, 0, kInf, 5}, {kInf, 1, kInf, 7},
       false, {{kInf, 0, kInf, 5}, {kInf, 5, kInf, 1}, {kInf, 1, kInf, 7}},
       {kInf, 1, kInf, 7}},
      // The chain starts outside a block: the nearest pair of ends, equal
      // distances decided start-start, start-end, end-start, end-end.
      {"start: starts nearest", false, false, kOn, {10, 0, 20, 0}, {8, 0, 0, 0},
       true, {{20, 0, 10, 0}, {10, 0, 8, 0}, {8, 0, 0, 0}}, {8, 0, 0, 0}},
      {"start: duplicate", false, false, kOff, kPath1, kPath1,
       false, {{10, 0, 0, 0}, {0, 0, 0, 0}, kPath1}, kPath1},
      {"start: start-start before end-end on a tie", false, false, kOff,
       {10, 0, 20, 0}, {5, 0, 25, 0},
       false, {{20, 0, 10, 0}, {10, 0, 5, 0}, {5, 0, 25, 0}}, {5, 0, 25, 0}},
      {"start: start-start before start-end on a tie", false, false, kOff,
       {10, 0, 20, 0}, {7, 4, 7, -4},
       false, {{20, 0, 10, 0}, {10, 0, 7, 4}, {7, 4, 7, -4}}, {7, 4, 7, -4}},
      {"start: infinite but defined distances", false, false, kOff,
       {kInf, 0, kInf, 5}, {0, 0, 10, 0},
       false, {{kInf, 5, kInf, 0}, {kInf, 0, 0, 0}, {0, 0, 10, 0}},
       {0, 0, 10, 0}},
      {"start: start of first nearest the end of second", false, false, kOn,
       {10, 0, 20, 0}, {0, 0, 8, 0},
       true, {{20, 0, 10, 0}, {10, 0, 8, 0}, {8, 0, 0, 0}}, {8, 0, 0, 0}},
      {"start: start-end before end-start on a tie", false, false, kOff,
       {10, 0, 20, 0}, {25, 0, 5, 0},
       false, {{20, 0, 10, 0}, {10, 0, 5, 0}, {5, 0, 25, 0}}, {5, 0, 25, 0}},
      {"start: end of first nearest the start of second", false, false, kOn,
       kPath1, {12, 0, 20, 0},
       true, {kPath1, {10, 0, 12, 0}, {12, 0, 20, 0}}, {12, 0, 20, 0}},
      {"start: end-start before end-end on a tie", false, false, kOff,
       kPath1, {13, 4, 13, -4},
       false, {kPath1, {10, 0, 13, 4}, {13, 4, 13, -4}}, {13, 4, 13, -4}},
      {"start: ends nearest", false, false, kOff, {10, 0, 20, 0}, {30, 0, 22, 0},
       false, {{10, 0, 20, 0}, {20, 0, 22, 0}, {22, 0, 30, 0}},
       {22, 0, 30, 0}},
      {"start: undefined distances outside a block write nothing", false, false,
       kOn, {kInf, 0, kInf, 5}, {kInf, 1, kInf, 7},
       false, {}, {kInf, 0, kInf, 5}},
      {"start: duplicate with undefined distances", false, false, kOff,
       {kInf, 0, kInf, 5}, {kInf, 0, kInf, 5},
       false, {}, {kInf, 0, kInf, 5}},

      // The chain is under way: never a marker line.
      {"under way: continues", true, false, kOn, kPath2, {10, 10, 0, 10},
       false, {{10, 10, 0, 10}}, {10, 10, 0, 10}},
      {"under way: continues with the incoming segment turned", true, true, kOn,
       kPath2, {0, 10, 10, 10},
       false, {{10, 10, 0, 10}}, {10, 10, 0, 10}},
      {"under way: end strictly nearer", true, false, kOn, kPath2, {20, 10, 12, 10},
       false, {{10, 10, 12, 10}, {12, 10, 20, 10}}, {12, 10, 20, 10}},
      {"under way, block: incoming keeps its direction", true, true, kOff,
       kPath2, {20, 10, 12, 10},
       false, {{10, 10, 20, 10}, {20, 10, 12, 10}}, {20, 10, 12, 10}},
      {"under way: equal distances keep the direction", true, false, kOff,
       {0, 0, 0, 5}, {-3, 9, 3, 9},
       false, {{0, 5, -3, 9}, {-3, 9, 3, 9}}, {-3, 9, 3, 9}},
      {"under way: duplicate", true, false, kOff, kPath2, kPath2,
       false, {{10, 10, 10, 10}, {10, 10, 10, 0}}, {10, 10, 10, 0}},
      {"under way, block: duplicate", true, true, kOff, kPath2, kPath2,
       false, {{10, 10, 10, 0}, kPath2}, kPath2},
      {"under way: start meets start, zero-length bridge there", true, false, kOff,
       kPath2, {10, 0, 20, 0},
       false, {{10, 0, 10, 0}, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"under way: end meets start of the last, zero-length bridge there", true, false,
       kOff, kPath2, {20, 0, 10, 0},
       false, {{10, 0, 10, 0}, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"under way: undefined distances keep the direction", true, false, kOff,
       {0, 5, kInf, 5}, {kInf, 9, kInf, 1},
       false, {{kInf, 5, kInf, 9}, {kInf, 9, kInf, 1}}, {kInf, 9, kInf, 1}},
  };
  return cases;
}

TEST(Chain, OneSegmentAtTheStartOrUnderWay) {
  for (const OneSegmentCase& c : one_segment_cases()) {
    SCOPED_TRACE(c.what);
    Output out;
    Chain chain(out, with_marker(c.marker_mode));
    // Under way, a segment leading to `last` has started the chain.
    const Segment lead_in{{c.last.start.x - 1, c.last.start.y}, c.last.start};
    std::string want;
    // The marker line belongs to the start of the chain, which the lead-in has already caused
    // here. A `last` of {10, 0, 10, 10} gets the lead-in {9, 0, 10, 0} and continues it with no
    // bridge between them.
    if (c.under_way) want = std::string(c.marker_mode == kOn ? "pl\r\n" : "") + records({lead_in, c.last});
    int records_before = 0;
    const std::string got = written_by(out, [&] {
      if (c.under_way) chain.add(lead_in, false);
      chain.add(c.last, false);
      // Read just before the step, so that the difference below counts the records of this step
      // alone.
      records_before = chain.records_written();
      chain.add(c.incoming, c.in_polyline_block);
    });
    // Set only in rows where the chain starts at this step; under way, the text above already has
    // the line.
    if (c.marker) want += "pl\r\n";
    want += records(c.written);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(same_bits(chain.last(), c.last_after))
        << "last is " << show(chain.last()) << ", expected " << show(c.last_after);
    // The marker line is not a record: a start with a bridge counts 3, with or without it.
    EXPECT_EQ(chain.records_written() - records_before, int(c.written.size()));
  }
}

// The negative mode is expected to write no marker line, just like off. The third segment shows
// that the line is not repeated once the chain is under way.
TEST(Chain, MarkerOnlyInMarkerModeOn) {
  for (MarkerMode mode : {MarkerMode::negative, MarkerMode::off, MarkerMode::on}) {
    SCOPED_TRACE(int(mode));
    Output out;
    Chain chain(out, with_marker(mode));
    const std::string got = written_by(out, [&] {
      chain.add(kPath1, false);
      chain.add(kPath2, false);
      chain.add({10, 10, 0, 10}, false);
    });
    EXPECT_EQ(got, std::string(mode == MarkerMode::on ? "pl\r\n" : "") +
                       records({kPath1, kPath2, {10, 10, 0, 10}}));
  }
}

// A segment left out must not disturb the held one, or the next segment would be matched against
// the wrong ends.
TEST(Chain, SegmentLeftOutIsFollowedByOnePairedWithTheFirstAgain) {
  Output out;
  Chain chain(out, Options{});
  const Segment first{kInf, 0, kInf, 5};
  const std::string got = written_by(out, [&] {
    chain.add(first, false);
    // Both segments have infinite x at each end, so all four distances are NaN and none counts as
    // least.
    chain.add({kInf, 1, kInf, 7}, false);  // no nearest pair: left out
    // Infinities of the same sign compare equal, so the ends meet exactly and no distance is
    // needed.
    chain.add({kInf, 5, 0, 5}, false);     // continues the first
  });
  EXPECT_EQ(got, records({first, {kInf, 5, 0, 5}}));
  // The segment left out adds neither a record nor a bridge.
  EXPECT_EQ(chain.records_written(), 2);
}

// After the last segment, a first segment still held unwritten is written
// as it was read, behind the marker line in marker mode on; otherwise
// nothing is pending.
TEST(Chain, FinishWritesAHeldFirstSegment) {
  const Segment held{3, 4, -5, 6.5};
  const Segment left_out{kInf, 1, kInf, 7};  // undefined distances to `held`
  struct Case {
    const char* what;
    // Added in this order, all outside a polyline block.
    std::vector<Segment> added;
    MarkerMode marker_mode;
    std::string want;
  };
  // Shares its infinite x with `left_out`, so no pair of their ends is nearest and the first
  // segment is still held at the finish.
  const Segment inf_held{kInf, 0, kInf, 5};
  // In the last row the second segment has already caused both records to be written, so finishing
  // must add nothing after them.
  const std::vector<Case> cases = {
      {"no segment at all", {}, kOn, ""},
      {"one segment", {held}, kOff, records({held})},
      {"one segment, marker mode on", {held}, kOn, "pl\r\n" + records({held})},
      {"later segments all left out", {inf_held, left_out, left_out}, MarkerMode::negative,
       records({inf_held})},
      {"chain under way", {kPath1, kPath2}, kOn, "pl\r\n" + records({kPath1, kPath2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Output out;
    Chain chain(out, with_marker(c.marker_mode));
    // The capture takes in finish() as well, since in the held cases that call is what writes the
    // record.
    const std::string got = written_by(out, [&] {
      for (const Segment& s : c.added) chain.add(s, false);
      chain.finish();
    });
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
