// The chain: what the record reader hands the selection's segments to.
// It joins them and writes the segment records through a sink.
//
// Two ways of joining stand behind it: in the order of the file
// (chain/file_order_chain.h), and by a route through the geometry, which
// also makes several chains of touching segments (chain/route_chain.h).
#pragma once

#include <string_view>

#include "base/options.h"
#include "base/segment.h"
#include "route/arc.h"

// The polyline block a segment stands in: blocks are numbered from 0 in
// the order of the file; a segment outside every block has this.
constexpr int kNoPolylineBlock = -1;

class Chain {
 public:
  // Takes the next segment of the selection, one of non-zero length, and
  // the polyline block it stands in. Gives false where the chain drops it
  // because its two ends meet (within the tolerance, or, joined by route,
  // written alike); nothing is written for it then.
  virtual bool add(const Segment& segment, int polyline_block) = 0;
  // After the last segment: writes what the chain still holds.
  virtual void finish() = 0;
  // Segment records written so far, bridging segments included, and the
  // arc records written in the chain.
  virtual int records_written() const = 0;

  // Arcs. Whether the chain takes the arcs of the selection: joined by
  // route it does; in the order of the file an arc stays a record where it
  // stands, and add_arc is never called.
  virtual bool takes_arcs() const = 0;
  // Takes an arc record with two ends: the record's number in the file
  // (counted from 0), its ends, its text as read and the polyline block it
  // stands in. Whether it becomes a piece of the chain is known once the
  // chain is finished.
  virtual void add_arc(long record, const ArcEnds& ends, std::string_view text,
                       int polyline_block) = 0;
  // Once every record has been read, before the chain is written: decides
  // which arcs are pieces of it (finish does so where this was not called).
  virtual void take_pieces() = 0;
  // Once the pieces are taken: whether the chain writes the record of this number
  // itself, an arc that became a piece of it; the record is then left out
  // at its place.
  // Asked in the order of the file, it takes no search.
  virtual bool writes_record(long record) = 0;

 protected:
  ~Chain() = default;
};

// The level-2 trace lines for a segment the chain takes: the marker mode,
// the segments taken so far (this one included) and the records written
// so far, and the segment's start point.
void trace_segment_taken(MarkerMode mode, int taken, int written, const Segment& s);
