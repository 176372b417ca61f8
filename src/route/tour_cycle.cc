#include "route/tour_cycle.h"

#include <algorithm>
#include <cstdlib>

#include "base/console.h"

namespace {

// Cycles of fewer places than this are kept as one segment, a plain
// table: their turns are short enough to swap.
constexpr int kFewestPlacesCut = 4096;
// A turn of more places than this many segments' worth cuts segments and
// turns them whole; a shorter one swaps the ends in the table.
constexpr int kSwappedSegments = 1;
// Cuts the list may gather, for each segment it starts with, before it is
// laid out again.
constexpr int kCutsPerSegment = 2;
// The cuts one turn makes at most: where the run starts, where it ends,
// and at the end of the cycle, where the run goes past it.
constexpr int kCutsPerTurn = 3;

int segment_length_for(int nodes, int segment_length) {
  if (segment_length > 0) return segment_length;
  if (nodes < kFewestPlacesCut) return nodes > 0 ? nodes : 1;
  int length = 64;
  while (length * length < nodes) length *= 2;
  return length;
}

int most_segments_for(int nodes, int segment_length) {
  const int length = segment_length_for(nodes, segment_length);
  const int laid_out = (nodes + length - 1) / length;
  return laid_out * (1 + kCutsPerSegment) + kCutsPerTurn + 1;
}

}  // namespace

PieceCycle::PieceCycle(Arena& arena, const Trails& trails, const PointGroups& points, bool closed,
                       int* order, int* rotation, int segment_length)
    : trails_(trails),
      points_(points),
      pieces_(trails.trail_count()),
      cycle_(pieces_ + (closed ? 0 : 1)),
      nodes_(2 * cycle_),
      group_(arena.take<int>(std::size_t(nodes_))),
      at_(arena.take<Point>(std::size_t(nodes_))),
      order_(order),
      where_(arena.take<unsigned>(std::size_t(nodes_))),
      rotation_(rotation),
      segment_length_(segment_length_for(nodes_, segment_length)),
      longest_swap_(nodes_ <= segment_length_ ? nodes_ : kSwappedSegments * segment_length_),
      most_segments_(most_segments_for(nodes_, segment_length)),
      segments_(arena.take<Segment>(std::size_t(most_segments_))),
      by_place_(arena.take<int>(std::size_t(most_segments_))),
      turned_(arena.take<int>(2 * std::size_t(most_segments_))) {
  // A node's index must fit below its segment in where_.
  if (nodes_ > int(kIndexMask) + 1 || most_segments_ > int(~0u >> kIndexBits)) {
    console::err("segchain: the tour's cycle is too long for its list\n");
    std::abort();
  }
  for (int k = 0; k < pieces_; ++k) {
    rotation_[k] = 0;
    set_group(2 * k, trails.entry(k));
    set_group(2 * k + 1, trails.exit(k));
  }
  if (!closed) {
    rotation_[pieces_] = 0;
    set_group(2 * pieces_, -1);
    set_group(2 * pieces_ + 1, -1);
  }
  cut_evenly();
}

double PieceCycle::bridges_length() const {
  // Bridge by bridge from place 1, as the places run.
  double sum = 0;
  int u = node_at(1);
  for (int slot = 0; slot < cycle_; ++slot) {
    const int v = next(u);
    sum += cost(u, v);
    u = next(v);
  }
  return sum;
}

void PieceCycle::put(int slot, int k, bool turned) {
  const int place = 2 * slot;
  order_[place] = 2 * k + int(turned);
  order_[place + 1] = 2 * k + 1 - int(turned);
  where_[order_[place]] = laid_out_entry(place);
  where_[order_[place + 1]] = laid_out_entry(place + 1);
}

// The segments of a laid-out table: the places in order, segment_length_
// each (the last the rest). The nodes' entries are left to the caller.
void PieceCycle::cut_evenly() {
  segment_count_ = (nodes_ + segment_length_ - 1) / segment_length_;
  for (int s = 0; s < segment_count_; ++s) {
    Segment& g = segments_[s];
    g.start = g.head = s * segment_length_;
    g.size = std::min(segment_length_, nodes_ - g.start);
    g.tail = g.head + g.size - 1;
    g.mask = 0;
    g.shift = 0;
    by_place_[s] = s;
  }
  for (int r = 0; r < segment_count_; ++r) link(r);
  laid_out_ = true;
}

void PieceCycle::link(int rank) {
  Segment& g = segments_[by_place_[rank]];
  g.next_head = segments_[by_place_[rank + 1 == segment_count_ ? 0 : rank + 1]].head;
  g.prev_tail = segments_[by_place_[rank == 0 ? segment_count_ - 1 : rank - 1]].tail;
}

void PieceCycle::lay_out() {
  if (laid_out_) return;
  // Each node's place, then the node at each place, then the segments.
  for (int u = 0; u < nodes_; ++u) where_[u] = unsigned(place_of(u));
  for (int u = 0; u < nodes_; ++u) order_[where_[u]] = u;
  cut_evenly();
  for (int s = 0; s < segment_count_; ++s) {
    const unsigned segment = unsigned(s) << kIndexBits;
    const Segment& g = segments_[s];
    for (int i = g.head; i <= g.tail; ++i) where_[order_[i]] = unsigned(i) | segment;
  }
}

void PieceCycle::turn(int from, int length) {
  if (length > longest_swap_)
    turn_segments(from, length);
  else
    swap_round(from, length);
  if (logging_) note(false, from, length);
}

// Turns the run by swapping the ends in the table: the pairs of places
// (i, j), i running on from `from` and j back from the run's last place,
// in stretches where neither leaves its segment, so that each is a
// straight loop.
[[gnu::noinline]] void PieceCycle::swap_round(int from, int length) {
  int pairs = length / 2;
  if (pairs == 0) return;
  int last = from + length - 1;
  if (last >= nodes_) last -= nodes_;
  int rank_i = rank_of(from), rank_j = rank_of(last);
  int seg_i = by_place_[rank_i], seg_j = by_place_[rank_j];
  int i = segments_[seg_i].head + flip(from - segments_[seg_i].start, segments_[seg_i].mask);
  int j = segments_[seg_j].head + flip(last - segments_[seg_j].start, segments_[seg_j].mask);
  for (;;) {
    const Segment& gi = segments_[seg_i];
    const Segment& gj = segments_[seg_j];
    const int step_i = gi.mask | 1, step_j = gj.mask | 1;
    const int left_i = flip(gi.tail - i, gi.mask) + 1, left_j = flip(j - gj.head, gj.mask) + 1;
    const int stretch = std::min(pairs, std::min(left_i, left_j));
    const unsigned in_i = unsigned(seg_i) << kIndexBits, in_j = unsigned(seg_j) << kIndexBits;
    for (int t = 0; t < stretch; ++t, i += step_i, j -= step_j) {
      const int a = order_[i], b = order_[j];
      order_[i] = b, where_[b] = unsigned(i) | in_i;
      order_[j] = a, where_[a] = unsigned(j) | in_j;
    }
    pairs -= stretch;
    if (pairs == 0) return;
    if (stretch == left_i) {
      rank_i = rank_i + 1 == segment_count_ ? 0 : rank_i + 1;
      seg_i = by_place_[rank_i];
      i = segments_[seg_i].head;
    }
    if (stretch == left_j) {
      rank_j = rank_j == 0 ? segment_count_ - 1 : rank_j - 1;
      seg_j = by_place_[rank_j];
      j = segments_[seg_j].tail;
    }
  }
}

// Cuts segment s after its first k places (0 < k < its size). The part
// with fewer places gets a new segment, whose nodes' entries are
// rewritten; gives the segment holding the second part. The ranks are
// the caller's.
[[gnu::noinline]] int PieceCycle::split(int s, int k) {
  const int fresh = segment_count_++;
  Segment& g = segments_[s];
  Segment& h = segments_[fresh];
  const int step = g.mask | 1;
  // g keeps the first part, h the second.
  h = g;
  g.size = k, g.tail = g.head + step * (k - 1);
  h.size -= k, h.start += k, h.head = g.tail + step;
  g.next_head = h.head, h.prev_tail = g.tail;
  settle(g), settle(h);
  const bool first_moves = k < h.size;
  if (first_moves) std::swap(g, h);
  const unsigned in = unsigned(fresh) << kIndexBits;
  for (int t = 0, i = h.head; t < h.size; ++t, i += step) where_[order_[i]] = unsigned(i) | in;
  return first_moves ? s : fresh;
}

// Makes `place` the first place of a segment.
[[gnu::noinline]] void PieceCycle::split_at(int place) {
  const int rank = rank_of(place);
  const int s = by_place_[rank];
  if (segments_[s].start == place) return;
  const int second = split(s, place - segments_[s].start);
  const int first = second == s ? segment_count_ - 1 : s;
  for (int r = segment_count_ - 1; r > rank + 1; --r) by_place_[r] = by_place_[r - 1];
  by_place_[rank] = first;
  by_place_[rank + 1] = second;
}

// Turns the run by cutting segments where it starts and where it ends,
// and turning the segments between as wholes: their order reversed, each
// walked the other way, at the places the run had.
[[gnu::noinline]] void PieceCycle::turn_segments(int from, int length) {
  if (segment_count_ + kCutsPerTurn > most_segments_) lay_out();
  laid_out_ = false;
  const int end = from + length;  // past the run's last place, unwrapped
  split_at(from);
  if (end < nodes_) split_at(end);
  if (end > nodes_) split_at(end - nodes_);
  const int first = rank_of(from);
  if (end <= nodes_) {
    const int past = end == nodes_ ? segment_count_ : rank_of(end);
    std::reverse(by_place_ + first, by_place_ + past);
    for (int r = first; r < past; ++r) {
      Segment& g = segments_[by_place_[r]];
      g.start = from + end - g.start - g.size;
      std::swap(g.head, g.tail);
      g.mask = ~g.mask;
      settle(g);
    }
    // The links inside the run and of the segments on each side of it.
    if (past - first + 2 >= segment_count_) {
      for (int r = 0; r < segment_count_; ++r) link(r);
    } else {
      for (int r = first - 1; r <= past; ++r) link(r < 0 ? r + segment_count_ : r % segment_count_);
    }
    return;
  }
  // The run goes on past the cycle's last place to its first: its
  // segments are the ranks from `first` to the last and from the first to
  // `past`. Turned, they hold the places from `from` to the end and then
  // from 0; the one that then holds both the last place and the first is
  // cut there.
  const int past = rank_of(end - nodes_);
  // The run's segments in their new order: the last of the run first.
  // Each goes to the places of its mirror image in the run, from its
  // unwrapped start (those from place 0 on count from nodes_).
  int count = 0;
  for (int r = past - 1; r >= 0; --r) turned_[count++] = by_place_[r];
  const int wrapped = count;
  for (int r = segment_count_ - 1; r >= first; --r) turned_[count++] = by_place_[r];
  int cut = -1;  // the one that then holds both the last place and the first
  for (int t = 0; t < count; ++t) {
    Segment& g = segments_[turned_[t]];
    const int unwrapped = g.start + (t < wrapped ? nodes_ : 0);
    g.start = from + end - unwrapped - g.size;
    std::swap(g.head, g.tail);
    g.mask = ~g.mask;
    settle(g);
    if (g.start < nodes_ && g.start + g.size > nodes_) cut = t;
  }
  int from_zero = -1;  // the cut one's part from place 0
  if (cut >= 0) {
    const int s = turned_[cut];
    const int second = split(s, nodes_ - segments_[s].start);
    turned_[cut] = second == s ? segment_count_ - 1 : s;
    from_zero = second;
  }
  // The places in their new order: the run's segments from place 0 on,
  // the segments the run left alone, the run's segments from `from` on.
  int* by_place = turned_ + count;
  int n = 0;
  if (from_zero >= 0) by_place[n++] = from_zero;
  for (int t = 0; t < count; ++t)
    if (segments_[turned_[t]].start >= nodes_) by_place[n++] = turned_[t];
  const int kept_from = n;
  for (int r = past; r < first; ++r) by_place[n++] = by_place_[r];
  const int kept_past = n;
  for (int t = 0; t < count; ++t)
    if (segments_[turned_[t]].start < nodes_) by_place[n++] = turned_[t];
  for (int r = 0; r < n; ++r) {
    by_place_[r] = by_place[r];
    Segment& g = segments_[by_place_[r]];
    if (g.start >= nodes_) {
      g.start -= nodes_;
      settle(g);
    }
  }
  // The links of the run's segments and of those on each side of it.
  if (kept_past - kept_from < 2) {
    for (int r = 0; r < segment_count_; ++r) link(r);
  } else {
    for (int r = 0; r <= kept_from; ++r) link(r);
    for (int r = kept_past - 1; r < segment_count_; ++r) link(r);
  }
}

bool PieceCycle::exchange_bridges(int a, int b, int c, int d, bool forward) {
  const int new_a = a, new_c = c;
  if (!forward) {
    const int t = a;
    a = b, b = t;
    const int u = c;
    c = d, d = u;
  }
  // Forward now: b follows a and d follows c.
  const int place_b = place_of(b);
  int length = place_of(c) - place_b;
  if (length < 0) length += nodes_;
  ++length;
  if (2 * length <= nodes_)
    turn(place_b, length);
  else
    turn(place_of(d), nodes_ - length);
  return next(new_a) == new_c;
}

void PieceCycle::start_trail_at(int k, int step) {
  const int g = start_point(k, step);
  if (logging_ && step != rotation_[k]) note(true, k, rotation_[k]);
  rotation_[k] = step;
  set_group(2 * k, g);
  set_group(2 * k + 1, g);
}

std::size_t PieceCycle::log_bytes(int capacity) { return sizeof(Change) * std::size_t(capacity); }

void PieceCycle::make_log(Arena& arena, int capacity) {
  log_ = arena.take<Change>(std::size_t(capacity));
  log_capacity_ = capacity;
}

void PieceCycle::begin_log() {
  logged_ = 0;
  logging_ = true;
}

void PieceCycle::note(bool restart, int a, int b) {
  if (logged_ == log_capacity_) {
    console::err("segchain: the tour's undo log is full\n");
    std::abort();
  }
  log_[logged_++] = Change{restart, a, b};
}

void PieceCycle::take_back() {
  logging_ = false;
  for (int i = logged_ - 1; i >= 0; --i) {
    const Change& c = log_[i];
    if (c.restart)
      start_trail_at(c.a, c.b);
    else
      turn(c.a, c.b);
  }
  logged_ = 0;
}

void PieceCycle::take_up(const int* order, const int* rotation) {
  for (int place = 0; place < nodes_; ++place) order_[place] = order[place];
  cut_evenly();
  for (int place = 0; place < nodes_; ++place) where_[order_[place]] = laid_out_entry(place);
  for (int k = 0; k < pieces_; ++k)
    if (closed_piece(k)) start_trail_at(k, rotation[k]);
}

bool PieceCycle::sound() const {
  // The segments in the order of their places, each holding the places
  // after the one before; each index of the table in one segment.
  int place = 0, seen = 0;
  for (int r = 0; r < segment_count_; ++r) {
    const Segment& g = segments_[by_place_[r]];
    if (g.start != place || g.size < 1 || (g.mask != 0 && g.mask != -1)) return false;
    const int step = g.mask | 1;
    if (g.tail != g.head + step * (g.size - 1)) return false;
    if (g.shift != (g.mask ? g.start + g.head : g.start - g.head)) return false;
    const Segment& after = segments_[by_place_[r + 1 == segment_count_ ? 0 : r + 1]];
    const Segment& before = segments_[by_place_[r == 0 ? segment_count_ - 1 : r - 1]];
    if (g.next_head != after.head || g.prev_tail != before.tail) return false;
    for (int t = 0, i = g.head; t < g.size; ++t, i += step) {
      if (i < 0 || i >= nodes_) return false;
      const int u = order_[i];
      if (u < 0 || u >= nodes_) return false;
      if (where_[u] != (unsigned(i) | unsigned(by_place_[r]) << kIndexBits)) return false;
      ++seen;
    }
    place += g.size;
  }
  if (place != nodes_ || seen != nodes_) return false;
  // Each segment once in the order of the places.
  for (int r = 0; r < segment_count_; ++r)
    for (int q = 0; q < r; ++q)
      if (by_place_[q] == by_place_[r]) return false;
  if (laid_out_)
    for (int i = 0; i < nodes_; ++i)
      if (place_of(order_[i]) != i) return false;
  return segment_count_ <= most_segments_;
}
