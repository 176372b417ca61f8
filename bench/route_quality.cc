// The bridging segments of a route against those of a long optimisation of
// the same pieces, and against those of the chain in the order of the file.
//
//   route_quality [--long KICKS] [--own KICKS] [--closed] FILE...
//   route_quality --curve KICKS,KICKS,... [--long KICKS] [--closed] FILE...
//
// Each exchange file is read as a run reads it, three times: joined in the
// order of the file, by route with the run's own effort, and by route with
// KICKS double bridges (default 20 per piece, at least 50 000 and at most
// 200 000), from
// three seeds other than the run's, the best of them; --own sets the run's
// own to compare efforts. For each
// a line gives the bridging segments, their total length (what the chain
// writes less the segments it was given) and the CPU time that finishing
// the chain took. The last line sums the files up: the route's length
// over the long optimisation's, and over the file order's, at their worst
// and in the middle.
//
// With --curve, the route's length against its effort instead: for each
// file and each count of double bridges (0: the first search alone; -1:
// the run's own effort), the length over the long optimisation's and the
// CPU time, a line each.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/options.h"
#include "chain/file_order_chain.h"
#include "chain/route_chain.h"
#include "output/output.h"
#include "platform/textfile.h"
#include "records/record_reader.h"
#include "route/arena.h"

namespace {

double length(const Segment& s) { return std::sqrt(squared_distance(s.start, s.end)); }

// Sums what the chain writes.
struct Lengths : SegmentSink {
  double written = 0;
  int records = 0;
  void segment(const Segment& s) override {
    written += length(s);
    ++records;
  }
  void polyline_start() override {}
  void polyline_end() override {}
  void record(std::string_view) override { ++records; }
};

// Hands each segment on, and sums those that the chain keeps.
struct Counted : Chain {
  Chain& inner;
  double kept = 0;
  int segments = 0;
  double seconds = 0;
  explicit Counted(Chain& c) : inner(c) {}
  bool add(const Segment& s, int block) override {
    if (!inner.add(s, block)) return false;
    kept += length(s);
    ++segments;
    return true;
  }
  void finish() override {
    const std::clock_t start = std::clock();
    inner.finish();
    seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  }
  int records_written() const override { return inner.records_written(); }
  bool takes_arcs() const override { return inner.takes_arcs(); }
  void add_arc(long record, const ArcEnds& ends, std::string_view text, int block) override {
    inner.add_arc(record, ends, text, block);
  }
  void take_pieces() override { inner.take_pieces(); }
  bool writes_record(long record) override { return inner.writes_record(record); }
};

struct Result {
  double bridges = 0;   // total length
  int records = 0;      // segment records written
  int segments = 0;     // segments kept
  double seconds = 0;   // finishing the chain
  bool read = false;
};

// Reads `file` into `chain` as a run does; the records other than segments
// go nowhere.
Result join(const char* file, Chain& chain, Lengths& out, const Options& options) {
  Output others;
  Result r;
  if (!others.create("/dev/null")) return r;
  Counted counted(chain);
  text::Reader input;
  RecordReader reader(input, counted, others, options);
  if (!reader.open(file)) return r;
  r.read = reader.read_all();
  reader.close();
  counted.finish();
  others.close(false);
  r.bridges = out.written - counted.kept;
  r.records = out.records;
  r.segments = counted.segments;
  r.seconds = counted.seconds;
  return r;
}

Result file_order(const char* file, const Options& options) {
  Lengths out;
  FileOrderChain chain(out, options);
  return join(file, chain, out, options);
}

Result route(const char* file, const Options& options, TourEffort effort) {
  Arena& arena = routing_arena();
  const std::size_t mark = arena.mark();
  Lengths out;
  Result r;
  {
    RouteChain chain(out, options, arena, effort);
    r = join(file, chain, out, options);
  }
  arena.release(mark);
  return r;
}

double at(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::size_t(share * double(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.route = true;
  int long_kicks = -1, own_kicks = -1;
  std::vector<int> curve;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--closed") == 0) {
      options.closed = true;
    } else if (std::strcmp(argv[first], "--long") == 0 && first + 1 < argc) {
      long_kicks = std::atoi(argv[++first]);
    } else if (std::strcmp(argv[first], "--own") == 0 && first + 1 < argc) {
      own_kicks = std::atoi(argv[++first]);
    } else if (std::strcmp(argv[first], "--curve") == 0 && first + 1 < argc) {
      for (const char* p = argv[++first]; *p != '\0';) {
        char* end;
        curve.push_back(int(std::strtol(p, &end, 10)));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      std::fprintf(stderr, "usage: route_quality [--long KICKS] [--own KICKS | --curve KICKS,...] "
                           "[--closed] FILE...\n");
      return 2;
    }
  }
  Options in_file_order = options;
  in_file_order.route = false;
  // The best of three long runs from other seeds.
  auto long_optimisation = [&](const char* file, int pieces) {
    const int kicks = long_kicks >= 0 ? long_kicks : std::max(50000, std::min(200000, 20 * pieces));
    Result l;
    for (uint64_t seed : {7u, 77u, 777u}) {
      const Result one = route(file, options, TourEffort{kicks, seed});
      if (!l.read || one.bridges < l.bridges) l = one;
    }
    return l;
  };

  if (!curve.empty()) {
    std::printf("file\tkicks\troute length\troute s\tlong length\troute/long\n");
    for (int i = first; i < argc; ++i) {
      const Result own = route(argv[i], options, TourEffort{});
      if (!own.read) {
        std::fprintf(stderr, "route_quality: cannot read %s\n", argv[i]);
        return 1;
      }
      const Result l = long_optimisation(argv[i], own.records - own.segments + 1);
      for (int kicks : curve) {
        const Result r = kicks < 0 ? own : route(argv[i], options, TourEffort{kicks});
        std::printf("%s\t%d\t%.3f\t%.4f\t%.3f\t%.4f\n", argv[i], kicks, r.bridges, r.seconds,
                    l.bridges, l.bridges > 0 ? r.bridges / l.bridges : 1.0);
      }
    }
    return 0;
  }

  std::printf("file\tsegments\tfile-order bridges\tfile-order length\troute bridges\t"
              "route length\troute s\tlong length\tlong s\troute/long\troute/file order\n");
  std::vector<double> over_long, over_file_order;
  for (int i = first; i < argc; ++i) {
    const char* file = argv[i];
    const Result f = file_order(file, in_file_order);
    const Result r = route(file, options, TourEffort{own_kicks});
    if (!f.read || !r.read) {
      std::fprintf(stderr, "route_quality: cannot read %s\n", file);
      return 1;
    }
    const Result l = long_optimisation(file, r.records - r.segments + 1);
    const double vs_long = l.bridges > 0 ? r.bridges / l.bridges : 1.0;
    const double vs_file = f.bridges > 0 ? r.bridges / f.bridges : 1.0;
    over_long.push_back(vs_long);
    over_file_order.push_back(vs_file);
    std::printf("%s\t%d\t%d\t%.3f\t%d\t%.3f\t%.4f\t%.3f\t%.3f\t%.4f\t%.4f\n", file, r.segments,
                f.records - f.segments, f.bridges, r.records - r.segments, r.bridges, r.seconds,
                l.bridges, l.seconds, vs_long, vs_file);
  }
  std::printf("files %zu; route/long: worst %.4f, median %.4f; route/file order: worst %.4f, "
              "median %.4f\n",
              over_long.size(), at(over_long, 1.0), at(over_long, 0.5), at(over_file_order, 1.0),
              at(over_file_order, 0.5));
  return 0;
}
