#include "output/writers.h"

#include <cstring>

#include "output/format.h"
#include "platform/textfile.h"

namespace {

static_assert(sizeof(PointText::text) >= 2 * (format::kFixedMax + 1),
              "room for the text of a point");

// Same double, bit for bit: -0.0 and 0.0 are written differently.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes " x y" of a point.
char* put_point(char* p, double x, double y) {
  *p++ = ' ';
  p = format::fixed(p, x, 12);
  *p++ = ' ';
  return format::fixed(p, y, 12);
}

// Room for a segment record, its line end excluded.
constexpr std::size_t kRecordMax = 4 * (format::kFixedMax + 1) + 1;

char* put_text(char* out, const char* s) {
  while (*s) *out++ = *s++;
  return out;
}

}  // namespace

void Sen(RunState& st, double x1, double y1, double x2, double y2) {
  // The record is composed in the work file's buffer itself.
  char* const rec = text::line_begin(*st.fpw, kRecordMax);
  char* p = rec;
  PointText& last = st.last_end;
  if (last.valid && same_bits(last.x, x1) && same_bits(last.y, y1)) {
    std::memcpy(p, last.text, last.len);
    p += last.len;
  } else {
    p = put_point(p, x1, y1);
  }
  char* const end_point = p;
  p = put_point(p, x2, y2);
  last.valid = true;
  last.x = x2;
  last.y = y2;
  last.len = unsigned(p - end_point);
  std::memcpy(last.text, end_point, last.len);
  *p++ = ' ';
  text::line_end(*st.fpw, p);
}

void Sen_ln(RunState& st, const Segment& s) { Sen(st, s.x1, s.y1, s.x2, s.y2); }

namespace {

// An attribute record: its code, the number, a blank and the line end.
void attribute_record(RunState& st, const char* code, char* (*number)(char*, int), int v) {
  char rec[16];
  char* p = put_text(rec, code);
  p = number(p, v);
  p = put_text(p, " \n");
  text::put(*st.fpw, rec, std::size_t(p - rec));
}

}  // namespace

void Lyout(RunState& st, int layer) { attribute_record(st, "ly", format::hex, layer); }

void Lcout(RunState& st, int color) { attribute_record(st, "lc", format::dec, color); }

void Ltout(RunState& st, int type) { attribute_record(st, "lt", format::dec, type); }

void IniZokusei(RunState& st) {
  char rec[64];
  char* p = put_text(rec, "lg");
  p = format::hex(p, st.GROUPi);
  p = put_text(p, "\nly");
  p = format::hex(p, st.LAYERi);
  p = put_text(p, "\nlt");
  p = format::dec(p, st.TYPEi);
  p = put_text(p, "\nlc");
  p = format::dec(p, st.COLORi);
  p = put_text(p, "\n");
  text::put(*st.fpw, rec, std::size_t(p - rec));
}
