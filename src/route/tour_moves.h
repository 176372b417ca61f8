// The moves of the tour: each is evaluated on the cycle (tour_cycle.h) and,
// where it saves length, made through the cycle's own changes, so that
// the undo log sees every one. A move gives the length it saved and the
// piece ends whose bridges it changed, which the search looks at again.
//
// The moves are told from an end t1 and the end t2 across its bridge, in
// the direction in which t2 follows t1 (forward, or backward through the
// places): t1 is the exit of its piece in that direction; g1 is the length
// of the bridge t1-t2, c another end (seen as a Candidate, below), d1 the
// length from t1 to c (shorter than g1). No move turns round more than
// `longest_turn` piece ends.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "route/tour_cycle.h"

// A move counts as improving when it saves more than this share of the
// lengths it weighs, so that rounding can never make moves go round.
constexpr double kSaving = 1e-12;
inline bool saves(double removed, double added) {
  return removed - added > kSaving * (added + removed);
}

// What a move did: the length it saved (0: none was made) and the ends
// whose bridges changed, in the order the search takes them up.
struct Move {
  static constexpr int kMostTouched = 6;
  double saved = 0;
  int touched[kMostTouched] = {};
  int touched_count = 0;
  Move() = default;
  Move(double s, std::initializer_list<int> ends) : saved(s) {
    for (int e : ends) touched[touched_count++] = e;
  }
};

// The longest run of pieces that the Or-opt move carries.
constexpr int kLongestRun = 3;
// The most changes of the cycle one move makes (the Or-opt move turns
// three runs; the closed-trail insertion turns two and starts the trail
// at another step), for the capacity of the undo log.
constexpr int kMostChangesPerMove = 3;

// The end c that a move joins t1 to, as every move towards it sees it,
// worked out once for them all: whether c is an exit (its bridge runs the
// same way as t1's, in the direction), the end across its bridge and that
// bridge's length.
struct Candidate {
  int end;
  bool exit;
  int across;
  double bridge;
};
inline Candidate candidate(const PieceCycle& cycle, int c, bool forward) {
  const bool exit = bool(cycle.place_of(c) & 1) == forward;
  const int across = exit ? cycle.after(c, forward) : cycle.before(c, forward);
  return Candidate{c, exit, across, cycle.cost(c, across)};
}

// 2-opt: where c's bridge runs the same way as t1's, the bridges t1-t2
// and c-c2 become t1-c and t2-c2 (the run from t2 to c turned round).
Move try_two_opt(PieceCycle& cycle, int t1, int t2, const Candidate& c, double g1, double d1,
                 bool forward, int longest_turn);

// 2-opt through an entry: where c's bridge runs the other way, c's piece
// is turned where it stands and the run from t2 to it is turned round:
// t1 t2 .. p [c c'] n  ->  t1 [c c'] p .. t2 n.
Move try_two_opt_turning(PieceCycle& cycle, int t1, int t2, const Candidate& c, double g1,
                         double d1, bool forward, int longest_turn);

// Or-opt: a run of up to kLongestRun pieces with c at one end moves in
// between t1 and t2, c next to t1. Where c is an exit (its bridge runs the
// same way as t1's) the run lies before it and goes in turned; where it is
// an entry, the run lies after it and goes in as it is. The shortest run
// that saves is taken.
Move try_short_run(PieceCycle& cycle, int t1, int t2, const Candidate& c, double g1, double d1,
                   bool forward, int longest_turn);

// The closed-trail rotation: starts the closed trail in `slot` (which must
// hold one) at the point of it that makes the bridges to it and from it
// shortest (of equal ones the first step), where that saves length.
Move restart_closed_trail(PieceCycle& cycle, int slot);

// The closed-trail insertion: closed trail k (not t1's or t2's piece)
// moves in between t1 and t2, started at its step `step`, whose point lies
// d1 from t1. The neighbour lists see a closed trail only at the point it
// starts at; this move is tried towards the closed trails near t1 at other
// points (ClosedNeighbourLists, tour_start.h).
Move try_closed_trail_insertion(PieceCycle& cycle, int t1, int t2, int k, int step, double g1,
                                double d1, bool forward);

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

// Pieces that each of the two runs a double bridge swaps may hold.
constexpr int kKickSpan = 24;
// The turns that a double bridge makes.
constexpr int kTurnsPerKick = 3;

// The double bridge: two short runs of pieces after a random slot swapped
// (a B C d -> a C B d), which no 2-opt or Or-opt move undoes. Made
// whatever it costs: it gives the lengths of the bridges it removed and
// added, and the six ends it touched. Nothing is made in a cycle of fewer
// than four pieces.
struct DoubleBridge {
  bool made = false;
  double removed = 0, added = 0;
  Move move;
};
DoubleBridge double_bridge(PieceCycle& cycle, Random& random);
