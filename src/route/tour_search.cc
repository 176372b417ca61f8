#include "route/tour_search.h"

#include <algorithm>
#include <cmath>

#include "route/spatial_grid.h"
#include "route/tour_exact.h"

namespace {

// The nearest other ends that the moves try from each piece end: as many
// as the memory left allows, between these.
constexpr int kFewestNeighbours = 4;
constexpr int kMostNeighbours = 10;
// The nearest closed trails, each at the nearest of its points that stand
// for it, that the closed-trail insertion tries from each piece end.
constexpr int kClosedNeighbours = 3;
// No move turns round more piece ends than this, nor, in the search after a
// double bridge, more than the second: long turns cost more than they save.
constexpr int kLongestTurn = 50000;
constexpr int kLongestTurnAfterKick = 1000;
// Improving moves, at most, per piece end in one search.
constexpr int kMovesPerEnd = 40;
// Where the caller leaves the effort to the tour, the moves are tried from
// so many piece ends in all, the first search's included: 20 000, and 200
// more for each piece that a route has fewer than 1 000. Double bridges
// follow the first search until the count is reached, so a large route,
// whose first search takes about as many, gets few, and a small one gets
// thousands; but no more double bridges than the most.
constexpr long kSearchTries = 20000;
constexpr long kTriesPerPieceBelow = 200;
constexpr int kFewPieces = 1000;
constexpr int kMostKicks = 20000;
// A route of fewer than kMidPieces gets at least so many double bridges
// for each piece it has fewer, whatever tries are left: a route of a few
// thousand pieces spends most of its tries in the first search, and
// without them stays some 4 % longer than double bridges make it, for a
// few tens of milliseconds.
constexpr int kMidPieces = 5000;
constexpr int kKicksPerPieceBelowMid = 3;
// A route of fewer than kFewPieces shares its double bridges out among so
// many rounds, each from the route the first search left and with random
// places of its own, and keeps the shortest: where double bridges of
// limited reach lead into a route that none of them can leave, another
// round seldom falls into the same one.
constexpr int kRounds = 4;
// Improving moves, at most, after one double bridge.
constexpr int kMovesPerKick = 48;
// The changes one double bridge and the search after it make, at most:
// the undo log's capacity.
constexpr int kMostChangesPerKick = kTurnsPerKick + kMostChangesPerMove * kMovesPerKick;

// What the search keeps of each piece: whether it is a closed trail, and
// whether it is settled (tour_search.h).
constexpr unsigned char kClosed = 1, kSettled = 2;

// The memory left in `arena` beyond `reserved` bytes.
std::size_t room(const Arena& arena, std::size_t reserved) {
  const std::size_t left = arena.size() - arena.mark();
  return left > reserved ? left - reserved : 0;
}

}  // namespace

TourSearch::TourSearch(Arena& arena, PieceCycle& cycle)
    : cycle_(cycle),
      longest_turn_(kLongestTurn),
      queue_(arena.take<int>(std::size_t(cycle.nodes()))),
      queued_(arena.take<unsigned char>(std::size_t(cycle.nodes()))),
      settled_(arena.take<unsigned char>(std::size_t(cycle.cycle()))) {
  for (int u = 0; u < cycle.nodes(); ++u) queued_[u] = 0;
  for (int k = 0; k < cycle.cycle(); ++k) settled_[k] = cycle.closed_piece(k) ? kClosed : 0;
}

// What the search takes beside the neighbours.
std::size_t TourSearch::search_bytes() const {
  return std::size_t(cycle_.nodes()) * (sizeof(int) + 2) +
         PieceCycle::log_bytes(kMostChangesPerKick) + 256;
}

// What the rounds of double bridges take to keep two routes.
std::size_t TourSearch::rounds_bytes() const {
  return 2 * (std::size_t(cycle_.nodes()) + std::size_t(cycle_.cycle())) * sizeof(int) + 64;
}

void TourSearch::push(int node) {
  settled_[PieceCycle::piece(node)] &= ~kSettled;  // its bridges changed
  if (queued_[node]) return;
  queued_[node] = 1;
  int at = queue_head_ + queued_count_++;
  if (at >= cycle_.nodes()) at -= cycle_.nodes();
  queue_[at] = node;
}

void TourSearch::push_touched(const Move& move) {
  for (int i = 0; i < move.touched_count; ++i) push(move.touched[i]);
}

// Tries the moves that give the piece end t1 a shorter bridge, towards
// its nearest other ends, and makes the first that saves length. Gives
// the saving, or 0 where no move saves any. A closed trail is first
// started at its best point, once after each change of its bridges.
double TourSearch::improve_from(int t1) {
  PieceCycle& cycle = cycle_;
  if (cycle.stands_nowhere(t1)) return 0;
  // t1's bridge runs forward from an odd place, backward from an even one.
  const bool forward = cycle.place_of(t1) & 1;
  const int t2 = cycle.after(t1, forward);
  const double g1 = cycle.cost(t1, t2);
  if (!(g1 > 0)) return 0;
  const int k = PieceCycle::piece(t1);
  if (settled_[k] == kClosed) {
    const Move restarted = restart_closed_trail(cycle, cycle.place_of(t1) / 2);
    push_touched(restarted);
    settled_[k] = kClosed | kSettled;
    if (restarted.saved > 0) return restarted.saved;
  }
  const int* near = neighbours_.of(t1);
  const int nowhere = 2 * cycle.pieces();
  for (int j = cycle.open() ? -2 : 0; j < neighbours_.count; ++j) {
    const int c = j < 0 ? nowhere + 2 + j : near[j];
    if (c < 0) break;
    const double d1 = j < 0 ? 0.0 : cycle.cost(t1, c);  // no length to where nothing stands
    if (!(d1 < g1)) {
      if (j >= 0) break;  // the nearest come first
      continue;
    }
    if (PieceCycle::piece(c) == k) continue;
    const Candidate to = candidate(cycle, c, forward);
    Move made = to.exit ? try_two_opt(cycle, t1, t2, to, g1, d1, forward, longest_turn_)
                        : try_two_opt_turning(cycle, t1, t2, to, g1, d1, forward, longest_turn_);
    if (made.saved == 0) made = try_short_run(cycle, t1, t2, to, g1, d1, forward, longest_turn_);
    if (made.saved > 0) {
      push_touched(made);
      return made.saved;
    }
  }
  // Closed trails near t1 at points other than where they start.
  for (int j = 0; j < closed_neighbours_.count; ++j) {
    const int i = t1 * closed_neighbours_.count + j;
    if (closed_neighbours_.trail_node[i] < 0) break;
    const int trail = PieceCycle::piece(closed_neighbours_.trail_node[i]);
    const int step = closed_neighbours_.step[i];
    const double d1 =
        length_between(cycle.at(t1), cycle.points().point(cycle.start_point(trail, step)));
    if (!(d1 < g1)) break;  // the nearest come first
    if (step == cycle.rotation(trail)) continue;  // the lists above see it there
    const Move made = try_closed_trail_insertion(cycle, t1, t2, trail, step, g1, d1, forward);
    if (made.saved > 0) {
      push_touched(made);
      return made.saved;
    }
  }
  return 0;
}

void TourSearch::queue_all() {
  for (int place = 0; place < cycle_.nodes(); ++place) push(cycle_.node_at(place));
}

// Moves from the queued ends until none improves or `most_moves` are
// made (the queue is emptied all the same); gives the length saved.
double TourSearch::search(int most_moves) {
  double saved = 0;
  int moves = 0;
  const int nodes = cycle_.nodes();
  while (queued_count_ > 0) {
    const int t1 = queue_[queue_head_];
    if (++queue_head_ == nodes) queue_head_ = 0;
    --queued_count_;
    queued_[t1] = 0;
    if (moves >= most_moves) continue;
    ++tries_;
    const double s = improve_from(t1);
    if (s > 0) {
      saved += s;
      ++moves;
      push(t1);
    }
  }
  return saved;
}

// Starts each closed trail at its best point; gives whether any moved.
bool TourSearch::restart_closed_trails() {
  bool moved = false;
  for (int slot = 0; slot < cycle_.cycle(); ++slot) {
    if (!cycle_.closed_piece(PieceCycle::piece(cycle_.node_at(2 * slot)))) continue;
    const Move restarted = restart_closed_trail(cycle_, slot);
    push_touched(restarted);
    if (restarted.saved > 0) moved = true;
  }
  return moved;
}

// A double bridge, the search from the ends it touched, and the result
// kept where it is no longer than before (so that the search can cross
// routes of equal length); otherwise every change is taken back.
void TourSearch::kick_and_search(Random& random) {
  cycle_.begin_log();
  const DoubleBridge kick = double_bridge(cycle_, random);
  if (!kick.made) {
    cycle_.end_log();
    return;
  }
  push_touched(kick.move);
  const double saved = search(kMovesPerKick);
  cycle_.end_log();
  if (saves(kick.added, kick.removed + saved)) cycle_.take_back();
}

// Double bridges in kRounds rounds from the present route, each with
// `tries` / kRounds tries and kMostKicks / kRounds double bridges at most,
// and with random places of its own; the shortest route of the rounds
// (the first of equal ones) is kept.
void TourSearch::kick_in_rounds(Arena& arena, long tries, uint64_t seed) {
  const std::size_t mark = arena.mark();
  const std::size_t n = std::size_t(cycle_.nodes()), c = std::size_t(cycle_.cycle());
  int* start_order = arena.take<int>(n);
  int* start_rotation = arena.take<int>(c);
  int* best_order = arena.take<int>(n);
  int* best_rotation = arena.take<int>(c);
  std::copy(cycle_.order(), cycle_.order() + n, start_order);
  std::copy(cycle_.rotations(), cycle_.rotations() + c, start_rotation);
  auto take_up = [&](const int* order, const int* rotation) {
    cycle_.take_up(order, rotation);
    for (std::size_t k = 0; k < c; ++k) settled_[k] &= ~kSettled;
  };
  double best = HUGE_VAL;
  Random seeds{seed | 1};
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) take_up(start_order, start_rotation);
    Random random{(uint64_t(seeds.next(0xffffffffu)) << 32 | seeds.next(0xffffffffu)) | 1};
    const long until = tries_ + tries / kRounds;
    for (int i = 0; i < kMostKicks / kRounds && tries_ < until; ++i) kick_and_search(random);
    // The first round is kept whatever its length (bridges to points not
    // finite make it infinite); a later one where it is shorter.
    const double length = cycle_.bridges_length();
    if (round == 0 || length < best) {
      best = length;
      std::copy(cycle_.order(), cycle_.order() + n, best_order);
      std::copy(cycle_.rotations(), cycle_.rotations() + c, best_rotation);
    }
  }
  take_up(best_order, best_rotation);
  arena.release(mark);
}

// Whether the memory left holds the neighbours and the greedy start for a
// search; where it does, takes the neighbour lists, as many a node as fit
// beside what the search needs after them, and lays out the greedy start.
bool TourSearch::start(Arena& arena) {
  const int nodes = cycle_.nodes();
  if (room(arena, search_bytes() + greedy_bytes(cycle_.pieces(), 1)) <
      std::size_t(nodes) * kFewestNeighbours * sizeof(int))
    return false;
  // What must stay free: the search's tables, and the greedy joining's
  // with one candidate an end, or the grid, whichever is larger.
  const std::size_t reserved = search_bytes() + std::max(SpatialGrid::bytes_needed(nodes),
                                                         greedy_bytes(cycle_.pieces(), 1));
  const int count = int(std::min<std::size_t>(
      kMostNeighbours, room(arena, reserved) / (std::size_t(nodes) * sizeof(int))));
  neighbours_ = find_neighbours(arena, cycle_, count);
  start_greedily(arena, cycle_, neighbours_);
  // The closed neighbour lists where the memory left beside the search's
  // tables holds them (it does but for the largest routes).
  if (room(arena, search_bytes()) >= closed_neighbour_bytes(cycle_, kClosedNeighbours))
    closed_neighbours_ = find_closed_neighbours(arena, cycle_, kClosedNeighbours);
  cycle_.make_log(arena, kMostChangesPerKick);
  return true;
}

void TourSearch::optimise(Arena& arena, TourEffort effort) {
  const int pieces = cycle_.pieces();
  if (pieces <= kExactMost) {
    order_exactly(arena, cycle_);
    restart_closed_trails();
    return;
  }
  if (!start(arena)) {
    start_in_curve_order(arena, cycle_);
    restart_closed_trails();
    return;
  }
  const int nodes = cycle_.nodes();
  queue_all();
  search(kMovesPerEnd * nodes);
  if (restart_closed_trails()) search(kMovesPerEnd * nodes);
  longest_turn_ = kLongestTurnAfterKick;
  if (effort.kicks >= 0) {
    Random random{effort.seed | 1};
    for (int i = 0; i < effort.kicks; ++i) kick_and_search(random);
  } else {
    const long tries = effort.tries >= 0 ? effort.tries
                                         : kSearchTries + kTriesPerPieceBelow *
                                                              std::max(0, kFewPieces - pieces);
    if (pieces < kFewPieces && room(arena, 0) >= rounds_bytes()) {
      kick_in_rounds(arena, tries - tries_, effort.seed);
    } else {
      Random random{effort.seed | 1};
      const int least =
          effort.tries >= 0 ? 0 : kKicksPerPieceBelowMid * std::max(0, kMidPieces - pieces);
      for (int i = 0; i < kMostKicks && (tries_ < tries || i < least); ++i)
        kick_and_search(random);
    }
  }
  longest_turn_ = kLongestTurn;
  if (restart_closed_trails()) search(kMovesPerEnd * nodes);
}
