// The order of the trails in the route: which follows which, and which way
// round each is walked, so that the bridging segments between them are
// short. A closed trail may also start at any of its points.
//
// Each trail is a piece with two ends, its entry and its exit; turning it
// swaps them. A route is a cycle of pieces joined by bridges; an open route
// is a cycle through one more piece that stands nowhere, whose bridges
// cost nothing, so that the route's two ends are free. With few pieces
// the best order is found exactly (over every subset, as Held and Karp
// did for round trips). With more, the pieces are first joined greedily,
// shortest bridges first, and improving moves follow, each tried from a
// piece end towards its nearest other ends, until none improves: 2-opt (a
// run of pieces turned round as a whole) and Or-opt (a run of up to three
// pieces moved between two others, either way round). Then small random
// double bridges (two runs swapped) are tried,
// each kept only where the moves that follow it make the route shorter.
// Closed trails start at whichever of their points makes the bridges to
// and from them shortest. All work is
// bounded by counts, the random numbers come from a fixed seed, lengths
// are square roots of squared distances (exact in every build), and equal
// lengths are decided by the order of the pieces: every build gives the
// same route.
#pragma once

#include <cstdint>

#include "chain/arena.h"
#include "chain/point_groups.h"
#include "chain/trails.h"

// How hard the tour tries: a run leaves it to the tour (kicks -1); the
// benchmark asks for a long optimisation, many double bridges from other
// seeds, to compare with.
struct TourEffort {
  int kicks = -1;  // double bridges tried; -1: as many as the count of tries allows
  uint64_t seed = 0x9e3779b97f4a7c15u;  // of the random places of the double bridges
};

class Tour {
 public:
  // Orders the trails; `closed` asks for a round trip, with a bridge from
  // the last piece back to the first. The tables are taken from `arena`;
  // the route's stay there as long as the tour is used.
  Tour(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
       TourEffort effort = TourEffort{});

  int size() const { return pieces_; }
  // The trail at place k of the route, whether it is walked turned, and,
  // for a closed trail, the step it starts with.
  int trail(int k) const { return ends_[entry_place(k)] >> 1; }
  bool turned(int k) const { return ends_[entry_place(k)] & 1; }
  int first_step(int k) const { return rotation_[trail(k)]; }

  // Turns the whole route round: the last piece first, each turned.
  void turn_round();
  // Starts a round trip at place k.
  void start_at(int k);

 private:
  // The route's pieces stand in a cycle of piece ends, two places each (see
  // tour.cc); an open route's cycle holds one more piece, which stands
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
