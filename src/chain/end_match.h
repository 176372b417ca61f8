// Matching ends: how the incoming segment meets the last segment of the
// chain.
#pragma once

#include "base/segment.h"

// How two segments meet. The numbers show in the chain's trace lines.
enum class EndMatch {
  continues = 0,  // the incoming segment starts where the last one ends
  apart = 1,      // they share no end point
  duplicate = 2,  // the same segment: same start, same end
  turned = 3,     // the incoming segment starts where the last one starts
};

// Two segments as they meet: each turned where that makes the incoming
// one start where the last one ends.
struct MatchedEnds {
  EndMatch how;
  Segment last;      // turned where `how` is `turned`
  Segment incoming;  // turned where its end point is the one that meets
};

// Finds whether and how the two segments share an end point. The end of
// the last segment is tried first, against the incoming segment's start,
// then its end; then the start of the last segment, against the incoming
// segment's start, then its end. A segment equal to the last one in the
// same direction is a duplicate; the same segment drawn back from the
// last one's end continues it.
MatchedEnds match_ends(const Segment& last, const Segment& incoming);
