#include "chain/file_order_chain.h"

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

FileOrderChain::FileOrderChain(SegmentSink& out, const Options& options,
                               PointGroups* tolerance)
    : out_(out),
      marker_mode_(options.marker_mode),
      closed_(options.closed),
      trace_(options.traces()),
      tolerance_(tolerance) {}

bool FileOrderChain::add(const Segment& read, int polyline_block) {
  Segment segment = read;
  if (tolerance_) {
    int a, b;
    if (!tolerance_->group_ends(read.start, read.end, &a, &b)) return false;
    segment = Segment{tolerance_->point(a), tolerance_->point(b)};
  }
  const bool in_polyline_block = polyline_block != kNoPolylineBlock;
  ++segments_taken_;
  if (trace_) trace_segment_taken(marker_mode_, segments_taken_, records_written_, read);
  if (state_ == State::empty) {
    last_ = segment;
    state_ = State::holding_first;
    return true;
  }
  const MatchedEnds m = match_ends(last_, segment);
  if (trace_) trace_match(m);
  if (state_ == State::holding_first)
    start(m, in_polyline_block);
  else
    go_on(m, segment, in_polyline_block);
  return true;
}

void FileOrderChain::finish() {
  if (state_ == State::empty) return;
  if (state_ == State::holding_first) {
    if (marker_mode_ == MarkerMode::on) out_.polyline_start();
    write(last_);
  }
  // The closing bridge. A chain of one segment stays open: its closing
  // bridge would be the segment itself, turned round.
  if (closed_ && records_written_ > 1 && !PointGroups::written_alike(last_.end, chain_start_))
    write(Segment{last_.end, chain_start_});
}

void FileOrderChain::write(const Segment& s) {
  if (records_written_ == 0) chain_start_ = s.start;
  out_.segment(s);
  ++records_written_;
}

// The bridging segment from the end of the chain to where `next` starts,
// where the two points differ. Where they would be written alike it would
// come back to the host as a segment of no length: none is written, and
// `next` starts where the chain ends, as written.
void FileOrderChain::bridge_to(Point chain_end, Segment& next) {
  if (same_point(chain_end, next.start)) return;
  if (PointGroups::written_alike(chain_end, next.start)) {
    next.start = chain_end;
    return;
  }
  write(Segment{chain_end, next.start});
}

// The chain starts with the first two segments, the first one written too,
// behind the marker line in marker mode on.
void FileOrderChain::start(const MatchedEnds& m, bool in_polyline_block) {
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
  if (marker_mode_ == MarkerMode::on) out_.polyline_start();
  write(from);
  // A second segment equal to the first meets it start to start, the pair
  // that equal distances pick first: no bridge is needed there.
  bridge_to(from.end, to);
  write(to);
  last_ = to;
  state_ = State::under_way;
}

// The chain goes on from the end of the last segment written.
void FileOrderChain::go_on(const MatchedEnds& m, const Segment& incoming,
                           bool in_polyline_block) {
  Segment next = incoming;
  switch (m.how) {
    case EndMatch::continues:
      next = m.incoming;
      break;
    case EndMatch::duplicate:
      // The same segment again: its end is the end of the chain, so it
      // leads on turned back, with no bridge.
      next = reversed(incoming);
      break;
    case EndMatch::turned:
      // It touches only the start of the last segment, which lies behind
      // the end of the chain: a segment apart, as below.
    case EndMatch::apart:
      // A bridging segment to the nearer end of the incoming segment: to
      // its end only where that is strictly nearer and the segment stands
      // outside a polyline block.
      if (!in_polyline_block &&
          squared_distance(last_.end, next.end) < squared_distance(last_.end, next.start))
        next = reversed(next);
      bridge_to(last_.end, next);
      break;
  }
  write(next);
  last_ = next;
}

void FileOrderChain::trace_match(const MatchedEnds& m) const {
  console::out(console::Line(texts::kTraceEndMatch)
                   .dec(int(m.how))
                   .fixed1(m.last.start.x)
                   .fixed1(m.incoming.start.x)
                   .done());
}
