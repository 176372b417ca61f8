// The result: the work file, and the records that the program composes
// from values. Every byte of the result goes through here.
//
//   segment record         " x1 y1 x2 y2 \n", each coordinate "%.12f"
//   layer record           "ly%x \n"
//   line-colour record     "lc%d \n"
//   line-type record       "lt%d \n"
//   marker line            "pl\n"
//   closing record         "#\n"
//   trailer                "lg%x\nly%x\nlt%d\nlc%d\n"
//   refusal record         fixed text with the line limit (base/texts.h)
#pragma once

#include <cstddef>
#include <string_view>

#include "base/attributes.h"
#include "base/number_format.h"
#include "base/segment.h"
#include "output/segment_sink.h"
#include "platform/textfile.h"

class Output : public SegmentSink {
 public:
  // The work file first holds the counting copy: create makes the file or
  // empties it, copy writes into it what is left of `exchange` as reading
  // and writing each piece would, counting the pieces up to the one past
  // `limit` (text::copy_counting), and close ends it. The result then goes
  // through the same buffer.
  bool create(const char* name);
  text::CopyCount copy(text::Reader& exchange, long limit) {
    return text::copy_counting(exchange, writer_, limit);
  }
  // Opens the work file to write the result over what it holds (the
  // counting copy), or creates it; close cuts off what is left past the
  // result, so the file then holds the result alone.
  bool open(const char* name);
  // Writes out what is buffered (with `sync`, to stable storage too) and
  // closes the file; false when any write, the flush or the close failed.
  bool close(bool sync);

  // Text as it stands, each LF written as the platform's line end: the
  // records copied through and the comment lines.
  void put(std::string_view text);

  // The layer, line-colour and line-type records that stand once ahead of
  // the chain. The record reader calls this for every segment that it
  // hands to the chain; the first call writes the records with the
  // attributes current then, later calls write nothing.
  void attributes_ahead_of_chain(const Attributes& current) {
    if (!attributes_written_) write_attributes(current);
  }
  // Joined by route, just before a record that is not part of the chain:
  // the layer, line-colour and line-type records, in this order, that
  // bring the attributes in effect at it in the selection from those that
  // the records written so far leave in effect, only those that differ.
  // An attribute that is still the host's own at the record gets none:
  // before any record of its kind has been written, the host reads the
  // record with its own as it did the selection; after one, that can only
  // be the record ahead of the chain, whose first segment stood where the
  // attribute was the host's own as well, and the record stays with the
  // chain.
  void attributes_before_record(const AttributesInEffect& at_record);

  // A segment record. It starts a line of its own, even after a last line
  // of the exchange file that had no line end: glued to that line, the
  // host would not read it as a segment.
  void segment(const Segment& s) override;
  // The marker line, which opens a polyline block; it too starts a line of
  // its own.
  void polyline_start() override;
  // The "#" that closes a polyline block between chains; the last chain's
  // block is closed by the closing record.
  void polyline_end() override;
  // An arc record in the chain, as read.
  void record(std::string_view text) override;
  // The record that closes the chain's part of the result.
  void closing_record();
  // The four lines that set the layer group, layer, line type and line
  // colour back to the values the selection started with.
  void trailer(const Attributes& initial);
  // The record that stands alone in the work file of a refused exchange
  // file: it has more than `limit` lines.
  void refusal(unsigned limit);

 private:
  void write_attributes(const Attributes& current);
  void start_line();

  // Where the text " x y" of the end point of the last segment record
  // written lies in the work file's buffer. A chain's records mostly start
  // where the one before ended, so the segment writer copies this text
  // instead of formatting the same numbers again, as long as no block has
  // been written out since, which moves the buffer's text.
  struct PointText {
    bool valid = false;
    Point point{0.0, 0.0};
    std::size_t at = 0;
    std::size_t len = 0;
    unsigned long blocks = 0;  // the writer's blocks when it was written
  };

  // An attribute as the records written so far leave it for the host.
  struct WrittenAttribute {
    bool written = false;
    int value = 0;
  };
  void write_attribute(WrittenAttribute& attribute, int value, char kind);

  text::Writer writer_;
  PointText last_end_;
  bool attributes_written_ = false;  // ahead of the chain
  WrittenAttribute layer_, line_colour_, line_type_;
};
