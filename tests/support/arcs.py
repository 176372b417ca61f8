"""Arc records, worked out in Python on their own.

The host writes a circle as "ci x y r" and an arc or an elliptic arc as
"ci x y r a1 a2 f t": centre, radius, start and end angle in degrees,
flatness and the angle of the axis (degrees). The arc runs
counter-clockwise from a1 to a2; its point at angle a is the centre plus
the axis rotation of (r cos a, f r sin a). Five or six numbers leave
f = 1 and t = 0. A "ci" record is an arc with two ends when its numbers
read, are finite, r > 0, f > 0 and a2 - a1 is not a multiple of 360; any
other "ci" record (a circle, a full ellipse, numbers that do not read, a
line longer than one record piece) has no ends.

The ends computed here come from Python's own sine and cosine, not
segchain's, so they are compared with a tolerance: an arc's end meets an
end within 1e-9 x max(1, |x|, |y|) of it (x, y the arc end's), or within
the distance of /f where that is larger.

  arc_of(line)          the Arc of a record (bytes or text), or None
  Arc.ends()            its start and end point
  Arc.point_at(a)       its point at angle a (degrees)
  reach(p, tolerance)   how far an end may lie from the arc end p and meet it
  meets(p, q, tol)      whether the end q meets the arc end p
"""

import math
from typing import NamedTuple

from tests.support import records

RELATIVE = 1e-9


def cos_sin(degrees):
    """cos and sin of an angle in degrees, the angle reduced to 0-360
    first; exact at multiples of 90."""
    degrees = math.fmod(degrees, 360.0)
    quarter, rest = divmod(degrees, 90.0)
    if rest == 0.0:
        return ((1.0, 0.0), (0.0, 1.0), (-1.0, 0.0), (0.0, -1.0))[int(quarter) % 4]
    radians = math.radians(degrees)
    return math.cos(radians), math.sin(radians)


class Arc(NamedTuple):
    cx: float
    cy: float
    r: float
    a1: float
    a2: float
    f: float = 1.0
    t: float = 0.0

    def point_at(self, degrees):
        c, s = cos_sin(degrees)
        ct, st = cos_sin(self.t)
        u, v = self.r * c, self.f * self.r * s
        return (self.cx + ct * u - st * v, self.cy + st * u + ct * v)

    def ends(self):
        """The start (at a1) and the end (at a2)."""
        return self.point_at(self.a1), self.point_at(self.a2)

    def sweep(self):
        """Degrees from a1 to a2, counter-clockwise, in (0, 360)."""
        return (self.a2 - self.a1) % 360.0

    def points(self, step=5.0):
        """Points along the arc from its start to its end, at most `step`
        degrees apart: for drawing it."""
        sweep = self.sweep()
        n = max(2, math.ceil(sweep / step))
        return [self.point_at(self.a1 + sweep * i / n) for i in range(n + 1)]


def arc_text(cx, cy, r, a1, a2, f=None, t=None):
    """An arc record of number texts (or numbers)."""
    words = [cx, cy, r, a1, a2] + ([f] if f is not None else []) + ([t] if t is not None else [])
    return "ci " + " ".join(str(w) for w in words)


def arc_of(line):
    """The Arc of a "ci" record (bytes or text, its line end aside), or
    None where it has no ends."""
    if isinstance(line, str):
        line = line.encode("latin-1", "replace")
    line = line.rstrip(b"\r\n")
    if line[:2] != b"ci" or len(line) > records.PIECE:
        return None
    values = records.scan_numbers(line[2:], 7)
    if len(values) < 5:
        return None
    values += [1.0, 0.0][len(values) - 5:]
    arc = Arc(*values)
    if not all(math.isfinite(v) for v in arc) or arc.r <= 0 or arc.f <= 0:
        return None
    if math.fmod(arc.a2 - arc.a1, 360.0) == 0.0:
        return None
    return arc


def reach(p, tolerance=0.0):
    """How far an end may lie from the arc end p and meet it."""
    return max(RELATIVE * max(1.0, abs(p[0]), abs(p[1])), tolerance)


def near(p, q):
    """Whether two points meet as an arc's end and an end that meets it
    (either of them the arc's end): for telling a chain's records from the
    segments they were read as, where an end was written at an arc's end."""
    return meets(p, q) or meets(q, p)


def meets(p, q, tolerance=0.0):
    """Whether the end q meets the arc end p (a little slack for the
    arc end computed here and by segchain, a few units in the last place
    apart, and for q written with 12 decimals)."""
    return math.hypot(p[0] - q[0], p[1] - q[1]) <= reach(p, tolerance) * (1 + 1e-6) + 1e-12


class Item(NamedTuple):
    """A record of a chain as written: a segment record or an arc record
    standing in the chain, with its start and end in the chain's way."""
    record: object       # records.Record
    start: tuple
    end: tuple
    arc: object          # the Arc, None for a segment record


def _item_meets(item, p):
    """Whether the point p meets the item's end: as written for a segment
    (twelve decimals), within the arcs' tolerance at an arc."""
    if item.arc is not None:
        return meets(item.end, p)
    return all("%.12f" % a == "%.12f" % b for a, b in zip(item.end, p))


def chain_items(file_records):
    """The records of a result that make up its chains, in order: every
    segment record with finite ends, and the arc records that stand among
    them (at most "pl" and "#" lines between) as pieces of a chain, each
    turned to the way the chain walks it: an arc that leads from the end
    of the item before it to the start of the one after, or starts or ends
    a chain there. An arc that the items on both sides touch at the same
    end (one copied into a chain in the order of the file, a bridging
    segment leaving where the segment before it ended) stands in no chain,
    nor does one that touches neither."""
    slots = []      # Item, an (record, Arc) not placed yet, or None between chains
    for r in file_records:
        if r.kind in (records.SEGMENT, records.ZERO):
            if all(math.isfinite(v) for v in r.segment):
                slots.append(Item(r, r.segment[:2], r.segment[2:], None))
            else:
                slots.append(None)
        elif r.kind == records.COPIED and r.code == "ci" and arc_of(r.line) is not None:
            slots.append((r, arc_of(r.line)))
        elif r.code not in ("pl", "#"):
            slots.append(None)
    placed = [s if isinstance(s, Item) else None for s in slots]

    def starts_after(i):
        """The points at which what follows slot i may start."""
        if i + 1 >= len(slots) or slots[i + 1] is None:
            return []
        if placed[i + 1] is not None:
            return [placed[i + 1].start]
        return list(slots[i + 1][1].ends())

    changed = True
    while changed:
        changed = False
        for i, s in enumerate(slots):
            if not isinstance(s, tuple) or placed[i] is not None:
                continue
            r, arc = s
            a, b = arc.ends()
            before = placed[i - 1] if i > 0 else None
            pa, pb = (before is not None and _item_meets(before, a),
                      before is not None and _item_meets(before, b))
            after = starts_after(i)
            na, nb = any(meets(a, p) for p in after), any(meets(b, p) for p in after)
            way = None
            if pa and nb and not (pb and na):
                way = (a, b)
            elif pb and na and not (pa and nb):
                way = (b, a)
            elif (pa or pb) and not (na or nb):
                way = (a, b) if pa else (b, a)       # a chain ends with the arc
            elif not (pa or pb) and (na != nb):
                way = (a, b) if nb else (b, a)       # a chain starts with the arc
            if way is not None:
                placed[i] = Item(r, way[0], way[1], arc)
                changed = True
    return [p for p in placed if p is not None]


def chains_of(items):
    """The items cut into chains where one does not start at the end of
    the one before."""
    chains = []
    for item in items:
        if chains and (_item_meets(chains[-1][-1], item.start)
                       or (item.arc is not None and meets(item.start, chains[-1][-1].end))):
            chains[-1].append(item)
        else:
            chains.append([item])
    return chains
