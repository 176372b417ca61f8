"""Records that run along one another in a picture, and the lane each is
drawn on, so that every one of them can be seen.

Records are given in pixels.  Two records run along one another where they
are nearly parallel and lie within a few pixels of each other over more
than a few pixels (runs_along).  The first of them keeps its place (lane
0); each later one is drawn beside the earlier ones it runs along, on the
first lane that none of them takes: 1, -1, 2, -2, ...

Comparing every record with every other would take a time that grows with
the square of their number.  A grid finds the records that can run along a
given one, by place and by direction.  Each record is entered in the cells
of points taken along it at most STEP pixels apart, its ends included, and
in the band of directions (modulo a half turn) that it runs in; a record is
compared only with the records entered in the cells of its own points and
the cells round them, in its own band and the bands beside it.  Nothing is
missed: where two records run along one another, a point of one lies
within TOLERANCE pixels of a point of the other; each of those points lies
within STEP / 2 of a point taken along its record, so the two points taken
lie less than TOLERANCE + STEP apart, which is less than a cell, and so in
the same cell or in cells that touch; and their directions differ by less
than ANGLE, which is less than a band, so they lie in the same band or in
bands that touch.
"""

import math
from collections import defaultdict

TOLERANCE = 4.0     # pixels between records that run along one another
LEAST = 6.0         # pixels over which they must do so
DEGREES = 8         # the most that their directions differ by
ANGLE = math.sin(math.radians(DEGREES))
STEP = 8.0          # pixels between the points taken along a record
CELL = 16.0         # the grid's cells: more than TOLERANCE + STEP
BANDS = 22          # bands of direction in a half turn: each more than DEGREES


def direction(p, q):
    """The unit direction from p to q and the length, (0, 0, 0) where they
    are one point."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy)
    return (dx / length, dy / length, length) if length else (0.0, 0.0, 0.0)


def runs_along(a, b, tolerance=TOLERANCE, least=LEAST, angle=ANGLE):
    """Pixel segments a and b (each a pair of points) lie on one another:
    nearly parallel, within `tolerance` pixels, over more than `least`
    pixels."""
    if direction(*a)[2] < direction(*b)[2]:
        a, b = b, a
    ux, uy, la = direction(*a)
    vx, vy, lb = direction(*b)
    if not la or not lb or abs(ux * vy - uy * vx) > angle:
        return False
    (ax, ay), _ = a

    def along(p):
        return (p[0] - ax) * ux + (p[1] - ay) * uy

    t1, t2 = along(b[0]), along(b[1])
    lo, hi = max(min(t1, t2), 0.0), min(max(t1, t2), la)
    if hi - lo <= least:
        return False
    for t in (lo, hi):
        # The point of b at that place along a, and its distance from a.
        s = (t - t1) / (t2 - t1) if t2 != t1 else 0.0
        px, py = b[0][0] + (b[1][0] - b[0][0]) * s, b[0][1] + (b[1][1] - b[0][1]) * s
        if abs((px - ax) * uy - (py - ay) * ux) > tolerance:
            return False
    return True


def cells(p, q):
    """The grid cells of the points taken along the pixel segment pq."""
    steps = max(1, math.ceil(direction(p, q)[2] / STEP))
    found = set()
    for i in range(steps + 1):
        t = i / steps
        found.add((math.floor((p[0] + (q[0] - p[0]) * t) / CELL),
                   math.floor((p[1] + (q[1] - p[1]) * t) / CELL)))
    return found


def band(p, q):
    """The band of directions of the pixel segment pq, 0 to BANDS - 1; a
    segment and its reverse share it."""
    turn = math.degrees(math.atan2(q[1] - p[1], q[0] - p[0])) % 180.0
    return int(turn * BANDS / 180.0) % BANDS


def lanes(items):
    """The lane of each record, by its index: items have .index, .bridge
    and the pixel ends .p and .q.  Segments get their lanes first, in the
    order of the file, so that a bridging segment is the one drawn beside;
    a record of zero length stays on its place."""
    lane = {}
    grid = defaultdict(list)
    for item in sorted(items, key=lambda item: (item.bridge, item.index)):
        if item.p == item.q:
            lane[item.index] = 0
            continue
        own = cells(item.p, item.q)
        way = band(item.p, item.q)
        near = {}
        for cx, cy in own:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    for db in (-1, 0, 1):
                        for other in grid.get((cx + dx, cy + dy, (way + db) % BANDS), ()):
                            near[other.index] = other
        taken = {lane[other.index] for other in near.values()
                 if runs_along((item.p, item.q), (other.p, other.q))}
        k = 0
        while k in taken:
            k = -k if k > 0 else 1 - k          # 0, 1, -1, 2, -2, ...
        lane[item.index] = k
        for cx, cy in own:
            grid[(cx, cy, way)].append(item)
    return lane
