// The chain: the segments of the selection, taken in input order, written
// as one connected chain of segment records.
//
// Each segment is turned where needed so that it leads on from the end of
// the chain, and where it does not touch the end of the chain a bridging
// segment is written from that end to the nearer end of the segment. The
// first segment is held until the second comes; the two are then joined
// at their nearest pair of ends. There is one chain per run: no record of
// the input ends a chain or starts another.
#pragma once

#include "base/options.h"
#include "base/segment.h"
#include "chain/end_match.h"
#include "output/output.h"

class Chain {
 public:
  // Writes through `out`; the marker mode and the trace come from `options`.
  Chain(Output& out, const Options& options);

  // Takes the next segment of the selection; it has non-zero length.
  // Inside a polyline block of the input the chain never turns the
  // incoming segment to reach its nearer end.
  void add(const Segment& segment, bool in_polyline_block);

  // After the last segment: a first segment still held, because no other
  // came or every other one had to be left out, is written as it was
  // read, so that it is not lost.
  void finish();

  // The last segment of the chain as written; before the chain starts,
  // the held first segment.
  const Segment& last() const { return last_; }
  // Segment records written so far, bridging segments included.
  int records_written() const { return records_written_; }

 private:
  enum class State {
    empty,          // no segment yet
    holding_first,  // the first segment is held, unwritten
    under_way,      // the chain has been started; `last_` is written
  };

  void start(const MatchedEnds& m, bool in_polyline_block);
  void go_on(const MatchedEnds& m, bool in_polyline_block);
  void write(const Segment& s);
  void trace_arrival(const Segment& s) const;
  void trace_match(const MatchedEnds& m) const;

  Output& out_;
  const MarkerMode marker_mode_;
  const bool trace_;

  State state_ = State::empty;
  // The held first segment, or the last segment of the chain as written.
  Segment last_{};
  unsigned segments_received_ = 0;
  int records_written_ = 0;  // bridging segments included
};
