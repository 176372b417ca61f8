#include "chain/route_chain.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/console.h"
#include "base/limits.h"
#include "base/texts.h"

namespace {

// Where a trail walked from step `first_step` (a closed trail may start
// with any), as it runs or turned, starts and ends.
struct Walk {
  // Numbers of point groups, not coordinates: equal numbers mean that the walk ends where it
  // began.
  int entry, exit;
};

// With 4 steps and first_step 1 the walk runs 1, 2, 3, 0, so its last step is (1 + 3) % 4 = 0.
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
      arcs_(arena),
      groups_(arena, 2 * int(kLineLimit), options.tolerance, true),
      effort_(effort) {}

void RouteChain::keep(const KeptSegment& piece) {
  // Each segment or arc record takes a line, and the run refuses more lines.
  if (count_ == int(kLineLimit)) {
    console::err("segchain: more segments than lines\n");
    std::abort();
  }
  segments_[count_++] = piece;
}

bool RouteChain::add(const Segment& segment, int polyline_block) {
  int a, b;
  // While the groups note ends, a and b are the ends' numbers, which
  // group_noted turns into groups.
  if (!groups_.group_ends(segment.start, segment.end, &a, &b)) return false;
  keep(KeptSegment{a, b, polyline_block});
  ++segments_taken_;
  if (options_.traces()) trace_segment_taken(options_.marker_mode, segments_taken_, 0, segment);
  return true;
}

void RouteChain::add_arc(long record, const ArcEnds& ends, std::string_view text,
                         int polyline_block) {
  int a, b;
  if (groups_.noting()) group_noted(true);
  groups_.group_arc_ends(ends.start, ends.end, &a, &b);
  ArcEnds kept = ends;
  // Inside a polyline block an arc that ends where the block's last segment
  // ends goes on from there, walked from its end: the block stays one run.
  const KeptSegment* last = count_ > 0 ? &segments_[count_ - 1] : nullptr;
  if (polyline_block != kNoPolylineBlock && last && last->block == polyline_block &&
      last->end == b && last->end != a) {
    std::swap(a, b);
    kept = ArcEnds{ends.end, ends.start};
  }
  keep(KeptSegment{a, b, polyline_block, arcs_.add(record, kept, text)});
}

bool RouteChain::writes_record(long record) {
  // The arcs are kept in the order of the file, and asked for in it.
  if (next_arc_ > 0 && arcs_.record(next_arc_ - 1) > record) next_arc_ = 0;
  while (next_arc_ < arcs_.count() && arcs_.record(next_arc_) < record) ++next_arc_;
  return next_arc_ < arcs_.count() && arcs_.record(next_arc_) == record && arcs_.piece(next_arc_);
}

void RouteChain::take_arc_pieces() {
  if (arcs_.count() == 0) return;
  const std::size_t mark = arena_.mark();
  const int n = groups_.count();
  int* parent = arena_.take<int>(std::size_t(n));
  unsigned char* flag = arena_.take<unsigned char>(std::size_t(n));
  for (int p = 0; p < n; ++p) parent[p] = p, flag[p] = 0;
  auto root = [&](int p) {
    while (parent[p] != p) p = parent[p] = parent[parent[p]];
    return p;
  };
  // A group of touching pieces with a segment in it: its arcs are pieces.
  // So an arc is one where the points joined to it through arcs alone
  // take in one at which a segment ends: the points where segments end
  // are flagged, then the arcs join theirs, and a root that joins another
  // hands its flag on.
  for (int i = 0; i < count_; ++i)
    if (segments_[i].arc == KeptSegment::kNotArc)
      flag[segments_[i].start] = flag[segments_[i].end] = 1;
  for (int i = 0; i < count_; ++i) {
    if (segments_[i].arc == KeptSegment::kNotArc) continue;
    const int a = root(segments_[i].start), b = root(segments_[i].end);
    if (a != b) {
      const int joined = a < b ? a : b, other = a < b ? b : a;
      parent[other] = joined;
      flag[joined] |= flag[other];
    }
  }
  int kept = 0;
  first_segment_ = -1;
  for (int i = 0; i < count_; ++i) {
    const KeptSegment s = segments_[i];
    if (s.arc != KeptSegment::kNotArc) {
      const bool piece = flag[root(s.start)] != 0;
      arcs_.set_piece(s.arc, piece);
      if (!piece) continue;
    } else if (first_segment_ < 0) {
      first_segment_ = kept;
    }
    segments_[kept++] = s;
  }
  count_ = kept;
  if (first_segment_ < 0) first_segment_ = 0;
  // Each group that holds an arc end is written at the first one in the
  // file: the ends of the segments that meet it move there, no arc end
  // moves. The flags now tell the groups already placed.
  for (int p = 0; p < n; ++p) flag[p] = 0;
  for (int i = 0; i < count_; ++i) {
    const KeptSegment& s = segments_[i];
    if (s.arc == KeptSegment::kNotArc) continue;
    const ArcEnds& e = arcs_.ends(s.arc);
    if (!flag[s.start]) groups_.set_point(s.start, e.start), flag[s.start] = 1;
    if (!flag[s.end]) groups_.set_point(s.end, e.end), flag[s.end] = 1;
  }
  arena_.release(mark);
}

void RouteChain::group_noted(bool look_up_after) {
  const int* group_of_end = groups_.group_noted(look_up_after);
  for (int i = 0; i < count_; ++i) {
    segments_[i].start = group_of_end[segments_[i].start];
    segments_[i].end = group_of_end[segments_[i].end];
  }
}

void RouteChain::take_pieces() {
  if (pieces_taken_) return;
  pieces_taken_ = true;
  if (groups_.noting()) group_noted(false);
  groups_.drop_lookup(arena_);
  take_arc_pieces();
}

void RouteChain::finish() {
  take_pieces();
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
  const Point first = groups_.point(segments_[first_segment_].start);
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

  const int first_entry = placed(0).entry;
  int exit = first_entry;
  for (int k = 0; k <= last; ++k) {
    const Walk w = placed(k);
    if (k > 0) bridge(exit, w.entry);
    write_trail(trails, tour.trail(k), tour.turned(k), tour.first_step(k));
    exit = w.exit;
  }
  if (options_.closed && records_written_ > 1) bridge(exit, first_entry);
  chains_ = 1;
}

void RouteChain::write_chains(const Trails& trails) {
  const std::size_t mark = arena_.mark();
  const int n = trails.trail_count();
  // By first segment in the file: a number that no two trails share, so
  // a table by segment holds the trails in that order.
  int* trail_from = arena_.take<int>(std::size_t(count_));
  for (int i = 0; i < count_; ++i) trail_from[i] = -1;
  for (int t = 0; t < n; ++t) trail_from[trails.first_segment(t)] = t;
  for (int i = 0; i < count_; ++i) {
    const int t = trail_from[i];
    if (t < 0) continue;
    const int group_first = trails.first_segment_of_group(trails.trail(t).group);
    const Point near = groups_.point(segments_[group_first].start);
    const Walk ahead = walk(trails, t, false, 0);
    const bool turned = squared_distance(groups_.point(ahead.exit), near) <
                        squared_distance(groups_.point(ahead.entry), near);
    // With the marker mode on, each chain is a polyline block of its own.
    if (block_open_) {
      out_.polyline_end();
      block_open_ = false;
    }
    const int written_before = records_written_;
    write_trail(trails, t, turned, 0);
    // Turned, it ends where it starts ahead.
    const int exit = turned ? ahead.entry : ahead.exit, entry = turned ? ahead.exit : ahead.entry;
    if (options_.closed && records_written_ - written_before > 1) bridge(exit, entry);
  }
  chains_ = n;
  arena_.release(mark);
}

void RouteChain::write_trail(const Trails& trails, int t, bool turned, int first_step) {
  const Trail& trail = trails.trail(t);
  const int n = trail.steps;
  // Turned, from the step before the first one down.
  int at = turned ? (first_step + n - 1) % n : first_step;
  for (int i = 0; i < n; ++i) {
    const Step s = trails.step(trail.first_step + at);
    write_edge(trails.edge(s.edge), s.turned != turned);
    if (turned)
      at = at == 0 ? n - 1 : at - 1;
    else
      at = at + 1 == n ? 0 : at + 1;
  }
}

void RouteChain::write_edge(const Edge& edge, bool turned) {
  for (int i = 0; i < edge.count; ++i) {
    const KeptSegment& s = segments_[turned ? edge.first + edge.count - 1 - i : edge.first + i];
    if (s.arc != KeptSegment::kNotArc)
      write_arc(s.arc);
    else if (turned)
      write(s.end, s.start);
    else
      write(s.start, s.end);
  }
}

// With the marker mode on, a segment record stands in a polyline block: one
// is opened before it where none is, so that no block is ever empty.
void RouteChain::write(int from_group, int to_group) {
  if (options_.marker_mode == MarkerMode::on && !block_open_) {
    out_.polyline_start();
    block_open_ = true;
  }
  out_.segment(Segment{groups_.point(from_group), groups_.point(to_group)});
  ++records_written_;
}

// An arc stands outside every polyline block: the open one is closed first.
void RouteChain::write_arc(int arc) {
  if (block_open_) {
    out_.polyline_end();
    block_open_ = false;
  }
  out_.record(arcs_.text(arc));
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
