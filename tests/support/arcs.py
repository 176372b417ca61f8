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
        line = line.encode("latin-1")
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


def meets(p, q, tolerance=0.0):
    """Whether the end q meets the arc end p (a little slack for the
    arc end computed here and by segchain, a few units in the last place
    apart, and for q written with 12 decimals)."""
    return math.hypot(p[0] - q[0], p[1] - q[1]) <= reach(p, tolerance) * (1 + 1e-6) + 1e-12
