// The fewest trails that cover every segment of the selection once.
//
// The selection is a graph: its point groups are the vertices, each loose
// segment is an edge, and each polyline block is one edge from its first
// point to its last, since it stays whole (where a block's segments do not
// run end to start, each run that does is an edge of its own). Segments
// that share points form a group; a group with 2m points at which an odd
// number of edges end needs max(1, m) trails to cover it, and this builds
// exactly that many: the odd points are paired, near ones first, by m
// added edges; the group's edges and the added ones make an Euler circuit;
// cut at the added edges it gives m trails, or one closed trail where m
// is 0. The route's bridging segments join trails, so the selection needs
// one fewer bridging segment than it has trails, and no route does with
// fewer.
#pragma once

#include "route/arena.h"
#include "route/point_groups.h"

// A piece that a routing mode keeps, a segment or an arc: the groups of
// its start and end point, the polyline block it stands in, and for an arc
// its number (route/arc_pieces.h). The trails take both alike, as edges
// from start to end.
struct KeptSegment {
  static constexpr int kLoose = -1;   // in no polyline block
  static constexpr int kNotArc = -1;  // a segment
  int start, end;
  int block;
  int arc = kNotArc;
};

// An edge of the graph: segments first to first + count - 1, which run
// end to start.
struct Edge {
  int first, count;
};

// One step of a trail: an edge, walked as it runs or turned.
struct Step {
  int edge;
  bool turned;
};

// A trail: steps first_step to first_step + steps - 1, each starting where
// the one before ended.
struct Trail {
  int first_step, steps;
  int group;  // the group of touching segments it covers part of
};

class Trails {
 public:
  // Builds the trails of the segments, with room taken from `arena`: what
  // the trails keep first, then the working tables, which are given back
  // before it returns.
  Trails(Arena& arena, const KeptSegment* segments, int count, const PointGroups& points);

  int trail_count() const { return trail_count_; }
  const Trail& trail(int t) const { return trails_[t]; }
  Step step(int s) const { return Step{steps_[s] >> 1, bool(steps_[s] & 1)}; }
  const Edge& edge(int e) const { return edges_[e]; }

  // The groups of touching segments, numbered in the order of their first
  // segment in the file (the first arc, in a group of arcs alone).
  int group_count() const { return group_count_; }
  // The first segment of a group in the file.
  int first_segment_of_group(int g) const { return group_first_[g]; }

  // Where a step, and a trail, starts and ends (point groups).
  int step_from(Step s) const;
  int step_to(Step s) const;
  int entry(int t) const { return step_from(step(trails_[t].first_step)); }
  int exit(int t) const { return step_to(step(trails_[t].first_step + trails_[t].steps - 1)); }
  // The segment of the trail that comes first in the file.
  int first_segment(int t) const;

 private:
  int from(int e) const { return segments_[edges_[e].first].start; }
  int to(int e) const { return segments_[edges_[e].first + edges_[e].count - 1].end; }
  int make_edges(int count);
  void make_groups(Arena& arena, int points, int* group_of);
  int pair_odd_points(Arena& arena, const PointGroups& points, const int* group_of,
                      int* paired_from, int* paired_to);
  void walk_circuits(Arena& arena, int points, const int* paired_from, const int* paired_to,
                     int pairs);

  const KeptSegment* segments_;
  Edge* edges_;
  int edge_count_ = 0;
  int* steps_;  // edge * 2 + turned
  Trail* trails_;
  int trail_count_ = 0;
  int* group_first_;  // first segment of each group
  int group_count_ = 0;
};
