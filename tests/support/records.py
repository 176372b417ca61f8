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

Each record also carries the attributes current where it stands: the
layer, line colour and line type of the last "ly", "lc" and "lt" records
before it (itself included) that held a readable number, read as "%x",
"%d" and "%d" read them; layer 0, colour 1 and type 1 before any. And it
carries whether it stands in a polyline block of the input: a "pl" record
opens one, a "#" record and every attribute record ("lg", "ly", "lt",
"lc") end it, whatever number they hold; a segment record reaches the chain
with the flag as it stands.
"""

import math
import re
from typing import NamedTuple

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


# What a record does to the polyline block, by its first bytes: True
# opens it, False ends it; a record of any other code leaves it as it is.
_POLYLINE_BLOCK = {b"pl": True, b"#": False, b"lg": False, b"ly": False, b"lt": False,
                   b"lc": False}


def in_polyline_block_after(record, before):
    """Whether a polyline block is open after `record` (the first piece of
    a line), `before` telling whether one was open before it."""
    return _POLYLINE_BLOCK.get(record[:1] if record[:1] == b"#" else record[:2], before)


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


_INTEGER = {
    16: re.compile(rb"[ \t\n\v\f\r]*([+-]?)(?:0[xX]([0-9a-fA-F]*)|([0-9a-fA-F]+))"),
    10: re.compile(rb"[ \t\n\v\f\r]*([+-]?)()([0-9]+)"),
}


def scan_integer(text, base):
    """Reads one number as "%x" (base 16) or "%d" (base 10) does and gives
    it as the C library stores it in an int, or None where none can be
    read.  As strtoul and strtol on a 64-bit long: "%x" takes a "0x" prefix
    (a "0x" alone reads as 0), and an overflow saturates before the value is
    cut to 32 bits; the text ends at a NUL byte."""
    match = _INTEGER[base].match(text.split(b"\0", 1)[0])
    if not match:
        return None
    sign, after_prefix, digits = match.groups()
    value = int(after_prefix or digits or b"0", base)
    negative = sign == b"-"
    if base == 16:
        if value >= 1 << 64:
            value = (1 << 64) - 1           # ULONG_MAX, whatever the sign
        elif negative:
            value = -value
    else:
        value = min(value, (1 << 63) if negative else (1 << 63) - 1)
        if negative:
            value = -value
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


def layer_text(layer):
    """A layer (or layer group) as segchain writes it, "%x" of an int."""
    return "%x" % (layer & 0xFFFFFFFF)


class Attributes(NamedTuple):
    """The layer, line colour and line type current at a record."""
    layer: int = 0
    colour: int = 1
    type: int = 1

    def text(self):
        """In words, the layer as segchain writes it (hexadecimal)."""
        return "layer %s, colour %d, type %d" % (layer_text(self.layer), self.colour, self.type)


# The attribute records: the field each sets and the base of its number.
_ATTRIBUTE_FIELDS = {b"ly": ("layer", 16), b"lc": ("colour", 10), b"lt": ("type", 10)}


def code_of(record):
    """The code of a record, to name its kind: "#", a blank for a segment,
    the two bytes that decide its fate, or the letters it begins with
    ("tx", "z"); "?" for a record that begins with none of these."""
    if record[:1] in (b"#", b" "):
        return record[:1].decode("ascii")
    if record[:2] in (b"hq", b"hs", b"hc", b"pl", b"ly", b"lt", b"lc", b"lg", b"ci"):
        return record[:2].decode("ascii")
    letters = re.match(rb"[A-Za-z]{1,8}", record)
    return letters.group(0).decode("ascii") if letters else "?"


class Record:
    """One line of an exchange file and what the program does with it."""

    def __init__(self, number, line, kind, segment=None, attributes=None,
                 in_polyline_block=False, block=None):
        self.number = number      # 1-based line number
        self.line = line          # bytes, LF kept
        self.kind = kind
        self.segment = segment    # (x1, y1, x2, y2) for segment records
        self.attributes = attributes or Attributes()   # current at this record
        self.in_polyline_block = in_polyline_block     # after this record
        # The polyline block it stands in, numbered from 0 by the "pl"
        # records of the file (each opens a new one); None outside one.
        self.block = block

    @property
    def code(self):
        return code_of(pieces_of(self.line)[0])

    @property
    def texts(self):
        """The four coordinates of a segment record as they are written
        (text)."""
        return tuple(t.decode("latin-1") for t in self.line.split()[:4])


def read_records(data):
    """The lines of an exchange file, each with its fate.  A segment record
    whose numbers cannot all be read keeps the previous segment's values for
    the missing fields, as the program does (0 before the first). No two
    segments share a NaN object, so points compared as tuples of numbers
    meet as segchain's points meet."""
    current = [0.0, 0.0, 0.0, 0.0]
    attributes = Attributes()
    in_block = False
    blocks = 0
    records = []
    for number, line in enumerate(lines_of(data), 1):
        first = pieces_of(line)[0]
        kind = kind_of(first)
        in_block = in_polyline_block_after(first, in_block)
        blocks += first[:2] == b"pl"
        segment = None
        if kind == ABSORBED:
            field, base = _ATTRIBUTE_FIELDS[first[:2]]
            value = scan_integer(first[2:], base)
            if value is not None:
                attributes = attributes._replace(**{field: value})
        if kind == SEGMENT:
            values = scan_numbers(first[1:], 4)
            current[:len(values)] = values
            # An undefined coordinate is a NaN of its own in each segment:
            # Python takes an object for equal to itself, so segments that
            # shared one would have points equal as tuples, which segchain
            # never finds equal.
            segment = tuple(v if v == v else float("nan") for v in current)
            x1, y1, x2, y2 = segment
            if x1 == x2 and y1 == y2:
                kind = ZERO
        records.append(Record(number, line, kind, segment, attributes, in_block,
                              blocks - 1 if in_block else None))
    return records


def segment_records(data):
    """Every segment record of a file, zero-length ones included, in order."""
    return [r for r in read_records(data) if r.kind in (SEGMENT, ZERO)]


def chained_segments(data):
    """The segments that the program chains: those of non-zero length."""
    return [r.segment for r in read_records(data) if r.kind == SEGMENT]


def chain_input(data):
    """What the chain receives, in order: each segment of non-zero length,
    with whether it stands in a polyline block, as (segment, in_block)."""
    return [(r.segment, r.in_polyline_block) for r in read_records(data) if r.kind == SEGMENT]


def bridges_of(selection, result, near=None):
    """The indices among the result's segment records of the bridging
    segments, or None when the result is not a chain of the selection: one
    in the order of the file, or else one in an order from the geometry
    (near: as alignment.find_bridges_in_any_order takes it, for ends
    written at the arc's end they meet)."""
    chained = chained_segments(selection)
    written = [r.segment for r in segment_records(result)]
    bridges = alignment.find_bridges(chained, written)
    if bridges is None:
        bridges = alignment.find_bridges_in_any_order(chained, written, near)
    return bridges


def summarize(selection, result, near=None):
    """Counts for a selection (bytes) and the result read back (bytes or
    None when there is none); near as bridges_of takes it."""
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
        bridges = bridges_of(selection, result, near)
        summary["bridges"] = None if bridges is None else len(bridges)
    return summary
