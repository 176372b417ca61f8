"""Tests of the picture maker (tools/svg.py, tools/lanes.py), of how it
tells bridging segments apart (tests/support/alignment.py) and of the
attributes the support reader gives each record (tests/support/records.py).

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
  segments, two of which (records 9 and 14) run almost on one line; a
  text, a circle and a zero-length segment.

Where chromium is installed (tools.svg.find_chromium) the pictures are also
rendered to PNG and their pixels checked, and the page is laid out in a
window of 1200 x 900; under CI a missing chromium fails.  $SEGCHAIN_KEEP_PNG
names a folder to keep those PNGs in.

  python3 -m tests.tools.test_svg [unittest arguments]
"""

import math
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib
from collections import namedtuple
from unittest import mock

from tests.support import arcs, ci, generate, records
from tests.support.alignment import find_bridges, find_bridges_in_any_order
from tools import lanes, svg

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
    """The elements of the segment records, in order: <line> or <polyline>
    of class segment or bridge."""
    return [e for e in root.iter() if e.get("class") in ("segment", "bridge")
            and e.tag in ("{%s}line" % NS["s"], "{%s}polyline" % NS["s"])]


def points_of(element):
    """The pixel points of a segment record's element, start to end."""
    if element.tag.endswith("}line"):
        return [(float(element.get("x1")), float(element.get("y1"))),
                (float(element.get("x2")), float(element.get("y2")))]
    return [tuple(float(v) for v in pair.split(",")) for pair in element.get("points").split()]


def ends_of(element):
    """The pixel start and end of a segment record's element."""
    points = points_of(element)
    return points[0], points[-1]


def middle_of(element):
    """The middle of the drawn record: of its line, or of the part of it
    that runs beside another record."""
    points = points_of(element)
    a, b = (points[1], points[2]) if len(points) == 4 else (points[0], points[-1])
    return (a[0] + b[0]) / 2, (a[1] + b[1]) / 2


def off_line(point, a, b):
    """The distance of a point from the line through a and b."""
    return abs((point[0] - a[0]) * (b[1] - a[1]) - (point[1] - a[1]) * (b[0] - a[0])) \
        / distance(a, b)


def classes(element):
    return (element.get("class") or "").split()


def texts(root, cls=None):
    return ["".join(t.itertext()) for t in root.iter("{%s}text" % NS["s"])
            if cls is None or cls in (t.get("class") or "").split()]


def distance(p, q):
    return math.hypot(p[0] - q[0], p[1] - q[1])


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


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

    def test_in_an_order_from_the_geometry(self):
        # Results of route mode, touching segments only and closed chains:
        # the records that are none of the input segments are the bridges.
        a, ar = self.A, self.Ar
        cases = [
            ("reordered and turned, one bridge", [a, (20, 0, 30, 0)],
             [(30, 0, 20, 0), (20, 0, 10, 0), ar], {1}),
            ("a closing bridge after the last segment", [a, (10, 0, 10, 10)],
             [a, (10, 0, 10, 10), (10, 10, 0, 0)], {2}),
            ("a bridge equal to an input segment: the first is the segment",
             [a, (10, 0, 10, 10)], [(10, 10, 10, 0), ar, a], {2}),
            ("a segment whose ends are written alike dropped", [a, (5, 5, 5 + 1e-13, 5)],
             [a], set()),
            ("-0 read back as zero", [(-0.0, 0, 10, 0)], [(0, 0, 10, 0)], set()),
        ]
        for name, chained, written, expected in cases:
            with self.subTest(name):
                self.assertEqual(find_bridges_in_any_order(chained, written), expected)
        for name, chained, written in [
                ("an input segment missing", [a, (20, 0, 30, 0)], [a]),
                ("a segment written with an end moved", [a], [(0, 0, 10, 1)])]:
            with self.subTest(name):
                self.assertIsNone(find_bridges_in_any_order(chained, written))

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


Item = namedtuple("Item", "index bridge p q")


def lanes_by_every_pair(items):
    """The lanes as the plain way finds them: each record compared with
    every record before it in the order of lanes.lanes()."""
    lane = {}
    order = sorted(items, key=lambda item: (item.bridge, item.index))
    for item in order:
        if item.p == item.q:
            lane[item.index] = 0
            continue
        taken = {lane[other.index] for other in order
                 if other.index in lane and other.p != other.q
                 and lanes.runs_along((item.p, item.q), (other.p, other.q))}
        k = 0
        while k in taken:
            k = -k if k > 0 else 1 - k
        lane[item.index] = k
    return lane


class Lanes(unittest.TestCase):
    """Which drawn records run along one another (pixels), and the lane of
    each."""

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
                self.assertEqual(lanes.runs_along(a, b), expected)
                self.assertEqual(lanes.runs_along(b, a), expected)

    def test_the_grid_finds_what_comparing_every_pair_finds(self):
        # Bundles of records on one another or nearly so, at every angle,
        # across cell and band borders, among loose ones and repeated ones.
        # Short records, a few pixels longer than the least overlap, show
        # the cells and bands round a record's own.
        rng = random.Random(1224)
        for case in range(1000):
            items = []
            short = case % 2
            for _ in range(rng.randint(2, 40)):
                if items and rng.random() < 0.6:
                    base = rng.choice(items)
                    ux, uy, length = lanes.direction(base.p, base.q)
                    turn = math.radians(rng.uniform(-9, 9))
                    c, s = math.cos(turn), math.sin(turn)
                    ux, uy = ux * c - uy * s, ux * s + uy * c
                    shift = rng.uniform(-6, 6)
                    start = rng.uniform(-1.0, 1.0) * length
                    p = (base.p[0] + ux * start - uy * shift, base.p[1] + uy * start + ux * shift)
                    size = rng.uniform(0.0, 1.2) * length
                    if rng.random() < 0.5:
                        size = -size
                    q = (p[0] + ux * size, p[1] + uy * size)
                else:
                    p = (rng.uniform(0, 500), rng.uniform(0, 300))
                    if short:
                        turn, length = rng.uniform(0, 2 * math.pi), rng.uniform(6, 24)
                        q = (p[0] + math.cos(turn) * length, p[1] + math.sin(turn) * length)
                    else:
                        q = (rng.uniform(0, 500), rng.uniform(0, 300))
                    if rng.random() < 0.05:
                        q = p
                items.append(Item(len(items), rng.random() < 0.3, p, q))
            with self.subTest(case=case):
                self.assertEqual(lanes.lanes(items), lanes_by_every_pair(items))

    def test_a_few_thousand_records_take_a_few_comparisons_each(self):
        # Counted, not timed: a drawing of 3000 lines has about 2400 segment
        # records, which the picture compares about 8 times each.  Comparing
        # every pair would take 1200 times each, and doing so again for
        # every record (as the lanes were once found) a million.
        data = generate.drawing(random.Random(7), 3000)
        count = len(records.segment_records(data))
        self.assertGreater(count, 2000)
        with mock.patch.object(lanes, "runs_along", wraps=lanes.runs_along) as compared:
            root = parse(svg.picture(data, None, "many"))
        self.assertEqual(len(drawn_records(root)), count)
        self.assertLess(compared.call_count, 16 * count)


class Picture(unittest.TestCase):
    """The fixture's result: one element per segment record, the bridges
    told apart, the records that lie on one another drawn apart, straight."""

    def setUp(self):
        self.root = parse(svg.picture(fixture("result.txt"), fixture("selection.txt"), "fixture"))
        self.records = drawn_records(self.root)

    def test_one_element_per_segment_record_bridges_on_bands_with_badges(self):
        self.assertEqual(len(self.records), 7)
        classes_ = [e.get("class") for e in self.records]
        self.assertEqual([i for i, c in enumerate(classes_) if c == "bridge"], [2, 4])
        bands = self.root.findall(".//s:path[@class='band']", NS)
        self.assertEqual(len(bands), 2)
        badges = self.root.findall(".//s:circle[@class='badge']", NS)
        self.assertEqual(texts(self.root, "badge"), ["3", "5"])
        for badge, k in zip(badges, (2, 4)):
            at = float(badge.get("cx")), float(badge.get("cy"))
            self.assertLess(distance(at, middle_of(self.records[k])), 0.5)

    def test_true_ends_and_records_on_one_another_drawn_apart_and_straight(self):
        result = records.segment_records(fixture("result.txt"))
        box = svg.Box([r.segment for r in result])
        for element, record in zip(self.records, result):
            x1, y1, x2, y2 = record.segment
            p, q = ends_of(element)
            self.assertLess(distance(p, box.point(x1, y1)), 0.01)
            self.assertLess(distance(q, box.point(x2, y2)), 0.01)
        # 5 and 6 (the block's segment and its repetition, turned back) lie
        # on one another: each is drawn on its own lane, parallel to its
        # true place and a whole number of lanes from it.
        middles = [middle_of(self.records[k]) for k in (5, 6)]
        for i in range(2):
            for j in range(i):
                self.assertGreaterEqual(distance(middles[i], middles[j]), svg.LANE - 0.5)
        for k in (5, 6):
            points = points_of(self.records[k])
            p, q = points[0], points[-1]
            if len(points) == 2:
                continue
            self.assertEqual(len(points), 4)
            offsets = [off_line(points[1], p, q), off_line(points[2], p, q)]
            self.assertAlmostEqual(offsets[0], offsets[1], places=1)
            self.assertAlmostEqual(offsets[0] / svg.LANE, round(offsets[0] / svg.LANE), places=1)
            self.assertGreaterEqual(round(offsets[0] / svg.LANE), 1)
        # The others lie where they are.
        for k in (0, 1, 2, 3, 4):
            self.assertTrue(self.records[k].tag.endswith("}line"))
        # No curve anywhere among the records and their bands.
        for element in self.root.iter("{%s}path" % NS["s"]):
            if element.get("class") == "band":
                self.assertRegex(element.get("d"), r"^M[-0-9. L]+$")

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


def assert_fits(test, root):
    """The picture is PICTURE_W wide and at most MAX_H high, and every
    segment record, circle and text mark lies within it."""
    width, height = float(root.get("width")), float(root.get("height"))
    test.assertEqual(width, svg.PICTURE_W)
    test.assertLessEqual(height, svg.MAX_H)
    places = [p for e in drawn_records(root) for p in points_of(e)]
    places += [(float(e.get("cx")), float(e.get("cy"))) for e in root.iter("{%s}circle" % NS["s"])
               if e.get("class") == "circle"]
    for x, y in places:
        test.assertTrue(0 <= x <= width and 0 <= y <= height, (x, y))


def arc_paths(root):
    """The <path> elements of the arc records: class arc, "arc piece" for
    those in the chain."""
    return [e for e in root.iter("{%s}path" % NS["s"]) if classes(e)[:1] == ["arc"]]


ARC_PATH = re.compile(r"M(\S+) (\S+)A(\S+) (\S+) (\S+) 0 ([01]) (\S+) (\S+)"
                      r"A\S+ \S+ \S+ 0 ([01]) (\S+) (\S+)$")


def arc_path_points(element):
    """The start, middle and end pixel points of an arc's path, and its
    two sweep flags."""
    m = ARC_PATH.match(element.get("d"))
    v = [float(t) for t in m.groups()]
    return (v[0], v[1]), (v[6], v[7]), (v[9], v[10]), (int(v[5]), int(v[8]))


def crlf(lines):
    return generate.crlf_file(lines)


# A plate of 100 x 60 with four fillets of radius 10, and an arc apart.
PLATE_ARCS = ["ci 90 10 10 270 360 1 0", "ci 90 50 10 0 90 1 0", "ci 10 50 10 90 180 1 0",
              "ci 10 10 10 180 270 1 0"]
PLATE = crlf(["hq", "lg0", "ly2", "lc2", "lt1", " 10 0 90 0", " 100 10 100 50", "lc5"]
             + PLATE_ARCS + [" 90 60 10 60", " 0 50 0 10", "ci 130 30 10 45 300", "ci 130 80 4"])


def plate_result(pieces):
    """A result of the plate (as a route gives it) walked clockwise from
    (0, 10), with the arcs `pieces` (indices into PLATE_ARCS) in the chain
    and a bridging segment across each of the others but the last (those
    copied after the chain, where they stood among the other records)."""
    walk = [((0, 10), (0, 50), 2), ((10, 60), (90, 60), 1), ((100, 50), (100, 10), 0),
            ((90, 0), (10, 0), 3)]
    lines = ["hd", "lg0", "ly2", "lc2", "lt1"]
    for k, (p, q, arc) in enumerate(walk):
        lines.append(" %.12f %.12f %.12f %.12f " % (p + q))
        if arc in pieces:
            lines.append(PLATE_ARCS[arc])
        elif k + 1 < len(walk):
            lines.append(" %.12f %.12f %.12f %.12f " % (q + walk[k + 1][0]))
    lines += [line for k, line in enumerate(PLATE_ARCS) if k not in pieces]
    return crlf(lines + ["ci 130 30 10 45 300", "ci 130 80 4", "#", "lg14", "ly2", "lt1", "lc2"])


class Arcs(unittest.TestCase):
    """Arc records drawn as arcs: the selection's their own way round, the
    result's pieces of the chain the way it walks them, in its colour."""

    def test_arcs_of_a_selection_drawn_counter_clockwise_through_their_ends(self):
        root = parse(svg.picture(PLATE, None, "plate", role="selection"))
        paths = arc_paths(root)
        self.assertEqual(len(paths), 5)
        self.assertTrue(all(classes(e) == ["arc"] for e in paths))
        self.assertEqual(len(root.findall(".//s:circle[@class='circle']", NS)), 1)
        plate = records.read_records(PLATE)
        box = svg.Box([r.segment for r in plate if r.segment is not None],
                      svg.drawable_extents(plate))
        for element, line in zip(paths, PLATE_ARCS + ["ci 130 30 10 45 300"]):
            with self.subTest(arc=line):
                arc = arcs.arc_of(line)
                start, middle, end, flags = arc_path_points(element)
                self.assertLess(distance(start, box.point(*arc.ends()[0])), 0.01)
                self.assertLess(distance(end, box.point(*arc.ends()[1])), 0.01)
                self.assertLess(distance(middle, box.point(
                    *arc.point_at(arc.a1 + arc.sweep() / 2))), 0.01)
                self.assertEqual(flags, (0, 0))   # counter-clockwise as the eye sees it
        # Each arc's arrowhead at its middle: the stray arc, from 45 to 300
        # degrees, runs down at its middle (172.5 degrees), y pointing down.
        heads = [e for e in root.iter("{%s}path" % NS["s"]) if "arc-head" in classes(e)]
        self.assertEqual(len(heads), 5)
        tip = [float(v) for v in re.findall(r"-?[0-9.]+", heads[-1].get("d"))]
        self.assertGreater(tip[1], (tip[3] + tip[5]) / 2)
        # The fillets in the colour current at them, the stray arc too.
        self.assertEqual([e.get("stroke") for e in paths], [svg.line_colour(5)] * 5)
        self.assertIn("arcs (ci)", texts(root))

    def test_pieces_of_the_chain_walked_its_way_in_its_colour(self):
        result = plate_result({0, 1, 2, 3})
        root = parse(svg.picture(result, PLATE, "plate"))
        paths = arc_paths(root)
        self.assertEqual([classes(e) for e in paths], [["arc", "piece"]] * 4 + [["arc"]])
        self.assertEqual({e.get("stroke") for e in paths}, {svg.line_colour(2)})
        # Walked clockwise: each piece's path from its end angle to its
        # start, the other way round as the eye sees it.
        for element in paths[:4]:
            self.assertEqual(arc_path_points(element)[3], (1, 1))
        self.assertEqual(arc_path_points(paths[4])[3], (0, 0))
        self.assertEqual(len(drawn_records(root)), 4)
        self.assertEqual(root.findall(".//s:path[@class='band']", NS), [])
        self.assertIn("arcs in the chain", texts(root))
        # The chain ends with the last fillet, at (0, 10): the red square is there.
        box_records = records.read_records(result) + records.read_records(PLATE)
        box = svg.Box([r.segment for r in box_records if r.segment is not None],
                      svg.drawable_extents(records.read_records(result)))
        end = root.find(".//s:rect[@class='end']", NS)
        self.assertLess(distance((float(end.get("x")) + 6, float(end.get("y")) + 6),
                                 box.point(0, 10)), 0.01)

    def test_bridges_across_arcs_that_are_not_pieces_and_the_words_for_several_chains(self):
        result = plate_result({1})
        self.assertEqual(len(records.bridges_of(PLATE, result)), 2)
        root = parse(svg.picture(result, PLATE, "plate"))
        self.assertEqual([classes(e) for e in arc_paths(root)],
                         [["arc", "piece"]] + [["arc"]] * 4)
        self.assertEqual(len(root.findall(".//s:path[@class='band']", NS)), 2)
        one = records.read_records(plate_result({0, 1, 2, 3}))
        self.assertIn("one chain", svg.intro_text(one))
        # Touching only: the fillets' runs apart, as /j writes them.
        apart = crlf(["hd", " 0 0 10 0 ", "ci 10 5 5 270 360 1 0", " 15 5 15 9 ",
                      " 50 50 60 50 ", " 70 70 80 70 ", "#", "lg14", "ly14", "lt20", "lc20"])
        words = svg.intro_text(records.read_records(apart), 0)
        self.assertIn("3 chains", words)
        self.assertIn("no bridging segment", words)
        root = parse(svg.picture(apart, None, "apart", role="result"))
        self.assertIn("start of the first chain", "".join(root.itertext()))


class AnyFile(unittest.TestCase):
    """Exchange files of every odd form (seeded) give well-formed pictures
    that fit their size, with one element per segment record that can be
    placed; a file with more kinds than the panel can hold says what it
    leaves out."""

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
                    assert_fits(self, root)

    def test_a_panel_too_long_is_cut_and_says_so(self):
        # 60 layers in 60 colours, and 40 kinds of other records.
        lines = []
        for k in range(60):
            lines += ["ly%x" % k, "lc%d" % (k + 1), " %d 0 %d 10" % (k, k + 1)]
        lines += ["k%s %d" % (chr(97 + k % 26) * (1 + k // 26), k) for k in range(40)]
        data = "".join(line + "\r\n" for line in lines).encode("ascii")
        for role in ("file", "selection"):
            with self.subTest(role=role):
                root = parse(svg.picture(data, None, "many kinds", role=role))
                assert_fits(self, root)
                more = texts(root, "more")
                self.assertEqual(len(more), 1)
                self.assertRegex(more[0], r"^\u2026 \d+ more lines not shown$")


class Room(unittest.TestCase):
    """The demo's pictures: colours and the layers named, the chain's ends,
    every bridge apart, circles, texts and zero-length records drawn, each
    sample of the panel as what it stands for, the other records listed,
    labels legible, the page titled with the files' names."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        selection = write(cls.tmp.name, "room.txt", data("room.txt"))
        result = write(cls.tmp.name, "room-result.txt", data("room-result.txt"))
        cls.paths = svg.compare(selection, result, os.path.join(cls.tmp.name, "out"))
        cls.selection = ET.parse(cls.paths["selection.svg"]).getroot()
        cls.result = ET.parse(cls.paths["result.svg"]).getroot()
        cls.box = svg.Box([r.segment for name in ("room.txt", "room-result.txt")
                           for r in records.segment_records(data(name))],
                          svg.drawable_extents(records.read_records(data("room.txt"))))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_segments_in_the_colour_they_carry(self):
        magenta, black = svg.line_colour(5), svg.line_colour(2)
        self.assertNotEqual(magenta, black)
        before = [e.get("stroke") for e in drawn_records(self.selection)]
        # Walls, the door leaf and the zero-length record on layer 2,
        # colour 2; the rectangle and the shelf on layer 3, colour 5.
        self.assertEqual(before, [black] * 8 + [magenta] * 5)
        after = drawn_records(self.result)
        self.assertEqual([e.get("stroke") for e in after], [black] * 17)
        # In the order of the file the door's swing and the rounded corner
        # are records like any other: bridging segments 3 and 6 run along
        # their chords.
        self.assertEqual([i for i, e in enumerate(after) if e.get("class") == "bridge"],
                         [2, 5, 7, 10, 15])
        for root in (self.selection, self.result):
            self.assertEqual([(classes(e), e.get("stroke")) for e in arc_paths(root)],
                             [(["arc"], black)] * 2)

    def test_circles_texts_and_zero_length_records_drawn_apart(self):
        # The circle "ci 900 900 300" and the text at 1800 1350, each in
        # the colour current at it: in the selection colour 5 for the
        # circle (after "lc5") and colour 2 for the text (before it); in the
        # result the chain's colour 2 for both, as the "lc" records are gone.
        centre, text_at = self.box.point(900, 900), self.box.point(1800, 1350)
        black = svg.line_colour(2)
        for root, colour, text_colour in ((self.selection, svg.line_colour(5), black),
                                          (self.result, black, black)):
            with self.subTest(colour=colour):
                circles = root.findall(".//s:circle[@class='circle']", NS)
                self.assertEqual(len(circles), 1)
                c = circles[0]
                self.assertLess(distance((float(c.get("cx")), float(c.get("cy"))), centre), 0.01)
                self.assertAlmostEqual(float(c.get("r")), 300 * self.box.k, places=2)
                self.assertEqual(c.get("stroke"), colour)
                marks = root.findall(".//s:path[@class='text-mark']", NS)
                self.assertEqual(len(marks), 1)
                self.assertEqual(marks[0].get("stroke"), text_colour)
                self.assertEqual(texts(root, "text"), ["LIVING ROOM 3.6 x 2.7 m"])
                self.assertIn(
                    "M%s %s" % (svg.fmt(text_at[0] - svg.MARK_R), svg.fmt(text_at[1])),
                    marks[0].get("d"))
        # The zero-length record of the selection, at the text's place, is
        # a diamond: no circle stands there.
        zero = self.selection.findall(".//s:path[@class='zero']", NS)
        self.assertEqual(len(zero), 1)
        self.assertTrue(zero[0].get("d").startswith(
            "M%s %s" % (svg.fmt(text_at[0]), svg.fmt(text_at[1] - svg.ZERO_R))))
        for c in self.selection.iter("{%s}circle" % NS["s"]):
            if "key" not in classes(c):
                self.assertGreater(distance((float(c.get("cx")), float(c.get("cy"))), text_at), 1)

    def test_each_sample_of_the_panel_drawn_as_what_it_stands_for(self):
        def colour(e):
            return e.get("stroke") if e.get("fill") in (None, "none", "white") else e.get("fill")

        for name, root in (("selection", self.selection), ("result", self.result)):
            panel = root.find(".//s:g[@class='panel']", NS)
            samples = [e for e in panel.iter() if "key" in classes(e) and e.tag != "{%s}text"
                       % NS["s"]]
            in_panel = set(panel.iter())
            drawing = [e for e in root.iter() if e not in in_panel]
            for kind in ("segment", "bridge", "band", "zero", "circle", "text-mark"):
                with self.subTest(picture=name, kind=kind):
                    shown = {colour(e) for e in samples if kind in classes(e)}
                    drawn = {colour(e) for e in drawing if classes(e) == [kind]}
                    self.assertEqual(shown, drawn)
            # Nothing in the panel is in a colour that the drawing does not
            # use: the result's "came from colour 5" has no sample.
            used = {colour(e) for e in drawing} | {svg.START_COLOUR, svg.END_COLOUR}
            for e in samples:
                self.assertIn(colour(e), used)
        self.assertIn(svg.line_colour(5), {e.get("stroke") for e in self.selection.iter()})
        self.assertNotIn(svg.line_colour(5), {e.get("stroke") for e in self.result.iter()})

    def test_panel_names_layers_and_colours(self):
        before = " | ".join(texts(self.selection))
        self.assertIn("layer 2, colour 2, type 1 | 8", before)
        self.assertIn("layer 3, colour 5, type 1 | 5", before)
        self.assertIn("of zero length, dropped | 1", before)
        self.assertIn("circles (ci) | 1", before)
        self.assertIn("arcs (ci) | 2", before)
        after = " ".join(texts(self.result))
        self.assertIn("layer 2, colour 2, type 1 17", after)
        self.assertIn("of them bridging segments 5", after)
        self.assertIn("5 of them came from layer 3, colour 5, type 1", after)
        self.assertNotIn("layer 3, colour 5, type 1 5", after)

    def test_other_records_listed_by_kind_and_count(self):
        self.assertEqual(" ".join(texts(self.selection, "others")),
                         "Other records: 15 "
                         "copied unchanged (7) lg 1 \u00b7 ci 3 \u00b7 tx 1 \u00b7 z 1 \u00b7 bz 1 "
                         "rewritten as hd (1) hq 1 "
                         "absorbed (5) ly 2 \u00b7 lc 2 \u00b7 lt 1 "
                         "dropped (2) pl 1 \u00b7 # 1")
        self.assertEqual(" ".join(texts(self.result, "others")),
                         "Other records "
                         "passed through (7) lg 1 \u00b7 ci 3 \u00b7 tx 1 \u00b7 z 1 \u00b7 bz 1 "
                         "rewritten (1) hq 1, now hd "
                         "written ahead of the chain ly2 lc2 lt1 "
                         "written at the end # lg0 ly2 lt1 lc2 "
                         "gone (8) ly 2 \u00b7 lc 2 \u00b7 lt 1 \u00b7 pl 1 \u00b7 # 1 \u00b7 "
                         "zero-length segment 1")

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
        self.assertEqual(texts(self.result, "badge"), ["3", "6", "8", "11", "16"])
        for bridge, badge in zip(bridges, badges):
            self.assertLess(distance(badge, middle_of(bridge)), 0.5)
        # Every badge stands clear of every other, and of the middle of
        # every other bridge.
        for i, a in enumerate(badges):
            for j, other in enumerate(bridges):
                if i != j:
                    self.assertGreater(distance(a, middle_of(other)), 2 * svg.BADGE_R)
        # 16 goes back along the end of 11: it is drawn beside it, a lane
        # off the line of 11, straight and parallel to its own true line.
        eleven, sixteen = bridges[3], bridges[4]
        self.assertTrue(eleven.tag.endswith("}line"))
        points = points_of(sixteen)
        self.assertEqual(len(points), 4)
        (ax, ay), (bx, by) = ends_of(eleven)
        self.assertGreater(off_line(middle_of(sixteen), (ax, ay), (bx, by)), svg.LANE - 1)
        for p in points[1:3]:
            self.assertAlmostEqual(off_line(p, points[0], points[-1]), svg.LANE, places=1)

    def test_labels_legible_at_readme_size_and_pictures_fit(self):
        for name, root in (("selection", self.selection), ("result", self.result)):
            width = float(root.get("width"))
            shown = min(1.0, README_WIDTH / width)
            sizes = {float(t.get("font-size")) for t in root.iter("{%s}text" % NS["s"])}
            with self.subTest(name):
                self.assertGreaterEqual(min(sizes) * shown, LEGIBLE)
                assert_fits(self, root)
                self.assertEqual(texts(root, "more"), [])       # nothing left out

    def test_page_and_pictures_titled_with_the_names_as_given(self):
        with open(self.paths["index.html"], encoding="utf-8") as f:
            page = f.read()
        for name in ("selection.svg", "result.svg"):
            self.assertIn('src="%s"' % name, page)
        selection = os.path.join(self.tmp.name, "room.txt")
        self.assertIn("<title>segchain: %s</title>" % selection, page)
        self.assertIn(os.path.basename(selection), texts(self.selection, "title")[0])
        self.assertIn("room-result.txt", texts(self.result, "title")[0])
        # A name in the host's code page 932, as a Japanese Windows writes
        # it, shown as the user reads it.
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.fsencode(tmp)
            named = os.fsdecode(os.path.join(folder, "\u90e8\u5c4b.txt".encode("cp932")))
            write(tmp, os.path.basename(named), data("room.txt"))
            result = write(tmp, "result.txt", data("room-result.txt"))
            paths = svg.compare(named, result, os.path.join(tmp, "out"))
            with open(paths["index.html"], encoding="utf-8") as f:
                self.assertIn("\u90e8\u5c4b.txt</title>", f.read())
            root = ET.parse(paths["selection.svg"]).getroot()
            self.assertTrue(texts(root, "title")[0].endswith("\u90e8\u5c4b.txt"))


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
                points = points_of(element)
                if points[0] == points[-1]:
                    continue                        # a zero-length record: a diamond
                colour = element.get("stroke")
                is_bridge = element.get("class") == "bridge"
                # The part that runs in its direction: its line, or the part
                # on its lane.
                (x1, y1), (x2, y2) = (points[1], points[2]) if len(points) == 4 else points

                def at(t, p=(x1, y1), q=(x2, y2)):
                    return p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t
                # The inner part, away from the ends where neighbours meet.
                inner = [at(0.2 + 0.6 * i / 30) for i in range(31)]
                # A thin line, antialiased: its colour on one of the pixels
                # round the point.
                own = sum(any(near(rows[int(round(y)) + dy][int(round(x)) + dx], colour)
                              for dx in (-1, 0, 1) for dy in (-1, 0, 1)) for x, y in inner)
                # Beside the line, 3 pixels off on either side: the band.
                ux, uy = x2 - x1, y2 - y1
                length = math.hypot(ux, uy)
                nx, ny = -uy / length * 3, ux / length * 3
                beside = sum(near(rows[int(round(y + s * ny))][int(round(x + s * nx))], band, 25)
                             for x, y in inner for s in (1, -1))
                with self.subTest(picture=name, record=index + 1):
                    self.assertGreater(own, 20)
                    if is_bridge:
                        self.assertGreater(beside, 30)
                    else:
                        self.assertLess(beside, 4)

    def test_page_fits_a_window_of_1200_by_900(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = svg.compare(write(tmp, "room.txt", data("room.txt")),
                                write(tmp, "room-result.txt", data("room-result.txt")),
                                os.path.join(tmp, "out"))
            png = svg.screenshot(paths["index.html"], os.path.join(tmp, "page.png"), 1200, 900)
            width, height, rows = read_png(png)
            extent = page_extent(paths["index.html"], 1200, 900)
        self.assertEqual((width, height), (1200, 900))
        # Nothing to scroll to: the page is no larger than the window.
        self.assertLessEqual(extent[0], 1200)
        self.assertLessEqual(extent[1], 900)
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


def page_extent(page, width, height):
    """The width and height of the whole of a page laid out by headless
    chromium in a window of that size: a copy of it beside it writes them
    into its own text once it is laid out, and chromium gives that text."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    probe = os.path.join(os.path.dirname(page), "extent.html")
    script = ("<script>window.addEventListener('load', function () {"
              "var e = document.documentElement;"
              "document.body.setAttribute('data-extent', e.scrollWidth + 'x' + e.scrollHeight);"
              "});</script>")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", script + "</body>"))
    with tempfile.TemporaryDirectory(prefix="segchain-chromium-") as profile:
        out = subprocess.run(svg.headless(svg.find_chromium(), profile, width, height)
                             + ["--virtual-time-budget=5000", "--dump-dom",
                                "file://" + os.path.abspath(probe)],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120,
                             check=False).stdout.decode("utf-8", "replace")
    found = re.search(r'data-extent="(\d+)x(\d+)"', out)
    assert found, "chromium laid out no page: %r" % out[:300]
    return int(found.group(1)), int(found.group(2))


if __name__ == "__main__":
    unittest.main()
