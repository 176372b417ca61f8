"""Tests of the real drawings: the DXF reader (tests/support/dxf.py) and
their exchange files (tests/support/drawings.py).

  python3 -m tests.drawings.test_drawings --program PATH [unittest arguments]

fixtures/symbols.dxf is a small hand-written drawing: lines with their own
and with the layer's colour and line type; a closed polyline with a bulge,
an open one on a layer that is off (colour -3), a closed old-style POLYLINE
and a polyface mesh; a circle; three arcs (one quarter from 0 to 90
degrees, one across 0 degrees, one seen from below, mirrored); two texts
and an MTEXT with formatting codes; a point; the block WIN (a line in the
block's colour and line type on layer 0, a line on layer WALLS, a circle on
layer 0 and the block MARK nested) inserted scaled by 2 and turned by 90
degrees on layer NOTES in colour 4, and again turned by 30 degrees; MARK
inserted as an array of three; an insert of a missing block, a hatch, an
ellipse and a line with an unreadable number, all skipped.
fixtures/symbols.txt is its exchange file, checked by hand: the turned
insert at (200, 100) draws the block's line from (200, 100) to (200, 104).

The tests of the library's drawings skip where Debian's librecad-data is
not installed (and fail under CI).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from collections import Counter

from tests.support import ci, drawings, dxf, invariant, records, scratch
from tests.support.names import EXCHANGE

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

PROGRAM = None


def fixture(name):
    with open(os.path.join(HERE, "fixtures", name), "rb") as f:
        return f.read()


def dxf_bytes(entities, blocks=None):
    """A small DXF file: the entities, each (type, [(code, value), ...]),
    and the blocks by name, each a list of such entities."""
    lines = []

    def put(kind, items):
        lines.extend(["0", kind])
        for code, value in items:
            lines.extend([str(code), str(value)])

    put("SECTION", [(2, "BLOCKS")])
    for name, inner in (blocks or {}).items():
        put("BLOCK", [(2, name), (10, 0), (20, 0)])
        for kind, items in inner:
            put(kind, items)
        put("ENDBLK", [])
    put("ENDSEC", [])
    put("SECTION", [(2, "ENTITIES")])
    for kind, items in entities:
        put(kind, items)
    put("ENDSEC", [])
    put("EOF", [])
    return ("\n".join(lines) + "\n").encode("ascii")


def element_records(data):
    """The records of an exchange file other than the attribute records,
    each with the layer, colour and line type current at it, as a
    multiset."""
    return Counter((r.line, r.attributes) for r in records.read_records(data)
                   if r.kind != records.ABSORBED)


def blocks_of(lines):
    """The polyline blocks of a list of lines, each from its "pl" to its
    "#", or None where a block is cut (a line in it other than a segment
    record, or the end of the lines before its "#")."""
    blocks, block = [], None
    for line in lines:
        if block is None:
            if line == b"pl":
                block = [line]
            continue
        block.append(line)
        if line == b"#":
            blocks.append(tuple(block))
            block = None
        elif not line.startswith(b" "):
            return None
    return None if block is not None else blocks


def lines_of(data):
    """The CR LF lines of an exchange file; every line must end so."""
    assert data.endswith(b"\r\n") or not data
    return data[:-2].split(b"\r\n") if data else []


def need_library(case):
    if not drawings.library_files():
        ci.skip_test(case, "librecad-data is not installed (%s): the real drawings are not tested"
                     % dxf.LIBRARY)


class Fixture(unittest.TestCase):
    """The hand-written drawing, converted."""

    def setUp(self):
        self.drawing = dxf.read(fixture("symbols.dxf"))

    def test_the_records_of_each_kind(self):
        self.assertEqual(drawings.convert(self.drawing), fixture("symbols.txt"))

    def test_line_ends_of_the_file_change_nothing(self):
        crlf = fixture("symbols.dxf").replace(b"\n", b"\r\n")
        self.assertEqual(drawings.convert(dxf.read(crlf)), fixture("symbols.txt"))

    def test_what_was_skipped_is_counted(self):
        self.assertEqual(dict(self.drawing.skipped), {
            "POLYLINE (mesh)": 1, "INSERT (no such block)": 1, "HATCH": 1, "ELLIPSE": 1,
            "LINE (incomplete)": 1})
        self.assertEqual(self.drawing.drawn["INSERT"], 5)   # WIN twice, MARK in each, the array

    def test_shuffled_holds_the_same_records_in_another_order(self):
        plain = drawings.convert(self.drawing)
        orders = set()
        for seed in range(6):
            with self.subTest(seed=seed):
                mixed = drawings.shuffled(self.drawing, seed)
                self.assertEqual(mixed, drawings.shuffled(self.drawing, seed))
                self.assertEqual(element_records(mixed), element_records(plain))
                self.assertEqual(Counter(blocks_of(lines_of(mixed))),
                                 Counter(blocks_of(lines_of(plain))))
                orders.add(mixed)
        self.assertNotIn(plain, orders)
        self.assertGreater(len(orders), 3)


class Reader(unittest.TestCase):
    """What the reader makes of odd and damaged files."""

    def test_a_block_that_inserts_itself_stops_at_the_depth(self):
        loop = [("LINE", [(10, 0), (20, 0), (11, 1), (21, 0)]),
                ("INSERT", [(2, "LOOP"), (10, 0), (20, 1)])]
        drawing = dxf.read(dxf_bytes([("INSERT", [(2, "loop"), (10, 5), (20, 0)])], {"LOOP": loop}))
        self.assertEqual([e.points for e in drawing.entities],
                         [((("5", str(y)), ("6", str(y)))) for y in range(dxf.MAX_DEPTH)])
        self.assertEqual(drawing.skipped["INSERT (nested too deep)"], 1)

    def test_numbers_kept_as_written_or_as_a_double_holds_them(self):
        cases = [("100.50", "100.50"), ("-0", "-0"), ("1.5E+3", "1.5E+3"), (".5", ".5"),
                 ("0.12345678901234567", "0.12345678901234567"),
                 ("4934.3061995153116328", repr(4934.3061995153116328)),
                 ("00000000000000000001.5", "00000000000000000001.5"),
                 ("1_0", None), ("nan", None), ("1e999", None), ("0x10", None), (".", None),
                 ("", None), ("1,5", None)]
        for text, kept in cases:
            with self.subTest(text=text):
                self.assertEqual(dxf.number_text(text), kept)

    def test_moves_by_whole_units_keep_the_digits(self):
        move = dxf.moving(20, -3)
        self.assertEqual(move.point(("63.956954", "0.1")), ("83.956954", "-2.9"))
        self.assertEqual(dxf.moving(0.5, 0).point(("0.1", "0")), ("0.6", "0.0"))
        turned = dxf.rotating(90).then(dxf.moving(200, 100))
        self.assertEqual(turned.point(("2", "0")), ("200.0", "102.0"))

    def test_damaged_files_give_what_they_hold(self):
        whole = fixture("symbols.dxf").split(b"\n")
        for cut in range(len(whole)):
            part = b"\n".join(whole[:cut])
            drawings.convert(dxf.read(part))   # never raises
        line = ("LINE", [(8, "WALLS"), (10, 1), (20, 2), (11, 3), (21, 4)])
        cases = [
            (b"", 0),
            (b"Binary DXF\r\n\x1a\x00\x00\x00\x01", 0),
            (dxf_bytes([line]), 1),
            (dxf_bytes([line]).replace(b"EOF\n", b"EOF"), 1),
            (dxf_bytes([line, line]).replace(b"\n10\n1\n", b"\nten\n1\n", 1), 0),   # reading stops
            (dxf_bytes([line]) + b"\xff\xfe stray bytes\n", 1),
            (dxf_bytes([("LWPOLYLINE", [(10, 1), (20, 2)]), line]), 1),
            (dxf_bytes([("POLYLINE", [(70, 1)]), ("SEQEND", []), line]), 1),
            (dxf_bytes([("VERTEX", [(10, 1), (20, 1)]), ("CIRCLE", [(10, 1), (20, 1)]), line]), 1),
            (dxf_bytes([("INSERT", [(2, "W"), (41, "x")]), line], {"W": [line]}), 1),
        ]
        for data, count in cases:
            with self.subTest(data=data[:60]):
                self.assertEqual(len(dxf.read(data).entities), count)

    def test_text_without_its_formatting(self):
        cases = [
            (dxf.mtext_plain, "Line one\\Pline {\\fArial|b1|i0;two}", "Line one line two"),
            (dxf.mtext_plain, "\\A1;\\H2.5x;\\C3;big\\~\\Lunder\\l", "big under"),
            (dxf.mtext_plain, "\\S1^2; and \\S3/4;", "1/2 and 3/4"),
            (dxf.mtext_plain, "a\\\\b \\{c\\}", "a\\b {c}"),
            (dxf.mtext_plain, "\\pxqc;centred", "centred"),
            (dxf.mtext_plain, "\\U+041a\\U+0", "\u041a\\U+0"),
            (dxf.special_characters, "%%c50 %%p0.1 90%%d %%%", "\u230050 \u00b10.1 90\u00b0 %"),
            (dxf.special_characters, "%%uunder%%u %%065 %%z", "under A %%z"),
        ]
        for plain, text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(plain(text), expected)

    def test_text_records_stay_one_record_piece(self):
        cases = [("\u3042" * 200, "\u3042" * 118),          # two bytes each, none split
                 ("a" * 300, "a" * 237),
                 ("tab\there\x1a", "tab here "),
                 ("\u230050 \U0001F600", "?50 ?")]
        for text, kept in cases:
            with self.subTest(text=text[:20]):
                record = drawings.text_record(("10.5", "2"), text)
                self.assertEqual(record, 'ch 10.5 2 1 0 "%s"' % kept)
                self.assertLessEqual(len(record.encode("cp932")), drawings.PIECE)


class Library(unittest.TestCase):
    """The library's drawings: the selection and the assembled file."""

    def setUp(self):
        need_library(self)

    def test_the_selection_spreads_over_the_library(self):
        chosen = drawings.selection()
        self.assertEqual(len(chosen), drawings.SELECTED)
        self.assertEqual(list(chosen), sorted(set(chosen)))
        self.assertGreaterEqual(len({path.split(os.sep)[0] for path in chosen}), 6)
        for seed, path in enumerate(chosen):
            drawing = dxf.read_file(os.path.join(dxf.LIBRARY, path))
            plain = drawings.convert(drawing)
            with self.subTest(path=path):
                self.assertGreaterEqual(len(records.segment_records(plain)), drawings.MIN_SEGMENTS)
                self.assertEqual(element_records(drawings.shuffled(drawing, seed)),
                                 element_records(plain))

    def test_assembled_files_have_the_lines_asked_for_and_whole_blocks(self):
        for lines in (0, 1, 2, 3, 4, 5, 997, drawings.LINES):
            with self.subTest(lines=lines):
                data = drawings.assemble(seed=lines, lines=lines)
                got = lines_of(data)
                self.assertEqual(len(got), lines)
                self.assertEqual(got[:2], [b"hq", b"lg0"][:lines])
                self.assertIsNotNone(blocks_of(got))
                self.assertLessEqual(max(map(len, got), default=0), drawings.PIECE)
        self.assertEqual(drawings.assemble(7, 3000), drawings.assemble(7, 3000))
        self.assertNotEqual(drawings.assemble(7, 3000), drawings.assemble(8, 3000))

    def test_assembled_file_of_long_decimals_chained_whole(self):
        data = drawings.assemble()
        numbers, long = drawings.number_figures(data)
        self.assertGreater(long, numbers / 2)
        self.assertGreater(len(blocks_of(lines_of(data))), 100)
        outcome = scratch.run_scratch(scratch.command(PROGRAM), {EXCHANGE: data})
        self.assertEqual((outcome.status, outcome.stderr), (0, b""))
        self.assertEqual(list(outcome.files), [EXCHANGE])
        self.assertIsNotNone(records.bridges_of(data, outcome.files[EXCHANGE]),
                             "the result is not a chain of every segment")


# Joined by route, touching only in marker mode on, and as a round trip.
ROUTE_MODES = (["/r"], ["/j", "/m1"], ["/r", "/k"])


def route_problems(case, selection):
    """Runs a selection in each route mode; the problems of each result
    with its chain and with the attributes of what is not chained."""
    problems = []
    for args in ROUTE_MODES:
        outcome = scratch.run_scratch(scratch.command(PROGRAM) + args, {EXCHANGE: selection})
        case.assertEqual((outcome.status, outcome.stderr, list(outcome.files)),
                         (0, b"", [EXCHANGE]), args)
        result = outcome.files[EXCHANGE]
        if records.bridges_of(selection, result) is None:
            problems.append("%s: the result is not a chain of every segment" % args)
        problems += ["%s: %s" % (args, p) for p in invariant.route_attributes(selection, result)]
    return problems


class RouteModes(unittest.TestCase):
    """Real drawings, their elements shuffled with their layers, colours and
    line types, joined in the route modes: what is not chained (texts,
    circles, points) keeps its attributes."""

    def test_the_fixture_shuffled(self):
        drawing = dxf.read(fixture("symbols.dxf"))
        for seed in range(4):
            with self.subTest(seed=seed):
                self.assertEqual(route_problems(self, drawings.shuffled(drawing, seed)), [])

    def test_drawings_of_the_library_shuffled(self):
        need_library(self)
        chosen = drawings.selection()
        for seed, path in enumerate(chosen[::8]):
            drawing = dxf.read_file(os.path.join(dxf.LIBRARY, path))
            selection = drawings.shuffled(drawing, seed)
            with self.subTest(path=path):
                self.assertEqual(route_problems(self, selection)[:3], [])


def command(*args):
    return subprocess.run([sys.executable, "-m", "tests.support.drawings"] + list(args),
                          cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


class Command(unittest.TestCase):
    """python3 -m tests.support.drawings"""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dxf = os.path.join(HERE, "fixtures", "symbols.dxf")

    def test_help_names_every_command(self):
        run = command("--help")
        self.assertEqual(run.returncode, 0)
        for word in (b"convert", b"selection", b"assemble", b"survey"):
            self.assertIn(word, run.stdout)

    def test_one_drawing_plain_and_shuffled(self):
        run = command("convert", self.dxf)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, fixture("symbols.txt"), b""))
        out = os.path.join(self.tmp.name, "mixed.txt")
        run = command("convert", self.dxf, "--shuffle", "3", "-o", out)
        self.assertEqual(run.returncode, 0)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), drawings.shuffled(dxf.read(fixture("symbols.dxf")), 3))

    def test_failures_are_one_line_and_status_2(self):
        cases = [("convert", os.path.join(self.tmp.name, "none.dxf")),
                 ("assemble", "--library", self.tmp.name),
                 ("assemble", "--lines", "-1"),
                 ("selection",)]
        for args in cases:
            with self.subTest(args=args):
                run = command(*args)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr.count(b"\n"), 1)
                self.assertTrue(run.stderr.endswith(b"\n"))

    def test_selection_assembled_file_and_survey_of_a_library(self):
        library = os.path.join(self.tmp.name, "library")
        for folder in ("plan", "misc"):
            os.makedirs(os.path.join(library, folder))
            shutil.copy(self.dxf, os.path.join(library, folder))
        folder = os.path.join(self.tmp.name, "chosen")
        run = command("selection", "--library", library, folder)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        written = sorted(os.path.relpath(os.path.join(d, n), folder)
                         for d, _, names in os.walk(folder) for n in names)
        self.assertEqual(written, [os.path.join("misc", "symbols.txt"),
                                   os.path.join("plan", "symbols.txt")])
        with open(os.path.join(folder, written[0]), "rb") as f:
            self.assertEqual(f.read(), fixture("symbols.txt"))
        run = command("assemble", "--library", library, "--lines", "1000", "--seed", "2")
        self.assertEqual((run.returncode, run.stdout), (0, drawings.assemble(2, 1000, library)))
        run = command("survey", "--library", library, "--lines", "100")
        self.assertEqual(run.returncode, 0)
        self.assertIn(b"files read: 2, converted with elements: 2", run.stdout)
        self.assertIn(b"skipped: ELLIPSE 2, HATCH 2, INSERT (no such block) 2", run.stdout)
        self.assertIn(b"assembled (seed 1): 100 lines", run.stdout)


def main():
    global PROGRAM
    PROGRAM, _, rest = scratch.take_program("tests.drawings.test_drawings")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
