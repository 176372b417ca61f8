#include "route/tour_cycle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/console.h"

namespace {

// A plain table whose turn is longer than this is cut into the two-level
// list; shorter turns cost less swapped than cut.
constexpr int kLongestPlainTurn = 4096;
// The list goes back to a plain table after so many turns in a row that
// it swapped (where the search has come to short moves, a plain table
// answers it faster).
constexpr int kShortTurnsToPlain = 64;
// A turn of more places than this many segments' worth cuts segments and
// turns them whole; a shorter one swaps the ends in the table.
constexpr int kSwappedSegments = 1;
// Cuts the list may gather, for each segment it starts with, before it is
// laid out again.
constexpr int kCutsPerSegment = 4;
// The cuts one turn makes at most: where the run starts, where it ends,
// and at the end of the cycle, where the run goes past it.
constexpr int kCutsPerTurn = 3;

// The list's segments hold about the square root of the places (a power
// of two, at least 64); a cycle too short for any turn to be cut, one.
int segment_length_for(int nodes, int segment_length) {
  if (segment_length > 0) return segment_length;
  if (nodes <= 2 * kLongestPlainTurn) return nodes > 0 ? nodes : 1;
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
      always_cut_(segment_length > 0),
      plain_(!always_cut_),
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
    g.tail = g.head + std::min(segment_length_, nodes_ - g.start) - 1;
    g.mask = 0, g.step = 1, g.offset = 0;
    by_place_[s] = s;
  }
  link(0, segment_count_);
  laid_out_ = true;
}

// Links the segments of the ranks from `first` to before `past`, which
// may lie a rank outside the segments on either side: the ranks wrap.
void PieceCycle::link(int first, int past) {
  if (past - first >= segment_count_) first = 0, past = segment_count_;
  for (int r = first; r < past; ++r) {
    const int rank = r < 0 ? r + segment_count_ : r >= segment_count_ ? r - segment_count_ : r;
    Segment& g = segments_[by_place_[rank]];
    g.next_head = segments_[by_place_[rank + 1 == segment_count_ ? 0 : rank + 1]].head;
    g.prev_tail = segments_[by_place_[rank == 0 ? segment_count_ - 1 : rank - 1]].tail;
  }
}

void PieceCycle::lay_out() {
  if (laid_out_) return;
  lay_out_places();
  set_entries();
}

// Each node's place, then the node at each place, then the segments; the
// nodes' entries are left to the caller.
void PieceCycle::lay_out_places() {
  for (int u = 0; u < nodes_; ++u) where_[u] = unsigned(place_of(u));
  for (int u = 0; u < nodes_; ++u) order_[where_[u]] = u;
  cut_evenly();
}

// The nodes' entries in where_ of a laid-out table.
void PieceCycle::set_entries() {
  if (plain_) {
    for (int i = 0; i < nodes_; ++i) where_[order_[i]] = unsigned(i);
    return;
  }
  for (int s = 0; s < segment_count_; ++s) {
    const unsigned segment = unsigned(s) << kIndexBits;
    const Segment& g = segments_[s];
    for (int i = g.head; i <= g.tail; ++i) where_[order_[i]] = unsigned(i) | segment;
  }
}

void PieceCycle::go_plain(bool plain) {
  if (plain == plain_) return;
  if (!laid_out_) lay_out_places();
  plain_ = plain;
  short_turns_ = 0;
  set_entries();
}

void PieceCycle::turn(int from, int length) {
  if (plain_ && length > kLongestPlainTurn && nodes_ > segment_length_) go_plain(false);
  if (plain_) {
    swap_plain(from, length);
  } else if (length > longest_swap_) {
    turn_segments(from, length);
    short_turns_ = 0;
  } else {
    swap_round(from, length);
    if (++short_turns_ >= kShortTurnsToPlain && !always_cut_) go_plain(true);
  }
  if (logging_) note(false, from, length);
}

// Turns the run in the plain table: the pairs of places (i, j), i running
// on from `from` and j back from the run's last place, each swapped; in
// stretches where neither passes an end of the table, so that each is a
// straight loop.
void PieceCycle::swap_plain(int from, int length) {
  int i = from, j = from + length - 1;
  if (j >= nodes_) j -= nodes_;
  for (int pairs = length / 2; pairs > 0;) {
    int stretch = pairs;
    if (nodes_ - i < stretch) stretch = nodes_ - i;
    if (j + 1 < stretch) stretch = j + 1;
    for (const int end = i + stretch; i < end; ++i, --j) {
      const int a = order_[i], b = order_[j];
      order_[i] = b, where_[b] = unsigned(i);
      order_[j] = a, where_[a] = unsigned(j);
    }
    pairs -= stretch;
    if (i == nodes_) i = 0;
    if (j < 0) j = nodes_ - 1;
  }
}

// Turns the run by swapping the ends in the table: the pairs of places
// (i, j), i running on from `from` and j back from the run's last place,
// in stretches where neither leaves its segment, so that each is a
// straight loop.
void PieceCycle::swap_round(int from, int length) {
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
    const int step_i = gi.step, step_j = gj.step;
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
int PieceCycle::split(int s, int k) {
  const int fresh = segment_count_++;
  Segment& g = segments_[s];
  Segment& h = segments_[fresh];
  const int step = g.step, size = g.size();
  // g keeps the first part, h the second.
  h = g;
  g.tail = g.head + step * (k - 1);
  h.start += k, h.head = g.tail + step;
  g.next_head = h.head, h.prev_tail = g.tail;
  settle(g), settle(h);
  const bool first_moves = k < size - k;
  if (first_moves) std::swap(g, h);
  const unsigned in = unsigned(fresh) << kIndexBits;
  for (int i = h.head;; i += step) {
    where_[order_[i]] = unsigned(i) | in;
    if (i == h.tail) break;
  }
  return first_moves ? s : fresh;
}

// Makes `place` the first place of a segment.
void PieceCycle::split_at(int place) {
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
void PieceCycle::turn_segments(int from, int length) {
  if (segment_count_ + kCutsPerTurn > most_segments_) lay_out();
  laid_out_ = false;
  const int end = from + length;  // past the run's last place, unwrapped
  split_at(from);
  if (end < nodes_) split_at(end);
  if (end > nodes_) split_at(end - nodes_);
  const int first = rank_of(from);
  // Turns segment s round to the places of its mirror image in the run,
  // counting from its unwrapped start.
  auto turn_round = [&](int s, int unwrapped) {
    Segment& g = segments_[s];
    g.start = from + end - unwrapped - g.size();
    std::swap(g.head, g.tail);
    g.mask = ~g.mask, g.step = -g.step;
    settle(g);
  };
  if (end <= nodes_) {
    const int past = end == nodes_ ? segment_count_ : rank_of(end);
    for (int r = first, q = past - 1; r <= q; ++r, --q) {
      const int s = by_place_[r], t = by_place_[q];
      turn_round(s, segments_[s].start);
      if (t != s) turn_round(t, segments_[t].start);
      by_place_[r] = t, by_place_[q] = s;
    }
    // The links inside the run and of the segments on each side of it.
    link(first - 1, past + 1);
    return;
  }
  // The run goes on past the cycle's last place to its first: its
  // segments are the ranks from `first` to the last and from the first to
  // `past`. Turned, they hold the places from `from` to the end and then
  // from 0; the one that then holds both the last place and the first is
  // cut there.
  const int past = rank_of(end - nodes_);
  // The run's segments in their new order, the last of the run first.
  int count = 0;
  for (int r = past - 1; r >= 0; --r) {
    turn_round(by_place_[r], segments_[by_place_[r]].start + nodes_);
    turned_[count++] = by_place_[r];
  }
  for (int r = segment_count_ - 1; r >= first; --r) {
    turn_round(by_place_[r], segments_[by_place_[r]].start);
    turned_[count++] = by_place_[r];
  }
  // Those now from `from` to the end, and then those from place 0 on.
  int to_end = 0;
  while (to_end < count && segments_[turned_[to_end]].start < nodes_) ++to_end;
  int from_zero = count - to_end;
  const Segment& last = segments_[turned_[to_end - 1]];
  if (last.start + last.size() > nodes_) {
    // Cut where the cycle ends; the second part goes first from place 0.
    const int s = turned_[to_end - 1];
    const int second = split(s, nodes_ - last.start);
    turned_[to_end - 1] = second == s ? segment_count_ - 1 : s;
    turned_[count] = second;
    ++from_zero;
  }
  // The places in their new order: the run's segments from place 0 on,
  // the segments the run left alone, the run's segments from `from` on.
  const int kept = first - past;
  std::memmove(by_place_ + from_zero, by_place_ + past, std::size_t(kept) * sizeof(int));
  int rank = 0;
  if (from_zero > count - to_end) by_place_[rank++] = turned_[count];
  for (int t = to_end; t < count; ++t) by_place_[rank++] = turned_[t];
  for (int r = 0; r < from_zero; ++r) {
    Segment& g = segments_[by_place_[r]];
    g.start -= nodes_;
    settle(g);
  }
  for (int t = 0; t < to_end; ++t) by_place_[from_zero + kept + t] = turned_[t];
  // The links of the run's segments and of those on each side of it.
  if (kept < 2) {
    link(0, segment_count_);
  } else {
    link(0, from_zero + 1);
    link(from_zero + kept - 1, segment_count_);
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
  set_entries();
  for (int k = 0; k < pieces_; ++k)
    if (closed_piece(k)) start_trail_at(k, rotation[k]);
}

bool PieceCycle::sound() const {
  if (plain_) {
    if (always_cut_ || !laid_out_) return false;
    for (int i = 0; i < nodes_; ++i)
      if (order_[i] < 0 || order_[i] >= nodes_ || where_[order_[i]] != unsigned(i)) return false;
    return true;
  }
  // The segments in the order of their places, each holding the places
  // after the one before; each index of the table in one segment.
  int place = 0, seen = 0;
  for (int r = 0; r < segment_count_; ++r) {
    const Segment& g = segments_[by_place_[r]];
    if (g.start != place || g.size() < 1 || g.step != (g.mask | 1)) return false;
    if (g.mask != 0 && g.mask != -1) return false;
    if ((g.head ^ g.mask) + g.offset != g.start) return false;
    const int step = g.step;
    const Segment& after = segments_[by_place_[r + 1 == segment_count_ ? 0 : r + 1]];
    const Segment& before = segments_[by_place_[r == 0 ? segment_count_ - 1 : r - 1]];
    if (g.next_head != after.head || g.prev_tail != before.tail) return false;
    for (int t = 0, i = g.head; t < g.size(); ++t, i += step) {
      if (i < 0 || i >= nodes_) return false;
      const int u = order_[i];
      if (u < 0 || u >= nodes_) return false;
      if (where_[u] != (unsigned(i) | unsigned(by_place_[r]) << kIndexBits)) return false;
      ++seen;
    }
    place += g.size();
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
