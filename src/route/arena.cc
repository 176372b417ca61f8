#include "route/arena.h"

#include <cstdlib>

#include "base/console.h"
#include "route/arc_pieces.h"

void* Arena::take_bytes(std::size_t bytes, std::size_t align) {
  const std::size_t start = (used_ + align - 1) & ~(align - 1);
  if (start > size_ || bytes > size_ - start) {
    console::err("segchain: out of routing memory\n");
    std::abort();
  }
  used_ = start + bytes;
  if (used_ > high_water_) high_water_ = used_;
  return base_ + start;
}

Arena& routing_arena() {
  // 8 MiB for the tables of the segments and the route, as many as the
  // line limit allows; the arcs' tables and texts on top (as many arcs),
  // with the arc number each kept piece carries, so that the arcs take
  // nothing from the room the route fits its tables to.
  constexpr std::size_t kBytes =
      (std::size_t(8) << 20) + ArcPieces::kMemory + kLineLimit * sizeof(int);
  alignas(64) static unsigned char block[kBytes];
  static Arena arena(block, kBytes);
  return arena;
}
