#include "chain/chain.h"

#include <optional>

#include "base/console.h"
#include "base/texts.h"

namespace {

// A pair of ends at which the first two segments are joined: whether the
// first segment is written turned (its start is the joined end) and
// whether the second one is (its end is).
struct EndPair {
  bool first_turned;
  bool second_turned;
};

// The four pairs, in the order in which equal distances are decided:
// start to start, start to end, end to start, end to end.
constexpr EndPair kAllPairs[] = {{true, false}, {true, true}, {false, false}, {false, true}};
// Inside a polyline block the second segment keeps its direction: start
// to start, end to start.
constexpr EndPair kBlockPairs[] = {{true, false}, {false, false}};

double pair_distance(const EndPair& pair, const Segment& first, const Segment& second) {
  const Point a = pair.first_turned ? first.start : first.end;
  const Point b = pair.second_turned ? second.end : second.start;
  return squared_distance(a, b);
}

// The first pair whose distance is no greater than any other's. A distance
// that is not a number (infinite coordinates) compares with nothing, so
// then no pair is nearest: inside a polyline block the segments are then
// joined end to start, outside one there is no pair.
template <std::size_t N>
std::optional<EndPair> nearest(const EndPair (&pairs)[N], const Segment& first,
                               const Segment& second) {
  double d[N];
  for (std::size_t i = 0; i < N; ++i) d[i] = pair_distance(pairs[i], first, second);
  for (std::size_t i = 0; i < N; ++i) {
    bool least = true;
    for (std::size_t j = 0; j < N; ++j) least = least && d[i] <= d[j];
    if (least) return pairs[i];
  }
  return std::nullopt;
}

std::optional<EndPair> nearest_pair(const Segment& first, const Segment& second,
                                    bool in_polyline_block) {
  if (!in_polyline_block) return nearest(kAllPairs, first, second);
  return nearest(kBlockPairs, first, second).value_or(kBlockPairs[1]);
}

}  // namespace

Chain::Chain(Output& out, const Options& options)
    : out_(out), marker_mode_(options.marker_mode), trace_(options.traces()) {}

void Chain::add(const Segment& segment, bool in_polyline_block) {
  ++segments_received_;
  if (trace_) trace_arrival(segment);
  if (state_ == State::empty) {
    last_ = segment;
    state_ = State::holding_first;
    return;
  }
  const MatchedEnds m = match_ends(last_, segment);
  if (trace_) trace_match(m);
  if (state_ == State::holding_first)
    start(m, in_polyline_block);
  else
    go_on(m, in_polyline_block);
}

void Chain::finish() {
  if (state_ != State::holding_first) return;
  if (marker_mode_ == MarkerMode::on) out_.marker_line();
  write(last_);
}

void Chain::write(const Segment& s) {
  out_.segment(s);
  ++records_written_;
}

// The chain starts with the first two segments, the first one written too,
// behind the marker line in marker mode on.
void Chain::start(const MatchedEnds& m, bool in_polyline_block) {
  Segment from = m.last;
  Segment to = m.incoming;
  const bool touch = m.how == EndMatch::continues || m.how == EndMatch::turned;
  if (!touch) {
    const std::optional<EndPair> pair = nearest_pair(m.last, m.incoming, in_polyline_block);
    // With no nearest pair the incoming segment is left out, and the next
    // one is tried against the first segment again.
    if (!pair) return;
    if (pair->first_turned) from = reversed(from);
    if (pair->second_turned) to = reversed(to);
  }
  if (marker_mode_ == MarkerMode::on) out_.marker_line();
  write(from);
  if (!touch) write(Segment{from.end, to.start});
  write(to);
  last_ = to;
  state_ = State::under_way;
}

// The chain goes on from the end of the last segment written.
void Chain::go_on(const MatchedEnds& m, bool in_polyline_block) {
  Segment next = m.incoming;
  switch (m.how) {
    case EndMatch::continues:
      break;
    case EndMatch::turned:
      // The incoming segment touches the start of the last segment, which
      // is written already: a bridging segment of length zero stands at
      // that point, and the incoming segment leads away from it.
      write(Segment{last_.start, next.start});
      break;
    case EndMatch::apart:
    case EndMatch::duplicate:
      // A bridging segment to the nearer end of the incoming segment: to
      // its end only where that is strictly nearer and the segment stands
      // outside a polyline block.
      if (!in_polyline_block &&
          squared_distance(last_.end, next.end) < squared_distance(last_.end, next.start))
        next = reversed(next);
      write(Segment{last_.end, next.start});
      break;
  }
  write(next);
  last_ = next;
}

void Chain::trace_arrival(const Segment& s) const {
  console::out(console::Line(texts::kTraceSegmentMode).dec(int(marker_mode_)).done());
  console::out(console::Line(texts::kTraceSegmentCounts)
                   .dec(int(segments_received_))
                   .dec(records_written_)
                   .done());
  console::out(
      console::Line(texts::kTraceSegmentStart).fixed1(s.start.x).fixed1(s.start.y).done());
}

void Chain::trace_match(const MatchedEnds& m) const {
  console::out(console::Line(texts::kTraceEndMatch)
                   .dec(int(m.how))
                   .fixed1(m.last.start.x)
                   .fixed1(m.incoming.start.x)
                   .done());
}
