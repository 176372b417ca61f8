// What the unit tests share: scratch files, bytes written and read back,
// segment records as the C library writes them, and bit-exact comparison
// of doubles and segments (a sign of zero or a NaN must come through
// exactly as it went in).
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/segment.h"
#include "output/output.h"
#include "output/segment_sink.h"
#include "route/arena.h"
#include "route/point_groups.h"
#include "route/tour_cycle.h"
#include "route/trails.h"

namespace test_support {

// A file in the tests' temporary folder, named after the process, the
// running test and `tag`, so that test programs run at the same time do
// not share it; removed when this goes.
class ScratchFile {
 public:
  explicit ScratchFile(const char* tag = "file")
      : path_(::testing::TempDir() + "segchain_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + tag) {}
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const char* c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

inline void write_bytes(const char* path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs each test of a fixture in an empty folder of its own, as the
// current folder; the folder and all it holds go when the test ends.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/segchain-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    home_ = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::fchdir(home_), 0);
    ::close(home_);
    ::nftw(
        folder_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
  }
  // The folder's path.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  int home_ = -1;
};

// `text` converted by the C library's iconv from one code set to another
// ("UTF-8", "CP932", "UTF-16LE", ...); "(no conversion)" where iconv
// refuses some of it, as it refuses a code that the code set leaves
// unassigned.
inline std::string converted(const std::string& text, const char* from, const char* to) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no conversion)";
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* put = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = ::iconv(cd, &in, &in_left, &put, &out_left);
  ::iconv_close(cd);
  if (done == std::size_t(-1) || in_left != 0) return "(no conversion)";
  out.resize(out.size() - out_left);
  return out;
}

// A name or an argument written in UTF-8, as the bytes of code page 932
// that the host's platform gives the program on a Japanese Windows.
inline std::string cp932(const std::string& utf8) { return converted(utf8, "UTF-8", "CP932"); }

// Opens `out` on a scratch file, lets `body` write through it, and returns
// the bytes of the file.
template <typename Body>
std::string written_by(Output& out, Body body) {
  ScratchFile file("output");
  EXPECT_TRUE(out.open(file.c_str()));
  body();
  EXPECT_TRUE(out.close(false));
  return read_bytes(file.c_str());
}

// A segment record as the work file holds it, made with the C library.
inline std::string c_library_segment_record(const Segment& s) {
  char buf[1400];
  std::snprintf(buf, sizeof buf, " %.12f %.12f %.12f %.12f \r\n", s.start.x, s.start.y, s.end.x,
                s.end.y);
  return buf;
}

inline double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool same_bits(const Segment& a, const Segment& b) {
  return same_bits(a.start.x, b.start.x) && same_bits(a.start.y, b.start.y) &&
         same_bits(a.end.x, b.end.x) && same_bits(a.end.y, b.end.y);
}

inline std::string show(const Segment& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "(%g, %g) to (%g, %g)", s.start.x, s.start.y, s.end.x, s.end.y);
  return buf;
}

// What a chain writes through its sink, in order: segment records and the
// lines that open ("pl") and close ("#") a polyline block. As text, each
// number in the shortest form that reads back as the same double.
class CollectedRecords : public SegmentSink {
 public:
  void segment(const Segment& s) override { text_ += shown(s); }
  void polyline_start() override { text_ += "pl\n"; }
  void polyline_end() override { text_ += "#\n"; }
  // A record as read (an arc in the chain), marked so that it cannot be
  // taken for a segment.
  void record(std::string_view text) override {
    text_ += "record ";
    text_ += text;
    if (text.empty() || text.back() != '\n') text_ += "\n";
  }
  const std::string& text() const { return text_; }

  // The text of the given segments, as `text()` shows them.
  static std::string of(const std::vector<Segment>& segments) {
    std::string t;
    for (const Segment& s : segments) t += shown(s);
    return t;
  }

 private:
  static std::string shown(const Segment& s) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g %.17g\n", s.start.x, s.start.y, s.end.x,
                  s.end.y);
    return buf;
  }
  std::string text_;
};

// Room for the routing modes' tables, from the heap (a test may): as large
// as a run's unless asked otherwise.
struct RoutingMemory {
  explicit RoutingMemory(std::size_t bytes = routing_arena().size())
      : block(bytes / sizeof(std::max_align_t)) {}
  std::vector<std::max_align_t> block;
  Arena arena{block.data(), block.size() * sizeof(std::max_align_t)};
};

// Pieces for the tour: `n` segments apart from each other (each a trail),
// and `outlines` closed outlines of three to six sides (closed trails, which
// the route may enter at any corner), placed at random from `seed`.
struct RoutePieces {
  RoutingMemory memory;
  PointGroups groups;
  std::vector<KeptSegment> kept;
  // Room for 4096 points, or for as many as the pieces have.
  RoutePieces(int n, int outlines, unsigned seed)
      : groups(memory.arena, std::max(4096, 2 * n + 6 * outlines), 0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, 1000), step(-40, 40);
    for (int i = 0; i < n; ++i) {
      const Point a{at(rng), at(rng)};
      add(a, Point{a.x + step(rng), a.y + step(rng)});
    }
    std::mt19937 outline_rng(seed * 7919u);
    std::uniform_real_distribution<double> size(5, 60);
    for (int i = 0; i < outlines; ++i) {
      const Point c{at(outline_rng), at(outline_rng)};
      const double r = size(outline_rng);
      const int sides = 3 + i % 4;
      std::vector<Point> corners;
      for (int k = 0; k < sides; ++k) {
        const double a = 6.283185307179586 * k / sides;
        corners.push_back(Point{c.x + r * std::cos(a), c.y + r * std::sin(a)});
      }
      for (int k = 0; k < sides; ++k)
        add(corners[std::size_t(k)], corners[std::size_t((k + 1) % sides)]);
    }
  }
  // A loose segment from a to b.
  void add(Point a, Point b) {
    int s, e;
    ASSERT_TRUE(groups.group_ends(a, b, &s, &e));
    kept.push_back(KeptSegment{s, e, KeptSegment::kLoose});
  }
  double between(int g, int h) const {
    return std::sqrt(squared_distance(groups.point(g), groups.point(h)));
  }
};

// The pieces of RoutePieces as trails, and the tour's cycle of them with
// its places not yet laid out (a test lays them out with put()); the
// cycle's two-level list cut into segments `segment_length` places long
// (0: as the program chooses).
struct RouteCycle {
  RoutePieces pieces;
  Trails trails;
  std::vector<int> order, rotation;
  PieceCycle cycle;
  RouteCycle(int count, int outlines, bool closed, unsigned seed, int segment_length)
      : pieces(count, outlines, seed),
        trails(pieces.memory.arena, pieces.kept.data(), int(pieces.kept.size()), pieces.groups),
        order(std::size_t(2 * (trails.trail_count() + 1))),
        rotation(std::size_t(trails.trail_count() + 1)),
        cycle(pieces.memory.arena, trails, pieces.groups, closed, order.data(), rotation.data(),
              segment_length) {}
};

}  // namespace test_support
