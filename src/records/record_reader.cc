#include "records/record_reader.h"

#include "base/console.h"
#include "records/number_scan.h"

namespace {

using Code = RecordReader::Code;

// The codes of two bytes.
struct TwoByteCode {
  char first, second;
  Code code;
};
constexpr TwoByteCode kTwoByteCodes[] = {
    {'h', 'q', Code::hq}, {'h', 's', Code::hs}, {'h', 'c', Code::hc},
    {'p', 'l', Code::pl}, {'c', 'i', Code::ci}, {'l', 'g', Code::lg},
    {'l', 'y', Code::ly}, {'l', 't', Code::lt}, {'l', 'c', Code::lc},
};

// A record's code. The piece has a NUL after it, so a record of one byte
// has a second one to compare.
Code code_of(const char* rec) {
  if (rec[0] == ' ') return Code::segment;
  if (rec[0] == '#') return Code::hash;
  for (const TwoByteCode& c : kTwoByteCodes)
    if (rec[0] == c.first && rec[1] == c.second) return c.code;
  return Code::other;
}

}  // namespace

RecordReader::RecordReader(text::Reader& file, Chain& chain, Output& out, const Options& options)
    : file_(file), chain_(chain), out_(out), trace_(options.traces()) {}

bool RecordReader::open(const char* name) { return text::open(file_, name); }

void RecordReader::close() { text::close(file_); }

bool RecordReader::read_all() {
  std::string_view piece;
  // A piece that does not end with a line feed is continued by the next
  // piece; that one shares the fate of its line's first piece and is never
  // read as a record of its own.
  bool continues = false;
  Fate fate = Fate::dropped;
  for (;;) {
    const text::Piece got = text::read_piece(file_, &piece);
    if (got == text::Piece::error) return false;
    if (got == text::Piece::end) return true;
    if (!continues)
      fate = dispatch(piece);
    else if (fate == Fate::copied)
      out_.put(piece);
    continues = piece.back() != '\n';
  }
}

RecordReader::Fate RecordReader::dispatch(std::string_view record) {
  const char* const rec = record.data();
  const Code code = code_of(rec);
  update_polyline_block(code);

  switch (code) {
    case Code::segment:
      read_segment(rec + 1);
      return Fate::dropped;
    case Code::hq:
      out_.put("hd\n");
      return Fate::dropped;
    case Code::hs:
    case Code::hc:
    case Code::pl:
    case Code::hash:
      return Fate::dropped;
    case Code::ci:
      if (trace_) console::out("###--- CI_PRO()\n");
      break;
    case Code::lg:
      read_attribute(current_.layer_group, initial_.layer_group, true, rec + 2);
      break;
    case Code::ly:
      read_attribute(current_.layer, initial_.layer, true, rec + 2);
      return Fate::dropped;
    case Code::lt:
      read_attribute(current_.line_type, initial_.line_type, false, rec + 2);
      return Fate::dropped;
    case Code::lc:
      read_attribute(current_.line_colour, initial_.line_colour, false, rec + 2);
      return Fate::dropped;
    case Code::other:
      break;
  }
  out_.put(record);
  return Fate::copied;
}

// A "pl" record opens a polyline block; a "#" record or an attribute
// record ends it; every other record leaves it as it is.
void RecordReader::update_polyline_block(Code code) {
  switch (code) {
    case Code::pl:
      in_polyline_block_ = true;
      break;
    case Code::hash:
    case Code::lg:
    case Code::ly:
    case Code::lt:
    case Code::lc:
      in_polyline_block_ = false;
      break;
    default:
      break;
  }
}

void RecordReader::read_segment(const char* text) {
  double v[4] = {last_read_.start.x, last_read_.start.y, last_read_.end.x, last_read_.end.y};
  scan::four_reals(text, v);
  last_read_ = Segment{{v[0], v[1]}, {v[2], v[3]}};
  if (same_point(last_read_.start, last_read_.end)) return;  // zero length: dropped
  out_.attributes_ahead_of_chain(current_);
  chain_.add(last_read_, in_polyline_block_);
}

void RecordReader::read_attribute(int& current, int& initial, bool hexadecimal, const char* text) {
  int v;
  if (hexadecimal ? scan::hex(text, &v) : scan::dec(text, &v)) current = v;
  if (initial == kNotCaptured) initial = current;
}
