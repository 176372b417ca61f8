#include "output/output.h"

#include <cstring>

#include "base/chars.h"
#include "base/number_format.h"
#include "base/texts.h"

namespace {

// Same double, bit for bit: -0.0 and 0.0 are written differently.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(Point a, Point b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }

// Writes " x y" of a point.
char* put_point(char* p, Point pt) {
  *p++ = ' ';
  p = format::fixed(p, pt.x, 12);
  *p++ = ' ';
  return format::fixed(p, pt.y, 12);
}

// Room for a segment record, its line end excluded.
constexpr std::size_t kSegmentRecordMax = 4 * (format::kFixedMax + 1) + 1;
static_assert(kSegmentRecordMax <= text::Writer::kLineMax,
              "a segment record is composed in the work file's buffer");

// An attribute record: "ly", "lc" or "lt" by its second letter, the
// number (the layer in hexadecimal, the others in decimal), a blank and
// the line end.
void put_attribute(text::Writer& w, char kind, int value) {
  char rec[16];
  char* p = rec;
  *p++ = 'l';
  *p++ = kind;
  p = kind == 'y' ? format::hex(p, value) : format::dec(p, value);
  p = chars::put_text(p, " \n");
  text::put(w, std::string_view(rec, std::size_t(p - rec)));
}

}  // namespace

bool Output::create(const char* name) { return text::open(writer_, name); }

bool Output::open(const char* name) {
  last_end_.valid = false;
  attributes_written_ = false;
  layer_ = line_colour_ = line_type_ = WrittenAttribute{};
  return text::open_over(writer_, name);
}

bool Output::close(bool sync) { return text::close(writer_, sync); }

void Output::put(std::string_view text) { text::put(writer_, text); }

void Output::write_attribute(WrittenAttribute& attribute, int value, char kind) {
  put_attribute(writer_, kind, value);
  attribute = WrittenAttribute{true, value};
}

void Output::write_attributes(const Attributes& current) {
  attributes_written_ = true;
  write_attribute(layer_, current.layer, 'y');
  write_attribute(line_colour_, current.line_colour, 'c');
  write_attribute(line_type_, current.line_type, 't');
}

void Output::attributes_before_record(const AttributesInEffect& at) {
  auto bring = [&](WrittenAttribute& attribute, bool set, int value, char kind) {
    if (set && !(attribute.written && attribute.value == value))
      write_attribute(attribute, value, kind);
  };
  bring(layer_, at.layer_set, at.values.layer, 'y');
  bring(line_colour_, at.line_colour_set, at.values.line_colour, 'c');
  bring(line_type_, at.line_type_set, at.values.line_type, 't');
}

void Output::start_line() {
  if (!writer_.line_start) text::put(writer_, "\n");
}

// The path of every segment record, the run's hottest: the formatting of
// its numbers is inlined into it.
[[gnu::flatten]] void Output::segment(const Segment& s) {
  start_line();
  // The record is composed in the work file's buffer itself.
  char* const rec = text::line_begin(writer_);
  char* p = rec;
  if (last_end_.valid && last_end_.blocks == writer_.blocks && same_bits(last_end_.point, s.start)) {
    chars::copy_bytes(p, writer_.buf + last_end_.at, last_end_.len);
    p += last_end_.len;
  } else {
    p = put_point(p, s.start);
  }
  char* const end_point = p;
  p = put_point(p, s.end);
  last_end_ = {true, s.end, std::size_t(end_point - writer_.buf), std::size_t(p - end_point),
               writer_.blocks};
  *p++ = ' ';
  text::line_end(writer_, p);
}

void Output::polyline_start() {
  start_line();
  text::put(writer_, "pl\n");
}

void Output::polyline_end() { text::put(writer_, "#\n"); }

void Output::record(std::string_view text) {
  start_line();
  text::put(writer_, text);
  start_line();
}

void Output::closing_record() { text::put(writer_, "#\n"); }

void Output::trailer(const Attributes& initial) {
  // At most 50 bytes are used: 12 of codes and line ends, two hex numbers of 8 and two decimals of
  // 11.
  char rec[64];
  char* p = chars::put_text(rec, "lg");
  p = format::hex(p, initial.layer_group);
  p = chars::put_text(p, "\nly");
  p = format::hex(p, initial.layer);
  p = chars::put_text(p, "\nlt");
  p = format::dec(p, initial.line_type);
  p = chars::put_text(p, "\nlc");
  p = format::dec(p, initial.line_colour);
  p = chars::put_text(p, "\n");
  text::put(writer_, std::string_view(rec, std::size_t(p - rec)));
}

void Output::refusal(unsigned limit) {
  constexpr texts::AroundValue refusal = texts::around_value(texts::kRefusal);
  char rec[64];
  char* p = chars::put_text(rec, refusal.before);
  p = format::dec(p, int(limit));
  p = chars::put_text(p, refusal.after);
  text::put(writer_, std::string_view(rec, std::size_t(p - rec)));
}
