"""Pictures of exchange files as SVG, and a page that shows a selection
beside its result.  Python 3 standard library only; run it from the
repository's top folder as python3 -m tools.svg.

  tools.svg draw FILE [--input SELECTION] [-o OUT.svg] [--title TEXT]
      one picture of FILE.  With --input (the selection that FILE is
      segchain's result of) the bridging segments are told apart and the
      other records are listed by what became of them.

  tools.svg compare SELECTION RESULT --out-dir DIR
      selection.svg and result.svg on one scale, and index.html that shows
      them side by side.

  tools.svg screenshot PAGE PNG [--size WIDTH,HEIGHT]
      PAGE (an .html or .svg file) rendered to PNG by headless chromium.

What a picture shows.  Every segment record is drawn straight, between its
ends, in the screen colour of the line colour current at it (the last "lc"
record before it); the panel below the drawing names the layer, colour and
line type of each group with its count, and each of its samples is drawn
as the records it stands for.  An arrowhead gives a record's direction and
a number its place among the segment records of the file.  A bridging
segment is an ordinary line of the result, in its colour, on an orange
band, with its number in a ringed badge at its middle.  A record that runs
along one drawn before it (a repeated segment, a bridge that goes back over
another) is drawn beside it, parallel to its true place and a lane away,
with short straight jogs to its true ends, so that each can be seen.  A
segment record of zero length is a diamond.  Circles ("ci" records) are
drawn as circles; arcs ("ci" records with two ends, tests/support/arcs.py)
as arcs, with an arrowhead at their middle: in a selection their own way
(counter-clockwise from the start angle), in a result where they stand in
the chain the way the chain walks them, in the colour the chain takes.
Texts ("tx" and "ch" records) as a cross at their
place with their words beside it.  The chain's start (a green dot) and end
(a red square) are marked.  The panel also lists the records that are not
segments, by kind and count: for a selection, what segchain does with them;
for a result, those that passed through unchanged, those segchain wrote,
and those that are gone.  The y axis points up, as in the drawing.

Every picture is PICTURE_W pixels wide and at most MAX_H high, whatever
the file (the panel says how many of its lines it leaves out), so that two
of them side by side fit a window of 1200 x 900.

Each segment record is exactly one element of class "segment" or
"bridge": a <line> between its ends, or a <polyline> from its start to its
end where it is drawn beside another record.  Arrowheads, bands, markers,
the scale bar and the panel are paths, circles, rectangles and text, never
lines or polylines.  Segment records with infinite or undefined
coordinates cannot be placed and are left out (the picture's title says
how many).
"""

import argparse
import html
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter
from xml.sax.saxutils import escape

from tests.support import arcs, records
from tools import cli
from tools.lanes import direction, lanes

NAME = "tools.svg"

# Screen colours for the line colours 1 to 9; other numbers take these in
# turn (the panel names the number).
LINE_COLOURS = {1: "#0072b2", 2: "#222222", 3: "#009e73", 4: "#8c564b", 5: "#c2308a",
                6: "#3a9ad9", 7: "#7a7a7a", 8: "#6a3d9a", 9: "#b07d00"}
BRIDGE_MARK = "#ff8c1a"    # the band under a bridging segment, the ring of its badge
START_COLOUR = "#1e8c3a"
END_COLOUR = "#d62728"
TEXT_COLOUR = "#222222"
NOTE_COLOUR = "#555555"

PICTURE_W = 552     # every picture's width: two side by side fit 1200 pixels
MAX_H = 760         # and its most height: with the page round them, 900
MARGIN = 24         # round the drawing
DRAW_W = PICTURE_W - 2 * MARGIN     # the largest drawing, pixels
DRAW_H = 300
HEADER = 52         # the title and the line below it, above the drawing
SCALE_H = 30        # the scale bar below the drawing
COLUMN_GAP = 14     # between the panel's two columns
KEY_COLUMN = 270    # the panel's first column: the samples
FONT = 13           # every label, number and line of the panel
HEADING_FONT = 14
TITLE_FONT = 16
CHAR_W = 0.6        # a character's width, in font sizes, for laying out text
ROW = FONT + 5      # a line of the panel
SAMPLE_W = 26       # a sample in the panel, and the room it takes
LABEL_X = 34

LANE = 16           # pixels between a record and one drawn beside it
JOG = 16            # how far along it a record drawn beside another leaves its end
BAND_W = 8          # width of the band under a bridging segment
BADGE_R = 11        # radius of a bridging segment's badge
NUMBER_OFFSET = 12  # a segment's number from its middle
ZERO_R = 7          # half the diagonal of a zero-length record's diamond
MARK_R = 5          # half the arms of a text's cross
TEXT_MOST = 24      # characters of a text shown in the drawing


def line_colour(colour):
    """The screen colour of a line colour number."""
    return LINE_COLOURS[(colour - 1) % len(LINE_COLOURS) + 1]


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def xml_text(content):
    """Text for an SVG element: escaped, and every character that XML
    cannot hold (control characters) written as \\xNN."""
    shown = re.sub(r"[\x00-\x1f\x7f\ufffe\uffff\ud800-\udfff]",
                   lambda m: "\\x%02x" % ord(m.group(0)) if ord(m.group(0)) < 256
                   else "\\u%04x" % ord(m.group(0)), content)
    return escape(shown)


def text_width(text, size=FONT):
    return CHAR_W * size * len(text)


def shown_name(name):
    """A file name as the user has it.  A name given on a command line comes
    as the system's bytes; where they are not the system's encoding (a name
    that the host's code page 932 wrote), they are read as code page 932."""
    try:
        name.encode("utf-8")
        return name
    except UnicodeEncodeError:
        return os.fsencode(name).decode("cp932", "backslashreplace")


def cut(content, most):
    """content, cut to `most` characters with an ellipsis where it is
    longer."""
    return content if len(content) <= most else content[:most - 1] + "\u2026"


def cut_start(content, most):
    """content, cut to its last `most` characters, an ellipsis first."""
    return content if len(content) <= most else "\u2026" + content[-(most - 1):]


class Box:
    """Drawing-unit extent, and scale, shared by the pictures of one
    comparison: the ends of the segments and the extents of the circles
    and texts.  Every finite point of them maps into the drawing area: the
    extent is taken in halves, which do not overflow where the coordinates
    span more than the largest number."""

    def __init__(self, segments, points=()):
        ends = [(s[0], s[1]) for s in segments] + [(s[2], s[3]) for s in segments] + list(points)
        xs = [x for x, _ in ends if math.isfinite(x)]
        ys = [y for _, y in ends if math.isfinite(y)]
        if not xs or not ys:
            xs, ys = [0.0, 1.0], [0.0, 1.0]
        self.x0, self.x1 = min(xs), max(xs)
        self.y0, self.y1 = min(ys), max(ys)
        half_w, half_h = self.x1 / 2 - self.x0 / 2, self.y1 / 2 - self.y0 / 2
        scales = [k for k in ((DRAW_W / 2 / half_w) if half_w else 0.0,
                              (DRAW_H / 2 / half_h) if half_h else 0.0) if k and math.isfinite(k)]
        # One point, or an extent too small to scale: a drawing unit is the
        # drawing's width, and the points lie on one another.
        self.k = min(scales) if scales else float(DRAW_W)
        w, h = half_w * (2 * self.k), half_h * (2 * self.k)
        # The drawing stands in the middle of the picture's width, and of
        # the drawing area's height where it is a single point.
        self.left = MARGIN + (DRAW_W - w) / 2
        self.top = HEADER + MARGIN + (DRAW_H / 2 if not scales else 0.0)
        self.bottom = HEADER + (h if scales else DRAW_H) + 2 * MARGIN    # where the drawing ends

    def point(self, x, y):
        return ((x / 2 - self.x0 / 2) * (2 * self.k) + self.left,
                (self.y1 / 2 - y / 2) * (2 * self.k) + self.top)


def nice_length(limit):
    """The largest of 1, 2, 5 times a power of ten not above limit."""
    if limit <= 0:
        return 1.0
    limit = min(limit, sys.float_info.max)
    power = 10.0 ** math.floor(math.log10(limit))
    for step in (5, 2, 1):
        if step * power <= limit:
            return step * power
    return power


def label_length(length, unit):
    text = "%.10g" % length
    return "%s %s" % (text, unit) if unit else text


# --------------------------------------------------------------- geometry

def canonical_normal(p, q):
    """A normal of the line pq that does not depend on its direction."""
    ux, uy, _ = direction(p, q)
    if ux < 0 or (ux == 0 and uy < 0):
        ux, uy = -ux, -uy
    return -uy, ux


class Drawn:
    """One segment record as drawn: pixel ends, colour, lane, the points of
    its line."""

    def __init__(self, index, record, box, bridge):
        self.index = index
        self.record = record
        self.bridge = bridge
        self.p = box.point(record.segment[0], record.segment[1])
        self.q = box.point(record.segment[2], record.segment[3])
        self.colour = line_colour(record.attributes.colour)
        self.lane = 0

    def points(self):
        """Its true ends, and where it is drawn beside another record (its
        lane is not 0) the two points between: it leaves its start towards
        the lane, runs along it parallel to its true place, and comes back
        to its end, each part straight."""
        if not self.lane:
            return [self.p, self.q]
        ux, uy, length = direction(self.p, self.q)
        nx, ny = canonical_normal(self.p, self.q)
        off, jog = self.lane * LANE, min(JOG, length / 4)
        return [self.p,
                (self.p[0] + ux * jog + nx * off, self.p[1] + uy * jog + ny * off),
                (self.q[0] - ux * jog + nx * off, self.q[1] - uy * jog + ny * off),
                self.q]

    def path(self):
        """Path data from its start to its end, straight parts only."""
        return "M" + "L".join("%s %s" % (fmt(x), fmt(y)) for x, y in self.points())

    def length(self):
        return direction(self.p, self.q)[2]

    def point_at(self, t):
        """The point at t (0 to 1) along the part that runs in its
        direction: its whole line, or the part on its lane."""
        points = self.points()
        a, b = points[0], points[-1]
        if len(points) == 4:
            a, b = points[1], points[2]
        return a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t

    def middle(self):
        return self.point_at(0.5)

    def way(self):
        """The unit direction in which it runs."""
        return direction(self.p, self.q)[:2]

    def side(self):
        """The unit normal on which its number stands."""
        if self.lane:
            nx, ny = canonical_normal(self.p, self.q)
            return (nx, ny) if self.lane > 0 else (-nx, -ny)
        ux, uy = self.way()
        return -uy, ux


class Circle:
    """A circle record, as drawn: pixel centre and radius."""
    kind = "circle"

    def __init__(self, record, box, centre, radius):
        self.record = record
        self.centre = box.point(*centre)
        self.radius = max(radius * box.k, 1.0)
        self.colour = line_colour(record.attributes.colour)
        self.values = centre + (radius,)


class Label:
    """A text record, as drawn: its pixel place and its words."""
    kind = "text"

    def __init__(self, record, box, place, words):
        self.record = record
        self.at = box.point(*place)
        self.words = words
        self.colour = line_colour(record.attributes.colour)
        self.values = place


def circle_of(record):
    """(centre, radius) of a "ci" record: its first three numbers, a
    finite centre and a finite radius above 0; None otherwise, and for an
    arc with two ends (arc_of)."""
    if arcs.arc_of(record.line) is not None:
        return None
    numbers = records.scan_numbers(records.pieces_of(record.line)[0][2:], 3)
    if len(numbers) == 3 and all(math.isfinite(v) for v in numbers) and numbers[2] > 0:
        return (numbers[0], numbers[1]), numbers[2]
    return None


def label_of(record):
    """(place, words) of a text record: its first two numbers, and the
    words in quotes after them (or all that follows, where there are no
    quotes), read in code page 932 as the host writes them; None where it
    has no finite place."""
    first = records.pieces_of(record.line)[0]
    numbers = records.scan_numbers(first[2:], 2)
    if len(numbers) != 2 or not all(math.isfinite(v) for v in numbers):
        return None
    body = first.rstrip(b"\r\n")
    quote = body.find(b'"')
    words = body[quote + 1:].rstrip(b'"') if quote >= 0 else b" ".join(body.split()[3:])
    return (numbers[0], numbers[1]), words.decode("cp932", "backslashreplace")


class ArcMark:
    """An arc record, as drawn: its points in pixels from where it is
    walked from to where it is walked to, whether it stands in the chain."""
    kind = "arc"

    def __init__(self, record, box, arc, start_first=True, in_chain=False):
        self.record = record
        self.arc = arc
        self.forward = start_first
        self.in_chain = in_chain
        self.colour = line_colour(record.attributes.colour)
        self.box = box
        self.values = arc

    def pixel(self, degrees):
        return self.box.point(*self.arc.point_at(degrees))

    def ends(self):
        """The pixel points where it is walked from and to."""
        a, b = self.pixel(self.arc.a1), self.pixel(self.arc.a1 + self.arc.sweep())
        return (a, b) if self.forward else (b, a)

    def path(self):
        """Path data: two elliptic arcs of the path language, each of half
        the sweep (less than 180 degrees, so the small one), turning the
        way it is walked; y points down on the screen, so counter-clockwise
        in the drawing is the negative way."""
        arc, k = self.arc, self.box.k
        rx, ry = max(arc.r * k, 0.5), max(arc.f * arc.r * k, 0.5)
        angles = [arc.a1, arc.a1 + arc.sweep() / 2, arc.a1 + arc.sweep()]
        if not self.forward:
            angles.reverse()
        points = [self.pixel(a) for a in angles]
        flag = 0 if self.forward else 1
        out = "M%s %s" % (fmt(points[0][0]), fmt(points[0][1]))
        for x, y in points[1:]:
            out += "A%s %s %s 0 %d %s %s" % (fmt(rx), fmt(ry), fmt(-arc.t % 360), flag,
                                            fmt(x), fmt(y))
        return out

    def middle_and_way(self):
        """The pixel point at its middle and the unit direction in which it
        runs there."""
        arc = self.arc
        middle = arc.a1 + arc.sweep() / 2
        c, s = arcs.cos_sin(middle)
        ct, st = arcs.cos_sin(arc.t)
        du, dv = -arc.r * s, arc.f * arc.r * c
        dx, dy = ct * du - st * dv, st * du + ct * dv
        if not self.forward:
            dx, dy = -dx, -dy
        length = math.hypot(dx, dy) or 1.0
        return self.pixel(middle), (dx / length, -dy / length)


def arc_read(record):
    return arcs.arc_of(record.line)


# The records drawn besides the segments, by code: how each is read.
DRAWABLE = {"ci": circle_of, "tx": label_of, "ch": label_of}


def drawable_extents(file_records):
    """The points that the drawable records other than segments reach: a
    circle's box, a text's place."""
    points = []
    for record in file_records:
        arc = arc_read(record) if record.kind == records.COPIED and record.code == "ci" else None
        if arc is not None:
            points += arc.points(15.0)
            continue
        read = DRAWABLE.get(record.code) if record.kind == records.COPIED else None
        found = read(record) if read else None
        if found is None:
            continue
        if read is circle_of:
            (x, y), r = found
            points += [(x - r, y - r), (x + r, y + r)]
        else:
            points.append(found[0])
    return points


def drawables(file_records, box, chain=None):
    """The circles, arcs and texts of a file, as drawn. chain: the result's
    chain items (arcs.chain_items), which tell the arcs that stand in the
    chain and the way it walks them."""
    walked = {id(item.record): item for item in chain or () if item.arc is not None}
    out = []
    for record in file_records:
        arc = arc_read(record) if record.kind == records.COPIED and record.code == "ci" else None
        if arc is not None:
            item = walked.get(id(record))
            forward = item is None or arcs.meets(arc.ends()[0], item.start)
            out.append(ArcMark(record, box, arc, forward, item is not None))
            continue
        read = DRAWABLE.get(record.code) if record.kind == records.COPIED else None
        found = read(record) if read else None
        if found is None:
            continue
        out.append(Circle(record, box, *found) if read is circle_of else Label(record, box, *found))
    return out


def arrowhead(centre, way, size=10.0):
    """A filled triangle centred at `centre`, pointing the unit direction
    `way`."""
    ux, uy = way
    if not ux and not uy:
        return None
    tx, ty = centre[0] + ux * size / 2, centre[1] + uy * size / 2
    bx, by = tx - ux * size, ty - uy * size
    half = size * 0.5
    return "M%s %sL%s %sL%s %sZ" % (fmt(tx), fmt(ty), fmt(bx - uy * half), fmt(by + ux * half),
                                    fmt(bx + uy * half), fmt(by - ux * half))


def diamond(x, y, r=ZERO_R):
    """Path data of the mark of a zero-length record at (x, y)."""
    return "M%s %sL%s %sL%s %sL%s %sZ" % (fmt(x), fmt(y - r), fmt(x + r), fmt(y),
                                          fmt(x), fmt(y + r), fmt(x - r), fmt(y))


def cross(x, y, r=MARK_R):
    """Path data of the mark of a text's place."""
    return "M%s %sh%sM%s %sv%s" % (fmt(x - r), fmt(y), fmt(2 * r), fmt(x), fmt(y - r), fmt(2 * r))


# How each kind of mark is drawn, in the drawing and in the panel alike.
def zero_mark(x, y, colour, cls="zero", title=""):
    return ('<path class="%s" d="%s" fill="white" stroke="%s" stroke-width="2">%s</path>'
            % (cls, diamond(x, y), colour, title))


def circle_mark(x, y, r, colour, cls="circle", title=""):
    return ('<circle class="%s" cx="%s" cy="%s" r="%s" fill="none" stroke="%s" '
            'stroke-width="1.5">%s</circle>' % (cls, fmt(x), fmt(y), fmt(r), colour, title))


def text_mark(x, y, colour, cls="text-mark", title=""):
    return ('<path class="%s" d="%s" stroke="%s" stroke-width="1.5">%s</path>'
            % (cls, cross(x, y), colour, title))


def band(path_data, cls="band"):
    return ('<path class="%s" d="%s" stroke="%s" stroke-width="%d" stroke-opacity="0.55" '
            'stroke-linecap="round" stroke-linejoin="round" fill="none"/>'
            % (cls, path_data, BRIDGE_MARK, BAND_W))


def title_of(content):
    return "<title>%s</title>" % xml_text(content)


def text(x, y, content, size=FONT, cls=None, anchor="start", bold=False, fill=TEXT_COLOUR,
         halo=False):
    attrs = ['x="%s"' % fmt(x), 'y="%s"' % fmt(y), 'font-size="%d"' % size, 'fill="%s"' % fill]
    if cls:
        attrs.insert(0, 'class="%s"' % cls)
    if anchor != "start":
        attrs.append('text-anchor="%s"' % anchor)
    if bold:
        attrs.append('font-weight="bold"')
    if halo:
        attrs.append('stroke="white" stroke-width="3.5" paint-order="stroke" '
                     'stroke-linejoin="round"')
    return "<text %s>%s</text>" % (" ".join(attrs), xml_text(content))


def place_label(point, prefer, label, bounds, size=FONT):
    """Where a label beside a point goes: in the direction `prefer` (a unit
    vector) if it fits within bounds (x0, y0, x1, y1), else in the first
    direction round from it that fits.  Gives x, y and the text anchor."""
    width, height = text_width(label, size), size
    x0, y0, x1, y1 = bounds
    base = math.atan2(prefer[1], prefer[0])
    for turn in (0, 45, -45, 90, -90, 135, -135, 180):
        a = base + math.radians(turn)
        vx, vy = math.cos(a), math.sin(a)
        cx, cy = point[0] + vx * 16, point[1] + vy * 16
        anchor = "start" if vx > 0.35 else ("end" if vx < -0.35 else "middle")
        left = {"start": cx, "end": cx - width, "middle": cx - width / 2}[anchor]
        baseline = cy + height * 0.35 + vy * height * 0.4
        if x0 <= left and left + width <= x1 and y0 <= baseline - height and baseline <= y1:
            return cx, baseline, anchor
    return point[0] + 16, point[1] + height * 0.35, "start"


# --------------------------------------------------------------- the panel

def counts_text(counter):
    return " \u00b7 ".join("%s %d" % ("#" if code == "#" else code, n)
                           for code, n in counter.items())


def by_kind(file_records, kinds):
    """The records of those kinds, by code and count, in order of first
    appearance."""
    return Counter(r.code for r in file_records if r.kind in kinds)


def record_texts(file_records, most=14):
    """The records as text (code page 932, as the host writes them), each
    cut to `most` characters."""
    return " ".join(r.line.decode("cp932", "backslashreplace").strip()[:most]
                    for r in file_records)


def written_by_segchain(result_records):
    """The records that segchain writes of its own: (where, texts)."""
    segments = [i for i, r in enumerate(result_records)
                if r.kind in (records.SEGMENT, records.ZERO)]
    first = segments[0] if segments else len(result_records)
    # Ahead of the chain: the last ly, lc and lt records before its first
    # segment record (in the order of the file, records between the first
    # two segments stand after them), and the marker line.
    codes = [r.code for r in result_records[:first]]
    start = next((i for i in range(len(codes) - 3, -1, -1)
                  if codes[i:i + 3] == ["ly", "lc", "lt"]), first)
    ahead = [r for r in result_records[start:first]
             if (r.kind == records.ABSORBED and r.code in ("ly", "lc", "lt")) or r.code == "pl"]
    ahead_at = {id(r) for r in ahead[:3]} if start < first else set()
    closing = next((i for i, r in enumerate(result_records) if r.code == "#"), None)
    end = closing if closing is not None else len(result_records)
    # Joined by route, the attribute records that bring back those of the
    # records that are not chained stand before them.
    before_others = Counter(r.code for r in result_records[:end]
                            if r.kind == records.ABSORBED and id(r) not in ahead_at)
    out = []
    if ahead:
        out.append(("written ahead of the chain", record_texts(ahead)))
    if before_others:
        out.append(("before other records (%d)" % sum(before_others.values()),
                    counts_text(before_others)))
    if closing is not None:
        out.append(("written at the end", record_texts(result_records[closing:])))
    return out


def panel_groups(role, file_records, selection_records):
    """The panel's list of the records that are not segments: (heading,
    [(label, text)])."""
    if role == "selection":
        groups = [
            ("copied unchanged", by_kind(file_records, (records.COPIED,))),
            ("rewritten as hd", by_kind(file_records, (records.REWRITTEN,))),
            ("absorbed", by_kind(file_records, (records.ABSORBED,))),
            ("dropped", by_kind(file_records, (records.DROPPED,))),
        ]
        others = sum(1 for r in file_records if r.kind not in (records.SEGMENT, records.ZERO))
        return ("Other records: %d" % others,
                [("%s (%d)" % (label, sum(c.values())), counts_text(c))
                 for label, c in groups if c])
    if selection_records is None:
        c = Counter(r.code for r in file_records
                    if r.kind not in (records.SEGMENT, records.ZERO))
        return ("Other records: %d" % sum(c.values()), [("by kind", counts_text(c))] if c else [])
    items = []
    copied = by_kind(selection_records, (records.COPIED,))
    if copied:
        items.append(("passed through (%d)" % sum(copied.values()), counts_text(copied)))
    rewritten = by_kind(selection_records, (records.REWRITTEN,))
    if rewritten:
        items.append(("rewritten (%d)" % sum(rewritten.values()),
                      counts_text(rewritten) + ", now hd"))
    written = written_by_segchain(file_records)
    items += written
    # Joined by route, the selection's ly, lc and lt records live on in
    # those written before the other records; otherwise they are gone.
    rewritten_attributes = any(label.startswith("before other records") for label, _ in written)
    gone = by_kind(selection_records, (records.DROPPED,) if rewritten_attributes
                   else (records.ABSORBED, records.DROPPED))
    zero = sum(1 for r in selection_records if r.kind == records.ZERO)
    if zero:
        gone["zero-length segment"] = zero
    if gone:
        items.append(("gone (%d)" % sum(gone.values()), counts_text(gone)))
    return "Other records", items


def wrap(content, width, size=FONT):
    """Lines of at most `width` pixels, broken at blanks."""
    most = max(8, int(width / (CHAR_W * size)))
    lines, line = [], ""
    for word in content.split(" "):
        if line and len(line) + 1 + len(word) > most:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return lines


class Column:
    """One column of the panel, as rows: each row a height and what it
    draws at (x, y), y being its text's baseline."""

    def __init__(self, width):
        self.width = width
        self.rows = []

    def add(self, height, draw):
        self.rows.append((height, draw))

    def gap(self, height):
        self.add(height, lambda x, y: [])

    def heading(self, content, cls=None):
        self.add(HEADING_FONT + 9, lambda x, y: [text(x, y + HEADING_FONT, content, HEADING_FONT,
                                                      bold=True, cls=cls)])

    def lines(self, content, indent=0, fill=TEXT_COLOUR, cls=None):
        for line in wrap(content, self.width - indent):
            self.add(ROW, lambda x, y, line=line: [text(x + indent, y + FONT, line, cls=cls,
                                                        fill=fill)])

    def key(self, sample, label, count=None, cls="key"):
        """A row with a sample (drawn at the middle of its room), a label
        and a count at the column's end."""
        room = self.width - LABEL_X - (36 if count is not None else 0)
        lines = wrap(label, room)
        for i, line in enumerate(lines):
            def draw(x, y, i=i, line=line):
                out = [text(x + LABEL_X, y + FONT, line, cls=cls)]
                if i == 0:
                    out = sample(x + SAMPLE_W / 2, y + FONT - 4) + out
                    if count is not None:
                        out.append(text(x + self.width, y + FONT, str(count), anchor="end"))
                return out
            self.add(ROW, draw)

    def render(self, x, y, bottom):
        """The rows that fit above `bottom`, and where they end.  Where not
        all of them fit, the last line says how many are left out."""
        out, fits, used = [], 0, 0.0
        for height, _ in self.rows:
            if y + used + height > bottom:
                break
            used += height
            fits += 1
        if fits < len(self.rows):
            # Room for the line that tells what is left out.
            while fits and used + ROW > bottom - y:
                fits -= 1
                used -= self.rows[fits][0]
        for height, draw in self.rows[:fits]:
            out += draw(x, y)
            y += height
        left = len(self.rows) - fits
        if left:
            out.append(text(x, y + FONT, "\u2026 %d more line%s not shown"
                            % (left, "" if left == 1 else "s"), cls="more", fill=NOTE_COLOUR))
            y += ROW
        return out, y


def by_colour(items):
    """Counts of the items by their screen colour, in order of first
    appearance."""
    return Counter(item.colour for item in items)


def key_column(role, drawn, skipped, others, selection_records, ends):
    """The panel's first column: a sample of every kind of mark drawn, each
    drawn as the marks it stands for, with what it stands for."""
    column = Column(KEY_COLUMN)
    column.heading("Segment records: %d" % (len(drawn) + skipped))
    now = Counter(d.record.attributes for d in drawn)
    for attributes, n in now.items():
        colour = line_colour(attributes.colour)
        column.key(lambda x, y, c=colour: [
            '<path class="key segment" d="M%s %sh%d" stroke="%s"/>'
            % (fmt(x - SAMPLE_W / 2), fmt(y), SAMPLE_W, c)], attributes.text(), n)
    bridges = [d for d in drawn if d.bridge]
    for colour, n in by_colour(bridges).items():
        column.key(lambda x, y, c=colour: [
            band("M%s %sh%d" % (fmt(x - SAMPLE_W / 2), fmt(y), SAMPLE_W), "key band"),
            '<path class="key bridge" d="M%s %sh%d" stroke="%s"/>'
            % (fmt(x - SAMPLE_W / 2), fmt(y), SAMPLE_W, c)], "of them bridging segments", n)
    if role == "result" and selection_records is not None:
        # The attributes that the selection's segments carried and the
        # result's do not: the segments moved from them.  No sample: none
        # of the drawing is in those colours.
        before = Counter(r.attributes for r in selection_records
                         if r.kind == records.SEGMENT and r.attributes not in now)
        for attributes, n in before.items():
            column.lines("%d of them came from %s" % (n, attributes.text()), indent=LABEL_X,
                         cls="key before")
    zero = [d for d in drawn if d.p == d.q]
    for colour, n in by_colour(zero).items():
        column.key(lambda x, y, c=colour: [zero_mark(x, y, c, "key zero")],
                   "of zero length%s" % (", dropped" if role == "selection" else ""), n)
    circles = [o for o in others if o.kind == "circle"]
    for colour, n in by_colour(circles).items():
        column.key(lambda x, y, c=colour: [circle_mark(x, y, 6, c, "key circle")],
                   "circles (ci)", n)
    for in_chain, label in ((False, "arcs (ci)"), (True, "arcs in the chain")):
        shown = [o for o in others if o.kind == "arc" and o.in_chain == in_chain]
        for colour, n in by_colour(shown).items():
            column.key(lambda x, y, c=colour, cls="key arc piece" if in_chain else "key arc": [
                '<path class="%s" d="M%s %sA%s %s 0 0 0 %s %s" stroke="%s" stroke-width="2.5" '
                'fill="none"/>' % (cls, fmt(x + SAMPLE_W / 2), fmt(y + 5), fmt(SAMPLE_W / 2),
                                   fmt(SAMPLE_W / 2), fmt(x - SAMPLE_W / 2), fmt(y + 5), c),
                '<path class="key head" d="%s" fill="%s"/>' % (arrowhead((x, y - 8), (-1, 0), 8.0),
                                                               c)], label, n)
    labels = [o for o in others if o.kind == "text"]
    for colour, n in by_colour(labels).items():
        column.key(lambda x, y, c=colour: [text_mark(x, y, c, "key text-mark")],
                   "texts, at their place", n)
    if ends and drawn:
        (first, _), (last, _) = ends
        column.key(lambda x, y: ['<circle class="key start" cx="%s" cy="%s" r="7" fill="%s" '
                                 'stroke="white" stroke-width="2"/>'
                                 % (fmt(x), fmt(y), START_COLOUR)], first)
        column.key(lambda x, y: ['<rect class="key end" x="%s" y="%s" width="12" height="12" '
                                 'fill="%s" stroke="white" stroke-width="2"/>'
                                 % (fmt(x - 6), fmt(y - 6), END_COLOUR)], last)
    column.lines("Arrowheads give the direction of each record, numbers its place among the "
                 "segment records.", fill=NOTE_COLOUR)
    return column


def others_column(role, file_records, selection_records):
    """The panel's second column: the records that are not segments."""
    column = Column(DRAW_W - KEY_COLUMN - COLUMN_GAP)
    heading, items = panel_groups(role, file_records, selection_records)
    column.heading(heading, cls="others")
    for label, content in items:
        column.lines(label, cls="others")
        column.lines(content, indent=12, fill=NOTE_COLOUR, cls="others")
        column.gap(5)
    return column


# --------------------------------------------------------------- a picture

def render(file_records, bridges, box, title, subtitle="", unit="mm", numbers=True, role="file",
           selection_records=None):
    """SVG text for the records (records.Record) of one file.  bridges:
    indices among its segment records of the bridging segments.  role:
    "selection", "result" or "file" (any exchange file)."""
    segment_list = [r for r in file_records if r.kind in (records.SEGMENT, records.ZERO)]
    finite = [all(math.isfinite(v) for v in r.segment) for r in segment_list]
    drawn = [Drawn(i, r, box, i in bridges) for i, (r, ok) in enumerate(zip(segment_list, finite))
             if ok]
    skipped = len(segment_list) - len(drawn)
    lane = lanes(drawn)
    for d in drawn:
        d.lane = lane[d.index]
    chain = arcs.chain_items(file_records) if role == "result" else []
    others = drawables(file_records, box, chain)
    if skipped:
        subtitle = ("%s; " % subtitle if subtitle else "") + \
            "%d segment records with infinite or undefined coordinates not drawn" % skipped

    # The marks of the first and the last point: (words in the panel, label).
    ends = {"result": (("start of the chain", "start"), ("end of the chain", "end")),
            "file": (("first point", "first"), ("last point", "last"))}.get(role)
    if role == "result" and len(arcs.chains_of(chain)) > 1:
        ends = (("start of the first chain", "start"), ("end of the last chain", "end"))

    out = ['<?xml version="1.0" encoding="UTF-8"?>', None,
           '<title>%s</title>' % xml_text(title + (": " + subtitle if subtitle else "")),
           '<style>.segment,.bridge{stroke-width:2.5;stroke-linecap:round;'
           'stroke-linejoin:round;fill:none}</style>',
           '<rect width="100%" height="100%" fill="white"/>',
           text(MARGIN, 24, cut(title, int(DRAW_W / (CHAR_W * TITLE_FONT))), TITLE_FONT,
                bold=True, cls="title")]
    if subtitle:
        out.append(text(MARGIN, 43, cut(subtitle, int(DRAW_W / (CHAR_W * FONT))), cls="subtitle",
                        fill=NOTE_COLOUR))

    # Circles and texts first, then the bands under the bridging segments,
    # so that every segment lies on top.
    for o in others:
        where = "line %d, %s" % (o.record.number, o.record.attributes.text())
        if o.kind == "arc":
            a = o.arc
            out.append('<path class="%s" d="%s" stroke="%s" stroke-width="2.5" fill="none" '
                       'stroke-linecap="round">%s</path>' % (
                           "arc piece" if o.in_chain else "arc", o.path(), o.colour, title_of(
                               "arc (%s%s): centre %.12g, %.12g, radius %.12g, from %.12g to "
                               "%.12g degrees, flatness %.12g, axis at %.12g degrees" % (
                                   (where, ", in the chain" if o.in_chain else "")
                                   + tuple(a)))))
            middle, way = o.middle_and_way()
            head = arrowhead(middle, way, 10.0)
            if head:
                out.append('<path class="head arc-head" d="%s" fill="%s"/>' % (head, o.colour))
        elif o.kind == "circle":
            out.append(circle_mark(o.centre[0], o.centre[1], o.radius, o.colour, title=title_of(
                "circle (%s): centre %.12g, %.12g, radius %.12g" % ((where,) + o.values))))
        else:
            out.append(text_mark(o.at[0], o.at[1], o.colour, title=title_of(
                "text (%s) at %.12g, %.12g" % ((where,) + o.values))))
            out.append(text(o.at[0] + 7, o.at[1] - 6, cut(o.words, TEXT_MOST), cls="text",
                            fill=o.colour, halo=True))
    for d in drawn:
        if d.bridge:
            out.append(band(d.path()))
    for d in drawn:
        cls = "bridge" if d.bridge else "segment"
        x1, y1, x2, y2 = d.record.segment
        tip = "%s %d (line %d, %s): %.12g, %.12g to %.12g, %.12g" % (
            "bridging segment" if d.bridge else "segment record", d.index + 1, d.record.number,
            d.record.attributes.text(), x1, y1, x2, y2)
        if d.lane:
            out.append('<polyline class="%s" points="%s" stroke="%s">%s</polyline>'
                       % (cls, " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in d.points()),
                          d.colour, title_of(tip + "; drawn beside the record it runs along")))
        else:
            out.append('<line class="%s" x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s">%s</line>'
                       % (cls, fmt(d.p[0]), fmt(d.p[1]), fmt(d.q[0]), fmt(d.q[1]), d.colour,
                          title_of(tip)))
        if d.p == d.q:
            out.append(zero_mark(d.p[0], d.p[1], d.colour))
            continue
        # A bridging segment's arrowhead stands clear of the badge at its middle.
        at = 0.6
        run = direction(*d.points()[1:3])[2] if d.lane else d.length()
        if d.bridge and numbers:
            at = min(0.85, max(0.6, 0.5 + (BADGE_R + 14) / max(run, 1)))
        head = arrowhead(d.point_at(at), d.way(), min(10.0, d.length() * 0.45))
        if head:
            out.append('<path class="head" d="%s" fill="%s"/>' % (head, d.colour))

    bounds = (4, HEADER, PICTURE_W - 4, box.bottom + SCALE_H - 20)
    if drawn and ends:
        first, last = drawn[0], drawn[-1]
        start_at, end_at = first.p, last.q
        ux, uy = first.way()
        vx, vy = last.way()
        # A chain may start or end with an arc.
        if chain and chain[0].arc is not None:
            start_at = box.point(*chain[0].start)
            ux, uy = direction(start_at, box.point(*chain[0].arc.point_at(
                chain[0].arc.a1 + chain[0].arc.sweep() / 2)))[:2]
        if chain and chain[-1].arc is not None:
            end_at = box.point(*chain[-1].end)
            vx, vy = direction(box.point(*chain[-1].arc.point_at(
                chain[-1].arc.a1 + chain[-1].arc.sweep() / 2)), end_at)[:2]
        sx, sy, anchor = place_label(start_at, (-ux, -uy) if ux or uy else (-1, 0),
                                     ends[0][1], bounds)
        out.append('<circle class="start" cx="%s" cy="%s" r="7" fill="%s" stroke="white" '
                   'stroke-width="2"><title>%s</title></circle>'
                   % (fmt(start_at[0]), fmt(start_at[1]), START_COLOUR, ends[0][0]))
        out.append(text(sx, sy, ends[0][1], cls="start", anchor=anchor, bold=True,
                        fill=START_COLOUR, halo=True))
        ex, ey, anchor = place_label(end_at, (vx, vy) if vx or vy else (1, 0), ends[1][1],
                                     bounds)
        out.append('<rect class="end" x="%s" y="%s" width="12" height="12" fill="%s" '
                   'stroke="white" stroke-width="2"><title>%s</title></rect>'
                   % (fmt(end_at[0] - 6), fmt(end_at[1] - 6), END_COLOUR, ends[1][0]))
        out.append(text(ex, ey, ends[1][1], cls="end", anchor=anchor, bold=True, fill=END_COLOUR,
                        halo=True))

    if numbers:
        for d in drawn:
            mx, my = d.middle()
            if d.bridge:
                out.append('<circle class="badge" cx="%s" cy="%s" r="%d" fill="white" '
                           'stroke="%s" stroke-width="2.5"/>'
                           % (fmt(mx), fmt(my), BADGE_R, BRIDGE_MARK))
                out.append(text(mx, my + FONT * 0.36, str(d.index + 1), cls="number badge",
                                anchor="middle", bold=True))
            elif d.p == d.q:
                out.append(text(mx + 10, my - 9, str(d.index + 1), cls="number",
                                halo=True))
            else:
                nx, ny = d.side()
                out.append(text(mx + nx * NUMBER_OFFSET, my + ny * NUMBER_OFFSET + FONT * 0.36,
                                str(d.index + 1), cls="number", anchor="middle", halo=True))

    # Scale bar: a round length near a quarter of the drawing's width.
    length = nice_length(DRAW_W / 4 / box.k)
    bar = length * box.k
    bx, by = MARGIN, box.bottom + 10
    out.append('<path class="scale" d="M%s %sv-6M%s %sh%sv-6" stroke="%s" stroke-width="1.5" '
               'fill="none"/>' % (fmt(bx), fmt(by), fmt(bx), fmt(by), fmt(bar), TEXT_COLOUR))
    out.append(text(bx + bar + 8, by, label_length(length, unit), cls="scale"))

    # The panel, below the drawing, in two columns.
    top = box.bottom + SCALE_H
    out.append('<g class="panel">')
    bottom = top
    for x, column in ((MARGIN, key_column(role, drawn, skipped, others, selection_records, ends)),
                      (MARGIN + KEY_COLUMN + COLUMN_GAP,
                       others_column(role, file_records, selection_records))):
        parts, end = column.render(x, top, MAX_H - 8)
        out += parts
        bottom = max(bottom, end)
    out.append('</g>')
    out.append('</svg>')
    w, h = fmt(PICTURE_W), fmt(min(MAX_H, bottom + 8))
    out[1] = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s" '
              'font-family="DejaVu Sans, Verdana, Arial, sans-serif">' % (w, h, w, h))
    return "\n".join(out) + "\n"


def counts_line(role, file_records, bridges):
    """The line below a picture's title: its segment records and, for a
    result, the bridging ones."""
    n = sum(1 for r in file_records if r.kind in (records.SEGMENT, records.ZERO))
    line = "%d segment record%s" % (n, "" if n == 1 else "s")
    if role == "selection":
        return line + ", in input order"
    if role == "result":
        return line + ", in chain order, %d of them bridging" % len(bridges)
    return line


def picture(data, selection=None, title="", unit="mm", numbers=True, box=None, role=None,
            subtitle=None):
    """SVG text for exchange-file bytes.  With selection (bytes), the
    selection that data is the result of, the bridging segments are told
    apart and the other records listed by what became of them.  role:
    "selection" draws data as a selection; by default a result where a
    selection is given, else any exchange file.  subtitle: the line below
    the title, by default the count of segment records."""
    file_records = records.read_records(data)
    selection_records = None if selection is None else records.read_records(selection)
    if role is None:
        role = "file" if selection is None else "result"
    bridges = set()
    if selection is not None:
        found = records.bridges_of(selection, data, arcs.near)
        if found is None:
            title += " (not a chain of the selection: bridges not told apart)"
        else:
            bridges = found
    if subtitle is None:
        subtitle = counts_line(role, file_records, bridges)
    if box is None:
        box = Box([r.segment for r in file_records if r.segment is not None],
                  drawable_extents(file_records))
    return render(file_records, bridges, box, title, subtitle, unit, numbers, role,
                  selection_records)


PAGE = """<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>segchain: {name}</title>
<style>
body{{font-family:"DejaVu Sans",Verdana,Arial,sans-serif;margin:16px 20px;color:#222}}
h1{{font-size:20px;margin:0 0 6px}}
p{{font-size:14px;margin:0 0 10px;max-width:1150px}}
.pair{{display:flex;gap:20px;align-items:flex-start}}
figure{{margin:0;border:1px solid #ccc;padding:6px}}
figure img{{display:block}}
</style></head>
<body>
<h1>segchain: {heading}</h1>
<p>{intro}</p>
<div class="pair">
<figure><img src="selection.svg" width="{w1}" height="{h1}" alt="the selection"></figure>
<figure><img src="result.svg" width="{w2}" height="{h2}" alt="the result"></figure>
</div>
</body></html>
"""


def size_of(svg_text):
    """The width and height that an SVG text of ours declares."""
    head = svg_text.split("<svg", 1)[1].split(">", 1)[0]
    get = lambda name: float(head.split(' %s="' % name, 1)[1].split('"', 1)[0])
    return get("width"), get("height")


def intro_text(result_records, bridges=None):
    """The page's words on the result: one chain, or as many as it has
    (with no bridging segment where it has none)."""
    chains = len(arcs.chains_of(arcs.chain_items(result_records)))
    start = "Left, the selection as the host hands it over; right, what segchain gives back: "
    if chains > 1:
        gaps = ("no bridging segment" if bridges == 0 else
                "a bridging segment on an orange band across each gap")
        return start + (
            "%d chains, the first from the green dot, the last to the red square, each segment "
            "turned to continue from the one before, %s, every segment on the layer and in the "
            "colour of the first." % (chains, gaps))
    return start + (
        "one chain from the green dot to the red square, each segment turned to continue "
        "from the one before, a bridging segment on an orange band across each gap, every "
        "segment on the layer and in the colour of the first.")


def compare(selection_path, result_path, out_dir, unit="mm", numbers=True):
    """Writes selection.svg, result.svg and index.html into out_dir and
    returns their paths.  The page and the pictures are titled with the
    files' names as given."""
    with open(selection_path, "rb") as f:
        selection = f.read()
    with open(result_path, "rb") as f:
        result = f.read()
    both = [records.read_records(data) for data in (selection, result)]
    box = Box([r.segment for rs in both for r in rs if r.segment is not None],
              [p for rs in both for p in drawable_extents(rs)])
    names = shown_name(selection_path), shown_name(result_path)
    # The page's heading keeps to one line of the window.
    heading = cut_start(names[0], 80)
    most = int(DRAW_W / (CHAR_W * TITLE_FONT)) - len("Selection: ")
    os.makedirs(out_dir, exist_ok=True)
    paths, sizes = {}, {}
    for name, data, sel, title, role in (
            ("selection.svg", selection, None, "Selection: " + cut_start(names[0], most),
             "selection"),
            ("result.svg", result, selection, "Result: " + cut_start(names[1], most), "result")):
        drawing = picture(data, sel, title, unit, numbers, box, role)
        sizes[name] = size_of(drawing)
        path = os.path.join(out_dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(drawing)
        paths[name] = path
    found = records.bridges_of(selection, result, arcs.near)
    intro = intro_text(records.read_records(result), None if found is None else len(found))
    page = os.path.join(out_dir, "index.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(PAGE.format(
            name=html.escape(names[0]), heading=html.escape(heading), intro=html.escape(intro),
            w1=fmt(sizes["selection.svg"][0]), h1=fmt(sizes["selection.svg"][1]),
            w2=fmt(sizes["result.svg"][0]), h2=fmt(sizes["result.svg"][1])))
    paths["index.html"] = page
    return paths


# --------------------------------------------------------------- rendering

def find_chromium():
    """The chromium program: $CHROMIUM, /usr/bin/chromium, or chromium on
    the PATH; None where there is none."""
    for candidate in (os.environ.get("CHROMIUM"), "/usr/bin/chromium", shutil.which("chromium")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def headless(chromium, profile, width, height):
    """The command line of headless chromium with a new empty profile (a
    folder), in a window of width x height pixels at one pixel per pixel,
    without scroll bars; a page to open and what to do with it follow."""
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars",
               "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height)]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.insert(1, "--no-sandbox")       # chromium's sandbox refuses root
    return command


def screenshot(page, png, width, height, chromium=None, timeout=120):
    """Renders page (a file) to png with headless chromium, in a window of
    width x height pixels at one pixel per pixel, with a new empty profile.
    Raises ToolError when chromium is missing or writes no picture."""
    chromium = chromium or find_chromium()
    if not chromium:
        raise cli.ToolError("%s: chromium not found (bash scripts/setup.sh installs it)" % NAME)
    with tempfile.TemporaryDirectory(prefix="segchain-chromium-") as profile:
        command = headless(chromium, profile, width, height) + [
            "--screenshot=" + os.path.abspath(png), "file://" + os.path.abspath(page)]
        if os.path.exists(png):
            os.remove(png)
        try:
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout, check=False)
        except subprocess.TimeoutExpired:
            raise cli.ToolError("%s: chromium did not end within %d s" % (NAME, timeout))
    if not os.path.exists(png):
        raise cli.ToolError("%s: chromium wrote no picture %s" % (NAME, png))
    return png


# --------------------------------------------------------------- command line

def read(path, what):
    return cli.read_file(NAME, path, what)


def size_argument(value):
    try:
        width, height = (int(v) for v in value.split(","))
    except ValueError:
        raise cli.ToolError("%s: --size takes WIDTH,HEIGHT in pixels, not %r" % (NAME, value))
    return width, height


def main(argv=None):
    parser = cli.ArgumentParser(prog="python3 -m " + NAME, description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND",
                                parser_class=cli.ArgumentParser)
    draw = sub.add_parser("draw", help="picture of one exchange file")
    draw.add_argument("file", metavar="FILE", help="the exchange file to draw (required)")
    draw.add_argument("--input", metavar="SELECTION",
                      help="the selection that FILE is the result of")
    draw.add_argument("-o", "--output", metavar="OUT.svg",
                      help="SVG file to write (default: standard output)")
    draw.add_argument("--title", help="title shown above the drawing (default: FILE as given)")
    both = sub.add_parser("compare", help="pictures of a selection and its result, side by side")
    both.add_argument("selection", metavar="SELECTION", help="the selection (required)")
    both.add_argument("result", metavar="RESULT",
                      help="segchain's result of it (required)")
    needed = both.add_argument_group("required option")
    needed.add_argument("--out-dir", required=True, metavar="DIR",
                        help="folder to write selection.svg, result.svg and index.html into")
    for p in (draw, both):
        p.add_argument("--unit", default="mm", help="drawing unit for the scale (default mm)")
        p.add_argument("--no-numbers", action="store_true", help="leave out the record numbers")
    shot = sub.add_parser("screenshot", help="a page or picture rendered to PNG by chromium")
    shot.add_argument("page", metavar="PAGE", help="the .html or .svg file (required)")
    shot.add_argument("png", metavar="PNG", help="the PNG file to write (required)")
    shot.add_argument("--size", default="1200,900", metavar="WIDTH,HEIGHT",
                      help="window size in pixels (default 1200,900)")
    args = parser.parse_args(argv)

    if args.command == "draw":
        data = read(args.file, "the file")
        selection = read(args.input, "the selection") if args.input else None
        drawing = picture(data, selection, shown_name(args.title or args.file),
                          args.unit, not args.no_numbers)
        if args.output:
            try:
                with open(args.output, "w", encoding="utf-8") as f:
                    f.write(drawing)
            except OSError as error:
                raise cli.ToolError("%s: cannot write %s" % (NAME, cli.describe(error)))
        else:
            sys.stdout.write(drawing)
    elif args.command == "compare":
        read(args.selection, "the selection")
        read(args.result, "the result")
        paths = compare(args.selection, args.result, args.out_dir, args.unit,
                        not args.no_numbers)
        for name in ("selection.svg", "result.svg", "index.html"):
            print(paths[name])
    else:
        read(args.page, "the page")
        width, height = size_argument(args.size)
        print(screenshot(args.page, args.png, width, height))
    return 0


if __name__ == "__main__":
    sys.exit(cli.main_guard(NAME, main))
