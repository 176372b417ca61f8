/*
 * Tests the end-point equalities in a fixed order and returns copies, turned as needed.
 */
#include "chain/end_match.h"

MatchedEnds match_ends(const Segment& last, const Segment& incoming) {
  const bool starts_meet = same_point(last.start, incoming.start);
  const bool ends_meet = same_point(last.end, incoming.end);
  if (starts_meet && ends_meet) return {EndMatch::duplicate, last, incoming};
  // {0, 0, 10, 0} and {10, 0, 0, 0} also meet start to end; testing this first makes them
  // continue, unturned.
  if (same_point(last.end, incoming.start)) return {EndMatch::continues, last, incoming};
  if (ends_meet) return {EndMatch::continues, last, reversed(incoming)};
  if (starts_meet) return {EndMatch::turned, reversed(last), incoming};
  if (same_point(last.start, incoming.end))
    return {EndMatch::turned, reversed(last), reversed(incoming)};
  return {EndMatch::apart, last, incoming};
}
