/*
 * Prints a taken segment's trace as three console lines, whatever the trace level; the caller
 * checks that before calling.
 */
#include "chain/chain.h"

#include "base/console.h"
#include "base/texts.h"

void trace_segment_taken(MarkerMode mode, int taken, int written, const Segment& s) {
  console::out(console::Line(texts::kTraceSegmentMode).dec(int(mode)).done());
  console::out(console::Line(texts::kTraceSegmentCounts).dec(taken).dec(written).done());
  console::out(
      console::Line(texts::kTraceSegmentStart).fixed1(s.start.x).fixed1(s.start.y).done());
}
