// The chain by route: the order of the segments comes from the geometry,
// not from the file.
//
// The segments are held as they come; at the end they are covered by the
// fewest trails there can be (route/trails.h), and written:
//
// - joined by route (/r): as one chain, the trails ordered and turned so
//   that the bridging segments between them are short (route/tour.h); the
//   chain starts at whichever of its two ends is nearer the start point of
//   the file's first segment. With /k it is a round trip, ordered as one,
//   and a last bridging segment closes it where its ends differ; it starts
//   at the place nearest that point. A chain of one segment stays open:
//   its closing bridge would be the segment itself, turned round.
// - touching only (/j): each trail a chain of its own, with no bridging
//   segment, in the order of their first segments in the file; each
//   starts at whichever of its ends is nearer the start point of the first
//   segment of its group in the file. With the marker mode on each chain
//   is a polyline block of its own. With /k each is closed by a bridging
//   segment where its ends differ, each but a chain of one segment.
//
// Every end is written as the point of its group (route/point_groups.h),
// so each record starts exactly where the one before it ended. A segment
// whose ends meet (written alike, or within the tolerance) is dropped, and
// no bridging segment is written whose ends would be written alike.
// Polyline blocks of the selection stay whole: their segments together and
// in order, or all turned.
//
// Arcs (route/arc_pieces.h): an arc that meets a segment or a polyline
// block, directly or through other arcs, is a piece like a segment, walked
// either way and counted in the fewest trails; its record is written as
// read at its place in the chain, and the ends that meet it are written at
// its ends, so no bridge is drawn where an arc joins. The other arcs stay
// records where they stand. With the marker mode on, no arc stands inside
// a polyline block: the block is closed before the arc and a new one
// opened before the next segment record.
//
// The tables take the routing memory once, sized by the line limit.
#pragma once

#include "base/options.h"
#include "chain/chain.h"
#include "output/segment_sink.h"
#include "route/arc_pieces.h"
#include "route/arena.h"
#include "route/point_groups.h"
#include "route/tour.h"
#include "route/trails.h"

class RouteChain : public Chain {
 public:
  // `effort`: how hard the tour tries (route/tour.h); a run leaves it to
  // the tour, the benchmark asks for a long optimisation to compare with.
  RouteChain(SegmentSink& out, const Options& options, Arena& arena,
             TourEffort effort = TourEffort{});

  bool add(const Segment& segment, int polyline_block) override;
  void finish() override;
  int records_written() const override { return records_written_; }
  bool takes_arcs() const override { return true; }
  void add_arc(long record, const ArcEnds& ends, std::string_view text,
               int polyline_block) override;
  void take_pieces() override;
  bool writes_record(long record) override;

  // What the route came to, for the trace and the tests.
  int chains() const { return chains_; }
  int bridges() const { return bridges_; }

 private:
  // The segments kept so far take their groups from the ends noted
  // (PointGroups::note_ends); with `look_up_after`, the ones to come are
  // grouped as they come.
  void group_noted(bool look_up_after);
  void keep(const KeptSegment& piece);
  // Decides which arcs are pieces, leaves the others out of the route, and
  // writes each group that holds an arc end at the first one.
  void take_arc_pieces();
  void write_route(const Trails& trails, Tour& tour);
  void write_chains(const Trails& trails);
  // Writes a trail from its entry, walked as it runs or turned, a closed
  // one starting with step `first_step`.
  void write_trail(const Trails& trails, int trail, bool turned, int first_step);
  void write_edge(const Edge& edge, bool turned);
  void write(int from_group, int to_group);
  void write_arc(int arc);
  void bridge(int from_group, int to_group);

  SegmentSink& out_;
  const Options options_;
  Arena& arena_;
  KeptSegment* segments_;
  ArcPieces arcs_;
  PointGroups groups_;
  const TourEffort effort_;
  int count_ = 0;     // pieces kept: segments and arcs
  int segments_taken_ = 0;
  int first_segment_ = 0;  // the file's first segment among the pieces
  bool block_open_ = false;  // the marker mode's polyline block
  bool pieces_taken_ = false;
  int next_arc_ = 0;  // writes_record's place among the arcs
  int records_written_ = 0;
  int chains_ = 0;
  int bridges_ = 0;
};
