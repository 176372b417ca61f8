#include "route/tour_cycle.h"

#include <cstdlib>

#include "base/console.h"

PieceCycle::PieceCycle(Arena& arena, const Trails& trails, const PointGroups& points,
                       bool closed, int* order, int* rotation)
    : trails_(trails),
      points_(points),
      pieces_(trails.trail_count()),
      cycle_(pieces_ + (closed ? 0 : 1)),
      nodes_(2 * cycle_),
      group_(arena.take<int>(std::size_t(nodes_))),
      at_(arena.take<Point>(std::size_t(nodes_))),
      order_(order),
      pos_(arena.take<int>(std::size_t(nodes_))),
      rotation_(rotation) {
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
}

double PieceCycle::bridges_length() const {
  double sum = 0;
  for (int place = 1; place < nodes_; place += 2)
    sum += cost(order_[place], order_[(place + 1) % nodes_]);
  return sum;
}

void PieceCycle::put(int slot, int k, bool turned) {
  order_[2 * slot] = 2 * k + int(turned);
  order_[2 * slot + 1] = 2 * k + 1 - int(turned);
  pos_[order_[2 * slot]] = 2 * slot;
  pos_[order_[2 * slot + 1]] = 2 * slot + 1;
}

void PieceCycle::turn(int from, int length) {
  // The pairs of places (i, j), i running on from `from` and j back from
  // the run's last place, each swapped; in stretches where neither passes
  // an end of the table, so that each is a straight loop.
  int i = from, j = from + length - 1;
  if (j >= nodes_) j -= nodes_;
  for (int pairs = length / 2; pairs > 0;) {
    int stretch = pairs;
    if (nodes_ - i < stretch) stretch = nodes_ - i;
    if (j + 1 < stretch) stretch = j + 1;
    for (const int end = i + stretch; i < end; ++i, --j) {
      const int a = order_[i], b = order_[j];
      order_[i] = b, pos_[b] = i;
      order_[j] = a, pos_[a] = j;
    }
    pairs -= stretch;
    if (i == nodes_) i = 0;
    if (j < 0) j = nodes_ - 1;
  }
  if (logging_) note(false, from, length);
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
  int length = pos_[c] - pos_[b];
  if (length < 0) length += nodes_;
  ++length;
  if (2 * length <= nodes_)
    turn(pos_[b], length);
  else
    turn(pos_[d], nodes_ - length);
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
  for (int place = 0; place < nodes_; ++place) pos_[order_[place]] = place;
  for (int k = 0; k < pieces_; ++k)
    if (closed_piece(k)) start_trail_at(k, rotation[k]);
}
