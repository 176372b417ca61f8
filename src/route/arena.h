// The memory of the routing modes: one block, taken once, handed out in
// order and given back in the reverse order by marks.
//
// The default mode allocates nothing. The routing modes need tables over
// all segments of the selection; they take them here, from a block in
// static storage whose size follows from the line limit (each segment
// record takes at least one line). Pages of the block that a run never
// touches cost it nothing, so the default mode keeps its flat memory.
#pragma once

#include <cstddef>
#include <cstdint>

class Arena {
 public:
  Arena(void* block, std::size_t bytes)
      : base_(static_cast<unsigned char*>(block)), size_(bytes) {}

  // Room for `count` values of T, uninitialised, aligned for T. The tables
  // of the routing modes are sized so that the block always has the room;
  // running out is a fault in the program, and ends it.
  template <typename T>
  T* take(std::size_t count) {
    return static_cast<T*>(take_bytes(count * sizeof(T), alignof(T)));
  }

  // Where the next table will start; `release` gives back everything taken
  // since then.
  std::size_t mark() const { return used_; }
  void release(std::size_t mark) { used_ = mark; }

  // The most that has been in use at once.
  std::size_t high_water() const { return high_water_; }
  std::size_t size() const { return size_; }

 private:
  void* take_bytes(std::size_t bytes, std::size_t align);

  unsigned char* base_;
  std::size_t size_;
  std::size_t used_ = 0;
  std::size_t high_water_ = 0;
};

// Gives back, when it goes, everything taken from `arena` while it lived.
class ArenaScope {
 public:
  explicit ArenaScope(Arena& arena) : arena_(arena), mark_(arena.mark()) {}
  ~ArenaScope() { arena_.release(mark_); }
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  Arena& arena_;
  std::size_t mark_;
};

// The routing modes' block in static storage: 8 MiB for the segments and
// the route, and room for as many arcs as lines (route/arc_pieces.h).
Arena& routing_arena();
