#include "route/point_groups.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/number_format.h"

namespace {

// The ends that can be noted: an end's number fits in the low bits of
// the word it is sorted by.
constexpr int kNotedBits = 17;
constexpr int kMostNoted = 1 << kNotedBits;
// The sort's digits: two of twelve bits, above the end's number. Ends of
// other keys may share the bits; their keys tell them apart.
constexpr int kDigitBits = 12;
constexpr int kDigits = 2;
constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;

// Points written alike differ by less than 10^-12 in each coordinate, so
// by less than this in all.
constexpr double kAlikeReach = 2e-12;

uint64_t bits_of(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Spreads two 64-bit values over a table index.
uint64_t mix(uint64_t a, uint64_t b) {
  uint64_t h = a * 0x9e3779b97f4a7c15u + b * 0xc2b2ae3d27d4eb4fu;
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9u;
  h ^= h >> 29;
  return h;
}

// Whether "%.12f" writes two coordinates alike as the host reads them. A
// coordinate that is not finite is written as its kind, behind a minus
// sign where its sign bit is set.
bool coordinates_written_alike(double a, double b) {
  if (std::isfinite(a) && std::isfinite(b)) return format::written_key(a) == format::written_key(b);
  if (std::isfinite(a) || std::isfinite(b)) return false;
  return std::isnan(a) == std::isnan(b) && std::signbit(a) == std::signbit(b);
}

}  // namespace

PointGroups::PointGroups(Arena& arena, int most, double tolerance, bool note_first)
    : arena_(arena),
      points_(arena.take<Point>(std::size_t(most))),
      noting_(note_first && tolerance == 0 && most <= kMostNoted),
      tolerance_(tolerance),
      squared_tolerance_(tolerance * tolerance),
      cell_size_(2 * (tolerance > kAlikeReach ? tolerance : kAlikeReach)) {
  // At least a quarter more slots than groups (131 072 for the 100 000
  // ends the line limit allows): the tables stay small enough to be near
  // at hand, and a drawing's ends, which mostly meet in pairs, take fewer
  // than half of them.
  uint64_t slots = 16;
  while (slots < uint64_t(most) + uint64_t(most) / 4) slots *= 2;
  mask_ = slots - 1;
  lookup_mark_ = arena.mark();
  keys_ = arena.take<Key>(std::size_t(most));
  const std::size_t slots_mark = arena.mark();
  slots_ = arena.take<int>(std::size_t(slots));
  // Noting, the table is filled only where a lookup follows.
  if (!noting_) start_lookup();
  // Taken now, touched only once an arc end comes.
  made_by_arc_ = arena.take<unsigned char>(std::size_t(most));
  near_slots_ = arena.take<int>(std::size_t(slots));
  arc_areas_ = arena.take<uint64_t>(kArcAreaWords);
  if (noting_) {
    // The words the noted ends are sorted by lie over the tables of the
    // lookup, which are wanted only once the noted ends are grouped (the
    // keys' table follows right on, so they are aligned), and the groups
    // it gives past both: where few ends are noted before an arc comes,
    // few pages more are touched.
    const std::size_t lookup_bytes = arena.mark() - slots_mark;
    const std::size_t words_bytes = 2 * std::size_t(most) * sizeof(uint64_t);
    const std::size_t groups_at = (words_bytes > lookup_bytes ? words_bytes : lookup_bytes + 7) & ~std::size_t(7);
    const std::size_t bytes = groups_at + std::size_t(most) * sizeof(int);
    arena.take<unsigned char>(bytes - lookup_bytes);
    unsigned char* const region = reinterpret_cast<unsigned char*>(slots_);
    noted_words_ = reinterpret_cast<uint64_t*>(region);
    noted_groups_ = reinterpret_cast<int*>(region + groups_at);
  }
}

void PointGroups::start_lookup() {
  for (uint64_t i = 0; i <= mask_; ++i) slots_[i] = kNone;
}

void PointGroups::drop_lookup(Arena& arena) {
  arena.release(lookup_mark_);
  slots_ = nullptr;
  keys_ = nullptr;
  near_slots_ = nullptr;
  made_by_arc_ = nullptr;
  arc_areas_ = nullptr;
}

bool PointGroups::finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool PointGroups::same_bits(Point a, Point b) {
  return bits_of(a.x) == bits_of(b.x) && bits_of(a.y) == bits_of(b.y);
}

PointGroups::Key PointGroups::key_of(Point p) const {
  // Within a tolerance the keys are seldom wanted: meet() works them out
  // where two points lie closer than points written alike can.
  if (!finite(p) || tolerance_ > 0) return Key{0, 0};
  return Key{format::written_key(p.x), format::written_key(p.y)};
}

double PointGroups::cell(double v) const {
  // Plus zero: a cell of -0.0 is the cell of 0.0.
  return std::floor(v / cell_size_) + 0.0;
}

uint64_t PointGroups::slot_of_cell(double cx, double cy) const {
  return mix(bits_of(cx), bits_of(cy)) & mask_;
}

bool PointGroups::meet(Point a, Key ka, Point b, Key kb) const {
  if (!finite(a) || !finite(b)) return false;
  if (tolerance_ == 0) return ka.x == kb.x && ka.y == kb.y;
  const double d = squared_distance(a, b);
  return d <= squared_tolerance_ || (d < kAlikeReach * kAlikeReach && written_alike(a, b));
}

bool PointGroups::meet(Point a, Point b) const { return meet(a, key_of(a), b, key_of(b)); }

bool PointGroups::written_alike(Point a, Point b) {
  return coordinates_written_alike(a.x, b.x) && coordinates_written_alike(a.y, b.y);
}

int PointGroups::find(Point p, Key k) const {
  if (!finite(p)) return kNone;
  if (tolerance_ > 0) return find_within_tolerance(p, k);
  for (uint64_t i = mix(uint64_t(k.x), uint64_t(k.y)) & mask_;; i = (i + 1) & mask_) {
    const int g = slots_[i];
    if (g == kNone || (keys_[g].x == k.x && keys_[g].y == k.y)) return g;
  }
}

// Out of line: the lookup without a tolerance stays short.
[[gnu::noinline]] int PointGroups::find_within_tolerance(Point p, Key k) const {
  // The first group of the file that `p` meets lies in its cell of the
  // grid, or, since a cell is twice as wide as the distance at which points
  // meet, in a cell beside it on a side that p lies within that distance
  // of: one to four cells.
  int first = kNone;
  // A hair wider than half a cell, for the rounding of where p lies.
  const double reach = cell_size_ / 2 * (1 + 0x1p-20);
  const double cx = cell(p.x), cy = cell(p.y);
  const double left = p.x - cx * cell_size_, below = p.y - cy * cell_size_;
  const double xs[3] = {cx, left <= reach ? cx - 1 : cx, cell_size_ - left <= reach ? cx + 1 : cx};
  const double ys[3] = {cy, below <= reach ? cy - 1 : cy, cell_size_ - below <= reach ? cy + 1 : cy};
  for (int j = 0; j < 3; ++j) {
    if (j > 0 && ys[j] == cy) continue;
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && xs[i] == cx) continue;
      for (uint64_t at = slot_of_cell(xs[i], ys[j]);; at = (at + 1) & mask_) {
        const int g = slots_[at];
        if (g == kNone) break;
        if ((first == kNone || g < first) && meet(points_[g], keys_[g], p, k)) first = g;
      }
    }
  }
  return first;
}

int PointGroups::find(Point p) const { return find_with_arcs(p, key_of(p), false); }

// ---------------------------------------------------------------- arc ends

namespace {

// The cells of the arc ends' grid: at level E, which holds the points
// whose max(1, |x|, |y|) lies in [2^E, 2^(E+1)), a cell is 2^(E - 27)
// wide (7.45e-9 * 2^E), at least twice as wide as the reach of any end
// near that level. A coordinate in cells is the coordinate scaled by a
// power of two, exactly.
constexpr int kNearCellShift = 27;

double magnitude(Point p) {
  const double ax = std::fabs(p.x), ay = std::fabs(p.y);
  const double m = ax > ay ? ax : ay;
  return m > 1 ? m : 1;
}

// E with 2^E <= m < 2^(E+1), for a finite m of at least 1, from its bits.
int level_of(double m) { return int(bits_of(m) >> 52) - 1023; }

double power_of_two(int e) {
  const uint64_t b = uint64_t(e + 1023) << 52;
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// A coordinate in cells of a level, and the cell it lies in.
double in_cells(double v, int level) { return v * power_of_two(kNearCellShift - level); }
int64_t cell_of(double in_cells) {
  const int64_t c = int64_t(in_cells);  // |in_cells| < 2^29
  return double(c) > in_cells ? c - 1 : c;
}

}  // namespace

double PointGroups::arc_reach(Point p) { return 1e-9 * magnitude(p); }

uint64_t PointGroups::near_hash(int level, int64_t cx, int64_t cy) {
  return mix(uint64_t(cx) ^ (uint64_t(level) * 0x9e3779b97f4a7c15u), uint64_t(cy));
}

void PointGroups::mark_arc_area(int level, int64_t ax, int64_t ay) {
  const uint64_t bit = near_hash(level, ax, ay) >> kArcAreaShift;
  arc_areas_[bit / 64] |= uint64_t(1) << (bit % 64);
}

bool PointGroups::arc_area_marked(int level, int64_t ax, int64_t ay) const {
  const uint64_t bit = near_hash(level, ax, ay) >> kArcAreaShift;
  return arc_areas_[bit / 64] >> (bit % 64) & 1;
}

[[gnu::always_inline]] inline void PointGroups::add_near(int g) {
  const Point p = points_[g];
  if (!finite(p)) return;
  const int level = level_of(magnitude(p));
  const int64_t cx = cell_of(in_cells(p.x, level)), cy = cell_of(in_cells(p.y, level));
  uint64_t i = near_hash(level, cx, cy) & mask_;
  while (near_slots_[i] != kNone) i = (i + 1) & mask_;
  near_slots_[i] = g;
  if (made_by_arc_[g]) mark_arc_reach(p);
}

// Marks the areas that the ends meeting an arc end at `p` lie in, at each
// level they may stand at: those within twice its reach (more than it
// reaches, whatever the rounding), and a cell more.
void PointGroups::mark_arc_reach(Point p) {
  const double reach = 2 * arc_reach(p);
  const double m = magnitude(p);
  const int level_of_p = level_of(m);
  const double floor_of_level = power_of_two(level_of_p);
  const int low = level_of_p - (level_of_p > 0 && m - reach < floor_of_level);
  const int high = level_of_p + (m + reach >= 2 * floor_of_level);
  for (int level = low; level <= high; ++level) {
    const double x = in_cells(p.x, level), y = in_cells(p.y, level);
    const double r = in_cells(reach, level) + 1;
    const int64_t x0 = cell_of(x - r) >> kAreaShift, x1 = cell_of(x + r) >> kAreaShift;
    const int64_t y0 = cell_of(y - r) >> kAreaShift, y1 = cell_of(y + r) >> kAreaShift;
    for (int64_t ay = y0; ay <= y1; ++ay)
      for (int64_t ax = x0; ax <= x1; ++ax) mark_arc_area(level, ax, ay);
  }
}

// Whether an end at `p` (finite) lies in an area that an arc end's reach
// marked: where not, it meets no group made by an arc end.
bool PointGroups::near_arc_end(Point p) const {
  const int level = level_of(magnitude(p));
  return arc_area_marked(level, cell_of(in_cells(p.x, level)) >> kAreaShift,
                         cell_of(in_cells(p.y, level)) >> kAreaShift);
}

// The first group that an arc end at `p` (arc_end), or another end at `p`,
// meets by an arc end's reach. Every such group's point lies within
// `reach` of p, a hair more than the largest reach that can apply (that of
// an end a little further from the origin than p), so at one or two
// levels, and at each in one to four cells around p.
[[gnu::noinline]] int PointGroups::find_near(Point p, bool arc_end) const {
  if (!finite(p)) return kNone;
  const double own = arc_end ? arc_reach(p) : 0;
  const double reach = arc_reach(p) * (1 + 0x1p-20) + 0x1p-1000;
  const double m = magnitude(p);
  // Another level only where p lies within reach of its level's bounds.
  const int level_of_p = level_of(m);
  const double floor_of_level = power_of_two(level_of_p);
  const int low = level_of_p - (level_of_p > 0 && m - reach < floor_of_level);
  const int high = level_of_p + (m + reach >= 2 * floor_of_level);
  int first = kNone;
  for (int level = low; level <= high; ++level) {
    const double x = in_cells(p.x, level), y = in_cells(p.y, level);
    const double r = in_cells(reach, level);
    const int64_t cx = cell_of(x), cy = cell_of(y);
    const double left = x - double(cx), below = y - double(cy);
    // The cells from the lowest to the highest that p lies within reach of;
    // the first group met is the lowest number, in whichever order they
    // are looked at.
    const int64_t x_low = left <= r ? cx - 1 : cx, x_high = 1 - left <= r ? cx + 1 : cx;
    const int64_t y_low = below <= r ? cy - 1 : cy, y_high = 1 - below <= r ? cy + 1 : cy;
    for (int64_t yc = y_low; yc <= y_high; ++yc) {
      for (int64_t xc = x_low; xc <= x_high; ++xc) {
        for (uint64_t at = near_hash(level, xc, yc) & mask_;; at = (at + 1) & mask_) {
          const int g = near_slots_[at];
          if (g == kNone) break;
          if (first != kNone && g > first) continue;
          const double theirs = made_by_arc_[g] ? arc_reach(points_[g]) : 0;
          const double meets = own > theirs ? own : theirs;
          if (meets > 0 && squared_distance(points_[g], p) <= meets * meets) first = g;
        }
      }
    }
  }
  return first;
}

// An end that meets a group as every end meets one (written alike, or
// within the tolerance) joins it; only an end that meets none looks as far
// as an arc end reaches. A group that the end meets so was itself made by
// an end that looked that far, so the group this finds is the first in the
// file that the end meets, to within how far ends written alike (or within
// the tolerance) lie apart; and most ends of a drawing meet an earlier one
// so, which spares them the second lookup.
int PointGroups::find_with_arcs(Point p, Key k, bool arc_end) const {
  const int g = find(p, k);
  return g != kNone ? g : find_by_reach(p, arc_end);
}

int PointGroups::find_by_reach(Point p, bool arc_end) const {
  if (!near_built_ || !(arc_end || arc_groups_ > 0)) return kNone;
  // The end of a segment meets only groups made by arc ends: none where no
  // arc end reaches the area it lies in.
  if (!arc_end && !(finite(p) && near_arc_end(p))) return kNone;
  return find_near(p, arc_end);
}

int PointGroups::add(Point p, Key k, bool arc_end) {
  const int g = count_++;
  points_[g] = p;
  keys_[g] = k;
  if (near_built_) made_by_arc_[g] = arc_end;
  if (!finite(p)) return g;  // meets nothing: not looked up
  uint64_t i = tolerance_ == 0 ? mix(uint64_t(k.x), uint64_t(k.y)) & mask_
                               : slot_of_cell(cell(p.x), cell(p.y));
  while (slots_[i] != kNone) i = (i + 1) & mask_;
  slots_[i] = g;
  // A group made by a segment's end goes into the grid of the arcs' reach
  // when an arc end next looks there (only arc ends meet it by reach), so
  // that they go in one after another.
  if (near_built_ && arc_end) add_near(g);
  arc_groups_ += arc_end;
  return g;
}

int PointGroups::add(Point p) { return add(p, key_of(p)); }

void PointGroups::group_arc_ends(Point start, Point end, int* start_group, int* end_group) {
  if (!near_built_) {
    // The first arc: the grid of the arcs' reach starts with every group
    // made so far.
    near_built_ = true;
    for (uint64_t s = 0; s <= mask_; ++s) near_slots_[s] = kNone;
    for (std::size_t w = 0; w < kArcAreaWords; ++w) arc_areas_[w] = 0;
    for (int g = 0; g < count_; ++g) made_by_arc_[g] = 0;
  }
  for (; near_added_ < count_; ++near_added_)
    if (!made_by_arc_[near_added_]) add_near(near_added_);
  const Key ks = key_of(start), ke = key_of(end);
  int a = find_with_arcs(start, ks, true);
  if (a == kNone) a = add(start, ks, true);
  int b = find_with_arcs(end, ke, true);
  if (b == kNone) b = add(end, ke, true);
  *start_group = a;
  *end_group = b;
}

// Out of line: grouping one by one stays inlined where group_ends is.
[[gnu::noinline]] bool PointGroups::note_ends(Point start, Point end, int* start_end, int* end_end) {
  // A segment mostly starts where the one before ended, at the very same
  // double: that end stands for its start too.
  const bool follows = noted_ > 0 && same_bits(start, points_[noted_ - 1]) && finite(start);
  const Key ks = follows ? keys_[noted_ - 1] : key_of(start), ke = key_of(end);
  // Ends written alike meet: the segment has no length to the host.
  if (finite(start) && finite(end) && ks.x == ke.x && ks.y == ke.y) return false;
  if (follows) {
    *start_end = noted_ - 1;
  } else {
    points_[noted_] = start;
    keys_[noted_] = ks;
    *start_end = noted_++;
  }
  points_[noted_] = end;
  keys_[noted_] = ke;
  *end_end = noted_++;
  return true;
}

// Each end joins the first end noted with its key, and the first ends of
// their keys are the groups, in the order noted. The ends are sorted by
// a hash of their key (its low 24 bits above the end's number in one word),
// so that ends with one key stand together, in the order noted; ends of
// other keys with the same bits are told apart by their keys.
const int* PointGroups::group_noted(bool look_up_after) {
  noting_ = false;
  const int n = noted_;
  const std::size_t mark = arena_.mark();
  uint64_t* words = noted_words_;
  uint64_t* sorted = noted_words_ + n;
  uint32_t* counts = arena_.take<uint32_t>(kDigits * kBuckets);
  for (std::size_t i = 0; i < kDigits * kBuckets; ++i) counts[i] = 0;
  int m = 0;  // the finite ends; one that is not meets nothing
  for (int e = 0; e < n; ++e) {
    if (!finite(points_[e])) continue;
    const uint64_t h = mix(uint64_t(keys_[e].x), uint64_t(keys_[e].y));
    const uint64_t w = (h << kNotedBits) | uint64_t(e);
    words[m++] = w;
    for (int d = 0; d < kDigits; ++d)
      ++counts[std::size_t(d) * kBuckets + (w >> (kNotedBits + kDigitBits * d) & (kBuckets - 1))];
  }
  // Least significant digit first; each pass keeps the order of the last.
  uint64_t* from = words;
  uint64_t* to = sorted;
  for (int d = 0; d < kDigits; ++d) {
    uint32_t* c = counts + std::size_t(d) * kBuckets;
    uint32_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      const uint32_t k = c[b];
      c[b] = at;
      at += k;
    }
    const int shift = kNotedBits + kDigitBits * d;
    for (int i = 0; i < m; ++i) {
      const uint64_t w = from[i];
      to[c[w >> shift & (kBuckets - 1)]++] = w;
    }
    std::swap(from, to);
  }
  // `from` holds the sorted words; the other table now holds, for each
  // end, the first end of its key.
  int* first_of = reinterpret_cast<int*>(to);
  int* group_of_end = noted_groups_;
  for (int e = 0; e < n; ++e) first_of[e] = e;
  constexpr uint64_t kEnd = (uint64_t(1) << kNotedBits) - 1;
  constexpr uint64_t kSorted = ((uint64_t(1) << (kDigitBits * kDigits)) - 1) << kNotedBits;
  for (int i = 0; i < m;) {
    int j = i + 1;
    while (j < m && ((from[j] ^ from[i]) & kSorted) == 0) ++j;
    // A run of ends with the same bits, in the order noted: mostly of one
    // key, whose first end is the run's first.
    for (int k = i + 1; k < j; ++k) {
      const int e = int(from[k] & kEnd);
      for (int l = i; l < k; ++l) {
        const int f = int(from[l] & kEnd);
        if (first_of[f] == f && keys_[f].x == keys_[e].x && keys_[f].y == keys_[e].y) {
          first_of[e] = f;
          break;
        }
      }
    }
    i = j;
  }
  // Numbered in the order noted; a group's point and key move down to its
  // number, which is never above its first end's.
  count_ = 0;
  for (int e = 0; e < n; ++e) {
    const int f = first_of[e];
    if (f == e) {
      const int g = count_++;
      points_[g] = points_[e];
      keys_[g] = keys_[e];
      group_of_end[e] = g;
    } else {
      group_of_end[e] = group_of_end[f];
    }
  }
  arena_.release(mark);
  if (!look_up_after) return group_of_end;
  start_lookup();
  for (int g = 0; g < count_; ++g) {
    if (!finite(points_[g])) continue;
    uint64_t i = mix(uint64_t(keys_[g].x), uint64_t(keys_[g].y)) & mask_;
    while (slots_[i] != kNone) i = (i + 1) & mask_;
    slots_[i] = g;
  }
  return group_of_end;
}

bool PointGroups::group_ends(Point start, Point end, int* start_group, int* end_group) {
  if (noting_) return note_ends(start, end, start_group, end_group);
  // A segment mostly starts where the one before ended, at the very same
  // double: its start's key and group are those found for that end.
  const bool follows = last_end_.group != kNone && same_bits(start, last_end_.point);
  const Key ks = follows ? last_end_.key : key_of(start), ke = key_of(end);
  const int start_met = follows ? last_end_.group : find(start, ks);
  const int end_met = find(end, ke);
  last_end_ = LastEnd{end, ke, end_met};
  if (start_met != kNone && start_met == end_met) return false;
  int a = start_met != kNone ? start_met : find_by_reach(start, false);
  int b = end_met != kNone ? end_met : find_by_reach(end, false);
  // Two ends that meet one group only by an arc end's reach are a segment
  // the host still sees, however short: the one that reaches it only so
  // stands for itself, and the segment keeps its length.
  if (a != kNone && a == b) {
    if (end_met == kNone)
      b = kNone;
    else
      a = kNone;
  }
  // A start that stands for itself is the newest point of all: an end
  // that meets no earlier point would join it.
  if (a == kNone && b == kNone && meet(start, ks, end, ke)) return false;
  if (a == kNone) a = add(start, ks);
  if (b == kNone) {
    b = add(end, ke);
    // The end stands for itself from now on (where it meets anything).
    if (finite(end)) last_end_.group = b;
  }
  *start_group = a;
  *end_group = b;
  return true;
}
