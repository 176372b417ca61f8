#include "records/record_reader.h"

#include "base/console.h"
#include "base/texts.h"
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

RecordReader::RecordReader(Chain& chain, Output& out, const Options& options)
    : chain_(chain),
      out_(out),
      trace_(options.traces()),
      holds_back_(options.joining() != Joining::file_order) {}

bool RecordReader::open(const char* name) { return text::open(file_, name); }

void RecordReader::close() { text::close(file_); }

RecordReader::Fate RecordReader::fate_of(Code code) {
  switch (code) {
    case Code::hq:
      return Fate::written_as_hd;
    case Code::ci:
    case Code::lg:
    case Code::other:
      return Fate::copied;
    case Code::segment:  // the chain writes the segments
    case Code::hs:
    case Code::hc:
    case Code::pl:
    case Code::hash:
    case Code::ly:  // the attributes are written ahead of the chain
    case Code::lt:
    case Code::lc:
      break;
  }
  return Fate::dropped;
}

template <typename Dispatch>
bool RecordReader::read_records(const Dispatch& dispatch) {
  std::string_view piece;
  // A piece that does not end with a line feed is continued by the next
  // piece; that one shares the fate of its line's first piece and is never
  // read as a record of its own.
  bool continues = false;
  Fate fate = Fate::dropped;
  for (long record = 0;;) {
    const text::Piece got = text::read_piece(file_, &piece);
    if (got == text::Piece::error) return false;
    if (got == text::Piece::end) return true;
    if (!continues)
      fate = dispatch(record++, piece);
    else if (fate == Fate::copied)
      dispatch.continued(piece);
    continues = piece.back() != '\n';
  }
}

bool RecordReader::read_all() {
  struct Pass {
    RecordReader& reader;
    Fate operator()(long record, std::string_view piece) const {
      reader.records_ = record + 1;
      return reader.dispatch(piece);
    }
    void continued(std::string_view piece) const { reader.write(Fate::copied, piece); }
  };
  return read_records(Pass{*this});
}

bool RecordReader::write_held_back() {
  struct Again {
    RecordReader& reader;
    Fate operator()(long record, std::string_view piece) const {
      if (record <= reader.chain_record_) return Fate::dropped;
      const Fate fate = fate_of(code_of(piece.data()));
      reader.write(fate, piece);
      return fate;
    }
    void continued(std::string_view piece) const { reader.out_.put(piece); }
  };
  holding_ = false;
  const bool read = read_records(Again{*this});
  holding_ = true;
  return read;
}

void RecordReader::write(Fate fate, std::string_view record) {
  if (holding_) return;
  if (fate == Fate::copied) out_.put(record);
  if (fate == Fate::written_as_hd) out_.put("hd\n");
}

RecordReader::Fate RecordReader::dispatch(std::string_view record) {
  const char* const rec = record.data();
  const Code code = code_of(rec);
  update_polyline_block(code);

  switch (code) {
    case Code::segment:
      read_segment(rec + 1);
      break;
    case Code::ci:
      if (trace_) console::out(texts::kTraceCiRecord);
      break;
    case Code::lg:
      read_attribute(current_.layer_group, initial_.layer_group, true, rec + 2);
      break;
    case Code::ly:
      read_attribute(current_.layer, initial_.layer, true, rec + 2);
      break;
    case Code::lt:
      read_attribute(current_.line_type, initial_.line_type, false, rec + 2);
      break;
    case Code::lc:
      read_attribute(current_.line_colour, initial_.line_colour, false, rec + 2);
      break;
    case Code::hq:
    case Code::hs:
    case Code::hc:
    case Code::pl:
    case Code::hash:
    case Code::other:
      break;
  }
  const Fate fate = fate_of(code);
  write(fate, record);
  return fate;
}

// A "pl" record opens a polyline block; a "#" record or an attribute
// record ends it; every other record leaves it as it is.
void RecordReader::update_polyline_block(Code code) {
  switch (code) {
    case Code::pl:
      in_polyline_block_ = true;
      ++blocks_;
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
  // The attributes are written ahead of the chain's first segment, which
  // the chain holds: it writes nothing while it takes its first.
  if (!chain_.add(last_read_, in_polyline_block_ ? blocks_ - 1 : kNoPolylineBlock)) return;
  out_.attributes_ahead_of_chain(current_);
  if (chain_record_ < 0) {
    chain_record_ = records_ - 1;
    holding_ = holds_back_;
  }
}

void RecordReader::read_attribute(int& current, int& initial, bool hexadecimal, const char* text) {
  int v;
  if (hexadecimal ? scan::hex(text, &v) : scan::dec(text, &v)) current = v;
  if (initial == kNotCaptured) initial = current;
}
