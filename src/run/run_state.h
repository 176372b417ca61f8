// The run state: the one record of program-wide state. It exists once per
// run, starts with the values below and is never reset; every step of the
// run reads and writes its members in place.
#pragma once

namespace text {
struct Reader;
struct Writer;
}  // namespace text

// A line segment in drawing units: start point (x1, y1), end point (x2, y2).
struct Segment {
  double x1, y1, x2, y2;
};

// The text " x y" of the end point of the last segment record written. A
// chain's records mostly start where the one before ended, so the segment
// writer reuses this text instead of formatting the same numbers again.
struct PointText {
  bool valid = false;
  double x = 0.0;
  double y = 0.0;
  unsigned len = 0;
  char text[2 * 325];
};

// No value captured yet, in GROUPi, LAYERi, TYPEi and COLORi.
constexpr int kNotCaptured = 20;

struct RunState {
  // Options.
  int isTest = 0;  // test level 0 to 6; 0 is the normal run
  int iMode = 0;   // marker mode -1, 0 or 1; only 1 writes the marker line

  // Streams: the exchange file being read, the work file being written.
  text::Reader* fp = nullptr;
  text::Writer* fpw = nullptr;

  // Current attributes, from the last record of each kind.
  int GROUP = 0;
  int LAYER = 0;
  int TYPE = 1;
  int COLOR = 1;
  // Attributes current at the start of the selection, for the trailer.
  int GROUPi = kNotCaptured;
  int LAYERi = kNotCaptured;
  int TYPEi = kNotCaptured;
  int COLORi = kNotCaptured;

  // Chaining.
  int iPL = 0;               // 1 inside a polyline block of the input
  unsigned iLine_cnt = 0;    // segments handed to the chainer so far
  int Ren_cnt = 0;           // segment records the chainer has written
  double ILINEx1 = 0.0;      // the segment record just read
  double ILINEy1 = 0.0;
  double ILINEx2 = 0.0;
  double ILINEy2 = 0.0;
  Segment ln1{0.0, 0.0, 0.0, 0.0};  // previous segment of the chain
  Segment ln2{0.0, 0.0, 0.0, 0.0};  // incoming segment

  // Output.
  PointText last_end;  // end point of the last segment record written

  // Trace: printed by the end-of-run lines; nothing advances it.
  int stepcnt = 0;
};
