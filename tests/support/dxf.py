"""Reading ASCII DXF drawings, as far as an exchange file needs them.

A DXF file is a run of pairs of lines: a group code (a number) and its
value. Code 0 starts an entity or a section, 8 names the layer, 62 is the
colour (an ACI number; 0 means "as the block", 256 "as the layer"), 6 the
line type, 10/20 the first point, 11/21 the second, 40 a radius, 50 and 51
angles in degrees, 1 and 3 text.

read() gives the entities of the ENTITIES section with every INSERT
replaced by the entities of its block (moved, scaled, rotated, arrayed;
nested inserts up to MAX_DEPTH), each entity with its layer, colour and
line type resolved:

  LINE                    two points
  LWPOLYLINE, POLYLINE    its vertices, and whether it is closed; where a
                          vertex has a bulge, the arc from it to the next
                          vertex (Entity.arcs, one for each segment, None
                          for a straight one)
  ARC, ELLIPSE            the arc as the host writes it (Entity.arcs holds
                          one ArcShape): centre, radius, start and end
                          angle in degrees, flatness and the angle of the
                          axis; counter-clockwise from the start to the
                          end, whatever the inserts and extrusions that
                          mirror it (a mirrored arc is the same curve run
                          from its other end). A full ellipse runs from 0
                          to 360 degrees
  CIRCLE                  its centre and radius (a full ellipse where an
                          insert scales it unevenly)
  TEXT, MTEXT             its insertion point and its text, formatting codes
                          removed
  POINT                   its position

Coordinates are number texts: the file's own text where an entity is not
moved (so that numbers stay exact), otherwise Python's repr of the float.
Entities of other kinds (HATCH, SPLINE, DIMENSION, ...), and incomplete
ones (a number missing or unreadable, a polyline of fewer than two
vertices, an arc of no radius or an ellipse of no axis), meshes and inserts
of missing blocks are skipped and counted in Drawing.skipped.
"""

import math
import re
from collections import Counter
from decimal import Decimal
from typing import NamedTuple

LIBRARY = "/usr/share/librecad/library"   # Debian's librecad-data

MAX_DEPTH = 8       # inserts nested deeper than this are skipped

BYBLOCK, BYLAYER, DEFAULT_COLOUR = 0, 256, 7
CONTINUOUS = "CONTINUOUS"


# --------------------------------------------------------------- pairs

def decode(data):
    """The text of a DXF file: UTF-8 where it is that (every file of version
    2007 on), else the code page its header names, else code page 1252."""
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError:
        pass
    named = re.search(rb"\$DWGCODEPAGE\s*\n\s*3\s*\n\s*ANSI_(\d+)", data.replace(b"\r\n", b"\n"))
    try:
        return data.decode("cp" + (named.group(1).decode() if named else "1252"), errors="replace")
    except LookupError:
        return data.decode("cp1252", errors="replace")


def pairs(data):
    """The group-code pairs of a DXF file (bytes) as (code, value): the
    value without its line end, and stripped unless it is text (codes 1 and
    3). Reading stops at a code line that is not a number (a binary DXF, or
    a damaged file) and at a code without its value."""
    lines = decode(data).split("\n")
    out = []
    for i in range(0, len(lines) - 1, 2):
        try:
            code = int(lines[i])
        except ValueError:
            break
        value = lines[i + 1].rstrip("\r")
        out.append((code, value if code in (1, 3) else value.strip()))
    return out


_DECIMAL = re.compile(r"[+-]?([0-9]*)\.?([0-9]*)(?:[eE][+-]?[0-9]+)?")


def number_text(text):
    """A value as the number text to write: the file's own text where it is
    a finite decimal number of at most 17 significant digits; one of more
    digits than a double holds as the float's repr (the same value once
    read); None where it is no number."""
    match = _DECIMAL.fullmatch(text)
    if not match or not (match.group(1) or match.group(2)) or not math.isfinite(float(text)):
        return None
    if len((match.group(1) + match.group(2)).lstrip("0")) > 17:
        return _text(float(text))
    return text


def _text(value):
    """A computed coordinate as its number text: the float's repr."""
    return repr(value + 0.0)   # + 0.0: never "-0.0"


def _add(text, whole):
    """A number text moved by a whole number of units, as decimals."""
    return number_text(format(Decimal(text) + int(whole), "f"))


class Raw:
    """One entity as the file holds it: its type, its pairs after the type,
    and the entities that belong to it (a POLYLINE's VERTEX entities)."""

    def __init__(self, kind, items):
        self.kind = kind
        self.items = items
        self.children = []

    def first(self, code, default=None):
        for c, v in self.items:
            if c == code:
                return v
        return default

    def number(self, code, default=None):
        """The number text (number_text) of the first pair with that code,
        or `default` where there is none; None where it is no number."""
        text = self.first(code)
        return default if text is None else number_text(text)

    def point(self, code=10):
        """The point of codes `code` and `code` + 10 (10/20, 11/21) as
        number texts, or None."""
        x, y = self.number(code), self.number(code + 10)
        return None if x is None or y is None else (x, y)


def sections(items):
    """The sections of a file by name, each the list of its entities (Raw),
    a POLYLINE holding its vertices."""
    out = {}
    current = None
    name = None
    for code, value in items:
        if code == 0:
            if value == "SECTION":
                name, current = None, None
            elif value == "ENDSEC":
                current = None
            elif current is not None:
                current.append(Raw(value, []))
            continue
        if name is None and code == 2 and current is None:
            name = value
            current = out.setdefault(value, [])
        elif current:
            current[-1].items.append((code, value))
    for key, raws in out.items():
        out[key] = _gather_vertices(raws)
    return out


def _gather_vertices(raws):
    out = []
    open_polyline = None
    for raw in raws:
        if raw.kind == "VERTEX" and open_polyline is not None:
            open_polyline.children.append(raw)
            continue
        if raw.kind == "SEQEND":
            open_polyline = None
            continue
        open_polyline = raw if raw.kind == "POLYLINE" else None
        out.append(raw)
    return out


# --------------------------------------------------------------- transforms

def cos_sin(degrees):
    """cos and sin of an angle in degrees, exact at multiples of 90."""
    quarter, rest = divmod(degrees, 90.0)
    if rest == 0.0:
        return ((1.0, 0.0), (0.0, 1.0), (-1.0, 0.0), (0.0, -1.0))[int(quarter) % 4]
    radians = math.radians(degrees)
    return math.cos(radians), math.sin(radians)


class Transform(NamedTuple):
    """x' = a x + b y + e, y' = c x + d y + f."""
    a: float = 1.0
    b: float = 0.0
    c: float = 0.0
    d: float = 1.0
    e: float = 0.0
    f: float = 0.0

    def then(self, outer):
        """This transform, followed by `outer`."""
        a, b, c, d, e, f = outer
        return Transform(a * self.a + b * self.c, a * self.b + b * self.d,
                         c * self.a + d * self.c, c * self.b + d * self.d,
                         a * self.e + b * self.f + e, c * self.e + d * self.f + f)

    def values(self, x, y):
        return (self.a * x + self.b * y + self.e, self.c * x + self.d * y + self.f)

    def point(self, p):
        """A point of number texts moved: the same texts where this is the
        identity; a move by whole units added as decimals, so that the
        number keeps its digits; otherwise the float's repr."""
        if self == IDENTITY:
            return p
        if self[:4] == IDENTITY[:4] and self.e.is_integer() and self.f.is_integer():
            return _add(p[0], self.e), _add(p[1], self.f)
        x, y = self.values(float(p[0]), float(p[1]))
        return _text(x), _text(y)

    def length(self, r):
        """A radius (text) scaled by the transform's mean scale."""
        if self == IDENTITY:
            return r
        return _text(float(r) * math.sqrt(abs(self.a * self.d - self.b * self.c)))

    def linear(self, v):
        """A vector (numbers) turned and scaled, not moved."""
        return (self.a * v[0] + self.b * v[1], self.c * v[0] + self.d * v[1])

    def arc(self, shape):
        """An ArcShape moved: its own texts where the transform only moves
        it; otherwise worked out anew, so that it runs counter-clockwise
        even where the transform mirrors it."""
        if self[:4] == IDENTITY[:4]:
            return shape._replace(centre=self.point(shape.centre))
        r, f = float(shape.r), float(shape.f)
        ct, st = cos_sin(float(shape.t))
        major = self.linear((r * ct, r * st))
        minor = self.linear((-f * r * st, f * r * ct))
        full = shape.is_full()
        return arc_shape(self.point(shape.centre), major, minor, float(shape.a1),
                         float(shape.a2), full)

    def conformal(self):
        """Whether it keeps circles circles (turns, moves, even scales,
        mirrors)."""
        a, b, c, d = self[:4]
        return math.isclose(a * a + c * c, b * b + d * d, rel_tol=1e-12) and \
            abs(a * b + c * d) <= 1e-12 * (a * a + c * c)


class ArcShape(NamedTuple):
    """An arc as the host writes it, as number texts: centre (a point),
    radius, start and end angle (degrees), flatness, angle of the axis;
    its point at angle u is the centre plus the axis turned by t of
    (r cos u, f r sin u), counter-clockwise from a1 to a2."""
    centre: tuple
    r: str
    a1: str
    a2: str
    f: str = "1"
    t: str = "0"

    def is_full(self):
        return math.fmod(float(self.a2) - float(self.a1), 360.0) == 0.0

    def record(self):
        return "ci %s %s %s %s %s %s %s" % (self.centre + self[1:])


def _angle_text(v):
    """An angle in degrees as its text, in [0, 360)."""
    v = math.fmod(v, 360.0)
    v = v + 360.0 if v < 0 else v
    return _text(0.0 if v == 360.0 else v)


def arc_shape(centre, major, minor, a1, a2, full=False):
    """The ArcShape of the curve centre + major cos u + minor sin u, u
    running up from a1 to a2 (degrees): major and minor are any two
    vectors (an ellipse's conjugate half-diameters); the result's axes
    are its own, its angles counter-clockwise. None where it has no
    extent."""
    sweep = 360.0 if full else (a2 - a1) % 360.0
    cross = major[0] * minor[1] - major[1] * minor[0]
    if cross == 0 or not math.isfinite(cross):
        return None
    if cross < 0:   # mirrored: u' = -u runs it the other way round
        minor = (-minor[0], -minor[1])
        a1 = -a2
    dot = major[0] * minor[0] + major[1] * minor[1]
    big = major[0] ** 2 + major[1] ** 2 - minor[0] ** 2 - minor[1] ** 2
    phi = 0.0 if dot == 0 else 0.5 * math.atan2(2 * dot, big)
    c, s = math.cos(phi), math.sin(phi)
    axis = (major[0] * c + minor[0] * s, major[1] * c + minor[1] * s)
    other = (-major[0] * s + minor[0] * c, -major[1] * s + minor[1] * c)
    r = math.hypot(*axis)
    f = math.hypot(*other) / r
    t = math.degrees(math.atan2(axis[1], axis[0]))
    start = a1 - math.degrees(phi)
    if abs(f - 1.0) <= 1e-12:   # a circle: no axis of its own
        f, start, t = 1.0, start + t, 0.0
    if full:
        first = "0"
        last = "360"
    else:
        first = _angle_text(start)
        last = _angle_text(float(first) + sweep)
    return ArcShape(centre, _text(r), first, last, "1" if f == 1.0 else _text(f),
                    "0" if t == 0.0 else _angle_text(t))


IDENTITY = Transform()
MIRROR_X = Transform(a=-1.0)   # an entity seen from below (extrusion 0 0 -1)


def moving(dx, dy):
    return Transform(e=float(dx), f=float(dy))


def scaling(sx, sy):
    return Transform(a=float(sx), d=float(sy))


def rotating(degrees):
    c, s = cos_sin(degrees)
    return Transform(c, -s, s, c)


# --------------------------------------------------------------- entities

class Entity(NamedTuple):
    """One drawn entity, resolved: kind is its DXF type; layer and line type
    are numbers (Drawing.layers and Drawing.linetypes name them), colour an
    ACI number; points are (x, y) number texts."""
    kind: str
    layer: int
    colour: int
    linetype: int
    points: tuple
    closed: bool = False
    radius: str | None = None
    text: str | None = None
    # ARC, ELLIPSE: (ArcShape,); a polyline: for each segment its ArcShape
    # where it bulges, else None; () for the rest
    arcs: tuple = ()


class Style(NamedTuple):
    """What an entity inside a block takes from its INSERT."""
    layer: str
    colour: int
    linetype: str


class Drawing:
    """A DXF file read: its entities, its numbered layers and line types,
    what was skipped (by kind, or kind and reason) and what was drawn (by
    kind, INSERT for each block inserted)."""

    def __init__(self):
        self.entities = []
        self.layers = []          # layer names, numbered from 0
        self.linetypes = [CONTINUOUS]   # line type names, numbered from 1
        self.layer_style = {}     # casefolded name -> (colour, line type name)
        self.blocks = {}          # casefolded name -> (base point, raws)
        self.skipped = Counter()
        self.drawn = Counter()

    def layer_number(self, name):
        return _number(self.layers, name, 0)

    def linetype_number(self, name):
        return _number(self.linetypes, name, 1)


def _number(names, name, first):
    key = name.casefold()
    for i, known in enumerate(names):
        if known.casefold() == key:
            return i + first
    names.append(name)
    return len(names) - 1 + first


# Entities whose points are in the entity's own plane (its extrusion
# direction); the others' points are in world coordinates.
PLANAR = {"LWPOLYLINE", "POLYLINE", "ARC", "CIRCLE", "TEXT", "INSERT"}


def read(data):
    """The Drawing of a DXF file's bytes."""
    drawing = Drawing()
    parts = sections(pairs(data))
    _read_tables(drawing, parts.get("TABLES", []))
    _read_blocks(drawing, parts.get("BLOCKS", []))
    for raw in parts.get("ENTITIES", []):
        _draw(drawing, raw, IDENTITY, None, 0)
    return drawing


def read_file(path):
    with open(path, "rb") as f:
        return read(f.read())


def _read_tables(drawing, raws):
    for raw in raws:
        name = raw.first(2)
        if raw.kind == "LAYER" and name is not None:
            drawing.layer_number(name)
            colour = _colour(raw)
            colour = abs(colour) if colour not in (None, 0) else DEFAULT_COLOUR   # < 0: layer off
            drawing.layer_style[name.casefold()] = (colour, raw.first(6) or CONTINUOUS)
        elif raw.kind == "LTYPE" and name and name.casefold() not in ("byblock", "bylayer"):
            drawing.linetype_number(name)


def _read_blocks(drawing, raws):
    block = None
    for raw in raws:
        if raw.kind == "BLOCK":
            block = []
            base = raw.point() or ("0", "0")
            drawing.blocks[(raw.first(2) or "").casefold()] = (base, block)
        elif raw.kind == "ENDBLK":
            block = None
        elif block is not None:
            block.append(raw)


def _colour(raw):
    try:
        return int(raw.first(62, str(BYLAYER)))
    except ValueError:
        return None


def _style(drawing, raw, outer):
    """The layer, colour and line type of an entity: BYLAYER taken from the
    layer, BYBLOCK and layer 0 inside a block from the INSERT."""
    layer = raw.first(8) or "0"
    if outer and layer == "0":
        layer = outer.layer
    layer_colour, layer_linetype = drawing.layer_style.get(layer.casefold(),
                                                           (DEFAULT_COLOUR, CONTINUOUS))
    colour = _colour(raw)
    if colour == BYBLOCK:
        colour = outer.colour if outer else DEFAULT_COLOUR
    elif colour is None or not 1 <= colour <= 255:
        colour = layer_colour
    linetype = raw.first(6) or "BYLAYER"
    if linetype.casefold() == "byblock":
        linetype = outer.linetype if outer else CONTINUOUS
    elif linetype.casefold() == "bylayer":
        linetype = layer_linetype
    return Style(layer, colour, linetype)


def _draw(drawing, raw, transform, outer, depth):
    """Adds the entity, or for an INSERT its block's entities, to the drawing."""
    style = _style(drawing, raw, outer)
    extrusion = raw.number(230, "1")
    if raw.kind in PLANAR and extrusion is not None and float(extrusion) < 0:
        transform = MIRROR_X.then(transform)
    if raw.kind == "INSERT":
        _insert(drawing, raw, transform, style, depth)
        return
    shape = _SHAPES.get(raw.kind)
    if shape is None:
        drawing.skipped[raw.kind] += 1
        return
    made = shape(raw)
    if made is None or isinstance(made, str):
        drawing.skipped["%s (%s)" % (raw.kind, made or "incomplete")] += 1
        return
    points, closed, radius, text, arcs = made
    arcs = tuple(None if a is None else transform.arc(a) for a in arcs)
    if raw.kind in ("ARC", "ELLIPSE") and None in arcs:
        drawing.skipped["%s (no extent)" % raw.kind] += 1
        return
    if raw.kind == "CIRCLE" and not transform.conformal():
        # An uneven scale makes the circle a full ellipse.
        full = ArcShape(points[0], radius, "0", "360")
        arcs = tuple(a for a in (transform.arc(full),) if a is not None)
    drawing.entities.append(Entity(
        raw.kind, drawing.layer_number(style.layer), style.colour,
        drawing.linetype_number(style.linetype),
        tuple(transform.point(p) for p in points), closed,
        None if radius is None else transform.length(radius), text, arcs))
    drawing.drawn[raw.kind] += 1


def _insert(drawing, raw, transform, style, depth):
    """The entities of the INSERT's block, each taken from the block's base
    point, scaled, stepped for a column and row of an array, turned, and
    put at the insertion point."""
    block = drawing.blocks.get((raw.first(2) or "").casefold())
    if block is None:
        drawing.skipped["INSERT (no such block)"] += 1
        return
    if depth >= MAX_DEPTH:
        drawing.skipped["INSERT (nested too deep)"] += 1
        return
    (bx, by), raws = block
    at = raw.point() or ("0", "0")
    numbers = [raw.number(code, default) for code, default in
               ((41, "1"), (42, "1"), (50, "0"), (70, "1"), (71, "1"), (44, "0"), (45, "0"))]
    if None in numbers:
        drawing.skipped["INSERT (incomplete)"] += 1
        return
    sx, sy, angle, columns, rows, column_step, row_step = (float(n) for n in numbers)
    drawing.drawn["INSERT"] += 1
    for column in range(max(1, int(columns))):
        for row in range(max(1, int(rows))):
            placed = (moving(-float(bx), -float(by)).then(scaling(sx, sy))
                      .then(moving(column * column_step, row * row_step))
                      .then(rotating(angle)).then(moving(float(at[0]), float(at[1])))
                      .then(transform))
            for inner in raws:
                _draw(drawing, inner, placed, style, depth + 1)


# Each shape gives (points, closed, radius, text, arcs) in the entity's own
# coordinates; None where a number it needs is missing or unreadable, or
# why it is not drawn.

def _line(raw):
    a, b = raw.point(10), raw.point(11)
    return None if a is None or b is None else ((a, b), False, None, None, ())


def _lwpolyline(raw):
    points, bulges, x = [], [], None
    for code, value in raw.items:
        if code == 10:
            x = number_text(value)
        elif code == 20 and x is not None:
            points.append((x, number_text(value)))
            bulges.append(None)
            x = None
        elif code == 42 and points:
            bulges[-1] = number_text(value)
    if len(points) < 2 or any(None in p for p in points):
        return None
    return points, _closed(raw), None, None, _bulge_arcs(points, bulges, _closed(raw))


def _polyline(raw):
    flags = _flags(raw)
    if flags & (16 | 64):
        return "mesh"
    vertices = [v for v in raw.children if not _flags(v) & 16]   # 16: a spline's frame
    points = [v.point() for v in vertices]
    if len(points) < 2 or None in points:
        return None
    bulges = [v.number(42) for v in vertices]
    return points, _closed(raw), None, None, _bulge_arcs(points, bulges, _closed(raw))


def _bulge_arcs(points, bulges, closed):
    """For each segment of a polyline, the arc its bulge makes of it (the
    tangent of a quarter of its angle, counter-clockwise where positive),
    or None where it is straight."""
    ends = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return tuple(_bulge_arc(p, q, b) for (p, q), b in zip(ends, bulges))


def _bulge_arc(p, q, bulge):
    if bulge is None or float(bulge) == 0.0 or p == q:
        return None
    b = float(bulge)
    (px, py), (qx, qy) = (float(v) for v in p), (float(v) for v in q)
    dx, dy = qx - px, qy - py
    k = (1.0 - b * b) / (4.0 * b)   # the centre: off the chord's middle, square to it
    cx, cy = (px + qx) / 2.0 - k * dy, (py + qy) / 2.0 + k * dx
    r = math.hypot(dx, dy) * (1.0 + b * b) / (4.0 * abs(b))
    first, last = (p, q) if b > 0 else (q, p)
    a1 = math.degrees(math.atan2(float(first[1]) - cy, float(first[0]) - cx))
    a2 = math.degrees(math.atan2(float(last[1]) - cy, float(last[0]) - cx))
    return ArcShape((_text(cx), _text(cy)), _text(r), _angle_text(a1), _angle_text(a2))


def _arc(raw):
    centre, r = raw.point(), raw.number(40)
    start, end = raw.number(50, "0"), raw.number(51, "360")
    if None in (centre, r, start, end):
        return None
    if float(r) <= 0:
        return "no extent"
    return (centre,), False, None, None, (ArcShape(centre, r, start, end),)


def _ellipse(raw):
    """An ELLIPSE: its centre, the end of its major axis from the centre
    (11/21), the ratio of its axes (40) and its start and end parameter in
    radians (41/42). Its points are in world coordinates; seen from below
    (extrusion 0 0 -1) it runs the other way round."""
    centre, axis = raw.point(), raw.point(11)
    ratio = raw.number(40)
    start, end = raw.number(41, "0"), raw.number(42, repr(2 * math.pi))
    extrusion = raw.number(230, "1")
    if None in (centre, axis, ratio, start, end, extrusion):
        return None
    mx, my, k = float(axis[0]), float(axis[1]), float(ratio)
    if float(extrusion) < 0:
        k = -k
    start, end = float(start), float(end)
    turn = (end - start) % (2 * math.pi)
    full = min(turn, 2 * math.pi - turn) < 1e-9
    shape = arc_shape(centre, (mx, my), (-k * my, k * mx), math.degrees(start),
                      math.degrees(end), full)
    if shape is None:
        return "no extent"
    return (centre,), False, None, None, (shape,)


def _circle(raw):
    centre, r = raw.point(), raw.number(40)
    return None if centre is None or r is None else ((centre,), False, r, None, ())


def _text_entity(raw):
    at = raw.point()
    if at is None:
        return None
    if raw.kind == "MTEXT":
        text = mtext_plain("".join(v for c, v in raw.items if c == 3) + raw.first(1, ""))
    else:
        text = special_characters(unicode_escapes(raw.first(1, "")))
    return (at,), False, None, text, ()


def _point(raw):
    at = raw.point()
    return None if at is None else ((at,), False, None, None, ())


def _flags(raw):
    try:
        return int(raw.first(70, "0"))
    except ValueError:
        return 0


def _closed(raw):
    return bool(_flags(raw) & 1)


_SHAPES = {"LINE": _line, "LWPOLYLINE": _lwpolyline, "POLYLINE": _polyline, "ARC": _arc,
           "ELLIPSE": _ellipse, "CIRCLE": _circle, "TEXT": _text_entity, "MTEXT": _text_entity, "POINT": _point}


# --------------------------------------------------------------- text

def unicode_escapes(text):
    r"""\U+XXXX as the character it names."""
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


_SPECIAL = {"d": "\N{DEGREE SIGN}", "p": "\N{PLUS-MINUS SIGN}", "c": "\N{DIAMETER SIGN}",
            "%": "%", "u": "", "o": "", "k": ""}


def special_characters(text):
    """%%d, %%p, %%c as the degree, plus-minus and diameter signs, %%nnn as
    that character, %%% as %; the underline and overline switches
    removed."""
    def one(m):
        code = m.group(1)
        if code.isdigit():
            return chr(int(code))
        return _SPECIAL.get(code.lower(), m.group(0))
    return re.sub(r"%%(\d{3}|.)", one, text)


_MTEXT_CODE = re.compile(
    r"\\([\\{}])"              # an escaped backslash or brace
    r"|\\[PX~]"                # a new paragraph, a wrap, a hard blank
    r"|\\S([^;]*);"            # a stacked fraction a^b, a/b, a#b
    r"|\\[ACFHQTWfchpqtw][^;\\]*;"    # a setting with its value
    r"|\\[LlOoKkN]"            # a switch
    r"|[{}]")                  # a group


def mtext_plain(text):
    """The words of an MTEXT: unicode escapes and special characters
    resolved, paragraph breaks and hard blanks as blanks, stacked
    fractions as a/b, formatting codes and groups removed."""
    def one(m):
        if m.group(1):
            return m.group(1)
        if m.group(2) is not None:
            return re.sub(r"[\^#]", "/", m.group(2))
        return " " if m.group(0)[1:2] in ("P", "X", "~") else ""
    return special_characters(_MTEXT_CODE.sub(one, unicode_escapes(text)))
