// The route under construction as a cycle of piece ends: where each end
// stands, which end follows which, and turning a run of the cycle round.
// Every move of the tour (tour_moves.h) reads and changes the route only
// through this.
//
// Piece k (trail k) has two ends, the nodes 2k (its entry as the trail
// runs) and 2k + 1 (its exit). The cycle has 2 * cycle() places; slot s is
// the pair of places 2s and 2s + 1, and holds the two ends of one piece:
// `node_at(2s) ^ 1 == node_at(2s + 1)` always. A bridge joins the odd
// place 2s + 1 to the even place after it. An open route's cycle holds one
// more piece, number pieces(), which stands nowhere: its bridges cost
// nothing, so the route's two ends are free.
//
// The contract, which every change below keeps and tour_cycle_test.cc
// checks after random moves:
//  - node_at and place_of are inverse: node_at(place_of(u)) == u;
//  - the ends of each piece share a slot;
//  - turn() turns runs that start at an even place and hold whole slots.
// A closed trail (entry and exit the same point, more than one step) may
// start at any of its steps: both its ends then stand at the point that
// step leaves from.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/segment.h"
#include "route/arena.h"
#include "route/point_groups.h"
#include "route/trails.h"

// The length of a bridge: a square root of the squared distance, the same
// in every build; a NaN is no way through.
inline double length_between(Point a, Point b) {
  const double d = std::sqrt(squared_distance(a, b));
  return d == d ? d : HUGE_VAL;
}

class PieceCycle {
 public:
  // The cycle's places and the trails' rotations go into `order` (2 *
  // cycle places) and `rotation` (cycle), which the caller keeps; the rest
  // is taken from `arena`. The places are left unset: a start lays them
  // out with put().
  PieceCycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
             int* order, int* rotation);

  int pieces() const { return pieces_; }  // trails
  int cycle() const { return cycle_; }    // pieces in the cycle: one more for an open route
  int nodes() const { return nodes_; }    // 2 * cycle()
  bool open() const { return cycle_ > pieces_; }
  const Trails& trails() const { return trails_; }
  const PointGroups& points() const { return points_; }

  static int piece(int node) { return node >> 1; }
  bool stands_nowhere(int node) const { return piece(node) == pieces_; }
  // Whether piece k is a closed trail, which may start at any of its steps.
  bool closed_piece(int k) const {
    return k < pieces_ && trails_.entry(k) == trails_.exit(k) && trails_.trail(k).steps > 1;
  }
  // The point group where a node stands (-1 for the piece that stands
  // nowhere), and its point.
  int group(int node) const { return group_[node]; }
  Point at(int node) const { return at_[node]; }
  const int* groups() const { return group_; }
  // The length of a bridge from a to b; 0 to or from the piece that stands
  // nowhere.
  // Inlined where it is called: the moves call it most of all, and a call
  // costs as much as the length.
  [[gnu::always_inline]] double cost(int a, int b) const {
    if (stands_nowhere(a) || stands_nowhere(b)) return 0;
    return length_between(at_[a], at_[b]);
  }

  int node_at(int place) const { return order_[place]; }
  int place_of(int node) const { return pos_[node]; }
  int next(int node) const { return order_[pos_[node] + 1 == nodes_ ? 0 : pos_[node] + 1]; }
  int prev(int node) const { return order_[pos_[node] == 0 ? nodes_ - 1 : pos_[node] - 1]; }
  int after(int node, bool forward) const { return forward ? next(node) : prev(node); }
  int before(int node, bool forward) const { return forward ? prev(node) : next(node); }
  // How many places on from `from` `to` lies, in the given direction.
  int places_between(int from, int to, bool forward) const {
    const int d = forward ? pos_[to] - pos_[from] : pos_[from] - pos_[to];
    return d < 0 ? d + nodes_ : d;
  }
  // The ends that turning the run from `from` to `to` moves, the shorter
  // way round the cycle.
  int turn_length(int from, int to, bool forward) const {
    const int length = places_between(from, to, forward) + 1;
    return length < nodes_ - length ? length : nodes_ - length;
  }
  // The sum of the bridges' lengths.
  double bridges_length() const;

  // Lays piece k into slot s, its exit first where `turned`.
  void put(int slot, int k, bool turned);
  // Turns the `length` places from place `from` round (wrapping at the
  // end of the cycle); logged while the log is on.
  void turn(int from, int length);
  // Replaces the bridges a-b and c-d, where b follows a and d follows c in
  // the given direction, by a-c and b-d: the run from b to c is turned, or
  // the rest of the cycle, whichever is shorter. Gives the direction in
  // which c now follows a.
  bool exchange_bridges(int a, int b, int c, int d, bool forward);

  // The step closed trail k starts with, and starting it at another: both
  // its ends move to the point that step leaves from. start_trail_at is
  // logged while the log is on; start_point gives that point's group and
  // changes nothing.
  int rotation(int k) const { return rotation_[k]; }
  int start_point(int k, int step) const {
    return trails_.step_from(trails_.step(trails_.trail(k).first_step + step));
  }
  void start_trail_at(int k, int step);

  // The undo log: while it is on, every turn and every re-started closed
  // trail is noted, at most `capacity` of them (more is a fault in the
  // program, and ends it); take_back() undoes them, the last first, and
  // turns the log off. The log's table is taken from `arena` once.
  void make_log(Arena& arena, int capacity);
  static std::size_t log_bytes(int capacity);
  void begin_log();
  void end_log() { logging_ = false; }
  void take_back();

  // Makes the route the one whose places and rotations are `order` and
  // `rotation` (copies of this cycle's own, as kept by the caller).
  void take_up(const int* order, const int* rotation);
  const int* order() const { return order_; }
  const int* rotations() const { return rotation_; }
  // Where the route starts: the slot after the piece that stands nowhere,
  // or 0 for a round trip.
  int first_slot() const { return open() ? (pos_[2 * pieces_] / 2 + 1) % cycle_ : 0; }

 private:
  void set_group(int node, int g) {
    group_[node] = g;
    if (g >= 0) at_[node] = points_.point(g);
  }
  void note(bool restart, int a, int b);

  const Trails& trails_;
  const PointGroups& points_;
  int pieces_, cycle_, nodes_;
  int* group_;     // the point group of each node; -1 for the piece that stands nowhere
  Point* at_;      // and where that point lies
  int* order_;     // node at each place
  int* pos_;       // place of each node
  int* rotation_;  // step each closed trail starts with

  // A change to take back: a run of places turned round (first place,
  // length), or a closed trail started at another step (trail, the step it
  // started with before).
  struct Change {
    bool restart;
    int a, b;
  };
  Change* log_ = nullptr;
  int log_capacity_ = 0;
  int logged_ = 0;
  bool logging_ = false;
};
