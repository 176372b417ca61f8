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
   ends, and no record has zero length; no bridging segment has its two
   ends written alike (the host would read it as one of no length).
4. In marker mode 1 one "pl" line stands right before the first segment
   record; otherwise there is none. Without segments there is no chain.
5. With /k the last record ends where the first starts, unless the chain
   is one segment, which stays open.

Selections are seeded: selection k of a run with --seed S uses the seed
S + k, and a failure prints the seed that reproduces it alone
(--seed N --count 1). From the repository's top folder:

    python3 -m tests.property.chain_property --program build/segchain
"""

import argparse
import math
import random
import shutil
import sys
import tempfile

from tests.support import alignment, generate, options, records, scratch
from tests.support.names import EXCHANGE


def selection(rng):
    """Returns (records, args) of one generated selection."""
    recs = generate.chain_records(rng)
    args = []
    mode = rng.choice([None, "1", "0", "-1", "3"])
    if mode is not None:
        args.append(rng.choice("-/") + "m" + mode)
    if rng.random() < 0.2:
        args.append("-t0")
    if rng.random() < 0.3:
        args.append(rng.choice("-/") + rng.choice("kK"))
    rng.shuffle(args)
    return recs, args


# --- What the input holds ---------------------------------------------------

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


def expected_segments(recs):
    """The input segments that must be written, in order."""
    segs = records.chain_input(generate.crlf_file(recs))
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

def same_point(a, ia, b, ib):
    """Points of segment records a and b (index pairs into their
    coordinates) are equal: as written, or as values (0 and -0 are one
    coordinate)."""
    for i, j in zip(ia, ib):
        if a.texts[i] != b.texts[j] and not a.segment[i] == b.segment[j]:
            return False
    return True


START, END = (0, 1), (2, 3)


def check(recs, args, result_bytes):
    """Returns a list of problems with the result."""
    problems = []
    if not result_bytes.endswith(b"\r\n"):
        return ["the result does not end with a line end"]
    lines = result_bytes.decode("latin-1").split("\r\n")[:-1]
    if len(lines) < 5 or lines[-5] != "#":
        return ["no closing record before the trailer"]
    body = lines[:-5]
    out = records.segment_records(result_bytes)
    want = expected_segments(recs)
    written = [r.texts for r in out]

    def aligned(records_written):
        # Keys as the host reads them: where no bridge is written, a segment
        # starts at the chain's end as written, which may be "0.000000000000"
        # for its "-0.000000000000".
        read = [alignment.as_read(w) for w in records_written]
        return alignment.align([alignment.as_read(alignment.key(w)) for w in want], read,
                               leave_out_before_start=False,
                               may_bridge=lambda k: alignment.connects(read, k))

    # With /k a last bridging segment may close the chain.
    bridges = aligned(written)
    if bridges is None and options.closes_chains(args) and len(written) > 2:
        bridges = aligned(written[:-1])
        if bridges is not None:
            bridges.add(len(written) - 1)
    if bridges is None:
        problems.append("the segment records are not the input segments in "
                        "order with bridging segments between them")
    for k in sorted(bridges or ()):
        if alignment.ends_written_alike(written[k]):
            problems.append("bridging segment %d has its ends written alike" % (k + 1))

    for k in range(1, len(out)):
        if not same_point(out[k], START, out[k - 1], END):
            problems.append("record %d does not start where record %d ends" % (k + 1, k))
    # Zero length as numbers: a coordinate that is not a number equals
    # nothing, however it is written.
    for k, r in enumerate(out):
        x1, y1, x2, y2 = r.segment
        if x1 == x2 and y1 == y2:
            problems.append("record %d has zero length" % (k + 1))
    if options.closes_chains(args) and len(out) > 1 and not same_point(out[0], START, out[-1], END):
        problems.append("with /k the chain does not end where it began")

    mode1 = options.writes_marker_line(args)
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

def run_one(words, folder, recs, args):
    host = "".join(r + "\r\n" for r in recs).encode("latin-1")
    outcome = scratch.run(folder, words + args, {EXCHANGE: host})
    problems = []
    if outcome.status != 0:
        problems.append("exit status %s" % outcome.status)
    if outcome.stdout or outcome.stderr:
        problems.append("console output at test level 0")
    if list(outcome.files) != [EXCHANGE]:
        problems.append("files left: %s" % list(outcome.files))
        return problems, b""
    result = outcome.files[EXCHANGE]
    return problems + check(recs, args, result), result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True)
    ap.add_argument("--launcher", default="",
                    help='words put before the program, e.g. "wine64"')
    ap.add_argument("--seed", type=int, default=20261222)
    ap.add_argument("--count", type=int, default=400)
    opts = ap.parse_args()
    words = scratch.command(opts.program, opts.launcher)

    folder = tempfile.mkdtemp(prefix="chain_property_")
    failures = 0
    try:
        for k in range(opts.count):
            seed = opts.seed + k
            recs, args = selection(random.Random(seed))
            problems, result = run_one(words, folder, recs, args)
            if problems:
                failures += 1
                print("FAIL seed %d (rerun: --seed %d --count 1)"
                      % (seed, seed))
                print("  args: %s" % args)
                print("  input:")
                for r in recs:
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
