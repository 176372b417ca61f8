// Where the chain writes: the segment records, the lines that open and
// close a polyline block, and the arc records that are pieces of it. The work file is one (output/output.h); the
// chain's tests collect what is written instead.
#pragma once

#include <string_view>

#include "base/segment.h"

class SegmentSink {
 public:
  // One segment record, from the segment's start to its end.
  virtual void segment(const Segment& s) = 0;
  // The marker line "pl", which opens a polyline block, so that the host
  // takes the chain back as one element.
  virtual void polyline_start() = 0;
  // A "#" line, which closes one.
  virtual void polyline_end() = 0;
  // A record of the selection written as it was read, on a line of its
  // own: an arc that is a piece of the chain. `text` holds its line feed,
  // but for a last line of the file, which had none; one is written then,
  // so that the chain goes on after it.
  virtual void record(std::string_view text) = 0;

 protected:
  ~SegmentSink() = default;
};
