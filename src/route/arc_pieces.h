// The arcs that a routing mode takes: each arc record with two ends, its
// ends, its text as read, and whether it became a piece of the route.
//
// An arc is a piece of the route where it meets a segment or a polyline
// block, directly or through other arcs; the route writes its record at its
// place in the chain, byte for byte as read. The chain is written at the
// place of its first segment, and an arc piece may stand anywhere in the
// file, so the arc's text is kept here from the first reading. Its room is
// bounded as the rest of the routing memory is, by the line limit: an arc
// record is one piece of a line (a longer line has no ends), so the texts
// of all arcs never take more than kLineLimit * text::kPieceMax bytes.
// Pages of that room that a run does not fill cost it nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/limits.h"
#include "platform/textfile.h"
#include "route/arc.h"
#include "route/arena.h"

class ArcPieces {
 public:
  // The most arcs: each takes a line.
  static constexpr std::size_t kMost = kLineLimit;
  static constexpr std::size_t kTextRoom = kMost * text::kPieceMax;
  // What the tables take from the routing memory at most, alignment
  // included; the routing memory is that much larger (route/arena.h).
  static constexpr std::size_t kMemory =
      kTextRoom + kMost * (sizeof(ArcEnds) + sizeof(uint32_t) + sizeof(int32_t) + 1) +
      sizeof(uint32_t) + 4 * alignof(std::max_align_t);

  explicit ArcPieces(Arena& arena);

  // Keeps an arc: the record's number in the file, its ends and its text.
  // Gives the arc's number, in the order of the file.
  int add(long record, const ArcEnds& ends, std::string_view text);

  int count() const { return count_; }
  const ArcEnds& ends(int arc) const { return ends_[arc]; }
  long record(int arc) const { return records_[arc]; }
  std::string_view text(int arc) const {
    return std::string_view(texts_ + text_at_[arc], text_at_[arc + 1] - text_at_[arc]);
  }
  bool piece(int arc) const { return piece_[arc] != 0; }
  void set_piece(int arc, bool piece) { piece_[arc] = piece; }

 private:
  char* texts_;
  uint32_t* text_at_;  // arc k's text is text_at_[k] to text_at_[k + 1]
  ArcEnds* ends_;
  int32_t* records_;
  unsigned char* piece_;
  int count_ = 0;
};
