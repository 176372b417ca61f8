// Points of the drawing in a grid of cells, to find the nearest ones.
//
// The grid holds items 0 to n-1; item i stands at points[ids[i]] (an id of
// kNoPoint, and a coordinate that is not finite, keep an item out of the
// grid). A search looks at the cells in rings around the query until no
// nearer item can be left, so it looks at a few cells where the points are
// spread evenly. Nearest means the smallest squared distance, and of equal
// ones the smallest item: every build finds the same.
#pragma once

#include <cstddef>

#include "base/segment.h"
#include "route/arena.h"

class SpatialGrid {
 public:
  static constexpr int kNoPoint = -1;
  static constexpr int kNone = -1;

  // Takes its tables from `arena`: no more than bytes_needed(n).
  SpatialGrid(Arena& arena, const Point* points, const int* ids, int n);
  static std::size_t bytes_needed(int n);

  Point at(int item) const { return points_[ids_[item]]; }
  // The items in the grid, cell by cell: a walk over them that keeps
  // neighbours together.
  int size() const { return in_grid_; }
  int item_in_cell_order(int k) const { return items_[k]; }

  // The nearest item to `q` for which `wanted(item)` holds, looking at no
  // more than `most_looked_at` items; kNone where none was found.
  template <typename Wanted>
  int nearest(Point q, const Wanted& wanted, int most_looked_at) const;

  // The most that nearest_k gives.
  static constexpr int kMostK = 16;

  // The `k` nearest items to `q` for which `wanted(item)` holds, nearest
  // first, into `out`; returns how many there are: fewer than `k` where
  // the grid holds fewer, or where `most_looked_at` items were looked at
  // before k were found.
  template <typename Wanted>
  int nearest_k(Point q, int k, int* out, const Wanted& wanted,
                int most_looked_at = 1 << 30) const;

 private:
  struct Found {
    double d;
    int item;
    bool before(const Found& o) const { return d < o.d || (d == o.d && item < o.item); }
  };
  // The cell column or row of a coordinate, clamped to the grid.
  int column(double x) const;
  int row(double y) const;
  // Calls look(item, point) for every item of the cells at ring `r` around
  // cell (cx, cy): those r columns or rows away.
  template <typename Look>
  void ring(int cx, int cy, int r, const Look& look) const;
  // The ring beyond which no cell of the grid lies.
  int last_ring(int cx, int cy) const;
  // How far q lies inside the border of its cell (cx, cy), at the least;
  // 0 where it lies outside the grid.
  double margin_in_cell(Point q, int cx, int cy) const;
  static bool finite(Point p);
  // Insertion into a list of the k best so far.
  static int keep(Found* best, int n, int k, Found f) {
    if (n == k && !f.before(best[k - 1])) return n;
    int i = n < k ? n++ : k - 1;
    for (; i > 0 && f.before(best[i - 1]); --i) best[i] = best[i - 1];
    best[i] = f;
    return n;
  }

  const Point* points_;
  const int* ids_;
  int in_grid_ = 0;
  double min_x_ = 0, min_y_ = 0, cell_ = 1;
  int columns_ = 1, rows_ = 1;
  int* cell_start_;  // columns_ * rows_ + 1 offsets into items_
  int* items_;
  Point* placed_;    // the items' points, in the same order as items_
};

template <typename Look>
void SpatialGrid::ring(int cx, int cy, int r, const Look& look) const {
  auto cell = [&](int x, int y) {
    if (x < 0 || x >= columns_ || y < 0 || y >= rows_) return;
    const int c = y * columns_ + x;
    for (int k = cell_start_[c]; k < cell_start_[c + 1]; ++k) look(items_[k], placed_[k]);
  };
  if (r == 0) return cell(cx, cy);
  for (int x = cx - r; x <= cx + r; ++x) {
    cell(x, cy - r);
    cell(x, cy + r);
  }
  for (int y = cy - r + 1; y < cy + r; ++y) {
    cell(cx - r, y);
    cell(cx + r, y);
  }
}

template <typename Wanted>
int SpatialGrid::nearest(Point q, const Wanted& wanted, int most_looked_at) const {
  int item = kNone;
  return nearest_k(q, 1, &item, wanted, most_looked_at) == 1 ? item : kNone;
}

template <typename Wanted>
int SpatialGrid::nearest_k(Point q, int k, int* out, const Wanted& wanted,
                           int most_looked_at) const {
  Found best[kMostK];
  if (k > kMostK) k = kMostK;
  int n = 0;
  if (k <= 0 || in_grid_ == 0 || !finite(q)) return 0;
  const int cx = column(q.x), cy = row(q.y);
  const double margin = margin_in_cell(q, cx, cy);
  int looked_at = 0;
  for (int r = 0, last = last_ring(cx, cy); r <= last; ++r) {
    ring(cx, cy, r, [&](int item, Point p) {
      ++looked_at;
      const double d = squared_distance(q, p);
      if ((n < k || d <= best[k - 1].d) && wanted(item)) n = keep(best, n, k, Found{d, item});
    });
    const double reach = double(r) * cell_ + margin;
    if (n == k && best[k - 1].d < reach * reach) break;
    if (looked_at >= most_looked_at) break;
  }
  for (int i = 0; i < n; ++i) out[i] = best[i].item;
  return n;
}
