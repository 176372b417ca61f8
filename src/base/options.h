// The settings of a run, read from its command line, and what each test
// level does. Every part of the run asks these questions here, so that the
// table of test levels has one home.
#pragma once

// The marker mode: with `on` the chain is written behind a "pl" line, so
// that the host takes it back as one polyline block. The value shows in
// the chain's trace lines.
enum class MarkerMode { negative = -1, off = 0, on = 1 };

struct Options {
  int test_level = 0;  // 0 to 6; 0 is the normal run
  MarkerMode marker_mode = MarkerMode::off;

  // Level 0 alone puts the result in place of the exchange file; at every
  // other level the exchange file keeps the host's content and the result
  // stays in the work file.
  bool writes_back() const { return test_level == 0; }
  // Level 1: two comment lines between the closing record and the trailer.
  bool writes_comment_lines() const { return test_level == 1; }
  // Level 2: trace lines on the console as the run goes.
  bool traces() const { return test_level == 2; }
  // Level 3: two lines on the console at the end of the run.
  bool prints_end_of_run() const { return test_level == 3; }
  // Levels 3 to 6: each option is echoed once it is read.
  bool echoes_options() const { return test_level > 2; }
};
