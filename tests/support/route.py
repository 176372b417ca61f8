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
  arc_graph(data, d)          the kept segments and the arcs, which of them
                              are pieces of the route
  arc_bridges_needed(g, k)    the bridging segments of a route with arcs
"""

import math
from collections import defaultdict
from typing import NamedTuple

from tests.support import arcs as arc_records
from tests.support import options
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


def joined_points():
    """(root, join): points joined into groups (a union of sets); root(p)
    names the group of p, join(a, b) puts the groups of a and b together."""
    parent = {}

    def root(p):
        parent.setdefault(p, p)
        while parent[p] != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    def join(a, b):
        parent[root(a)] = root(b)

    return root, join


def trails_needed(kept):
    """(trails, closed): the fewest trails that cover the segments, and
    how many of them are closed (a group of touching edges with no odd
    point)."""
    root, join = joined_points()

    degree = defaultdict(int)
    for run in edges(kept):
        a, b = kept[run[0]][2], kept[run[-1]][3]
        degree[a] += 1
        degree[b] += 1
        join(a, b)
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


# --------------------------------------------------------------- arcs
#
# An arc record with two ends (tests/support/arcs.py) is an edge between
# its ends, like a loose segment. Its ends are worked out here with
# Python's sine and cosine, so they meet with a tolerance: an arc's end
# meets the first end of the file (a segment's or another arc's) within
# 1e-9 x max(1, |x|, |y|) of it, or within the distance of /f where that
# is larger; segment ends meet one another as above. An arc that meets a
# segment, directly or through other arcs, is a piece of the route; the
# others stay records where they stand.


class End(NamedTuple):
    x: float
    y: float
    of_arc: bool
    node: object


class ArcPiece(NamedTuple):
    """An arc of the selection: its record (bytes, no line end), its Arc,
    its two ends (start, end) and their nodes; `piece` whether it meets a
    segment, directly or through other arcs."""
    line: bytes
    arc: object
    ends: tuple
    nodes: tuple
    piece: bool


class Graph(NamedTuple):
    """What a route of a selection with arcs works with: the kept
    segments (as route_input gives them, their ends as nodes), the arcs,
    the tolerance."""
    kept: list
    arcs: list
    tolerance: float

    def pieces(self):
        return [a for a in self.arcs if a.piece]

    def strays(self):
        return [a for a in self.arcs if not a.piece]


def _meet(anchor, x, y, of_arc, tolerance):
    """Whether an end meets an earlier end that stands for itself."""
    if not (anchor.of_arc or of_arc):
        if point(anchor.x, anchor.y, None) == point(x, y, None):
            return True
        return tolerance > 0 and math.hypot(anchor.x - x, anchor.y - y) <= tolerance
    reach = max(arc_records.reach(p, tolerance) for p, is_arc in
                (((anchor.x, anchor.y), anchor.of_arc), ((x, y), of_arc)) if is_arc)
    return math.hypot(anchor.x - x, anchor.y - y) <= reach


def arc_graph(data, tolerance=0.0):
    """The Graph of a selection. A segment end that meets an arc's end is
    written where it is, or with /f at the arc's end; an arc's end never
    moves."""
    # The ends that stand for themselves, on a grid of cells no smaller than
    # the farthest two ends can meet, so that an end looks at nine cells.
    read = exchange.read_records(data)
    largest = max([abs(v) for r in read if r.segment for v in r.segment if math.isfinite(v)]
                  + [abs(v) for r in read if r.kind == exchange.COPIED
                     for v in (arc_records.arc_of(r.line) or ())[:3]] + [1.0])
    cell = 2.0 * max(tolerance, arc_records.RELATIVE * largest * 4, 1e-9)
    grid = defaultdict(list)
    nodes = [0]

    def find(x, y, of_arc):
        if not (math.isfinite(x) and math.isfinite(y)):
            return None
        i, j = math.floor(x / cell), math.floor(y / cell)
        near = [a for di in (-1, 0, 1) for dj in (-1, 0, 1) for a in grid.get((i + di, j + dj), ())
                if _meet(a, x, y, of_arc, tolerance)]
        return min(near, key=lambda a: a.node[1]) if near else None

    def new(x, y, of_arc):
        nodes[0] += 1
        anchor = End(x, y, of_arc, ("node", nodes[0]))
        if math.isfinite(x) and math.isfinite(y):
            grid[(math.floor(x / cell), math.floor(y / cell))].append(anchor)
        return anchor

    kept, found = [], []
    for k, r in enumerate(read):
        if r.kind == exchange.COPIED:
            arc = arc_records.arc_of(r.line)
            if arc is None:
                continue
            ends = arc.ends()
            got = [find(x, y, True) or new(x, y, True) for x, y in ends]
            found.append((r.line.rstrip(b"\r\n"), arc, ends, (got[0].node, got[1].node)))
            continue
        if r.kind != exchange.SEGMENT:
            continue
        x1, y1, x2, y2 = r.segment
        a, b = find(x1, y1, False), find(x2, y2, False)
        if a is not None and a == b:
            continue
        if a is None and b is None and math.isfinite(x1 + y1 + x2 + y2):
            if (point(x1, y1, None) == point(x2, y2, None)
                    or (tolerance > 0 and math.hypot(x2 - x1, y2 - y1) <= tolerance)):
                continue
        # Without /f a segment end that meets an arc's end stays where it is.
        if a is None or (a.of_arc and tolerance == 0):
            a = a or new(x1, y1, False)
            sa = (x1, y1)
        else:
            sa = (a.x, a.y)
        if b is None or (b.of_arc and tolerance == 0):
            b = b or new(x2, y2, False)
            sb = (x2, y2)
        else:
            sb = (b.x, b.y)
        kept.append(((sa[0], sa[1], sb[0], sb[1]), r.block, a.node, b.node))
    # Which arcs meet a segment, directly or through other arcs.
    root, join = joined_points()

    for _, _, a, b in kept:
        join(a, b)
    for _, _, _, (a, b) in found:
        join(a, b)
    with_segments = {root(a) for _, _, a, _ in kept}
    pieces = [ArcPiece(line, arc, ends, nodes, root(nodes[0]) in with_segments)
              for line, arc, ends, nodes in found]
    return Graph(kept, pieces, tolerance)


def arc_trails_needed(graph):
    """(trails, closed, lone): trails_needed with the arc pieces as edges;
    lone counts the open trails that are one segment alone (a group of
    one edge that is a segment)."""
    root, join = joined_points()
    degree, size, arcs_in = defaultdict(int), defaultdict(int), defaultdict(int)

    ends = [(graph.kept[run[0]][2], graph.kept[run[-1]][3], False) for run in edges(graph.kept)]
    ends += [(a.nodes[0], a.nodes[1], True) for a in graph.pieces()]
    for a, b, is_arc in ends:
        degree[a] += 1
        degree[b] += 1
        join(a, b)
    for a, b, is_arc in ends:
        size[root(a)] += 1
        arcs_in[root(a)] += is_arc
    odd, groups = defaultdict(int), set()
    for p, d in degree.items():
        groups.add(root(p))
        odd[root(p)] += d % 2
    trails = sum(max(1, odd[g] // 2) for g in groups)
    closed = sum(1 for g in groups if odd[g] == 0)
    lone = sum(1 for g in groups if size[g] == 1 and not arcs_in[g] and odd[g])
    return trails, closed, lone


def arc_bridges_needed(graph, round_trip):
    """The bridging segments of a route of the segments and arc pieces."""
    if not graph.kept:
        return 0
    trails, closed, _ = arc_trails_needed(graph)
    if not round_trip:
        return trails - 1
    return 0 if trails == 1 and closed == 1 else trails


def _written_point(texts):
    return tuple(float(t) for t in texts)


def _same_written(p, q):
    return point(p[0], p[1], "p") == point(q[0], q[1], "q")


def arc_chain_problems(data, args, result):
    """What is wrong with a route's result (bytes) for a selection with
    arcs (bytes), run with the options `args` (/r or /j, with /k, /m1,
    /f), checked against arc_graph:

    - every kept segment written once, as read or turned (an end that
      meets an arc's end may stand at it instead, and with /f at any point
      within the distance), every arc piece's record once,
      byte for byte; the other records (stray arcs among them) in their
      order, none in the chain;
    - the chain connected through its arcs, each arc walked from the end
      where the record before it ended (as the issue's tolerance has it);
    - the bridging segments (every other segment record) as many as the
      route's formula wants with the arcs as edges, none between two ends
      that meet, none of zero length as written;
    - with /m1 no arc inside a block and no empty block; with /k each
      chain closed; an open route starting at its end nearer the start of
      the file's first segment."""
    d = options.tolerance(args)
    graph = arc_graph(data, d)
    closed = options.closes_chains(args)
    touching = options.touching_only(args)
    problems = []
    lines = result.split(b"\r\n")[:-1]
    if len(lines) < 5 or lines[-5] != b"#":
        return ["no closing record before the trailer"]
    body = lines[:-5]
    pieces = {}
    for a in graph.pieces():
        pieces[a.line] = pieces.get(a.line, 0) + 1
    arc_of_line = {a.line: a for a in graph.arcs}

    # The chain's items in order: segment records and arc pieces, with the
    # markers of /m1 between them.
    items, others, marks = [], [], []
    for k, line in enumerate(body):
        if line.startswith(b" "):
            items.append(("segment", line, k))
        elif line.startswith(b"ci") and pieces.get(line, 0) > 0:
            pieces[line] -= 1
            items.append(("arc", line, k))
        elif line in (b"pl", b"#"):
            marks.append((k, line))
        elif exchange.kind_of(line) == exchange.COPIED:
            others.append((k, line))
    if any(pieces.values()):
        problems.append("an arc piece is not written: %r"
                        % [line for line, n in pieces.items() if n][:2])
    first = items[0][2] if items else 0
    last = items[-1][2] if items else 0
    if any(first < k < last for k, _ in others):
        problems.append("a record that is not a piece stands inside the chain")
    want_others = []
    for r in exchange.read_records(data):
        line = r.line.rstrip(b"\r\n")
        if r.kind == exchange.REWRITTEN:
            want_others.append(b"hd")
        elif r.kind == exchange.COPIED and not (line in arc_of_line and arc_of_line[line].piece):
            want_others.append(line)
    if [line for _, line in others] != want_others:
        problems.append("the records that are not pieces are not all there in their order")

    # Segments: each kept one matched once, by its ends as written; the
    # rest are bridges. An end that meets an arc's end may be written at it
    # (as computed, to the last few bits, at 12 decimals); with /f it may
    # stand at any point within the distance.
    arc_ends = [e for a in graph.pieces() for e in a.ends]

    def at(e, p):
        return math.hypot(e[0] - p[0], e[1] - p[1]) <= \
            2e-12 + 1e-14 * max(1.0, abs(e[0]), abs(e[1]))

    def near(a, p):
        if _same_written(a, p):
            return True
        if d > 0 and math.hypot(a[0] - p[0], a[1] - p[1]) <= d * (1 + 1e-9):
            return True
        return any(arc_records.meets(e, a, d) and at(e, p) for e in arc_ends)

    def undirected(p, q):
        a, b = point(p[0], p[1], "p"), point(q[0], q[1], "q")
        return (a, b) if a <= b else (b, a)

    segments = [(_written_point(line.split()[:2]), _written_point(line.split()[2:4]))
                for kind, line, _ in items if kind == "segment"]
    # As written first; what is left (ends written at arcs' ends) by near.
    by_key = defaultdict(list)
    for s in graph.kept:
        by_key[undirected(s[0][:2], s[0][2:])].append(s[0])
    is_bridge = []
    for p, q in segments:
        same = by_key.get(undirected(p, q))
        is_bridge.append(not same)
        if same:
            same.pop()
    left = [s for ss in by_key.values() for s in ss]
    for k, (p, q) in enumerate(segments):
        if not is_bridge[k] or not left:
            continue
        for i, s in enumerate(left):
            a, b = (s[0], s[1]), (s[2], s[3])
            if (near(a, p) and near(b, q)) or (near(a, q) and near(b, p)):
                del left[i]
                is_bridge[k] = False
                break
    if left:
        problems.append("%d kept segments not written, the first %r" % (len(left), left[0]))

    # Each item as (start, end, is an arc); an arc takes the way round
    # that starts where the item before it ended, the first of a run the
    # way that leads on to the next item.
    raw = []
    seg = iter(segments)
    for kind, line, _ in items:
        raw.append((*next(seg), False) if kind == "segment" else (*arc_of_line[line].ends, True))

    def follows(before_end, before_is_arc, item):
        """The item turned to start at before_end, or None."""
        s, e, is_arc = item
        if is_arc:
            if arc_records.meets(s, before_end, d):
                return (s, e, True)
            if arc_records.meets(e, before_end, d):
                return (e, s, True)
            return None
        if before_is_arc:
            return item if arc_records.meets(before_end, s, d) else None
        return item if _same_written(before_end, s) else None

    oriented, runs = [], []
    for k, item in enumerate(raw):
        turned = follows(oriented[-1][1], oriented[-1][2], item) if oriented else None
        if turned is not None:
            oriented.append(turned)
            runs[-1].append(k)
            continue
        if item[2] and k + 1 < len(raw) and follows(item[1], True, raw[k + 1]) is None \
                and follows(item[0], True, raw[k + 1]) is not None:
            item = (item[1], item[0], True)
        oriented.append(item)
        runs.append([k])
    finite = all(math.isfinite(v) for p, q in segments for v in p + q)
    trails, closed_trails, lone = arc_trails_needed(graph)
    if touching:
        want = trails - closed_trails - lone if closed else 0
        if graph.kept and len(runs) != trails:
            problems.append("%d chains for %d trails" % (len(runs), trails))
    else:
        want = arc_bridges_needed(graph, closed)
        if len(runs) > 1:
            problems.append("the chain breaks at item %d (line %d)"
                            % (runs[1][0] + 1, items[runs[1][0]][2] + 1))
    if closed:
        for run in runs:
            start, end = oriented[run[0]], oriented[run[-1]]
            if len(run) > 1 and follows(end[1], end[2], start[:2] + (False,)) is None \
                    and not (start[2] and arc_records.meets(start[0], end[1], d)):
                problems.append("with /k a chain does not end where it began")
                break
    bridges = sum(is_bridge)
    if finite and bridges != want:
        problems.append("%d bridging segments, want %d" % (bridges, want))
    ends = [e for a in graph.pieces() for e in a.ends]
    for (p, q), bridge in zip(segments, is_bridge):
        if not bridge:
            continue
        if _same_written(p, q):
            problems.append("a bridging segment of zero length as written")
        elif any(arc_records.meets(e, p, d) and arc_records.meets(e, q, d) for e in ends):
            problems.append("a bridging segment between two ends that meet at an arc")

    # Polyline blocks of /m1: segments only, none empty, none around an arc
    # of the chain. (The records after the chain come before the closing
    # record, as ever: inside the last block.)
    piece_lines = {k for kind, _, k in items if kind == "arc"}
    if options.writes_marker_line(args) and items:
        inside = False
        for k, line in enumerate(body[:last + 1]):
            if line.startswith(b"ci") and k not in piece_lines:
                continue
            if line == b"pl":
                if inside:
                    problems.append("a block opened inside a block")
                inside = True
                if k + 1 < len(body) and body[k + 1] == b"#":
                    problems.append("an empty block")
            elif line == b"#":
                inside = False
            elif line.startswith(b"ci") and inside:
                problems.append("an arc inside a polyline block")
                break
            elif line.startswith(b" ") and not inside:
                problems.append("a segment of the chain outside a polyline block")
                break

    # The open route's start.
    if not touching and not closed and graph.kept and oriented and not runs[1:]:
        x0, y0 = graph.kept[0][0][0], graph.kept[0][0][1]
        ds = math.hypot(oriented[0][0][0] - x0, oriented[0][0][1] - y0)
        de = math.hypot(oriented[-1][1][0] - x0, oriented[-1][1][1] - y0)
        if de < ds - 1e-9 * max(1.0, abs(x0), abs(y0)):
            problems.append("the route starts at its end further from the first segment")
    return problems
