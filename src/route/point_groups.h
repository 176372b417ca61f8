// Which end points of the selection meet, for the routing modes and the
// tolerance.
//
// Two ends meet when they would be written alike (the same text with
// twelve decimals: the host cannot tell them apart), and, with a
// tolerance, also when they lie no further apart than it. Each point joins
// the first point of the file, in file order, that it meets and that
// stands for itself, and stands for that point from then on; so which
// points meet is decided once and never drifts: ends each 0.6 times the
// tolerance from the next do not fold into one point. The points that
// stand for themselves are the groups; a group is written as its first
// point. A point with a coordinate that is not finite meets nothing.
//
// Arc ends reach further: an arc's end meets an end (of a segment, a
// polyline block or another arc) within 1e-9 * max(1, |x|, |y|) of it, x
// and y its own coordinates, besides the ways every end meets. A group
// made by an arc end is so met by later ends; the reach of two arc ends is
// the larger of theirs. An end that meets a group as ends always meet
// joins the first such; only one that meets none is looked up by reach. Those ends are found in a grid of their own, of
// cells sized by the magnitude of the coordinates, which holds every group
// once the first arc end has come (a selection without arcs never builds
// it): a group made by an arc end as it is made, the others when an arc
// end next looks, since only arc ends meet them by reach. Where a group
// holds an arc end, the route writes it at the first arc end it holds
// (set_point): an arc's end is fixed by its angles, and the ends that meet
// it move there.
#pragma once

#include <cstdint>

#include "base/segment.h"
#include "route/arena.h"

class PointGroups {
 public:
  static constexpr int kNone = -1;

  // Room for `most` groups, taken from `arena`; a `tolerance` of 0 means
  // ends meet only when they are written alike. The lookup table is taken
  // last, so that `drop_lookup` can give it back.
  // With `note_first`, and no tolerance, the ends are noted first (see
  // note_ends).
  PointGroups(Arena& arena, int most, double tolerance, bool note_first = false);

  // The group that `p` joins, or kNone where it would stand for itself.
  int find(Point p) const;
  // A new group that stands for `p`; `find(p)` must have given kNone.
  int add(Point p);
  // Whether `b` meets `a` as a point that stands for itself (within the
  // tolerance, or written alike).
  bool meet(Point a, Point b) const;
  // Whether two points would be written alike, as the host reads them:
  // each coordinate the same text at twelve decimals ("-0.000000000000"
  // as zero), one that is not finite only the same "nan", "-nan", "inf" or
  // "-inf". A segment between two such points comes back to the host as
  // one of no length. Only finite points meet, even where written alike.
  static bool written_alike(Point a, Point b);

  // The groups of a segment's start and end, in this order, joining or
  // making them. Gives false, and makes no group, where the two ends meet:
  // the segment has no length to the host and is dropped. Ends that meet
  // one group only by an arc end's reach keep the segment: one of them
  // stands for itself.
  bool group_ends(Point start, Point end, int* start_group, int* end_group);
  // Without a tolerance, a selection's segments up to its first arc are
  // grouped all at once, from their ends' keys sorted, not looked up one
  // by one in a table at random. While `noting()`, group_ends notes the
  // ends (note_ends): false where the two ends meet (the segment is
  // dropped, as group_ends drops it), and otherwise the numbers of the two
  // ends among those noted, in the order noted. `group_noted` then gives
  // `group_of_end[e]` for each noted end e, the same groups, in the same
  // order, as group_ends would have made; with `look_up_after` the groups
  // go into the lookup table, for group_ends and group_arc_ends to go on
  // with, and otherwise the lookup is to be dropped next. What it gives
  // lies in the lookup's memory, and holds until the next call.
  bool noting() const { return noting_; }
  bool note_ends(Point start, Point end, int* start_end, int* end_end);
  int noted() const { return noted_; }
  const int* group_noted(bool look_up_after);

  // The groups of an arc's start and end, joining or making them. The two
  // may be one group: an arc whose ends meet still has its length.
  void group_arc_ends(Point start, Point end, int* start_group, int* end_group);
  // How far an arc end at `p` reaches: 1e-9 * max(1, |x|, |y|).
  static double arc_reach(Point p);

  // The point a group is written as.
  Point point(int group) const { return points_[group]; }
  const Point* all() const { return points_; }
  int count() const { return count_; }

  // Gives the lookup table back to the arena once no point is added any
  // more; `find` then may not be called. The groups' points stay.
  void drop_lookup(Arena& arena);
  // Writes a group as `p` from now on; only once the lookup is dropped,
  // which the group's first point served.
  void set_point(int group, Point p) { points_[group] = p; }

 private:
  // A point as written: the keys of its coordinates (format::written_key),
  // worked out once for each end read (without a tolerance; with one they
  // are worked out where they are wanted).
  struct Key {
    int64_t x, y;
  };
  static bool finite(Point p);
  static bool same_bits(Point a, Point b);
  Key key_of(Point p) const;
  int find(Point p, Key k) const;
  int find_within_tolerance(Point p, Key k) const;
  // find, or where that finds none, the first group that `p` meets by an
  // arc end's reach.
  int find_with_arcs(Point p, Key k, bool arc_end) const;
  int find_by_reach(Point p, bool arc_end) const;  // kNone before any arc
  int find_near(Point p, bool arc_end) const;
  int add(Point p, Key k, bool arc_end = false);
  void add_near(int group);
  static uint64_t near_hash(int level, int64_t cx, int64_t cy);
  bool meet(Point a, Key ka, Point b, Key kb) const;
  uint64_t slot_of_cell(double cx, double cy) const;  // within the tolerance: by cell
  double cell(double v) const;

  Arena& arena_;
  Point* points_;
  int count_ = 0;
  // Noting ends (see note_ends); they stand where the groups will. The
  // words they are sorted by (twice as many as can be noted) and the groups
  // that group_noted gives lie in the lookup's memory, where the trails'
  // tables fall once the lookup is dropped.
  bool noting_;
  int noted_ = 0;
  uint64_t* noted_words_ = nullptr;
  int* noted_groups_ = nullptr;
  void start_lookup();
  double tolerance_;
  double squared_tolerance_;
  double cell_size_;
  // Open addressing: each slot holds a group, or kNone. Without a
  // tolerance a group's slot follows from its key; with one, from its cell
  // of the grid, which may hold several. The groups' keys go with the
  // lookup table.
  int* slots_ = nullptr;
  Key* keys_ = nullptr;
  uint64_t mask_ = 0;
  // The grid of the arc ends' reach (see above), in the lookup's memory:
  // its slots, and whether each group was made by an arc end.
  int* near_slots_ = nullptr;
  unsigned char* made_by_arc_ = nullptr;
  // A mark for each area of 4096 x 4096 cells that the reach of a group
  // made by an arc end comes into, at each level an end it meets may stand
  // at, by the top bits of the area's hash (a mark may stand for several
  // areas), so that the end of a segment far from every arc end takes a
  // glance at one mark, that of its own area, and no more.
  static constexpr int kAreaShift = 12;
  static constexpr int kArcAreaBits = 20;
  static constexpr int kArcAreaShift = 64 - kArcAreaBits;
  static constexpr std::size_t kArcAreaWords = (std::size_t(1) << kArcAreaBits) / 64;
  uint64_t* arc_areas_ = nullptr;
  void mark_arc_area(int level, int64_t ax, int64_t ay);
  bool arc_area_marked(int level, int64_t ax, int64_t ay) const;
  void mark_arc_reach(Point p);
  bool near_arc_end(Point p) const;
  int arc_groups_ = 0;
  bool near_built_ = false;
  int near_added_ = 0;  // groups before it are in the grid, or made by arc ends
  // The end of the segment grouped last, its key, and the group that
  // find() gives it now: the first group it meets, which no group made
  // later can take the place of. kNone where that is not known (or none).
  struct LastEnd {
    Point point;
    Key key;
    int group;
  };
  LastEnd last_end_{{0, 0}, {0, 0}, kNone};
  std::size_t lookup_mark_;
};
