// Segment end matching: how two consecutive segments meet.
#pragma once

#include "run/run_state.h"

// End-match codes.
constexpr int kContinues = 0;  // second starts where first ends
constexpr int kApart = 1;      // no shared end point
constexpr int kDuplicate = 2;  // same start, same end
constexpr int kTurned = 3;     // first reversed; second starts at its end

// Finds whether and how ln1 and ln2 share an end point, reversing either
// or both in place so that ln2 starts where ln1 ends; returns the code.
int CHK_REN_LN(Segment& ln1, Segment& ln2);

// Swaps start and end point in place.
void reverse(Segment& s);
