"""Exchange files made from a seed, with settings for each use.

Everything here draws from the random.Random it is given, so the same seed
gives the same bytes. One vocabulary of records serves every use:

  drawing()       what a host hands over from a plan drawing: polyline
                  blocks and loose segments in millimetres, attribute
                  changes, text, circles, other records; with odd=True
                  also records of odd forms, zero-length segments and,
                  now and then, a last line without a line end. Plain for
                  the benchmarks and the kill test, odd for the fault,
                  full-disk and fuzz inputs.
  OddForms        every record kind the exchange file can hold, with odd
                  number forms, long lines, NUL, Ctrl-Z and lone CR bytes,
                  mixed line ends: the differential test, and the odd
                  records of drawing().
  chain_records() a few records on a small grid of points, so that ends
                  meet, segments repeat and turn back, with "pl" blocks and
                  other records between them and, at some rate, infinite
                  and undefined coordinates: the property test and the
                  host stand-in's test.
  many_segments() a selection of many segments, for the line limit.
  reordered()     a selection's elements in another order, its polyline
                  blocks whole.
  arc_outlines()  outlines with arcs, as a host writes them: plates with
                  fillets, slots, walls with door swings, elliptic bends,
                  turned and placed apart, their straight runs loose or
                  in blocks; arcs that touch no segment; ends that meet an
                  arc's end nearly or not quite: the route property test.
"""

import math

from tests.support import arcs

# --------------------------------------------------------------- shared


def pick(rng, table):
    """One roll of rng.random() goes down the table of (bound, make): the
    first entry whose bound is above the roll and whose make() gives
    something (not None) decides; make() draws its own numbers after the
    roll. The last bound is 1."""
    roll = rng.random()
    for bound, make in table:
        if roll < bound:
            made = make()
            if made is not None:
                return made
    raise ValueError("no entry of the table gave a record")


def segment(x1, y1, x2, y2):
    """A segment record of four number texts."""
    return " %s %s %s %s" % (x1, y1, x2, y2)


def crlf_file(lines, last_end=True):
    """The bytes of lines (text in latin-1, so any byte) joined by CR LF,
    with or without a line end after the last one."""
    text = "\r\n".join(lines) + ("\r\n" if lines and last_end else "")
    return text.encode("latin-1")


# --------------------------------------------------------------- drawings

SHEET = 42000.0  # millimetres

LABELS = ("ROOM", "DOOR W900", "WC", "\x83\x4c\x83\x62\x83\x60\x83\x93",  # code page 932
          "\x97\x81\x8a\xd4", "1:100")


def millimetres(rng, centre=None, spread=3000.0):
    """A coordinate in millimetres with up to three decimals on the sheet,
    anywhere or near `centre`."""
    if centre is None:
        v = rng.uniform(0.0, SHEET)
    else:
        v = min(SHEET, max(0.0, centre + rng.uniform(-spread, spread)))
    decimals = rng.choice((0, 0, 1, 2, 3))
    text = f"{v:.{decimals}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


class Drawing:
    """The records of one plan drawing, as lists of lines (text)."""

    def __init__(self, rng, odd=False):
        self.rng = rng
        self.odd = OddForms(rng) if odd else None
        self.x, self.y = self.mm(), self.mm()   # where the last segment ended

    def mm(self, centre=None):
        return millimetres(self.rng, None if centre is None else float(centre))

    def polyline(self):
        """A polyline block: each segment starts where the last ended."""
        out = ["pl"]
        for _ in range(self.rng.randint(3, 12)):
            nx, ny = self.mm(self.x), self.mm(self.y)
            out.append(segment(self.x, self.y, nx, ny))
            self.x, self.y = nx, ny
        out.append("#")
        return out

    def loose(self):
        """Loose segments, some touching the last, some drawn the other way."""
        rng, out = self.rng, []
        for _ in range(rng.randint(1, 6)):
            if rng.random() < 0.4:
                sx, sy = self.x, self.y
            else:
                sx, sy = self.mm(), self.mm()
            ex, ey = self.mm(sx), self.mm(sy)
            if rng.random() < 0.5:
                sx, sy, ex, ey = ex, ey, sx, sy
            out.append(segment(sx, sy, ex, ey))
            self.x, self.y = ex, ey
        return out

    def attributes(self):
        rng, out = self.rng, []
        for code, values in (("ly", "0123456789abcdef"), ("lc", "123456789"), ("lt", "12345")):
            if rng.random() < 0.6:
                out.append(code + rng.choice(values))
        if rng.random() < 0.2:
            out.append("lg" + rng.choice("0123456789abcdef"))
        return out

    def text(self):
        label = self.rng.choice(LABELS)
        return [f"ch {self.mm()} {self.mm()} 1 0 \"{label}\""]

    def circle(self):
        return [f"ci {self.mm()} {self.mm()} {self.rng.randint(50, 2000)}"]

    def other(self):
        """Points, hatching flags and other records that are copied."""
        forms = (f"pt {self.mm()} {self.mm()}", "z 1", "bz 0", "hs", f"cn {self.mm()} {self.mm()} 3")
        return [self.rng.choice(forms)]

    def odd_record(self):
        """A zero-length segment where the chain ends, a long line, a record
        with a NUL, Ctrl-Z or lone CR byte, or another record of the odd
        forms."""
        odd = self.odd
        record = pick(self.rng, [
            (0.15, lambda: segment(self.x, self.y, self.x, self.y).encode("latin-1")),
            (0.30, odd.long_line),
            (0.40, lambda: odd.damage(odd.other(), rate=1.0)),
            (1.00, odd.record),
        ])
        return [record.decode("latin-1")]

    def records(self):
        """The next records of the drawing."""
        if self.odd and self.rng.random() < 0.5:
            return self.odd_record()
        return pick(self.rng, [
            (0.30, self.polyline),
            (0.75, self.loose),
            (0.82, self.attributes),
            (0.90, self.text),
            (0.96, self.circle),
            (1.00, self.other),
        ])


def drawing(rng, lines, odd=False, kind=Drawing):
    """Bytes of a drawing-like exchange file of exactly `lines` lines, CR LF
    line ends. Plain, no line is longer than 254 bytes; with `odd`, records
    of odd forms stand among them, and every other file has no line end
    after its last line. `kind` is Drawing or a class derived from it."""
    d = kind(rng, odd)
    out = ["hq", "lg0", "ly2", "lc1", "lt1"]
    while len(out) < lines:
        out += d.records()
    return crlf_file(out[:lines], last_end=not odd or rng.random() < 0.5)


# --------------------------------------------------------------- odd forms

# Numbers as "%lf" meets them in segment records: forms the C library on
# Linux reads fully, partly or not at all.
ODD_REALS = [
    "+5", "1e", "1e+", "1e-", "0x1p3", "0x", "0X1P-3", "0x1.8p1", "0x.8", "0x1p", "0x1p+",
    "inf", "-inf", "INF", "infinity", "-Infinity", "infin", "nan", "-nan", "NaN",
    "nan(123)", "nan()", "nan(", "1e400", "-1e400", "1e-400", "-0", "-0.0", "1e300",
    "-1e300", "123456789.123456789", "1.7976931348623157e308", "1.8e308", "4.9e-324",
    "1e-320", "2.2250738585072014e-308", ".5", "5.", "-.5e-3", ".", "-", "+", "e5",
    "0.1", "0.0000000000005", "0.0000000000015", "2.5e-13", "-0.0000000000004",
    "9007199254740993", "1e22", "1e23", "00012", "1,5", "12abc", "--1", "+-1", "1E5",
    "1.5E+3", "99999999999999999999", "3.14159265358979323846264338327950288",
    "0.49999999999949999", "1000000.0000005", "0e0", "0x10", "1e0x", "12345678901234567890123",
]

# Numbers as "%x" and "%d" meet them in attribute records.
ODD_HEX = ["0", "3", "14", "1f", "FF", "ffffffff", "100000000", "-1", "0x10", "0X", "a",
           "7fffffff", "80000000", "123456789abc", "+e", "-0x5", "g", "", "  b", "\t5", "14 3"]
ODD_DEC = ["1", "5", "20", "-3", "", "x", "2147483647", "2147483648", "-2147483648",
           "-2147483649", "99999999999", "+4", " 9", "0x5", "1e3", "007", "- 4", "3.9", "\t6"]

ODD_OTHERS = [
    b"pl", b"pl 3", b"#", b"# comment", b"#####", b"hq", b"hq 1 2 3", b"hd", b"hd 1",
    b"hs", b"hs 5 6", b"hc", b"hcx", b"hc 1", b"ci 0 0 5 0 360", b"ci", b"z",
    b"z text here", b"bz 1 2 3 4", b"ch 1 2 3 4 \"abc\"", b"tx", b"\x82\xa0\x82\xa2",
    b"\x93\xfa\x96\x7b", b"\tx 1 2", b"LY3", b"Pl", b"", b"h", b"l", b"c", b"p",
    b"\x1a", b"ly", b"lt", b"lc", b"lg", b" ", b"  ",
]


class OddForms:
    """Records of every kind the exchange file can hold, in odd forms."""

    def __init__(self, rng):
        self.rng = rng
        self.points = []

    def real(self):
        r = self.rng
        return pick(r, [
            (0.08, lambda: r.choice(ODD_REALS)),
            (0.45, lambda: str(r.randint(-50, 50))),
            (0.75, lambda: f"{r.uniform(-1000, 1000):.{r.randint(0, 15)}f}"),
            (0.90, lambda: repr(r.uniform(-1, 1) * 10 ** r.randint(-15, 15))),
            (1.00, lambda: f"{r.uniform(-1e6, 1e6):.{r.randint(1, 9)}e}"),
        ])

    def point(self):
        # An earlier point often, so that segments meet end to end, repeat
        # one another or turn back.
        if self.points and self.rng.random() < 0.55:
            return self.rng.choice(self.points)
        p = (self.real(), self.real())
        self.points.append(p)
        return p

    def segment(self):
        r = self.rng
        (x1, y1), (x2, y2) = self.point(), self.point()
        nums = [x1, y1, x2, y2]
        k = r.random()
        if k < 0.05:
            nums = nums[:r.randint(0, 3)]  # too few: earlier values stay
        elif k < 0.1:
            nums[r.randrange(4)] += r.choice(["x", "abc", ",", "e"])
        elif k < 0.13:
            nums = [x1, y1, x1, y1]  # zero length
        seps = [r.choice([" ", " ", "  ", "\t", " \t "]) for _ in nums]
        text = "".join(s + n for s, n in zip(seps, nums))
        if r.random() < 0.1:
            text += r.choice([" ", " 99", " tail text", "\t"])
        if not text.startswith((" ", "\t")) or r.random() < 0.5:
            text = " " + text.lstrip(" ")
        return text.encode()

    def attribute(self):
        r = self.rng
        code = r.choice(["lg", "ly", "lt", "lc"])
        value = r.choice(ODD_HEX if code in ("lg", "ly") else ODD_DEC)
        if r.random() < 0.7 and not value.startswith(("-", "+")):
            value = str(r.randint(0, 40)) if code in ("lt", "lc") else format(r.randint(0, 40), "x")
        sep = r.choice(["", "", " ", "  "])
        tail = r.choice(["", "", " ", " x"])
        return f"{code}{sep}{value}{tail}".encode()

    def other(self):
        return self.rng.choice(ODD_OTHERS)

    def long_line(self):
        r = self.rng
        k = r.randrange(6)
        if k == 0:
            return b"z" + b"a" * r.randint(250, 600)
        if k == 1:
            return b"#" + b"-" * r.randint(250, 520)
        if k == 2:
            # The 255th byte a blank: the second piece reads as a segment.
            return b"z" + b"a" * 253 + b" 1 2 3 4"
        if k == 3:
            nums = " ".join(self.real() for _ in range(r.randint(40, 90)))
            return (" " + nums).encode()
        if k == 4:
            return b"z" * r.choice([252, 253, 254, 255, 507, 508, 509])
        return b"ly" + b" " * r.randint(250, 300) + b"3"

    def record(self):
        rec = pick(self.rng, [
            (0.50, self.segment),
            (0.70, self.attribute),
            (0.97, self.other),
            (1.00, self.long_line),
        ])
        return self.damage(rec)

    def damage(self, rec, rate=0.04):
        """Now and then (at `rate`) a NUL, a Ctrl-Z or a lone CR inside the
        record."""
        r = self.rng
        if r.random() < rate:
            at = r.randint(0, len(rec))
            rec = rec[:at] + r.choice([b"\0", b"\x1a", b"\r", b"\r\r"]) + rec[at:]
        return rec

    def file(self):
        """Bytes of an exchange file of 0 to 40 records: CR LF, LF or mixed
        line ends, now and then none after the last line."""
        r = self.rng
        n = r.choice([0, 1, 2, 3] + [r.randint(4, 40)] * 8)
        ends = r.choice(["crlf"] * 6 + ["lf"] * 2 + ["mixed"] * 2)
        out = bytearray()
        for i in range(n):
            out += self.record()
            if ends == "crlf":
                end = b"\r\n"
            elif ends == "lf":
                end = b"\n"
            else:
                end = r.choice([b"\r\n", b"\n", b"\r\r\n", b"\r\n\r\n", b"\r", b"\n\r"])
            if i == n - 1 and r.random() < 0.25:
                end = b""  # last line without a line end
            out += end
        return bytes(out)


# --------------------------------------------------------------- chains

SPECIAL = ["inf", "-inf", "-0", "nan", "0.5", "-1.25", "1e3", "0.1"]
SPECIAL_RATES = (0.0, 0.0, 0.03, 0.15, 0.5)

CHAIN_OTHERS = ["#", "# note", "lc3", "ly2", "lt4", "lg1", "ci text",
                "zz 1 2", "hq x", "hs", "hc1", "bz 0"]


def grid(rng, special_rate):
    """A coordinate on the grid -2 to 2, or at `special_rate` one of a few
    special forms (infinite, undefined, minus zero, fractions)."""
    if rng.random() < special_rate:
        return rng.choice(SPECIAL)
    return str(rng.randint(-2, 2))


def next_segment(rng, prev, special_rate):
    """A segment (four texts) that often shares points with the one before."""
    def new():
        return [grid(rng, special_rate) for _ in range(4)]

    if prev is None:
        return new()

    def zero():
        p = [grid(rng, special_rate) for _ in range(2)]
        return p + p

    return pick(rng, [
        (0.12, lambda: list(prev)),                                          # duplicate
        (0.22, lambda: prev[2:] + prev[:2]),                                 # reversed copy
        (0.40, lambda: prev[2:] + [grid(rng, special_rate) for _ in range(2)]),  # continues
        (0.50, lambda: [grid(rng, special_rate) for _ in range(2)] + prev[:2]),  # ends at its start
        (0.56, zero),                                                        # zero length
        (1.00, new),
    ])


def chain_records(rng, most=14, special_rates=SPECIAL_RATES):
    """0 to `most` records (text, no line ends): segments on a small grid,
    "pl" lines and other records between them. The rate of special
    coordinates is drawn from `special_rates`."""
    special_rate = rng.choice(special_rates)
    records = []
    prev = None
    for _ in range(rng.randint(0, most)):
        r = rng.random()
        if r < 0.12:
            records.append("pl")
        elif r < 0.22:
            records.append(rng.choice(CHAIN_OTHERS))
        else:
            prev = next_segment(rng, prev, special_rate)
            records.append(" " + " ".join(prev))
    return records


# --------------------------------------------------------------- other orders

def elements(recs):
    """The records (text) in the elements that keep together when a
    selection is put in another order: a "pl" record with the segments of
    its block, each other record alone."""
    out = []
    in_block = False
    for r in recs:
        if r.startswith("pl"):
            out.append([r])
            in_block = True
        elif r.startswith(" ") and in_block:
            out[-1].append(r)
        else:
            in_block = in_block and not (r.startswith("#") or r[:2] in ("lg", "ly", "lt", "lc"))
            out.append([r])
    return out


def reordered(rng, recs):
    """The selection's elements in an order drawn from rng, as a host
    writes a selection in the order its elements were made; each block
    ends where its segments end."""
    els = elements(recs)
    rng.shuffle(els)
    flat = []
    for e in els:
        flat += e
        if e[0].startswith("pl"):
            flat.append("#")
    return flat


# --------------------------------------------------------------- many segments

def many_segments(lines, touching):
    """A selection of `lines` segments: each touching the last, or none."""
    if touching:
        rows = [b" %d 0 %d 0\r\n" % (i, i + 1) for i in range(lines)]
    else:
        rows = [b" %d 0 %d 1\r\n" % (2 * i, 2 * i) for i in range(lines)]
    return b"".join(rows)


# --------------------------------------------------------------- outlines with arcs

class Outline:
    """The records of one outline, drawn in its own coordinates and turned
    by `turn` degrees about its origin, placed at `at`. Ends are worked out
    in Python, the way a host works them out: a segment from the corners,
    an arc from its centre and angles, so that where they meet they agree
    only to the last few bits, unless the turn is a multiple of 90."""

    def __init__(self, rng, at, turn):
        self.rng = rng
        self.at = at
        self.turn = turn
        self.cos, self.sin = arcs.cos_sin(turn)
        self.elements = []
        self.run = []       # a straight run being drawn: its points

    def place(self, p):
        x, y = p
        return (self.at[0] + self.cos * x - self.sin * y, self.at[1] + self.sin * x + self.cos * y)

    def line(self, p, q):
        """A straight piece from p to q: goes on the run being drawn."""
        if not self.run:
            self.run = [p]
        self.run.append(q)

    def end_run(self):
        """The run drawn so far: a polyline block, or loose segments in any
        direction and order."""
        points, self.run = [self.place(p) for p in self.run], []
        if len(points) < 2:
            return
        pairs = list(zip(points, points[1:]))
        rng = self.rng
        if rng.random() < 0.5:
            if rng.random() < 0.5:
                pairs = [(q, p) for p, q in reversed(pairs)]
            self.elements.append(["pl"] + [segment(*map(repr, p + q)) for p, q in pairs] + ["#"])
            return
        for p, q in pairs:
            if rng.random() < 0.5:
                p, q = q, p
            self.elements.append([segment(*map(repr, p + q))])

    def arc(self, centre, r, a1, a2, f=1.0, t=0.0):
        """An arc in the outline's coordinates, counter-clockwise from a1
        to a2; it ends the straight run. Angles written as a host may:
        now and then a turn more or less."""
        self.end_run()
        rng = self.rng
        cx, cy = self.place(centre)
        # A circle's arc turns with its angles, an ellipse's with its axis.
        shift = 360.0 * rng.choice((0, 0, 0, 0, 1, -1))
        turn_angles = self.turn if f == 1.0 else 0.0
        a1, a2 = a1 + turn_angles + shift, a2 + turn_angles + shift
        if rng.random() < 0.3:
            a2 += 360.0 * rng.choice((1, -1))   # the same end, a turn away
        words = [repr(cx), repr(cy), repr(float(r)), repr(a1), repr(a2)]
        if f != 1.0 or rng.random() < 0.6:
            words += [repr(float(f)), repr(t + self.turn if f != 1.0 else 0.0)]
        self.elements.append(["ci " + " ".join(words)])

    def local_arc(self, centre, r, a1, a2, f=1.0, t=0.0):
        """The Arc in the outline's own coordinates (to find its ends)."""
        return arcs.Arc(centre[0], centre[1], r, a1, a2, f, t)


def plate(o, w, h, radii, open_side):
    """A plate w x h with a fillet of radii[i] (0: a sharp corner) at each
    corner, counter-clockwise from the lower left; with open_side, one
    straight side is left out."""
    r0, r1, r2, r3 = radii
    sides = [((r0, 0), (w - r1, 0)), ((w, r1), (w, h - r2)), ((w - r2, h), (r3, h)),
             ((0, h - r3), (0, r0))]
    corners = [((w - r1, r1), r1, 270, 360), ((w - r2, h - r2), r2, 0, 90),
               ((r3, h - r3), r3, 90, 180), ((r0, r0), r0, 180, 270)]
    for k in range(4):
        if k != open_side:
            o.line(*sides[k])
        else:
            o.end_run()
        centre, r, a1, a2 = corners[k]
        if r:
            o.arc(centre, r, a1, a2)
    o.end_run()


def slot(o, length, r):
    """A slot: two straight sides and a half circle at each end, now and
    then drawn as two quarters that meet one another."""
    o.line((0, -r), (length, -r))
    for centre, a1 in (((length, 0), 270), ((0, 0), 90)):
        if o.rng.random() < 0.5:
            o.arc(centre, r, a1, a1 + 180)
        else:
            o.arc(centre, r, a1 + 90, a1 + 180)
            o.arc(centre, r, a1, a1 + 90)
        if centre[0]:
            o.line((length, r), (0, r))
    o.end_run()


def door(o, before, width, after, swing):
    """A wall with a door: the wall to the hinge, the leaf standing open
    at a right angle, its swing from the leaf's end to the far jamb, the
    wall on; swing 0 to 3 opens it to one side or the other, hinged on
    either jamb."""
    hinge = before if swing < 2 else before + width
    side = 1 if swing % 2 == 0 else -1
    o.line((0, 0), (before, 0))
    o.end_run()
    o.line((hinge, 0), (hinge, side * width))
    o.end_run()
    if swing < 2:
        o.arc((hinge, 0), width, 0 if side > 0 else 270, 90 if side > 0 else 360)
    else:
        o.arc((hinge, 0), width, 90 if side > 0 else 180, 180 if side > 0 else 270)
    o.line((before + width, 0), (before + width + after, 0))
    o.end_run()


def bend(o, a, b, t, legs):
    """An elliptic quarter (half axes a and b, axis at t degrees) with a
    straight leg from each end."""
    arc = o.local_arc((0, 0), a, 0.0, 90.0, b / a, t)
    start, end = arc.ends()
    ct, st = arcs.cos_sin(t)
    o.line((start[0] + legs * st * -1, start[1] + legs * ct * -1), start)
    o.end_run()
    o.arc((0, 0), a, 0.0, 90.0, b / a, t)
    o.line(end, (end[0] - legs * ct, end[1] - legs * st))
    o.end_run()


def stray_arcs(o, r, whole):
    """Arcs that meet no segment: one alone, or two that make a circle."""
    if whole:
        o.arc((0, 0), r, 0, 180)
        o.arc((0, 0), r, 180, 360)
    else:
        o.arc((0, 0), r, 30, 200)


def near_misses(rng, recs, rate=0.3):
    """The selection with, now and then, a segment end that met an arc's
    end moved off it: by 1e-11 of its size (it still meets) or by 0.05 (a
    gap, closed by a tolerance of /f0.3)."""
    ends = []
    for r in recs:
        arc = arcs.arc_of(r) if r.startswith("ci") else None
        if arc:
            ends += arc.ends()
    out = []
    for r in recs:
        if r.startswith(" ") and ends and rng.random() < rate:
            v = [float(t) for t in r.split()]
            for i in (0, 2):
                if any(math.hypot(v[i] - e[0], v[i + 1] - e[1]) < 1e-6 for e in ends):
                    step = rng.choice((1e-11 * max(1.0, abs(v[i]), abs(v[i + 1])), 0.05))
                    v[i] += step
            r = segment(*map(repr, v))
        out.append(r)
    return out


def arc_outlines(rng, most=3):
    """A selection (lines of text) of one to `most` outlines with arcs and
    now and then arcs that meet no segment, a text, a circle and a layer
    change, each outline in a cell of its own on a sheet."""
    makers = [
        lambda o: plate(o, rng.uniform(20, 100), rng.uniform(20, 100),
                        [rng.choice((0, 1, 5, 10)) for _ in range(4)],
                        rng.choice((None, None, None, rng.randrange(4)))),
        lambda o: slot(o, rng.uniform(10, 60), rng.uniform(1, 8)),
        lambda o: door(o, rng.uniform(10, 50), rng.choice((8, 9, 7.5)), rng.uniform(10, 50),
                       rng.randrange(4)),
        lambda o: bend(o, rng.uniform(5, 20), rng.uniform(2, 5), rng.uniform(0, 360),
                       rng.uniform(3, 20)),
    ]
    cells = rng.sample(range(16), 4)
    elements = []
    for k in range(rng.randint(1, most)):
        turn = rng.choice((0.0, 90.0, 180.0, 270.0, rng.uniform(0, 360), rng.uniform(-720, 720)))
        o = Outline(rng, (300.0 * (cells[k] % 4), 300.0 * (cells[k] // 4)), turn)
        rng.choice(makers)(o)
        elements += o.elements
    if rng.random() < 0.4:
        o = Outline(rng, (300.0 * (cells[3] % 4), 300.0 * (cells[3] // 4)), rng.uniform(0, 360))
        stray_arcs(o, rng.uniform(2, 30), rng.random() < 0.5)
        elements += o.elements
    for extra in ('ch 1 2 1 0 "DOOR"', "ci 500 500 20", "ly3", "lc5"):
        if rng.random() < 0.3:
            elements.append([extra])
    rng.shuffle(elements)
    return [r for e in elements for r in e]
