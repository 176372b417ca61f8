#include "route/tour_start.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "route/spatial_grid.h"

namespace {

// Buckets that sort_bridge_keys spreads its keys over, and the fewest keys
// for which it does.
constexpr int kKeyBuckets = 4096;
constexpr std::size_t kFewestBucketed = 2048;

// Rounds of greedy joining between the runs of pieces, at most.
constexpr int kGreedyRounds = 6;
// How many free ends the joining of greedy runs looks at around each.
constexpr int kJoinLookedAt = 256;
// The greedy start sorts its candidate bridges by a key of 64 bits: the
// squared length's bits, which keep their order, above kNumberBits bits
// of the candidate's number, which decides ties.
constexpr int kNumberBits = 20;

// The place of (x, y) on a Hilbert curve through a grid of 2^16 by 2^16.
uint32_t hilbert(uint32_t x, uint32_t y) {
  uint32_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = 0xffff - x;
        y = 0xffff - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

// The memory left in `arena` beyond `reserved` bytes.
std::size_t room(const Arena& arena, std::size_t reserved) {
  const std::size_t left = arena.size() - arena.mark();
  return left > reserved ? left - reserved : 0;
}

}  // namespace

// The keys are first spread over buckets by their value above the least
// key of a bridge of some length (those of length 0 in the first bucket),
// in place, which keeps their order, and then each bucket is sorted: most
// bridges' lengths crowd a few binades, so the buckets are short.
void sort_bridge_keys(Arena& arena, uint64_t* keys, std::size_t count, uint64_t least_of_length) {
  if (count < kFewestBucketed || room(arena, 0) < 2 * (kKeyBuckets + 1) * sizeof(int) + 64) {
    std::sort(keys, keys + count);
    return;
  }
  const std::size_t mark = arena.mark();
  uint64_t low = ~uint64_t(0), high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (keys[i] >= least_of_length && keys[i] < low) low = keys[i];
    if (keys[i] > high) high = keys[i];
  }
  if (low > high) low = high;
  int shift = 0;
  while (((high - low) >> shift) >= uint64_t(kKeyBuckets - 1)) ++shift;
  auto bucket = [&](uint64_t key) { return key < low ? 0 : 1 + int((key - low) >> shift); };
  // Bucket b holds places start[b] to start[b + 1]; next[b] is its first
  // place not yet holding a key of its own.
  int* start = arena.take<int>(kKeyBuckets + 1);
  int* next = arena.take<int>(kKeyBuckets + 1);
  for (int b = 0; b <= kKeyBuckets; ++b) start[b] = 0;
  for (std::size_t i = 0; i < count; ++i) ++start[bucket(keys[i]) + 1];
  for (int b = 0; b < kKeyBuckets; ++b) start[b + 1] += start[b];
  for (int b = 0; b < kKeyBuckets; ++b) next[b] = start[b];
  for (int b = 0; b < kKeyBuckets; ++b) {
    while (next[b] < start[b + 1]) {
      // The key at the bucket's first open place goes to its own bucket,
      // and the key it takes the place of on, until one belongs here.
      uint64_t key = keys[next[b]];
      for (int own = bucket(key); own != b; own = bucket(key)) std::swap(key, keys[next[own]++]);
      keys[next[b]++] = key;
    }
    std::sort(keys + start[b], keys + start[b + 1]);
  }
  arena.release(mark);
}

NeighbourLists find_neighbours(Arena& arena, const PieceCycle& cycle, int count) {
  const int nodes = cycle.nodes();
  NeighbourLists lists;
  lists.count = count;
  lists.table = arena.take<int>(std::size_t(nodes) * std::size_t(count));
  const std::size_t mark = arena.mark();
  const SpatialGrid grid(arena, cycle.points().all(), cycle.groups(), nodes);
  for (int u = 0; u < nodes; ++u) {
    int* out = lists.table + std::size_t(u) * std::size_t(count);
    int found = 0;
    if (cycle.stands_nowhere(u)) {
      // No point: its list stays empty.
    } else if ((u & 1) != 0 && cycle.group(u) == cycle.group(u - 1)) {
      // The second end of a piece whose ends meet (a closed trail) has
      // the first one's list: the same point, the same piece left out.
      for (; found < count && out[found - count] >= 0; ++found) out[found] = out[found - count];
    } else if ((u & 1) != 0 && out[-1] >= 0) {
      // The first end's list is full, of other pieces: its farthest and
      // the way between the ends bound how far this end's nearest lie (a
      // little more, for the rounding of the distances).
      const Point q = cycle.at(u), p = cycle.at(u - 1);
      const double reach = std::sqrt(squared_distance(p, cycle.at(out[-1]))) +
                           std::sqrt(squared_distance(q, p));
      found = grid.nearest_k_within(q, count, out, [&](int v) {
        return PieceCycle::piece(v) != PieceCycle::piece(u);
      }, reach * reach * (1 + 1e-9));
    } else {
      found = grid.nearest_k(cycle.at(u), count, out, [&](int v) {
        return PieceCycle::piece(v) != PieceCycle::piece(u);
      });
    }
    for (int j = found; j < count; ++j) out[j] = -1;
  }
  arena.release(mark);
  return lists;
}

namespace {

// A closed trail stands in the closed neighbour lists at so many of its
// points at most, spread along it: enough to see it from every side (the
// search then starts it at its best point, restart_closed_trail).
constexpr int kAnchors = 4;
// The nearest of those points that each end's list is made from, of
// however many trails they are (the list keeps one point a trail).
constexpr int kClosedPointsLooked = 6;
// Points looked at, at most, for each end's list.
constexpr int kClosedPointsMost = 12;
// The closed trails' points have a grid of their own, with so many cells a
// point where they are many: they are far fewer than the piece ends that
// look for them, and crowd where the ends do, so that a cell an item would
// hold dozens of them where the ends are. Where they are few, the finer
// grid's making costs more than it saves.
constexpr int kClosedCellsPerPoint = 4;
constexpr int kFewestPointsOnFinerGrid = 1000;

int closed_cells_per_point(int points) {
  return points >= kFewestPointsOnFinerGrid ? kClosedCellsPerPoint : 1;
}

// The steps of closed trail k that stand for it: every stride-th.
int anchor_stride(const PieceCycle& cycle, int k) {
  const int steps = cycle.trails().trail(k).steps;
  return (steps + kAnchors - 1) / kAnchors;
}

int closed_points(const PieceCycle& cycle) {
  int points = 0;
  for (int k = 0; k < cycle.pieces(); ++k)
    if (cycle.closed_piece(k)) {
      const int stride = anchor_stride(cycle, k);
      points += (cycle.trails().trail(k).steps + stride - 1) / stride;
    }
  return points;
}

}  // namespace

std::size_t closed_neighbour_bytes(const PieceCycle& cycle, int count) {
  const int points = closed_points(cycle);
  if (points == 0) return 0;
  return 2 * std::size_t(cycle.nodes()) * std::size_t(count) * sizeof(int) +
         std::size_t(points) * 3 * sizeof(int) +
         SpatialGrid::bytes_needed(points, closed_cells_per_point(points)) + 256;
}

ClosedNeighbourLists find_closed_neighbours(Arena& arena, const PieceCycle& cycle, int count) {
  ClosedNeighbourLists lists;
  const int points = closed_points(cycle);
  if (points == 0) return lists;
  const int nodes = cycle.nodes();
  lists.count = count;
  lists.trail_node = arena.take<int>(std::size_t(nodes) * std::size_t(count));
  lists.step = arena.take<int>(std::size_t(nodes) * std::size_t(count));
  const std::size_t mark = arena.mark();
  int* groups = arena.take<int>(std::size_t(points));
  int* piece_of = arena.take<int>(std::size_t(points));
  int* step_of = arena.take<int>(std::size_t(points));
  int at = 0;
  for (int k = 0; k < cycle.pieces(); ++k) {
    if (!cycle.closed_piece(k)) continue;
    for (int r = 0; r < cycle.trails().trail(k).steps; r += anchor_stride(cycle, k), ++at) {
      groups[at] = cycle.start_point(k, r);
      piece_of[at] = k;
      step_of[at] = r;
    }
  }
  const SpatialGrid grid(arena, cycle.points().all(), groups, points,
                         closed_cells_per_point(points));
  for (int u = 0; u < nodes; ++u) {
    int* node_out = lists.trail_node + std::size_t(u) * std::size_t(count);
    int* step_out = lists.step + std::size_t(u) * std::size_t(count);
    // As in the neighbour lists, the second end of a closed trail has the
    // first one's.
    if ((u & 1) != 0 && cycle.group(u) == cycle.group(u - 1)) {
      std::copy(node_out - count, node_out, node_out);
      std::copy(step_out - count, step_out, step_out);
      continue;
    }
    int found = 0;
    if (!cycle.stands_nowhere(u)) {
      // The nearest points of closed trails other than u's, the first of
      // each trail.
      int near[SpatialGrid::kMostK];
      const int k = PieceCycle::piece(u);
      auto taken = [&](int piece) {
        for (int j = 0; j < found; ++j)
          if (node_out[j] == 2 * piece) return true;
        return false;
      };
      const int got = grid.nearest_k(cycle.at(u), kClosedPointsLooked, near,
                                     [&](int i) { return piece_of[i] != k; }, kClosedPointsMost);
      for (int j = 0; j < got && found < count; ++j) {
        if (taken(piece_of[near[j]])) continue;
        node_out[found] = 2 * piece_of[near[j]];
        step_out[found] = step_of[near[j]];
        ++found;
      }
    }
    for (int j = found; j < count; ++j) node_out[j] = -1, step_out[j] = -1;
  }
  arena.release(mark);
  return lists;
}

std::size_t greedy_bytes(int pieces, int candidates) {
  const std::size_t ends = 2 * std::size_t(pieces);
  return ends * (sizeof(int) + sizeof(int) / 2 + 4 * sizeof(int) + 1 +
                 std::size_t(candidates) * sizeof(uint64_t)) +
         SpatialGrid::bytes_needed(int(ends)) + 1024;
}

void start_greedily(Arena& arena, PieceCycle& cycle, const NeighbourLists& neighbours) {
  const std::size_t mark = arena.mark();
  const int pieces = cycle.pieces();
  const int ends = 2 * pieces;
  const int* groups = cycle.groups();
  const PointGroups& points = cycle.points();
  auto piece = [](int node) { return PieceCycle::piece(node); };
  int* partner = arena.take<int>(std::size_t(ends));  // across the bridge; -1 while free
  int* run_of = arena.take<int>(std::size_t(pieces));
  for (int u = 0; u < ends; ++u) partner[u] = -1;
  for (int k = 0; k < pieces; ++k) run_of[k] = k;
  auto run = [&](int k) {
    while (run_of[k] != k) k = run_of[k] = run_of[run_of[k]];
    return k;
  };
  int runs = pieces;
  // Takes the candidates (u, v) that `each(add)` gives, shortest first.
  // Each key is the bits of the squared length cut to 64 - kNumberBits
  // bits, and the candidate's number.
  auto take_shortest = [&](std::size_t most, auto each, auto pair_of) {
    const std::size_t round_mark = arena.mark();
    uint64_t* keyed = arena.take<uint64_t>(most + 1);
    std::size_t count = 0;
    each([&](int u, int v, uint64_t number) {
      if (number >> kNumberBits != 0) {
        console::err("segchain: a candidate bridge's number does not fit its key\n");
        std::abort();
      }
      uint64_t bits;
      const double d = squared_distance(points.point(groups[u]), points.point(groups[v]));
      std::memcpy(&bits, &d, sizeof bits);
      keyed[count++] = (bits >> kNumberBits << kNumberBits) | number;
    });
    sort_bridge_keys(arena, keyed, count, uint64_t(1) << kNumberBits);
    int joined = 0;
    for (std::size_t i = 0; i < count; ++i) {
      int u, v;
      pair_of(keyed[i] & ((uint64_t(1) << kNumberBits) - 1), &u, &v);
      if (partner[u] >= 0 || partner[v] >= 0 || run(piece(u)) == run(piece(v))) continue;
      partner[u] = v, partner[v] = u;
      run_of[run(piece(u))] = run(piece(v));
      ++joined;
    }
    arena.release(round_mark);
    return joined;
  };

  // As many candidates an end as the memory left holds, up to the most;
  // they are given back before the tables that follow are taken.
  const int per = int(std::min<std::size_t>(
      std::min(kGreedyCandidates, neighbours.count),
      room(arena, 64) / (std::size_t(ends) * sizeof(uint64_t))));
  if (per > 0) runs -= take_shortest(
      std::size_t(ends) * std::size_t(per),
      [&](auto add) {
        for (int u = 0; u < ends; ++u) {
          const int* near = neighbours.of(u);
          for (int j = 0; j < per && near[j] >= 0; ++j) {
            const int v = near[j];
            bool twice = false;  // the same bridge, seen from v first
            if (v < u) {
              const int* from_v = neighbours.of(v);
              for (int i = 0; i < per && !twice; ++i) twice = from_v[i] == u;
            }
            if (!twice) add(u, v, uint64_t(u * per + j));
          }
        }
      },
      [&](uint64_t c, int* u, int* v) {
        *u = int(c) / per;
        *v = neighbours.of(*u)[int(c) % per];
      });

  // The runs' free ends, each with the free end at the other end of its run.
  int* free_ends = arena.take<int>(std::size_t(ends));
  int* other_end = arena.take<int>(std::size_t(ends));
  int* free_groups = arena.take<int>(std::size_t(ends));
  int* item_of = arena.take<int>(std::size_t(ends));  // a free end's place in free_ends
  int count = 0;
  auto find_free_ends = [&] {
    count = 0;
    for (int u = 0; u < ends; ++u) other_end[u] = -1;
    for (int u = 0; u < ends; ++u) {
      if (partner[u] >= 0 || other_end[u] >= 0) continue;
      int w = u ^ 1;
      while (partner[w] >= 0) w = partner[w] ^ 1;
      other_end[u] = w, other_end[w] = u;
      free_ends[count++] = u;
      free_ends[count++] = w;
    }
    for (int i = 0; i < count; ++i)
      free_groups[i] = groups[free_ends[i]], item_of[free_ends[i]] = i;
  };

  for (int round = 0; round < kGreedyRounds && runs > 1; ++round) {
    find_free_ends();
    // The candidates between free ends, as many an end as fit.
    const std::size_t grid_bytes = SpatialGrid::bytes_needed(count);
    const int each = int(std::min<std::size_t>(
        kGreedyCandidates,
        room(arena, grid_bytes + std::size_t(count) + 64) /
            (std::size_t(count) * (sizeof(int) + sizeof(uint64_t)) + 1)));
    if (each < 1) break;
    const std::size_t round_mark = arena.mark();
    const SpatialGrid grid(arena, points.all(), free_groups, count);
    int* near = arena.take<int>(std::size_t(count) * std::size_t(each) + 1);
    const int joined = take_shortest(
        std::size_t(count) * std::size_t(each),
        [&](auto add) {
          for (int i = 0; i < count; ++i) {
            const int u = free_ends[i];
            int* out = near + std::size_t(i) * std::size_t(each);
            const int found = grid.nearest_k(
                points.point(groups[u]), each, out,
                [&](int j) { return run(piece(free_ends[j])) != run(piece(u)); }, kJoinLookedAt);
            for (int j = 0; j < found; ++j) add(u, free_ends[out[j]], uint64_t(i * each + j));
          }
        },
        [&](uint64_t c, int* u, int* v) {
          *u = free_ends[int(c) / each];
          *v = free_ends[near[int(c)]];
        });
    arena.release(round_mark);
    runs -= joined;
    if (joined == 0) break;
  }

  find_free_ends();
  unsigned char* joined = arena.take<unsigned char>(std::size_t(count) + 1);
  for (int i = 0; i < count; ++i) joined[i] = 0;
  const SpatialGrid grid(arena, points.all(), free_groups, count);
  const int first = free_ends[0];
  int at = other_end[first];
  joined[0] = joined[item_of[at]] = 1;
  for (int left = count / 2 - 1, scan = 0; left > 0; --left) {
    int w = grid.nearest(points.point(groups[at]), [&](int i) { return !joined[i]; },
                         kJoinLookedAt);
    if (w == SpatialGrid::kNone) {
      while (joined[scan]) ++scan;
      w = scan;
    }
    const int u = free_ends[w];
    partner[at] = u, partner[u] = at;
    joined[w] = joined[item_of[other_end[u]]] = 1;
    at = other_end[u];
  }
  partner[at] = first, partner[first] = at;

  // Laid out from just after the longest bridge.
  int start = 0;
  if (cycle.open()) {
    double longest = -1;
    for (int u = 0; u < ends; ++u)
      if (cycle.cost(partner[u], u) > longest) longest = cycle.cost(partner[u], u), start = u;
  }
  for (int slot = 0, x = start; slot < pieces; ++slot, x = partner[x ^ 1])
    cycle.put(slot, piece(x), x & 1);
  if (cycle.open()) cycle.put(pieces, pieces, false);
  arena.release(mark);
}

void start_in_curve_order(Arena& arena, PieceCycle& cycle) {
  const std::size_t mark = arena.mark();
  const int pieces = cycle.pieces();
  const PointGroups& points = cycle.points();
  uint64_t* keyed = arena.take<uint64_t>(std::size_t(pieces));
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool any = false;
  for (int n = 0; n < 2 * pieces; ++n) {
    const Point p = points.point(cycle.group(n));
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!any) min_x = max_x = p.x, min_y = max_y = p.y;
    any = true;
    min_x = std::fmin(min_x, p.x), max_x = std::fmax(max_x, p.x);
    min_y = std::fmin(min_y, p.y), max_y = std::fmax(max_y, p.y);
  }
  const double span = std::fmax(max_x - min_x, max_y - min_y);
  const double scale = span > 0 && std::isfinite(span) ? 65535.0 / span : 0.0;
  for (int k = 0; k < pieces; ++k) {
    const Point a = points.point(cycle.group(2 * k)), b = points.point(cycle.group(2 * k + 1));
    const double x = (a.x - min_x) * 0.5 * scale + (b.x - min_x) * 0.5 * scale;
    const double y = (a.y - min_y) * 0.5 * scale + (b.y - min_y) * 0.5 * scale;
    uint32_t key = 0xffffffffu;  // not finite: at the end
    if (x >= 0 && x <= 65535.0 && y >= 0 && y <= 65535.0) key = hilbert(uint32_t(x), uint32_t(y));
    keyed[k] = uint64_t(key) << 32 | uint32_t(k);
  }
  std::sort(keyed, keyed + pieces);
  for (int slot = 0; slot < pieces; ++slot) {
    const int k = int(uint32_t(keyed[slot]));
    bool turned = false;
    if (slot > 0) {
      const int exit = cycle.node_at(2 * slot - 1);
      turned = cycle.cost(exit, 2 * k + 1) < cycle.cost(exit, 2 * k);
    }
    cycle.put(slot, k, turned);
  }
  if (cycle.open()) cycle.put(pieces, pieces, false);
  arena.release(mark);
}
