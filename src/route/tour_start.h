// Where the search of the tour starts from: the lists of each piece end's
// nearest other ends, which the start and the moves both use, and of its
// nearest closed trails; and the two first routes: the greedy one, and the
// order of a Hilbert curve for a route too large for the memory of a
// search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "route/arena.h"
#include "route/tour_cycle.h"

// Bridges tried from each end, nearest first, when the pieces are first
// joined greedily.
constexpr int kGreedyCandidates = 5;

// Each node's nearest ends of other pieces, nearest first (of equal ones
// the smallest node), `count` a node, -1 where there are fewer; none for
// the piece that stands nowhere.
struct NeighbourLists {
  int* table = nullptr;
  int count = 0;
  const int* of(int node) const { return table + std::size_t(node) * std::size_t(count); }
};

// Takes the lists, `count` a node, from `arena`; the grid they are found
// with is given back.
NeighbourLists find_neighbours(Arena& arena, const PieceCycle& cycle, int count);

// For each node, the nearest closed trails of other pieces, each seen at
// the nearest of a few points spread along it, nearest first: the node 2k
// of the trail and the step whose point that is, `count` a node, -1 where
// there are fewer (within the points looked at). The neighbour lists see
// a closed trail only at the point it starts at.
struct ClosedNeighbourLists {
  int* trail_node = nullptr;
  int* step = nullptr;
  int count = 0;
};

// What the closed neighbour lists of `count` a node take, and their grid
// while they are found; 0 where the route has no closed trail.
std::size_t closed_neighbour_bytes(const PieceCycle& cycle, int count);
// Takes the lists from `arena`; the grid is given back.
ClosedNeighbourLists find_closed_neighbours(Arena& arena, const PieceCycle& cycle, int count);

// The keys of candidate bridges in ascending order, the same as one sort
// of them all; `least_of_length` is the least key of a bridge longer than
// 0. Takes a few KiB from `arena` for the while, and gives them back;
// where they are not left, sorts them all at once.
void sort_bridge_keys(Arena& arena, uint64_t* keys, std::size_t count, uint64_t least_of_length);

// What the greedy start takes with so many candidates an end at first, its
// grid over the free ends included.
std::size_t greedy_bytes(int pieces, int candidates);

// The pieces joined greedily: of the bridges between each end and its
// nearest other ends, the shortest first, each taken where both its ends
// are still free and it closes no loop. Rounds follow on the runs of
// pieces so made, between the free ends at their ends, until one run is
// left or a round joins none; then what is left is joined, each run to
// the nearest free end of another. An open route is cut at its longest
// bridge, where the piece that stands nowhere goes. Its tables are taken
// from `arena` and given back.
void start_greedily(Arena& arena, PieceCycle& cycle, const NeighbourLists& neighbours);

// The pieces in the order of a Hilbert curve through the middles of their
// ends, each turned where that brings its entry nearer the exit before.
void start_in_curve_order(Arena& arena, PieceCycle& cycle);
