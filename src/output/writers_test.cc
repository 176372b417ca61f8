#include "output/writers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/textfile.h"

namespace {

std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Writes the segment records of `segments` one after another with Sen and
// returns the bytes of the work file.
std::string written(RunState& st, const std::vector<Segment>& segments) {
  static text::Writer w;
  const std::string path = ::testing::TempDir() + "writers_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  EXPECT_TRUE(text::open(w, path.c_str()));
  st.fpw = &w;
  for (const Segment& s : segments) Sen(st, s.x1, s.y1, s.x2, s.y2);
  EXPECT_TRUE(text::close(w, false));
  st.fpw = nullptr;
  std::string bytes = read_bytes(path);
  std::remove(path.c_str());
  return bytes;
}

// The same records, made with the C library.
std::string expected(const std::vector<Segment>& segments) {
  std::string out;
  for (const Segment& s : segments) {
    char buf[1400];
    std::snprintf(buf, sizeof buf, " %.12f %.12f %.12f %.12f \r\n", s.x1, s.y1, s.x2, s.y2);
    out += buf;
  }
  return out;
}

// The segment writer reuses the text of the last end point for a record
// that starts there; a start point that differs in any bit, the sign of a
// zero included, must be written anew.
TEST(Sen, RecordsThatStartWhereTheLastOneEnded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<Segment>> chains = {
      {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}},
      {{0, 0, -0.0, 5}, {0.0, 5, 8, 8}, {8, 8, -0.0, 5}},
      {{1, 2, 3, 4}, {3, 4.000000000000001, 5, 6}, {5, 6, 5, 6}},
      {{0, 0, nan, 1}, {nan, 1, 2, 2}, {2, 2, inf, -inf}, {inf, -inf, 0, 0}},
      {{1e300, -1e300, 0.1, 0.2}, {0.1, 0.2, 1e300, -1e300}, {1e300, -1e300, 7, 7}},
  };
  for (const std::vector<Segment>& chain : chains) {
    RunState st;
    EXPECT_EQ(written(st, chain), expected(chain));
  }
}

}  // namespace
