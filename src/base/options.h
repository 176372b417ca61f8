// The settings of a run, read from its command line, and what each test
// level does. Every part of the run asks these questions here, so that the
// table of test levels has one home.
#pragma once

// The marker mode: with `on` the chain is written behind a "pl" line, so
// that the host takes it back as one polyline block. The value shows in
// the chain's trace lines.
enum class MarkerMode { negative = -1, off = 0, on = 1 };

// How the segments are joined.
enum class Joining {
  file_order,     // one chain, the segments in the order of the file
  route,          // one chain, its order from the geometry, fewest bridges (/r)
  touching_only,  // one chain for each run of touching segments, no bridges (/j)
};

struct Options {
  int test_level = 0;  // 0 to 6; 0 is the normal run
  MarkerMode marker_mode = MarkerMode::off;
  bool route = false;          // /r
  bool touching_only = false;  // /j, with or without /r
  bool closed = false;         // /k: each chain ends where it began
  // /f: ends no further apart than this, in drawing units, meet; 0 where
  // they meet only when they are equal (or, joined by route, written alike).
  double tolerance = 0;

  Joining joining() const {
    if (touching_only) return Joining::touching_only;
    return route ? Joining::route : Joining::file_order;
  }
  // Joined by route, or with a tolerance, the run needs the routing memory.
  bool routes() const { return joining() != Joining::file_order || tolerance > 0; }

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
