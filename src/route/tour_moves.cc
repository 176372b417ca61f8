#include "route/tour_moves.h"

#include <algorithm>

Move try_two_opt(PieceCycle& cycle, int t1, int t2, const Candidate& to, double g1, double d1,
                 bool forward, int longest_turn) {
  const int c = to.end, c2 = to.across;
  if (c2 == t1 || c == t2 || cycle.turns_more_than(t2, c, forward, longest_turn)) return Move{};
  const double added = d1 + cycle.cost(t2, c2), removed = g1 + to.bridge;
  if (!saves(removed, added)) return Move{};
  cycle.exchange_bridges(t1, t2, c, c2, forward);
  return Move{removed - added, {t1, t2, c, c2}};
}

Move try_two_opt_turning(PieceCycle& cycle, int t1, int t2, const Candidate& to, double g1,
                         double d1, bool forward, int longest_turn) {
  const int c = to.end, p = to.across, c2 = c ^ 1;  // c is its piece's entry
  const int n = cycle.after(c2, forward);
  if (c == t2 || n == t1 || cycle.turns_more_than(t2, c2, forward, longest_turn)) return Move{};
  const double added = d1 + cycle.cost(c2, p) + cycle.cost(t2, n);
  const double removed = g1 + to.bridge + cycle.cost(c2, n);
  if (!saves(removed, added)) return Move{};
  forward = cycle.exchange_bridges(p, c, c2, n, forward);  // c's piece turned: .. p [c' c] n
  cycle.exchange_bridges(t1, t2, c, n, forward);
  return Move{removed - added, {t1, t2, c, c2, p, n}};
}

namespace {

// Moves the run s1..s2, which lies between p and n, to between the ends a
// and b, where b follows a; s1 comes next to a where `keep_way`, s2
// otherwise:
//   p s1..s2 n .. a b  ->  p a .. n s2..s1 b  ->  p n .. a s2..s1 b  [-> a s1..s2 b]
void move_run(PieceCycle& cycle, int p, int s1, int s2, int n, int a, int b, bool keep_way,
              bool forward) {
  forward = cycle.exchange_bridges(p, s1, a, b, forward);
  forward = cycle.exchange_bridges(p, a, n, s2, forward);
  if (keep_way) cycle.exchange_bridges(a, s2, s1, b, forward);
}

}  // namespace

Move try_short_run(PieceCycle& cycle, int t1, int t2, const Candidate& to, double g1, double d1,
                   bool forward, int longest_turn) {
  const int c = to.end, beside = to.across;
  const bool c_exit = to.exit;
  // The run s1..s2 (in the direction) grows away from c, a piece at a time,
  // between p and n. The end beside c and the bridge to it stay the same
  // for every run; the far end, the end beyond it and its bridge change.
  // A piece's other end is the node beside it (its slot holds both), so
  // only the steps across bridges ask the cycle.
  int s1 = c, s2 = c;
  int& far = c_exit ? s1 : s2;
  int beyond = c;  // the end across far's bridge
  for (int run = 1; run <= kLongestRun && run + 2 <= cycle.cycle(); ++run) {
    far = beyond ^ 1;  // the other end of the next piece
    if (PieceCycle::piece(far) == PieceCycle::piece(t1) ||
        PieceCycle::piece(far) == PieceCycle::piece(t2))
      return Move{};
    if (cycle.turns_more_than(s1, t1, forward, longest_turn)) return Move{};
    beyond = c_exit ? cycle.before(far, forward) : cycle.after(far, forward);
    const double removed = cycle.cost(beyond, far) + to.bridge + g1;
    // The bridge from p to n only adds to what the run adds, and a rounded
    // sum never falls as a term grows: where the run saves nothing without
    // that bridge it saves nothing with it, and its length is not needed.
    const double to_t2 = cycle.cost(far, t2);
    if (!saves(removed, d1 + to_t2)) continue;
    const int p = c_exit ? beyond : beside, n = c_exit ? beside : beyond;
    const double added = cycle.cost(p, n) + d1 + to_t2;
    if (saves(removed, added)) {
      move_run(cycle, p, s1, s2, n, t1, t2, !c_exit, forward);
      return Move{removed - added, {p, n, s1, s2, t1, t2}};
    }
  }
  return Move{};
}

Move try_closed_trail_insertion(PieceCycle& cycle, int t1, int t2, int k, int step, double g1,
                                double d1, bool forward) {
  if (PieceCycle::piece(t1) == k || PieceCycle::piece(t2) == k) return Move{};
  // The trail's ends in the direction, and the ends beside them.
  const int entry = 2 * k, exit = 2 * k + 1;
  const int s1 = cycle.after(entry, forward) == exit ? entry : exit;
  const int s2 = s1 ^ 1;
  const int p = cycle.before(s1, forward), n = cycle.after(s2, forward);
  if (p == t2 || n == t1) return Move{};
  const Point at = cycle.points().point(cycle.start_point(k, step));
  const double to_t2 = cycle.stands_nowhere(t2) ? 0 : length_between(at, cycle.at(t2));
  const double added = cycle.cost(p, n) + d1 + to_t2;
  const double removed = cycle.cost(p, s1) + cycle.cost(s2, n) + g1;
  if (!saves(removed, added)) return Move{};
  // p [s1 s2] n .. t1 t2  ->  p n .. t1 [s2 s1] t2, then started at `step`.
  move_run(cycle, p, s1, s2, n, t1, t2, false, forward);
  cycle.start_trail_at(k, step);
  return Move{removed - added, {p, n, s1, s2, t1, t2}};
}

Move restart_closed_trail(PieceCycle& cycle, int slot) {
  const int entry = cycle.node_at(2 * slot);
  const int k = PieceCycle::piece(entry);
  // The slot's other end is entry ^ 1; the ends on each side of it.
  const int before_piece = cycle.prev(entry), after_piece = cycle.next(entry ^ 1);
  const PointGroups& points = cycle.points();
  // The bridges to and from the trail started at `step` (in a round trip
  // of this piece alone, both lead to itself).
  auto through = [&](int step) {
    const Point p = points.point(cycle.start_point(k, step));
    auto to = [&](int node) {
      if (cycle.stands_nowhere(node)) return 0.0;
      return length_between(p, PieceCycle::piece(node) == k ? p : cycle.at(node));
    };
    return to(before_piece) + to(after_piece);
  };
  const int was = cycle.rotation(k);
  const double before = through(was);
  int best = was;
  double shortest = before;
  for (int step = 0; step < cycle.trails().trail(k).steps; ++step) {
    const double through_step = through(step);
    if (through_step < shortest) shortest = through_step, best = step;
  }
  if (!saves(before, shortest)) return Move{};
  cycle.start_trail_at(k, best);
  return Move{before - shortest, {before_piece, after_piece, 2 * k, 2 * k + 1}};
}

DoubleBridge double_bridge(PieceCycle& cycle, Random& random) {
  DoubleBridge kick;
  const int span = std::min(kKickSpan, (cycle.cycle() - 2) / 2);
  if (span < 1) return kick;
  const int nodes = cycle.nodes();
  const int run1 = 1 + int(random.next(uint32_t(span)));
  const int run2 = 1 + int(random.next(uint32_t(span)));
  const int slot = int(random.next(uint32_t(cycle.cycle())));
  auto node_at = [&](int place) { return cycle.node_at(place % nodes); };
  const int a = node_at(2 * slot + 1), b1 = node_at(2 * slot + 2);
  const int b2 = node_at(2 * (slot + run1) + 1), c1 = node_at(2 * (slot + run1) + 2);
  const int c2 = node_at(2 * (slot + run1 + run2) + 1);
  const int d1 = node_at(2 * (slot + run1 + run2) + 2);
  kick.added = cycle.cost(a, c1) + cycle.cost(c2, b1) + cycle.cost(b2, d1);
  kick.removed = cycle.cost(a, b1) + cycle.cost(b2, c1) + cycle.cost(c2, d1);
  // a B C d -> a C' B' d -> a C B d
  const int from = (2 * slot + 2) % nodes;
  cycle.turn(from, 2 * (run1 + run2));
  cycle.turn(from, 2 * run2);
  cycle.turn((from + 2 * run2) % nodes, 2 * run1);
  kick.made = true;
  kick.move = Move{kick.removed - kick.added, {a, b1, b2, c1, c2, d1}};
  return kick;
}
