#include "chain/tour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chain/spatial_grid.h"

namespace {

// Up to this many pieces the order is found exactly: 2^10 subsets.
constexpr int kExactMost = 10;
// The nearest other ends that the moves try from each piece end.
constexpr int kNeighbours = 6;
// The longest run of pieces that an Or-opt move carries.
constexpr int kLongestRun = 3;
// Improving moves, at most, per piece end in one search.
constexpr int kMovesPerEnd = 40;
// Double bridges tried: so many per piece, and no more than the most.
constexpr int kKicksPerPiece = 8;
constexpr int kMostKicks = 20000;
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
  uint64_t state = 0x9e3779b97f4a7c15u;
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
// keeps that, and every move here is made of such turns.
class Cycle {
 public:
  Cycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed);
  void optimise(Arena& arena);
  // Copies the route out: from the piece after the one that stands
  // nowhere, or from place 0 for a round trip.
  void read_out(int* trail, bool* turned, int* rotation) const;

 private:
  int piece(int node) const { return node >> 1; }
  bool stands_nowhere(int node) const { return group_[node] < 0; }
  double cost(int a, int b) const {
    if (group_[a] < 0 || group_[b] < 0) return 0;
    return length_between(points_.point(group_[a]), points_.point(group_[b]));
  }
  int next(int node) const { return tour_[pos_[node] + 1 == nodes_ ? 0 : pos_[node] + 1]; }
  int prev(int node) const { return tour_[pos_[node] == 0 ? nodes_ - 1 : pos_[node] - 1]; }
  int after(int node, bool forward) const { return forward ? next(node) : prev(node); }
  int before(int node, bool forward) const { return forward ? prev(node) : next(node); }
  bool closed_piece(int k) const {
    return k < pieces_ && trails_.entry(k) == trails_.exit(k) && trails_.trail(k).steps > 1;
  }

  void place(int slot, int k, bool turned);
  void start_in_curve_order(Arena& arena);
  void start_in_best_order(Arena& arena);
  void find_neighbours(Arena& arena);
  void reverse(int from, int length);
  bool two_opt(int a, int b, int c, int d, bool forward);
  double improve_from(int t1);
  double search(int most_moves);
  void push(int node);
  bool rotate_closed_pieces();
  void kick_and_search(Random& random);

  const Trails& trails_;
  const PointGroups& points_;
  int pieces_;    // trails
  int cycle_;     // pieces in the cycle: one more for an open route
  int nodes_;     // 2 * cycle_
  int* group_;    // the point of each node; -1 for the piece that stands nowhere
  int* tour_;     // node at each place
  int* pos_;      // place of each node
  int* rotation_; // step each closed trail starts with
  int* neighbours_ = nullptr;  // kNeighbours per node, -1 where fewer
  int* queue_ = nullptr;
  unsigned char* queued_ = nullptr;
  int queue_head_ = 0, queued_count_ = 0;
  // The turns made since a double bridge, to take back.
  struct Turn {
    int from, length;
  };
  Turn* log_ = nullptr;
  int logged_ = 0;
  bool logging_ = false;
};

Cycle::Cycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed)
    : trails_(trails),
      points_(points),
      pieces_(trails.trail_count()),
      cycle_(pieces_ + (closed ? 0 : 1)),
      nodes_(2 * cycle_),
      group_(arena.take<int>(std::size_t(nodes_))),
      tour_(arena.take<int>(std::size_t(nodes_))),
      pos_(arena.take<int>(std::size_t(nodes_))),
      rotation_(arena.take<int>(std::size_t(cycle_))) {
  for (int k = 0; k < pieces_; ++k) {
    rotation_[k] = 0;
    group_[2 * k] = trails.entry(k);
    group_[2 * k + 1] = trails.exit(k);
  }
  if (!closed) {
    rotation_[pieces_] = 0;
    group_[2 * pieces_] = group_[2 * pieces_ + 1] = -1;
  }
  if (pieces_ <= kExactMost)
    start_in_best_order(arena);
  else
    start_in_curve_order(arena);
}

void Cycle::place(int slot, int k, bool turned) {
  tour_[2 * slot] = 2 * k + int(turned);
  tour_[2 * slot + 1] = 2 * k + 1 - int(turned);
  pos_[tour_[2 * slot]] = 2 * slot;
  pos_[tour_[2 * slot + 1]] = 2 * slot + 1;
}

// The pieces in the order of a Hilbert curve through the middles of their
// ends, each turned where that brings its entry nearer the exit before.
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

// The best order of a few pieces, over every subset of them: the shortest
// path through the pieces in each subset to each piece, walked either way.
// A round trip starts with piece 0 as it runs.
void Cycle::start_in_best_order(Arena& arena) {
  const std::size_t mark = arena.mark();
  const int n = pieces_;
  const bool round = cycle_ == pieces_;
  const int subsets = 1 << n;
  // Where a path ends: piece k walked as it runs (exit 2k + 1) or turned
  // (exit 2k); state = subset * 2n + 2k + turned.
  const std::size_t states = std::size_t(subsets) * std::size_t(2 * n);
  double* best = arena.take<double>(states);
  int* came_from = arena.take<int>(states);
  for (std::size_t s = 0; s < states; ++s) best[s] = HUGE_VAL, came_from[s] = -1;
  auto state = [&](int subset, int end) { return std::size_t(subset) * std::size_t(2 * n) + end; };
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < 2; ++t)
      if (!round || (k == 0 && t == 0)) best[state(1 << k, 2 * k + t)] = 0;
  // An end 2k + t is left through the exit node 2k + 1 - t.
  for (int subset = 1; subset < subsets; ++subset) {
    for (int end = 0; end < 2 * n; ++end) {
      const double here = best[state(subset, end)];
      if (here == HUGE_VAL) continue;
      const int exit = (end & ~1) + 1 - (end & 1);
      for (int k = 0; k < n; ++k) {
        if (subset & (1 << k)) continue;
        for (int t = 0; t < 2; ++t) {
          const double via = here + cost(exit, 2 * k + t);
          const std::size_t to = state(subset | (1 << k), 2 * k + t);
          if (via < best[to]) best[to] = via, came_from[to] = end;
        }
      }
    }
  }
  int last = 0;
  double shortest = HUGE_VAL;
  for (int end = 0; end < 2 * n; ++end) {
    double total = best[state(subsets - 1, end)];
    if (round) total += cost((end & ~1) + 1 - (end & 1), 0);
    if (total < shortest) shortest = total, last = end;
  }
  // Back from the last end; a path whose lengths are not numbers keeps the
  // pieces in trail order.
  int subset = subsets - 1, slot = n;
  for (int end = last; shortest < HUGE_VAL && end >= 0 && slot > 0;) {
    place(--slot, end >> 1, end & 1);
    const int from = came_from[state(subset, end)];
    subset &= ~(1 << (end >> 1));
    end = from;
  }
  if (slot != 0)
    for (int k = 0; k < n; ++k) place(k, k, false);
  if (!round) place(n, n, false);
  arena.release(mark);
}

void Cycle::find_neighbours(Arena& arena) {
  neighbours_ = arena.take<int>(std::size_t(nodes_) * kNeighbours);
  const std::size_t mark = arena.mark();
  const SpatialGrid grid(arena, points_.all(), group_, nodes_);
  for (int u = 0; u < nodes_; ++u) {
    int* out = neighbours_ + std::size_t(u) * kNeighbours;
    int found = 0;
    if (!stands_nowhere(u))
      found = grid.nearest_k(points_.point(group_[u]), kNeighbours, out,
                             [&](int v) { return piece(v) != piece(u); });
    for (int j = found; j < kNeighbours; ++j) out[j] = -1;
  }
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
  if (logging_) log_[logged_++] = Turn{from, length};
}

// Replaces the bridges a-b and c-d, where b follows a and d follows c in
// the given direction, by a-c and b-d: the run from b to c is turned, or
// the rest of the cycle, whichever is shorter. Gives the direction in
// which c now follows a.
bool Cycle::two_opt(int a, int b, int c, int d, bool forward) {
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
  return next(forward ? a : b) == (forward ? c : d) ? forward : !forward;
}

void Cycle::push(int node) {
  if (queued_[node]) return;
  queued_[node] = 1;
  int at = queue_head_ + queued_count_++;
  if (at >= nodes_) at -= nodes_;
  queue_[at] = node;
}

// Tries the moves that give the piece end t1 a shorter bridge, towards
// its nearest other ends (and the piece that stands nowhere, which is near
// every end), and makes the first that saves length. Gives the saving, or
// 0 where no move saves any.
double Cycle::improve_from(int t1) {
  if (stands_nowhere(t1)) return 0;
  // t1's bridge runs forward from an odd place, backward from an even one.
  bool forward = pos_[t1] & 1;
  const int t2 = after(t1, forward);
  const double g1 = cost(t1, t2);
  if (!(g1 > 0)) return 0;
  const int* near = neighbours_ + std::size_t(t1) * kNeighbours;
  const int nowhere = 2 * pieces_;
  const bool open = cycle_ > pieces_;
  for (int j = open ? -2 : 0; j < kNeighbours; ++j) {
    const int c = j < 0 ? nowhere + 2 + j : near[j];
    if (c < 0) break;
    const double d1 = cost(t1, c);
    if (!(d1 < g1)) {
      if (j >= 0) break;  // the nearest come first
      continue;
    }
    if (piece(c) == piece(t1)) continue;
    const bool c_exit = bool(pos_[c] & 1) == forward;  // c's bridge runs the same way

    // 2-opt: bridges t1-t2 and c-c2 become t1-c and t2-c2.
    if (c_exit) {
      const int c2 = after(c, forward);
      if (c2 != t1 && c != t2) {
        const double added = d1 + cost(t2, c2), removed = g1 + cost(c, c2);
        if (removed - added > kSaving * (added + removed)) {
          two_opt(t1, t2, c, c2, forward);
          push(t1), push(t2), push(c), push(c2);
          return removed - added;
        }
      }
    }

    // Or-opt: a run of pieces with c at one end moves between t1 and t2,
    // c next to t1. Where c is an exit the run lies before it and goes in
    // turned; otherwise it lies after it and goes in as it is.
    for (int run = 1; run <= kLongestRun && run + 2 <= cycle_; ++run) {
      int s1 = c, s2 = c;  // the run's first and last end, in order
      bool clear = true;
      for (int k = 1; k < 2 * run; ++k) {
        if (c_exit)
          s1 = before(s1, forward);
        else
          s2 = after(s2, forward);
      }
      for (int x = s1;; x = after(x, forward)) {
        if (piece(x) == piece(t1) || piece(x) == piece(t2)) clear = false;
        if (x == s2 || !clear) break;
      }
      if (!clear) break;
      const int p = before(s1, forward), n = after(s2, forward);
      const int e = c_exit ? s1 : s2;  // the run's other end, next to t2
      const double added = cost(p, n) + d1 + cost(e, t2);
      const double removed = cost(p, s1) + cost(s2, n) + g1;
      if (removed - added > kSaving * (added + removed)) {
        // p s1..s2 n .. t1 t2  ->  p t1 .. n s2..s1 t2  ->  p n .. t1 s2..s1 t2
        forward = two_opt(p, s1, t1, t2, forward);
        forward = two_opt(p, t1, n, s2, forward);
        if (!c_exit) two_opt(t1, s2, s1, t2, forward);  // .. t1 s1..s2 t2
        push(p), push(n), push(s1), push(s2), push(t1), push(t2);
        return removed - added;
      }
    }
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
    const double s = improve_from(t1);
    if (s > 0) {
      saved += s;
      ++moves;
      push(t1);
    }
  }
  return saved;
}

// Starts each closed trail at the point of it that makes the bridges to
// it and from it shortest. Gives whether any moved.
bool Cycle::rotate_closed_pieces() {
  bool moved = false;
  for (int slot = 0; slot < cycle_; ++slot) {
    const int entry = tour_[2 * slot];
    const int k = piece(entry);
    if (!closed_piece(k)) continue;
    const int before_piece = tour_[slot == 0 ? nodes_ - 1 : 2 * slot - 1];
    const int after_piece = tour_[2 * slot + 2 == nodes_ ? 0 : 2 * slot + 2];
    const Trail& trail = trails_.trail(k);
    auto through = [&](int g) {
      group_[2 * k] = group_[2 * k + 1] = g;
      return cost(before_piece, entry) + cost(entry, after_piece);
    };
    const int was = rotation_[k];
    int best = was;
    double shortest = through(trails_.step_from(trails_.step(trail.first_step + was)));
    for (int r = 0; r < trail.steps; ++r) {
      const double through_r = through(trails_.step_from(trails_.step(trail.first_step + r)));
      if (through_r < shortest) shortest = through_r, best = r;
    }
    rotation_[k] = best;
    group_[2 * k] = group_[2 * k + 1] = trails_.step_from(trails_.step(trail.first_step + best));
    if (best != was) {
      moved = true;
      push(before_piece), push(after_piece), push(2 * k), push(2 * k + 1);
    }
  }
  return moved;
}

// Swaps two short runs of pieces after a random place (a double bridge,
// which no 2-opt or Or-opt move undoes), searches from the ends touched,
// and keeps the result only where it is shorter than before.
void Cycle::kick_and_search(Random& random) {
  const int run1 = 1 + int(random.next(kKickSpan)), run2 = 1 + int(random.next(kKickSpan));
  const int slot = int(random.next(uint32_t(cycle_)));
  if (run1 + run2 + 2 > cycle_) return;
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
  const double gain = removed - added + saved;
  if (gain > kSaving * (added + removed)) return;
  for (int i = logged_ - 1; i >= 0; --i) reverse(log_[i].from, log_[i].length);
}

void Cycle::optimise(Arena& arena) {
  queue_ = arena.take<int>(std::size_t(nodes_));
  queued_ = arena.take<unsigned char>(std::size_t(nodes_));
  for (int u = 0; u < nodes_; ++u) queued_[u] = 0;
  if (pieces_ <= kExactMost) {
    rotate_closed_pieces();
    return;
  }
  find_neighbours(arena);
  log_ = arena.take<Turn>(3 + 3 * std::size_t(kMovesPerKick));
  for (int place = 0; place < nodes_; ++place) push(tour_[place]);
  search(kMovesPerEnd * nodes_);
  for (int round = 0; round < 2 && rotate_closed_pieces(); ++round) search(kMovesPerEnd * nodes_);
  Random random;
  const int kicks = std::min(kMostKicks, kKicksPerPiece * pieces_);
  for (int i = 0; i < kicks; ++i) kick_and_search(random);
  if (rotate_closed_pieces()) search(kMovesPerEnd * nodes_);
}

void Cycle::read_out(int* trail, bool* turned, int* rotation) const {
  int start = 0;
  if (cycle_ > pieces_) start = (pos_[2 * pieces_] / 2 + 1) % cycle_;
  for (int i = 0; i < pieces_; ++i) {
    const int slot = (start + i) % cycle_;
    const int entry = tour_[2 * slot];
    trail[i] = piece(entry);
    turned[i] = entry & 1;
    rotation[i] = rotation_[piece(entry)];
  }
}

}  // namespace

Tour::Tour(Arena& arena, const Trails& trails, const PointGroups& points, bool closed)
    : order_(arena.take<Placed>(std::size_t(trails.trail_count()))),
      pieces_(trails.trail_count()) {
  if (pieces_ == 0) return;
  const std::size_t mark = arena.mark();
  int* trail = arena.take<int>(std::size_t(pieces_));
  bool* turned = arena.take<bool>(std::size_t(pieces_));
  int* rotation = arena.take<int>(std::size_t(pieces_));
  Cycle cycle(arena, trails, points, closed);
  cycle.optimise(arena);
  cycle.read_out(trail, turned, rotation);
  for (int k = 0; k < pieces_; ++k) order_[k] = Placed{trail[k], turned[k], rotation[k]};
  arena.release(mark);
}

void Tour::turn_round() {
  for (int i = 0, j = pieces_ - 1; i < j; ++i, --j) std::swap(order_[i], order_[j]);
  for (int k = 0; k < pieces_; ++k) order_[k].turned = !order_[k].turned;
}

void Tour::start_at(int k) { std::rotate(order_, order_ + k, order_ + pieces_); }
