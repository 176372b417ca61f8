#include "chain/file_order_chain.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::CollectedRecords;
using test_support::same_bits;
using test_support::show;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

Options with_marker(MarkerMode mode) {
  Options o;
  o.marker_mode = mode;
  return o;
}

// Where the segment under test comes: as the second segment, which starts
// the chain, or later, when the chain is under way.
enum class When { chain_start, under_way };
// Whether it stands in a polyline block of the input.
enum class Where { loose, in_block };
constexpr int kBlock = 0;

int block_of(Where w) { return w == Where::in_block ? kBlock : kNoPolylineBlock; }

TEST(FileOrderChain, FirstSegmentIsHeldUnwritten) {
  CollectedRecords out;
  FileOrderChain chain(out, with_marker(MarkerMode::on));
  const Segment s{1, 2, 3, 4};
  EXPECT_TRUE(chain.add(s, kNoPolylineBlock));
  EXPECT_EQ(out.text(), "");
  EXPECT_TRUE(same_bits(chain.last(), s)) << show(chain.last());
  EXPECT_EQ(chain.records_written(), 0);
}

// One segment handed to the chain after `last`: at the chain start `last`
// is the held first segment; under way it is the last segment written.
struct OneSegmentCase {
  const char* what;
  When when;
  Where where;
  Segment last;
  Segment incoming;
  std::vector<Segment> written;  // for the incoming segment, in order
  Segment last_after;
};

const Segment kPath1{0, 0, 10, 0};
const Segment kPath2{10, 0, 10, 10};  // continues kPath1

constexpr When kStart = When::chain_start;
constexpr When kUnderWay = When::under_way;
constexpr Where kLoose = Where::loose;
constexpr Where kInBlock = Where::in_block;

const std::vector<OneSegmentCase>& one_segment_cases() {
  static const std::vector<OneSegmentCase> cases = {
      // The chain starts: segments that touch are written as they meet.
      {"continues", kStart, kLoose, kPath1, kPath2, {kPath1, kPath2}, kPath2},
      {"continues with the incoming segment turned", kStart, kLoose, kPath1, {20, 5, 10, 0},
       {kPath1, {10, 0, 20, 5}}, {10, 0, 20, 5}},
      {"starts meet, the first segment comes out turned", kStart, kLoose, kPath1,
       {0, 10, 0, 0}, {{10, 0, 0, 0}, {0, 0, 0, 10}}, {0, 0, 0, 10}},
      {"opposite direction is a continuation", kStart, kLoose, kPath1, {10, 0, 0, 0},
       {kPath1, {10, 0, 0, 0}}, {10, 0, 0, 0}},
      // The chain starts inside a polyline block: the incoming segment
      // keeps its direction, the first is turned where its start is as
      // near as its end or nearer.
      {"block: start as near as end (tie)", kStart, kInBlock, kPath1, {5, 5, 5, 9},
       {{10, 0, 0, 0}, {0, 0, 5, 5}, {5, 5, 5, 9}}, {5, 5, 5, 9}},
      {"block: duplicate, joined start to start with no bridge", kStart, kInBlock, kPath1,
       kPath1, {{10, 0, 0, 0}, kPath1}, kPath1},
      {"block: incoming keeps its direction", kStart, kInBlock, kPath1, {20, 0, 12, 0},
       {kPath1, {10, 0, 20, 0}, {20, 0, 12, 0}}, {20, 0, 12, 0}},
      {"block: undefined distances join end to start", kStart, kInBlock,
       {kInf, 0, kInf, 5}, {kInf, 1, kInf, 7},
       {{kInf, 0, kInf, 5}, {kInf, 5, kInf, 1}, {kInf, 1, kInf, 7}}, {kInf, 1, kInf, 7}},
      // The chain starts outside a block: the nearest pair of ends, equal
      // distances decided start-start, start-end, end-start, end-end.
      {"starts nearest", kStart, kLoose, {10, 0, 20, 0}, {8, 0, 0, 0},
       {{20, 0, 10, 0}, {10, 0, 8, 0}, {8, 0, 0, 0}}, {8, 0, 0, 0}},
      {"duplicate, joined start to start with no bridge", kStart, kLoose, kPath1, kPath1,
       {{10, 0, 0, 0}, kPath1}, kPath1},
      {"start-start before end-end on a tie", kStart, kLoose, {10, 0, 20, 0}, {5, 0, 25, 0},
       {{20, 0, 10, 0}, {10, 0, 5, 0}, {5, 0, 25, 0}}, {5, 0, 25, 0}},
      {"start-start before start-end on a tie", kStart, kLoose, {10, 0, 20, 0}, {7, 4, 7, -4},
       {{20, 0, 10, 0}, {10, 0, 7, 4}, {7, 4, 7, -4}}, {7, 4, 7, -4}},
      {"infinite but defined distances", kStart, kLoose, {kInf, 0, kInf, 5}, {0, 0, 10, 0},
       {{kInf, 5, kInf, 0}, {kInf, 0, 0, 0}, {0, 0, 10, 0}}, {0, 0, 10, 0}},
      {"start of first nearest the end of second", kStart, kLoose, {10, 0, 20, 0},
       {0, 0, 8, 0}, {{20, 0, 10, 0}, {10, 0, 8, 0}, {8, 0, 0, 0}}, {8, 0, 0, 0}},
      {"start-end before end-start on a tie", kStart, kLoose, {10, 0, 20, 0}, {25, 0, 5, 0},
       {{20, 0, 10, 0}, {10, 0, 5, 0}, {5, 0, 25, 0}}, {5, 0, 25, 0}},
      {"end of first nearest the start of second", kStart, kLoose, kPath1, {12, 0, 20, 0},
       {kPath1, {10, 0, 12, 0}, {12, 0, 20, 0}}, {12, 0, 20, 0}},
      {"end-start before end-end on a tie", kStart, kLoose, kPath1, {13, 4, 13, -4},
       {kPath1, {10, 0, 13, 4}, {13, 4, 13, -4}}, {13, 4, 13, -4}},
      {"ends nearest", kStart, kLoose, {10, 0, 20, 0}, {30, 0, 22, 0},
       {{10, 0, 20, 0}, {20, 0, 22, 0}, {22, 0, 30, 0}}, {22, 0, 30, 0}},
      // No bridge whose ends would be written alike: the second segment
      // starts where the first ends, as written ("-0.000000000000" here).
      {"ends written alike, no bridge", kStart, kLoose, kPath1, {10.0000000000001, 0, 20, 0},
       {kPath1, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"ends written alike, a negative zero", kStart, kLoose, {10, 0, -1e-13, 0},
       {1e-13, 0, 0, 9}, {{10, 0, -1e-13, 0}, {-1e-13, 0, 0, 9}}, {-1e-13, 0, 0, 9}},
      {"undefined distances outside a block write nothing", kStart, kLoose,
       {kInf, 0, kInf, 5}, {kInf, 1, kInf, 7}, {}, {kInf, 0, kInf, 5}},
      {"duplicate with undefined distances", kStart, kLoose, {kInf, 0, kInf, 5},
       {kInf, 0, kInf, 5}, {}, {kInf, 0, kInf, 5}},

      // The chain is under way.
      {"continues", kUnderWay, kLoose, kPath2, {10, 10, 0, 10}, {{10, 10, 0, 10}},
       {10, 10, 0, 10}},
      {"block: continues with the incoming segment turned", kUnderWay, kInBlock, kPath2,
       {0, 10, 10, 10}, {{10, 10, 0, 10}}, {10, 10, 0, 10}},
      {"end strictly nearer", kUnderWay, kLoose, kPath2, {20, 10, 12, 10},
       {{10, 10, 12, 10}, {12, 10, 20, 10}}, {12, 10, 20, 10}},
      {"block: incoming keeps its direction", kUnderWay, kInBlock, kPath2, {20, 10, 12, 10},
       {{10, 10, 20, 10}, {20, 10, 12, 10}}, {20, 10, 12, 10}},
      {"equal distances keep the direction", kUnderWay, kLoose, {0, 0, 0, 5}, {-3, 9, 3, 9},
       {{0, 5, -3, 9}, {-3, 9, 3, 9}}, {-3, 9, 3, 9}},
      // The same segment again leads on from the end of the chain, turned
      // back: no bridge, in a block or not.
      {"duplicate", kUnderWay, kLoose, kPath2, kPath2, {{10, 10, 10, 0}}, {10, 10, 10, 0}},
      {"block: duplicate", kUnderWay, kInBlock, kPath2, kPath2, {{10, 10, 10, 0}},
       {10, 10, 10, 0}},
      // A segment that touches only the start of the last one is a segment
      // apart: the bridge runs from the end of the chain.
      {"start meets the last one's start", kUnderWay, kLoose, kPath2, {10, 0, 20, 0},
       {{10, 10, 10, 0}, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"end meets the last one's start", kUnderWay, kLoose, kPath2, {20, 0, 10, 0},
       {{10, 10, 10, 0}, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"block: end meets the last one's start, bridge to its start", kUnderWay, kInBlock,
       kPath2, {20, 0, 10, 0}, {{10, 10, 20, 0}, {20, 0, 10, 0}}, {20, 0, 10, 0}},
      {"undefined distances keep the direction", kUnderWay, kLoose, {0, 5, kInf, 5},
       {kInf, 9, kInf, 1}, {{kInf, 5, kInf, 9}, {kInf, 9, kInf, 1}}, {kInf, 9, kInf, 1}},
      // No bridge whose ends would be written alike, those that are not
      // finite included; the segment starts where the chain ends.
      {"ends written alike, no bridge", kUnderWay, kLoose, kPath2, {20, 10, 10, 10.0000000000004},
       {{10, 10, 20, 10}}, {10, 10, 20, 10}},
      {"block: ends written alike, no bridge", kUnderWay, kInBlock, kPath2,
       {10.0000000000004, 10, 20, 10}, {{10, 10, 20, 10}}, {10, 10, 20, 10}},
      {"not a number to not a number, no bridge", kUnderWay, kLoose, {0, 5, kNan, 5},
       {kNan, 5, 3, 3}, {{kNan, 5, 3, 3}}, {kNan, 5, 3, 3}},
      {"not a number to one of the other sign, bridged", kUnderWay, kLoose, {0, 5, kNan, 5},
       {-kNan, 5, 3, 3}, {{kNan, 5, -kNan, 5}, {-kNan, 5, 3, 3}}, {-kNan, 5, 3, 3}},
  };
  return cases;
}

TEST(FileOrderChain, OneSegmentAtTheStartOrUnderWay) {
  for (const OneSegmentCase& c : one_segment_cases()) {
    SCOPED_TRACE(std::string(c.when == kStart ? "start: " : "under way: ") + c.what);
    CollectedRecords out;
    FileOrderChain chain(out, Options{});
    // Under way, a segment leading to `last` has started the chain.
    const Segment lead_in{{c.last.start.x - 1, c.last.start.y}, c.last.start};
    if (c.when == kUnderWay) chain.add(lead_in, kNoPolylineBlock);
    chain.add(c.last, kNoPolylineBlock);
    const std::string before = out.text();
    const int records_before = chain.records_written();
    chain.add(c.incoming, block_of(c.where));
    EXPECT_EQ(out.text().substr(before.size()), CollectedRecords::of(c.written));
    EXPECT_TRUE(same_bits(chain.last(), c.last_after))
        << "last is " << show(chain.last()) << ", expected " << show(c.last_after);
    EXPECT_EQ(chain.records_written() - records_before, int(c.written.size()));
  }
}

// Whatever the order of the segments, each record starts where the one
// before it ended, as the chain's records are written.
TEST(FileOrderChain, EveryRecordStartsWhereTheOneBeforeEnded) {
  const std::vector<std::vector<Segment>> selections = {
      {kPath1, kPath2, {10, 0, 20, 0}},
      {kPath1, kPath2, {20, 0, 10, 0}},
      {kPath1, kPath2, kPath2},
      {kPath1, kPath1},
      {kPath1, {0, 0, 0, 5}, {10, 0, 0, 0}, {3, 3, 4, 4}, {0, 5, 0, 0}},
  };
  for (const auto& selection : selections) {
    for (Where where : {kLoose, kInBlock}) {
      struct Check : SegmentSink {
        std::vector<Segment> got;
        void segment(const Segment& s) override { got.push_back(s); }
        void polyline_start() override {}
        void polyline_end() override {}
        void record(std::string_view) override { ADD_FAILURE() << "no arc in the order of the file"; }
      } out;
      FileOrderChain chain(out, Options{});
      for (const Segment& s : selection) chain.add(s, block_of(where));
      chain.finish();
      for (std::size_t k = 1; k < out.got.size(); ++k) {
        EXPECT_TRUE(same_point(out.got[k - 1].end, out.got[k].start))
            << CollectedRecords::of(selection) << "record " << k + 1;
        EXPECT_FALSE(same_point(out.got[k].start, out.got[k].end)) << "record " << k + 1;
      }
    }
  }
}

TEST(FileOrderChain, MarkerOnlyInMarkerModeOn) {
  for (MarkerMode mode : {MarkerMode::negative, MarkerMode::off, MarkerMode::on}) {
    SCOPED_TRACE(int(mode));
    CollectedRecords out;
    FileOrderChain chain(out, with_marker(mode));
    chain.add(kPath1, kNoPolylineBlock);
    chain.add(kPath2, kNoPolylineBlock);
    chain.add({10, 10, 0, 10}, kNoPolylineBlock);
    EXPECT_EQ(out.text(), std::string(mode == MarkerMode::on ? "pl\n" : "") +
                              CollectedRecords::of({kPath1, kPath2, {10, 10, 0, 10}}));
  }
}

TEST(FileOrderChain, SegmentLeftOutIsFollowedByOnePairedWithTheFirstAgain) {
  CollectedRecords out;
  FileOrderChain chain(out, Options{});
  const Segment first{kInf, 0, kInf, 5};
  chain.add(first, kNoPolylineBlock);
  chain.add({kInf, 1, kInf, 7}, kNoPolylineBlock);  // no nearest pair: left out
  chain.add({kInf, 5, 0, 5}, kNoPolylineBlock);     // continues the first
  EXPECT_EQ(out.text(), CollectedRecords::of({first, {kInf, 5, 0, 5}}));
  EXPECT_EQ(chain.records_written(), 2);
}

// After the last segment, a first segment still held unwritten is written
// as it was read, behind the marker line in marker mode on; with /k a
// bridging segment closes the chain where its ends differ.
TEST(FileOrderChain, FinishWritesWhatIsHeldAndClosesTheChain) {
  const Segment held{3, 4, -5, 6.5};
  const Segment left_out{kInf, 1, kInf, 7};  // undefined distances to `held`
  const Segment inf_held{kInf, 0, kInf, 5};
  enum Closing { open, closed };
  struct Case {
    const char* what;
    std::vector<Segment> added;
    MarkerMode marker_mode;
    Closing closing;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"no segment at all", {}, MarkerMode::on, closed, ""},
      {"one segment", {held}, MarkerMode::off, open, CollectedRecords::of({held})},
      {"one segment, marker mode on", {held}, MarkerMode::on, open,
       "pl\n" + CollectedRecords::of({held})},
      {"later segments all left out", {inf_held, left_out, left_out}, MarkerMode::negative,
       open, CollectedRecords::of({inf_held})},
      {"chain under way", {kPath1, kPath2}, MarkerMode::on, open,
       "pl\n" + CollectedRecords::of({kPath1, kPath2})},
      {"closed: a bridge from the end back to the start", {kPath1, kPath2}, MarkerMode::off,
       closed, CollectedRecords::of({kPath1, kPath2, {10, 10, 0, 0}})},
      {"closed: a lone segment stays open", {held}, MarkerMode::off, closed,
       CollectedRecords::of({held})},
      {"closed: a first segment whose later ones were all left out stays open",
       {inf_held, left_out}, MarkerMode::off, closed, CollectedRecords::of({inf_held})},
      {"closed: none where the ends are not finite but written alike",
       {{kNan, 1, 0, 0}, {0, 0, kNan, 1}}, MarkerMode::off, closed,
       CollectedRecords::of({{kNan, 1, 0, 0}, {0, 0, kNan, 1}})},
      {"closed: none where the chain ends where it began",
       {kPath1, kPath2, {10, 10, 0, 0}}, MarkerMode::off, closed,
       CollectedRecords::of({kPath1, kPath2, {10, 10, 0, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CollectedRecords out;
    Options options = with_marker(c.marker_mode);
    options.closed = c.closing == closed;
    FileOrderChain chain(out, options);
    for (const Segment& s : c.added) chain.add(s, kNoPolylineBlock);
    chain.finish();
    EXPECT_EQ(out.text(), c.want);
  }
}

// With a tolerance, an end within it of a point met before is written as
// that point, so the chain goes on without a bridge; a segment whose ends
// meet within it is dropped; points further apart are left as they are.
TEST(FileOrderChain, EndsWithinTheToleranceMeet) {
  alignas(64) static unsigned char block[1 << 20];
  Arena arena(block, sizeof block);
  PointGroups points(arena, 64, 0.001);
  CollectedRecords out;
  FileOrderChain chain(out, Options{}, &points);
  EXPECT_TRUE(chain.add({0, 0, 10, 0}, kNoPolylineBlock));
  EXPECT_TRUE(chain.add({10.0004, 0.0003, 10, 10}, kNoPolylineBlock));
  EXPECT_FALSE(chain.add({20, 20, 20.0005, 20}, kNoPolylineBlock));
  EXPECT_TRUE(chain.add({10.0011, 10, 30, 10}, kNoPolylineBlock));
  chain.finish();
  EXPECT_EQ(out.text(), CollectedRecords::of({{0, 0, 10, 0},
                                              {10, 0, 10, 10},
                                              {10, 10, 10.0011, 10},
                                              {10.0011, 10, 30, 10}}));
}

}  // namespace
