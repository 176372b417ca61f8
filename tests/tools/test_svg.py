"""Tests of the picture maker (tools/svg.py) and of how it tells bridging
segments apart (tests/support/alignment.py).

The fixture pair: fixtures/selection.txt and fixtures/result.txt, the
result that segchain gives for it (test_host.py checks that against the
program).  The result's segment records, in order:
  0 (0,0)-(10,0)     1 (10,0)-(10,10)   2 (10,10)-(12,10) bridge
  3 (12,10)-(20,10)  4 (20,10)-(30,0)   bridge
  5 (30,0)-(40,0)    6 (40,0)-(30,0)    bridge: the repeated segment of the
  7 (30,0)-(40,0)                       "pl" block, reversed
Where chromium is installed (/usr/bin/chromium, chromium on the PATH, or
the program named by $CHROMIUM) the picture is also rendered to PNG;
$SEGCHAIN_KEEP_PNG names a file to keep that PNG in.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

from tests.support import ci, records
from tests.support.alignment import find_bridges
from tools import svg

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

NS = {"s": "http://www.w3.org/2000/svg"}
CHROMIUM = os.environ.get("CHROMIUM") or (
    "/usr/bin/chromium" if os.path.exists("/usr/bin/chromium") else shutil.which("chromium"))


def fixture(name):
    with open(os.path.join(HERE, "fixtures", name), "rb") as f:
        return f.read()


def lines_of(root):
    return root.findall(".//s:line", NS)


def pixel_point(line, end):
    return float(line.get("x" + end)), float(line.get("y" + end))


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
             "rewritten": 1, "dropped": 5, "absorbed": 4, "segments_out": 8, "bridges": 3})


class Picture(unittest.TestCase):
    def setUp(self):
        self.text = svg.picture(fixture("result.txt"), fixture("selection.txt"), "fixture")
        self.root = ET.fromstring(self.text.encode("utf-8"))
        self.lines = lines_of(self.root)

    def test_one_line_per_segment_record_bridges_apart(self):
        self.assertEqual(self.root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(len(self.lines), 8)
        classes = [line.get("class") for line in self.lines]
        self.assertEqual([i for i, c in enumerate(classes) if c == "bridge"], [2, 4, 6])
        self.assertEqual(set(classes), {"segment", "bridge"})
        style = self.root.find("s:style", NS).text
        rules = dict(part.split("{", 1) for part in style.rstrip("}").split("}"))
        self.assertIn("stroke-dasharray", rules["line.bridge"])
        self.assertNotIn("stroke-dasharray", rules["line.segment"])
        colour = lambda rule: [p for p in rules[rule].split(";") if p.startswith("stroke:")]
        self.assertNotEqual(colour("line.bridge"), colour("line.segment"))

    def test_geometry_y_up_first_point_and_scale(self):
        first, up = self.lines[0], self.lines[1]
        # (10,0)-(10,10) runs up the drawing: up the picture, y shrinking.
        (x1, y1), (x2, y2) = pixel_point(up, "1"), pixel_point(up, "2")
        self.assertAlmostEqual(x1, x2)
        self.assertLess(y2, y1)
        # The first point: the start of the first record, (0, 0).
        start = self.root.find(".//s:circle[@class='start']", NS)
        self.assertEqual((float(start.get("cx")), float(start.get("cy"))),
                         pixel_point(first, "1"))
        # Every segment record has its arrowhead, pointing along it.
        heads = self.root.findall(".//s:path[@class='segment']", NS) + \
            self.root.findall(".//s:path[@class='bridge']", NS)
        self.assertEqual(len(heads), 8)
        # The scale bar: a round length, as long in pixels as that length
        # of the drawing.  The first record is 10 units long.
        label = self.root.find(".//s:text[@class='scale']", NS).text
        value, unit = label.split()
        self.assertEqual(unit, "mm")
        mantissa = float(value) / 10 ** math.floor(math.log10(float(value)))
        self.assertIn(round(mantissa, 9), (1.0, 2.0, 5.0))
        bar = self.root.find(".//s:path[@class='scale']", NS).get("d")
        bar_pixels = float(bar.split("h")[1].split("v")[0])
        per_unit = (pixel_point(first, "2")[0] - pixel_point(first, "1")[0]) / 10
        self.assertAlmostEqual(bar_pixels, float(value) * per_unit, places=1)
        # The drawing fits the picture.
        width, height = float(self.root.get("width")), float(self.root.get("height"))
        for line in self.lines:
            for end in "12":
                x, y = pixel_point(line, end)
                self.assertTrue(0 <= x <= width and 0 <= y <= height, (x, y))

    def test_selection_has_no_bridges_and_shows_zero_length(self):
        root = ET.fromstring(svg.picture(fixture("selection.txt"), None, "s").encode("utf-8"))
        lines = lines_of(root)
        self.assertEqual(len(lines), 6)          # the zero-length record too
        self.assertEqual({line.get("class") for line in lines}, {"segment"})
        self.assertEqual(len(root.findall(".//s:circle[@class='zero']", NS)), 1)

    def test_unexplained_result_draws_no_bridges(self):
        text = svg.picture(fixture("result.txt"), b" 1 1 2 2\r\n 3 3 4 4\r\n", "other")
        root = ET.fromstring(text.encode("utf-8"))
        self.assertEqual({line.get("class") for line in lines_of(root)}, {"segment"})
        self.assertIn("not a chain", root.find("s:title", NS).text)

    def test_compare_writes_both_pictures_and_page(self):
        with tempfile.TemporaryDirectory() as tmp:
            sel, res = os.path.join(tmp, "sel.txt"), os.path.join(tmp, "res.txt")
            with open(sel, "wb") as f:
                f.write(fixture("selection.txt"))
            with open(res, "wb") as f:
                f.write(fixture("result.txt"))
            out = os.path.join(tmp, "out")
            subprocess.run([sys.executable, "-m", "tools.svg", "compare", sel, res,
                            "--out-dir", out], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
            before = ET.parse(os.path.join(out, "selection.svg")).getroot()
            after = ET.parse(os.path.join(out, "result.svg")).getroot()
            self.assertEqual((len(lines_of(before)), len(lines_of(after))), (6, 8))
            # One scale for both, so that they can be laid side by side.
            self.assertEqual(before.get("width"), after.get("width"))
            with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
                page = f.read()
            self.assertIn('src="selection.svg"', page)
            self.assertIn('src="result.svg"', page)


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


class Rendered(unittest.TestCase):
    """The picture as a browser draws it: bridges in their colour where
    they lie, segments in theirs."""

    def test_render_with_chromium(self):
        if not CHROMIUM or not os.access(CHROMIUM, os.X_OK):
            why = ("chromium not found (%s): picture not rendered to PNG "
                   "(bash scripts/setup.sh installs it)" % (CHROMIUM or "not on PATH"))
            if ci.under_ci():
                self.fail(why + "; CI must render it")
            self.skipTest(why)
        text = svg.picture(fixture("result.txt"), fixture("selection.txt"), "fixture",
                           numbers=False)
        root = ET.fromstring(text.encode("utf-8"))
        width, height = int(float(root.get("width"))), int(float(root.get("height")))
        with tempfile.TemporaryDirectory() as tmp:
            picture = os.path.join(tmp, "result.svg")
            with open(picture, "w", encoding="utf-8") as f:
                f.write(text)
            png = os.path.join(tmp, "result.png")
            profile = os.path.join(tmp, "profile")
            os.mkdir(profile)
            command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic",
                       "--no-first-run", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync",
                       "--user-data-dir=" + profile, "--hide-scrollbars",
                       "--force-device-scale-factor=1",
                       "--window-size=%d,%d" % (width, height), "--screenshot=" + png,
                       "file://" + picture]
            if hasattr(os, "geteuid") and os.geteuid() == 0:
                command.insert(1, "--no-sandbox")
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120, check=False)
            self.assertTrue(os.path.exists(png), "chromium wrote no screenshot")
            if os.environ.get("SEGCHAIN_KEEP_PNG"):
                shutil.copyfile(png, os.environ["SEGCHAIN_KEEP_PNG"])
            w, h, rows = read_png(png)
        self.assertEqual((w, h), (width, height))
        lines = lines_of(root)
        ends = [frozenset((pixel_point(l, "1"), pixel_point(l, "2"))) for l in lines]
        for index, line in enumerate(lines):
            if ends[index] in ends[index + 1:]:
                continue        # drawn over by a later record on the same place
            (x1, y1), (x2, y2) = pixel_point(line, "1"), pixel_point(line, "2")
            colour = svg.BRIDGE_COLOUR if line.get("class") == "bridge" else svg.SEGMENT_COLOUR
            other = svg.SEGMENT_COLOUR if colour == svg.BRIDGE_COLOUR else svg.BRIDGE_COLOUR
            # Sample the inner part of the line (away from the ends, where
            # the neighbours meet it).
            samples = [rows[int(round(y1 + (y2 - y1) * t))][int(round(x1 + (x2 - x1) * t))]
                       for t in [0.2 + 0.6 * i / 40 for i in range(41)]]
            own = sum(near(p, colour) for p in samples)
            foreign = sum(near(p, other) for p in samples)
            with self.subTest(line=line.get("class"), at=(x1, y1, x2, y2)):
                self.assertGreater(own, 8)
                # A dashed line shows gaps; a solid one none.
                if colour == svg.BRIDGE_COLOUR and math.hypot(x2 - x1, y2 - y1) > 60:
                    self.assertLess(own, len(samples) - 5)
                else:
                    self.assertEqual(foreign, 0)


if __name__ == "__main__":
    unittest.main()
