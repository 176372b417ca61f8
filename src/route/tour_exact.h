// The order of a few pieces, found exactly over every subset of them (as
// Held and Karp did for round trips): the shortest path through the pieces
// of each subset that ends walking a given piece a given way.
//
// What is exact: an open trail is walked as it runs or turned; a closed
// trail is entered and left at one of its points, and the order is the
// shortest over every order, every way round and every choice of those
// points where each closed trail has at most kClosedWays points. A closed
// trail of more points is entered only at the kClosedWays of them nearest
// the other pieces' ends, and the order is the shortest over those; the
// search afterwards (restart_closed_trail) may still start it elsewhere.
#pragma once

#include "route/arena.h"
#include "route/tour_cycle.h"

// Up to this many pieces the order is found exactly: 2^10 subsets.
constexpr int kExactMost = 10;
// The points of a closed trail at which the exact order may enter it.
constexpr int kClosedWays = 6;

// Lays the cycle's pieces out in the best order, and starts each closed
// trail at the point chosen for it. A round trip starts with piece 0. Where
// no length is a number, the pieces keep the order of their trails. Takes
// its tables from `arena` and gives them back.
void order_exactly(Arena& arena, PieceCycle& cycle);
