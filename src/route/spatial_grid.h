// Points of the drawing in a grid of cells, to find the nearest ones.
//
// The grid holds items 0 to n-1; item i stands at points[ids[i]] (an id of
// kNoPoint, and a coordinate that is not finite, keep an item out of the
// grid). A search looks at the cells in rings around the query until no
// nearer item can be left, so it looks at a few cells where the points are
// spread evenly. Nearest means the smallest squared distance, and of equal
// ones the smallest item: every build finds the same.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "base/segment.h"
#include "route/arena.h"

class SpatialGrid {
 public:
  static constexpr int kNoPoint = -1;
  static constexpr int kNone = -1;

  // Takes its tables from `arena`: no more than bytes_needed(n,
  // cells_per_item). The grid has about cells_per_item cells an item.
  SpatialGrid(Arena& arena, const Point* points, const int* ids, int n, int cells_per_item = 1);
  static std::size_t bytes_needed(int n, int cells_per_item = 1);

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

  // The same among every item, where at least k wanted items are known to
  // lie within a squared distance of `within` of q: no farther item is
  // looked at.
  template <typename Wanted>
  int nearest_k_within(Point q, int k, int* out, const Wanted& wanted, double within) const {
    if (k > kMostK) k = kMostK;
    if (k <= 0 || in_grid_ == 0 || !finite(q)) return 0;
    return nearest_k_of_all(q, k, out, wanted, within);
  }

 private:
  struct Found {
    double d;
    int item;
    bool before(const Found& o) const { return d < o.d || (d == o.d && item < o.item); }
  };
  // The cell column or row of a coordinate, clamped to the grid.
  int column(double x) const;
  int row(double y) const;
  // The ring beyond which no cell of the grid lies.
  int last_ring(int cx, int cy) const;
  // How far q lies inside the border of its cell (cx, cy), at the least;
  // 0 where it lies outside the grid.
  double margin_in_cell(Point q, int cx, int cy) const;
  static bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
  // The k nearest looked for among every item: the cells visited ring by
  // ring, and of each ring only those that may hold an item as near as the
  // k-th found so far.
  template <typename Wanted>
  int nearest_k_of_all(Point q, int k, int* out, const Wanted& wanted,
                       double within = HUGE_VAL) const;
  // A search among every item looks first at the block of cells around
  // the query's, where it holds no more than kBlockMost items an item
  // asked for, else at the query's cell alone.
  static constexpr int kBlockMost = 2;
  // Insertion into a list of the k best so far.
  static int keep(Found* best, int n, int k, Found f) {
    if (n == k && !f.before(best[k - 1])) return n;
    int i = n < k ? n++ : k - 1;
    for (; i > 0 && f.before(best[i - 1]); --i) best[i] = best[i - 1];
    best[i] = f;
    return n;
  }
  // The same where best[-1] is a sentinel, before every item: the
  // insertion needs no test of where the list starts.
  static int keep_after_sentinel(Found* best, int n, int k, Found f) {
    if (n == k && !f.before(best[k - 1])) return n;
    int i = n < k ? n++ : k - 1;
    for (; f.before(best[i - 1]); --i) best[i] = best[i - 1];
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
  // What the border of a cell may be off by where it is worked out, and
  // where an item was put into its cell: rounding, far below a cell.
  double rounding_ = 0;
};

template <typename Wanted>
int SpatialGrid::nearest(Point q, const Wanted& wanted, int most_looked_at) const {
  int item = kNone;
  return nearest_k(q, 1, &item, wanted, most_looked_at) == 1 ? item : kNone;
}

// The cells at ring r around cell (cx, cy), those r columns or rows away,
// are visited a side at a time: the ring's first and last rows as one run
// of items each, its columns between them cell by cell. The order within a
// ring does not change what is found.
template <typename Wanted>
int SpatialGrid::nearest_k(Point q, int k, int* out, const Wanted& wanted,
                           int most_looked_at) const {
  Found best[kMostK];
  if (k > kMostK) k = kMostK;
  int n = 0;
  if (k <= 0 || in_grid_ == 0 || !finite(q)) return 0;
  // A bound that no search reaches finds the same as a search of every
  // item.
  if (most_looked_at >= in_grid_) return nearest_k_of_all(q, k, out, wanted);
  const int cx = column(q.x), cy = row(q.y);
  const double margin = margin_in_cell(q, cx, cy);
  int looked_at = 0;
  auto scan = [&](int from, int to) {
    looked_at += to - from;
    for (int s = from; s < to; ++s) {
      const double d = squared_distance(q, placed_[s]);
      if ((n < k || d <= best[k - 1].d) && wanted(items_[s]))
        n = keep(best, n, k, Found{d, items_[s]});
    }
  };
  for (int r = 0, last = last_ring(cx, cy); r <= last; ++r) {
    const int x_first = cx - r < 0 ? 0 : cx - r;
    const int x_last = cx + r >= columns_ ? columns_ - 1 : cx + r;
    for (const int y : {cy - r, cy + r}) {
      if (y >= 0 && y < rows_)
        scan(cell_start_[y * columns_ + x_first], cell_start_[y * columns_ + x_last + 1]);
      if (r == 0) break;
    }
    // The rows between the first and the last, within the grid.
    const int y0 = cy - r + 1 < 0 ? 0 : cy - r + 1;
    const int y1 = cy + r - 1 >= rows_ ? rows_ - 1 : cy + r - 1;
    for (const int x : {cx - r, cx + r}) {
      if (r == 0 || x < 0 || x >= columns_) continue;
      for (int y = y0; y <= y1; ++y)
        scan(cell_start_[y * columns_ + x], cell_start_[y * columns_ + x + 1]);
    }
    const double reach = double(r) * cell_ + margin;
    if (n == k && best[k - 1].d < reach * reach) break;
    if (looked_at >= most_looked_at) break;
  }
  for (int i = 0; i < n; ++i) out[i] = best[i].item;
  return n;
}

template <typename Wanted>
int SpatialGrid::nearest_k_of_all(Point q, int k, int* out, const Wanted& wanted,
                                  double within) const {
  Found list[kMostK + 1] = {Found{-HUGE_VAL, 0}};
  Found* best = list + 1;  // after the sentinel
  int n = 0;
  // The k-th distance found, once k are: no item farther can be among
  // them, and no cell farther need be looked at.
  double kth = within;
  auto scan = [&](int from, int to) {
    for (int s = from; s < to; ++s) {
      const double d = squared_distance(q, placed_[s]);
      if (d <= kth && wanted(items_[s])) {
        n = keep_after_sentinel(best, n, k, Found{d, items_[s]});
        if (n == k) kth = best[k - 1].d;
      }
    }
  };
  const int cx = column(q.x), cy = row(q.y);
  // How far q lies from each border of its cell, less what rounding may
  // put an item or a border off by: the distance to the cells i columns
  // to the right is at least (i - 1) cells and `right`. Where q lies
  // outside the grid, the borders it lies beyond count as 0.
  const double off = rounding_ + 1e-12 * (std::fabs(q.x) + std::fabs(q.y));
  const double in_x = q.x - (min_x_ + double(cx) * cell_);
  const double in_y = q.y - (min_y_ + double(cy) * cell_);
  auto at_least_0 = [](double v) { return v > 0 ? v : 0.0; };
  const double left = at_least_0(in_x - off), right = at_least_0(cell_ - in_x - off);
  const double below = at_least_0(in_y - off), above = at_least_0(cell_ - in_y - off);
  double nearest_border = left < right ? left : right;
  if (below < nearest_border) nearest_border = below;
  if (above < nearest_border) nearest_border = above;
  // How far the cells i rows (or columns) away lie from q at least, on
  // the side of `gap`.
  auto away = [&](int i, double gap) { return double(i - 1) * cell_ + gap; };
  auto beyond = [&](double dx, double dy) { return dx * dx + dy * dy > kth; };
  auto cell = [&](int x, int y) {
    const int c = y * columns_ + x;
    scan(cell_start_[c], cell_start_[c + 1]);
  };

  // First the block of cells around q's, a row at a time, where it holds
  // few items; else q's cell alone.
  int r = 1;
  const int block_x0 = cx > 0 ? cx - 1 : 0, block_x1 = cx + 1 < columns_ ? cx + 1 : cx;
  const int block_y0 = cy > 0 ? cy - 1 : 0, block_y1 = cy + 1 < rows_ ? cy + 1 : cy;
  // The block's items in row y: one run.
  auto row_first = [&](int y) { return cell_start_[y * columns_ + block_x0]; };
  auto row_past = [&](int y) { return cell_start_[y * columns_ + block_x1 + 1]; };
  int in_block = 0;
  for (int y = block_y0; y <= block_y1; ++y) in_block += row_past(y) - row_first(y);
  if (in_block > kBlockMost * k) {
    cell(cx, cy);
  } else {
    for (int y = block_y0; y <= block_y1; ++y) scan(row_first(y), row_past(y));
    r = 2;
  }
  for (const int last = last_ring(cx, cy); r <= last; ++r) {
    if (beyond(away(r, nearest_border), 0)) break;
    // The ring's rows below and above q's, each one run of cells: those
    // within reach, the nearer the more central.
    const int x_first = cx - r < 0 ? 0 : cx - r;
    const int x_last = cx + r >= columns_ ? columns_ - 1 : cx + r;
    for (const int y : {cy - r, cy + r}) {
      if (y < 0 || y >= rows_) continue;
      const double dy = away(r, y < cy ? below : above);
      if (beyond(0, dy)) continue;
      int x0 = x_first, x1 = x_last;
      while (x0 < cx && beyond(away(cx - x0, left), dy)) ++x0;
      while (x1 > cx && beyond(away(x1 - cx, right), dy)) --x1;
      scan(cell_start_[y * columns_ + x0], cell_start_[y * columns_ + x1 + 1]);
    }
    // Its columns left and right of q's, between those rows, cell by cell.
    const int y_first = cy - r + 1 < 0 ? 0 : cy - r + 1;
    const int y_last = cy + r - 1 >= rows_ ? rows_ - 1 : cy + r - 1;
    for (const int x : {cx - r, cx + r}) {
      if (x < 0 || x >= columns_) continue;
      const double dx = away(r, x < cx ? left : right);
      if (beyond(dx, 0)) continue;
      int y0 = y_first, y1 = y_last;
      while (y0 < cy && beyond(dx, away(cy - y0, below))) ++y0;
      while (y1 > cy && beyond(dx, away(y1 - cy, above))) --y1;
      for (int y = y0; y <= y1; ++y) cell(x, y);
    }
  }
  for (int i = 0; i < n; ++i) out[i] = best[i].item;
  return n;
}
