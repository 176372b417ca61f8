// The chain in the order of the file: the segments of the selection, as
// they come, written as one connected chain of segment records.
//
// Each segment is turned where needed so that it leads on from the end of
// the chain, and where it does not touch the end of the chain a bridging
// segment is written from that end to the nearer end of the segment. The
// first segment is held until the second comes; the two are then joined
// at their nearest pair of ends. A segment equal to the last one joins it
// with no bridge, turned back. No bridging segment is written whose two
// ends would be written alike (it would come back to the host as a
// segment of no length); the next segment then starts where the chain
// ends. So every record starts where the one before it ended. There is
// one chain per run: no record of the input ends a chain or starts
// another.
#pragma once

#include "base/options.h"
#include "base/segment.h"
#include "chain/chain.h"
#include "chain/end_match.h"
#include "output/segment_sink.h"
#include "route/point_groups.h"

class FileOrderChain : public Chain {
 public:
  // Writes through `out`; the marker mode, the closing (/k) and the trace
  // come from `options`. With `tolerance`, each end stands for the point
  // of the file that it meets within the tolerance (see PointGroups), and
  // is written as that point; without, ends meet only when equal.
  FileOrderChain(SegmentSink& out, const Options& options, PointGroups* tolerance = nullptr);

  // Inside a polyline block of the input the chain never turns the
  // incoming segment to reach its nearer end.
  bool add(const Segment& segment, int polyline_block) override;

  // After the last segment: a first segment still held, because no other
  // came or every other one had to be left out, is written as it was
  // read, so that it is not lost. With /k a bridging segment then closes
  // the chain from its end back to its start, where these would not be
  // written alike and the chain is more than that one segment.
  void finish() override;

  int records_written() const override { return records_written_; }
  // In the order of the file every arc stays a record where it stands.
  bool takes_arcs() const override { return false; }
  void add_arc(long, const ArcEnds&, std::string_view, int) override {}
  void take_pieces() override {}
  bool writes_record(long) override { return false; }
  // The last segment of the chain as written; before the chain starts,
  // the held first segment.
  const Segment& last() const { return last_; }

 private:
  enum class State {
    empty,          // no segment yet
    holding_first,  // the first segment is held, unwritten
    under_way,      // the chain has been started; `last_` is written
  };

  void start(const MatchedEnds& m, bool in_polyline_block);
  void go_on(const MatchedEnds& m, const Segment& incoming, bool in_polyline_block);
  void write(const Segment& s);
  void bridge_to(Point chain_end, Segment& next);
  void trace_match(const MatchedEnds& m) const;

  SegmentSink& out_;
  const MarkerMode marker_mode_;
  const bool closed_;
  const bool trace_;
  PointGroups* const tolerance_;

  State state_ = State::empty;
  // The held first segment, or the last segment of the chain as written.
  Segment last_{};
  // Where the chain's first record starts.
  Point chain_start_{};
  int segments_taken_ = 0;
  int records_written_ = 0;  // bridging segments included
};
