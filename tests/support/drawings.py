"""Real drawings as exchange files: DXF drawings (tests.support.dxf) turned
into the records a host writes for a selection of their elements.

Each entity becomes one element:

  LINE                  a segment record " x1 y1 x2 y2"
  LWPOLYLINE, POLYLINE  a polyline block: "pl", a segment record from each
                        vertex to the next (and back to the first where it is
                        closed), "#"; a segment that bulges is an arc record
                        instead, standing between the blocks of the straight
                        runs before and after it (never an empty block)
  ARC, ELLIPSE          an arc record "ci x y r a1 a2 f t": centre, radius,
                        start and end angle in degrees, flatness, angle of
                        the axis, counter-clockwise from a1 to a2 (a full
                        ellipse from 0 to 360)
  CIRCLE                "ci x y r" (a full ellipse where it is scaled
                        unevenly)
  TEXT, MTEXT           'ch x y 1 0 "text"', the text in code page 932
                        ("?" for a character it cannot hold), cut so that the
                        line stays one record piece
  POINT                 "pt x y"

The file begins with "hq" and "lg0"; before each element stand the "ly",
"lc" and "lt" records of its layer, colour and line type where they differ
from those of the element before. Lines end in CR LF; the same drawing
gives the same bytes.

  convert(drawing)      one drawing as the host writes it
  shuffled(drawing, s)  the same elements in an order drawn from seed s, as
                        a host writes a selection in the order its elements
                        were made
  selection()           a fixed list of real drawings for tests: SELECTED
                        files spread evenly over the library's files (sorted
                        by path) that hold at least MIN_SEGMENTS segments
  assemble(seed, lines) a file of exactly that many lines from many real
                        drawings placed side by side on a sheet, some copies
                        moved, scaled or rotated (so that many coordinates
                        are decimals of 16 and 17 digits), no block cut

  python3 -m tests.support.drawings --help
"""

import argparse
import math
import os
import random
import sys
import time
from collections import Counter
from functools import lru_cache
from typing import NamedTuple

from tests.support import dxf
from tests.support.dxf import IDENTITY, LIBRARY

HEADER = ("hq", "lg0")
PIECE = 253          # the longest line that stays one record piece with its line end
SELECTED = 200
MIN_SEGMENTS = 4
LINES = 50000


class Element(NamedTuple):
    """One element of a selection: its records, and the layer, colour and
    line type it is drawn in."""
    attributes: tuple    # (layer, colour, line type)
    lines: tuple         # text


# --------------------------------------------------------------- records

def segment(p, q):
    return " %s %s %s %s" % (p[0], p[1], q[0], q[1])


def text_record(at, text):
    """'ch x y 1 0 "text"' with the text as code page 932 holds it
    (control characters as blanks, characters it cannot hold as "?"), cut
    where the line would outgrow one record piece."""
    head = 'ch %s %s 1 0 "' % at
    room = PIECE - len(head) - 1
    kept = []
    for ch in text:
        if ord(ch) < 0x20 or ch == "\x7f":
            ch = " "
        try:
            size = len(ch.encode("cp932"))
        except UnicodeEncodeError:
            ch, size = "?", 1
        if size > room:
            break
        room -= size
        kept.append(ch)
    return head + "".join(kept) + '"'


def polyline_lines(points, arcs):
    """A polyline's records: its straight runs as blocks, each arc of a
    bulge as an arc record between them."""
    lines, run = [], []
    for p, q, arc in zip(points, points[1:], arcs + (None,) * len(points)):
        if arc is None:
            run.append(segment(p, q))
            continue
        if run:
            lines += ["pl"] + run + ["#"]
            run = []
        lines.append(arc.record())
    if run:
        lines += ["pl"] + run + ["#"]
    return lines


def element(entity, transform=IDENTITY):
    """The element of an entity, moved by `transform`."""
    points = [transform.point(p) for p in entity.points]
    arcs = tuple(None if a is None else transform.arc(a) for a in entity.arcs)
    kind = entity.kind
    if kind == "LINE":
        lines = [segment(points[0], points[1])]
    elif kind in ("LWPOLYLINE", "POLYLINE"):
        if entity.closed and points[-1] != points[0]:
            points.append(points[0])
        lines = polyline_lines(points, arcs)
    elif kind in ("ARC", "ELLIPSE") or (kind == "CIRCLE" and arcs):
        lines = [arcs[0].record()]
    elif kind == "CIRCLE" and not transform.conformal():
        full = transform.arc(dxf.ArcShape(entity.points[0], entity.radius, "0", "360"))
        lines = [full.record()]
    elif kind == "CIRCLE":
        lines = ["ci %s %s %s" % (points[0] + (transform.length(entity.radius),))]
    elif kind in ("TEXT", "MTEXT"):
        lines = [text_record(points[0], entity.text)]
    else:
        lines = ["pt %s %s" % points[0]]
    return Element((entity.layer, entity.colour, entity.linetype), tuple(lines))


def elements(drawing, transform=IDENTITY):
    return [element(e, transform) for e in drawing.entities]


def attribute_records(before, after):
    """The "ly", "lc" and "lt" records that take the attributes `before`
    (None at the start) to `after`."""
    forms = ("ly%x", "lc%d", "lt%d")
    return [form % new for form, old, new in zip(forms, before or (None,) * 3, after) if old != new]


def records(items):
    """The lines of a selection of these elements, in this order."""
    out = list(HEADER)
    current = None
    for item in items:
        out += attribute_records(current, item.attributes)
        out += item.lines
        current = item.attributes
    return out


def exchange_bytes(lines):
    """The lines as an exchange file: code page 932, CR LF."""
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def convert(drawing):
    """The exchange file of a drawing (dxf.Drawing), its elements in the
    order of the file."""
    return exchange_bytes(records(elements(drawing)))


def shuffled(drawing, seed):
    """The exchange file of a drawing, its elements in an order drawn from
    the seed; each keeps its layer, colour and line type."""
    items = elements(drawing)
    random.Random(seed).shuffle(items)
    return exchange_bytes(records(items))


# --------------------------------------------------------------- the library

def library_files(library=LIBRARY):
    """The DXF files of the library, by path relative to it, sorted."""
    found = []
    for folder, _, names in os.walk(library):
        for name in names:
            if name.lower().endswith(".dxf"):
                found.append(os.path.relpath(os.path.join(folder, name), library))
    return sorted(found)


def segment_count(items):
    return sum(1 for item in items for line in item.lines if line.startswith(" "))


@lru_cache(maxsize=None)
def selection(library=LIBRARY, count=SELECTED):
    """The real drawings for tests (paths relative to the library): `count`
    files spread evenly, in order, over the library's files that hold at
    least MIN_SEGMENTS segment records; every such file where there are
    fewer."""
    usable = [path for path in library_files(library)
              if segment_count(elements(_drawing(library, path))) >= MIN_SEGMENTS]
    if len(usable) <= count:
        return tuple(usable)
    return tuple(usable[i * len(usable) // count] for i in range(count))


@lru_cache(maxsize=None)
def _drawing(library, path):
    return dxf.read_file(os.path.join(library, path))


# --------------------------------------------------------------- assembling

ROW = 6000.0      # a row of copies on the sheet is about this wide
GAP = 20.0        # room between copies; copies are placed on this grid
SCALES = (0.5, 2.0, 0.3, 0.7, 1.5, 2.54, 1 / 3)


def extents(drawing):
    """(min x, min y, max x, max y) of a drawing's points and circles."""
    xs, ys = [], []
    for e in drawing.entities:
        r = float(e.radius) if e.radius else 0.0
        for x, y in e.points:
            xs += [float(x) - r, float(x) + r]
            ys += [float(y) - r, float(y) + r]
    return (min(xs), min(ys), max(xs), max(ys)) if xs else (0.0, 0.0, 0.0, 0.0)


class Sheet:
    """Copies of drawings placed side by side in rows."""

    def __init__(self, rng):
        self.rng = rng
        self.x = self.y = self.row_height = 0.0

    def copy(self, drawing):
        """The transform of the next copy of a drawing: placed on the sheet
        by a whole number of grid steps; some copies also moved by an odd
        distance, scaled or rotated."""
        rng = self.rng
        roll = rng.random()
        if roll < 0.25:
            shape = IDENTITY
        elif roll < 0.55:
            shape = dxf.moving(rng.uniform(0, GAP), rng.uniform(0, GAP))
        elif roll < 0.8:
            k = rng.choice(SCALES)
            shape = dxf.scaling(k, k)
        else:
            shape = dxf.rotating(rng.uniform(0, 360))
        x0, y0, x1, y1 = extents(drawing)
        corners = [shape.values(x, y) for x in (x0, x1) for y in (y0, y1)]
        low_x, low_y = min(c[0] for c in corners), min(c[1] for c in corners)
        width = max(c[0] for c in corners) - low_x
        height = max(c[1] for c in corners) - low_y
        if self.x > 0 and self.x + width > ROW:
            self.x, self.y, self.row_height = 0.0, self.y + self.row_height + GAP, 0.0
        dx = GAP * math.ceil((self.x - low_x) / GAP)
        dy = GAP * math.ceil((self.y - low_y) / GAP)
        self.x += width + GAP
        self.row_height = max(self.row_height, height)
        return shape.then(dxf.moving(dx, dy))


def assemble(seed=1, lines=LINES, library=LIBRARY):
    """An exchange file of exactly `lines` lines made of copies of the
    selection's drawings, drawn from the seed and placed on one sheet. An
    element that does not fit in the lines left (with the attribute records
    it needs) is left out, so that no block is cut; where no element of a
    copy fits, the lines left restate the current layer, colour and line
    type."""
    rng = random.Random(seed)
    paths = selection(library)
    sheet = Sheet(rng)
    out = list(HEADER[:lines])
    current = None
    while len(out) < lines:
        drawing = _drawing(library, rng.choice(paths))
        items = elements(drawing, sheet.copy(drawing))
        before = len(out)
        for item in items:
            changes = attribute_records(current, item.attributes)
            if len(out) + len(changes) + len(item.lines) <= lines:
                out += changes
                out += item.lines
                current = item.attributes
        if len(out) == before and items:
            restated = attribute_records(None, current or items[0].attributes)
            out += [restated[i % len(restated)] for i in range(lines - len(out))]
    return exchange_bytes(out)


# --------------------------------------------------------------- figures

def digits(number):
    """The significant digits of a decimal number text."""
    mantissa = number.lstrip("+-").lower().split("e")[0]
    return len(mantissa.replace(".", "").lstrip("0")) or 1


def number_figures(data):
    """(numbers, of them with 16 or 17 significant digits) in the
    coordinates of an exchange file's segment, "ci", "pt" and "ch"
    records."""
    numbers = long = 0
    for line in data.decode("cp932").split("\r\n"):
        if line.startswith(" "):
            values = line.split()
        elif line.startswith(("ci ", "pt ")):
            values = line.split()[1:]
        elif line.startswith("ch "):
            values = line.split()[1:3]
        else:
            continue
        numbers += len(values)
        long += sum(1 for v in values if digits(v) in (16, 17))
    return numbers, long


def survey(library, lines, seed):
    """The library read whole, and one assembled file, in figures."""
    started = time.process_time()
    drawn, skipped = Counter(), Counter()
    read = converted = 0
    for path in library_files(library):
        drawing = _drawing(library, path)
        read += 1
        drawn.update(drawing.drawn)
        skipped.update(drawing.skipped)
        convert(drawing)
        converted += bool(drawing.entities)
    seconds = time.process_time() - started
    print("library: %s" % library)
    print("  files read: %d, converted with elements: %d, in %.1f s of CPU time"
          % (read, converted, seconds))
    print("  drawn: " + ", ".join("%s %d" % kv for kv in sorted(drawn.items())))
    print("  skipped: " + (", ".join("%s %d" % kv for kv in sorted(skipped.items())) or "none"))
    print("  selection: %d files" % len(selection(library)))
    started = time.process_time()
    data = assemble(seed, lines, library)
    seconds = time.process_time() - started
    numbers, long = number_figures(data)
    print("assembled (seed %d): %d lines, %d bytes, %d numbers, %d of them (%.1f %%) of 16 or 17"
          " digits, in %.1f s of CPU time"
          % (seed, data.count(b"\r\n"), len(data), numbers, long, 100.0 * long / max(numbers, 1),
             seconds))


# --------------------------------------------------------------- command

def _write(data, path):
    if path in (None, "-"):
        sys.stdout.buffer.write(data)
    else:
        with open(path, "wb") as f:
            f.write(data)


class _Parser(argparse.ArgumentParser):
    """Errors as one line, as the tools give them."""

    def error(self, message):
        self.exit(2, "%s: %s (see %s --help)\n" % (self.prog, message, self.prog))


def main(argv=None):
    parser = _Parser(
        prog="python3 -m tests.support.drawings",
        description="Real drawings (DXF files) as exchange files, CR LF, code page 932.")
    library = _Parser(add_help=False)
    library.add_argument("--library", default=LIBRARY,
                         help="the folder of DXF drawings (default %(default)s)")
    commands = parser.add_subparsers(dest="command", required=True)
    one = commands.add_parser("convert", help="one DXF file as an exchange file")
    one.add_argument("dxf")
    one.add_argument("--shuffle", type=int, metavar="SEED",
                     help="its elements in an order drawn from SEED")
    one.add_argument("-o", "--output", help="the file to write (default standard output)")
    chosen = commands.add_parser(
        "selection", parents=[library],
        help="the %d drawings for tests, each as FOLDER/<its path>.txt" % SELECTED)
    chosen.add_argument("folder")
    made = commands.add_parser("assemble", parents=[library],
                               help="one file of many real drawings")
    made.add_argument("--lines", type=int, default=LINES, help="default %(default)s")
    made.add_argument("--seed", type=int, default=1, help="default %(default)s")
    made.add_argument("-o", "--output", help="the file to write (default standard output)")
    figures = commands.add_parser(
        "survey", parents=[library],
        help="read every file of the library and assemble one file: the figures")
    figures.add_argument("--lines", type=int, default=LINES, help="default %(default)s")
    figures.add_argument("--seed", type=int, default=1, help="default %(default)s")
    args = parser.parse_args(argv)
    if getattr(args, "lines", 0) < 0:
        parser.error("--lines must not be negative")
    if args.command != "convert" and not library_files(args.library):
        parser.error("no DXF files in %s (bash scripts/setup.sh installs librecad-data)"
                     % args.library)

    if args.command == "convert":
        drawing = dxf.read_file(args.dxf)
        data = convert(drawing) if args.shuffle is None else shuffled(drawing, args.shuffle)
        _write(data, args.output)
    elif args.command == "selection":
        for path in selection(args.library):
            target = os.path.join(args.folder, os.path.splitext(path)[0] + ".txt")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            _write(convert(_drawing(args.library, path)), target)
    elif args.command == "assemble":
        _write(assemble(args.seed, args.lines, args.library), args.output)
    else:
        survey(args.library, args.lines, args.seed)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except OSError as error:
        print("%s: %s" % (error.filename or "drawings", error.strerror or error), file=sys.stderr)
        sys.exit(2)
