#include "chain/forced_line.h"

#include "chain/end_match.h"
#include "output/writers.h"
#include "platform/textfile.h"
#include "run/console.h"

namespace {

// Squared distance between two points, in double precision (the build
// forbids fused multiply-add, so every build computes the same value).
double dist2(double ax, double ay, double bx, double by) {
  const double dx = ax - bx;
  const double dy = ay - by;
  return dx * dx + dy * dy;
}

// The marker line opens a polyline block ahead of the chain, once per run.
void marker(RunState& st) {
  if (st.iMode == 1) text::put(*st.fpw, "pl\n", 3);
}

void write_reversed(RunState& st, const Segment& s) { Sen(st, s.x2, s.y2, s.x1, s.y1); }

Segment reversed(const Segment& s) { return Segment{s.x2, s.y2, s.x1, s.y1}; }

void trace_entry(const RunState& st) {
  console::Line a;
  a.text("\n#----- FORCED_LINE()  command /M(").dec(st.iMode).text(")\n");
  console::out(a.buf, a.len);
  console::Line b;
  b.text("#  iLine_cnt(").dec(int(st.iLine_cnt)).text(")---Ren_cnt(").dec(st.Ren_cnt).text(")-- \n");
  console::out(b.buf, b.len);
  console::Line c;
  c.text("#     ILINEx1(").fixed1(st.ILINEx1).text(") ILINEy1(").fixed1(st.ILINEy1).text(") \n");
  console::out(c.buf, c.len);
}

void trace_match(const RunState& st, int code) {
  console::Line l;
  l.text("# i(").dec(code).text(") ln1(").fixed1(st.ln1.x1).text(") ln2(").fixed1(st.ln2.x1).text(")\n");
  console::out(l.buf, l.len);
}

// The chain is under way: continue it from the end of ln1.
void chain_on(RunState& st, int code, double dE1S2, double dE1E2) {
  const Segment& a = st.ln1;
  const Segment& b = st.ln2;
  if (code == kContinues) {
    Sen_ln(st, b);
    ACOPY4(st.ln1, b);
    st.Ren_cnt += 1;
  } else if (dE1E2 < dE1S2 && st.iPL == 0) {
    Sen(st, a.x2, a.y2, b.x2, b.y2);
    write_reversed(st, b);
    st.ln1 = reversed(b);
    st.Ren_cnt += 2;
  } else {
    Sen(st, a.x2, a.y2, b.x1, b.y1);
    Sen_ln(st, b);
    ACOPY4(st.ln1, b);
    st.Ren_cnt += 2;
  }
}

// The chain starts: write the first segment too, joined to the second at
// their nearest ends (inside a polyline block, from one of ln1's ends to
// the start of ln2).
void chain_start(RunState& st, int code, double dS1S2, double dS1E2, double dE1S2,
                 double dE1E2) {
  const Segment& a = st.ln1;
  const Segment& b = st.ln2;
  if (code == kContinues || code == kTurned) {  // B1
    marker(st);
    Sen_ln(st, a);
    Sen_ln(st, b);
    ACOPY4(st.ln1, b);
    st.Ren_cnt += 2;
    return;
  }
  bool first_reversed;   // ln1 written from its end to its start
  bool second_reversed;  // ln2 written from its end to its start
  if (st.iPL == 1) {
    first_reversed = dE1S2 >= dS1S2;  // B2, else B3
    second_reversed = false;
  } else if (dS1S2 <= dS1E2 && dS1S2 <= dE1S2 && dS1S2 <= dE1E2) {  // B4
    first_reversed = true;
    second_reversed = false;
  } else if (dS1E2 <= dS1S2 && dS1E2 <= dE1S2 && dS1E2 <= dE1E2) {  // B5
    first_reversed = true;
    second_reversed = true;
  } else if (dE1S2 <= dS1S2 && dE1S2 <= dS1E2 && dE1S2 <= dE1E2) {  // B6
    first_reversed = false;
    second_reversed = false;
  } else if (dE1E2 <= dS1S2 && dE1E2 <= dS1E2 && dE1E2 <= dE1S2) {  // B7
    first_reversed = false;
    second_reversed = true;
  } else {
    return;  // B8: a distance is not a number; pair the next one with ln1
  }

  marker(st);
  const Segment from = first_reversed ? reversed(a) : a;
  const Segment to = second_reversed ? reversed(b) : b;
  if (first_reversed)
    write_reversed(st, a);
  else
    Sen_ln(st, a);
  Sen(st, from.x2, from.y2, to.x1, to.y1);
  if (second_reversed)
    write_reversed(st, b);
  else
    Sen_ln(st, b);
  st.ln1 = to;
  st.Ren_cnt += 3;
}

}  // namespace

void ACOPY4(Segment& dst, const Segment& src) {
  dst.x1 = src.x1;
  dst.y1 = src.y1;
  dst.x2 = src.x2;
  dst.y2 = src.y2;
}

void FORCED_LINE(RunState& st) {
  if (st.isTest == 2) trace_entry(st);

  if (st.iLine_cnt <= 1) {
    st.ln1 = Segment{st.ILINEx1, st.ILINEy1, st.ILINEx2, st.ILINEy2};
    Lyout(st, st.LAYER);
    Lcout(st, st.COLOR);
    Ltout(st, st.TYPE);
    return;
  }

  st.ln2 = Segment{st.ILINEx1, st.ILINEy1, st.ILINEx2, st.ILINEy2};
  const int code = CHK_REN_LN(st.ln1, st.ln2);
  if (st.isTest == 2) trace_match(st, code);

  const Segment& a = st.ln1;
  const Segment& b = st.ln2;
  const double dS1S2 = dist2(a.x1, a.y1, b.x1, b.y1);
  const double dS1E2 = dist2(a.x1, a.y1, b.x2, b.y2);
  const double dE1S2 = dist2(a.x2, a.y2, b.x1, b.y1);
  const double dE1E2 = dist2(a.x2, a.y2, b.x2, b.y2);

  if (st.Ren_cnt != 0)
    chain_on(st, code, dE1S2, dE1E2);
  else
    chain_start(st, code, dS1S2, dS1E2, dE1S2, dE1E2);
}

void FORCED_LINE_finish(RunState& st) {
  if (st.iLine_cnt == 0 || st.Ren_cnt != 0) return;
  // A last line of the input without a line end would take the segment
  // record in as part of itself: end that line first.
  if (!st.fpw->line_start) text::put(*st.fpw, "\n", 1);
  marker(st);
  Sen_ln(st, st.ln1);
  st.Ren_cnt += 1;
}
