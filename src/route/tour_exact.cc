#include "route/tour_exact.h"

#include <cmath>
#include <cstdlib>

#include "base/console.h"

// A round trip starts with piece 0, as it runs if it is open (a round trip
// may run either way), at each of its points in turn if it is closed.
void order_exactly(Arena& arena, PieceCycle& cycle) {
  const std::size_t mark = arena.mark();
  const int n = cycle.pieces();
  const bool round = !cycle.open();
  if (n > kExactMost) {
    console::err("segchain: too many pieces for the exact order\n");
    std::abort();
  }
  const Trails& trails = cycle.trails();
  const PointGroups& points = cycle.points();

  // The ways of walking each piece: [first_way[k], first_way[k + 1]).
  struct Way {
    int piece, entry, exit;  // point groups
    bool turned;
    int rotation;
  };
  Way* ways = arena.take<Way>(std::size_t(n) * (kClosedWays > 2 ? kClosedWays : 2));
  int first_way[kExactMost + 1];
  int count = 0;
  for (int k = 0; k < n; ++k) {
    first_way[k] = count;
    if (!cycle.closed_piece(k)) {
      ways[count++] = Way{k, cycle.group(2 * k), cycle.group(2 * k + 1), false, 0};
      ways[count++] = Way{k, cycle.group(2 * k + 1), cycle.group(2 * k), true, 0};
      continue;
    }
    // The points of the closed trail, nearest the other pieces first.
    const Trail& trail = trails.trail(k);
    auto nearness = [&](int r) {
      double least = HUGE_VAL;
      for (int u = 0; u < 2 * n; ++u)
        if (PieceCycle::piece(u) != k)
          least = std::fmin(least, squared_distance(points.point(cycle.start_point(k, r)),
                                                    points.point(cycle.group(u))));
      return least;
    };
    for (int r = 0; r < trail.steps; ++r) {
      const Way w{k, cycle.start_point(k, r), cycle.start_point(k, r), false, r};
      if (count - first_way[k] < kClosedWays) {
        ways[count++] = w;
        continue;
      }
      int worst = first_way[k];
      for (int i = first_way[k] + 1; i < count; ++i)
        if (nearness(ways[i].rotation) > nearness(ways[worst].rotation)) worst = i;
      if (nearness(r) < nearness(ways[worst].rotation)) ways[worst] = w;
    }
  }
  first_way[n] = count;
  auto length = [&](int from_way, int to_way) {
    return length_between(points.point(ways[from_way].exit), points.point(ways[to_way].entry));
  };

  // best[subset][way]: the shortest path through the subset that ends
  // walking the piece that way.
  const int subsets = 1 << n;
  const std::size_t states = std::size_t(subsets) * std::size_t(count);
  double* best = arena.take<double>(states);
  int* came_from = arena.take<int>(states);
  int* chosen = arena.take<int>(std::size_t(n));
  double shortest = HUGE_VAL;
  const int starts = round ? first_way[1] - first_way[0] - (cycle.closed_piece(0) ? 0 : 1) : 1;
  for (int start = 0; start < starts; ++start) {
    for (std::size_t st = 0; st < states; ++st) best[st] = HUGE_VAL, came_from[st] = -1;
    auto state = [&](int subset, int w) { return std::size_t(subset) * std::size_t(count) + w; };
    for (int w = 0; w < count; ++w)
      if (!round || w == first_way[0] + start) best[state(1 << ways[w].piece, w)] = 0;
    for (int subset = 1; subset < subsets; ++subset) {
      for (int w = 0; w < count; ++w) {
        const double here = best[state(subset, w)];
        if (here == HUGE_VAL) continue;
        for (int to = 0; to < count; ++to) {
          if (subset & (1 << ways[to].piece)) continue;
          const double via = here + length(w, to);
          const std::size_t next_state = state(subset | (1 << ways[to].piece), to);
          if (via < best[next_state]) best[next_state] = via, came_from[next_state] = w;
        }
      }
    }
    for (int w = 0; w < count; ++w) {
      double total = best[state(subsets - 1, w)];
      if (round) total += length(w, first_way[0] + start);
      if (total < shortest) {
        shortest = total;
        // Back from the last piece.
        int subset = subsets - 1;
        for (int at = w, slot = n; at >= 0 && slot > 0;) {
          chosen[--slot] = at;
          const int from = came_from[state(subset, at)];
          subset &= ~(1 << ways[at].piece);
          at = from;
        }
      }
    }
  }
  if (shortest < HUGE_VAL) {
    for (int slot = 0; slot < n; ++slot) {
      const Way& w = ways[chosen[slot]];
      cycle.put(slot, w.piece, w.turned);
      if (cycle.closed_piece(w.piece)) cycle.start_trail_at(w.piece, w.rotation);
    }
  } else {
    // No length is a number: the pieces keep the order of their trails.
    for (int k = 0; k < n; ++k) cycle.put(k, k, false);
  }
  if (!round) cycle.put(n, n, false);
  arena.release(mark);
}
