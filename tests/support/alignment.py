"""Which written segment record of a result is which input segment, and
which are bridging segments.

In the order of the file (the default), segchain writes every chained
input segment exactly once, in input order, in one of its two directions,
and puts at most one bridging segment right before each segment but the
first. Only before the chain has started can an
input segment be left out (a pair whose distances are undefined, from
infinite or undefined coordinates). A bridging segment can equal the
segment after it reversed (a segment repeated inside a polyline block), so
no record is judged by itself: the whole result is aligned with the input,
and a record is a bridge where the alignment leaves it unmatched.

Segments are compared by keys: their four coordinates as segchain writes
them, with 12 decimals.

In an order from the geometry (route mode, touching segments only) or
with a closing bridge (a closed chain), each input segment is written
once, as read or turned, anywhere; every other record is a bridging
segment (find_bridges_in_any_order).
"""

import math
from collections import Counter


def key(values):
    """The key of a segment (x1, y1, x2, y2) of numbers: each coordinate as
    segchain writes it, every undefined value as "nan"."""
    return tuple("nan" if math.isnan(v) else "%.12f" % v for v in values)


def as_read(k):
    """A key as the host reads the record back: a coordinate written
    "-0.000000000000" is zero."""
    return tuple("0.000000000000" if c == "-0.000000000000" else c for c in k)


def ends_written_alike(k):
    """Whether the two ends of a record (its key, or its texts as written)
    would come back to the host as one point: a segment of no length."""
    return as_read(k[:2]) == as_read(k[2:])


def reversed_key(k):
    return k[2:] + k[:2]


def align(inputs, written, leave_out_before_start=True, may_bridge=None):
    """Aligns the written records with the input segments (both lists of
    keys). Gives the set of indices into `written` that are bridging
    segments, or None when the result cannot be explained as a chain of
    that input.

    leave_out_before_start: input segments may be missing from the result
    before the chain has started (the fewest such are taken). may_bridge:
    when given, a record k may only be a bridging segment where
    may_bridge(k) holds.
    """
    n = len(written)
    if not inputs:
        return set() if n == 0 else None

    def meets(k, i):
        return k < n and written[k] in (inputs[i], reversed_key(inputs[i]))

    if not meets(0, 0):
        return None
    # After each input segment: for every count k of written records
    # explained so far, the count before it and the segments left out on
    # the way (fewest kept where two ways meet).
    steps = []
    reach = {1: (None, 0)}
    for i in range(1, len(inputs)):
        nxt = {}

        def offer(k, came_from, skips):
            if k not in nxt or skips < nxt[k][1]:
                nxt[k] = (came_from, skips)

        for k, (_, skips) in reach.items():
            if k == 1 and leave_out_before_start:
                offer(1, 1, skips + 1)          # left out before the start
            if meets(k, i):
                offer(k + 1, k, skips)
            if meets(k + 1, i) and (may_bridge is None or may_bridge(k)):
                offer(k + 2, k, skips)          # written[k] is a bridge
        steps.append(reach)
        reach = nxt
        if not reach:
            return None
    if n not in reach:
        return None
    bridges = set()
    k = n
    for before in reversed(steps):
        came_from = reach[k][0]
        if k - came_from == 2:
            bridges.add(came_from)
        k, reach = came_from, before
    return bridges


def find_bridges(chained, written):
    """align() for segments given as numbers: chained, the input segments
    of non-zero length in input order; written, the segment records of the
    result in order."""
    return align([key(s) for s in chained], [key(s) for s in written])


def find_bridges_in_any_order(chained, written, near=None):
    """The indices into `written` of the bridging segments of a chain whose
    order comes from the geometry, or None when the records cannot be
    explained as the input segments (chained, as numbers) and bridges.
    Every input segment must be written once, as read or turned, except one
    whose two ends are written alike, which such a chain drops. Of two
    equal records, one a bridge, the first is taken for the segment.
    near: where given, whether two points (x, y) meet within a tolerance
    (an arc's end and an end that meets it): an input segment that no
    record matches as written is matched by one whose ends are near its
    own (the chain wrote an end at the arc's end it meets)."""

    def undirected(segment):
        k = as_read(key(segment))
        return min(k, reversed_key(k))

    left = Counter(undirected(s) for s in chained)
    bridges = set()
    for i, segment in enumerate(written):
        k = undirected(segment)
        if left[k] > 0:
            left[k] -= 1
        else:
            bridges.add(i)
    if near is not None and bridges and any(left.values()):
        missing = [s for s in chained if left[undirected(s)] > 0]
        for i in sorted(bridges):
            w = written[i]
            for j, s in enumerate(missing):
                if (near(s[:2], w[:2]) and near(s[2:], w[2:])) or \
                        (near(s[:2], w[2:]) and near(s[2:], w[:2])):
                    left[undirected(s)] -= 1
                    bridges.discard(i)
                    del missing[j]
                    break
    if any(n and k[:2] != k[2:] for k, n in left.items()):
        return None
    return bridges


def connects(written, k):
    """Record k (of a list of keys) leaves from an end of the record before
    it and leads to an end of the record after it, as a bridging segment
    does."""
    if k == 0 or k + 1 >= len(written):
        return False
    here, before, after = written[k], written[k - 1], written[k + 1]
    return here[:2] in (before[:2], before[2:]) and here[2:] in (after[:2], after[2:])
