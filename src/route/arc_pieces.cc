/*
 * Keeps arcs in parallel tables taken from the arena, indexed by arc number, with their texts
 * packed end to end in one buffer.
 */
#include "route/arc_pieces.h"

#include <cstdlib>

#include "base/chars.h"
#include "base/console.h"

ArcPieces::ArcPieces(Arena& arena)
    : texts_(arena.take<char>(kTextRoom)),
      text_at_(arena.take<uint32_t>(kMost + 1)),
      ends_(arena.take<ArcEnds>(kMost)),
      records_(arena.take<int32_t>(kMost)),
      piece_(arena.take<unsigned char>(kMost)) {
  text_at_[0] = 0;
}

int ArcPieces::add(long record, const ArcEnds& ends, std::string_view text) {
  // Each arc record takes a line, and the run refuses more lines.
  if (std::size_t(count_) == kMost || text.size() > text::kPieceMax) {
    console::err("segchain: more arcs than lines\n");
    std::abort();
  }
  const int k = count_++;
  chars::copy_bytes(texts_ + text_at_[k], text.data(), text.size());
  // Where this text ends the next one starts: texts of 5 and 7 bytes give 0, 5, 12.
  text_at_[k + 1] = text_at_[k] + uint32_t(text.size());
  ends_[k] = ends;
  records_[k] = int32_t(record);
  // The arena hands out uninitialised memory, so the flag is cleared here.
  piece_[k] = 0;
  return k;
}
