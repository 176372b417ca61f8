#!/usr/bin/env python3
"""Property test of the chain over many generated selections.

Each selection is written as an exchange file into a scratch folder, the
program is run there at test level 0, and the exchange file it leaves is
checked:

1. Every input segment of non-zero length is written exactly once, in input
   order, in one of its two directions, except the segments dropped at the
   chain start because their squared distances to the first segment are
   undefined (infinite coordinates) outside a "pl" block.
2. Every other segment record is a bridging segment: it starts at an end of
   the record before it and ends at an end of the record after it, and
   bridging segments never stand first, last, or next to each other.
3. The chain is connected: each record starts where the record before it
   ends. The one exception is a segment that, under way, touches the start
   of the previous segment: its bridging segment has zero length and lies
   on the start of the record before it.
4. In marker mode 1 one "pl" line stands right before the first segment
   record; otherwise there is none. Without segments there is no chain.

Selections are seeded: selection k of a run with --seed S uses the seed
S + k, and a failure prints the seed that reproduces it alone
(--seed N --count 1).
"""

import argparse
import math
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

EXCHANGE = "JWC_TEMP.TXT"
WORK = "JWC_TEMP.$$$"


# --- Generation -------------------------------------------------------------

SPECIAL = ["inf", "-inf", "-0", "nan", "0.5", "-1.25", "1e3", "0.1"]


def coordinate(rng, special_rate):
    if rng.random() < special_rate:
        return rng.choice(SPECIAL)
    return str(rng.randint(-2, 2))


def new_segment(rng, special_rate):
    return [coordinate(rng, special_rate) for _ in range(4)]


def next_segment(rng, prev, special_rate):
    """A segment that often shares points with the one before it."""
    if prev is None:
        return new_segment(rng, special_rate)
    r = rng.random()
    if r < 0.12:
        return list(prev)                                 # duplicate
    if r < 0.22:
        return prev[2:] + prev[:2]                        # reversed copy
    if r < 0.40:
        return prev[2:] + [coordinate(rng, special_rate)
                           for _ in range(2)]             # continues
    if r < 0.50:
        return [coordinate(rng, special_rate)
                for _ in range(2)] + prev[:2]             # ends at its start
    if r < 0.56:
        p = [coordinate(rng, special_rate) for _ in range(2)]
        return p + p                                      # zero length
    return new_segment(rng, special_rate)


OTHER_RECORDS = ["#", "# note", "lc3", "ly2", "lt4", "lg1", "ci text",
                 "zz 1 2", "hq x", "hs", "hc1", "bz 0"]


def selection(rng):
    """Returns (records, args) of one generated selection."""
    special_rate = rng.choice([0.0, 0.0, 0.03, 0.15, 0.5])
    records = []
    prev = None
    for _ in range(rng.randint(0, 14)):
        r = rng.random()
        if r < 0.12:
            records.append("pl")
        elif r < 0.22:
            records.append(rng.choice(OTHER_RECORDS))
        else:
            seg = next_segment(rng, prev, special_rate)
            records.append(" " + " ".join(seg))
            prev = seg
    args = []
    mode = rng.choice([None, "1", "0", "-1", "3"])
    if mode is not None:
        args.append(rng.choice("-/") + "m" + mode)
    if rng.random() < 0.2:
        args.append("-t0")
    rng.shuffle(args)
    return records, args


# --- What the input holds ---------------------------------------------------

def input_segments(records):
    """The segments of non-zero length in input order, each with its
    polyline-block flag, as (values, inside_pl)."""
    segs = []
    in_pl = False
    for rec in records:
        if rec.startswith("pl"):
            in_pl = True
        elif rec.startswith("#") or rec[:2] in ("lg", "ly", "lt", "lc"):
            in_pl = False
        elif rec.startswith(" "):
            v = [float(t) for t in rec.split()]
            if v[0] == v[2] and v[1] == v[3]:
                continue  # zero length: dropped by the reader
            segs.append((v, in_pl))
    return segs


def undefined_start(first, seg):
    """True when the pair (first, seg) cannot start the chain: the two share
    no end point (or are the same segment in the same direction) and a
    squared distance between their ends is undefined."""
    s1, e1 = first[:2], first[2:]
    s2, e2 = seg[:2], seg[2:]
    touch = any(p == q for p, q in ((e1, s2), (e1, e2), (s1, s2), (s1, e2)))
    same = s1 == s2 and e1 == e2
    if touch and not same:
        return False

    def d(p, q):
        return (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1])

    return any(math.isnan(d(p, q))
               for p, q in ((s1, s2), (s1, e2), (e1, s2), (e1, e2)))


def expected_segments(records):
    """The input segments that must be written, in order."""
    segs = input_segments(records)
    if not segs:
        return []
    kept = [segs[0][0]]
    started = False
    for values, in_pl in segs[1:]:
        if not started and not in_pl and undefined_start(segs[0][0], values):
            continue  # dropped, the first segment stays held
        started = True
        kept.append(values)
    return kept


# --- What the output holds --------------------------------------------------

def fmt(v):
    return "%.12f" % v


class Rec:
    """A segment record of the output: its four number texts and values."""

    def __init__(self, line):
        self.line = line
        self.text = line.split()
        self.v = [float(t) for t in self.text]

    def start(self):
        return (0, 1)

    def end(self):
        return (2, 3)


def same_point(a, ia, b, ib):
    """Points a[ia] and b[ib] (index pairs) are equal: as written, or as
    values (0 and -0 are one coordinate)."""
    for i, j in zip(ia, ib):
        if a.text[i] != b.text[j] and not a.v[i] == b.v[j]:
            return False
    return True


def same_text_point(a, ia, b, ib):
    return all(a.text[i] == b.text[j] for i, j in zip(ia, ib))


def ends(r):
    return (r.start(), r.end())


def is_bridge_at(out, k):
    if k == 0 or k + 1 >= len(out):
        return False
    r = out[k]
    before_ok = any(same_text_point(r, r.start(), out[k - 1], e)
                    for e in ends(out[k - 1]))
    after_ok = any(same_text_point(r, r.end(), out[k + 1], e)
                   for e in ends(out[k + 1]))
    return before_ok and after_ok


def parse_chain(out, want):
    """Finds a reading of the output records as the wanted input segments
    with bridging segments between them; returns a list of flags (True for
    a bridge) or None."""
    want_text = [[fmt(x) for x in w] for w in want]
    memo = {}

    def matches(k, i):
        t = out[k].text
        w = want_text[i]
        return t == w or t == w[2:] + w[:2]

    def go(k, i, prev_bridge):
        if k == len(out):
            return [] if i == len(want) else None
        key = (k, i, prev_bridge)
        if key in memo:
            return memo[key]
        result = None
        if i < len(want) and matches(k, i):
            rest = go(k + 1, i + 1, False)
            if rest is not None:
                result = [False] + rest
        if result is None and not prev_bridge and is_bridge_at(out, k):
            rest = go(k + 1, i, True)
            if rest is not None:
                result = [True] + rest
        memo[key] = result
        return result

    return go(0, 0, False)


def check(records, args, result_bytes):
    """Returns a list of problems with the result."""
    problems = []
    if not result_bytes.endswith(b"\r\n"):
        return ["the result does not end with a line end"]
    lines = result_bytes.decode("latin-1").split("\r\n")[:-1]
    if len(lines) < 5 or lines[-5] != "#":
        return ["no closing record before the trailer"]
    body = lines[:-5]
    out = [Rec(l) for l in body if l.startswith(" ")]
    want = expected_segments(records)

    if parse_chain(out, want) is None:
        problems.append("the segment records are not the input segments in "
                        "order with bridging segments between them")

    for k in range(1, len(out)):
        r, s = out[k - 1], out[k]
        if same_point(s, s.start(), r, r.end()):
            continue
        zero = same_point(s, s.start(), s, s.end())
        if zero and same_point(s, s.start(), r, r.start()):
            continue  # under way, the segment met the previous one's start
        problems.append("record %d does not start where record %d ends"
                        % (k + 1, k))

    mode1 = any(a[1:] in ("m1", "m3") for a in args)
    markers = [k for k, l in enumerate(body) if l == "pl"]
    if not out:
        if want:
            problems.append("no segment record written")
        if markers:
            problems.append("a marker line without a chain")
    elif mode1:
        first = next(k for k, l in enumerate(body) if l.startswith(" "))
        if markers != [first - 1]:
            problems.append("marker mode 1: want one marker line right "
                            "before the first segment record")
    elif markers:
        problems.append("a marker line outside marker mode 1")
    return problems


# --- Running ----------------------------------------------------------------

def run_one(program, launcher, folder, records, args):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    with open(os.path.join(folder, EXCHANGE), "wb") as f:
        f.write("".join(r + "\r\n" for r in records).encode("latin-1"))
    proc = subprocess.run(launcher + [program] + args, cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60)
    left = sorted(os.listdir(folder))
    problems = []
    if proc.returncode != 0:
        problems.append("exit status %d" % proc.returncode)
    if proc.stdout or proc.stderr:
        problems.append("console output at test level 0")
    if left != [EXCHANGE]:
        problems.append("files left: %s" % left)
        return problems, b""
    with open(os.path.join(folder, EXCHANGE), "rb") as f:
        result = f.read()
    return problems + check(records, args, result), result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True)
    ap.add_argument("--launcher", default="",
                    help='words put before the program, e.g. "wine64"')
    ap.add_argument("--seed", type=int, default=20261222)
    ap.add_argument("--count", type=int, default=400)
    opts = ap.parse_args()
    program = os.path.abspath(opts.program)
    launcher = shlex.split(opts.launcher)

    folder = tempfile.mkdtemp(prefix="chain_property_")
    failures = 0
    try:
        for k in range(opts.count):
            seed = opts.seed + k
            records, args = selection(random.Random(seed))
            problems, result = run_one(program, launcher, folder, records,
                                       args)
            if problems:
                failures += 1
                print("FAIL seed %d (rerun: --seed %d --count 1)"
                      % (seed, seed))
                print("  args: %s" % args)
                print("  input:")
                for r in records:
                    print("    %r" % r)
                print("  result:")
                for l in result.decode("latin-1").split("\r\n"):
                    print("    %r" % l)
                for p in problems:
                    print("  problem: " + p)
                if failures >= 5:
                    break
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d selections, %d failed" % (k + 1 if opts.count else 0,
                                        failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
