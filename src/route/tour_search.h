// The control of the tour's search: which piece end the moves are tried
// from next, when the search stops, and the rounds of double bridges after
// it. The moves themselves are in tour_moves.h, the cycle they change in
// tour_cycle.h, the first routes in tour_start.h and tour_exact.h.
//
// The search keeps a queue of piece ends whose bridges changed; from each
// it tries the moves towards the end's nearest other ends (and the piece
// that stands nowhere, which is near every end), makes the first that
// saves length, and queues the ends that move touched. It stops when the
// queue is empty or a count of moves is reached. All work is bounded by
// counts: the moves tried from piece ends ("tries") and the double bridges.
#pragma once

#include <cstdint>

#include "route/arena.h"
#include "route/tour_cycle.h"
#include "route/tour_moves.h"
#include "route/tour_start.h"

// How hard the tour tries: a run leaves it to the tour (kicks and tries
// -1); the benchmark asks for a long optimisation, many double bridges from
// other seeds, to compare with; the fuzz target for a small count of tries,
// so that it runs many more inputs a minute.
struct TourEffort {
  int kicks = -1;  // double bridges tried; -1: as many as the count of tries allows
  uint64_t seed = 0x9e3779b97f4a7c15u;  // of the random places of the double bridges
  // Piece ends the moves are tried from in all where kicks is -1, the first
  // search's included; -1: the tour's own count (tour_search.cc).
  long tries = -1;
};

class TourSearch {
 public:
  // Takes its tables from `arena`; they stay taken while it lives.
  TourSearch(Arena& arena, PieceCycle& cycle);
  // Lays out the route and improves it as hard as `effort` says.
  void optimise(Arena& arena, TourEffort effort);

 private:
  // The neighbour lists and the greedy start, where the memory holds them.
  bool start(Arena& arena);
  void queue_all();
  // The search from the queued ends.
  double search(int most_moves);
  // One double bridge with its search, kept or taken back.
  void kick_and_search(Random& random);
  void push(int node);
  void push_touched(const Move& move);
  double improve_from(int t1);
  bool restart_closed_trails();
  void kick_in_rounds(Arena& arena, long tries, uint64_t seed);
  std::size_t search_bytes() const;
  std::size_t rounds_bytes() const;

  PieceCycle& cycle_;
  NeighbourLists neighbours_;
  ClosedNeighbourLists closed_neighbours_;
  int longest_turn_;
  int* queue_;
  unsigned char* queued_;
  // For each piece: whether it is a closed trail, and whether no bridge of
  // it has changed since it was last started at its best point (flags,
  // tour_search.cc).
  unsigned char* settled_;
  int queue_head_ = 0, queued_count_ = 0;
  long tries_ = 0;  // piece ends the moves were tried from
};
