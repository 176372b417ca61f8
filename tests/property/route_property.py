"""Property test of the chains joined by route (/r), of touching segments
only (/j), closed (/k) and with a tolerance (/f), over generated
selections, each in several orders of its elements.

Each selection is run at test level 0 in a scratch folder; what the
exchange file then holds is checked against what tests/support/route.py
works out on its own:

1. Every segment that the route keeps is written exactly once, as read or
   turned, each end as the point it joins; the other records are bridging
   segments, and there are exactly as many as the fewest trails need
   (/r: one fewer than the trails, with /k one more; /j: none, and with /k
   one to close each chain whose ends differ), whatever the order.
2. Joined by route, each record starts where the one before it ended, as
   written, and none has zero length as written; touching only, the
   chains are as many as the trails, each a polyline block of its own in
   marker mode on. With /k each chain ends where it began.
3. A polyline block of the selection stays whole: its runs of segments
   that go end to start are written together, in order or all turned.
4. An open route starts at whichever of its two ends is nearer the start
   of the first segment kept.
5. No end moves by more than the tolerance; where no two points lie within
   it, the run writes what it writes without one.
7. Joined by route, the chain is on the layer, colour and line type of
   its first segment, and every record that is not chained comes back in
   its order with those in effect at it in the selection, as the host
   reads each file (tests/support/invariant.py).
6. On selections of a few pieces, the route's bridging segments are as
   short as the best order of the same pieces found by trying every one,
   within 2 % (the pieces are the runs between the bridges).
7. Outlines with arcs (fillets, slots, door swings, elliptic bends, arcs
   that touch nothing), in several orders: every kept segment and every
   arc piece written exactly once, connected through the arcs (arc ends
   worked out in Python and compared with the tolerance arcs meet by), no
   bridge where an arc joins, the bridges at the formula with the arcs as
   edges, the arcs that meet no segment left where they stood
   (tests/support/route.py, arc_chain_problems).

Selections are seeded: selection k of a run with --seed S uses the seed
S + k, and a failure prints the seed that reproduces it alone (--seed N
--count 1). From the repository's top folder:

    python3 -m tests.property.route_property --program build/segchain
"""

import argparse
import itertools
import math
import random
import shutil
import sys
import tempfile

from tests.support import alignment, generate, invariant, options, records, route, scratch
from tests.support.names import EXCHANGE

MODES = [["/r"], ["/r", "/k"], ["/r", "/m1"], ["/j"], ["/j", "/m1"], ["/j", "/k"],
         ["/r", "/f0.3"], ["/j", "/f0.3"], ["/r", "/k", "/f0.3"], ["/f0.3"], ["/k", "/f0.3"]]
ARC_MODES = [["/r"], ["/r", "/k"], ["/r", "/m1"], ["/r", "/k", "/m1"], ["/j"], ["/j", "/m1"],
             ["/j", "/k"], ["/r", "/f0.3"], ["/j", "/f0.3"], ["/r", "/k", "/f0.3"]]


# --- Selections ---------------------------------------------------------------

def orders(rng, recs, count=3):
    """The selection as given and in `count - 1` other orders of its
    elements."""
    return [recs] + [generate.reordered(rng, recs) for _ in range(count - 1)]


def noisy(rng, recs):
    """The selection with every coordinate moved by up to 0.1 now and then,
    so that ends that met nearly meet."""
    out = []
    for r in recs:
        if r.startswith(" ") and rng.random() < 0.5:
            words = []
            for t in r.split():
                try:
                    v = float(t)
                except ValueError:
                    words.append(t)
                    continue
                words.append(repr(v + rng.uniform(-0.1, 0.1)) if math.isfinite(v) else t)
            r = " " + " ".join(words)
        out.append(r)
    return out


def drawing(rng):
    """A few pieces of a drawing with coordinates that no two points share
    by chance: polylines, loose segments touching them, closed outlines."""
    recs, points = [], []

    def new():
        p = (round(rng.uniform(0, 100), 3), round(rng.uniform(0, 100), 3))
        points.append(p)
        return p

    for _ in range(rng.randint(1, 5)):
        kind = rng.random()
        start = rng.choice(points) if points and rng.random() < 0.4 else new()
        if kind < 0.4:  # a polyline block
            recs.append("pl")
            at = start
            for _ in range(rng.randint(1, 4)):
                nxt = new()
                recs.append(generate.segment(*at, *nxt))
                at = nxt
            recs.append("#")
        elif kind < 0.7:  # a closed outline of loose segments
            corners = [start] + [new() for _ in range(rng.randint(2, 4))]
            for a, b in zip(corners, corners[1:] + corners[:1]):
                recs.append(generate.segment(*a, *b))
        else:
            recs.append(generate.segment(*start, *new()))
    return recs


# --- Checks -------------------------------------------------------------------

def text_of(v):
    """A coordinate as written and read back; a NaN's sign aside."""
    if math.isnan(v):
        return "nan"
    return route.written(v) if math.isfinite(v) else ("inf" if v > 0 else "-inf")


def keys(texts):
    """A written record's two ends, each as the texts the host reads."""
    v = [float(t) for t in texts]
    return (text_of(v[0]), text_of(v[1])), (text_of(v[2]), text_of(v[3]))


def kept_keys(segment):
    """A kept segment's two ends, as `keys` gives a written record's."""
    return keys(["%r" % v for v in segment])


def ends_within_tolerance(data, out, d):
    """Whether every end written lies within the tolerance of an end read
    (ends of bridges are ends of segments too)."""
    read = [r.segment for r in records.read_records(data) if r.kind == records.SEGMENT]

    def near(px, py):
        return any(math.isfinite(s[i]) and math.isfinite(s[i + 1])
                   and math.hypot(s[i] - px, s[i + 1] - py) <= d * (1 + 1e-9)
                   for s in read for i in (0, 2))
    return all(near(r.segment[0], r.segment[1]) and near(r.segment[2], r.segment[3])
               for r in out if all(math.isfinite(v) for v in r.segment))


def lone_chains(runs):
    """The chains of one record: touching only and closed, each is a lone
    segment, which stays open (its closing bridge would be the segment)."""
    return sum(1 for run in runs if len(run) == 1)


def bridges_of_no_length(kept, out):
    """The records that are no kept segment (bridging segments) and whose
    two ends are written alike, as the host reads them, ends that are not
    finite included: each would come back as a segment of no length."""
    left = {}
    for segment, _, _, _ in kept:
        k = frozenset(kept_keys(segment))
        left[k] = left.get(k, 0) + 1
    problems = []
    for i, r in enumerate(out):
        k = frozenset(keys(r.texts))
        if left.get(k, 0) > 0:
            left[k] -= 1
        elif alignment.ends_written_alike(r.texts):
            problems.append("bridging segment %d has its ends written alike" % (i + 1))
    return problems


def check_file_order(data, args, result):
    """In the order of the file with a tolerance: connected as numbers, no
    record of zero length as numbers, no end moved by more than the
    tolerance, and with /k closed."""
    problems = []
    out = records.segment_records(result)

    # Points are the same where they are written alike (a coordinate that
    # is not a number is written alike too).
    def same(p, q):
        return (text_of(p[0]), text_of(p[1])) == (text_of(q[0]), text_of(q[1]))
    for k in range(1, len(out)):
        if not same(out[k].segment[:2], out[k - 1].segment[2:]):
            problems.append("record %d does not start where record %d ends" % (k + 1, k))
    if any(r.segment[:2] == r.segment[2:] for r in out):
        problems.append("a record of zero length")
    if (options.closes_chains(args) and len(out) > 1
            and not same(out[0].segment[:2], out[-1].segment[2:])):
        problems.append("with /k the chain does not end where it began")
    if not ends_within_tolerance(data, out, options.tolerance(args)):
        problems.append("an end written further than the tolerance from every end read")
    return problems


def check(data, args, result):
    if not options.joins_by_route(args):
        return check_file_order(data, args, result)
    problems = []
    lines = result.decode("latin-1").split("\r\n")[:-1]
    if len(lines) < 5 or lines[-5] != "#":
        return ["no closing record before the trailer"]
    body = lines[:-5]
    out = records.segment_records(result)
    written = [keys(r.texts) for r in out]
    d = options.tolerance(args)
    kept = route.route_input(data, d)
    closed = options.closes_chains(args)
    only_touching = options.touching_only(args)

    # 1. The kept segments once each, the rest bridges.
    left = {}
    for segment, _, _, _ in kept:
        a, b = kept_keys(segment)
        k = frozenset((a, b)) if a != b else (a,)
        left[k] = left.get(k, 0) + 1
    for a, b in written:
        k = frozenset((a, b)) if a != b else (a,)
        if left.get(k, 0) > 0:
            left[k] -= 1
    if any(v for v in left.values()):
        problems.append("a kept segment is not written")
    bridges = len(written) - len(kept)
    trails, closed_trails = route.trails_needed(kept)

    # 2. Connected runs: one chain, or one for each trail.
    runs = [[0]] if written else []
    for k in range(1, len(written)):
        if written[k][0] == written[k - 1][1]:
            runs[-1].append(k)
        else:
            runs.append([k])
    finite = all(all(math.isfinite(v) for v in r.segment) for r in out)
    if only_touching:
        want_bridges = trails - closed_trails - lone_chains(runs) if closed else 0
        # Where an end is not finite, two chains may stand at points
        # written alike; their number is then not told by the records.
        if finite and kept and len(runs) != trails:
            problems.append("%d chains for %d trails" % (len(runs), trails))
        if finite and closed and any(written[run[0]][0] != written[run[-1]][1]
                                     for run in runs if len(run) > 1):
            problems.append("with /k a chain does not end where it began")
    else:
        want_bridges = route.bridges_needed(kept, closed)
        if len(runs) > 1:
            problems.append("the chain breaks at record %d" % (runs[1][0] + 1))
        if closed and len(written) > 1 and written[0][0] != written[-1][1]:
            problems.append("with /k the chain does not end where it began")
    # Ends that are not finite meet nothing, but no bridge of zero length
    # is written between two that are equal as numbers.
    if bridges > want_bridges or (finite and bridges != want_bridges):
        problems.append("%d bridging segments, want %d" % (bridges, want_bridges))
    if any(a == b for (a, b), r in zip(written, out) if all(math.isfinite(v) for v in r.segment)):
        problems.append("a record of zero length as written")
    problems += bridges_of_no_length(kept, out)
    problems += invariant.route_attributes(data, result, d)

    # Marker lines: before each chain (touching only) or the one chain.
    markers = [k for k, l in enumerate(body) if l == "pl"]
    if options.writes_marker_line(args) and written:
        if finite or not only_touching:
            want_markers = len(runs) if only_touching else 1
            if len(markers) != want_markers:
                problems.append("%d marker lines, want %d" % (len(markers), want_markers))
            ends = [k for k, l in enumerate(body) if l == "#"]
            if only_touching and len(ends) != want_markers - 1:
                problems.append("%d block ends between the chains" % len(ends))
    elif markers:
        problems.append("a marker line outside marker mode 1")

    # 3. Blocks whole.
    for run in route.edges(kept):
        if len(run) < 2:
            continue
        seq = [kept_keys(kept[i][0]) for i in run]
        back = [(b, a) for a, b in reversed(seq)]
        n = len(seq)
        if not any(written[i:i + n] in (seq, back) for i in range(len(written) - n + 1)):
            problems.append("a polyline block is not written whole")

    # 4. The open route's start.
    if not only_touching and not closed and written and kept:
        x0, y0 = kept[0][0][0], kept[0][0][1]
        first, last = out[0].segment, out[-1].segment
        ds = (first[0] - x0) ** 2 + (first[1] - y0) ** 2
        de = (last[2] - x0) ** 2 + (last[3] - y0) ** 2
        if de < ds:
            problems.append("the route starts at its end further from the first segment")

    # 5. No end moved by more than the tolerance.
    if d > 0 and not ends_within_tolerance(data, out, d):
        problems.append("an end written further than the tolerance from every end read")
    return problems


def shortest_over_orders(pieces):
    """The least total length of the bridges that join `pieces` (each a
    list of points as texts), over every order, way round, and starting
    point of the closed ones."""
    def ends(p):
        if p[0] == p[-1]:  # closed: may start at any of its points
            return [(q, q) for q in p[:-1]]
        return [(p[0], p[-1]), (p[-1], p[0])]

    choices = [ends(p) for p in pieces]
    best = math.inf
    for order in itertools.permutations(range(len(pieces))):
        for pick in itertools.product(*(choices[i] for i in order)):
            total = sum(route.length(pick[k - 1][1], pick[k][0]) for k in range(1, len(pick)))
            best = min(best, total)
    return best


def check_length(data, result):
    """Property 6: the route's bridges against the best order of its
    pieces. The pieces are cut out of the route where a record is not a
    kept segment."""
    kept = route.route_input(data)
    left = {}
    for segment, _, _, _ in kept:
        left.setdefault(frozenset(kept_keys(segment)), []).append(1)
    pieces, ours, fresh = [], 0.0, True
    out = [keys(r.texts) for r in records.segment_records(result)]
    # A bridge that runs where a kept segment runs cannot be told from it:
    # such a route is not cut into pieces here.
    times = {}
    for a, b in out:
        times[frozenset((a, b))] = times.get(frozenset((a, b)), 0) + 1
    if any(k in left and n > len(left[k]) for k, n in times.items()):
        return []
    for k, (a, b) in enumerate(out):
        if left.get(frozenset((a, b))):
            left[frozenset((a, b))].pop()
            if pieces and pieces[-1][-1] == a and not fresh:
                pieces[-1].append(b)
            else:
                pieces.append([a, b])
            fresh = False
        else:
            ours += route.length(a, b)
            fresh = True
    if len(pieces) > 6:
        return []
    best = shortest_over_orders(pieces)
    if ours > best * 1.02 + 1e-9:
        return ["bridges of %.6f where the best order of the same pieces has %.6f" % (ours, best)]
    return []


# --- Running ------------------------------------------------------------------

def run(words, folder, recs, args):
    data = generate.crlf_file(recs)
    outcome = scratch.run(folder, words + args, {EXCHANGE: data})
    problems = []
    if outcome.status != 0:
        problems.append("exit status %s" % outcome.status)
    if outcome.stdout or outcome.stderr:
        problems.append("console output at test level 0")
    result = outcome.files.get(EXCHANGE, b"")
    if list(outcome.files) != [EXCHANGE]:
        return problems + ["files left: %s" % list(outcome.files)], result
    return problems, result


def one_selection(words, folder, seed):
    """Problems of one seeded selection, in every order and the modes
    drawn for it, as (args, records, result, problems)."""
    rng = random.Random(seed)
    failures = []
    if seed % 4 == 0:
        base = drawing(rng)
        for recs in orders(rng, base):
            problems, result = run(words, folder, recs, ["/r"])
            problems += check(generate.crlf_file(recs), ["/r"], result) if result else []
            problems += check_length(generate.crlf_file(recs), result) if result else []
            if problems:
                failures.append((["/r"], recs, result, problems))
        return failures
    base = generate.chain_records(rng)
    if seed % 4 == 1:
        base = noisy(rng, base)
    modes = rng.sample(MODES, 3)
    for recs in orders(rng, base):
        for args in modes:
            problems, result = run(words, folder, recs, args)
            problems += check(generate.crlf_file(recs), args, result) if result else []
            if problems:
                failures.append((args, recs, result, problems))
    # Where no two points lie within the tolerance, it changes nothing.
    spread = [r for r in base if not r.startswith(" ")] + [
        generate.segment(4 * i, 0, 4 * i + 1, 2) for i in range(rng.randint(1, 6))]
    plain = run(words, folder, spread, [])[1]
    with_tolerance = run(words, folder, spread, ["/f0.3"])[1]
    if plain != with_tolerance:
        failures.append((["/f0.3"], spread, with_tolerance,
                         ["a tolerance within which no points lie changed the result"]))
    return failures


def one_arc_selection(words, folder, seed):
    """Problems of one seeded selection of outlines with arcs, in three
    orders and three modes drawn for it."""
    rng = random.Random(seed)
    base = generate.arc_outlines(rng)
    if rng.random() < 0.5:
        base = generate.near_misses(rng, base)
    failures = []
    modes = rng.sample(ARC_MODES, 3)
    for recs in orders(rng, base):
        data = generate.crlf_file(recs)
        for args in modes:
            problems, result = run(words, folder, recs, args)
            problems += route.arc_chain_problems(data, args, result) if result else []
            if problems:
                failures.append((args, recs, result, problems))
    return failures


def report(seed, failure, option):
    args, recs, result, problems = failure
    print("FAIL seed %d (rerun: %s %d --count 1), args %s" % (seed, option, seed, args))
    for r in recs:
        print("    in  %r" % r)
    for line in result.decode("latin-1").split("\r\n"):
        print("    out %r" % line)
    for p in problems:
        print("  problem: " + p)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", required=True)
    ap.add_argument("--launcher", default="", help='words put before the program, e.g. "wine64"')
    ap.add_argument("--seed", type=int, default=20261225)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--arc-seed", type=int, default=20270102)
    ap.add_argument("--arc-count", type=int, default=200,
                    help="selections of outlines with arcs (default %(default)s)")
    opts = ap.parse_args()
    words = scratch.command(opts.program, opts.launcher)
    folder = tempfile.mkdtemp(prefix="route_property_")
    failed = done = 0
    try:
        for k in range(opts.count):
            seed = opts.seed + k
            for failure in one_selection(words, folder, seed)[:1]:
                failed += 1
                report(seed, failure, "--seed")
            if failed >= 5:
                break
        done = k + 1 if opts.count else 0
        arc_failed = 0
        for k in range(opts.arc_count):
            seed = opts.arc_seed + k
            for failure in one_arc_selection(words, folder, seed)[:1]:
                arc_failed += 1
                report(seed, failure, "--count 0 --arc-seed")
            if arc_failed >= 5:
                break
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d selections, %d failed" % (done, failed))
    print("%d selections with arcs, %d failed" % (k + 1 if opts.arc_count else 0, arc_failed))
    return 1 if failed or arc_failed else 0


if __name__ == "__main__":
    sys.exit(main())
