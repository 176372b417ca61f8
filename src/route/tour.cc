/*
 * Searches for the order in scratch tables and keeps the result, which turning round or restarting
 * then reads differently without moving an entry.
 */
#include "route/tour.h"

#include "route/tour_cycle.h"

namespace {
TourEffort g_run_effort;
}  // namespace

TourEffort run_tour_effort() { return g_run_effort; }
void set_run_tour_effort(TourEffort effort) { g_run_effort = effort; }

Tour::Tour(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
           TourEffort effort)
    : pieces_(trails.trail_count()), cycle_(pieces_ + (closed ? 0 : 1)) {
  ends_ = arena.take<int>(2 * std::size_t(cycle_));
  rotation_ = arena.take<int>(std::size_t(cycle_));
  if (pieces_ == 0) return;
  // Taken after ends_ and rotation_, so the release below leaves those two standing.
  const std::size_t mark = arena.mark();
  PieceCycle cycle(arena, trails, points, closed, ends_, rotation_);
  TourSearch search(arena, cycle);
  search.optimise(arena, effort);
  cycle.lay_out();  // the route's places into ends_
  first_slot_ = cycle.first_slot();
  arena.release(mark);
}

void Tour::turn_round() {
  // Read before the direction flips: with 3 closed pieces from slot 0, this gives 2, and the slots
  // then run 2, 1, 0.
  first_slot_ = slot(pieces_ - 1);
  backward_ = !backward_;
}

void Tour::start_at(int k) { first_slot_ = slot(k); }
