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
//
// In the order of the file the result is written in the one pass, the
// chain's records as the chain takes its segments. Joined by route (or
// touching only) the chain is written once every segment is known, so the
// file is read twice: the first pass reads and dispatches every record and
// writes nothing; the second writes every record in its order, the chain
// at the place of its first segment, behind the layer, colour and type
// records ahead of it, and before each other record that it writes the
// "ly", "lc" and "lt" records that bring back the attributes in effect at
// that record in the selection, where they differ from those last written
// (Output::attributes_before_record). So only the chain takes the
// attributes of its first segment; everything else keeps its own.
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
  // false when a read failed. In the order of the file it writes the
  // result, all but what the chain writes at its finish; joined by route
  // it writes nothing, and write_all follows.
  bool read_all();
  // Joined by route, after read_all: reads the file, open again, from its
  // start, and writes every record as the pass decided, the chain (its
  // finish) at the place of its first segment; false when a read failed.
  // With no chain, the chain is finished after the last record.
  bool write_all();
  // Whether the result is written by write_all.
  bool reads_twice() const { return reads_twice_; }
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
  Fate write_again(long record, std::string_view piece);
  void write(Fate fate, std::string_view record);
  void update_polyline_block(Code code);
  void read_segment(const char* text);
  void read_arc(std::string_view record);
  // An attribute record ("lg", "ly", "lt", "lc"; any other is left
  // alone): sets the attribute in effect, and, given `initial`, captures
  // the initial one where it is still open.
  void read_attribute(Code code, const char* rec, Attributes* initial);

  text::Reader& file_;
  Chain& chain_;
  Output& out_;
  const bool trace_;
  const bool reads_twice_;  // joined by route
  const bool takes_arcs_;   // the chain takes arc records

  // Records read, and the number of the record that gave the chain its
  // first segment, where the chain is written.
  long records_ = 0;
  long chain_record_ = -1;
  // Polyline blocks opened so far; the one open is number blocks_ - 1.
  int blocks_ = 0;

  AttributesInEffect current_;
  Attributes initial_{kNotCaptured, kNotCaptured, kNotCaptured, kNotCaptured};
  bool in_polyline_block_ = false;
  // The segment record just read: a number that cannot be read keeps the
  // value of the record before (0 before the first).
  Segment last_read_{};
  // The text of its last two numbers, where it lies in the reader's buffer:
  // a chain's records mostly start with that text, and then their first two
  // numbers are the two read from it. It is left where it lies, valid as
  // long as the buffer has not been filled again since.
  struct Tail {
    const char* text = nullptr;
    unsigned len = 0;  // 0: none
    unsigned long fills = 0;  // the reader's fills when it was read
  };
  Tail tail_;
};
