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
// The places are kept in a two-level list, so that turning a long run
// costs about the square root of the cycle's length, not the run's: the
// table `order` is cut into segments, each a stretch of the table that
// holds consecutive places, walked forward or backward through the table.
// A short run is turned by swapping the ends in the table; a long one by
// cutting segments where the run starts and ends and turning the
// segments between, each as a whole: their order reversed and each walked
// the other way. The places themselves are the same as a plain table
// turned the same way would give: only how they are kept differs. Cuts
// make segments shorter and more; when there are too many, the table is
// laid out again in the order of the places (lay_out()), and cut evenly.
// A cycle starts as a plain table (the node at each place, and each
// node's place), which answers the moves' questions fastest; the first
// turn too long to swap cheaply makes it the list, and a long spell of
// short turns a plain table again. Either way the places are the same.
//
// The contract, which every change below keeps and tour_cycle_test.cc and
// tour_moves_test.cc check after random changes:
//  - node_at and place_of are inverse: node_at(place_of(u)) == u;
//  - next and prev are the node at the place after and before;
//  - the ends of each piece share a slot;
//  - turn() turns runs that start at an even place and hold whole slots,
//    and turns their places round as a plain table would; take_back()
//    gives back the same places;
//  - the segments hold the places 0 .. nodes() - 1 in order, each stretch
//    of the table once (sound() checks the list's own bookkeeping).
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
  // out with put(). `segment_length` sets how many places the list's
  // segments hold when it is laid out (the tests make it small, so that
  // small cycles are cut too); 0 leaves it to the length of the cycle.
  PieceCycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed, int* order,
             int* rotation, int segment_length = 0);

  int pieces() const { return pieces_; }  // trails
  int cycle() const { return cycle_; }    // pieces in the cycle: one more for an open route
  int nodes() const { return nodes_; }    // 2 * cycle()
  bool open() const { return cycle_ > pieces_; }
  const Trails& trails() const { return trails_; }
  const PointGroups& points() const { return points_; }

  static int piece(int node) { return node >> 1; }
  bool stands_nowhere(int node) const { return piece(node) == pieces_; }
  // Whether piece k is a closed trail, which may start at any of its steps.
  [[gnu::always_inline]] bool closed_piece(int k) const {
    return k < pieces_ && trails_.trail(k).steps > 1 && trails_.entry(k) == trails_.exit(k);
  }
  // The point group where a node stands (-1 for the piece that stands
  // nowhere), and its point.
  int group(int node) const { return group_[node]; }
  Point at(int node) const { return at_[node]; }
  const int* groups() const { return group_; }
  // The length of a bridge from a to b; 0 to or from the piece that stands
  // nowhere.
  // Inlined where it is called: the moves call it most of all, and a call
  // costs as much as the length. The piece that stands nowhere stands at a
  // point of NaNs, so that only a length that is no number asks which it is.
  [[gnu::always_inline]] double cost(int a, int b) const {
    const double d = std::sqrt(squared_distance(at_[a], at_[b]));
    if (d == d) return d;
    return stands_nowhere(a) || stands_nowhere(b) ? 0 : HUGE_VAL;
  }

  int node_at(int place) const {
    if (laid_out_) return order_[place];
    const Segment& s = segments_[by_place_[rank_of(place)]];
    return order_[s.head + flip(place - s.start, s.mask)];
  }
  int place_of(int node) const {
    if (plain_) return int(where_[node]);
    const unsigned at = where_[node];
    const Segment& s = segments_[at >> kIndexBits];
    return (int(at & kIndexMask) ^ s.mask) + s.offset;
  }
  int next(int node) const {
    if (plain_) {
      const int place = int(where_[node]) + 1;
      return order_[place == nodes_ ? 0 : place];
    }
    const unsigned at = where_[node];
    const Segment& s = segments_[at >> kIndexBits];
    const int i = int(at & kIndexMask);
    return order_[i == s.tail ? s.next_head : i + s.step];
  }
  int prev(int node) const {
    if (plain_) {
      const int place = int(where_[node]);
      return order_[place == 0 ? nodes_ - 1 : place - 1];
    }
    const unsigned at = where_[node];
    const Segment& s = segments_[at >> kIndexBits];
    const int i = int(at & kIndexMask);
    return order_[i == s.head ? s.prev_tail : i - s.step];
  }
  int after(int node, bool forward) const { return forward ? next(node) : prev(node); }
  int before(int node, bool forward) const { return forward ? prev(node) : next(node); }
  // How many places on from `from` `to` lies, in the given direction.
  int places_between(int from, int to, bool forward) const {
    const int d = forward ? place_of(to) - place_of(from) : place_of(from) - place_of(to);
    return d < 0 ? d + nodes_ : d;
  }
  // The ends that turning the run from `from` to `to` moves, the shorter
  // way round the cycle.
  int turn_length(int from, int to, bool forward) const {
    const int length = places_between(from, to, forward) + 1;
    return length < nodes_ - length ? length : nodes_ - length;
  }
  // Whether that turn moves more than `most` ends. No turn moves more
  // than half the cycle: where `most` is that or more, the places are not
  // looked up.
  bool turns_more_than(int from, int to, bool forward, int most) const {
    return 2 * most < nodes_ && turn_length(from, to, forward) > most;
  }
  // The sum of the bridges' lengths.
  double bridges_length() const;

  // Lays piece k into slot s, its exit first where `turned`; only while
  // the cycle is laid out (before any turn, or after take_up).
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
  // The node at each place, laid out in the caller's table `order` (which
  // the list otherwise keeps in an order of its own).
  const int* order() {
    lay_out();
    return order_;
  }
  const int* rotations() const { return rotation_; }
  // Where the route starts: the slot after the piece that stands nowhere,
  // or 0 for a round trip.
  int first_slot() const { return open() ? (place_of(2 * pieces_) / 2 + 1) % cycle_ : 0; }

  // Lays the table out in the order of the places and cuts it evenly.
  void lay_out();
  // Whether the list's own bookkeeping holds: the segments in order hold
  // the places 0 .. nodes() - 1, each stretch of the table once, and every
  // node's entry says where in the table it is. For the tests.
  bool sound() const;
  int segments() const { return segment_count_; }
  // Whether the places are kept as a plain table just now.
  bool plain() const { return plain_; }

 private:
  void set_group(int node, int g) {
    group_[node] = g;
    at_[node] = g >= 0 ? points_.point(g) : Point{NAN, NAN};
  }
  void note(bool restart, int a, int b);

  // A segment of the list: the stretch of the table from index `head` to
  // `tail` (inclusive), walked from one index to the next by `step` (+1,
  // or -1 where it runs backward through the table, and then `mask` is
  // -1), holds the places from `start` on. The node at index i stands at
  // place (i ^ mask) + offset. `next_head` is the index of the first place
  // of the segment after it, `prev_tail` of the last of the one before
  // (its own, where it is the only one).
  struct Segment {
    int offset, mask, step;
    int head, tail;
    int next_head, prev_tail;
    int start;
    int size() const { return (tail - head) * step + 1; }
  };
  // A node's entry in where_: its index in the table, and its segment
  // above kIndexBits bits.
  static constexpr int kIndexBits = 17;
  static constexpr unsigned kIndexMask = (1u << kIndexBits) - 1;
  // i, or -i where mask is -1.
  static int flip(int i, int mask) { return (i ^ mask) - mask; }
  // The rank, in the order of the places, of the segment that holds `place`.
  int rank_of(int place) const {
    int low = 0, high = segment_count_;
    while (high - low > 1) {
      const int mid = (low + high) / 2;
      if (segments_[by_place_[mid]].start <= place)
        low = mid;
      else
        high = mid;
    }
    return low;
  }
  void cut_evenly();
  // The entry in where_ of the node at `place` of a laid-out list.
  unsigned laid_out_entry(int place) const {
    return plain_ ? unsigned(place)
                  : unsigned(place) | unsigned(place / segment_length_) << kIndexBits;
  }
  void lay_out_places();
  void set_entries();
  // Makes the table plain, or the list, laid out.
  void go_plain(bool plain);
  static void settle(Segment& s) { s.offset = s.start - (s.head ^ s.mask); }
  void link(int first, int past);
  void swap_round(int from, int length);
  void swap_plain(int from, int length);
  void turn_segments(int from, int length);
  int split(int s, int k);
  void split_at(int place);

  const Trails& trails_;
  const PointGroups& points_;
  int pieces_, cycle_, nodes_;
  int* group_;           // the point group of each node; -1 for the piece that stands nowhere
  Point* at_;            // and where that point lies
  int* order_;           // the table of the list: the node at each index
  unsigned* where_;      // each node's index in it and its segment
  int* rotation_;        // step each closed trail starts with
  int segment_length_;   // places a segment holds when laid out
  bool always_cut_;      // the caller set the segments' length: never a plain table
  bool plain_;           // a plain table, laid out: where_ holds each node's place
  int short_turns_ = 0;  // turns in a row the list swapped
  int longest_swap_;     // turns of at most so many places swap the ends in the table
  int most_segments_;    // segments the list has room for
  int segment_count_ = 0;
  bool laid_out_ = true;  // the table holds the places in order, cut evenly
  Segment* segments_;
  int* by_place_;  // the segments in the order of their places
  int* turned_;    // room for a turned run's segments, twice over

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
