#include "chain/point_groups.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/number_format.h"

namespace {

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

PointGroups::PointGroups(Arena& arena, int most, double tolerance)
    : points_(arena.take<Point>(std::size_t(most))),
      tolerance_(tolerance),
      squared_tolerance_(tolerance * tolerance),
      cell_size_(2 * (tolerance > kAlikeReach ? tolerance : kAlikeReach)) {
  uint64_t slots = 16;
  while (slots < 2 * uint64_t(most)) slots *= 2;
  mask_ = slots - 1;
  lookup_mark_ = arena.mark();
  keys_ = arena.take<Key>(std::size_t(most));
  slots_ = arena.take<int>(std::size_t(slots));
  for (uint64_t i = 0; i < slots; ++i) slots_[i] = kNone;
}

void PointGroups::drop_lookup(Arena& arena) {
  arena.release(lookup_mark_);
  slots_ = nullptr;
  keys_ = nullptr;
}

bool PointGroups::finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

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
  if (tolerance_ == 0) {
    for (uint64_t i = mix(uint64_t(k.x), uint64_t(k.y)) & mask_;; i = (i + 1) & mask_) {
      const int g = slots_[i];
      if (g == kNone || (keys_[g].x == k.x && keys_[g].y == k.y)) return g;
    }
  }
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

int PointGroups::find(Point p) const { return find(p, key_of(p)); }

int PointGroups::add(Point p, Key k) {
  const int g = count_++;
  points_[g] = p;
  keys_[g] = k;
  if (!finite(p)) return g;  // meets nothing: not looked up
  uint64_t i = tolerance_ == 0 ? mix(uint64_t(k.x), uint64_t(k.y)) & mask_
                               : slot_of_cell(cell(p.x), cell(p.y));
  while (slots_[i] != kNone) i = (i + 1) & mask_;
  slots_[i] = g;
  return g;
}

int PointGroups::add(Point p) { return add(p, key_of(p)); }

bool PointGroups::group_ends(Point start, Point end, int* start_group, int* end_group) {
  const Key ks = key_of(start), ke = key_of(end);
  int a = find(start, ks);
  int b = find(end, ke);
  if (a != kNone && a == b) return false;
  // A start that stands for itself is the newest point of all: an end
  // that meets no earlier point would join it.
  if (a == kNone && b == kNone && meet(start, ks, end, ke)) return false;
  if (a == kNone) a = add(start, ks);
  if (b == kNone) b = add(end, ke);
  *start_group = a;
  *end_group = b;
  return true;
}
