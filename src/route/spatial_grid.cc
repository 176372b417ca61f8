#include "route/spatial_grid.h"

#include <cmath>

namespace {

// A grid whose cells are as wide as wanted (a cell an item, unless asked
// for more), or wider to keep it within the cells wanted along its longer
// side, takes at most three times the cells wanted, and one more (a few
// more, rounded).
constexpr int kMostCellsPerWanted = 3;
// A grid counts as crowded where fewer than one cell in kFewestOccupied
// holds items (drawings set far apart, each dense); its cells are then
// made smaller, about kMostCellsPerWanted times as many, a little fewer by
// the margin so that rounding keeps them within the grid's memory.
constexpr int kFewestOccupied = 8;
constexpr double kCrowdedMargin = 1.05;

}  // namespace

std::size_t SpatialGrid::bytes_needed(int n, int cells_per_item) {
  const std::size_t items = std::size_t(n > 0 ? n : 1);
  const std::size_t cells =
      std::size_t(kMostCellsPerWanted) * std::size_t(cells_per_item) * items + 5;
  // The items, the cells' offsets and, while the grid is made, each
  // item's cell.
  return (2 * items + cells + 1) * sizeof(int) + items * sizeof(Point) +
         4 * alignof(std::max_align_t);
}

SpatialGrid::SpatialGrid(Arena& arena, const Point* points, const int* ids, int n,
                         int cells_per_item)
    : points_(points), ids_(ids) {
  auto in = [&](int item) { return ids_[item] != kNoPoint && finite(at(item)); };
  double max_x = 0, max_y = 0;
  for (int i = 0; i < n; ++i) {
    if (!in(i)) continue;
    const Point p = at(i);
    if (in_grid_++ == 0) {
      min_x_ = max_x = p.x;
      min_y_ = max_y = p.y;
    }
    // Finite, so plain comparisons: no call for each point.
    if (p.x < min_x_) min_x_ = p.x;
    if (p.x > max_x) max_x = p.x;
    if (p.y < min_y_) min_y_ = p.y;
    if (p.y > max_y) max_y = p.y;
  }

  // As many cells as asked for an item; no side of the grid longer than
  // the number of cells wanted, however flat the drawing.
  const double wanted = in_grid_ > 2 ? double(cells_per_item) * double(in_grid_) : 1.0;
  const double w = max_x - min_x_, h = max_y - min_y_;
  auto size_cells = [&](double cell) {
    const double columns = std::floor(w / cell) + 1, rows = std::floor(h / cell) + 1;
    // Sizes too small to divide by stay one cell.
    if (!(cell > 0) || columns * rows > kMostCellsPerWanted * wanted + 4) return false;
    cell_ = cell;
    columns_ = int(columns);
    rows_ = int(rows);
    return true;
  };
  if (std::isfinite(w) && std::isfinite(h) && (w > 0 || h > 0))
    size_cells(std::fmax(std::sqrt(w * h / wanted), std::fmax(w, h) / wanted));
  items_ = arena.take<int>(std::size_t(in_grid_) + 1);
  placed_ = arena.take<Point>(std::size_t(in_grid_) + 1);
  auto cell_of = [&](int item) { return row(at(item).y) * columns_ + column(at(item).x); };
  const std::size_t mark = arena.mark();
  // Each item's cell, worked out once as the cells are counted (kNoPoint
  // for an item out of the grid), kept until the items are placed.
  int* cell_of_item = nullptr;
  std::size_t cells_taken = mark;
  auto count_in_cells = [&] {
    const int cells = columns_ * rows_;
    cell_start_ = arena.take<int>(std::size_t(cells) + 1);
    cells_taken = arena.mark();
    cell_of_item = arena.take<int>(std::size_t(n > 0 ? n : 1));
    for (int c = 0; c <= cells; ++c) cell_start_[c] = 0;
    for (int i = 0; i < n; ++i) {
      const int c = in(i) ? cell_of(i) : kNoPoint;
      cell_of_item[i] = c;
      if (c != kNoPoint) ++cell_start_[c + 1];
    }
    int occupied = 0;
    for (int c = 1; c <= cells; ++c) occupied += cell_start_[c] > 0;
    return occupied;
  };
  // Where the items crowd into few cells, the cells are made as small as
  // the grid's memory allows, so that a search looks at fewer items; where
  // even that many would not fit, they stay as they were.
  if (count_in_cells() * kFewestOccupied < columns_ * rows_ && columns_ * rows_ > 1) {
    arena.release(mark);
    size_cells(cell_ / std::sqrt(double(kMostCellsPerWanted)) * kCrowdedMargin);
    count_in_cells();
  }
  const int cells = columns_ * rows_;
  for (int c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
  // Each item into its cell, in item order: cell_start_[c] runs ahead as
  // the cell fills, and is set back afterwards.
  for (int i = 0; i < n; ++i) {
    const int c = cell_of_item[i];
    if (c == kNoPoint) continue;
    const int k = cell_start_[c]++;
    items_[k] = i;
    placed_[k] = at(i);
  }
  arena.release(cells_taken);
  for (int c = cells; c > 0; --c) cell_start_[c] = cell_start_[c - 1];
  cell_start_[0] = 0;
  // Far more than the few units in the last place that working out a
  // column and a cell's border may be off by.
  rounding_ = 1e-12 * (std::fabs(min_x_) + std::fabs(min_y_) + double(columns_ + rows_) * cell_);
}

int SpatialGrid::column(double x) const {
  const double v = (x - min_x_) / cell_;
  if (!(v > 0)) return 0;
  return v >= double(columns_) ? columns_ - 1 : int(v);
}

int SpatialGrid::row(double y) const {
  const double v = (y - min_y_) / cell_;
  if (!(v > 0)) return 0;
  return v >= double(rows_) ? rows_ - 1 : int(v);
}

int SpatialGrid::last_ring(int cx, int cy) const {
  int r = cx;
  if (columns_ - 1 - cx > r) r = columns_ - 1 - cx;
  if (cy > r) r = cy;
  if (rows_ - 1 - cy > r) r = rows_ - 1 - cy;
  return r;
}

double SpatialGrid::margin_in_cell(Point q, int cx, int cy) const {
  const double left = q.x - (min_x_ + double(cx) * cell_);
  const double below = q.y - (min_y_ + double(cy) * cell_);
  const double m = std::fmin(std::fmin(left, cell_ - left), std::fmin(below, cell_ - below));
  return m > 0 ? m : 0;
}

