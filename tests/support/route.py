"""What a chain joined by route must be, worked out in Python on its own.

Ends meet when they would be written alike: the same text with twelve
decimals ("%.12f"), a written "-0.000000000000" counting as zero; an end
with a coordinate that is not finite meets nothing. A segment whose two
ends meet is dropped. A polyline block of the selection stays whole, so
each run of its segments that go end to start is one edge of the graph,
from its first point to its last; each loose segment is an edge. A group
of touching edges with 2m points at which an odd number of them end needs
max(1, m) trails to cover it, so the selection needs one bridging segment
fewer than its trails (one more for a round trip, none where the whole is
one closed trail).

With a tolerance, each end joins the first point of the file (in file
order) that stands for itself and lies within the distance or is written
alike, and is written as that point.

  written(v)                  a coordinate as the host reads it back
  route_input(data, d)        the segments a route keeps, with their blocks
  edges(kept)                 the edges: runs of block segments, loose ones
  trails_needed(kept)         the fewest trails, and of them the closed ones
  bridges_needed(kept, k)     the bridging segments of a route
"""

import math
from collections import defaultdict

from tests.support import records as exchange


def written(v):
    """The text of a coordinate as segchain writes it, read as the host
    reads it: a negative that rounds to nothing is zero."""
    text = "%.12f" % v
    return text[1:] if text == "-0.000000000000" else text


def point(x, y, where):
    """A point's key: its written texts, or, for a coordinate that is not
    finite, one that no other point has (`where` tells them apart)."""
    if not (math.isfinite(x) and math.isfinite(y)):
        return ("apart", where)
    return (written(x), written(y))


class Anchors:
    """The points that stand for themselves, in file order."""

    def __init__(self, tolerance):
        self.tolerance = tolerance
        self.points = []

    def find(self, x, y):
        """The first point that (x, y) joins, or None."""
        if not (math.isfinite(x) and math.isfinite(y)):
            return None
        key = point(x, y, None)
        for p in self.points:
            if point(p[0], p[1], None) == key:
                return p
            if self.tolerance > 0:
                dx, dy = p[0] - x, p[1] - y
                if dx * dx + dy * dy <= self.tolerance * self.tolerance:
                    return p
        return None


def route_input(data, tolerance=0.0):
    """The segments that a route keeps, in file order: each as
    (segment as written, block, start key, end key), block None outside a
    block; an end is written as the point it joins."""
    anchors = Anchors(tolerance)
    kept = []
    for k, r in enumerate(exchange.read_records(data)):
        if r.kind != exchange.SEGMENT:
            continue
        x1, y1, x2, y2 = r.segment
        a, b = anchors.find(x1, y1), anchors.find(x2, y2)
        if a is not None and a == b:
            continue
        if a is None and b is None and math.isfinite(x1 + y1 + x2 + y2):
            dx, dy = x2 - x1, y2 - y1
            if (point(x1, y1, None) == point(x2, y2, None)
                    or (tolerance > 0 and dx * dx + dy * dy <= tolerance * tolerance)):
                continue  # the end would join the start's point
        if a is None:
            a = (x1, y1)
            if math.isfinite(x1) and math.isfinite(y1):
                anchors.points.append(a)
        if b is None:
            b = (x2, y2)
            if math.isfinite(x2) and math.isfinite(y2):
                anchors.points.append(b)
        segment = (a[0], a[1], b[0], b[1])
        kept.append((segment, r.block, point(a[0], a[1], (k, 0)), point(b[0], b[1], (k, 1))))
    return kept


def edges(kept):
    """The edges of the graph: lists of indices into `kept`, each a loose
    segment or a run of a block's segments that go end to start."""
    out = []
    for i, (_, block, a, _) in enumerate(kept):
        if (out and block is not None and kept[i - 1][1] == block
                and kept[i - 1][3] == a):
            out[-1].append(i)
        else:
            out.append([i])
    return out


def trails_needed(kept):
    """(trails, closed): the fewest trails that cover the segments, and
    how many of them are closed (a group of touching edges with no odd
    point)."""
    parent = {}

    def root(p):
        parent.setdefault(p, p)
        while parent[p] != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    degree = defaultdict(int)
    for run in edges(kept):
        a, b = kept[run[0]][2], kept[run[-1]][3]
        degree[a] += 1
        degree[b] += 1
        parent[root(a)] = root(b)
    odd = defaultdict(int)
    groups = set()
    for p, d in degree.items():
        groups.add(root(p))
        odd[root(p)] += d % 2
    trails = sum(max(1, odd[g] // 2) for g in groups)
    closed = sum(1 for g in groups if odd[g] == 0)
    return trails, closed


def bridges_needed(kept, round_trip):
    """The bridging segments of a route of the segments. A round trip of
    one segment stays open: its closing bridge would be the segment."""
    trails, closed = trails_needed(kept)
    if not kept:
        return 0
    if not round_trip:
        return trails - 1
    if len(kept) == 1:
        return 0
    return 0 if trails == 1 and closed == 1 else trails


def key_of(texts):
    """A written segment record's ends, as keys."""
    x1, y1, x2, y2 = (written(float(t)) if math.isfinite(float(t)) else t for t in texts)
    return (x1, y1), (x2, y2)


def length(a, b):
    return math.hypot(float(a[0]) - float(b[0]), float(a[1]) - float(b[1]))
