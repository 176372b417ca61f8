#include "chain/route_chain.h"

#include <algorithm>
#include <cstdlib>

#include "base/console.h"
#include "base/limits.h"
#include "base/texts.h"

namespace {

// Where a trail walked from step `first_step` (a closed trail may start
// with any), as it runs or turned, starts and ends.
struct Walk {
  int entry, exit;
};

Walk walk(const Trails& trails, int t, bool turned, int first_step) {
  const Trail& trail = trails.trail(t);
  const int before = (first_step + trail.steps - 1) % trail.steps;
  const int from = trails.step_from(trails.step(trail.first_step + first_step));
  const int to = trails.step_to(trails.step(trail.first_step + before));
  return turned ? Walk{to, from} : Walk{from, to};
}

}  // namespace

RouteChain::RouteChain(SegmentSink& out, const Options& options, Arena& arena,
                       TourEffort effort)
    : out_(out),
      options_(options),
      arena_(arena),
      segments_(arena.take<KeptSegment>(kLineLimit)),
      groups_(arena, 2 * int(kLineLimit), options.tolerance),
      effort_(effort) {}

bool RouteChain::add(const Segment& segment, int polyline_block) {
  int a, b;
  if (!groups_.group_ends(segment.start, segment.end, &a, &b)) return false;
  // Each segment record takes a line, and the run refuses more lines.
  if (count_ == int(kLineLimit)) {
    console::err("segchain: more segments than lines\n");
    std::abort();
  }
  segments_[count_++] = KeptSegment{a, b, polyline_block};
  if (options_.traces()) trace_segment_taken(options_.marker_mode, count_, 0, segment);
  return true;
}

void RouteChain::finish() {
  groups_.drop_lookup(arena_);
  if (count_ > 0) {
    const Trails trails(arena_, segments_, count_, groups_);
    if (options_.joining() == Joining::touching_only) {
      write_chains(trails);
    } else {
      Tour tour(arena_, trails, groups_, options_.closed, effort_);
      write_route(trails, tour);
    }
  }
  if (options_.traces())
    console::out(console::Line(texts::kTraceRoute)
                     .dec(chains_)
                     .dec(bridges_)
                     .dec(records_written_)
                     .done());
}

void RouteChain::write_route(const Trails& trails, Tour& tour) {
  const Point first = groups_.point(segments_[0].start);
  auto placed = [&](int k) {
    return walk(trails, tour.trail(k), tour.turned(k), tour.first_step(k));
  };
  auto distance = [&](int group) { return squared_distance(groups_.point(group), first); };
  const int last = tour.size() - 1;
  if (!options_.closed) {
    if (distance(placed(last).exit) < distance(placed(0).entry)) tour.turn_round();
  } else {
    int start = 0;
    for (int k = 1; k <= last; ++k)
      if (distance(placed(k).entry) < distance(placed(start).entry)) start = k;
    tour.start_at(start);
  }

  if (options_.marker_mode == MarkerMode::on) out_.polyline_start();
  for (int k = 0; k <= last; ++k) {
    if (k > 0) bridge(placed(k - 1).exit, placed(k).entry);
    write_trail(trails, tour.trail(k), tour.turned(k), tour.first_step(k));
  }
  if (options_.closed && records_written_ > 1) bridge(placed(last).exit, placed(0).entry);
  chains_ = 1;
}

void RouteChain::write_chains(const Trails& trails) {
  const std::size_t mark = arena_.mark();
  const int n = trails.trail_count();
  // By first segment in the file: a number that no two trails share.
  uint64_t* order = arena_.take<uint64_t>(std::size_t(n));
  for (int t = 0; t < n; ++t) order[t] = uint64_t(trails.first_segment(t)) << 32 | uint32_t(t);
  std::sort(order, order + n);
  for (int i = 0; i < n; ++i) {
    const int t = int(uint32_t(order[i]));
    const int group_first = trails.first_segment_of_group(trails.trail(t).group);
    const Point near = groups_.point(segments_[group_first].start);
    const Walk ahead = walk(trails, t, false, 0);
    const bool turned = squared_distance(groups_.point(ahead.exit), near) <
                        squared_distance(groups_.point(ahead.entry), near);
    if (options_.marker_mode == MarkerMode::on) {
      if (i > 0) out_.polyline_end();
      out_.polyline_start();
    }
    const int written_before = records_written_;
    write_trail(trails, t, turned, 0);
    const Walk w = walk(trails, t, turned, 0);
    if (options_.closed && records_written_ - written_before > 1) bridge(w.exit, w.entry);
  }
  chains_ = n;
  arena_.release(mark);
}

void RouteChain::write_trail(const Trails& trails, int t, bool turned, int first_step) {
  const Trail& trail = trails.trail(t);
  for (int i = 0; i < trail.steps; ++i) {
    const int at = turned ? (first_step + 2 * trail.steps - 1 - i) % trail.steps
                          : (first_step + i) % trail.steps;
    const Step s = trails.step(trail.first_step + at);
    write_edge(trails.edge(s.edge), s.turned != turned);
  }
}

void RouteChain::write_edge(const Edge& edge, bool turned) {
  for (int i = 0; i < edge.count; ++i) {
    const KeptSegment& s = segments_[turned ? edge.first + edge.count - 1 - i : edge.first + i];
    if (turned)
      write(s.end, s.start);
    else
      write(s.start, s.end);
  }
}

void RouteChain::write(int from_group, int to_group) {
  out_.segment(Segment{groups_.point(from_group), groups_.point(to_group)});
  ++records_written_;
}

// No bridge between two ends of one group, nor between two that would be
// written alike (points that are not finite meet nothing, but can still be
// written alike): it would come back to the host as a segment of no
// length.
void RouteChain::bridge(int from_group, int to_group) {
  if (from_group == to_group ||
      PointGroups::written_alike(groups_.point(from_group), groups_.point(to_group)))
    return;
  write(from_group, to_group);
  ++bridges_;
}
