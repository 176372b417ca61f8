// Micro-benchmarks of the hot paths of a run, each beside the C library
// call that it replaces, on the same inputs:
//   reading a record piece   text::read_piece     vs fgets, and the floor
//                            (disk reads and a line-end search alone)
//   scanning a segment       scan::four_reals     vs sscanf "%lf %lf %lf %lf" and
//                            std::from_chars, on millimetres and on the long
//                            decimals of copies that were turned and moved
//   scanning an attribute    scan::hex / dec      vs sscanf "%x" / "%d"
//   formatting a segment     format::fixed x 4    vs snprintf " %.12f ... \n" and
//                            std::to_chars
//   writing a segment        Output::segment      vs fprintf to a FILE
//   adding to the chain      Chain::add           vs the same records by fprintf
// Output goes to /dev/null; the record file is made once in the temporary
// directory. Each benchmark counts items (records or calls) per second.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/number_format.h"
#include "chain/file_order_chain.h"
#include "output/output.h"
#include "platform/textfile.h"
#include "records/number_scan.h"

namespace {

constexpr const char* kSegmentFormat = " %.12f %.12f %.12f %.12f \n";

// A coordinate in millimetres with up to three decimals, as a drawing has.
std::string millimetres(std::mt19937_64& rng, double* value) {
  static const long kScale[] = {1, 10, 100, 1000};
  const int decimals = int(rng() % 4);
  const long scale = kScale[decimals];
  const long k = long(rng() % uint64_t(10000 * scale));  // up to 10 m
  char text[32];
  if (decimals == 0)
    std::snprintf(text, sizeof text, "%ld", k);
  else
    std::snprintf(text, sizeof text, "%ld.%0*ld", k / scale, decimals, k % scale);
  *value = std::strtod(text, nullptr);
  return text;
}

// Segments of a drawing: polylines, each segment starting where the last
// ended, mixed with loose segments; both as record text and as values.
struct Drawing {
  std::vector<std::string> records;  // " x1 y1 x2 y2\n"
  std::vector<Segment> segments;
};

const Drawing& drawing() {
  static const Drawing d = [] {
    Drawing out;
    std::mt19937_64 rng(2026);
    std::string px, py;
    double vx = 0, vy = 0;
    int run = 0;
    for (int i = 0; i < 4096; ++i) {
      if (run == 0) {
        px = millimetres(rng, &vx);
        py = millimetres(rng, &vy);
        run = int(rng() % 8) + 1;  // a polyline of up to 8 segments, or loose
      }
      double nx, ny;
      const std::string qx = millimetres(rng, &nx), qy = millimetres(rng, &ny);
      out.records.push_back(" " + px + " " + py + " " + qx + " " + qy + "\n");
      out.segments.push_back(Segment{{vx, vy}, {nx, ny}});
      px = qx, py = qy, vx = nx, vy = ny;
      --run;
    }
    return out;
  }();
  return d;
}

// The segment records of a copy of drawing() turned by 30 degrees and
// moved, each coordinate a double's shortest text: 16 or 17 digits as a
// rule, as such copies give them.
const std::vector<std::string>& long_decimal_records() {
  static const std::vector<std::string> records = [] {
    std::vector<std::string> out;
    const double turn = std::cos(std::acos(-1.0) / 6);
    for (const Segment& s : drawing().segments) {
      std::string r;
      for (double d : {s.start.x, s.start.y, s.end.x, s.end.y}) {
        char text[32];
        const double moved = d * turn + 1500.25;
        // The shortest text that reads back as the same double.
        for (int digits = 1; digits <= 17; ++digits) {
          std::snprintf(text, sizeof text, "%.*g", digits, moved);
          if (std::strtod(text, nullptr) == moved) break;
        }
        r += std::string(" ") + text;
      }
      out.push_back(r + "\n");
    }
    return out;
  }();
  return records;
}

// A file of exchange-file lines (CR LF) for the readers.
const char* record_file() {
  static const std::string name = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/segchain-bench-XXXXXX";
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) std::abort();
    std::string text;
    const Drawing& d = drawing();
    for (int rep = 0; rep < 8; ++rep)
      for (const std::string& r : d.records) {
        text += r.substr(0, r.size() - 1);
        text += "\r\n";
        if (r.size() % 7 == 0) text += "ch 10 20 1 0 \"note\"\r\n";
      }
    if (write(fd, text.data(), text.size()) != ssize_t(text.size())) std::abort();
    close(fd);
    std::atexit([] { std::remove(record_file()); });
    return std::string(buf.data());
  }();
  return name.c_str();
}

text::Reader g_reader;

void BM_ReadPiece_ours(benchmark::State& state) {
  const char* name = record_file();
  std::string_view piece;
  if (!text::open(g_reader, name)) state.SkipWithError("open failed");
  for (auto _ : state) {
    if (text::read_piece(g_reader, &piece) != text::Piece::ok) {
      text::close(g_reader);
      text::open(g_reader, name);
      text::read_piece(g_reader, &piece);
    }
    benchmark::DoNotOptimize(piece.data());
    benchmark::DoNotOptimize(piece.size());
  }
  text::close(g_reader);
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadPiece_fgets(benchmark::State& state) {
  const char* name = record_file();
  char rec[text::kPieceMax + 1];
  std::FILE* f = std::fopen(name, "r");
  if (!f) state.SkipWithError("open failed");
  for (auto _ : state) {
    if (!std::fgets(rec, sizeof rec, f)) {
      std::fclose(f);
      f = std::fopen(name, "r");
      std::fgets(rec, sizeof rec, f);
    }
    benchmark::DoNotOptimize(rec);
  }
  std::fclose(f);
  state.SetItemsProcessed(state.iterations());
}

// What any reader of the file's lines must do at least: the same disk
// reads of 64 KiB and a search for each line end, with no translation and
// no piece cut. It shows how much of a piece's time is the disk's.
char g_floor_buf[text::Reader::kBlockSize];

void BM_ReadPiece_floor(benchmark::State& state) {
  const char* name = record_file();
  int fd = open(name, O_RDONLY);
  if (fd < 0) state.SkipWithError("open failed");
  const char* p = g_floor_buf;
  const char* end = g_floor_buf;
  for (auto _ : state) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    if (!lf) {
      ssize_t got = read(fd, g_floor_buf, sizeof g_floor_buf);
      if (got <= 0) {
        close(fd);
        fd = open(name, O_RDONLY);
        got = read(fd, g_floor_buf, sizeof g_floor_buf);
      }
      p = g_floor_buf;
      end = g_floor_buf + (got > 0 ? got : 0);
      lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
      if (!lf) lf = end - 1;
    }
    benchmark::DoNotOptimize(p);
    p = lf + 1;
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

// Gives `body` the items in turn, round and round, one an iteration.
template <typename Items, typename Body>
void each_in_turn(benchmark::State& state, const Items& items, Body body) {
  std::size_t i = 0;
  for (auto _ : state) {
    body(items[i]);
    i = (i + 1) % std::size(items);
  }
  state.SetItemsProcessed(state.iterations());
}

// The run's work file, on /dev/null.
Output g_output;

void open_null_output(benchmark::State& state) {
  if (!g_output.open("/dev/null")) state.SkipWithError("open failed");
}

std::FILE* open_null_file(benchmark::State& state) {
  std::FILE* f = std::fopen("/dev/null", "w");
  if (!f) state.SkipWithError("open failed");
  return f;
}

void BM_ScanSegment_ours(benchmark::State& state) {
  double v[4] = {0, 0, 0, 0};
  each_in_turn(state, drawing().records, [&](const std::string& rec) {
    benchmark::DoNotOptimize(scan::four_reals(rec.c_str() + 1, v));
    benchmark::DoNotOptimize(v);
  });
}

void BM_ScanSegment_sscanf(benchmark::State& state) {
  double v[4] = {0, 0, 0, 0};
  each_in_turn(state, drawing().records, [&](const std::string& rec) {
    benchmark::DoNotOptimize(
        std::sscanf(rec.c_str() + 1, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]));
    benchmark::DoNotOptimize(v);
  });
}

// The four numbers of a record of plain decimals and blanks by
// std::from_chars, which reads no blanks: they are stepped over here.
int from_chars_four(const std::string& rec, double v[4]) {
  const char* p = rec.data();
  const char* const end = p + rec.size();
  for (int k = 0; k < 4; ++k) {
    while (p < end && *p == ' ') ++p;
    const std::from_chars_result r = std::from_chars(p, end, v[k]);
    if (r.ec != std::errc()) return k;
    p = r.ptr;
  }
  return 4;
}

void BM_ScanSegment_from_chars(benchmark::State& state) {
  double v[4] = {0, 0, 0, 0};
  each_in_turn(state, drawing().records, [&](const std::string& rec) {
    benchmark::DoNotOptimize(from_chars_four(rec, v));
    benchmark::DoNotOptimize(v);
  });
}

void BM_ScanLongSegment_ours(benchmark::State& state) {
  double v[4] = {0, 0, 0, 0};
  each_in_turn(state, long_decimal_records(), [&](const std::string& rec) {
    benchmark::DoNotOptimize(scan::four_reals(rec.c_str() + 1, v));
    benchmark::DoNotOptimize(v);
  });
}

void BM_ScanLongSegment_sscanf(benchmark::State& state) {
  double v[4] = {0, 0, 0, 0};
  each_in_turn(state, long_decimal_records(), [&](const std::string& rec) {
    benchmark::DoNotOptimize(
        std::sscanf(rec.c_str() + 1, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]));
    benchmark::DoNotOptimize(v);
  });
}

void BM_ScanLongSegment_from_chars(benchmark::State& state) {
  double v[4] = {0, 0, 0, 0};
  each_in_turn(state, long_decimal_records(), [&](const std::string& rec) {
    benchmark::DoNotOptimize(from_chars_four(rec, v));
    benchmark::DoNotOptimize(v);
  });
}

const char* const kAttributeTexts[] = {"3", "1f", "0", "a \n", "14", "ff\n", "7", "2"};

void BM_ScanAttribute_ours(benchmark::State& state) {
  int v = 0;
  each_in_turn(state, kAttributeTexts, [&](const char* text) {
    benchmark::DoNotOptimize(scan::hex(text, &v));
    benchmark::DoNotOptimize(scan::dec(text, &v));
    benchmark::DoNotOptimize(v);
  });
}

void BM_ScanAttribute_sscanf(benchmark::State& state) {
  unsigned u = 0;
  int v = 0;
  each_in_turn(state, kAttributeTexts, [&](const char* text) {
    benchmark::DoNotOptimize(std::sscanf(text, "%x", &u));
    benchmark::DoNotOptimize(std::sscanf(text, "%d", &v));
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(v);
  });
}

void BM_FormatSegment_ours(benchmark::State& state) {
  char rec[4 * (format::kFixedMax + 1) + 2];
  each_in_turn(state, drawing().segments, [&](const Segment& s) {
    char* p = rec;
    for (double d : {s.start.x, s.start.y, s.end.x, s.end.y}) {
      *p++ = ' ';
      p = format::fixed(p, d, 12);
    }
    *p++ = ' ';
    *p++ = '\n';
    benchmark::DoNotOptimize(rec);
  });
}

void BM_FormatSegment_snprintf(benchmark::State& state) {
  char rec[4 * (format::kFixedMax + 1) + 2];
  each_in_turn(state, drawing().segments, [&](const Segment& s) {
    benchmark::DoNotOptimize(
        std::snprintf(rec, sizeof rec, kSegmentFormat, s.start.x, s.start.y, s.end.x, s.end.y));
    benchmark::DoNotOptimize(rec);
  });
}

void BM_FormatSegment_to_chars(benchmark::State& state) {
  char rec[4 * (format::kFixedMax + 1) + 2];
  each_in_turn(state, drawing().segments, [&](const Segment& s) {
    char* p = rec;
    for (double d : {s.start.x, s.start.y, s.end.x, s.end.y}) {
      *p++ = ' ';
      p = std::to_chars(p, rec + sizeof rec - 2, d, std::chars_format::fixed, 12).ptr;
    }
    *p++ = ' ';
    *p++ = '\n';
    benchmark::DoNotOptimize(rec);
  });
}

void BM_WriteSegment_ours(benchmark::State& state) {
  open_null_output(state);
  each_in_turn(state, drawing().segments, [&](const Segment& s) { g_output.segment(s); });
  g_output.close(false);
}

void BM_WriteSegment_fprintf(benchmark::State& state) {
  std::FILE* f = open_null_file(state);
  each_in_turn(state, drawing().segments, [&](const Segment& s) {
    std::fprintf(f, kSegmentFormat, s.start.x, s.start.y, s.end.x, s.end.y);
  });
  std::fclose(f);
}

void BM_Chain_ours(benchmark::State& state) {
  open_null_output(state);
  FileOrderChain chain(g_output, Options{});
  each_in_turn(state, drawing().segments, [&](const Segment& s) { chain.add(s, kNoPolylineBlock); });
  g_output.close(false);
  state.counters["records_per_call"] =
      benchmark::Counter(double(chain.records_written()) / double(state.iterations()));
}

// The chainer's output by the C library: per call, a bridging segment
// where the segment does not continue from the end of the chain, then
// the segment itself.
void BM_Chain_fprintf(benchmark::State& state) {
  const auto& segs = drawing().segments;
  std::FILE* f = open_null_file(state);
  Segment last = segs.back();
  each_in_turn(state, segs, [&](const Segment& s) {
    if (!same_point(s.start, last.end))
      std::fprintf(f, kSegmentFormat, last.end.x, last.end.y, s.start.x, s.start.y);
    std::fprintf(f, kSegmentFormat, s.start.x, s.start.y, s.end.x, s.end.y);
    last = s;
  });
  std::fclose(f);
}

}  // namespace

BENCHMARK(BM_ReadPiece_ours);
BENCHMARK(BM_ReadPiece_fgets);
BENCHMARK(BM_ReadPiece_floor);
BENCHMARK(BM_ScanSegment_ours);
BENCHMARK(BM_ScanSegment_sscanf);
BENCHMARK(BM_ScanSegment_from_chars);
BENCHMARK(BM_ScanLongSegment_ours);
BENCHMARK(BM_ScanLongSegment_sscanf);
BENCHMARK(BM_ScanLongSegment_from_chars);
BENCHMARK(BM_ScanAttribute_ours);
BENCHMARK(BM_ScanAttribute_sscanf);
BENCHMARK(BM_FormatSegment_ours);
BENCHMARK(BM_FormatSegment_snprintf);
BENCHMARK(BM_FormatSegment_to_chars);
BENCHMARK(BM_WriteSegment_ours);
BENCHMARK(BM_WriteSegment_fprintf);
BENCHMARK(BM_Chain_ours);
BENCHMARK(BM_Chain_fprintf);

BENCHMARK_MAIN();
