#include "route/trails.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "route/spatial_grid.h"

namespace {

// A group of up to so many odd points weighs every pair of them.
constexpr int kFewOddPoints = 16;
// In a group of more, the pairs tried from each odd point, nearest first.
constexpr int kPairCandidates = 4;
// How many odd points the pairing of a point left over looks at around it
// before it takes the next unpaired one of its group in the file's order.
constexpr int kPairingLookedAt = 64;

}  // namespace

Trails::Trails(Arena& arena, const KeptSegment* segments, int count, const PointGroups& points)
    : segments_(segments),
      edges_(arena.take<Edge>(std::size_t(count))),
      steps_(arena.take<int>(std::size_t(count))),
      trails_(arena.take<Trail>(std::size_t(count))),
      group_first_(arena.take<int>(std::size_t(count))) {
  edge_count_ = make_edges(count);
  const std::size_t mark = arena.mark();
  const int n = points.count();
  int* group_of = arena.take<int>(std::size_t(n));
  make_groups(arena, n, group_of);
  int* paired_from = arena.take<int>(std::size_t(n / 2 + 1));
  int* paired_to = arena.take<int>(std::size_t(n / 2 + 1));
  const int pairs = pair_odd_points(arena, points, group_of, paired_from, paired_to);
  walk_circuits(arena, n, paired_from, paired_to, pairs);
  arena.release(mark);
}

int Trails::step_from(Step s) const { return s.turned ? to(s.edge) : from(s.edge); }
int Trails::step_to(Step s) const { return s.turned ? from(s.edge) : to(s.edge); }

int Trails::first_segment(int t) const {
  int first = edges_[step(trails_[t].first_step).edge].first;
  for (int i = 1; i < trails_[t].steps; ++i) {
    const int f = edges_[step(trails_[t].first_step + i).edge].first;
    if (f < first) first = f;
  }
  return first;
}

// A loose segment is an edge; so is each run of a polyline block whose
// segments go end to start.
int Trails::make_edges(int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const KeptSegment& s = segments_[i];
    const bool goes_on = i > 0 && s.block != KeptSegment::kLoose &&
                         s.block == segments_[i - 1].block && s.start == segments_[i - 1].end;
    if (goes_on)
      ++edges_[n - 1].count;
    else
      edges_[n++] = Edge{i, 1};
  }
  return n;
}

// The groups of touching segments: the points joined by edges, found by
// union and find, numbered in the order of their first edge.
void Trails::make_groups(Arena& arena, int points, int* group_of) {
  const std::size_t mark = arena.mark();
  int* parent = arena.take<int>(std::size_t(points));
  int* number = arena.take<int>(std::size_t(points));
  for (int p = 0; p < points; ++p) parent[p] = p, number[p] = -1;
  auto root = [&](int p) {
    while (parent[p] != p) p = parent[p] = parent[parent[p]];
    return p;
  };
  for (int e = 0; e < edge_count_; ++e) {
    const int a = root(from(e)), b = root(to(e));
    if (a < b) parent[b] = a;
    if (b < a) parent[a] = b;
  }
  // A point's parent is never a later point, so in one pass from the
  // first each parent becomes the root: the parent's parent is one by then.
  for (int p = 0; p < points; ++p) parent[p] = parent[parent[p]];
  // Numbered by their first segment; an arc counts only in a group of
  // arcs alone, so that a route through arcs still starts as one through
  // segments does, from the file's first segment.
  bool arcs_left = false;
  for (int pass = 0; pass < 2 && (pass == 0 || arcs_left); ++pass) {
    for (int e = 0; e < edge_count_; ++e) {
      if (pass == 0 && segments_[edges_[e].first].arc != KeptSegment::kNotArc) {
        arcs_left = true;
        continue;
      }
      const int r = parent[from(e)];
      if (number[r] < 0) {
        number[r] = group_count_;
        group_first_[group_count_++] = edges_[e].first;
      }
    }
  }
  for (int p = 0; p < points; ++p) group_of[p] = number[parent[p]];
  arena.release(mark);
}

// Pairs the points of each group at which an odd number of edges end.
// Each pair stands next to each other in the group's circuit, so the two
// points end two different trails, and the route may bridge them: near
// points are paired first. A group with two odd points pairs them; one
// with few pairs them shortest first; in the others, of the pairs between
// each point and its nearest odd points of the same group the shortest
// are taken first; a point left over pairs with the nearest unpaired one
// of its group, or else with the next unpaired one of its group in the
// file's order. Gives the number of pairs.
int Trails::pair_odd_points(Arena& arena, const PointGroups& points, const int* group_of,
                            int* paired_from, int* paired_to) {
  const std::size_t mark = arena.mark();
  const int n = points.count();
  int* degree = arena.take<int>(std::size_t(n));
  for (int p = 0; p < n; ++p) degree[p] = 0;
  for (int e = 0; e < edge_count_; ++e) ++degree[from(e)], ++degree[to(e)];
  int odd_count = 0;
  for (int p = 0; p < n; ++p) odd_count += degree[p] & 1;
  int* odd = arena.take<int>(std::size_t(odd_count) + 1);
  for (int p = 0, k = 0; p < n; ++p)
    if (degree[p] & 1) odd[k++] = p;

  // The odd points of each group, in file order: items[start[g]] onwards.
  int* start = arena.take<int>(std::size_t(group_count_) + 1);
  int* items = arena.take<int>(std::size_t(odd_count) + 1);
  for (int g = 0; g <= group_count_; ++g) start[g] = 0;
  for (int k = 0; k < odd_count; ++k) ++start[group_of[odd[k]] + 1];
  for (int g = 0; g < group_count_; ++g) start[g + 1] += start[g];
  int* next_unpaired = arena.take<int>(std::size_t(group_count_) + 1);
  for (int g = 0; g < group_count_; ++g) next_unpaired[g] = start[g];
  for (int k = 0; k < odd_count; ++k) items[next_unpaired[group_of[odd[k]]]++] = k;
  for (int g = 0; g < group_count_; ++g) next_unpaired[g] = start[g];
  auto odd_in_group = [&](int g) { return start[g + 1] - start[g]; };

  unsigned char* paired = arena.take<unsigned char>(std::size_t(odd_count) + 1);
  for (int k = 0; k < odd_count; ++k) paired[k] = 0;
  int pairs = 0;
  auto pair = [&](int v, int w) {
    paired[v] = paired[w] = 1;
    paired_from[pairs] = odd[v];
    paired_to[pairs++] = odd[w];
  };
  // A group of few odd points pairs them among themselves, every pair
  // weighed, shortest first (equal ones in the order of the file).
  for (int g = 0; g < group_count_; ++g) {
    const int n = odd_in_group(g);
    if (n == 2) pair(items[start[g]], items[start[g] + 1]);
    if (n <= 2 || n > kFewOddPoints) continue;
    struct Pair {
      double d;
      int v, w;
    } pairs_of_group[kFewOddPoints * (kFewOddPoints - 1) / 2];
    int count = 0;
    bool finite = true;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const int v = items[start[g] + i], w = items[start[g] + j];
        const double d = squared_distance(points.point(odd[v]), points.point(odd[w]));
        finite = finite && d == d;
        pairs_of_group[count++] = Pair{d, v, w};
      }
    }
    if (!finite) continue;  // left to the pairing below, which takes any
    std::sort(pairs_of_group, pairs_of_group + count, [](const Pair& a, const Pair& b) {
      return a.d < b.d || (a.d == b.d && (a.v < b.v || (a.v == b.v && a.w < b.w)));
    });
    for (int i = 0; i < count; ++i)
      if (!paired[pairs_of_group[i].v] && !paired[pairs_of_group[i].w])
        pair(pairs_of_group[i].v, pairs_of_group[i].w);
  }

  // The odd points of the groups with more, in a grid.
  int* placed = arena.take<int>(std::size_t(odd_count) + 1);
  int many = 0;
  for (int k = 0; k < odd_count; ++k) {
    placed[k] = paired[k] ? SpatialGrid::kNoPoint : odd[k];
    many += !paired[k];
  }
  const SpatialGrid grid(arena, points.all(), placed, odd_count);
  auto same_group = [&](int v) {
    return [&, v](int u) { return u != v && group_of[odd[u]] == group_of[odd[v]]; };
  };

  // Shortest first, as many candidates as the memory left holds: each is
  // its squared length cut to the top 34 bits, which keep their order, and
  // its two points, 17 bits each (the odd points are fewer than 2^17; the
  // line limit allows at most 100 000 points).
  const std::size_t room = (arena.size() - arena.mark()) / sizeof(uint64_t);
  const int per = int(std::min<std::size_t>(kPairCandidates, many > 0 ? room / std::size_t(many) : 0));
  if (per > 0 && odd_count < (1 << 17)) {
    uint64_t* keyed = arena.take<uint64_t>(std::size_t(many) * std::size_t(per));
    int candidates = 0;
    int near[kPairCandidates];
    for (int v = 0; v < odd_count; ++v) {
      if (paired[v] || placed[v] == SpatialGrid::kNoPoint) continue;
      const Point at = points.point(odd[v]);
      const int others = odd_in_group(group_of[odd[v]]) - 1;
      const int found = grid.nearest_k(at, std::min(per, others), near, same_group(v),
                                       kPairingLookedAt);
      for (int j = 0; j < found; ++j) {
        const double d = squared_distance(at, points.point(odd[near[j]]));
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        keyed[candidates++] = (bits >> 30 << 34) | uint64_t(v) << 17 | uint64_t(near[j]);
      }
    }
    std::sort(keyed, keyed + candidates);
    for (int i = 0; i < candidates; ++i) {
      const int v = int(keyed[i] >> 17 & ((1u << 17) - 1)), w = int(keyed[i] & ((1u << 17) - 1));
      if (!paired[v] && !paired[w]) pair(v, w);
    }
  }
  for (int k = 0; k < odd_count; ++k) {
    if (paired[k]) continue;
    int w = grid.nearest(points.point(odd[k]),
                         [&](int u) { return !paired[u] && same_group(k)(u); }, kPairingLookedAt);
    if (w == SpatialGrid::kNone) {
      // Points that are not finite are not in the grid.
      int& next = next_unpaired[group_of[odd[k]]];
      while (paired[items[next]] || items[next] == k) ++next;
      w = items[next];
    }
    pair(k, w);
  }
  arena.release(mark);
  return pairs;
}

// One Euler circuit for each group, over its edges and the added ones that
// pair its odd points, cut at the added ones into trails.
void Trails::walk_circuits(Arena& arena, int points, const int* paired_from,
                           const int* paired_to, int pairs) {
  const std::size_t mark = arena.mark();
  const int all = edge_count_ + pairs;  // added edges follow the edges
  auto end_a = [&](int x) { return x < edge_count_ ? from(x) : paired_from[x - edge_count_]; };
  auto end_b = [&](int x) { return x < edge_count_ ? to(x) : paired_to[x - edge_count_]; };

  // The edges at each point, in the order of the file.
  int* first = arena.take<int>(std::size_t(points) + 1);
  int* at = arena.take<int>(2 * std::size_t(all) + 1);
  int* next = arena.take<int>(std::size_t(points) + 1);
  for (int p = 0; p <= points; ++p) first[p] = 0;
  for (int x = 0; x < all; ++x) ++first[end_a(x) + 1], ++first[end_b(x) + 1];
  for (int p = 0; p < points; ++p) first[p + 1] += first[p];
  for (int p = 0; p < points; ++p) next[p] = first[p];
  for (int x = 0; x < all; ++x) at[next[end_a(x)]++] = x, at[next[end_b(x)]++] = x;
  for (int p = 0; p < points; ++p) next[p] = first[p];

  unsigned char* used = arena.take<unsigned char>(std::size_t(all) + 1);
  for (int x = 0; x < all; ++x) used[x] = 0;
  struct Frame {
    int point, step;
  };
  Frame* stack = arena.take<Frame>(std::size_t(all) + 1);
  int* circuit = arena.take<int>(std::size_t(all) + 1);

  int written = 0;  // steps kept in steps_
  for (int g = 0; g < group_count_; ++g) {
    // Hierholzer's walk from the start of the group's first segment: go on
    // along unused edges; at a point with none left, the step that led
    // there is the circuit's next from its end.
    int length = 0, depth = 0;
    stack[depth++] = Frame{segments_[group_first_[g]].start, -1};
    while (depth > 0) {
      const int p = stack[depth - 1].point;
      while (next[p] < first[p + 1] && used[at[next[p]]]) ++next[p];
      if (next[p] < first[p + 1]) {
        const int x = at[next[p]];
        used[x] = 1;
        const bool turned = end_a(x) != p;
        stack[depth++] = Frame{turned ? end_a(x) : end_b(x), x * 2 + int(turned)};
      } else {
        const int step = stack[--depth].step;
        if (step >= 0) circuit[length++] = step;
      }
    }
    // The circuit's steps came last first: it runs from circuit[length - 1]
    // down. The trails run between the added edges, from the step after
    // the first added one; without any, the circuit is one closed trail.
    int cut = length;
    for (int j = length - 1; j >= 0 && cut == length; --j)
      if (circuit[j] >> 1 >= edge_count_) cut = j;
    bool open = false;
    for (int k = 0, j = cut - 1; k < length; ++k, --j) {
      if (j < 0) j = length - 1;
      const int step = circuit[j];
      if (step >> 1 >= edge_count_) {
        open = false;
        continue;
      }
      if (!open) trails_[trail_count_++] = Trail{written, 0, g};
      open = true;
      steps_[written++] = step;
      ++trails_[trail_count_ - 1].steps;
    }
  }
  arena.release(mark);
}
