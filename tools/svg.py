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

What a picture shows.  Every segment record is drawn in the screen colour
of the line colour current at it (the last "lc" record before it), and the
panel beside the drawing names the layer, colour and line type of each
group with its count.  An arrowhead gives a record's direction and a number
its place among the segment records of the file.  A bridging segment is an
ordinary line of the result, in its colour, on an orange band, with its
number in a ringed badge at its middle.  A record that runs along one drawn
before it (a repeated segment, a bridge that goes back over another) is
drawn a little beside it, with short jogs to its true ends, so that each
can be seen.  The chain's start (a green dot) and end (a red square) are
marked.  The panel also lists the records that are not segments, by kind
and count: for a selection, what segchain does with them; for a result,
those that passed through unchanged, those segchain wrote, and those that
are gone.  The y axis points up, as in the drawing.

Each segment record is exactly one element of class "segment" or
"bridge": a <line> between its ends, or a <polyline> from its start to its
end where it is drawn beside another record.  Arrowheads, bands, markers,
the scale bar and the panel are paths, circles, rectangles and text, never
lines.  Segment records with infinite or undefined coordinates cannot be
placed and are left out (the picture's title says how many).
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

from tests.support import records
from tools import cli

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

DRAW_W = 480        # largest drawing area, pixels
DRAW_H = 400
MARGIN = 24         # around the drawing
HEADER = 40         # the title above the drawing
SCALE_H = 44        # the scale bar below it
PANEL_GAP = 20
PANEL_W = 290
FONT = 13           # every label, number and line of the panel
HEADING_FONT = 14
TITLE_FONT = 17
CHAR_W = 0.6        # a character's width, in font sizes, for laying out text

LANE = 16           # pixels between a record and one drawn beside it
BAND_W = 8          # width of the band under a bridging segment
BADGE_R = 11        # radius of a bridging segment's badge
NUMBER_OFFSET = 12  # a segment's number from its middle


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


class Box:
    """Drawing-unit extent, and scale, shared by the pictures of one
    comparison."""

    def __init__(self, segments):
        xs = [v for s in segments for v in (s[0], s[2]) if math.isfinite(v)]
        ys = [v for s in segments for v in (s[1], s[3]) if math.isfinite(v)]
        if not xs or not ys:
            xs, ys = [0.0, 1.0], [0.0, 1.0]
        self.x0, self.x1 = min(xs), max(xs)
        self.y0, self.y1 = min(ys), max(ys)
        w, h = self.x1 - self.x0, self.y1 - self.y0
        if w == 0 and h == 0:
            w = h = 1.0
            self.x0 -= 0.5
            self.y0 -= 0.5
            self.x1 += 0.5
            self.y1 += 0.5
        self.k = min(k for k in ((DRAW_W / w) if w else None, (DRAW_H / h) if h else None) if k)
        self.width = max(w * self.k, 160) + 2 * MARGIN          # the drawing's part
        self.bottom = HEADER + h * self.k + 2 * MARGIN          # where the drawing ends

    def point(self, x, y):
        return ((x - self.x0) * self.k + MARGIN, (self.y1 - y) * self.k + MARGIN + HEADER)


def nice_length(limit):
    """The largest of 1, 2, 5 times a power of ten not above limit."""
    if limit <= 0:
        return 1.0
    power = 10.0 ** math.floor(math.log10(limit))
    for step in (5, 2, 1):
        if step * power <= limit:
            return step * power
    return power


def label_length(length, unit):
    text = "%.10g" % length
    return "%s %s" % (text, unit) if unit else text


# --------------------------------------------------------------- geometry

def direction(p, q):
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy)
    return (dx / length, dy / length, length) if length else (0.0, 0.0, 0.0)


def canonical_normal(p, q):
    """A normal of the line pq that does not depend on its direction."""
    ux, uy, _ = direction(p, q)
    if ux < 0 or (ux == 0 and uy < 0):
        ux, uy = -ux, -uy
    return -uy, ux


def runs_along(a, b, tolerance=4.0, least=6.0, angle=math.sin(math.radians(8))):
    """Pixel segments a and b lie on one another (nearly parallel, within
    `tolerance` pixels) over more than `least` pixels."""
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


def lanes(items):
    """The lane of each drawn record: 0 on its place, or 1, -1, 2, ... to
    be drawn beside the earlier records it runs along.  Segments get their
    lanes first, so that a bridging segment is the one drawn beside."""
    lane = {}
    order = sorted(items, key=lambda item: (item.bridge, item.index))
    for item in order:
        if item.p == item.q:
            lane[item.index] = 0
            continue
        taken = {lane[other.index] for other in order
                 if other.index in lane and other.p != other.q
                 and runs_along((item.p, item.q), (other.p, other.q))}
        k = 0
        while k in taken:
            k = -k if k > 0 else 1 - k          # 0, 1, -1, 2, -2, ...
        lane[item.index] = k
    return lane


class Drawn:
    """One segment record as drawn: pixel ends, colour, lane, path."""

    def __init__(self, index, record, box, bridge):
        self.index = index
        self.record = record
        self.bridge = bridge
        self.p = box.point(record.segment[0], record.segment[1])
        self.q = box.point(record.segment[2], record.segment[3])
        self.colour = line_colour(record.attributes.colour)
        self.lane = 0

    def control(self):
        """The control point of the curve that it is drawn as when it runs
        beside another record (its lane is not 0): a quadratic curve between
        its true ends that stands `lane` x LANE pixels off at its middle."""
        if not self.lane:
            return None
        nx, ny = canonical_normal(self.p, self.q)
        off = 2 * self.lane * LANE
        return ((self.p[0] + self.q[0]) / 2 + nx * off, (self.p[1] + self.q[1]) / 2 + ny * off)

    def point_at(self, t):
        c = self.control()
        if c is None:
            return (self.p[0] + (self.q[0] - self.p[0]) * t, self.p[1] + (self.q[1] - self.p[1]) * t)
        a, b = (1 - t) * (1 - t), 2 * t * (1 - t)
        return tuple(a * self.p[i] + b * c[i] + t * t * self.q[i] for i in (0, 1))

    def tangent_at(self, t):
        """The unit direction in which it runs at t."""
        c = self.control()
        if c is None:
            return direction(self.p, self.q)[:2]
        d = [2 * (1 - t) * (c[i] - self.p[i]) + 2 * t * (self.q[i] - c[i]) for i in (0, 1)]
        length = math.hypot(*d)
        return (d[0] / length, d[1] / length) if length else (0.0, 0.0)

    def path(self):
        """Path data from its start to its end."""
        c = self.control()
        if c is None:
            return "M%s %sL%s %s" % (fmt(self.p[0]), fmt(self.p[1]), fmt(self.q[0]), fmt(self.q[1]))
        return "M%s %sQ%s %s %s %s" % (fmt(self.p[0]), fmt(self.p[1]), fmt(c[0]), fmt(c[1]),
                                        fmt(self.q[0]), fmt(self.q[1]))

    def length(self):
        return direction(self.p, self.q)[2]

    def middle(self):
        return self.point_at(0.5)

    def side(self):
        """The unit normal on which its number stands."""
        if self.lane:
            nx, ny = canonical_normal(self.p, self.q)
            return (nx, ny) if self.lane > 0 else (-nx, -ny)
        ux, uy, _ = direction(self.p, self.q)
        return -uy, ux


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
    ahead = [r for r in result_records[:first]
             if r.kind == records.ABSORBED or r.code == "pl"]
    closing = next((i for i, r in enumerate(result_records) if r.code == "#"), None)
    out = []
    if ahead:
        out.append(("ahead of the chain", record_texts(ahead)))
    if closing is not None:
        out.append(("at the end", record_texts(result_records[closing:])))
    return out


def panel_groups(role, file_records, selection_records):
    """The panel's list of the records that are not segments: (heading,
    [(label, text)])."""
    if role == "selection":
        groups = [
            ("copied unchanged", by_kind(file_records, (records.COPIED,)), ""),
            ("rewritten as hd", by_kind(file_records, (records.REWRITTEN,)), ""),
            ("absorbed", by_kind(file_records, (records.ABSORBED,)), ""),
            ("dropped", by_kind(file_records, (records.DROPPED,)), ""),
        ]
        others = sum(1 for r in file_records if r.kind not in (records.SEGMENT, records.ZERO))
        return ("Other records: %d" % others,
                [("%s (%d)" % (label, sum(c.values())), counts_text(c))
                 for label, c, _ in groups if c])
    if selection_records is None:
        c = Counter(r.code for r in file_records
                    if r.kind not in (records.SEGMENT, records.ZERO))
        return ("Other records: %d" % sum(c.values()), [("by kind", counts_text(c))] if c else [])
    items = []
    copied = by_kind(selection_records, (records.COPIED,))
    if copied:
        items.append(("passed through unchanged (%d)" % sum(copied.values()), counts_text(copied)))
    rewritten = by_kind(selection_records, (records.REWRITTEN,))
    if rewritten:
        items.append(("rewritten (%d)" % sum(rewritten.values()),
                      counts_text(rewritten) + ", now hd"))
    for where, texts in written_by_segchain(file_records):
        items.append(("written by segchain, " + where, texts))
    gone = by_kind(selection_records, (records.ABSORBED, records.DROPPED))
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


def panel(x, role, drawn, skipped, file_records, selection_records, ends):
    """The panel's SVG parts, and its bottom."""
    before = None
    if role == "result" and selection_records is not None:
        # The attributes that the selection's segments carried and the
        # result's do not: the segments moved from them.
        now = {d.record.attributes for d in drawn}
        before = Counter(r.attributes for r in selection_records
                         if r.kind == records.SEGMENT and r.attributes not in now)
    out = ['<g class="panel">']
    y = HEADER + 6
    step = FONT + 7
    out.append(text(x, y + HEADING_FONT, "Segment records: %d" % (len(drawn) + skipped),
                    HEADING_FONT, bold=True))
    y += HEADING_FONT + 18
    groups = Counter(d.record.attributes for d in drawn)
    bridges = [d for d in drawn if d.bridge]
    count_x = x + PANEL_W - 4
    for attributes, n in groups.items():
        colour = line_colour(attributes.colour)
        out.append('<path class="key" d="M%s %sh26" stroke="%s" stroke-width="3"/>'
                   % (fmt(x), fmt(y - 4), colour))
        out.append(text(x + 34, y, attributes.text(), cls="key"))
        out.append(text(count_x, y, str(n), anchor="end"))
        y += step
    if bridges:
        out.append('<path d="M%s %sh26" stroke="%s" stroke-width="%d" stroke-opacity="0.55"/>'
                   '<path d="M%s %sh26" stroke="%s" stroke-width="2.5"/>'
                   % (fmt(x), fmt(y - 4), BRIDGE_MARK, BAND_W, fmt(x), fmt(y - 4),
                      line_colour(bridges[0].record.attributes.colour)))
        out.append(text(x + 34, y, "of them bridging segments", cls="key"))
        out.append(text(count_x, y, str(len(bridges)), anchor="end"))
        y += step
    for attributes, n in (before or {}).items():
        out.append('<path class="key" d="M%s %sh26" stroke="%s" stroke-width="3"/>'
                   % (fmt(x), fmt(y - 4), line_colour(attributes.colour)))
        for line in wrap("%d of them came from %s" % (n, attributes.text()), PANEL_W - 70):
            out.append(text(x + 34, y, line, cls="key before"))
            y += FONT + 4
        y += step - FONT - 4
    zero = [d for d in drawn if d.p == d.q]
    if zero:
        out.append('<circle cx="%s" cy="%s" r="5" fill="none" stroke="%s" stroke-width="2"/>'
                   % (fmt(x + 13), fmt(y - 4), NOTE_COLOUR))
        out.append(text(x + 34, y, "of zero length%s" % (", dropped" if role == "selection" else ""),
                        cls="key"))
        out.append(text(count_x, y, str(len(zero)), anchor="end"))
        y += step
    if ends and drawn:
        (first, _), (last, _) = ends
        out.append('<circle cx="%s" cy="%s" r="6" fill="%s"/>' % (fmt(x + 13), fmt(y - 4),
                                                                  START_COLOUR))
        out.append(text(x + 34, y, first, cls="key"))
        y += step
        out.append('<rect x="%s" y="%s" width="11" height="11" fill="%s"/>'
                   % (fmt(x + 7.5), fmt(y - 9.5), END_COLOUR))
        out.append(text(x + 34, y, last, cls="key"))
        y += step
    for line in wrap("Arrowheads give the direction of each record, numbers its place "
                     "among the segment records.", PANEL_W):
        out.append(text(x, y, line, fill=NOTE_COLOUR))
        y += FONT + 4
    heading, items = panel_groups(role, file_records, selection_records)
    y += 14
    out.append(text(x, y + HEADING_FONT - 4, heading, HEADING_FONT, bold=True, cls="others"))
    y += HEADING_FONT + 10
    for label, content in items:
        for line in wrap(label, PANEL_W):
            out.append(text(x, y, line, cls="others"))
            y += FONT + 4
        for line in wrap(content, PANEL_W - 12):
            out.append(text(x + 12, y, line, cls="others", fill=NOTE_COLOUR))
            y += FONT + 4
        y += 5
    out.append("</g>")
    return out, y


# --------------------------------------------------------------- a picture

def render(file_records, bridges, box, title, unit="mm", numbers=True, role="file",
           selection_records=None):
    """SVG text for the records (records.Record) of one file.  bridges:
    indices among its segment records of the bridging segments.  role:
    "selection", "result" or "file" (any exchange file)."""
    segment_list = [r for r in file_records if r.kind in (records.SEGMENT, records.ZERO)]
    finite = [all(math.isfinite(v) for v in r.segment) for r in segment_list]
    drawn = [Drawn(i, r, box, i in bridges) for i, (r, ok) in enumerate(zip(segment_list, finite))
             if ok]
    skipped = len(segment_list) - len(drawn)
    for d, lane in zip(drawn, (lanes(drawn)[d.index] for d in drawn)):
        d.lane = lane
    heading = title
    if skipped:
        heading += " (%d segment records with infinite or undefined coordinates not drawn)" % skipped

    # The marks of the first and the last point: (words in the panel, label).
    ends = {"result": (("start of the chain", "start"), ("end of the chain", "end")),
            "file": (("first point", "first"), ("last point", "last"))}.get(role)
    panel_x = box.width + PANEL_GAP
    panel_parts, panel_bottom = panel(panel_x, role, drawn, skipped, file_records,
                                      selection_records, ends)
    width = max(panel_x + PANEL_W + 12, text_width(heading, TITLE_FONT) + 2 * MARGIN)
    height = max(box.bottom + SCALE_H, panel_bottom + 12)
    w, h = fmt(width), fmt(height)

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s" '
           'font-family="DejaVu Sans, Verdana, Arial, sans-serif">' % (w, h, w, h),
           '<title>%s</title>' % xml_text(heading),
           '<style>line,path.segment,path.bridge{stroke-width:2.5;stroke-linecap:round;stroke-linejoin:round;'
           'fill:none}</style>',
           '<rect width="100%" height="100%" fill="white"/>',
           text(MARGIN, 26, heading, TITLE_FONT, bold=True)]

    # Bands under the bridging segments first, so that every line lies on top.
    for d in drawn:
        if d.bridge:
            out.append('<path class="band" d="%s" stroke="%s" stroke-width="%d" '
                       'stroke-opacity="0.55" stroke-linecap="round" fill="none"/>'
                       % (d.path(), BRIDGE_MARK, BAND_W))
    for d in drawn:
        cls = "bridge" if d.bridge else "segment"
        x1, y1, x2, y2 = d.record.segment
        tip = "%s %d (line %d, %s): %.12g, %.12g to %.12g, %.12g" % (
            "bridging segment" if d.bridge else "segment record", d.index + 1, d.record.number,
            d.record.attributes.text(), x1, y1, x2, y2)
        if d.lane:
            out.append('<path class="%s" d="%s" stroke="%s"><title>%s</title></path>'
                       % (cls, d.path(), d.colour,
                          escape(tip + "; drawn bowed, beside the record it runs along")))
        else:
            out.append('<line class="%s" x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s">'
                       '<title>%s</title></line>'
                       % (cls, fmt(d.p[0]), fmt(d.p[1]), fmt(d.q[0]), fmt(d.q[1]), d.colour,
                          escape(tip)))
        # A bridging segment's arrowhead stands clear of the badge at its middle.
        at = 0.6
        if d.bridge and numbers:
            at = min(0.85, max(0.6, 0.5 + (BADGE_R + 14) / max(d.length(), 1)))
        size = min(10.0, d.length() * 0.45)
        head = arrowhead(d.point_at(at), d.tangent_at(at), size) if d.length() else None
        if head:
            out.append('<path class="head" d="%s" fill="%s"/>' % (head, d.colour))
        else:
            out.append('<circle class="zero" cx="%s" cy="%s" r="6" fill="none" stroke="%s" '
                       'stroke-width="2"/>' % (fmt(d.p[0]), fmt(d.p[1]), d.colour))

    bounds = (4, HEADER, box.width, box.bottom + SCALE_H - 24)
    if drawn and ends:
        first, last = drawn[0], drawn[-1]
        ux, uy, _ = direction(first.p, first.q)
        sx, sy, anchor = place_label(first.p, (-ux, -uy) if ux or uy else (-1, 0),
                                     ends[0][1], bounds)
        out.append('<circle class="start" cx="%s" cy="%s" r="7" fill="%s" stroke="white" '
                   'stroke-width="2"><title>%s</title></circle>'
                   % (fmt(first.p[0]), fmt(first.p[1]), START_COLOUR, ends[0][0]))
        out.append(text(sx, sy, ends[0][1], cls="start", anchor=anchor, bold=True,
                        fill=START_COLOUR, halo=True))
        ux, uy, _ = direction(last.p, last.q)
        ex, ey, anchor = place_label(last.q, (ux, uy) if ux or uy else (1, 0), ends[1][1],
                                     bounds)
        out.append('<rect class="end" x="%s" y="%s" width="12" height="12" fill="%s" '
                   'stroke="white" stroke-width="2"><title>%s</title></rect>'
                   % (fmt(last.q[0] - 6), fmt(last.q[1] - 6), END_COLOUR, ends[1][0]))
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
    length = nice_length((box.width - 2 * MARGIN) / box.k / 4)
    bar = length * box.k
    bx, by = MARGIN, box.bottom + 14
    out.append('<path class="scale" d="M%s %sv-6M%s %sh%sv-6" stroke="%s" stroke-width="1.5" '
               'fill="none"/>' % (fmt(bx), fmt(by), fmt(bx), fmt(by), fmt(bar), TEXT_COLOUR))
    out.append(text(bx + bar + 8, by, label_length(length, unit), cls="scale"))
    out += panel_parts
    out.append('</svg>')
    return "\n".join(out) + "\n"


def picture(data, selection=None, title="", unit="mm", numbers=True, box=None, role=None):
    """SVG text for exchange-file bytes.  With selection (bytes), the
    selection that data is the result of, the bridging segments are told
    apart and the other records listed by what became of them.  role:
    "selection" draws data as a selection; by default a result where a
    selection is given, else any exchange file."""
    file_records = records.read_records(data)
    selection_records = None if selection is None else records.read_records(selection)
    if role is None:
        role = "file" if selection is None else "result"
    bridges = set()
    if selection is not None:
        found = records.bridges_of(selection, data)
        if found is None:
            title += " (not a chain of the selection: bridges not told apart)"
        else:
            bridges = found
    if box is None:
        box = Box([r.segment for r in file_records if r.segment is not None])
    return render(file_records, bridges, box, title, unit, numbers, role, selection_records)


PAGE = """<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>segchain: {name}</title>
<style>
body{{font-family:"DejaVu Sans",Verdana,Arial,sans-serif;margin:20px;color:#222}}
h1{{font-size:22px;margin:0 0 8px}}
p{{font-size:15px;margin:0 0 14px;max-width:1100px}}
.pair{{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-start}}
figure{{margin:0;border:1px solid #ccc;padding:6px}}
figure img{{display:block;max-width:100%;height:auto}}
figcaption{{font-size:14px;margin:6px 4px 2px;max-width:{width}px}}
</style></head>
<body>
<h1>segchain: {name}</h1>
<p>{intro}</p>
<div class="pair">
<figure><img src="selection.svg" width="{width}" height="{h1}" alt="the selection">
<figcaption>{before}</figcaption></figure>
<figure><img src="result.svg" width="{width}" height="{h2}" alt="the result">
<figcaption>{after}</figcaption></figure>
</div>
</body></html>
"""


def size_of(svg_text):
    """The width and height that an SVG text of ours declares."""
    head = svg_text.split("<svg", 1)[1].split(">", 1)[0]
    get = lambda name: float(head.split(' %s="' % name, 1)[1].split('"', 1)[0])
    return get("width"), get("height")


def compare(selection_path, result_path, out_dir, unit="mm", numbers=True):
    """Writes selection.svg, result.svg and index.html into out_dir and
    returns their paths."""
    with open(selection_path, "rb") as f:
        selection = f.read()
    with open(result_path, "rb") as f:
        result = f.read()
    segments = [r.segment for data in (selection, result)
                for r in records.read_records(data) if r.segment is not None]
    box = Box(segments)
    summary = records.summarize(selection, result)
    before = "Selection: %d segment records, in input order" % summary["segments_in"]
    after = "Result: %d segment records, in chain order" % summary["segments_out"]
    if summary["bridges"]:
        after += ", %d of them bridging" % summary["bridges"]
    os.makedirs(out_dir, exist_ok=True)
    paths, sizes = {}, {}
    for name, data, sel, caption, role in (
            ("selection.svg", selection, None, before, "selection"),
            ("result.svg", result, selection, after, "result")):
        drawing = picture(data, sel, caption, unit, numbers, box, role)
        sizes[name] = size_of(drawing)
        path = os.path.join(out_dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(drawing)
        paths[name] = path
    intro = ("The selection as the host hands it over, and what segchain gives back: "
             "one chain, each segment turned to continue from the one before, a bridging "
             "segment across each gap, every segment on the layer and in the colour of the "
             "first.")
    page = os.path.join(out_dir, "index.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(PAGE.format(
            name=html.escape(os.path.basename(selection_path)), intro=html.escape(intro),
            width=fmt(sizes["selection.svg"][0]), h1=fmt(sizes["selection.svg"][1]),
            h2=fmt(sizes["result.svg"][1]),
            before=html.escape("Segments in the order and direction in which they were drawn, "
                               "each in the colour it carries."),
            after=html.escape("The chain runs from the green dot to the red square; the "
                              "bridging segments lie on orange bands, numbered at their "
                              "middle.")))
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


def screenshot(page, png, width, height, chromium=None, timeout=120):
    """Renders page (a file) to png with headless chromium, in a window of
    width x height pixels at one pixel per pixel, with a new empty profile.
    Raises ToolError when chromium is missing or writes no picture."""
    chromium = chromium or find_chromium()
    if not chromium:
        raise cli.ToolError("%s: chromium not found (bash scripts/setup.sh installs it)" % NAME)
    with tempfile.TemporaryDirectory(prefix="segchain-chromium-") as profile:
        command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars",
                   "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height),
                   "--screenshot=" + os.path.abspath(png),
                   "file://" + os.path.abspath(page)]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.insert(1, "--no-sandbox")       # chromium's sandbox refuses root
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
    draw.add_argument("--title", help="title shown above the drawing (default: FILE's name)")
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
    shot.add_argument("--size", default="1800,1200", metavar="WIDTH,HEIGHT",
                      help="window size in pixels (default 1800,1200)")
    args = parser.parse_args(argv)

    if args.command == "draw":
        data = read(args.file, "the file")
        selection = read(args.input, "the selection") if args.input else None
        drawing = picture(data, selection, args.title or os.path.basename(args.file),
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
