"""Tests of the host stand-in (tools/host.py).

  python3 -m tests.tools.test_host --program PATH [--launcher PREFIX] [unittest arguments]

Runs the stand-in against segchain on fixtures/selection.txt and checks
its summary and the file it reads back, and against a small stand-in
program for what the host does around any program: the scratch folder, the
options, the launcher and the exit status. The support package's readings
of what segchain does, which the stand-in and the other tests take for
granted (the bridging segments, the attributes, the polyline block, the
command line), are checked against segchain here too.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

from tests.support import arcs, commands, generate, options, records, route, scratch
from tests.support.alignment import find_bridges
from tests.support.names import EXCHANGE, WORK
from tools import host

HERE = os.path.dirname(os.path.abspath(__file__))

PROGRAM = None
LAUNCHER = ""


def fixture(name):
    with open(os.path.join(HERE, "fixtures", name), "rb") as f:
        return f.read()


def run_host(*args):
    """Runs the stand-in; gives its status, its summary by line and all it
    printed."""
    status, out, _ = commands.run_module("tools.host", *args)
    summary = {}
    for line in out.splitlines():
        if line.startswith("  ") and ":" in line:
            key, value = line.strip().split(":", 1)
            summary[key] = value.strip()
    return status, summary, out


class WithSegchain(unittest.TestCase):
    """The fixture through segchain: 18 records, 6 segment records (one of
    zero length) chained into 7 with 2 bridging segments; lg1, ci and a
    text record copied; hq rewritten; hs, pl, #, hc and the zero-length
    segment dropped; ly, lc, lt and a later lc absorbed."""

    EXPECTED = {
        "segments in": "6 (1 of zero length)",
        "segment records out": "7",
        "bridging segments added": "2",
        "records copied": "3",
        "records rewritten": "1 (hq to hd)",
        "records dropped": "5 (1 zero-length segment among them)",
        "records absorbed": "4 (ly, lc, lt)",
        "exit status": "0",
    }

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.selection = os.path.join(self.tmp.name, "selection.txt")
        with open(self.selection, "wb") as f:
            f.write(fixture("selection.txt"))

    def tearDown(self):
        self.tmp.cleanup()

    def host(self, folder, *options):
        saved = os.path.join(self.tmp.name, "saved.txt")
        args = ["--program", PROGRAM, "--folder", folder, "--save", saved]
        if LAUNCHER:
            args += ["--launcher", LAUNCHER]
        status, summary, out = run_host(*(args + [self.selection] + list(options)))
        back = None
        if os.path.exists(saved):
            with open(saved, "rb") as f:
                back = f.read()
            os.remove(saved)
        return status, summary, back, out

    def test_levels(self):
        # (options, file read back, files left in the folder)
        cases = [
            ((), "JWC_TEMP.TXT", "JWC_TEMP.TXT"),
            (("/t1",), "JWC_TEMP.$$$", "JWC_TEMP.$$$, JWC_TEMP.TXT"),
            (("-t4", "/m2", "/T3"), "JWC_TEMP.$$$", "JWC_TEMP.$$$, JWC_TEMP.TXT"),
            (("/m1",), "JWC_TEMP.TXT", "JWC_TEMP.TXT"),
            (("/t3", "-t"), "JWC_TEMP.TXT", "JWC_TEMP.TXT"),
        ]
        for number, (options, name, left) in enumerate(cases):
            with self.subTest(options=options):
                folder = os.path.join(self.tmp.name, "run%d" % number)
                status, summary, back, out = self.host(folder, *options)
                self.assertEqual(status, 0, out)
                for key, value in self.EXPECTED.items():
                    self.assertEqual(summary.get(key), value, key)
                self.assertTrue(summary["read back"].startswith(name + ","), summary)
                self.assertEqual(summary["files left"], left)
                if name == EXCHANGE:
                    expected = fixture("result.txt")
                    if "/m1" in options:
                        # The marker line opens the chain; it is no segment.
                        expected = expected.replace(b"lt2 \r\n", b"lt2 \r\npl\r\n")
                    self.assertEqual(back, expected)
                else:
                    # The exchange file keeps the host's content; the work
                    # file starts with the same result.
                    with open(os.path.join(folder, EXCHANGE), "rb") as f:
                        self.assertEqual(f.read(), fixture("selection.txt"))
                    chain = fixture("result.txt").split(b"#\r\n")[0]
                    self.assertTrue(back.startswith(chain))

    def test_refused_selection(self):
        # More than 50000 lines: segchain refuses it with status 1; the
        # host gets its own content back and nothing is chained.
        big = os.path.join(self.tmp.name, "big.txt")
        with open(big, "wb") as f:
            f.write(b" 0 0 1 1\r\n" * 50001)
        folder = os.path.join(self.tmp.name, "big")
        args = ["--program", PROGRAM, "--folder", folder]
        if LAUNCHER:
            args += ["--launcher", LAUNCHER]
        status, summary, out = run_host(*(args + [big]))
        self.assertEqual(status, 1, out)
        self.assertEqual(summary["exit status"], "1")
        self.assertEqual(summary["segment records out"], "-")
        self.assertEqual(summary["bridging segments added"], "-")
        self.assertIn("unchanged", summary["read back"])
        self.assertEqual(summary["files left"], "JWC_TEMP.$$$, JWC_TEMP.TXT")


class BridgesOfGeneratedSelections(unittest.TestCase):
    """The stand-in's count of bridging segments, checked against segchain
    on generated selections (seeded): points on a small grid, so that ends
    meet often, segments repeat and bridges can look like input segments;
    "pl" blocks, "#" and attribute records in between."""

    def test_generated(self):
        rng = random.Random(20261222)
        with tempfile.TemporaryDirectory() as tmp:
            for case in range(60):
                lines = generate.chain_records(rng, most=25, special_rates=(0.0,))
                selection = generate.crlf_file(lines)
                folder = os.path.join(tmp, "c%d" % case)
                outcome, result, _ = host.run(selection, [], PROGRAM, LAUNCHER, folder, 60)
                self.assertEqual(outcome.status, 0)
                chained = records.chained_segments(selection)
                written = [r.segment for r in records.segment_records(result)]
                bridges = find_bridges(chained, written)
                with self.subTest(case=case, selection=lines):
                    self.assertIsNotNone(bridges)
                    self.assertEqual(len(written) - len(bridges), len(chained))
                    for k in sorted(bridges):
                        # A bridge leaves from an end of the record before it
                        # and leads to the start of the record after it.
                        self.assertIn(written[k][:2], (written[k - 1][:2], written[k - 1][2:]))
                        self.assertEqual(written[k][2:], written[k + 1][:2])


class BridgesOfRoutes(unittest.TestCase):
    """The bridging segments that the support package tells apart in a
    result joined by route, a closed one, or by touching segments only,
    checked against segchain on generated selections (seeded): as many as
    the route rules say such a chain has (none for touching segments
    only), each input segment written once."""

    def test_generated(self):
        rng = random.Random(20261225)
        modes = [(["/r"], False), (["/r", "/k"], True), (["/j"], None)]
        with tempfile.TemporaryDirectory() as tmp:
            for case in range(45):
                lines = generate.chain_records(rng, most=25, special_rates=(0.0,))
                selection = generate.crlf_file(lines)
                words, round_trip = modes[case % len(modes)]
                outcome, result, _ = host.run(selection, words, PROGRAM, LAUNCHER,
                                              os.path.join(tmp, "c%d" % case), 60)
                self.assertEqual(outcome.status, 0)
                bridges = records.bridges_of(selection, result)
                kept = route.route_input(selection)
                with self.subTest(case=case, words=words, selection=lines):
                    self.assertIsNotNone(bridges)
                    want = 0 if round_trip is None else route.bridges_needed(kept, round_trip)
                    self.assertEqual(len(bridges), want)
                    written = records.segment_records(result)
                    self.assertEqual(len(written) - len(bridges), len(kept))


class ArcsOfRoutes(unittest.TestCase):
    """The stand-in's counts of arcs, checked against segchain on generated
    outlines with arcs (seeded): in a route mode as many arcs in the chain
    as meet a segment, directly or through other arcs, and the bridging
    segments as the route's formula wants them with those arcs as edges
    (no arc record ever counted as one); in the order of the file none in
    the chain."""

    def test_generated(self):
        rng = random.Random(20270102)
        modes = [["/r"], ["/r", "/k"], ["/j"], []]
        with tempfile.TemporaryDirectory() as tmp:
            for case in range(24):
                lines = generate.arc_outlines(rng)
                selection = generate.crlf_file(lines)
                words = modes[case % len(modes)]
                outcome, result, _ = host.run(selection, words, PROGRAM, LAUNCHER,
                                              os.path.join(tmp, "c%d" % case), 60)
                self.assertEqual(outcome.status, 0)
                graph = route.arc_graph(selection)
                arcs_in, in_chain = host.arc_counts(selection, result, words)
                with self.subTest(case=case, words=words, selection=lines):
                    self.assertEqual(arcs_in, len(graph.arcs))
                    if not words:
                        self.assertEqual(in_chain, 0)
                        continue
                    self.assertEqual(in_chain, len(graph.pieces()))
                    bridges = records.bridges_of(selection, result, arcs.near)
                    self.assertIsNotNone(bridges)
                    if words != ["/j"]:
                        self.assertEqual(len(bridges),
                                         route.arc_bridges_needed(graph, "/k" in words))
                    else:
                        self.assertEqual(len(bridges), 0)


class AttributesAsSegchainReadsThem(unittest.TestCase):
    """The support reader's attributes (which the pictures show) against
    segchain: the layer, colour and type records that segchain writes ahead
    of the chain carry those current at the first segment of non-zero
    length, on generated selections with attribute records of odd number
    forms (seeded)."""

    def test_generated(self):
        rng = random.Random(20261223)
        odd = generate.OddForms(rng)
        with tempfile.TemporaryDirectory() as tmp:
            for case in range(40):
                lines = [(odd.attribute() if rng.random() < 0.6 else odd.segment())
                         .decode("latin-1") for _ in range(rng.randint(1, 12))]
                lines.append(" 1 2 3 4")
                selection = generate.crlf_file(lines)
                outcome, result, _ = host.run(selection, [], PROGRAM, LAUNCHER,
                                              os.path.join(tmp, "c%d" % case), 60)
                self.assertEqual(outcome.status, 0)
                first = next(r for r in records.read_records(selection)
                             if r.kind == records.SEGMENT)
                a = first.attributes
                ahead = b"ly%s \r\nlc%d \r\nlt%d \r\n" % (
                    records.layer_text(a.layer).encode(), a.colour, a.type)
                with self.subTest(case=case, selection=lines):
                    self.assertIn(ahead, result)
                    # In the result itself every segment record carries them.
                    self.assertEqual({r.attributes for r in records.segment_records(result)}, {a})


class Fixtures(unittest.TestCase):
    """The results that the picture tests take for granted are segchain's."""

    def test_room_result(self):
        with open(os.path.join(commands.TOP, "samples", "room.txt"), "rb") as f:
            room = f.read()
        with tempfile.TemporaryDirectory() as tmp:
            outcome, result, _ = host.run(room, [], PROGRAM, LAUNCHER, tmp, 60)
        self.assertEqual(outcome.status, 0)
        self.assertEqual(result, fixture("room-result.txt"))


class DocsPictures(unittest.TestCase):
    """The README's pictures are those that the demo draws of the bundled
    sample with this program: the shuffled room, and what comes back
    without options and in route mode."""

    def test_pictures_in_docs_are_current(self):
        # The pictures are titled with the files' names as the demo gives
        # them: the sample, and the results in build/demo/ and
        # build/demo/route/. They are drawn here under those names, in a
        # scratch folder.
        name = os.path.join("samples", "room-shuffled.txt")
        runs = [([], os.path.join("build", "demo"),
                 [("selection.svg", "demo-selection.svg"), ("result.svg", "demo-result.svg")]),
                (["/r"], os.path.join("build", "demo", "route"),
                 [("selection.svg", "demo-selection.svg"),
                  ("result.svg", "demo-result-route.svg")])]
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "samples"))
            shutil.copyfile(os.path.join(commands.TOP, name), os.path.join(tmp, name))
            for options, out, pictures in runs:
                os.makedirs(os.path.join(tmp, out))
                result = os.path.join(out, "result.txt")
                args = ["--program", PROGRAM, "--save", os.path.join(tmp, result)]
                if LAUNCHER:
                    args += ["--launcher", LAUNCHER]
                status, _, printed = run_host(*(args + [os.path.join(tmp, name)] + options))
                self.assertEqual(status, 0, printed)
                drawn = subprocess.run(
                    [sys.executable, "-m", "tools.svg", "compare", name, result,
                     "--out-dir", out], cwd=tmp, env=dict(os.environ, PYTHONPATH=commands.TOP),
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.assertEqual(drawn.returncode, 0, drawn.stderr)
                for picture, kept in pictures:
                    with open(os.path.join(tmp, out, picture), "rb") as f:
                        now = f.read()
                    with open(os.path.join(commands.TOP, "docs", kept), "rb") as f:
                        before = f.read()
                    with self.subTest(kept=kept, options=options):
                        self.assertTrue(now == before,
                                        "docs/%s is out of date: run bash scripts/demo.sh and "
                                        "copy %s/%s to docs/%s" % (kept, out, picture, kept))


class AroundAnyProgram(unittest.TestCase):
    def test_folder_options_launcher_and_status(self):
        with tempfile.TemporaryDirectory() as tmp:
            program = os.path.join(tmp, "stand_in.py")
            commands.write_stand_in(program)
            selection = os.path.join(tmp, "sel.txt")
            with open(selection, "wb") as f:
                f.write(b" 0 0 10 0\r\n 20 0 12 0\r\n")
            for status in (0, 255):
                with self.subTest(status=status):
                    folder = os.path.join(tmp, "f%d" % status)
                    os.environ["STAND_IN_STATUS"] = str(status)
                    try:
                        code, summary, out = run_host(
                            "--launcher", sys.executable, "--program", program,
                            "--folder", folder, selection, "/m1", "-x", "plain")
                    finally:
                        del os.environ["STAND_IN_STATUS"]
                    with open(os.path.join(folder, "seen.txt")) as f:
                        cwd, argv, size = f.read().splitlines()
                    self.assertEqual(os.path.realpath(cwd), os.path.realpath(folder))
                    self.assertEqual(argv, "/m1|-x|plain")
                    self.assertEqual(int(size), os.path.getsize(selection))
                    self.assertEqual(code, status)
                    self.assertIn("to the console", out)
                    if status == 0:
                        self.assertEqual(summary["exit status"], "0")
                        self.assertEqual(summary["segment records out"], "3")
                        self.assertEqual(summary["bridging segments added"], "1")
                    else:
                        self.assertEqual(summary["exit status"], "255 (exit(-1))")
                        self.assertEqual(summary["segment records out"], "-")


class PolylineBlockAsSegchainReadsIt(unittest.TestCase):
    """The support reader's polyline-block flag (which the chain's property
    test relies on) against segchain: the chain is under way at (2, 0) when
    a segment from (6, 0) to (4, 0) comes after the records of each row.
    Outside a polyline block segchain turns it to reach its nearer end; in
    one the segment keeps its direction."""

    # (records before the segment, whether it stands in a polyline block)
    CASES = [
        ([], False), (["pl"], True), (["plx"], True), (["Pl"], False), (["pl", "#"], False),
        (["pl", "# note"], False), (["pl", "lg1"], False), (["pl", "ly2"], False),
        (["pl", "lt4"], False), (["pl", "lc3"], False), (["pl", "lcx"], False),
        (["pl", "LY3"], True), (["pl", "ci x"], True), (["pl", "hs"], True),
        (["pl", "hq"], True), (["pl", "zz 1"], True), (["pl", " 3 3 3 3"], True),
        (["pl", "lc3", "pl"], True), (["#", "pl", "hc"], True),
    ]
    WRITTEN = {True: b" 6.000000000000 0.000000000000 4.000000000000 0.000000000000 ",
               False: b" 4.000000000000 0.000000000000 6.000000000000 0.000000000000 "}

    def test_table(self):
        for between, in_block in self.CASES:
            with self.subTest(records=between):
                selection = generate.crlf_file([" 0 0 1 0", " 1 0 2 0"] + between + [" 6 0 4 0"])
                self.assertEqual(records.chain_input(selection)[-1][1], in_block)
                outcome = scratch.run_scratch(scratch.command(PROGRAM, LAUNCHER),
                                              {EXCHANGE: selection})
                self.assertEqual(outcome.status, 0, outcome.stderr)
                written = [line for line in outcome.files[EXCHANGE].split(b"\r\n")
                           if line.startswith(b" ")]
                self.assertEqual(written[-1], self.WRITTEN[in_block])


class OptionsAsSegchainReadsThem(unittest.TestCase):
    """The support package's reading of segchain's command line (which the
    stand-in takes the test level from, and the chain's property test the
    marker mode) against segchain itself: each row's words are run on two
    segments apart, and what the run does shows the level and the mode.
    Levels 4, 5 and 6 do alike, so they are told apart only in the table."""

    # (words, test level, marker mode)
    CASES = [
        ([], 0, 0), (["/t3"], 3, 0), (["-T2"], 2, 0), (["/t12"], 1, 0), (["/t7"], 0, 0),
        (["/t3", "/t"], 0, 0), (["--t3"], 0, 0), (["t3"], 0, 0), (["/t6x"], 6, 0),
        (["/t0"], 0, 0), (["/m1", "/t5", "/t2"], 2, 1), (["/t4", "/x"], 4, 0),
        (["/m1"], 0, 1), (["-M3"], 0, 1), (["/m2"], 0, 0), (["/m-1"], 0, -1), (["/m-4"], 0, 0),
        (["/m"], 0, 0), (["/mx"], 0, 0), (["/m 7"], 0, 1), (["/m+5"], 0, 1), (["/m13x"], 0, 1),
        (["/m2147483649"], 0, 1), (["/m-99999999999999999999"], 0, -1), (["/m1", "/m2"], 0, 0),
        (["/m1", "-x", "/t1"], 1, 1),
        (["/t3", "/m1"], 3, 1), (["/m-3", "-t2"], 2, -1),
    ]

    SELECTION = generate.crlf_file([" 0 0 1 0", " 5 5 6 5"])

    def run_segchain(self, words):
        return scratch.run_scratch(scratch.command(PROGRAM, LAUNCHER) + words,
                                   {EXCHANGE: self.SELECTION})

    def test_table(self):
        for words, level, mode in self.CASES:
            with self.subTest(words=words):
                self.assertEqual(options.test_level(words), level)
                self.assertEqual(options.marker_mode(words), mode)
                self.assertEqual(options.writes_marker_line(words), mode == 1)

                outcome = self.run_segchain(words)
                self.assertEqual(outcome.status, 0, outcome.stderr)
                console = outcome.stdout.replace(b"\r\n", b"\n")
                if level == 0:
                    self.assertEqual(sorted(outcome.files), [EXCHANGE])
                    result = outcome.files[EXCHANGE]
                else:
                    self.assertEqual(outcome.files[EXCHANGE], self.SELECTION)
                    result = outcome.files[WORK]
                self.assertEqual(b"main() Pattern1" in result, level == 1)
                self.assertEqual(b"#### debug ####" in console, level == 2)
                self.assertEqual(b"jd_xmax" in console, level == 3)
                # An option is echoed once a level of 3 or more is set, by
                # itself or by an option before it.
                echoes = any(options.test_level(words[:k]) > 2 for k in range(1, len(words) + 1))
                self.assertEqual(b"command line option" in console, echoes)
                lines = result.split(b"\r\n")
                first = next(k for k, line in enumerate(lines) if line.startswith(b" "))
                self.assertEqual(lines.count(b"pl"), 1 if mode == 1 else 0)
                self.assertEqual(lines[first - 1] == b"pl", mode == 1)

                # The mode as a number, in the trace lines of level 2: the
                # same words with a "t" option after them.
                traced = self.run_segchain(words + ["/t2"])
                self.assertIn(b"command /M(%d)" % mode, traced.stdout)


def main():
    global PROGRAM, LAUNCHER
    PROGRAM, LAUNCHER, rest = scratch.take_program("tests.tools.test_host", launcher=True)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
