#include "records/record_reader.h"

#include <cstdint>
#include <cstring>
#include <limits>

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

// The attribute records: the field each sets, whether its number is
// hexadecimal, and what tells that a record has set it (none for the
// layer group, which is copied where it stands).
struct AttributeKind {
  Code code;
  int Attributes::*field;
  bool hexadecimal;
  bool AttributesInEffect::*set;
};
constexpr AttributeKind kAttributeKinds[] = {
    {Code::lg, &Attributes::layer_group, true, nullptr},
    {Code::ly, &Attributes::layer, true, &AttributesInEffect::layer_set},
    {Code::lt, &Attributes::line_type, false, &AttributesInEffect::line_type_set},
    {Code::lc, &Attributes::line_colour, false, &AttributesInEffect::line_colour_set},
};

// Whether the n bytes at a and at b are equal, compared eight at a time.
// The first word that differs ends it, so that where a's text ends sooner
// (its NUL, which b has not) it is read up to 7 bytes past its end, which
// a piece in the reader's buffer allows (text::Reader::kReadPast).
static_assert(text::Reader::kReadPast >= 8, "a piece is compared in words");
static_assert(text::Reader::kReadPast >= scan::kReadPastNul, "a piece's numbers are read in words");
bool same_bytes(const char* a, const char* b, std::size_t n) {
  std::uint64_t x, y;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) return false;
  }
  if (k == n) return true;
  std::memcpy(&x, a + k, 8);
  std::memcpy(&y, b + k, 8);
  const unsigned bits = unsigned(8 * (n - k));  // of the first bytes, 8 to 56
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return ((x ^ y) >> (64 - bits)) == 0;
#else
  return ((x ^ y) << (64 - bits)) == 0;
#endif
}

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
    : file_(file),
      chain_(chain),
      out_(out),
      trace_(options.traces()),
      reads_twice_(options.joining() != Joining::file_order),
      takes_arcs_(chain.takes_arcs()) {}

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

constexpr long kNoLimit = std::numeric_limits<long>::max();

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
    if (!continues) record += dispatch.skipped(record);
  }
}

bool RecordReader::read_all() {
  struct Pass {
    RecordReader& reader;
    Fate operator()(long record, std::string_view piece) const {
      reader.records_ = record + 1;
      return reader.dispatch(piece);
    }
    void continued(std::string_view piece) const {
      if (!reader.reads_twice_) reader.write(Fate::copied, piece);
    }
    long skipped(long) const { return 0; }
  };
  return read_records(Pass{*this});
}

bool RecordReader::write_all() {
  struct Again {
    RecordReader& reader;
    Fate operator()(long record, std::string_view piece) const {
      return reader.write_again(record, piece);
    }
    void continued(std::string_view piece) const { reader.out_.put(piece); }
    // The segment records are the chain's: the pass writes none, and
    // passes over them unread, up to the one the chain is written at.
    long skipped(long next) const {
      const long most = reader.chain_record_ >= next ? reader.chain_record_ - next : kNoLimit;
      return text::skip_lines(reader.file_, ' ', most);
    }
  };
  current_ = AttributesInEffect{};
  chain_.take_pieces();
  const bool read = read_records(Again{*this});
  if (read && chain_record_ < 0) chain_.finish();
  return read;
}

// A record read again, joined by route: the chain at the place of its
// first segment; every other record the pass writes behind the attribute
// records that bring back those in effect at it.
RecordReader::Fate RecordReader::write_again(long record, std::string_view piece) {
  const char* const rec = piece.data();
  const Code code = code_of(rec);
  if (code == Code::lg || code == Code::ly || code == Code::lt || code == Code::lc)
    read_attribute(code, rec, nullptr);
  if (record == chain_record_) {
    out_.attributes_ahead_of_chain(current_.values);
    chain_.finish();
    return Fate::dropped;
  }
  // An arc that is a piece of the chain is written in it.
  if (code == Code::ci && chain_.writes_record(record)) return Fate::dropped;
  const Fate fate = fate_of(code);
  if (fate != Fate::dropped) {
    out_.attributes_before_record(current_);
    write(fate, piece);
  }
  return fate;
}

void RecordReader::write(Fate fate, std::string_view record) {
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
      if (takes_arcs_) read_arc(record);
      break;
    case Code::lg:
    case Code::ly:
    case Code::lt:
    case Code::lc:
      read_attribute(code, rec, &initial_);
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
  if (!reads_twice_) write(fate, record);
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

// A text gives the same numbers wherever it stands, as long as what
// follows it ends the last one alike, as a blank ends any number. So where
// a record starts with the text of the last two numbers of the segment
// record before, followed by a blank, its first two numbers are those two
// and its last two are read after that text.
void RecordReader::read_segment(const char* text) {
  double v[4] = {last_read_.start.x, last_read_.start.y, last_read_.end.x, last_read_.end.y};
  const char* ends[4];
  const char* start = text;
  while (*start == ' ') ++start;
  int read;
  if (tail_.len != 0 && tail_.fills == file_.fills && same_bytes(start, tail_.text, tail_.len) &&
      start[tail_.len] == ' ') {
    v[0] = last_read_.end.x;
    v[1] = last_read_.end.y;
    ends[1] = start + tail_.len;
    read = 2 + scan::reals_read_past(ends[1], v + 2, 2, ends + 2);
  } else {
    // Two and two, as above: a count that does not change from one record
    // to the next is no branch to guess.
    read = scan::reals_read_past(text, v, 2, ends);
    if (read == 2) read += scan::reals_read_past(ends[1], v + 2, 2, ends + 2);
  }
  tail_.len = 0;
  if (read == 4) {
    const char* from = ends[1];
    while (*from == ' ') ++from;
    tail_ = {from, unsigned(ends[3] - from), file_.fills};
  }
  last_read_ = Segment{{v[0], v[1]}, {v[2], v[3]}};
  if (same_point(last_read_.start, last_read_.end)) return;  // zero length: dropped
  // The attributes are written ahead of the chain's first segment, which
  // the chain holds: it writes nothing while it takes its first.
  if (!chain_.add(last_read_, in_polyline_block_ ? blocks_ - 1 : kNoPolylineBlock)) return;
  if (chain_record_ < 0) chain_record_ = records_ - 1;
  if (!reads_twice_) out_.attributes_ahead_of_chain(current_.values);
}

// An arc record with two ends goes to the chain, which decides, once the
// selection is read, whether it is a piece of the chain. A piece that a
// longer line continues is none: its numbers are not all there.
void RecordReader::read_arc(std::string_view record) {
  if (record.back() != '\n' && record.size() == text::kPieceMax) return;
  double v[7];
  const int n = scan::reals_filling(record.substr(2), v, 7);
  if (n < 5) return;  // a circle, or no numbers to read
  Arc arc{{v[0], v[1]}, v[2], v[3], v[4]};
  if (n > 5) arc.flatness = v[5];
  if (n > 6) arc.axis_angle = v[6];
  ArcEnds ends;
  if (!arc_ends(arc, &ends)) return;
  chain_.add_arc(records_ - 1, ends, record, in_polyline_block_ ? blocks_ - 1 : kNoPolylineBlock);
}

void RecordReader::read_attribute(Code code, const char* rec, Attributes* initial) {
  for (const AttributeKind& kind : kAttributeKinds) {
    if (kind.code != code) continue;
    int& current = current_.values.*kind.field;
    // A record without a readable number leaves the attribute as it was,
    // the host's own too.
    int v;
    if (kind.hexadecimal ? scan::hex(rec + 2, &v) : scan::dec(rec + 2, &v)) {
      current = v;
      if (kind.set) current_.*kind.set = true;
    }
    if (initial && initial->*kind.field == kNotCaptured) initial->*kind.field = current;
  }
}
