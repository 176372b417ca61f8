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
  // The mark of an initial attribute that no record has captured yet. It
  // is the very value that the trailer gives an attribute never set, so
  // such an attribute reaches the trailer as kNeverSet with no test of its
  // own. A record that carries that value ("lc20", or "ly14" in
  // hexadecimal) therefore cannot be told from no record: it leaves the
  // initial attribute open, and the next record of its kind with another
  // value captures it. The trailers that hosts have always been given
  // depend on both roles, so they share the one value.
  static constexpr int kNotCaptured = kNeverSet;

  // Reads through `file`, which the run's counting copy read through
  // before: one buffer serves both.
  RecordReader(text::Reader& file, Chain& chain, Output& out, const Options& options);

  bool open(const char* name);
  // The pass: reads and dispatches every record to the end of the file;
  // false when a read failed. Joined by route (or touching only), the
  // chain is written once every segment is known, at the place of its
  // first segment: the records after that are held back then, for
  // write_held_back.
  bool read_all();
  // Joined by route, once the chain is written: reads the file, open
  // again, from its start, and writes the records that stand after the
  // chain's first segment, as the pass writes records; false when a read
  // failed.
  bool write_held_back();
  // Whether the pass held records back.
  bool holds_back() const { return holding_; }
  void close();

  // What a record's code makes of it.
  enum class Code { segment, hq, hs, hc, pl, hash, ci, lg, ly, lt, lc, other };

  // The attributes that were current at the start of the selection, for
  // the trailer. Each is captured from the first record of its kind that
  // leaves it at a value other than kNotCaptured.
  const Attributes& initial_attributes() const { return initial_; }

 private:
  // What is written for a record: the record itself, nothing, or "hd" in
  // its place.
  enum class Fate { copied, dropped, written_as_hd };
  static Fate fate_of(Code code);

  // Reads every record; `dispatch` is called with each and gives its fate;
  // the pieces that continue a line share the fate of its first.
  template <typename Dispatch>
  bool read_records(const Dispatch& dispatch);
  Fate dispatch(std::string_view record);
  void write(Fate fate, std::string_view record);
  void update_polyline_block(Code code);
  void read_segment(const char* text);
  static void read_attribute(int& current, int& initial, bool hexadecimal, const char* text);

  text::Reader& file_;
  Chain& chain_;
  Output& out_;
  const bool trace_;
  const bool holds_back_;  // joined by route

  // Records read, and the number of the record that gave the chain its
  // first segment; joined by route, the records after it are held back.
  long records_ = 0;
  long chain_record_ = -1;
  bool holding_ = false;
  // Polyline blocks opened so far; the one open is number blocks_ - 1.
  int blocks_ = 0;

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
