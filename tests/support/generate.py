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
"""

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
