#include "chain/point_groups.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/number_format.h"

namespace {

// Points written alike differ by less than 10^-12 in each coordinate, so
// by less than this in all.
constexpr double kAlikeReach = 2e-12;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool written_alike(Point a, Point b) {
  return format::written_key(a.x) == format::written_key(b.x) &&
         format::written_key(a.y) == format::written_key(b.y);
}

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
  slots_ = arena.take<int>(std::size_t(slots));
  for (uint64_t i = 0; i < slots; ++i) slots_[i] = kNone;
}

void PointGroups::drop_lookup(Arena& arena) {
  arena.release(lookup_mark_);
  slots_ = nullptr;
}

double PointGroups::cell(double v) const {
  // Plus zero: a cell of -0.0 is the cell of 0.0.
  return std::floor(v / cell_size_) + 0.0;
}

uint64_t PointGroups::slot_of_point(Point p) const {
  return mix(uint64_t(format::written_key(p.x)), uint64_t(format::written_key(p.y))) & mask_;
}

uint64_t PointGroups::slot_of_cell(double cx, double cy) const {
  return mix(bits_of(cx), bits_of(cy)) & mask_;
}

bool PointGroups::meet(Point a, Point b) const {
  if (!finite(a) || !finite(b)) return false;
  if (tolerance_ == 0) return written_alike(a, b);
  const double d = squared_distance(a, b);
  return d <= squared_tolerance_ || (d < kAlikeReach * kAlikeReach && written_alike(a, b));
}

int PointGroups::find(Point p) const {
  if (!finite(p)) return kNone;
  if (tolerance_ == 0) {
    const int64_t kx = format::written_key(p.x), ky = format::written_key(p.y);
    for (uint64_t i = mix(uint64_t(kx), uint64_t(ky)) & mask_;; i = (i + 1) & mask_) {
      const int g = slots_[i];
      if (g == kNone) return kNone;
      // Most ends that meet are the same number, read from the same text.
      const Point q = points_[g];
      if ((q.x == p.x && q.y == p.y) ||
          (format::written_key(q.x) == kx && format::written_key(q.y) == ky))
        return g;
    }
  }
  // The first group of the file that `p` meets lies in its cell of the
  // grid or in one of the eight around it, since a cell is twice as wide
  // as the distance at which points meet.
  int first = kNone;
  const double cx = cell(p.x), cy = cell(p.y);
  for (double y : {cy - 1, cy, cy + 1}) {
    for (double x : {cx - 1, cx, cx + 1}) {
      for (uint64_t i = slot_of_cell(x, y);; i = (i + 1) & mask_) {
        const int g = slots_[i];
        if (g == kNone) break;
        if ((first == kNone || g < first) && meet(points_[g], p)) first = g;
      }
    }
  }
  return first;
}

int PointGroups::add(Point p) {
  const int g = count_++;
  points_[g] = p;
  if (!finite(p)) return g;  // meets nothing: not looked up
  uint64_t i = tolerance_ == 0 ? slot_of_point(p) : slot_of_cell(cell(p.x), cell(p.y));
  while (slots_[i] != kNone) i = (i + 1) & mask_;
  slots_[i] = g;
  return g;
}

bool PointGroups::group_ends(Point start, Point end, int* start_group, int* end_group) {
  int a = find(start);
  int b = find(end);
  if (a != kNone && a == b) return false;
  // A start that stands for itself is the newest point of all: an end
  // that meets no earlier point would join it.
  if (a == kNone && b == kNone && meet(start, end)) return false;
  if (a == kNone) a = add(start);
  if (b == kNone) b = add(end);
  *start_group = a;
  *end_group = b;
  return true;
}
