"""Pictures of exchange files as SVG.  Python 3 standard library only; run
it from the repository's top folder as python3 -m tools.svg.

  tools.svg draw FILE [--input SELECTION] [-o OUT.svg]
      one picture: every segment record of FILE as a line, its direction
      shown by an arrowhead, its place in the file by a small number, the
      first point of the first segment record marked.  With --input (the
      selection that FILE is segchain's result of) the bridging segments
      are told apart and drawn dashed in a second colour.

  tools.svg compare SELECTION RESULT --out-dir DIR
      selection.svg and result.svg on the same scale, and index.html that
      shows them side by side.

The y axis points up, as in the drawing.  Each segment record is exactly
one <line> element (class "segment", or "bridge" for a bridging segment);
arrowheads, markers, the scale bar and the legend are paths, circles and
text, never lines.  Segment records with infinite or undefined coordinates
cannot be placed and are left out (the picture's title says how many).
"""

import argparse
import html
import math
import os
import sys
from xml.sax.saxutils import escape

from tests.support.records import bridges_of, segment_records, summarize

SEGMENT_COLOUR = "#1d4e89"
BRIDGE_COLOUR = "#e4572e"
START_COLOUR = "#2a9d3a"
ZERO_COLOUR = "#7a7a7a"

DRAW_W = 560          # largest drawing area, pixels
DRAW_H = 420
MARGIN = 30
HEADER = 34
FOOTER = 58


class Box:
    """Drawing-unit extent shared by the pictures of one comparison."""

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
        ks = [k for k in ((DRAW_W / w) if w else None, (DRAW_H / h) if h else None) if k]
        self.k = min(ks)
        self.width = w * self.k + 2 * MARGIN
        self.height = h * self.k + 2 * MARGIN + HEADER + FOOTER
        self.width = max(self.width, 360)

    def point(self, x, y):
        return ((x - self.x0) * self.k + MARGIN,
                (self.y1 - y) * self.k + MARGIN + HEADER)


def nice_length(limit):
    """The largest of 1, 2, 5 times a power of ten not above limit."""
    if limit <= 0:
        return 1.0
    power = 10.0 ** math.floor(math.log10(limit))
    for step in (5, 2, 1):
        if step * power <= limit:
            return step * power
    return power


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def label_length(length, unit):
    text = ("%.10g" % length)
    return "%s %s" % (text, unit) if unit else text


def arrowhead(p, q, size=9.0):
    """A filled triangle pointing from p towards q, placed at 60% of pq."""
    (x1, y1), (x2, y2) = p, q
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy)
    if length == 0:
        return None
    ux, uy = dx / length, dy / length
    size = min(size, length * 0.45)
    tx, ty = x1 + dx * 0.6 + ux * size / 2, y1 + dy * 0.6 + uy * size / 2
    bx, by = tx - ux * size, ty - uy * size
    half = size * 0.5
    return "M%s %sL%s %sL%s %sZ" % (fmt(tx), fmt(ty),
                                    fmt(bx - uy * half), fmt(by + ux * half),
                                    fmt(bx + uy * half), fmt(by - ux * half))


def title_width(title):
    """Pixels that a heading needs, roughly, at the heading's font size."""
    return 2 * MARGIN + 8 * len(title)


def render(records, bridges, box, title, unit="mm", numbers=True, min_width=0):
    """SVG text for the segment records (records.Record) of one file.
    bridges: indices into records of the bridging segments."""
    out = []
    finite = [all(math.isfinite(v) for v in r.segment) for r in records]
    drawn = [r for r, ok in zip(records, finite) if ok]
    skipped = len(records) - len(drawn)
    heading = title
    if skipped:
        heading += " (%d segment records with infinite or undefined coordinates not drawn)" % skipped
    w, h = fmt(max(box.width, title_width(heading), min_width)), fmt(box.height)
    out.append('<?xml version="1.0" encoding="UTF-8"?>')
    out.append('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" '
               'viewBox="0 0 %s %s" font-family="sans-serif">' % (w, h, w, h))
    out.append('<title>%s</title>' % escape(heading))
    out.append('<style>'
               'line.segment{stroke:%s;stroke-width:2;stroke-linecap:round}'
               'line.bridge{stroke:%s;stroke-width:2;stroke-dasharray:7 5}'
               'path.segment{fill:%s}path.bridge{fill:%s}'
               'circle.zero{fill:none;stroke-width:1.5}'
               'text.number{font-size:10px;fill:#555}'
               '</style>' % (SEGMENT_COLOUR, BRIDGE_COLOUR, SEGMENT_COLOUR, BRIDGE_COLOUR))
    out.append('<rect width="100%" height="100%" fill="white"/>')
    out.append('<text x="%d" y="22" font-size="15" fill="#222">%s</text>' % (MARGIN, escape(heading)))

    for index, record in enumerate(records):
        if not finite[index]:
            continue
        x1, y1, x2, y2 = record.segment
        p, q = box.point(x1, y1), box.point(x2, y2)
        cls = "bridge" if index in bridges else "segment"
        colour = BRIDGE_COLOUR if cls == "bridge" else SEGMENT_COLOUR
        out.append('<line class="%s" x1="%s" y1="%s" x2="%s" y2="%s">'
                   '<title>%s %d (line %d): %.12g, %.12g to %.12g, %.12g</title></line>'
                   % (cls, fmt(p[0]), fmt(p[1]), fmt(q[0]), fmt(q[1]),
                      "bridging segment" if cls == "bridge" else "segment record",
                      index + 1, record.number, x1, y1, x2, y2))
        head = arrowhead(p, q)
        if head:
            out.append('<path class="%s" d="%s"/>' % (cls, head))
        else:
            # Zero length: a ring shows where it lies.
            out.append('<circle class="zero" cx="%s" cy="%s" r="5" stroke="%s"/>'
                       % (fmt(p[0]), fmt(p[1]), colour if cls == "bridge" else ZERO_COLOUR))
        if numbers:
            mx, my = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
            dx, dy = q[0] - p[0], q[1] - p[1]
            length = math.hypot(dx, dy)
            if length:
                nx, ny = -dy / length * 9, dx / length * 9
            else:
                nx, ny = 12, -9         # beside the ring of a zero-length record
            out.append('<text class="number" x="%s" y="%s" text-anchor="middle" '
                       'dominant-baseline="middle">%d</text>'
                       % (fmt(mx + nx), fmt(my + ny), index + 1))

    if drawn:
        x, y = box.point(drawn[0].segment[0], drawn[0].segment[1])
        out.append('<circle class="start" cx="%s" cy="%s" r="6" fill="%s" fill-opacity="0.85">'
                   '<title>first point</title></circle>' % (fmt(x), fmt(y), START_COLOUR))

    # Scale bar: a round length near a quarter of the drawing's width.
    length = nice_length((box.width - 2 * MARGIN) / box.k / 4)
    bar = length * box.k
    bx, by = MARGIN, box.height - FOOTER + 26
    out.append('<path class="scale" d="M%s %sv-6M%s %sh%sv-6" stroke="#222" '
               'stroke-width="1.5" fill="none"/>' % (fmt(bx), fmt(by), fmt(bx), fmt(by), fmt(bar)))
    out.append('<text class="scale" x="%s" y="%s" font-size="12" fill="#222">%s</text>'
               % (fmt(bx + bar + 8), fmt(by), escape(label_length(length, unit))))

    # Legend.
    lx, ly = MARGIN, box.height - 12
    items = [("segment", SEGMENT_COLOUR, "")]
    if bridges:
        items.append(("bridging segment", BRIDGE_COLOUR, ' stroke-dasharray="7 5"'))
    parts = []
    cx = lx
    for text, colour, dash in items:
        parts.append('<path d="M%s %sh22" stroke="%s" stroke-width="2"%s/>'
                     '<text x="%s" y="%s" font-size="12" fill="#222">%s</text>'
                     % (fmt(cx), fmt(ly - 4), colour, dash, fmt(cx + 28), fmt(ly), text))
        cx += 28 + 7 * len(text) + 18
    parts.append('<circle cx="%s" cy="%s" r="5" fill="%s"/>'
                 '<text x="%s" y="%s" font-size="12" fill="#222">first point</text>'
                 % (fmt(cx + 6), fmt(ly - 4), START_COLOUR, fmt(cx + 16), fmt(ly)))
    cx += 16 + 7 * len("first point") + 18
    if any(a == c and b == d for a, b, c, d in (r.segment for r in drawn)):
        parts.append('<circle cx="%s" cy="%s" r="5" fill="none" stroke="%s" stroke-width="1.5"/>'
                     '<text x="%s" y="%s" font-size="12" fill="#222">zero length</text>'
                     % (fmt(cx + 6), fmt(ly - 4), ZERO_COLOUR, fmt(cx + 16), fmt(ly)))
    out.append('<g class="legend">%s</g>' % "".join(parts))
    out.append('</svg>')
    return "\n".join(out) + "\n"


def picture(data, selection=None, title="", unit="mm", numbers=True, box=None, min_width=0):
    """SVG text for exchange-file bytes; selection (bytes) tells bridges apart."""
    records = segment_records(data)
    bridges = set()
    if selection is not None:
        found = bridges_of(selection, data)
        if found is None:
            title += " (not a chain of the selection: bridges not told apart)"
        else:
            bridges = found
    if box is None:
        box = Box([r.segment for r in records])
    return render(records, bridges, box, title, unit, numbers, min_width)


PAGE = """<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>segchain: {name}</title>
<style>
body{{font-family:sans-serif;margin:24px;color:#222}}
.pair{{display:flex;gap:24px;align-items:flex-start}}
figure{{margin:0;border:1px solid #ccc;padding:8px;flex:1 1 0;min-width:0;max-width:680px}}
figure img{{max-width:100%;height:auto;display:block}}
figcaption{{font-size:14px;margin-top:6px}}
</style></head>
<body>
<h1>segchain: {name}</h1>
<div class="pair">
<figure><img src="selection.svg" alt="the selection"><figcaption>{before}</figcaption></figure>
<figure><img src="result.svg" alt="the result"><figcaption>{after}</figcaption></figure>
</div>
</body></html>
"""


def compare(selection_path, result_path, out_dir, unit="mm", numbers=True):
    """Writes selection.svg, result.svg and index.html into out_dir and
    returns their paths."""
    with open(selection_path, "rb") as f:
        selection = f.read()
    with open(result_path, "rb") as f:
        result = f.read()
    records_in = segment_records(selection)
    records_out = segment_records(result)
    box = Box([r.segment for r in records_in + records_out])
    summary = summarize(selection, result)
    zero = summary["zero_length"]
    before = "%d segment records in input order%s" % (
        len(records_in), " (%d of zero length)" % zero if zero else "")
    after_bridges = summary["bridges"]
    after = "%d segment records in chain order%s" % (
        len(records_out),
        "" if after_bridges is None else ", %d of them bridging segments" % after_bridges)
    explain_before = ("The selection as the host hands it over: segments in the order "
                      "and direction in which they were drawn.")
    explain_after = ("What segchain gives back: one chain from the green point, each "
                     "segment turned to continue from the one before, bridging "
                     "segments (dashed) across the gaps.")
    os.makedirs(out_dir, exist_ok=True)
    # Both pictures as wide, so that they stand side by side at one scale.
    min_width = max(title_width("Selection: " + before), title_width("Result: " + after))
    paths = {}
    for name, data, sel, caption in (("selection.svg", selection, None, "Selection: " + before),
                                     ("result.svg", result, selection, "Result: " + after)):
        path = os.path.join(out_dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(picture(data, sel, caption, unit, numbers, box, min_width))
        paths[name] = path
    page = os.path.join(out_dir, "index.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(PAGE.format(name=html.escape(os.path.basename(selection_path)),
                            before=html.escape(explain_before),
                            after=html.escape(explain_after + " Numbers give the order of "
                                              "the records, arrows their direction.")))
    paths["index.html"] = page
    return paths


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    draw = sub.add_parser("draw", help="picture of one exchange file")
    draw.add_argument("file")
    draw.add_argument("--input", help="the selection that FILE is the result of")
    draw.add_argument("-o", "--output", help="SVG file to write (default: standard output)")
    draw.add_argument("--title", help="title shown above the drawing")
    both = sub.add_parser("compare", help="pictures of a selection and its result, side by side")
    both.add_argument("selection")
    both.add_argument("result")
    both.add_argument("--out-dir", required=True)
    for p in (draw, both):
        p.add_argument("--unit", default="mm", help="drawing unit for the scale (default mm)")
        p.add_argument("--no-numbers", action="store_true", help="leave out the record numbers")
    args = parser.parse_args(argv)

    if args.command == "draw":
        with open(args.file, "rb") as f:
            data = f.read()
        selection = None
        if args.input:
            with open(args.input, "rb") as f:
                selection = f.read()
        text = picture(data, selection, args.title or os.path.basename(args.file),
                       args.unit, not args.no_numbers)
        if args.output:
            with open(args.output, "w", encoding="utf-8") as f:
                f.write(text)
        else:
            sys.stdout.write(text)
    else:
        paths = compare(args.selection, args.result, args.out_dir, args.unit, not args.no_numbers)
        for name in ("selection.svg", "result.svg", "index.html"):
            print(paths[name])
    return 0


if __name__ == "__main__":
    sys.exit(main())
