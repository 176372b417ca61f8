#include "output/output.h"

#include <cstring>

#include "base/chars.h"
#include "base/number_format.h"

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

// A point's text as a chain's records mostly have it, up to 64 bytes, is
// copied as 64 bytes in one fixed move, which needs no call: both places
// it moves between have room for that much. Longer ones move as they are.
constexpr std::size_t kShortPointText = 64;

void copy_point_text(char* to, const char* from, std::size_t n) {
  if (n <= kShortPointText)
    std::memcpy(to, from, kShortPointText);
  else
    std::memcpy(to, from, n);
}

// Room for a segment record, its line end excluded.
constexpr std::size_t kSegmentRecordMax = 4 * (format::kFixedMax + 1) + 1;
static_assert(kSegmentRecordMax <= text::Writer::kLineMax,
              "a segment record is composed in the work file's buffer");
static_assert(kShortPointText <= text::Writer::kLineMax &&
                  kShortPointText <= 2 * (1 + format::kFixedMax),
              "a short point's text moves in one fixed move");

// An attribute record: its code, the number, a blank and the line end.
template <typename Number>
void put_attribute(text::Writer& w, const char* code, Number number, int value) {
  char rec[16];
  char* p = chars::put_text(rec, code);
  p = number(p, value);
  p = chars::put_text(p, " \n");
  text::put(w, std::string_view(rec, std::size_t(p - rec)));
}

// The refusal record: "he  ", the words "number of elements over" in code
// page 932, four blanks, and "MAX=" with the limit.
constexpr char kRefusal[] =
    "he  \x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=";

}  // namespace

bool Output::create(const char* name) { return text::open(writer_, name); }

bool Output::open(const char* name) {
  last_end_.valid = false;
  attributes_written_ = false;
  return text::open_over(writer_, name);
}

bool Output::close(bool sync) { return text::close(writer_, sync); }

void Output::put(std::string_view text) { text::put(writer_, text); }

void Output::write_attributes(const Attributes& current) {
  attributes_written_ = true;
  put_attribute(writer_, "ly", format::hex, current.layer);
  put_attribute(writer_, "lc", format::dec, current.line_colour);
  put_attribute(writer_, "lt", format::dec, current.line_type);
}

void Output::start_line() {
  if (!writer_.line_start) text::put(writer_, "\n");
}

void Output::segment(const Segment& s) {
  start_line();
  // The record is composed in the work file's buffer itself.
  char* const rec = text::line_begin(writer_);
  char* p = rec;
  if (last_end_.valid && same_bits(last_end_.point, s.start)) {
    copy_point_text(p, last_end_.text, last_end_.len);
    p += last_end_.len;
  } else {
    p = put_point(p, s.start);
  }
  char* const end_point = p;
  p = put_point(p, s.end);
  last_end_.valid = true;
  last_end_.point = s.end;
  last_end_.len = unsigned(p - end_point);
  copy_point_text(last_end_.text, end_point, last_end_.len);
  *p++ = ' ';
  text::line_end(writer_, p);
}

void Output::marker_line() {
  start_line();
  text::put(writer_, "pl\n");
}

void Output::closing_record() { text::put(writer_, "#\n"); }

void Output::trailer(const Attributes& initial) {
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
  char rec[64];
  char* p = chars::put_text(rec, std::string_view(kRefusal, sizeof kRefusal - 1));
  p = format::dec(p, int(limit));
  p = chars::put_text(p, "\n");
  text::put(writer_, std::string_view(rec, std::size_t(p - rec)));
}
