"""Reading exchange files the way segchain reads them.

An exchange file is text, one record per line, CR LF line ends. segchain
turns CR LF into LF, cuts every line into pieces of at most 254 bytes and
decides the fate of each line by the first bytes of its first piece; the
later pieces of a long line share that fate. The fates:

  segment    first byte blank: four coordinates x1 y1 x2 y2; chained,
             or dropped when its start equals its end (zero length)
  rewritten  "hq": replaced by "hd"
  dropped    "hs", "hc", "pl", "#"
  absorbed   "ly", "lc", "lt": become the attributes of the chain
  copied     "lg", "ci" and every other record, unchanged
"""

import math
import re

from tests.support import alignment

PIECE = 254

SEGMENT = "segment"
ZERO = "zero-length segment"
REWRITTEN = "rewritten"
DROPPED = "dropped"
ABSORBED = "absorbed"
COPIED = "copied"


def lines_of(data):
    """Splits exchange-file bytes into lines (LF kept), CR LF read as LF; a
    lone CR stays inside its line."""
    return re.findall(rb"[^\n]*\n|[^\n]+$", data.replace(b"\r\n", b"\n"))


def pieces_of(line):
    """The record pieces that the program reads for one line."""
    return [line[i:i + PIECE] for i in range(0, len(line), PIECE)] or [line]


def kind_of(record):
    """The fate of a record by its first bytes."""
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

    @property
    def texts(self):
        """The four coordinates of a segment record as they are written
        (text)."""
        return tuple(t.decode("latin-1") for t in self.line.split()[:4])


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


def chained_segments(data):
    """The segments that the program chains: those of non-zero length."""
    return [r.segment for r in read_records(data) if r.kind == SEGMENT]


def bridges_of(selection, result):
    """The indices among the result's segment records of the bridging
    segments, or None when the result is not a chain of the selection."""
    return alignment.find_bridges(chained_segments(selection),
                                  [r.segment for r in segment_records(result)])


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
        summary["segments_out"] = len(segment_records(result))
        bridges = bridges_of(selection, result)
        summary["bridges"] = None if bridges is None else len(bridges)
    return summary
