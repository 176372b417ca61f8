// Where the chain writes: the segment records and the lines that open and
// close a polyline block. The work file is one (output/output.h); the
// chain's tests collect what is written instead.
#pragma once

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

 protected:
  ~SegmentSink() = default;
};
