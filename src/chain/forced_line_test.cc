/*
 * Runs the chainer against a real work file and compares the bytes written, the segment left in
 * ln1 and the count in Ren_cnt. A test fills a RunState, capture() attaches a writer to it, and
 * hand_on() or FORCED_LINE_finish() produces the output, which is checked against text that
 * record() formats independently. The state outlives the capture, so it can be inspected
 * afterwards. Some tests feed segments from the first one on; others set ln1 and the counters
 * directly to reach one branch in a single call.
 */
#include "chain/forced_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/textfile.h"

namespace {

// Subtracting equal infinities gives NaN, and an ordered comparison with NaN is false. Segments
// lying at x = kInf thus reach the branches where no distance is the smallest.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares bit patterns, so 0 and -0 count as different, while infinities of the same sign match.
bool same_bits(const Segment& a, const Segment& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string show(const Segment& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "(%g, %g) to (%g, %g)", s.x1, s.y1, s.x2,
                s.y2);
  return buf;
}

// A segment record as the work file holds it, made with the C library.
std::string record(const Segment& s) {
  // Sized for the largest finite doubles: 309 digits before the point, a sign, the point and 12
  // decimals make 323 characters, so four values take 1292, plus spaces, line end and terminator.
  char buf[1400];
  std::snprintf(buf, sizeof buf, " %.12f %.12f %.12f %.12f \r\n", s.x1, s.y1,
                s.x2, s.y2);
  return buf;
}

std::string read_bytes(const std::string& path) {
  // Binary mode keeps carriage returns as they are in the file; the expected strings spell them
  // out.
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Opens a work file for `st`, lets `body` write into it, and returns the
// bytes written.
template <typename Body>
std::string capture(RunState& st, Body body) {
  // The writer is shared by all calls with the same body type, so a body must not start another
  // capture of its own kind.
  static text::Writer w;
  // The name depends on the test alone, so captures in a loop reuse one path; each removes its
  // file before the next opens it.
  const std::string path =
      ::testing::TempDir() + "forced_line_" +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  EXPECT_TRUE(text::open(w, path.c_str()));
  st.fpw = &w;
  body();
  // The file is read back after the close, so output the writer still holds is not missed.
  EXPECT_TRUE(text::close(w, false));
  st.fpw = nullptr;
  std::string bytes = read_bytes(path);
  std::remove(path.c_str());
  return bytes;
}

// Hands one segment record to the chainer as the dispatcher does.
void hand_on(RunState& st, const Segment& s) {
  st.ILINEx1 = s.x1;
  st.ILINEy1 = s.y1;
  st.ILINEx2 = s.x2;
  st.ILINEy2 = s.y2;
  // Counted before the call, because FORCED_LINE expects the count to include this segment: at 1
  // it holds the segment in ln1, from 2 on it pairs it with ln1.
  ++st.iLine_cnt;
  FORCED_LINE(st);
}

// The marker is on here, yet no "pl" line is expected: it is written when the chain starts, not
// while the first segment is held.
TEST(ForcedLine, FirstSegmentWritesTheCurrentAttributesOnly) {
  RunState st;
  st.iMode = 1;
  st.LAYER = 10;
  st.COLOR = 3;
  st.TYPE = 2;
  const Segment s{1, 2, 3, 4};
  const std::string out = capture(st, [&] { hand_on(st, s); });
  EXPECT_EQ(out, "lya \r\nlc3 \r\nlt2 \r\n");
  EXPECT_TRUE(same_bits(st.ln1, s)) << show(st.ln1);
  EXPECT_EQ(st.Ren_cnt, 0);
}

// One call of the chainer for the second or a later segment, with the
// chain's state set up directly: the previous segment in ln1, and Ren_cnt 0
// (the chain starts with this call) or above 0 (the chain is under way).
struct PairCase {
  const char* what;
  bool under_way;
  int iPL;
  int iMode;
  Segment prev;
  Segment incoming;
  bool marker;                  // "pl" line written before the segments
  // Bridging segments are included, so the size is also the expected rise of Ren_cnt.
  std::vector<Segment> written;
  // Holds the incoming segment in the direction it was written, or the unchanged previous one when
  // nothing was written.
  Segment ln1_after;
};

const Segment kPath1{0, 0, 10, 0};
const Segment kPath2{10, 0, 10, 10};  // continues kPath1

// Labels B1 to B8 name the branches of chain_start, A1 to A3 those of chain_on in order. The tie
// rows fix the order of the tests: for (10,0)-(20,0) and (5,0)-(25,0), start-start and end-end are
// both 25 squared, and B4 wins because it is tried first.
const std::vector<PairCase>& pair_cases() {
  static const std::vector<PairCase> cases = {
      // Chain start.
      {"B1: continues", false, 0, 1, kPath1, kPath2,
       true, {kPath1, kPath2}, kPath2},
      {"B1: continues with the incoming segment reversed", false, 0, 0,
       kPath1, {20, 5, 10, 0},
       false, {kPath1, {10, 0, 20, 5}}, {10, 0, 20, 5}},
      {"B1: turned, the first segment comes out reversed", false, 0, 1,
       kPath1, {0, 10, 0, 0},
       true, {{10, 0, 0, 0}, {0, 0, 0, 10}}, {0, 0, 0, 10}},
      {"B1: opposite direction is a continuation", false, 0, 0,
       kPath1, {10, 0, 0, 0},
       false, {kPath1, {10, 0, 0, 0}}, {10, 0, 0, 0}},
      {"B2: pl block, start as near as end (tie)", false, 1, 1,
       kPath1, {5, 5, 5, 9},
       true, {{10, 0, 0, 0}, {0, 0, 5, 5}, {5, 5, 5, 9}}, {5, 5, 5, 9}},
      {"B2: pl block, duplicate", false, 1, 0, kPath1, kPath1,
       false, {{10, 0, 0, 0}, {0, 0, 0, 0}, kPath1}, kPath1},
      {"B3: pl block, incoming keeps its direction", false, 1, 1,
       kPath1, {20, 0, 12, 0},
       true, {kPath1, {10, 0, 20, 0}, {20, 0, 12, 0}}, {20, 0, 12, 0}},
      {"B3: pl block, undefined distances", false, 1, 0,
       {kInf, 0, kInf, 5}, {kInf, 1, kInf, 7},
       false, {{kInf, 0, kInf, 5}, {kInf, 5, kInf, 1}, {kInf, 1, kInf, 7}},
       {kInf, 1, kInf, 7}},
      {"B4: starts nearest", false, 0, 1, {10, 0, 20, 0}, {8, 0, 0, 0},
       true, {{20, 0, 10, 0}, {10, 0, 8, 0}, {8, 0, 0, 0}}, {8, 0, 0, 0}},
      {"B4: duplicate", false, 0, 0, kPath1, kPath1,
       false, {{10, 0, 0, 0}, {0, 0, 0, 0}, kPath1}, kPath1},
      {"B4 before B7 on a tie", false, 0, 0, {10, 0, 20, 0}, {5, 0, 25, 0},
       false, {{20, 0, 10, 0}, {10, 0, 5, 0}, {5, 0, 25, 0}}, {5, 0, 25, 0}},
      {"B4 before B5 on a tie", false, 0, 0, {10, 0, 20, 0}, {7, 4, 7, -4},
       false, {{20, 0, 10, 0}, {10, 0, 7, 4}, {7, 4, 7, -4}}, {7, 4, 7, -4}},
      {"B4: infinite but defined distances", false, 0, 0,
       {kInf, 0, kInf, 5}, {0, 0, 10, 0},
       false, {{kInf, 5, kInf, 0}, {kInf, 0, 0, 0}, {0, 0, 10, 0}},
       {0, 0, 10, 0}},
      {"B5: start of first nearest the end of second", false, 0, 1,
       {10, 0, 20, 0}, {0, 0, 8, 0},
       true, {{20, 0, 10, 0}, {10, 0, 8, 0}, {8, 0, 0, 0}}, {8, 0, 0, 0}},
      {"B5 before B6 on a tie", false, 0, 0, {10, 0, 20, 0}, {25, 0, 5, 0},
       false, {{20, 0, 10, 0}, {10, 0, 5, 0}, {5, 0, 25, 0}}, {5, 0, 25, 0}},
      {"B6: end of first nearest the start of second", false, 0, 1,
       kPath1, {12, 0, 20, 0},
       true, {kPath1, {10, 0, 12, 0}, {12, 0, 20, 0}}, {12, 0, 20, 0}},
      {"B6 before B7 on a tie", false, 0, 0, kPath1, {13, 4, 13, -4},
       false, {kPath1, {10, 0, 13, 4}, {13, 4, 13, -4}}, {13, 4, 13, -4}},
      {"B7: ends nearest", false, 0, 0, {10, 0, 20, 0}, {30, 0, 22, 0},
       false, {{10, 0, 20, 0}, {20, 0, 22, 0}, {22, 0, 30, 0}},
       {22, 0, 30, 0}},
      {"B8: undefined distances outside a pl block write nothing", false, 0,
       1, {kInf, 0, kInf, 5}, {kInf, 1, kInf, 7},
       false, {}, {kInf, 0, kInf, 5}},
      {"B8: duplicate with undefined distances", false, 0, 0,
       {kInf, 0, kInf, 5}, {kInf, 0, kInf, 5},
       false, {}, {kInf, 0, kInf, 5}},

      // Chain under way: never a marker line.
      {"A1: continues", true, 0, 1, kPath2, {10, 10, 0, 10},
       false, {{10, 10, 0, 10}}, {10, 10, 0, 10}},
      {"A1: continues with the incoming segment reversed", true, 1, 1,
       kPath2, {0, 10, 10, 10},
       false, {{10, 10, 0, 10}}, {10, 10, 0, 10}},
      {"A2: end strictly nearer", true, 0, 1, kPath2, {20, 10, 12, 10},
       false, {{10, 10, 12, 10}, {12, 10, 20, 10}}, {12, 10, 20, 10}},
      {"A3: pl block, incoming keeps its direction", true, 1, 0,
       kPath2, {20, 10, 12, 10},
       false, {{10, 10, 20, 10}, {20, 10, 12, 10}}, {20, 10, 12, 10}},
      {"A3: equal distances keep the direction", true, 0, 0,
       {0, 0, 0, 5}, {-3, 9, 3, 9},
       false, {{0, 5, -3, 9}, {-3, 9, 3, 9}}, {-3, 9, 3, 9}},
      {"A2: duplicate", true, 0, 0, kPath2, kPath2,
       false, {{10, 10, 10, 10}, {10, 10, 10, 0}}, {10, 10, 10, 0}},
      {"A3: pl block, duplicate", true, 1, 0, kPath2, kPath2,
       false, {{10, 10, 10, 0}, kPath2}, kPath2},
      {"A3: turned, start meets start", true, 0, 0, kPath2, {10, 0, 20, 0},
       false, {{10, 0, 10, 0}, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"A3: turned, start meets end", true, 0, 0, kPath2, {20, 0, 10, 0},
       false, {{10, 0, 10, 0}, {10, 0, 20, 0}}, {10, 0, 20, 0}},
      {"A3: undefined distances keep the direction", true, 0, 0,
       {0, 5, kInf, 5}, {kInf, 9, kInf, 1},
       false, {{kInf, 5, kInf, 9}, {kInf, 9, kInf, 1}}, {kInf, 9, kInf, 1}},
  };
  return cases;
}

TEST(ForcedLine, OneCallPerTableRow) {
  for (const PairCase& c : pair_cases()) {
    SCOPED_TRACE(c.what);
    RunState st;
    st.iPL = c.iPL;
    st.iMode = c.iMode;
    st.ln1 = c.prev;
    // hand_on() adds one, giving 8 or 2. Both are past the first-segment branch, so no attribute
    // lines appear in the output.
    st.iLine_cnt = c.under_way ? 7 : 1;
    // Ren_cnt alone chooses between chain_on and chain_start; any nonzero value would do for a
    // chain under way.
    const int ren_before = c.under_way ? 6 : 0;
    st.Ren_cnt = ren_before;
    const std::string out = capture(st, [&] { hand_on(st, c.incoming); });

    std::string want = c.marker ? "pl\r\n" : "";
    for (const Segment& s : c.written) want += record(s);
    EXPECT_EQ(out, want);
    EXPECT_TRUE(same_bits(st.ln1, c.ln1_after))
        << "ln1 is " << show(st.ln1) << ", expected " << show(c.ln1_after);
    // The marker line is not a segment record and does not count.
    EXPECT_EQ(st.Ren_cnt - ren_before, int(c.written.size()));
  }
}

TEST(ForcedLine, MarkerOnlyInModeOne) {
  for (int mode : {-1, 0, 1}) {
    SCOPED_TRACE(mode);
    RunState st;
    st.iMode = mode;
    const std::string out = capture(st, [&] {
      hand_on(st, kPath1);
      hand_on(st, kPath2);
      hand_on(st, {10, 10, 0, 10});
    });
    const std::string chain =
        record(kPath1) + record(kPath2) + record({10, 10, 0, 10});
    // The attribute lines come from the first segment and the marker from the second, hence this
    // order; the third segment adds no second marker.
    EXPECT_EQ(out, "ly0 \r\nlc1 \r\nlt1 \r\n" +
                       std::string(mode == 1 ? "pl\r\n" : "") + chain);
  }
}

// A dropped segment leaves ln1 and Ren_cnt untouched, so the third one enters chain_start again
// with the first still held.
TEST(ForcedLine, SegmentAfterRowB8IsPairedWithTheFirstAgain) {
  RunState st;
  const Segment first{kInf, 0, kInf, 5};
  const std::string out = capture(st, [&] {
    hand_on(st, first);
    hand_on(st, {kInf, 1, kInf, 7});   // row B8: dropped
    hand_on(st, {kInf, 5, 0, 5});      // continues the first
  });
  EXPECT_EQ(out, "ly0 \r\nlc1 \r\nlt1 \r\n" + record(first) +
                     record({kInf, 5, 0, 5}));
  // The first and third segments; the dropped one is not counted.
  EXPECT_EQ(st.Ren_cnt, 2);
}

// After the pass, a first segment still held unwritten is written as it
// was read, behind the marker line in mode 1; otherwise nothing is pending.
TEST(ForcedLine, FinishWritesAHeldFirstSegment) {
  struct Case {
    const char* what;
    // Zero means nothing is held, whatever ln1 contains; with segments counted, Ren_cnt 0 means
    // the first is still unwritten.
    unsigned iLine_cnt;
    int Ren_cnt;
    int iMode;
    std::string want;
  };
  const Segment held{3, 4, -5, 6.5};
  const Case cases[] = {
      {"no segment at all", 0, 0, 1, ""},
      {"one segment", 1, 0, 0, record(held)},
      {"one segment, marker mode 1", 1, 0, 1, "pl\r\n" + record(held)},
      {"later segments all fell under B8", 4, 0, -1, record(held)},
      {"chain under way", 5, 4, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunState st;
    st.iLine_cnt = c.iLine_cnt;
    st.Ren_cnt = c.Ren_cnt;
    st.iMode = c.iMode;
    if (c.iLine_cnt > 0) st.ln1 = held;
    // The file is new, so the writer stands at a line start and no extra line end comes before the
    // record.
    EXPECT_EQ(capture(st, [&] { FORCED_LINE_finish(st); }), c.want);
  }
}

}  // namespace
