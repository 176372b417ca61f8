#include "output/output.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::c_library_segment_record;
using test_support::written_by;

// The segment writer reuses the text of the last end point for a record
// that starts there; a start point that differs in any bit, the sign of a
// zero included, must be written anew.
TEST(Output, SegmentRecordsThatStartWhereTheLastOneEnded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::vector<Segment>> chains = {
      {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}},
      {{0, 0, -0.0, 5}, {0.0, 5, 8, 8}, {8, 8, -0.0, 5}},
      {{1, 2, 3, 4}, {3, 4.000000000000001, 5, 6}, {5, 6, 5, 6}},
      {{0, 0, nan, 1}, {nan, 1, 2, 2}, {2, 2, inf, -inf}, {inf, -inf, 0, 0}},
      {{1e300, -1e300, 0.1, 0.2}, {0.1, 0.2, 1e300, -1e300}, {1e300, -1e300, 7, 7}},
  };
  // A long chain, its records across many blocks of the work file.
  std::vector<Segment> long_chain;
  Point at{0, 0};
  for (int i = 0; i < 6000; ++i) {
    const Point next{at.x + 0.001 * (i % 997), at.y - 1.5 * (i % 13)};
    long_chain.push_back({at, next});
    at = next;
  }
  chains.push_back(long_chain);
  for (const std::vector<Segment>& chain : chains) {
    Output out;
    std::string want;
    for (const Segment& s : chain) want += c_library_segment_record(s);
    EXPECT_EQ(written_by(out, [&] {
                for (const Segment& s : chain) out.segment(s);
              }),
              want);
  }
}

// Copied records between two segment records, enough to write out whole
// blocks of the work file: the second still starts with the first one's end.
TEST(Output, SegmentRecordsWithBlocksWrittenBetween) {
  const Segment first{1.25, 2.5, 3.75, 5.125}, second{3.75, 5.125, 7, 8};
  for (const std::size_t between : {std::size_t(100), std::size_t(70000), std::size_t(200000)}) {
    const std::string copied = std::string(between, 'c') + "\n";
    Output out;
    EXPECT_EQ(written_by(out, [&] {
                out.segment(first);
                out.put(copied);
                out.segment(second);
              }),
              c_library_segment_record(first) + std::string(between, 'c') + "\r\n" +
                  c_library_segment_record(second))
        << between << " bytes between";
  }
}

// The layer, line-colour and line-type records stand once ahead of the
// chain, with the attributes of the first call.
TEST(Output, AttributesAheadOfTheChainOnce) {
  Output out;
  const std::string got = written_by(out, [&] {
    out.attributes_ahead_of_chain({1, 10, 2, 3});
    out.put("ci copied between\n");
    out.attributes_ahead_of_chain({4, 5, 6, 7});
  });
  EXPECT_EQ(got, "lya \r\nlc3 \r\nlt2 \r\nci copied between\r\n");
}

// Before a record that is not chained, only the attributes that differ
// from those last written: none where they agree, where one is still the
// host's own, or where another record already brought them; the chain's
// records ahead count as written; the layer in hexadecimal, every record
// in the writers' format.
TEST(Output, AttributesBeforeARecordOnlyWhereTheyDiffer) {
  auto in_effect = [](int layer, int colour, int type, bool set = true) {
    AttributesInEffect a;
    a.values = Attributes{0, layer, type, colour};
    a.layer_set = a.line_colour_set = a.line_type_set = set;
    return a;
  };
  AttributesInEffect layer_only;
  layer_only.values.layer = 0x2b;
  layer_only.layer_set = true;
  Output out;
  const std::string got = written_by(out, [&] {
    out.attributes_before_record(AttributesInEffect{});  // the host's own: nothing
    out.put("tx own\n");
    out.attributes_before_record(layer_only);
    out.put("tx layer only\n");
    out.attributes_before_record(in_effect(0x2b, 5, 1));
    out.put("tx colour and type\n");
    out.attributes_before_record(in_effect(0x2b, 5, 1));
    out.put("tx same\n");
    out.attributes_ahead_of_chain({9, 2, 3, 4});
    out.put(" 0 0 1 0\n");
    out.attributes_before_record(in_effect(2, 4, 3));
    out.put("tx as the chain\n");
    out.attributes_before_record(in_effect(2, -1, 3));
    out.put("tx colour\n");
    out.attributes_before_record(in_effect(255, 7, 6, false));
    out.put("tx own after the chain\n");
  });
  EXPECT_EQ(got,
            "tx own\r\n"
            "ly2b \r\ntx layer only\r\n"
            "lc5 \r\nlt1 \r\ntx colour and type\r\n"
            "tx same\r\n"
            "ly2 \r\nlc4 \r\nlt3 \r\n 0 0 1 0\r\n"
            "tx as the chain\r\n"
            "lc-1 \r\ntx colour\r\n"
            "tx own after the chain\r\n");
}

// A last line without a line end: a segment record or the marker line
// after it starts a line of its own, the closing record and the trailer
// follow the text as it stands.
TEST(Output, ComposedRecordsAfterALineWithoutALineEnd) {
  const Segment s{1, 2, 3, 4};
  struct Case {
    const char* what;
    void (*write)(Output&, const Segment&);
    std::string want;
  };
  const Case cases[] = {
      {"segment", [](Output& o, const Segment& seg) { o.segment(seg); },
       "last\r\n" + c_library_segment_record(s)},
      {"marker line", [](Output& o, const Segment&) { o.polyline_start(); }, "last\r\npl\r\n"},
      {"closing record", [](Output& o, const Segment&) { o.closing_record(); }, "last#\r\n"},
      {"trailer", [](Output& o, const Segment&) { o.trailer({0x14, 0xff, 20, -1}); },
       "lastlg14\r\nlyff\r\nlt20\r\nlc-1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Output out;
    EXPECT_EQ(written_by(out, [&] {
                out.put("last");
                c.write(out, s);
              }),
              c.want);
  }
}

}  // namespace
