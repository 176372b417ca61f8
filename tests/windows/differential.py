#!/usr/bin/env python3
"""Differential test: the Windows program against the native one.

Generates selections from a seed (every record kind the exchange file can
hold, long lines, CR LF and LF line ends, lone CR, NUL and Ctrl-Z bytes,
last lines without a line end, odd options and odd number forms), runs each
through both builds in a scratch folder of its own, and compares the exit
status, the console output and every file left in the folder, byte for
byte. The Windows console is in text mode, so its output must be the
native output with every LF written as CR LF.

Usage:
  differential.py --native PATH --windows PATH [--launcher "WORDS"]
                  [--seed N] [--count N] [-j N] [--keep DIR]

A failing case is reported with its number; with --keep its input files,
arguments and both outputs are saved under DIR/case-NNN for study.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import json
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_cases  # noqa: E402  (the folder listing of the end-to-end runner)

TIMEOUT_SECONDS = 60
EXCHANGE = "JWC_TEMP.TXT"
WORK = "JWC_TEMP.$$$"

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

# Option arguments: every letter class, the lead characters, and values
# that only their first character or atoi decides.
OPTIONS = [
    "-t0", "-t1", "-t2", "-t3", "-t4", "-t5", "-t6", "-t7", "/t3", "/T3", "/t12", "-t3x",
    "-t", "/t", "-tq", "/m-3", "/m3", "/m1", "-M1", "/m", "/mx", "/m-1", "/M5", "/m+7",
    "/m  -9", "/m 1", "/m2147483647", "/m4294967296", "/m4294967297", "/m-4294967295",
    "/m99999999999", "/x", "-", "/", "--t3", "/s", "/su", "/u9", "/a1", "/Z", "/f",
    "/1", "/ ", "/w", "/pqr", "plain", "1", "-T2", "/m2147483649", "/m-2147483649",
    "/m-99999999999999999999999", "/m 12345678901234567890123",
]


@dataclass
class Case:
    number: int
    args: list[str] = field(default_factory=list)
    files: dict[str, bytes] = field(default_factory=dict)
    folders: list[str] = field(default_factory=list)  # empty folders made first


@dataclass
class Outcome:
    status: int
    stdout: bytes
    stderr: bytes
    files: dict[str, bytes | None]


# ------------------------------------------------------------- generating

class Selection:
    """Builds the records of one exchange file."""

    def __init__(self, rng: random.Random):
        self.rng = rng
        self.points: list[tuple[str, str]] = []

    def real(self) -> str:
        r = self.rng
        k = r.random()
        if k < 0.08:
            return r.choice(ODD_REALS)
        if k < 0.45:
            return str(r.randint(-50, 50))
        if k < 0.75:
            return f"{r.uniform(-1000, 1000):.{r.randint(0, 15)}f}"
        if k < 0.9:
            return repr(r.uniform(-1, 1) * 10 ** r.randint(-15, 15))
        return f"{r.uniform(-1e6, 1e6):.{r.randint(1, 9)}e}"

    def point(self) -> tuple[str, str]:
        # Reuse an earlier point often, so that segments meet end to end,
        # repeat one another or turn back.
        if self.points and self.rng.random() < 0.55:
            return self.rng.choice(self.points)
        p = (self.real(), self.real())
        self.points.append(p)
        return p

    def segment(self) -> bytes:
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

    def attribute(self) -> bytes:
        r = self.rng
        code = r.choice(["lg", "ly", "lt", "lc"])
        value = r.choice(ODD_HEX if code in ("lg", "ly") else ODD_DEC)
        if r.random() < 0.7 and not value.startswith(("-", "+")):
            value = str(r.randint(0, 40)) if code in ("lt", "lc") else format(r.randint(0, 40), "x")
        sep = r.choice(["", "", " ", "  "])
        tail = r.choice(["", "", " ", " x"])
        return f"{code}{sep}{value}{tail}".encode()

    def other(self) -> bytes:
        r = self.rng
        return r.choice([
            b"pl", b"pl 3", b"#", b"# comment", b"#####", b"hq", b"hq 1 2 3", b"hd", b"hd 1",
            b"hs", b"hs 5 6", b"hc", b"hcx", b"hc 1", b"ci 0 0 5 0 360", b"ci", b"z",
            b"z text here", b"bz 1 2 3 4", b"ch 1 2 3 4 \"abc\"", b"tx", b"\x82\xa0\x82\xa2",
            b"\x93\xfa\x96\x7b", b"\tx 1 2", b"LY3", b"Pl", b"", b"h", b"l", b"c", b"p",
            b"\x1a", b"ly", b"lt", b"lc", b"lg", b" ", b"  ",
        ])

    def long_line(self) -> bytes:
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

    def record(self) -> bytes:
        k = self.rng.random()
        if k < 0.5:
            rec = self.segment()
        elif k < 0.7:
            rec = self.attribute()
        elif k < 0.97:
            rec = self.other()
        else:
            rec = self.long_line()
        return self.damage(rec)

    def damage(self, rec: bytes) -> bytes:
        """Now and then a NUL, a Ctrl-Z or a lone CR inside the record."""
        r = self.rng
        if r.random() < 0.04:
            at = r.randint(0, len(rec))
            rec = rec[:at] + r.choice([b"\0", b"\x1a", b"\r", b"\r\r"]) + rec[at:]
        return rec

    def file(self) -> bytes:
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


def big_file(lines: int, touching: bool) -> bytes:
    """A selection of many segments, near the line limit."""
    if touching:
        rows = [b" %d 0 %d 0\r\n" % (i, i + 1) for i in range(lines)]
    else:
        rows = [b" %d 0 %d 1\r\n" % (2 * i, 2 * i) for i in range(lines)]
    return b"".join(rows)


def make_case(number: int, seed: int) -> Case:
    r = random.Random(f"{seed}:{number}")
    case = Case(number)
    # Mostly the normal run and level 1, where the files change; some
    # levels with console trace.
    level = r.choice(["", "", "", "-t1", "-t1", "-t2", "-t3", "/t4"])
    opts = [level] if level else []
    for _ in range(r.choice([0, 0, 1, 1, 2, 4])):
        opts.insert(r.randint(0, len(opts)), r.choice(OPTIONS))
    case.args = opts

    name = r.choice([EXCHANGE] * 16 + ["jwc_temp.txt", "Jwc_Temp.Txt", None])
    if name:
        case.files[name] = Selection(r).file()
    if r.random() < 0.06:
        case.files[WORK] = b"left by an earlier run\r\n"
    # A file in the way of one of the renamings, in any case: a renaming
    # never replaces a file whose name differs only in case.
    if r.random() < 0.05:
        blocker = r.choice(["JWC_x2x2.$$", "JWC_x2x2.$$$", "jwc_x2x2.$$", "Jwc_X2x2.$$$"])
        case.files[blocker] = b"in the way\r\n"
    if r.random() < 0.05:
        case.files["other.txt"] = b"not touched\r\n"
    if r.random() < 0.06:
        # Wildcards: one that matches files spelt in either case (two of
        # them for "-??", in the order of their upper-case names), and one
        # that matches nothing and is passed on unchanged.
        case.files[r.choice(["-t3", "-T3"])] = b""
        case.files[r.choice(["-m1", "-M1"])] = b""
        case.args += [r.choice(["-t?", "-T*", "-??", "-M?"]), r.choice(["-q*", "*.nomatch", "/m?x"])]
    return case


def special_cases(start: int) -> list[Case]:
    """Selections at the line limit and past it; wildcards matching names
    in any case and order, "[" and folders; marker values beyond an int; a
    folder for the exchange file; a stale work file in lower case."""
    cases = []
    for lines, touching in [(50000, True), (50001, True), (50000, False)]:
        cases.append(Case(0, files={EXCHANGE: big_file(lines, touching)}))
    small = b" 0 0 10 0\r\n 10 10 10 0\r\n"
    names = ["-t3", "-T4", "-sa1", "-SA2", "-Sa3", "-s[ab]9", "-u", "x.txt"]
    wild = Case(0, args=["/t3", "-T?", "-s?*", "-s[ab]*", "-u?", "-q*", "-*", "*.TXT", "-?[*"],
                files=dict({n: b"" for n in names}, **{EXCHANGE: small}), folders=["-u7"])
    cases += [wild,
              Case(0, args=["/m2147483649"], files={EXCHANGE: small}),
              Case(0, args=["/t2", "/m-2147483649"], files={EXCHANGE: small}),
              Case(0, folders=[EXCHANGE]),
              Case(0, files={EXCHANGE: small, "jwc_temp.$$$": b"old\r\n"}),
              Case(0, args=["-t1"], files={EXCHANGE: small, "jwc_temp.$$$": b"old\r\n"})]
    for i, c in enumerate(cases):
        c.number = start + i
    return cases


# ---------------------------------------------------------------- running

def run_in(command: list[str], case: Case, env: dict[str, str]) -> Outcome:
    with tempfile.TemporaryDirectory(prefix="segchain-diff-") as scratch:
        run_cases.write_files(scratch, case.files.items())
        for name in case.folders:
            os.mkdir(os.path.join(scratch, name))
        try:
            proc = subprocess.run(command + case.args, cwd=scratch, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=TIMEOUT_SECONDS)
            status, out, err = proc.returncode, proc.stdout, proc.stderr
        except subprocess.TimeoutExpired:
            status, out, err = -999, b"", b"timed out"
        return Outcome(status, out, err, run_cases.leftover_files(scratch))


def short(data: bytes | None, at: int = 0) -> str:
    if data is None:
        return "(not a file)"
    lo = max(0, at - 30)
    return repr(data[lo:at + 50]) + (f" at byte {at}" if at else "")


def first_diff(a: bytes, b: bytes) -> int:
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n


def differences(native: Outcome, win: Outcome) -> list[str]:
    out = []
    if native.status != win.status:
        out.append(f"status: native {native.status}, windows {win.status}")
    for label, a, b in (("stdout", native.stdout, win.stdout),
                        ("stderr", native.stderr, win.stderr)):
        want = a.replace(b"\n", b"\r\n")
        if want != b:
            at = first_diff(want, b)
            out.append(f"{label}: native {short(want, at)}, windows {short(b, at)}")
    for name in sorted(set(native.files) | set(win.files)):
        a, b = native.files.get(name, b"<absent>"), win.files.get(name, b"<absent>")
        if a != b:
            at = first_diff(a or b"", b or b"")
            out.append(f"file {name!r}: native {short(a, at)}, windows {short(b, at)}")
    return out


def keep(dirname: str, case: Case, native: Outcome, win: Outcome, problems: list[str]) -> None:
    where = os.path.join(dirname, f"case-{case.number:03d}")
    shutil.rmtree(where, ignore_errors=True)
    for sub, files in (("input", case.files), ("native", native.files), ("windows", win.files)):
        os.makedirs(os.path.join(where, sub), exist_ok=True)
        for name, data in files.items():
            if data is not None:
                with open(os.path.join(where, sub, name), "wb") as f:
                    f.write(data)
    for side, o in (("native", native), ("windows", win)):
        with open(os.path.join(where, f"{side}.stdout"), "wb") as f:
            f.write(o.stdout)
        with open(os.path.join(where, f"{side}.stderr"), "wb") as f:
            f.write(o.stderr)
    with open(os.path.join(where, "case.json"), "w") as f:
        json.dump({"args": case.args, "native_status": native.status,
                   "windows_status": win.status, "differences": problems}, f, indent=1)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="Compare the Windows build with the native one.")
    parser.add_argument("--native", required=True, help="the native program")
    parser.add_argument("--windows", required=True, help="the Windows program")
    parser.add_argument("--launcher", default="", help="words put before the Windows program")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--count", type=int, default=300, help="generated selections")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 1, help="cases run at once")
    parser.add_argument("--keep", default="", help="folder for the failing cases")
    opts = parser.parse_args(argv)

    native_cmd = [os.path.abspath(opts.native)]
    win_cmd = shlex.split(opts.launcher) + [os.path.abspath(opts.windows)]
    env = dict(os.environ)
    cases = [make_case(i, opts.seed) for i in range(opts.count)]
    cases += special_cases(opts.count)

    def one(case: Case) -> tuple[Case, list[str]]:
        native = run_in(native_cmd, case, env)
        win = run_in(win_cmd, case, env)
        problems = differences(native, win)
        if problems and opts.keep:
            keep(opts.keep, case, native, win, problems)
        return case, problems

    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.j)) as pool:
        for case, problems in pool.map(one, cases):
            if problems:
                failed += 1
                print(f"FAIL case {case.number} (seed {opts.seed}), args {case.args!r}, "
                      f"files {sorted(case.files)}")
                for p in problems[:6]:
                    print(f"    {p}")
            else:
                passed += 1
    print(f"differential: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
