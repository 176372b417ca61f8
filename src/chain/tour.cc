#include "chain/tour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "chain/spatial_grid.h"

namespace {

// Up to this many pieces the order is found exactly: 2^10 subsets.
constexpr int kExactMost = 10;
// The points of a closed trail at which the exact order may enter it:
// those nearest the other pieces, up to this many.
constexpr int kClosedWays = 6;
// The nearest other ends that the moves try from each piece end: as many
// as the memory left allows, between these.
constexpr int kFewestNeighbours = 4;
constexpr int kMostNeighbours = 10;
// Bridges tried from each end, nearest first, when the pieces are first
// joined greedily.
constexpr int kGreedyCandidates = 5;
// Rounds of greedy joining between the runs of pieces, at most.
constexpr int kGreedyRounds = 6;
// How many free ends the joining of greedy runs looks at around each.
constexpr int kJoinLookedAt = 256;
// The longest run of pieces that the short Or-opt move carries.
constexpr int kLongestRun = 3;
// No move turns round more piece ends than this, nor, in the search after a
// double bridge, more than the second: long turns cost more than they save.
constexpr int kLongestTurn = 50000;
constexpr int kLongestTurnAfterKick = 1000;
// Improving moves, at most, per piece end in one search.
constexpr int kMovesPerEnd = 40;
// Where the caller leaves the effort to the tour, the moves are tried from
// so many piece ends in all, the first search's included: 20 000, and 200
// more for each piece that a route has fewer than 1 000. Double bridges
// follow the first search until the count is reached, so a large route,
// whose first search takes about as many, gets few, and a small one gets
// thousands; but no more double bridges than the most.
constexpr long kSearchTries = 20000;
constexpr long kTriesPerPieceBelow = 200;
constexpr int kFewPieces = 1000;
constexpr int kMostKicks = 20000;
// A route of fewer than kFewPieces shares its double bridges out among so
// many rounds, each from the route the first search left and with random
// places of its own, and keeps the shortest: where double bridges of
// limited reach lead into a route that none of them can leave, another
// round seldom falls into the same one.
constexpr int kRounds = 4;
// Pieces that each of the two swapped runs may hold.
constexpr int kKickSpan = 24;
// Improving moves, at most, after one double bridge.
constexpr int kMovesPerKick = 48;
// A move counts as improving when it saves more than this share of the
// lengths it weighs, so that rounding can never make moves go round.
constexpr double kSaving = 1e-12;

double length_between(Point a, Point b) {
  const double d = std::sqrt(squared_distance(a, b));
  return d == d ? d : HUGE_VAL;  // a NaN is no way through
}

bool saves(double removed, double added) {
  return removed - added > kSaving * (added + removed);
}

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

// Numbers from a fixed seed (xorshift64*): the same in every run.
struct Random {
  uint64_t state;
  uint32_t next(uint32_t bound) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return uint32_t(((state * 0x2545f4914f6cdd1du) >> 32) % bound);
  }
};

// The pieces as a cycle of piece ends ("nodes"): piece k has the ends 2k
// (its entry as the trail runs) and 2k + 1 (its exit). The cycle keeps each
// piece's two ends side by side at places 2i and 2i + 1; a bridge joins an
// odd place to the even one after it. Turning a run of the cycle round
// that starts at an even place and ends at an odd one keeps that, and
// every move here is made of such turns.
//
// The moves are told from an end t1 and the end t2 across its bridge, in
// the direction in which t2 follows t1 (forward, or backward through the
// places): t1 is the exit of its piece in that direction.
class Cycle {
 public:
  // The cycle's places and the trails' rotations go into `tour` and
  // `rotation`, which the caller keeps; the rest is taken from `arena`.
  Cycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed, int* tour,
        int* rotation);
  void optimise(Arena& arena, TourEffort effort);
  // Where the route starts: the slot after the piece that stands nowhere,
  // or 0 for a round trip.
  int first_slot() const { return cycle_ > pieces_ ? (pos_[2 * pieces_] / 2 + 1) % cycle_ : 0; }

 private:
  int piece(int node) const { return node >> 1; }
  bool stands_nowhere(int node) const { return piece(node) == pieces_; }
  double cost(int a, int b) const {
    if (stands_nowhere(a) || stands_nowhere(b)) return 0;
    return length_between(at_[a], at_[b]);
  }
  // Puts a node at a point group.
  void set_group(int node, int g) {
    group_[node] = g;
    if (g >= 0) at_[node] = points_.point(g);
  }
  int next(int node) const { return tour_[pos_[node] + 1 == nodes_ ? 0 : pos_[node] + 1]; }
  int prev(int node) const { return tour_[pos_[node] == 0 ? nodes_ - 1 : pos_[node] - 1]; }
  int after(int node, bool forward) const { return forward ? next(node) : prev(node); }
  int before(int node, bool forward) const { return forward ? prev(node) : next(node); }
  // Places from `from` to `to` in the given direction.
  int steps(int from, int to, bool forward) const {
    const int d = forward ? pos_[to] - pos_[from] : pos_[from] - pos_[to];
    return d < 0 ? d + nodes_ : d;
  }
  // The ends a turn of the run from `from` to `to` moves, the shorter way.
  int turn_length(int from, int to, bool forward) const {
    const int length = steps(from, to, forward) + 1;
    return std::min(length, nodes_ - length);
  }
  bool closed_piece(int k) const {
    return k < pieces_ && trails_.entry(k) == trails_.exit(k) && trails_.trail(k).steps > 1;
  }
  const int* neighbours(int node) const {
    return neighbours_ + std::size_t(node) * std::size_t(neighbour_count_);
  }

  // The memory left in `arena` beyond `reserved` bytes.
  static std::size_t room(const Arena& arena, std::size_t reserved) {
    const std::size_t left = arena.size() - arena.mark();
    return left > reserved ? left - reserved : 0;
  }
  // What the search takes beside the neighbours, and what the greedy
  // joining takes with so many candidates an end at first (its grid over
  // the free ends included).
  std::size_t search_bytes() const {
    return std::size_t(nodes_) * (sizeof(int) + 2) + sizeof(Change) * (3 + 3 * kMovesPerKick) + 256;
  }
  // What the rounds of double bridges take to keep two routes.
  std::size_t rounds_bytes() const {
    return 2 * (std::size_t(nodes_) + std::size_t(cycle_)) * sizeof(int) + 64;
  }
  std::size_t greedy_bytes(int candidates) const {
    const std::size_t ends = 2 * std::size_t(pieces_);
    return ends * (sizeof(int) + sizeof(int) / 2 + 4 * sizeof(int) + 1 +
                   std::size_t(candidates) * sizeof(uint64_t)) +
           SpatialGrid::bytes_needed(int(ends)) + 1024;
  }
  // Whether the memory left holds the neighbours and the greedy joining
  // for a search; a route of more pieces than that keeps the order of a
  // Hilbert curve.
  bool room_for_search(const Arena& arena) const {
    return room(arena, search_bytes() + greedy_bytes(1)) >=
           std::size_t(nodes_) * kFewestNeighbours * sizeof(int);
  }

  void place(int slot, int k, bool turned);
  void start_in_best_order(Arena& arena);
  void start_greedily(Arena& arena);
  void start_in_curve_order(Arena& arena);
  void find_neighbours(Arena& arena);
  void reverse(int from, int length);
  bool two_opt(int a, int b, int c, int d, bool forward);
  void move_run(int p, int s1, int s2, int n, int a, int b, bool keep_way, bool forward);
  double try_two_opt(int t1, int t2, int c, double g1, double d1, bool forward);
  double try_two_opt_turning(int t1, int t2, int c, double g1, double d1, bool forward);
  double try_short_run(int t1, int t2, int c, double g1, double d1, bool forward);
  double improve_from(int t1);
  double search(int most_moves);
  void push(int node);
  double rotate(int slot);
  void start_trail_at(int k, int step);
  bool rotate_closed_pieces();
  void kick_and_search(Random& random);
  void kick_in_rounds(Arena& arena, long tries, uint64_t seed);
  double bridges_length() const;

  const Trails& trails_;
  const PointGroups& points_;
  int pieces_;    // trails
  int cycle_;     // pieces in the cycle: one more for an open route
  int nodes_;     // 2 * cycle_
  int* group_;    // the point of each node; -1 for the piece that stands nowhere
  Point* at_;     // and where that point lies
  int* tour_;     // node at each place
  int* pos_;      // place of each node
  int* rotation_; // step each closed trail starts with
  int* neighbours_ = nullptr;  // neighbour_count_ per node, -1 where fewer
  int neighbour_count_ = 0;
  int longest_turn_ = kLongestTurn;
  int* queue_ = nullptr;
  unsigned char* queued_ = nullptr;
  // For each piece: no bridge of it has changed since a closed trail was
  // last started at its best point.
  unsigned char* settled_ = nullptr;
  int queue_head_ = 0, queued_count_ = 0;
  long tries_ = 0;  // piece ends the moves were tried from
  // What the search changed since a double bridge, to take back: a run of
  // places turned round, or a closed trail started at another step.
  struct Change {
    enum class Kind : unsigned char { turn, restart } kind;
    int a, b;  // turn: first place, length; restart: trail, step it started with
  };
  Change* log_ = nullptr;
  int logged_ = 0;
  bool logging_ = false;
};

Cycle::Cycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
             int* tour, int* rotation)
    : trails_(trails),
      points_(points),
      pieces_(trails.trail_count()),
      cycle_(pieces_ + (closed ? 0 : 1)),
      nodes_(2 * cycle_),
      group_(arena.take<int>(std::size_t(nodes_))),
      at_(arena.take<Point>(std::size_t(nodes_))),
      tour_(tour),
      pos_(arena.take<int>(std::size_t(nodes_))),
      rotation_(rotation) {
  for (int k = 0; k < pieces_; ++k) {
    rotation_[k] = 0;
    set_group(2 * k, trails.entry(k));
    set_group(2 * k + 1, trails.exit(k));
  }
  if (!closed) {
    rotation_[pieces_] = 0;
    set_group(2 * pieces_, -1);
    set_group(2 * pieces_ + 1, -1);
  }
}

void Cycle::place(int slot, int k, bool turned) {
  tour_[2 * slot] = 2 * k + int(turned);
  tour_[2 * slot + 1] = 2 * k + 1 - int(turned);
  pos_[tour_[2 * slot]] = 2 * slot;
  pos_[tour_[2 * slot + 1]] = 2 * slot + 1;
}

// The best order of a few pieces, over every subset of them: the shortest
// path through the pieces in each subset to each way of walking each
// piece. An open trail is walked as it runs or turned; a closed one is
// entered and left at one of its points: at any, where it has few, or at
// those nearest the other pieces' ends. A round trip starts with piece 0,
// as it runs if it is open (a round trip may run either way), at each of
// its points in turn if it is closed.
void Cycle::start_in_best_order(Arena& arena) {
  const std::size_t mark = arena.mark();
  const int n = pieces_;
  const bool round = cycle_ == pieces_;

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
    if (!closed_piece(k)) {
      ways[count++] = Way{k, group_[2 * k], group_[2 * k + 1], false, 0};
      ways[count++] = Way{k, group_[2 * k + 1], group_[2 * k], true, 0};
      continue;
    }
    // The points of the closed trail, nearest the other pieces first.
    const Trail& trail = trails_.trail(k);
    auto point_at = [&](int r) { return trails_.step_from(trails_.step(trail.first_step + r)); };
    auto nearness = [&](int r) {
      double least = HUGE_VAL;
      for (int u = 0; u < 2 * n; ++u)
        if (piece(u) != k)
          least = std::fmin(least, squared_distance(points_.point(point_at(r)),
                                                    points_.point(group_[u])));
      return least;
    };
    for (int r = 0; r < trail.steps; ++r) {
      const Way w{k, point_at(r), point_at(r), false, r};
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
    return length_between(points_.point(ways[from_way].exit), points_.point(ways[to_way].entry));
  };

  // best[subset][way]: the shortest path through the subset that ends
  // walking the piece that way.
  const int subsets = 1 << n;
  const std::size_t states = std::size_t(subsets) * std::size_t(count);
  double* best = arena.take<double>(states);
  int* came_from = arena.take<int>(states);
  int* chosen = arena.take<int>(std::size_t(n));
  double shortest = HUGE_VAL;
  const int starts = round ? first_way[1] - first_way[0] - (closed_piece(0) ? 0 : 1) : 1;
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
      place(slot, w.piece, w.turned);
      rotation_[w.piece] = w.rotation;
      if (closed_piece(w.piece)) set_group(2 * w.piece, w.entry), set_group(2 * w.piece + 1, w.entry);
    }
  } else {
    // No length is a number: the pieces keep the order of their trails.
    for (int k = 0; k < n; ++k) place(k, k, false);
  }
  if (!round) place(n, n, false);
  arena.release(mark);
}

// The pieces in the order of a Hilbert curve through the middles of their
// ends, each turned where that brings its entry nearer the exit before:
// the order of a route too large for the memory of a search.
void Cycle::start_in_curve_order(Arena& arena) {
  const std::size_t mark = arena.mark();
  uint64_t* keyed = arena.take<uint64_t>(std::size_t(pieces_));
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool any = false;
  for (int n = 0; n < 2 * pieces_; ++n) {
    const Point p = points_.point(group_[n]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!any) min_x = max_x = p.x, min_y = max_y = p.y;
    any = true;
    min_x = std::fmin(min_x, p.x), max_x = std::fmax(max_x, p.x);
    min_y = std::fmin(min_y, p.y), max_y = std::fmax(max_y, p.y);
  }
  const double span = std::fmax(max_x - min_x, max_y - min_y);
  const double scale = span > 0 && std::isfinite(span) ? 65535.0 / span : 0.0;
  for (int k = 0; k < pieces_; ++k) {
    const Point a = points_.point(group_[2 * k]), b = points_.point(group_[2 * k + 1]);
    const double x = (a.x - min_x) * 0.5 * scale + (b.x - min_x) * 0.5 * scale;
    const double y = (a.y - min_y) * 0.5 * scale + (b.y - min_y) * 0.5 * scale;
    uint32_t key = 0xffffffffu;  // not finite: at the end
    if (x >= 0 && x <= 65535.0 && y >= 0 && y <= 65535.0) key = hilbert(uint32_t(x), uint32_t(y));
    keyed[k] = uint64_t(key) << 32 | uint32_t(k);
  }
  std::sort(keyed, keyed + pieces_);
  for (int slot = 0; slot < pieces_; ++slot) {
    const int k = int(uint32_t(keyed[slot]));
    bool turned = false;
    if (slot > 0) {
      const int exit = tour_[2 * slot - 1];
      turned = cost(exit, 2 * k + 1) < cost(exit, 2 * k);
    }
    place(slot, k, turned);
  }
  if (cycle_ > pieces_) place(pieces_, pieces_, false);
  arena.release(mark);
}

// Each node's nearest ends of other pieces. As many as fit in the memory
// left beside what the search needs after them.
void Cycle::find_neighbours(Arena& arena) {
  // What must stay free: the search's tables, and the greedy joining's
  // with one candidate an end, or the grid, whichever is larger.
  const std::size_t search_needs = search_bytes();
  const std::size_t grid_needs = SpatialGrid::bytes_needed(nodes_);
  const std::size_t greedy_needs = greedy_bytes(1);
  const std::size_t reserved = search_needs + std::max(grid_needs, greedy_needs);
  neighbour_count_ = int(std::min<std::size_t>(
      kMostNeighbours, room(arena, reserved) / (std::size_t(nodes_) * sizeof(int))));
  neighbours_ = arena.take<int>(std::size_t(nodes_) * std::size_t(neighbour_count_));
  const std::size_t mark = arena.mark();
  const SpatialGrid grid(arena, points_.all(), group_, nodes_);
  for (int u = 0; u < nodes_; ++u) {
    int* out = neighbours_ + std::size_t(u) * std::size_t(neighbour_count_);
    int found = 0;
    if (!stands_nowhere(u))
      found = grid.nearest_k(points_.point(group_[u]), neighbour_count_, out,
                             [&](int v) { return piece(v) != piece(u); });
    for (int j = found; j < neighbour_count_; ++j) out[j] = -1;
  }
  arena.release(mark);
}

// The pieces joined greedily: of the bridges between each end and its
// nearest other ends, the shortest first, each taken where both its ends
// are still free and it closes no loop. Rounds follow on the runs of
// pieces so made, between the free ends at their ends, until one run is
// left or a round joins none; then what is left is joined, each run to
// the nearest free end of another. An open route is cut at its longest
// bridge, where the piece that stands nowhere goes.
void Cycle::start_greedily(Arena& arena) {
  const std::size_t mark = arena.mark();
  const int ends = 2 * pieces_;
  int* partner = arena.take<int>(std::size_t(ends));  // across the bridge; -1 while free
  int* run_of = arena.take<int>(std::size_t(pieces_));
  for (int u = 0; u < ends; ++u) partner[u] = -1;
  for (int k = 0; k < pieces_; ++k) run_of[k] = k;
  auto run = [&](int k) {
    while (run_of[k] != k) k = run_of[k] = run_of[run_of[k]];
    return k;
  };
  int runs = pieces_;
  // Takes the candidates (u, v) that `each(add)` gives, shortest first.
  // Each key is the bits of the squared length, which keep their order,
  // cut to 44 bits, and the candidate's number, which decides ties.
  auto take_shortest = [&](std::size_t most, auto each, auto pair_of) {
    const std::size_t round_mark = arena.mark();
    uint64_t* keyed = arena.take<uint64_t>(most + 1);
    std::size_t count = 0;
    each([&](int u, int v, uint64_t number) {
      uint64_t bits;
      const double d = squared_distance(points_.point(group_[u]), points_.point(group_[v]));
      std::memcpy(&bits, &d, sizeof bits);
      keyed[count++] = (bits >> 20 << 20) | number;
    });
    std::sort(keyed, keyed + count);
    int joined = 0;
    for (std::size_t i = 0; i < count; ++i) {
      int u, v;
      pair_of(keyed[i] & ((1u << 20) - 1), &u, &v);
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
      std::min(kGreedyCandidates, neighbour_count_),
      room(arena, 64) / (std::size_t(ends) * sizeof(uint64_t))));
  if (per > 0) runs -= take_shortest(
      std::size_t(ends) * std::size_t(per),
      [&](auto add) {
        for (int u = 0; u < ends; ++u) {
          const int* near = neighbours(u);
          for (int j = 0; j < per && near[j] >= 0; ++j) {
            const int v = near[j];
            bool twice = false;  // the same bridge, seen from v first
            for (int i = 0; i < per && v < u; ++i) twice = twice || neighbours(v)[i] == u;
            if (!twice) add(u, v, uint64_t(u * per + j));
          }
        }
      },
      [&](uint64_t c, int* u, int* v) {
        *u = int(c) / per;
        *v = neighbours(*u)[int(c) % per];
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
    for (int i = 0; i < count; ++i) free_groups[i] = group_[free_ends[i]], item_of[free_ends[i]] = i;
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
    const SpatialGrid grid(arena, points_.all(), free_groups, count);
    int* near = arena.take<int>(std::size_t(count) * std::size_t(each) + 1);
    const int joined = take_shortest(
        std::size_t(count) * std::size_t(each),
        [&](auto add) {
          for (int i = 0; i < count; ++i) {
            const int u = free_ends[i];
            int* out = near + std::size_t(i) * std::size_t(each);
            const int found = grid.nearest_k(
                points_.point(group_[u]), each, out,
                [&](int j) { return run(piece(free_ends[j])) != run(piece(u)); }, kJoinLookedAt);
            for (int j = 0; j < found; ++j)
              add(u, free_ends[out[j]], uint64_t(i * each + j));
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
  const SpatialGrid grid(arena, points_.all(), free_groups, count);
  const int first = free_ends[0];
  int at = other_end[first];
  joined[0] = joined[item_of[at]] = 1;
  for (int left = count / 2 - 1, scan = 0; left > 0; --left) {
    int w = grid.nearest(points_.point(group_[at]), [&](int i) { return !joined[i]; },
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
  if (cycle_ > pieces_) {
    double longest = -1;
    for (int u = 0; u < ends; ++u)
      if (cost(partner[u], u) > longest) longest = cost(partner[u], u), start = u;
  }
  for (int slot = 0, x = start; slot < pieces_; ++slot, x = partner[x ^ 1]) {
    tour_[2 * slot] = x, pos_[x] = 2 * slot;
    tour_[2 * slot + 1] = x ^ 1, pos_[x ^ 1] = 2 * slot + 1;
  }
  if (cycle_ > pieces_) place(pieces_, pieces_, false);
  arena.release(mark);
}

void Cycle::reverse(int from, int length) {
  int i = from, j = from + length - 1;
  if (j >= nodes_) j -= nodes_;
  for (int k = 0; k < length / 2; ++k) {
    const int a = tour_[i], b = tour_[j];
    tour_[i] = b, pos_[b] = i;
    tour_[j] = a, pos_[a] = j;
    if (++i == nodes_) i = 0;
    if (--j < 0) j = nodes_ - 1;
  }
  if (logging_) log_[logged_++] = Change{Change::Kind::turn, from, length};
}

// Replaces the bridges a-b and c-d, where b follows a and d follows c in
// the given direction, by a-c and b-d: the run from b to c is turned, or
// the rest of the cycle, whichever is shorter. Gives the direction in
// which c now follows a.
bool Cycle::two_opt(int a, int b, int c, int d, bool forward) {
  const int new_a = a, new_c = c;
  if (!forward) {
    std::swap(a, b);
    std::swap(c, d);
  }
  // Forward now: b follows a and d follows c.
  int length = pos_[c] - pos_[b];
  if (length < 0) length += nodes_;
  ++length;
  if (2 * length <= nodes_)
    reverse(pos_[b], length);
  else
    reverse(pos_[d], nodes_ - length);
  return next(new_a) == new_c;
}

// Moves the run s1..s2, which lies between p and n, to between the ends a
// and b, where b follows a; s1 comes next to a where `keep_way`, s2
// otherwise:
//   p s1..s2 n .. a b  ->  p a .. n s2..s1 b  ->  p n .. a s2..s1 b  [-> a s1..s2 b]
void Cycle::move_run(int p, int s1, int s2, int n, int a, int b, bool keep_way, bool forward) {
  forward = two_opt(p, s1, a, b, forward);
  forward = two_opt(p, a, n, s2, forward);
  if (keep_way) two_opt(a, s2, s1, b, forward);
  push(p), push(n), push(s1), push(s2), push(a), push(b);
}

void Cycle::push(int node) {
  settled_[piece(node)] = 0;  // its bridges changed
  if (queued_[node]) return;
  queued_[node] = 1;
  int at = queue_head_ + queued_count_++;
  if (at >= nodes_) at -= nodes_;
  queue_[at] = node;
}

// 2-opt: where c's bridge runs the same way as t1's, the bridges t1-t2
// and c-c2 become t1-c and t2-c2 (the run from t2 to c turned round).
double Cycle::try_two_opt(int t1, int t2, int c, double g1, double d1, bool forward) {
  const int c2 = after(c, forward);
  if (c2 == t1 || c == t2 || turn_length(t2, c, forward) > longest_turn_) return 0;
  const double added = d1 + cost(t2, c2), removed = g1 + cost(c, c2);
  if (!saves(removed, added)) return 0;
  two_opt(t1, t2, c, c2, forward);
  push(t1), push(t2), push(c), push(c2);
  return removed - added;
}

// 2-opt through an entry: where c's bridge runs the other way, c's piece
// is turned where it stands and the run from t2 to it is turned round:
// t1 t2 .. p [c c'] n  ->  t1 [c c'] p .. t2 n.
double Cycle::try_two_opt_turning(int t1, int t2, int c, double g1, double d1, bool forward) {
  const int p = before(c, forward), c2 = after(c, forward), n = after(c2, forward);
  if (c == t2 || n == t1 || turn_length(t2, c2, forward) > longest_turn_) return 0;
  const double added = d1 + cost(c2, p) + cost(t2, n);
  const double removed = g1 + cost(p, c) + cost(c2, n);
  if (!saves(removed, added)) return 0;
  forward = two_opt(p, c, c2, n, forward);  // c's piece turned: .. p [c' c] n
  two_opt(t1, t2, c, n, forward);
  push(t1), push(t2), push(c), push(c2), push(p), push(n);
  return removed - added;
}

// Or-opt: a run of up to three pieces with c at one end moves in between
// t1 and t2, c next to t1. Where c is an exit (its bridge runs the same
// way as t1's) the run lies before it and goes in turned; where it is an
// entry, the run lies after it and goes in as it is.
double Cycle::try_short_run(int t1, int t2, int c, double g1, double d1, bool forward) {
  const bool c_exit = bool(pos_[c] & 1) == forward;
  // The run s1..s2 (in the direction) grows away from c, a piece at a time.
  int s1 = c, s2 = c;
  int& far = c_exit ? s1 : s2;
  auto step = [&] { far = c_exit ? before(far, forward) : after(far, forward); };
  for (int run = 1; run <= kLongestRun && run + 2 <= cycle_; ++run) {
    if (run > 1) step();  // into the next piece
    step();               // to that piece's other end
    if (piece(far) == piece(t1) || piece(far) == piece(t2)) return 0;
    if (turn_length(s1, t1, forward) > longest_turn_) return 0;
    const int p = before(s1, forward), n = after(s2, forward);
    const double added = cost(p, n) + d1 + cost(far, t2);
    const double removed = cost(p, s1) + cost(s2, n) + g1;
    if (saves(removed, added)) {
      move_run(p, s1, s2, n, t1, t2, !c_exit, forward);
      return removed - added;
    }
  }
  return 0;
}

// Tries the moves that give the piece end t1 a shorter bridge, towards
// its nearest other ends (and the piece that stands nowhere, which is near
// every end), and makes the first that saves length. Gives the saving, or
// 0 where no move saves any.
double Cycle::improve_from(int t1) {
  if (stands_nowhere(t1)) return 0;
  // t1's bridge runs forward from an odd place, backward from an even one.
  const bool forward = pos_[t1] & 1;
  const int t2 = after(t1, forward);
  const double g1 = cost(t1, t2);
  if (!(g1 > 0)) return 0;
  if (closed_piece(piece(t1)) && !settled_[piece(t1)]) {
    const double saved = rotate(pos_[t1] / 2);
    settled_[piece(t1)] = 1;
    if (saved > 0) return saved;
  }
  const int* near = neighbours(t1);
  const int nowhere = 2 * pieces_;
  const bool open = cycle_ > pieces_;
  for (int j = open ? -2 : 0; j < neighbour_count_; ++j) {
    const int c = j < 0 ? nowhere + 2 + j : near[j];
    if (c < 0) break;
    const double d1 = cost(t1, c);
    if (!(d1 < g1)) {
      if (j >= 0) break;  // the nearest come first
      continue;
    }
    if (piece(c) == piece(t1)) continue;
    const bool c_exit = bool(pos_[c] & 1) == forward;
    double saved = c_exit ? try_two_opt(t1, t2, c, g1, d1, forward)
                          : try_two_opt_turning(t1, t2, c, g1, d1, forward);
    if (saved == 0) saved = try_short_run(t1, t2, c, g1, d1, forward);
    if (saved > 0) return saved;
  }
  return 0;
}

// Moves from the queued ends until none improves or `most_moves` are
// made; gives the length saved.
double Cycle::search(int most_moves) {
  double saved = 0;
  int moves = 0;
  while (queued_count_ > 0) {
    const int t1 = queue_[queue_head_];
    if (++queue_head_ == nodes_) queue_head_ = 0;
    --queued_count_;
    queued_[t1] = 0;
    if (moves >= most_moves) continue;
    ++tries_;
    const double s = improve_from(t1);
    if (s > 0) {
      saved += s;
      ++moves;
      push(t1);
    }
  }
  return saved;
}

// Starts the closed trail `k` at its step `step`: both its ends are the
// point that step leaves from.
void Cycle::start_trail_at(int k, int step) {
  const int g = trails_.step_from(trails_.step(trails_.trail(k).first_step + step));
  rotation_[k] = step;
  set_group(2 * k, g);
  set_group(2 * k + 1, g);
}

// Starts the closed trail at `slot` at the point of it that makes the
// bridges to it and from it shortest; gives the length saved.
double Cycle::rotate(int slot) {
  const int entry = tour_[2 * slot];
  const int k = piece(entry);
  const int before_piece = tour_[slot == 0 ? nodes_ - 1 : 2 * slot - 1];
  const int after_piece = tour_[2 * slot + 2 == nodes_ ? 0 : 2 * slot + 2];
  auto through = [&](int step) {
    start_trail_at(k, step);
    return cost(before_piece, entry) + cost(entry, after_piece);
  };
  const int was = rotation_[k];
  const double before = through(was);
  int best = was;
  double shortest = before;
  for (int step = 0; step < trails_.trail(k).steps; ++step) {
    const double through_step = through(step);
    if (through_step < shortest) shortest = through_step, best = step;
  }
  if (!saves(before, shortest)) best = was, shortest = before;
  start_trail_at(k, best);
  if (best == was) return 0;
  if (logging_) log_[logged_++] = Change{Change::Kind::restart, k, was};
  push(before_piece), push(after_piece), push(2 * k), push(2 * k + 1);
  return before - shortest;
}

// Starts each closed trail at its best point; gives whether any moved.
bool Cycle::rotate_closed_pieces() {
  bool moved = false;
  for (int slot = 0; slot < cycle_; ++slot)
    if (closed_piece(piece(tour_[2 * slot])) && rotate(slot) > 0) moved = true;
  return moved;
}

// Swaps two short runs of pieces after a random place (a double bridge,
// which no 2-opt or Or-opt move undoes), searches from the ends touched,
// and keeps the result where it is no longer than before (so that the
// search can cross routes of equal length); otherwise every turn and
// every re-started closed trail is taken back.
void Cycle::kick_and_search(Random& random) {
  const int span = std::min(kKickSpan, (cycle_ - 2) / 2);
  if (span < 1) return;
  const int run1 = 1 + int(random.next(uint32_t(span))), run2 = 1 + int(random.next(uint32_t(span)));
  const int slot = int(random.next(uint32_t(cycle_)));
  auto node_at = [&](int place) { return tour_[place % nodes_]; };
  const int a = node_at(2 * slot + 1), b1 = node_at(2 * slot + 2);
  const int b2 = node_at(2 * (slot + run1) + 1), c1 = node_at(2 * (slot + run1) + 2);
  const int c2 = node_at(2 * (slot + run1 + run2) + 1);
  const int d1 = node_at(2 * (slot + run1 + run2) + 2);
  const double added = cost(a, c1) + cost(c2, b1) + cost(b2, d1);
  const double removed = cost(a, b1) + cost(b2, c1) + cost(c2, d1);

  logging_ = true;
  logged_ = 0;
  // a B C d -> a C' B' d -> a C B d
  const int from = (2 * slot + 2) % nodes_;
  reverse(from, 2 * (run1 + run2));
  reverse(from, 2 * run2);
  reverse((from + 2 * run2) % nodes_, 2 * run1);
  push(a), push(b1), push(b2), push(c1), push(c2), push(d1);
  const double saved = search(kMovesPerKick);
  logging_ = false;
  if (!saves(added, removed + saved)) return;
  for (int i = logged_ - 1; i >= 0; --i) {
    const Change& c = log_[i];
    if (c.kind == Change::Kind::turn)
      reverse(c.a, c.b);
    else
      start_trail_at(c.a, c.b);
  }
}

// The sum of the bridges' lengths.
double Cycle::bridges_length() const {
  double sum = 0;
  for (int place = 1; place < nodes_; place += 2) sum += cost(tour_[place], tour_[(place + 1) % nodes_]);
  return sum;
}

// Double bridges in kRounds rounds from the present route, each with
// `tries` / kRounds tries and kMostKicks / kRounds double bridges at most,
// and with random places of its own; the shortest route of the rounds
// (the first of equal ones) is kept.
void Cycle::kick_in_rounds(Arena& arena, long tries, uint64_t seed) {
  const std::size_t mark = arena.mark();
  const std::size_t n = std::size_t(nodes_), c = std::size_t(cycle_);
  int* start_tour = arena.take<int>(n);
  int* start_rotation = arena.take<int>(c);
  int* best_tour = arena.take<int>(n);
  int* best_rotation = arena.take<int>(c);
  std::copy(tour_, tour_ + n, start_tour);
  std::copy(rotation_, rotation_ + c, start_rotation);
  // Makes the route the one kept in `tour` and `rotation`.
  auto take_up = [&](const int* tour, const int* rotation) {
    std::copy(tour, tour + n, tour_);
    for (int place = 0; place < nodes_; ++place) pos_[tour_[place]] = place;
    for (int k = 0; k < pieces_; ++k)
      if (closed_piece(k)) start_trail_at(k, rotation[k]);
    for (int k = 0; k < cycle_; ++k) settled_[k] = 0;
  };
  double best = HUGE_VAL;
  Random seeds{seed | 1};
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) take_up(start_tour, start_rotation);
    Random random{(uint64_t(seeds.next(0xffffffffu)) << 32 | seeds.next(0xffffffffu)) | 1};
    const long until = tries_ + tries / kRounds;
    for (int i = 0; i < kMostKicks / kRounds && tries_ < until; ++i) kick_and_search(random);
    // The first round is kept whatever its length (bridges to points not
    // finite make it infinite); a later one where it is shorter.
    const double length = bridges_length();
    if (round == 0 || length < best) {
      best = length;
      std::copy(tour_, tour_ + n, best_tour);
      std::copy(rotation_, rotation_ + c, best_rotation);
    }
  }
  take_up(best_tour, best_rotation);
  arena.release(mark);
}

void Cycle::optimise(Arena& arena, TourEffort effort) {
  queue_ = arena.take<int>(std::size_t(nodes_));
  queued_ = arena.take<unsigned char>(std::size_t(nodes_));
  settled_ = arena.take<unsigned char>(std::size_t(cycle_));
  for (int u = 0; u < nodes_; ++u) queued_[u] = 0;
  for (int k = 0; k < cycle_; ++k) settled_[k] = 0;
  if (pieces_ <= kExactMost) {
    start_in_best_order(arena);
    rotate_closed_pieces();
    return;
  }
  if (!room_for_search(arena)) {
    start_in_curve_order(arena);
    rotate_closed_pieces();
    return;
  }
  find_neighbours(arena);
  start_greedily(arena);
  log_ = arena.take<Change>(3 + 3 * std::size_t(kMovesPerKick));
  for (int place = 0; place < nodes_; ++place) push(tour_[place]);
  search(kMovesPerEnd * nodes_);
  if (rotate_closed_pieces()) search(kMovesPerEnd * nodes_);
  longest_turn_ = kLongestTurnAfterKick;
  if (effort.kicks >= 0) {
    Random random{effort.seed | 1};
    for (int i = 0; i < effort.kicks; ++i) kick_and_search(random);
  } else {
    const long tries = kSearchTries + kTriesPerPieceBelow * std::max(0, kFewPieces - pieces_);
    if (pieces_ < kFewPieces && room(arena, 0) >= rounds_bytes()) {
      kick_in_rounds(arena, tries - tries_, effort.seed);
    } else {
      Random random{effort.seed | 1};
      for (int i = 0; i < kMostKicks && tries_ < tries; ++i) kick_and_search(random);
    }
  }
  longest_turn_ = kLongestTurn;
  if (rotate_closed_pieces()) search(kMovesPerEnd * nodes_);
}

}  // namespace

Tour::Tour(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
           TourEffort effort)
    : pieces_(trails.trail_count()), cycle_(pieces_ + (closed ? 0 : 1)) {
  ends_ = arena.take<int>(2 * std::size_t(cycle_));
  rotation_ = arena.take<int>(std::size_t(cycle_));
  if (pieces_ == 0) return;
  const std::size_t mark = arena.mark();
  Cycle cycle(arena, trails, points, closed, ends_, rotation_);
  cycle.optimise(arena, effort);
  first_slot_ = cycle.first_slot();
  arena.release(mark);
}

void Tour::turn_round() {
  first_slot_ = slot(pieces_ - 1);
  backward_ = !backward_;
}

void Tour::start_at(int k) { first_slot_ = slot(k); }
