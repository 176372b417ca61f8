#include "records/dispatcher.h"

#include <string_view>

#include "chain/forced_line.h"
#include "platform/textfile.h"
#include "records/scan.h"
#include "run/console.h"

namespace {

// What became of a record, for the pieces that continue its line.
enum class Fate { copied, dropped };

bool code2(const char* rec, char a, char b) { return rec[0] == a && rec[1] == b; }

// An attribute record: reads its number into `field` and captures the
// initial value while none other than the sentinel was seen.
void attribute(RunState& st, int& field, int& initial, bool hexadecimal, const char* text) {
  int v;
  if (hexadecimal ? scan::hex(text, &v) : scan::dec(text, &v)) field = v;
  if (initial == kNotCaptured) initial = field;
  st.iPL = 0;
}

void segment(RunState& st, const char* text) {
  double v[4] = {st.ILINEx1, st.ILINEy1, st.ILINEx2, st.ILINEy2};
  scan::four_reals(text, v);
  st.ILINEx1 = v[0];
  st.ILINEy1 = v[1];
  st.ILINEx2 = v[2];
  st.ILINEy2 = v[3];
  if (st.ILINEx1 == st.ILINEx2 && st.ILINEy1 == st.ILINEy2) return;  // zero length
  st.iLine_cnt += 1;
  FORCED_LINE(st);
}

// Dispatches the first piece of a line by its record code.
Fate dispatch(RunState& st, const char* rec, std::size_t len) {
  text::Writer& out = *st.fpw;
  // Segment records, most of a selection, first; no other code starts
  // with a blank.
  if (rec[0] == ' ') {
    segment(st, rec + 1);
    return Fate::dropped;
  }
  if (code2(rec, 'h', 'q')) {
    text::put(out, "hd\n", 3);
    return Fate::dropped;
  }
  if (code2(rec, 'h', 's') || code2(rec, 'h', 'c')) return Fate::dropped;
  if (code2(rec, 'p', 'l')) {
    st.iPL = 1;
    return Fate::dropped;
  }
  if (rec[0] == '#') {
    st.iPL = 0;
    return Fate::dropped;
  }
  if (code2(rec, 'c', 'i')) {
    CI_PRO(st);
  } else if (code2(rec, 'l', 'g')) {
    attribute(st, st.GROUP, st.GROUPi, true, rec + 2);
  } else if (code2(rec, 'l', 'y')) {
    attribute(st, st.LAYER, st.LAYERi, true, rec + 2);
    return Fate::dropped;
  } else if (code2(rec, 'l', 't')) {
    attribute(st, st.TYPE, st.TYPEi, false, rec + 2);
    return Fate::dropped;
  } else if (code2(rec, 'l', 'c')) {
    attribute(st, st.COLOR, st.COLORi, false, rec + 2);
    return Fate::dropped;
  }
  text::put(out, rec, len);
  return Fate::copied;
}

}  // namespace

void CI_PRO(const RunState& st) {
  if (st.isTest == 2) console::out("###--- CI_PRO()\n");
}

PassEnd JW_PATTERN_HD_L(RunState& st, unsigned max) {
  std::string_view piece;
  // A piece that does not end with a line feed is continued by the next
  // piece; that one shares the fate of its line's first piece and is never
  // read as a record of its own.
  bool continues = false;
  Fate fate = Fate::dropped;
  for (unsigned read = 0; read < max; ++read) {
    const text::Piece got = text::read_piece(*st.fp, &piece);
    if (got == text::Piece::error) return PassEnd::read_error;
    if (got == text::Piece::end) break;
    if (continues) {
      if (fate == Fate::copied) text::put(*st.fpw, piece.data(), piece.size());
    } else {
      fate = dispatch(st, piece.data(), piece.size());
    }
    continues = piece.back() != '\n';
  }
  return PassEnd::done;
}
