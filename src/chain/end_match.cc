#include "chain/end_match.h"

namespace {

// Points meet only when both coordinates are exactly equal as doubles:
// 0.0 equals -0.0, and a NaN equals nothing.
bool same(double ax, double ay, double bx, double by) { return ax == bx && ay == by; }

}  // namespace

void reverse(Segment& s) {
  const Segment t = s;
  s = Segment{t.x2, t.y2, t.x1, t.y1};
}

int CHK_REN_LN(Segment& ln1, Segment& ln2) {
  const bool s1s2 = same(ln1.x1, ln1.y1, ln2.x1, ln2.y1);
  const bool e1e2 = same(ln1.x2, ln1.y2, ln2.x2, ln2.y2);
  const bool e1s2 = same(ln1.x2, ln1.y2, ln2.x1, ln2.y1);
  const bool s1e2 = same(ln1.x1, ln1.y1, ln2.x2, ln2.y2);

  if (s1s2 && e1e2) return kDuplicate;
  if (e1s2) return kContinues;
  if (e1e2) {
    reverse(ln2);
    return kContinues;
  }
  if (s1s2) {
    reverse(ln1);
    return kTurned;
  }
  if (s1e2) {
    reverse(ln1);
    reverse(ln2);
    return kTurned;
  }
  return kApart;
}
