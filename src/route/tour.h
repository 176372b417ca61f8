// The order of the trails in the route: which follows which, and which way
// round each is walked, so that the bridging segments between them are
// short. A closed trail may also start at any of its points.
//
// Each trail is a piece with two ends, its entry and its exit; turning it
// swaps them. A route is a cycle of pieces joined by bridges; an open route
// is a cycle through one more piece that stands nowhere, whose bridges
// cost nothing, so that the route's two ends are free. The engine is in
// parts, each in its own file:
//   tour_cycle.h   the cycle of piece ends, and the changes every move is made of
//   tour_moves.h   the moves: 2-opt, 2-opt through an entry, Or-opt, the
//                  closed-trail rotation and insertion, the double bridge
//   tour_start.h   the neighbour lists, the greedy start, the curve order
//   tour_exact.h   the order of few pieces, over every subset (what it
//                  finds exactly is said there)
//   tour_search.h  which end the moves are tried from next, when to stop,
//                  the rounds of double bridges
// All work is bounded by counts, the random numbers come from a fixed
// seed, lengths are square roots of squared distances (exact in every
// build), and equal lengths are decided by the order of the pieces: every
// build gives the same route.
#pragma once

#include "route/arena.h"
#include "route/point_groups.h"
#include "route/tour_search.h"
#include "route/trails.h"

// The effort of the routes of a run (run.cc): the tour's own, TourEffort{},
// unless a test harness has set another first (the fuzz target does).
TourEffort run_tour_effort();
void set_run_tour_effort(TourEffort effort);

class Tour {
 public:
  // Orders the trails; `closed` asks for a round trip, with a bridge from
  // the last piece back to the first. The tables are taken from `arena`;
  // the route's stay there as long as the tour is used.
  Tour(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
       TourEffort effort = TourEffort{});

  int size() const { return pieces_; }
  // The trail that comes k-th in the route, whether it is walked turned,
  // and, for a closed trail, the step it starts with.
  int trail(int k) const { return ends_[entry_place(k)] >> 1; }
  bool turned(int k) const { return ends_[entry_place(k)] & 1; }
  int first_step(int k) const { return rotation_[trail(k)]; }

  // Turns the whole route round: the last piece first, each turned.
  void turn_round();
  // Starts a round trip with its k-th piece.
  void start_at(int k);

 private:
  // The route's pieces stand in the cycle of piece ends (tour_cycle.h), two
  // places a slot; an open route's cycle holds one more piece, which stands
  // nowhere, just before its first and after its last.
  int slot(int k) const {
    const int s = (backward_ ? first_slot_ - k : first_slot_ + k) % cycle_;
    return s < 0 ? s + cycle_ : s;
  }
  int entry_place(int k) const { return 2 * slot(k) + int(backward_); }

  int* ends_;      // the cycle: the piece end at each place (2 * trail + 1 for its exit)
  int* rotation_;  // for each trail, the step a closed one starts with
  int pieces_;
  int cycle_;
  int first_slot_ = 0;
  bool backward_ = false;
};
