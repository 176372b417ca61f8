"""Differential test: the Windows program against the native one.

Generates selections from a seed (the odd forms of tests.support.generate:
every record kind the exchange file can hold, long lines, CR LF and LF line
ends, lone CR, NUL and Ctrl-Z bytes, last lines without a line end, odd
number forms) with odd options, runs each through both builds in a scratch
folder of its own, and compares the exit status, the console output and
every file left in the folder, byte for byte. The Windows console is in
text mode, so its output must be the native output with every LF written
as CR LF.

It also passes generated wildcard arguments in code page 932 over
generated folders through both (--wildcards of them), at test level 3,
where each option read is echoed: the names each one matches and their
order must be the same. Wine takes names and arguments in UTF-8 and gives
the Windows program code page 932 in a Japanese locale (LC_ALL=ja_JP.UTF-8),
so the Windows side gets them in UTF-8 and the Linux build in code page 932.

Usage (from the repository's top folder):
  python3 -m tests.windows.differential --native PATH --windows PATH
      [--launcher "WORDS"] [--seed N] [--count N] [--wildcards N] [-j N] [--keep DIR]

A failing case is reported with its number; with --keep its input files,
arguments and both outputs are saved under DIR/case-NNN for study.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import json
import math
import os
import random
import shutil
import sys
from dataclasses import dataclass, field

from tests.support import generate, scratch
from tests.support.names import EXCHANGE, WORK

# Option arguments: every letter class, the lead characters, and values
# that only their first character or atoi decides.
OPTIONS = [
    "-t0", "-t1", "-t2", "-t3", "-t4", "-t5", "-t6", "-t7", "/t3", "/T3", "/t12", "-t3x",
    "-t", "/t", "-tq", "/m-3", "/m3", "/m1", "-M1", "/m", "/mx", "/m-1", "/M5", "/m+7",
    "/m  -9", "/m 1", "/m2147483647", "/m4294967296", "/m4294967297", "/m-4294967295",
    "/m99999999999", "/x", "-", "/", "--t3", "/s", "/su", "/u9", "/a1", "/Z", "/f",
    "/1", "/ ", "/w", "/pqr", "plain", "1", "-T2", "/m2147483649", "/m-2147483649",
    "/m-99999999999999999999999", "/m 12345678901234567890123",
    "/r", "/R", "/k", "/j", "-J", "/f0.5", "/f1e-9", "/f", "/f-1", "/fx", "/f2.5",
]


@dataclass
class Case:
    number: int
    args: list[str] = field(default_factory=list)
    files: dict[str, bytes] = field(default_factory=dict)
    folders: list[str] = field(default_factory=list)  # empty folders made first
    # The Windows side with the code pages of an English Windows: for the
    # help, which the Linux build always gives in English and the Windows
    # program in Japanese on a console of code page 932.
    english: bool = False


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
        case.files[name] = generate.OddForms(r).file()
    if r.random() < 0.06:
        case.files[WORK] = b"left by an earlier run\r\n"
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


# The routing modes on drawing-like selections: many pieces, so that the
# tour's search and its double bridges run, in every build alike.
ROUTE_ARGS = [["/r"], ["/r", "/k"], ["/r", "/m1"], ["/j", "/m1"], ["/j", "/k"], ["/r", "/f0.5"],
              ["/f0.5"], ["/r", "/k", "/f2"]]


def arcs_at_any_angle(r: random.Random, count: int) -> bytes:
    """Arc records of circles and ellipses at any angles and axis angles,
    each with a segment from both ends (computed here, so within an arc
    end's reach of the program's own) and now and then a loose one: their
    ends come from the program's own sine and cosine, whose bits every
    build must share, and the route bridges to them."""
    lines = []
    for _ in range(count):
        cx, cy = r.uniform(-5000, 5000), r.uniform(-5000, 5000)
        rad, a1 = r.uniform(0.5, 800), r.uniform(-720, 720)
        a2 = a1 + r.uniform(1, 359)
        flat, turn = r.choice([1.0, 1.0, r.uniform(0.1, 1)]), r.choice([0.0, 0.0, r.uniform(-180, 180)])
        lines.append("ci %r %r %r %r %r %r %r" % (cx, cy, rad, a1, a2, flat, turn))
        ct, st = math.cos(math.radians(turn)), math.sin(math.radians(turn))
        for a in (a1, a2) if r.random() < 0.8 else ():
            u, v = rad * math.cos(math.radians(a)), flat * rad * math.sin(math.radians(a))
            x, y = cx + u * ct - v * st, cy + u * st + v * ct
            lines.append(" %r %r %r %r" % (x, y, x + r.uniform(-99, 99), y + r.uniform(-99, 99)))
    r.shuffle(lines)
    return "".join(line + "\r\n" for line in lines).encode()


def route_case(number: int, seed: int) -> Case:
    r = random.Random(f"{seed}:route:{number}")
    lines = r.choice([40, 200, 1000, 4000])
    arcs = arcs_at_any_angle(r, lines // 8) if r.random() < 0.5 else b""
    return Case(number, args=r.choice(ROUTE_ARGS),
                files={EXCHANGE: arcs + generate.drawing(r, lines, odd=r.random() < 0.3)})


def special_cases(start: int) -> list[Case]:
    """Selections at the line limit and past it; wildcards matching names
    in any case and order, "[" and folders; marker values beyond an int; a
    folder for the exchange file; a stale work file in lower case; the
    help."""
    cases = []
    for lines, touching in [(50000, True), (50001, True), (50000, False)]:
        cases.append(Case(0, files={EXCHANGE: generate.many_segments(lines, touching)}))
    # The largest routes: as many segments as lines, in one chain or all
    # apart (more than a search has room for).
    for touching in (True, False):
        cases.append(Case(0, args=["/r"], files={EXCHANGE: generate.many_segments(50000, touching)}))
    small = b" 0 0 10 0\r\n 10 10 10 0\r\n"
    names = ["-t3", "-T4", "-sa1", "-SA2", "-Sa3", "-s[ab]9", "-u", "x.txt"]
    wild = Case(0, args=["/t3", "-T?", "-s?*", "-s[ab]*", "-u?", "-q*", "-*", "*.TXT", "-?[*"],
                files=dict({n: b"" for n in names}, **{EXCHANGE: small}), folders=["-u7"])
    cases += [wild,
              Case(0, args=["/m2147483649"], files={EXCHANGE: small}),
              Case(0, args=["/t2", "/m-2147483649"], files={EXCHANGE: small}),
              Case(0, folders=[EXCHANGE]),
              Case(0, files={EXCHANGE: small, "jwc_temp.$$$": b"old\r\n"}),
              Case(0, args=["-t1"], files={EXCHANGE: small, "jwc_temp.$$$": b"old\r\n"}),
              # The help: beside other options, with the exchange file
              # under another name, asked for by a word that matches a
              # file as a wildcard, and words that only look like it.
              Case(0, args=["/t3", "/x", "/?", "/m1"], files={"jwc_temp.txt": small},
                   english=True),
              Case(0, args=["-?"], files={EXCHANGE: small, "-a": b""}, english=True),
              Case(0, args=["-?x", "/?1", "-??"], files={EXCHANGE: small, "-ab": b""})]
    for i, c in enumerate(cases):
        c.number = start + i
    return cases


# Characters of names and wildcard arguments: letters with a case in
# ASCII, full-width, Greek and Cyrillic; characters whose second byte is
# that of "\\" (ソ, 表), "A" (ア) or "a" (ヂ); half-width katakana; dots,
# blanks and "[". Never "_" or "~", which wine also matches against the
# short names it makes up for long ones (the Linux build has none).
WILD_CHARS = ["a", "A", "b", "B", "1", ".", " ", "[", "-", "ア", "ヂ", "ソ", "表", "亜", "ａ",
              "Ａ", "ω", "Ω", "ё", "Ё", "ｱ"]
# Folders of the names, and folder parts as an argument may write them:
# another case, "\\" after a second byte of that value, a dot at a
# folder's end, "x/.." of a folder that does not exist.
WILD_FOLDERS = ["-s表", "-sＢ"]
WILD_PARTS = ["", "", "", "-s表\\", "-s表/", "-sｂ/", "-sＢ./", "-sx/../", "-sx/../-s表/",
              "-s表//", "-sＢ/../-s表\\"]


def wildcard_case(number: int, seed: int) -> Case:
    """Names beginning with "-s" (an option that is echoed whole at test
    level 3) in the folder and in WILD_FOLDERS, and wildcard arguments
    over them."""
    r = random.Random(f"{seed}:wildcards:{number}")
    case = Case(number, args=["/t3"], folders=list(WILD_FOLDERS),
                files={EXCHANGE: b" 0 0 10 0\r\n"})
    taken = {f.upper() for f in WILD_FOLDERS} | {EXCHANGE}
    for _ in range(r.randint(1, 14)):
        name = "-s" + "".join(r.choice(WILD_CHARS) for _ in range(r.randint(0, 4)))
        name = name.rstrip(" .")  # the host's platform makes no such names
        where = r.choice(["", "", ""] + [f + "/" for f in WILD_FOLDERS])
        if (where + name).upper() not in taken:
            taken.add((where + name).upper())
            case.files[where + name] = b""
    while len(case.args) < 6:
        pattern = "".join(r.choice(WILD_CHARS + ["*", "?", "*", "?"]) for _ in range(r.randint(0, 4)))
        if "*" not in pattern and "?" not in pattern:
            pattern += r.choice("*?")
        # Where a "?" follows a "*", wine misses names that Windows
        # matches ("*?" matches nothing there, "-s*a?" not "-saab"), and
        # the Linux build decides as Windows does.
        if "?" not in pattern.partition("*")[2]:
            case.args.append(r.choice(WILD_PARTS) + "-s" + pattern)
    return case


# ---------------------------------------------------------------- running

def run_in(command: list[str], case: Case, env: dict[str, str], names: str) -> scratch.Outcome:
    return scratch.run_scratch(command + [scratch.on_disk(a, names) for a in case.args],
                               case.files, env, prefix="segchain-diff-", folders=case.folders,
                               names=names)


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


def differences(native: scratch.Outcome, win: scratch.Outcome) -> list[str]:
    out = []
    for side, outcome in (("native", native), ("windows", win)):
        if outcome.timed_out:
            out.append(f"{side}: timed out after {scratch.TIMEOUT_SECONDS} s")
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


def keep(dirname: str, case: Case, native: scratch.Outcome, win: scratch.Outcome,
         problems: list[str]) -> None:
    where = os.path.join(dirname, f"case-{case.number:03d}")
    shutil.rmtree(where, ignore_errors=True)
    for sub, files in (("input", case.files), ("native", native.files), ("windows", win.files)):
        os.makedirs(os.path.join(where, sub), exist_ok=True)
        for name, data in files.items():
            if data is not None:
                os.makedirs(os.path.dirname(os.path.join(where, sub, name)), exist_ok=True)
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
    parser.add_argument("--wildcards", type=int, default=60,
                        help="generated folders with wildcard arguments")
    parser.add_argument("--routes", type=int, default=40,
                        help="generated drawing-like selections joined by route")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 1, help="cases run at once")
    parser.add_argument("--keep", default="", help="folder for the failing cases")
    opts = parser.parse_args(argv)

    native_cmd = scratch.command(opts.native)
    win_cmd = scratch.command(opts.windows, opts.launcher)
    env = dict(os.environ)
    english = dict(os.environ, LC_ALL="C")  # wine takes the code pages from the locale
    cases = [make_case(i, opts.seed) for i in range(opts.count)]
    cases += special_cases(opts.count)
    cases += [wildcard_case(len(cases) + i, opts.seed) for i in range(opts.wildcards)]
    cases += [route_case(len(cases) + i, opts.seed) for i in range(opts.routes)]

    def one(case: Case) -> tuple[Case, list[str]]:
        native = run_in(native_cmd, case, env, scratch.NATIVE_NAMES)
        win = run_in(win_cmd, case, english if case.english else env, scratch.WINE_NAMES)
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
