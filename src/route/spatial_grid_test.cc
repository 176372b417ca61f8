// The grid's nearest items against a search of every item, on points of
// many shapes: spread evenly, in clusters far apart (few or many, which
// makes the grid's cells smaller), on a line, all at one
// point, on a lattice (many equal distances), far from the origin, on the
// cells' borders, dense beside sparse, with points not finite and items
// without a point among them; on grids of a cell an item and of four.
#include "route/spatial_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct Shape {
  std::string name;
  std::vector<Point> points;
};

std::vector<Shape> shapes() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Shape> out;
  auto add = [&](const std::string& name, int n, auto point) {
    Shape s{name, {}};
    for (int i = 0; i < n; ++i) s.points.push_back(point(i));
    out.push_back(s);
  };
  add("none", 0, [&](int) { return Point{0, 0}; });
  add("one", 1, [&](int) { return Point{3, 4}; });
  add("two", 2, [&](int i) { return Point{double(i), 0}; });
  add("spread evenly", 600, [&](int) { return Point{1000 * u(rng), 1000 * u(rng)}; });
  add("two clusters far apart", 500, [&](int i) {
    const double far = i % 2 ? 1e6 : 0;
    return Point{far + u(rng), far + u(rng)};
  });
  // Few cells of the first grid hold points: its cells are made smaller.
  add("drawings set far apart", 900, [&](int i) {
    const int drawing = i % 12;
    return Point{1e4 * (drawing % 4) + 50 * u(rng), 1e4 * (drawing / 4) + 30 * u(rng)};
  });
  add("on a line", 400, [&](int) { return Point{1e5 * u(rng), 7}; });
  add("on a slanted line", 300, [&](int i) { return Point{double(i), 2.0 * i}; });
  add("all at one point", 50, [&](int) { return Point{5, 5}; });
  add("a lattice", 400, [&](int i) { return Point{double(i % 20), double(i / 20)}; });
  add("one far out", 200, [&](int i) {
    return i == 0 ? Point{1e12, -1e12} : Point{u(rng), u(rng)};
  });
  // Far from the origin, where a cell's border is worked out to a few
  // units in the last place: the cells pruned by their distance must not
  // drop an item at the border.
  add("far from the origin", 500, [&](int) {
    return Point{1e9 + 50 * u(rng), -3e8 + 50 * u(rng)};
  });
  add("on the cells' borders", 441, [&](int i) {
    return Point{1e6 + 0.25 * (i % 21), 1e6 + 0.25 * (i / 21)};
  });
  add("dense and sparse", 700, [&](int i) {
    return i < 600 ? Point{u(rng), u(rng)} : Point{1000 * u(rng), 1000 * u(rng)};
  });
  add("not finite among them", 300, [&](int i) {
    if (i % 17 == 0) return Point{HUGE_VAL, 0};
    if (i % 23 == 0) return Point{std::nan(""), 1};
    return Point{100 * u(rng), 100 * u(rng)};
  });
  return out;
}

// The k nearest by squared distance, of equal ones the smallest item.
std::vector<int> brute_force(const std::vector<Point>& points, const std::vector<int>& ids,
                             Point q, int k, const std::vector<bool>& wanted) {
  std::vector<std::pair<double, int>> all;
  for (int i = 0; i < int(ids.size()); ++i) {
    if (ids[std::size_t(i)] == SpatialGrid::kNoPoint || !wanted[std::size_t(i)]) continue;
    const Point p = points[std::size_t(ids[std::size_t(i)])];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    all.push_back({squared_distance(q, p), i});
  }
  std::sort(all.begin(), all.end());
  std::vector<int> out;
  for (int i = 0; i < k && i < int(all.size()); ++i) out.push_back(all[std::size_t(i)].second);
  return out;
}

TEST(SpatialGrid, NearestItemsAreThoseOfASearchOfEveryItem) {
  std::mt19937 rng(5);
  for (const int cells_per_item : {1, 4})
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name + ", cells an item " + std::to_string(cells_per_item));
    const int n = int(shape.points.size());
    // Items: every point, some twice, some without a point.
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(i);
    for (int i = 0; i < n; i += 7) ids.push_back(i);
    for (int i = 0; i < n; i += 11) ids[std::size_t(i)] = SpatialGrid::kNoPoint;
    std::vector<bool> wanted(ids.size()), every(ids.size(), true);
    for (std::size_t i = 0; i < ids.size(); ++i) wanted[i] = i % 3 != 1;

    test_support::RoutingMemory memory(
        SpatialGrid::bytes_needed(int(ids.size()), cells_per_item) + 64);
    const SpatialGrid grid(memory.arena, shape.points.data(), ids.data(), int(ids.size()),
                           cells_per_item);
    // Queries at the points, between them, and beside the grid.
    std::vector<Point> queries;
    for (int i = 0; i < n && queries.size() < 60; i += 1 + n / 40)
      queries.push_back(shape.points[std::size_t(i)]);
    std::uniform_real_distribution<double> u(-0.5, 1.5);
    for (int i = 0; i < 20; ++i) {
      const Point a = n ? shape.points[std::size_t(rng() % unsigned(n))] : Point{0, 0};
      queries.push_back(Point{a.x + u(rng), a.y - u(rng)});
    }
    queries.push_back(Point{-1e9, 3});
    for (const Point q : queries) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      SCOPED_TRACE(testing::Message() << "query " << q.x << " " << q.y);
      for (int k : {1, 3, 10, SpatialGrid::kMostK}) {
        int out[SpatialGrid::kMostK];
        const int found =
            grid.nearest_k(q, k, out, [&](int item) { return wanted[std::size_t(item)]; });
        EXPECT_EQ(std::vector<int>(out, out + found), brute_force(shape.points, ids, q, k, wanted))
            << "k " << k;
      }
      // Told that k wanted items lie within the k-th one's distance, or
      // farther, the search finds the same.
      for (int k : {1, 10}) {
        const std::vector<int> nearest = brute_force(shape.points, ids, q, k, wanted);
        if (int(nearest.size()) < k) continue;
        const double kth =
            squared_distance(q, shape.points[std::size_t(ids[std::size_t(nearest.back())])]);
        for (double within : {kth, 4 * kth + 1}) {
          int out[SpatialGrid::kMostK];
          const int found = grid.nearest_k_within(
              q, k, out, [&](int item) { return wanted[std::size_t(item)]; }, within);
          EXPECT_EQ(std::vector<int>(out, out + found), nearest) << "k " << k << " within " << within;
        }
      }
      // A bound on the items looked at that no search reaches finds the
      // same; a bound that one may reach finds the nearest of a subset.
      for (int most : {int(ids.size()), 1 << 30}) {
        int out[SpatialGrid::kMostK];
        const int found = grid.nearest_k(
            q, 10, out, [&](int item) { return wanted[std::size_t(item)]; }, most);
        EXPECT_EQ(std::vector<int>(out, out + found), brute_force(shape.points, ids, q, 10, wanted))
            << "most looked at " << most;
      }
      {
        int out[SpatialGrid::kMostK];
        const int found = grid.nearest_k(q, 5, out, [](int) { return true; }, 8);
        const std::vector<int> all = brute_force(shape.points, ids, q, int(ids.size()), every);
        for (int i = 0; i < found; ++i) {
          EXPECT_NE(std::find(all.begin(), all.end(), out[i]), all.end());
          if (i > 0) {
            const Point a = shape.points[std::size_t(ids[std::size_t(out[i - 1])])];
            const Point b = shape.points[std::size_t(ids[std::size_t(out[i])])];
            const double da = squared_distance(q, a), db = squared_distance(q, b);
            EXPECT_TRUE(da < db || (da == db && out[i - 1] < out[i]));
          }
        }
        EXPECT_EQ(found, std::min<int>(5, int(all.size())));
      }
      const std::vector<int> one = brute_force(shape.points, ids, q, 1, every);
      EXPECT_EQ(grid.nearest(q, [](int) { return true; }, 1 << 30),
                one.empty() ? SpatialGrid::kNone : one[0]);
    }
  }
}

}  // namespace
