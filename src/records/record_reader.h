// Reading records: the one pass over the exchange file. Each record is
// one piece of a line; its code, the first byte or two compared as bytes,
// decides what becomes of it:
//
//   " "            a segment record "x1 y1 x2 y2": handed to the chain
//                  unless its start equals its end (zero length: dropped)
//   "hq"           written as "hd"
//   "hs" "hc"      dropped
//   "pl"           dropped; opens a polyline block
//   "#"            dropped; ends a polyline block
//   "ci"           copied (a trace line at test level 2)
//   "lg"           copied; sets the layer group
//   "ly" "lt" "lc" absorbed: set the layer, line type, line colour
//   anything else  copied
//
// Every attribute record ends a polyline block. The pieces that continue a
// line longer than one piece share the fate of its first piece.
#pragma once

#include "base/attributes.h"
#include "base/options.h"
#include "base/segment.h"
#include "chain/chain.h"
#include "output/output.h"
#include "platform/textfile.h"

class RecordReader {
 public:
  // An initial attribute holding this value has not been captured yet.
  static constexpr int kNotCaptured = 20;

  // Reads through `file`, which the run's counting copy read through
  // before: one buffer serves both.
  RecordReader(text::Reader& file, Chain& chain, Output& out, const Options& options);

  bool open(const char* name);
  // Reads and dispatches every record to the end of the file; false when
  // a read failed.
  bool read_all();
  void close();

  // What a record's code makes of it.
  enum class Code { segment, hq, hs, hc, pl, hash, ci, lg, ly, lt, lc, other };

  // The attributes that were current at the start of the selection, for
  // the trailer. Each is captured from the first record of its kind that
  // leaves it at a value other than kNotCaptured.
  const Attributes& initial_attributes() const { return initial_; }

 private:
  enum class Fate { copied, dropped };

  Fate dispatch(std::string_view record);
  void update_polyline_block(Code code);
  void read_segment(const char* text);
  static void read_attribute(int& current, int& initial, bool hexadecimal, const char* text);

  text::Reader& file_;
  Chain& chain_;
  Output& out_;
  const bool trace_;

  Attributes current_{0, 0, 1, 1};
  Attributes initial_{kNotCaptured, kNotCaptured, kNotCaptured, kNotCaptured};
  bool in_polyline_block_ = false;
  // The segment record just read: a number that cannot be read keeps the
  // value of the record before (0 before the first).
  Segment last_read_{};
  // The text of its last two numbers, where it is no longer than the room
  // kept for it: a chain's records mostly start with that text, and then
  // their first two numbers are the two read from it.
  struct Tail {
    static constexpr unsigned kRoom = 64;
    unsigned len = 0;  // 0: none
    char text[kRoom];
  };
  Tail tail_;
};
