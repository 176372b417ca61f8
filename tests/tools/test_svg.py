"""Tests of the picture maker (tools/svg.py), of how it tells bridging
segments apart (tests/support/alignment.py) and of the attributes the
support reader gives each record (tests/support/records.py).

Two fixture pairs, each a selection and the result that segchain gives for
it (test_host.py checks both against the program):

  fixtures/selection.txt, fixtures/result.txt: the result's segment
  records, in order,
    0 (0,0)-(10,0)     1 (10,0)-(10,10)   2 (10,10)-(12,10) bridge
    3 (12,10)-(20,10)  4 (20,10)-(30,0)   bridge
    5 (30,0)-(40,0)    6 (40,0)-(30,0)    the repeated segment of the "pl"
                                          block, turned back
  so that 5 and 6 lie on one another.

  samples/room.txt, fixtures/room-result.txt: the demo's room; walls on
  layer 2 in colour 2, a rectangle and a shelf on layer 3 in colour 5, all
  of them on layer 2 in colour 2 in the result, with four bridging
  segments, two of which (records 9 and 14) run almost on one line.

Where chromium is installed (tools.svg.find_chromium) the pictures are also
rendered to PNG and their pixels checked; under CI a missing chromium
fails.  $SEGCHAIN_KEEP_PNG names a folder to keep those PNGs in.

  python3 -m tests.tools.test_svg [unittest arguments]
"""

import math
import os
import random
import re
import shutil
import struct
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

from tests.support import ci, generate, records
from tests.support.alignment import find_bridges
from tools import svg

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

NS = {"s": "http://www.w3.org/2000/svg"}
# The README shows a picture at its own width up to this many pixels, and
# scales a wider one down to it.
README_WIDTH = 880
LEGIBLE = 12        # pixels: the smallest text size that reads well


def data(name):
    path = os.path.join(ROOT, "samples", name) if name == "room.txt" else \
        os.path.join(HERE, "fixtures", name)
    with open(path, "rb") as f:
        return f.read()


def fixture(name):
    return data(name)


def parse(text):
    return ET.fromstring(text.encode("utf-8"))


def drawn_records(root):
    """The elements of the segment records, in order: <line> or bowed
    <path> of class segment or bridge."""
    return [e for e in root.iter() if e.get("class") in ("segment", "bridge")
            and e.tag in ("{%s}line" % NS["s"], "{%s}path" % NS["s"])]


def ends_of(element):
    """The pixel start and end of a segment record's element."""
    if element.tag.endswith("line"):
        return ((float(element.get("x1")), float(element.get("y1"))),
                (float(element.get("x2")), float(element.get("y2"))))
    numbers = [float(v) for v in re.findall(r"-?[0-9.]+", element.get("d"))]
    return (numbers[0], numbers[1]), (numbers[-2], numbers[-1])


def middle_of(element):
    """The middle of the drawn record: of the line, or of the curve."""
    if element.tag.endswith("line"):
        (x1, y1), (x2, y2) = ends_of(element)
        return (x1 + x2) / 2, (y1 + y2) / 2
    n = [float(v) for v in re.findall(r"-?[0-9.]+", element.get("d"))]
    return tuple(0.25 * n[i] + 0.5 * n[i + 2] + 0.25 * n[i + 4] for i in (0, 1))


def texts(root, cls=None):
    return ["".join(t.itertext()) for t in root.iter("{%s}text" % NS["s"])
            if cls is None or cls in (t.get("class") or "").split()]


def distance(p, q):
    return math.hypot(p[0] - q[0], p[1] - q[1])


class FindBridges(unittest.TestCase):
    """Which written segment records are bridging segments."""

    A = (0.0, 0.0, 10.0, 0.0)
    Ar = (10.0, 0.0, 0.0, 0.0)
    INF1 = (math.inf, 0.0, math.inf, 5.0)
    INF2 = (math.inf, 1.0, math.inf, 7.0)

    def test_cases(self):
        a, ar = self.A, self.Ar
        cases = [
            ("nothing in, nothing out", [], [], set()),
            ("a lone segment", [a], [a], set()),
            ("a path needs no bridge",
             [a, (10, 0, 10, 10)], [a, (10, 0, 10, 10)], set()),
            ("a gap at the chain start",
             [a, (12, 0, 20, 0)], [a, (10, 0, 12, 0), (12, 0, 20, 0)], {1}),
            ("segments turned, no bridge",
             [a, (10, 10, 10, 0)], [a, (10, 0, 10, 10)], set()),
            ("repeated three times inside a pl block",
             [a, a, a], [ar, (0, 0, 0, 0), a, ar, a], {1, 3}),
            ("repeated under way outside a pl block",
             [a, (10, 0, 10, 10), (10, 0, 10, 10)],
             [a, (10, 0, 10, 10), (10, 10, 10, 10), (10, 10, 10, 0)], {2}),
            ("a bridge that equals a later input segment",
             [a, (12, 0, 20, 0), (10, 0, 12, 0)],
             [a, (10, 0, 12, 0), (12, 0, 20, 0), (20, 0, 12, 0), (12, 0, 10, 0)], {1, 3}),
            ("a pair left out before the chain starts",
             [self.INF1, self.INF2, (math.inf, 5.0, 0.0, 0.0)],
             [self.INF1, (math.inf, 5.0, 0.0, 0.0)], set()),
        ]
        for name, chained, written, expected in cases:
            with self.subTest(name):
                self.assertEqual(find_bridges(chained, written), expected)

    def test_result_of_another_selection_is_not_explained(self):
        cases = [
            ("first record is not the first segment", [self.A], [(1, 1, 2, 2)]),
            ("a segment missing once under way",
             [self.A, (10, 0, 20, 0), (20, 0, 30, 0)], [self.A, (10, 0, 20, 0)]),
            ("records left over after the last segment", [self.A], [self.A, self.Ar]),
            ("a segment out of input order",
             [self.A, (10, 0, 20, 0), (20, 0, 30, 0)],
             [self.A, (20, 0, 30, 0), (10, 0, 20, 0)]),
        ]
        for name, chained, written in cases:
            with self.subTest(name):
                self.assertIsNone(find_bridges(chained, written))

    def test_fixture_summary(self):
        summary = records.summarize(fixture("selection.txt"), fixture("result.txt"))
        self.assertEqual(
            {k: summary[k] for k in ("records", "segments_in", "zero_length", "copied",
                                     "rewritten", "dropped", "absorbed",
                                     "segments_out", "bridges")},
            {"records": 18, "segments_in": 6, "zero_length": 1, "copied": 3,
             "rewritten": 1, "dropped": 5, "absorbed": 4, "segments_out": 7, "bridges": 2})


class Attributes(unittest.TestCase):
    """The attributes current at each record, and numbers read as "%x" and
    "%d" read them (test_host.py checks the reader against segchain on
    generated selections)."""

    def test_scan_integer(self):
        cases = [
            (b"2", 16, 2), (b" 0x10", 16, 16), (b"0X", 16, 0), (b"ffffffff", 16, -1),
            (b"100000000", 16, 0), (b"-1", 16, -1), (b"+e", 16, 14), (b"-0x5", 16, -5),
            (b"g", 16, None), (b"", 16, None), (b"\t5 ", 16, 5), (b"14 3", 16, 20),
            (b"1" * 30, 16, -1), (b"2\x003", 16, 2), (b"\x005", 16, None),
            (b"20", 10, 20), (b"-3", 10, -3), (b"x", 10, None), (b"0x5", 10, 0),
            (b"2147483648", 10, -2147483648), (b"-2147483649", 10, 2147483647),
            (b"99999999999", 10, 1215752191), (b"9" * 30, 10, -1), (b"-" + b"9" * 30, 10, 0),
            (b"- 4", 10, None), (b"+4", 10, 4), (b"3.9", 10, 3),
        ]
        for text, base, value in cases:
            with self.subTest(text=text, base=base):
                self.assertEqual(records.scan_integer(text, base), value)

    def test_current_at_each_record(self):
        selection = (b" 0 0 1 0\r\nly1f\r\n 1 0 2 0\r\nlc\r\n 2 0 3 0\r\nlc4 x\r\n"
                     b"lt-2\r\n 3 0 4 0\r\nlyzz\r\n 4 0 4 0\r\n")
        got = [(r.attributes.text(), r.kind) for r in records.segment_records(selection)]
        self.assertEqual(got, [
            ("layer 0, colour 1, type 1", records.SEGMENT),      # before any record
            ("layer 1f, colour 1, type 1", records.SEGMENT),
            ("layer 1f, colour 1, type 1", records.SEGMENT),     # "lc" alone: no number
            ("layer 1f, colour 4, type -2", records.SEGMENT),
            ("layer 1f, colour 4, type -2", records.ZERO),       # "lyzz": no number
        ])
        self.assertEqual([r.code for r in records.read_records(
            b"tx 1\r\nz\r\nlg0\r\n#x\r\n 1 2\r\n9a\r\nhqq\r\nBZ 0\r\n")],
            ["tx", "z", "lg", "#", " ", "?", "hq", "BZ"])


class Lanes(unittest.TestCase):
    """Which drawn records run along one another (pixels)."""

    def test_runs_along(self):
        a = ((0.0, 0.0), (100.0, 0.0))
        cases = [
            ("the same place", ((0, 0), (100, 0)), True),
            ("the same place, the other way", ((100, 0), (0, 0)), True),
            ("a part of it, 2 pixels off", ((40, 2), (70, 2)), True),
            ("almost on one line, as bridges 9 and 14 of the room", ((100, 0), (70, -1.5)), True),
            ("end to end on one line", ((100, 0), (150, 0)), False),
            ("overlapping by 5 pixels only", ((95, 0), (150, 0)), False),
            ("parallel, 8 pixels apart", ((0, 8), (100, 8)), False),
            ("crossing", ((50, -50), (50, 50)), False),
            ("at 20 degrees from the same end", ((0, 0), (94, 34)), False),
        ]
        for name, b, expected in cases:
            with self.subTest(name):
                self.assertEqual(svg.runs_along(a, b), expected)
                self.assertEqual(svg.runs_along(b, a), expected)


class Picture(unittest.TestCase):
    """The fixture's result: one element per segment record, the bridges
    told apart, the records that lie on one another drawn apart."""

    def setUp(self):
        self.root = parse(svg.picture(fixture("result.txt"), fixture("selection.txt"), "fixture"))
        self.records = drawn_records(self.root)

    def test_one_element_per_segment_record_bridges_on_bands_with_badges(self):
        self.assertEqual(len(self.records), 7)
        classes = [e.get("class") for e in self.records]
        self.assertEqual([i for i, c in enumerate(classes) if c == "bridge"], [2, 4])
        bands = self.root.findall(".//s:path[@class='band']", NS)
        self.assertEqual(len(bands), 2)
        badges = self.root.findall(".//s:circle[@class='badge']", NS)
        self.assertEqual(texts(self.root, "badge"), ["3", "5"])
        for badge, k in zip(badges, (2, 4)):
            at = float(badge.get("cx")), float(badge.get("cy"))
            self.assertLess(distance(at, middle_of(self.records[k])), 0.5)

    def test_true_ends_and_records_on_one_another_drawn_apart(self):
        result = records.segment_records(fixture("result.txt"))
        box = svg.Box([r.segment for r in result])
        for element, record in zip(self.records, result):
            x1, y1, x2, y2 = record.segment
            p, q = ends_of(element)
            self.assertLess(distance(p, box.point(x1, y1)), 0.01)
            self.assertLess(distance(q, box.point(x2, y2)), 0.01)
        # 6 and 7 (the block's segment and its repetition, turned back) lie
        # on one another: each is drawn on its own.
        middles = [middle_of(self.records[k]) for k in (5, 6)]
        for i in range(2):
            for j in range(i):
                self.assertGreaterEqual(distance(middles[i], middles[j]), svg.LANE - 0.5)
        # The others lie where they are.
        for k in (0, 1, 2, 3, 4):
            self.assertTrue(self.records[k].tag.endswith("line"))

    def test_direction_y_up_start_and_end(self):
        (x1, y1), (x2, y2) = ends_of(self.records[1])     # (10,0)-(10,10) runs up
        self.assertAlmostEqual(x1, x2)
        self.assertLess(y2, y1)
        self.assertEqual(len(self.root.findall(".//s:path[@class='head']", NS)), 7)
        start = self.root.find(".//s:circle[@class='start']", NS)
        self.assertEqual((float(start.get("cx")), float(start.get("cy"))),
                         ends_of(self.records[0])[0])
        end = self.root.find(".//s:rect[@class='end']", NS)
        self.assertEqual((float(end.get("x")) + 6, float(end.get("y")) + 6),
                         ends_of(self.records[-1])[1])
        self.assertEqual(texts(self.root, "start") + texts(self.root, "end"), ["start", "end"])
        # Without the selection the file need not be a chain: its first and
        # last point are marked as such.
        plain = parse(svg.picture(fixture("result.txt"), None, "any file"))
        self.assertEqual(texts(plain, "start") + texts(plain, "end"), ["first", "last"])

    def test_scale_bar(self):
        label = self.root.find(".//s:text[@class='scale']", NS).text
        value, unit = label.split()
        self.assertEqual(unit, "mm")
        mantissa = float(value) / 10 ** math.floor(math.log10(float(value)))
        self.assertIn(round(mantissa, 9), (1.0, 2.0, 5.0))
        bar = self.root.find(".//s:path[@class='scale']", NS).get("d")
        bar_pixels = float(bar.split("h")[1].split("v")[0])
        (x1, _), (x2, _) = ends_of(self.records[0])        # 10 units long
        self.assertAlmostEqual(bar_pixels, float(value) * (x2 - x1) / 10, places=1)

    def test_unexplained_result_draws_no_bridges(self):
        root = parse(svg.picture(fixture("result.txt"), b" 1 1 2 2\r\n 3 3 4 4\r\n", "other"))
        self.assertEqual({e.get("class") for e in drawn_records(root)}, {"segment"})
        self.assertIn("not a chain", root.find("s:title", NS).text)


class AnyFile(unittest.TestCase):
    """Exchange files of every odd form (seeded) give well-formed pictures
    with one element per segment record that can be placed."""

    def test_odd_files(self):
        rng = random.Random(20261224)
        odd = generate.OddForms(rng)
        for case in range(150):
            data, other = odd.file(), odd.file()
            for selection, role in ((None, None), (None, "selection"), (other, None),
                                    (data, None)):
                with self.subTest(case=case, role=role, with_selection=selection is not None):
                    root = parse(svg.picture(data, selection, "odd \x1a", role=role))
                    placeable = [r for r in records.segment_records(data)
                                 if all(math.isfinite(v) for v in r.segment)]
                    self.assertEqual(len(drawn_records(root)), len(placeable))


class Room(unittest.TestCase):
    """The demo's pictures: colours and the layers named, the chain's ends,
    every bridge apart, the other records listed, labels legible."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        selection = os.path.join(cls.tmp.name, "room.txt")
        result = os.path.join(cls.tmp.name, "room-result.txt")
        for name, path in (("room.txt", selection), ("room-result.txt", result)):
            with open(path, "wb") as f:
                f.write(data(name))
        cls.paths = svg.compare(selection, result, os.path.join(cls.tmp.name, "out"))
        cls.selection = ET.parse(cls.paths["selection.svg"]).getroot()
        cls.result = ET.parse(cls.paths["result.svg"]).getroot()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_segments_in_the_colour_they_carry(self):
        magenta, black = svg.line_colour(5), svg.line_colour(2)
        self.assertNotEqual(magenta, black)
        before = [e.get("stroke") for e in drawn_records(self.selection)]
        # Walls and the zero-length record on layer 2, colour 2; the
        # rectangle and the shelf on layer 3, colour 5.
        self.assertEqual(before, [black] * 7 + [magenta] * 5)
        after = drawn_records(self.result)
        self.assertEqual([e.get("stroke") for e in after], [black] * 15)
        self.assertEqual([i for i, e in enumerate(after) if e.get("class") == "bridge"],
                         [1, 5, 8, 13])

    def test_panel_names_layers_and_colours(self):
        before = " | ".join(texts(self.selection))
        self.assertIn("layer 2, colour 2, type 1 | 7", before)
        self.assertIn("layer 3, colour 5, type 1 | 5", before)
        self.assertIn("of zero length, dropped | 1", before)
        after = " | ".join(texts(self.result))
        self.assertIn("layer 2, colour 2, type 1 | 15", after)
        self.assertIn("of them bridging segments | 4", after)
        self.assertIn("5 of them came from layer 3, | colour 5, type 1", after)
        self.assertNotIn("layer 3, colour 5, type 1 |", after)

    def test_other_records_listed_by_kind_and_count(self):
        before = texts(self.selection, "others")
        self.assertEqual(before, [
            "Other records: 13",
            "copied unchanged (5)", "lg 1 \u00b7 tx 1 \u00b7 ci 1 \u00b7 z 1 \u00b7 bz 1",
            "rewritten as hd (1)", "hq 1",
            "absorbed (5)", "ly 2 \u00b7 lc 2 \u00b7 lt 1",
            "dropped (2)", "pl 1 \u00b7 # 1"])
        after = " | ".join(texts(self.result, "others"))
        for part in ("passed through unchanged (5) | lg 1 \u00b7 tx 1 \u00b7 ci 1 \u00b7 z 1 "
                     "\u00b7 bz 1",
                     "rewritten (1) | hq 1, now hd",
                     "ahead of the | chain | ly2 lc2 lt1",
                     "at the end | # lg0 ly2 lt1 lc2",
                     "gone (8) | ly 2 \u00b7 lc 2 \u00b7 lt 1 \u00b7 pl 1 \u00b7 # 1 \u00b7"):
            self.assertIn(part, after)

    def test_chain_ends_marked_in_the_result_only(self):
        after = drawn_records(self.result)
        start = self.result.find(".//s:circle[@class='start']", NS)
        end = self.result.find(".//s:rect[@class='end']", NS)
        self.assertEqual((float(start.get("cx")), float(start.get("cy"))), ends_of(after[0])[0])
        self.assertEqual((float(end.get("x")) + 6, float(end.get("y")) + 6), ends_of(after[-1])[1])
        self.assertEqual(texts(self.result, "start") + texts(self.result, "end"), ["start", "end"])
        self.assertIsNone(self.selection.find(".//s:circle[@class='start']", NS))

    def test_every_bridge_apart(self):
        after = drawn_records(self.result)
        bridges = [e for e in after if e.get("class") == "bridge"]
        badges = [(float(b.get("cx")), float(b.get("cy")))
                  for b in self.result.findall(".//s:circle[@class='badge']", NS)]
        self.assertEqual(texts(self.result, "badge"), ["2", "6", "9", "14"])
        for bridge, badge in zip(bridges, badges):
            self.assertLess(distance(badge, middle_of(bridge)), 0.5)
        # Every badge stands clear of every other, and of the middle of
        # every other bridge.
        for i, a in enumerate(badges):
            for j, other in enumerate(bridges):
                if i != j:
                    self.assertGreater(distance(a, middle_of(other)), 2 * svg.BADGE_R)
        # 14 goes back along the end of 9: it is drawn bowed, its middle
        # off the line of 9.
        nine, fourteen = bridges[2], bridges[3]
        self.assertTrue(nine.tag.endswith("line"))
        self.assertTrue(fourteen.tag.endswith("path"))
        (ax, ay), (bx, by) = ends_of(nine)
        mx, my = middle_of(fourteen)
        off = abs((mx - ax) * (by - ay) - (my - ay) * (bx - ax)) / distance((ax, ay), (bx, by))
        self.assertGreater(off, svg.LANE - 1)

    def test_labels_legible_at_readme_size(self):
        for name, root in (("selection", self.selection), ("result", self.result)):
            width = float(root.get("width"))
            shown = min(1.0, README_WIDTH / width)
            sizes = {float(t.get("font-size")) for t in root.iter("{%s}text" % NS["s"])}
            with self.subTest(name):
                self.assertGreaterEqual(min(sizes) * shown, LEGIBLE)
                self.assertEqual(width, float(self.selection.get("width")))   # one scale

    def test_page(self):
        with open(self.paths["index.html"], encoding="utf-8") as f:
            page = f.read()
        for name in ("selection.svg", "result.svg"):
            self.assertIn('src="%s"' % name, page)


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return width, height, rows


def near(pixel, colour, tolerance=40):
    target = tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return all(abs(p - t) <= tolerance for p, t in zip(pixel, target))


def blend(colour, opacity):
    """colour laid over white at that opacity, as #rrggbb."""
    rgb = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join("%02x" % round(c * opacity + 255 * (1 - opacity)) for c in rgb)


class Rendered(unittest.TestCase):
    """The pictures as a browser draws them: each segment record in its
    colour where it lies, each bridging segment on its band, the page with
    both pictures."""

    def setUp(self):
        if not svg.find_chromium():
            ci.skip_test(self, "chromium not found: pictures not rendered")
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def render(self, text, name):
        root = parse(text)
        path = os.path.join(self.tmp.name, name + ".svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        png = svg.screenshot(path, os.path.join(self.tmp.name, name + ".png"),
                             int(float(root.get("width"))), int(float(root.get("height"))))
        keep = os.environ.get("SEGCHAIN_KEEP_PNG")
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copyfile(png, os.path.join(keep, name + ".png"))
        width, height, rows = read_png(png)
        self.assertEqual((width, height), (int(float(root.get("width"))),
                                           int(float(root.get("height")))))
        return root, rows

    def test_room_selection_and_result(self):
        band = blend(svg.BRIDGE_MARK, 0.55)
        for name, text in (
                ("selection", svg.picture(data("room.txt"), None, "s", numbers=False,
                                          role="selection")),
                ("result", svg.picture(data("room-result.txt"), data("room.txt"), "r",
                                       numbers=False))):
            root, rows = self.render(text, name)
            elements = drawn_records(root)
            for index, element in enumerate(elements):
                (x1, y1), (x2, y2) = ends_of(element)
                if (x1, y1) == (x2, y2):
                    continue                        # a zero-length record: a ring
                colour = element.get("stroke")
                is_bridge = element.get("class") == "bridge"
                if element.tag.endswith("path"):
                    n = [float(v) for v in re.findall(r"-?[0-9.]+", element.get("d"))]
                    def at(t, n=n):
                        return tuple((1 - t) ** 2 * n[i] + 2 * t * (1 - t) * n[i + 2]
                                     + t * t * n[i + 4] for i in (0, 1))
                else:
                    def at(t, p=(x1, y1), q=(x2, y2)):
                        return p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t
                # The inner part, away from the ends where neighbours meet.
                points = [at(0.2 + 0.6 * i / 30) for i in range(31)]
                # A thin line, antialiased: its colour on one of the pixels
                # round the point.
                own = sum(any(near(rows[int(round(y)) + dy][int(round(x)) + dx], colour)
                              for dx in (-1, 0, 1) for dy in (-1, 0, 1)) for x, y in points)
                # Beside the line, 3 pixels off on either side: the band.
                ux, uy = x2 - x1, y2 - y1
                length = math.hypot(ux, uy)
                nx, ny = -uy / length * 3, ux / length * 3
                beside = sum(near(rows[int(round(y + s * ny))][int(round(x + s * nx))], band, 25)
                             for x, y in points for s in (1, -1))
                with self.subTest(picture=name, record=index + 1):
                    self.assertGreater(own, 20)
                    if is_bridge:
                        self.assertGreater(beside, 30)
                    else:
                        self.assertLess(beside, 4)

    def test_page(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("room.txt", "room-result.txt"):
                with open(os.path.join(tmp, name), "wb") as f:
                    f.write(data(name))
            paths = svg.compare(os.path.join(tmp, "room.txt"), os.path.join(tmp, "room-result.txt"),
                                os.path.join(tmp, "out"))
            png = svg.screenshot(paths["index.html"], os.path.join(tmp, "page.png"), 1800, 800)
            width, height, rows = read_png(png)
        self.assertEqual((width, height), (1800, 800))
        # Both pictures are there, side by side: the rectangle in colour 5
        # on the left half only, bands on the right half only.
        magenta, band = svg.line_colour(5), blend(svg.BRIDGE_MARK, 0.55)
        halves = [[0, 0], [0, 0]]
        for row in rows[::2]:
            for x in range(0, width, 2):
                half = halves[x * 2 // width]
                half[0] += near(row[x], magenta, 30)
                half[1] += near(row[x], band, 20)
        self.assertGreater(halves[0][0], 50)
        self.assertLess(halves[1][0], halves[0][0] / 5 + 5)
        self.assertGreater(halves[1][1], 100)
        self.assertLess(halves[0][1], 10)


if __name__ == "__main__":
    unittest.main()
