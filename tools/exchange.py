"""Reading exchange files the way segchain reads them.

Shared by the host stand-in (host.py) and the picture maker (svg.py).
Python 3 standard library only.

An exchange file is text, one record per line, CR LF line ends.  segchain
turns CR LF into LF, cuts every line into pieces of at most 254 bytes and
decides the fate of each line by the first bytes of its first piece; the
later pieces of a long line share that fate.  The fates:

  segment    first byte blank: four coordinates x1 y1 x2 y2; chained,
             or dropped when its start equals its end (zero length)
  rewritten  "hq": replaced by "hd"
  dropped    "hs", "hc", "pl", "#"
  absorbed   "ly", "lc", "lt": become the attributes of the chain
  copied     "lg", "ci" and every other record, unchanged
"""

import math
import re

PIECE = 254

SEGMENT = "segment"
ZERO = "zero-length segment"
REWRITTEN = "rewritten"
DROPPED = "dropped"
ABSORBED = "absorbed"
COPIED = "copied"


def lines_of(data):
    """Splits exchange-file bytes into lines (LF kept), CR LF read as LF."""
    text = data.replace(b"\r\n", b"\n")
    return text.splitlines(keepends=True) if text else []


def pieces_of(line):
    """The record pieces that the program reads for one line."""
    return [line[i:i + PIECE] for i in range(0, len(line), PIECE)] or [line]


def kind_of(record):
    """The fate of a record by its first bytes (the program's decision table)."""
    head = record[:2]
    if head == b"hq":
        return REWRITTEN
    if head in (b"hs", b"hc", b"pl") or record[:1] == b"#":
        return DROPPED
    if record[:1] == b" ":
        return SEGMENT
    if head in (b"ly", b"lt", b"lc"):
        return ABSORBED
    return COPIED


# A number as the C library's "%lf" reads it: an optional sign, then a
# decimal form (an exponent marker without digits is consumed and ignored),
# a hexadecimal form, or inf / infinity / nan in any case.
_NUMBER = re.compile(
    rb"[+-]?(?:"
    rb"0[xX](?:[0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)(?:[pP][+-]?[0-9]*)?"
    rb"|(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]*)?"
    rb"|(?i:infinity|inf|nan(?:\([0-9A-Za-z_]*\))?)"
    rb")")
_SPACE = b" \t\n\v\f\r"


def _value(token):
    text = token.decode("ascii")
    sign = -1.0 if text.startswith("-") else 1.0
    body = text.lstrip("+-")
    low = body.lower()
    if low.startswith("inf"):
        return sign * math.inf
    if low.startswith("nan"):
        return math.nan
    if low.startswith("0x"):
        hexpart = re.match(r"0x[0-9a-f]*\.?[0-9a-f]*(?:p[+-]?[0-9]+)?", low).group(0)
        if "p" not in hexpart:
            hexpart += "p0"
        return sign * float.fromhex(hexpart)
    decimal = re.match(r"[0-9]*\.?[0-9]*(?:e[+-]?[0-9]+)?", low).group(0)
    return sign * float(decimal)


def scan_numbers(text, count):
    """Reads up to count numbers as "%lf %lf ..." does; stops at the first
    field that cannot be read.  Returns the numbers read."""
    values = []
    pos = 0
    while len(values) < count:
        while pos < len(text) and text[pos] in _SPACE:
            pos += 1
        match = _NUMBER.match(text, pos)
        if not match:
            break
        if match.group(0).lstrip(b"+-") == b"0" and text[match.end():match.end() + 1] in (b"x", b"X"):
            break                       # "0x" without hexadecimal digits
        values.append(_value(match.group(0)))
        pos = match.end()
    return values


class Record:
    """One line of an exchange file and what the program does with it."""

    def __init__(self, number, line, kind, segment=None):
        self.number = number      # 1-based line number
        self.line = line          # bytes, LF kept
        self.kind = kind
        self.segment = segment    # (x1, y1, x2, y2) for segment records


def read_records(data):
    """The lines of an exchange file, each with its fate.  A segment record
    whose numbers cannot all be read keeps the previous segment's values for
    the missing fields, as the program does (0 before the first)."""
    current = [0.0, 0.0, 0.0, 0.0]
    records = []
    for number, line in enumerate(lines_of(data), 1):
        first = pieces_of(line)[0]
        kind = kind_of(first)
        segment = None
        if kind == SEGMENT:
            values = scan_numbers(first[1:], 4)
            current[:len(values)] = values
            segment = tuple(current)
            x1, y1, x2, y2 = segment
            if x1 == x2 and y1 == y2:
                kind = ZERO
        records.append(Record(number, line, kind, segment))
    return records


def segment_records(data):
    """Every segment record of a file, zero-length ones included, in order."""
    return [r for r in read_records(data) if r.kind in (SEGMENT, ZERO)]


def _key(values):
    return tuple("nan" if math.isnan(v) else "%.12f" % v for v in values)


def same_segment(a, b):
    """True when b is segment a in either direction, compared as the
    program writes coordinates (12 decimals)."""
    ka = _key(a)
    kb = _key(b)
    return ka == kb or ka == kb[2:] + kb[:2]


def find_bridges(chained, written):
    """Tells which written segment records are bridging segments.

    chained: the input segments that the program chains (non-zero length),
    in input order.  written: the segment records of the result, in order.
    Returns the set of indices into written that are bridging segments, or
    None when the result cannot be explained as a chain of that input.

    The program writes every chained segment exactly once, in input order,
    in one of its two directions, and puts at most one bridging segment
    right before each segment but the first.  Only before the chain has
    started can an input segment be left out (a pair whose distances are
    undefined, from infinite or undefined coordinates).  A bridging segment
    can equal the segment after it reversed (a segment repeated inside a
    "pl" block), so each record is not judged by itself: the whole result is
    aligned with the input, and a record is a bridge when the alignment
    leaves it unmatched.
    """
    n = len(written)
    if not chained:
        return set() if n == 0 else None
    ins = [_key(s) for s in chained]
    outs = [_key(s) for s in written]

    def meets(k, i):
        return k < n and (outs[k] == ins[i] or outs[k] == ins[i][2:] + ins[i][:2])

    if not meets(0, 0):
        return None
    # After each input segment: for every count k of written records
    # explained so far, the count before it and the segments left out on
    # the way (fewest kept where two ways meet).
    steps = []
    reach = {1: (None, 0)}
    for i in range(1, len(ins)):
        nxt = {}

        def offer(k, came_from, skips):
            if k not in nxt or skips < nxt[k][1]:
                nxt[k] = (came_from, skips)

        for k, (_, skips) in reach.items():
            if k == 1:
                offer(1, 1, skips + 1)          # left out before the start
            if meets(k, i):
                offer(k + 1, k, skips)
            if meets(k + 1, i):
                offer(k + 2, k, skips)          # written[k] is a bridge
        steps.append(reach)
        reach = nxt
        if not reach:
            return None
    if n not in reach:
        return None
    bridges = set()
    k = n
    for before in reversed(steps):
        came_from = reach[k][0]
        if k - came_from == 2:
            bridges.add(came_from)
        k, reach = came_from, before
    return bridges


def summarize(selection, result):
    """Counts for a selection (bytes) and the result read back (bytes or
    None when there is none)."""
    records = read_records(selection)
    counts = {kind: 0 for kind in (SEGMENT, ZERO, REWRITTEN, DROPPED, ABSORBED, COPIED)}
    for record in records:
        counts[record.kind] += 1
    summary = {
        "records": len(records),
        "segments_in": counts[SEGMENT] + counts[ZERO],
        "zero_length": counts[ZERO],
        "copied": counts[COPIED],
        "rewritten": counts[REWRITTEN],
        "dropped": counts[DROPPED] + counts[ZERO],
        "absorbed": counts[ABSORBED],
        "segments_out": None,
        "bridges": None,
    }
    if result is not None:
        chained = [r.segment for r in records if r.kind == SEGMENT]
        written = [r.segment for r in segment_records(result)]
        summary["segments_out"] = len(written)
        bridges = find_bridges(chained, written)
        summary["bridges"] = None if bridges is None else len(bridges)
    return summary
