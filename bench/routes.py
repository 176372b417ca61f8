"""The routes' bridging segments on sets of exchange files, and figures of
their totals.

For each set of files route_quality (bench/route_quality.cc) gives, per
file, the bridging segments of the chain in the order of the file, of the
route with a run's own effort and of a long optimisation of the same
pieces; this prints, per set, the files, how far the route's total length
lies above the long optimisation's (at the worst file and in the middle),
how it compares with the file order's, and the bridging segments of each
in all. The sets:

  bench             the benchmark's own drawing-like files (bench/make_exchange.py)
  bench, reordered  the same, their elements in another order
  real              200 real drawings (tests/support/drawings.py), as written
  real, reordered   the same, their elements in another order
  assembled         50 000 lines assembled from real drawings
  assembled, reordered  the same, in another order, within the line limit

With --curve the route's length against its effort on the largest files
instead (bench/route_quality.cc --curve).

Called by scripts/bench-routes.sh, which builds route_quality first.
"""

import argparse
import os
import random
import statistics
import subprocess
import tempfile

from bench.make_exchange import exchange_file
from tests.support import drawings, generate, records
from tests.support.names import LINE_LIMIT


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def reordered_file(data, seed):
    lines = [l.decode("latin-1").rstrip("\r\n") for l in records.lines_of(data)]
    return generate.crlf_file(generate.reordered(random.Random(seed), lines))


def reordered_within_limit(make, seed=1, limit=LINE_LIMIT):
    """A file of `make(n)` (a file of n lines) reordered, with the largest n
    (in steps of 250) whose reordered file stays within `limit` lines:
    reordering restates the attributes, which adds lines, and a run
    refuses a file over the line limit."""
    n = limit
    while True:
        data = reordered_file(make(n), seed)
        lines = data.count(b"\n")
        if lines <= limit:
            return data
        n = min(n - 250, (n * limit // lines) // 250 * 250)


def sets(folder, sizes, real_count):
    """(name, [paths]) of each set of files."""
    out = []
    bench = [write(os.path.join(folder, "bench-%d.txt" % n), exchange_file(n)) for n in sizes]
    out.append(("bench", bench))
    out.append(("bench, reordered", [
        write(p[:-4] + "-reordered.txt", reordered_file(open(p, "rb").read(), 1)) for p in bench]))
    if os.path.isdir(drawings.LIBRARY):
        chosen = drawings.selection()[:real_count]
        real = [write(os.path.join(folder, "real-%03d.txt" % i),
                      drawings.convert(drawings._drawing(drawings.LIBRARY, p)))
                for i, p in enumerate(chosen)]
        out.append(("real", real))
        out.append(("real, reordered", [
            write(p[:-4] + "-reordered.txt", reordered_file(open(p, "rb").read(), i))
            for i, p in enumerate(real)]))
        out.append(("assembled", [write(os.path.join(folder, "assembled.txt"),
                                        drawings.assemble())]))
        out.append(("assembled, reordered", [write(
            os.path.join(folder, "assembled-reordered.txt"),
            reordered_within_limit(lambda n: drawings.assemble(lines=n)))]))
    return out


def curve(program, paths, kicks, closed):
    """The route's length over the long optimisation's against its effort:
    (file, kicks, over long, CPU s) for each file and count of double
    bridges (-1: the run's own effort)."""
    cmd = [program, "--curve", ",".join(str(k) for k in kicks)] + (
        ["--closed"] if closed else []) + paths
    rows = []
    for line in subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.splitlines()[1:]:
        f = line.split("\t")
        rows.append((os.path.basename(f[0]), int(f[1]), float(f[5]), float(f[3])))
    return rows


def measure(program, paths, closed):
    cmd = [program] + (["--closed"] if closed else []) + paths
    rows = []
    for line in subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.splitlines()[1:-1]:
        f = line.split("\t")
        rows.append({"file_order_bridges": int(f[2]), "file_order": float(f[3]),
                     "bridges": int(f[4]), "length": float(f[5]), "seconds": float(f[6]),
                     "long": float(f[7]), "over_long": float(f[9]), "over_file_order": float(f[10])})
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--program", required=True, help="route_quality")
    ap.add_argument("--sizes", default="1000,10000,50000")
    ap.add_argument("--real", type=int, default=200, help="real drawings in each real set")
    ap.add_argument("--closed", action="store_true", help="round trips (/k)")
    ap.add_argument("--curve", default="",
                    help="counts of double bridges (-1: the run's own) to measure the "
                         "route's length against on the largest files, instead of the sets")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="segchain-routes-") as folder:
        if args.curve:
            largest = max(int(s) for s in args.sizes.split(","))
            paths = [p for name, ps in sets(folder, [largest], 0)
                     if name in ("bench", "bench, reordered", "assembled", "assembled, reordered")
                     for p in ps]
            kicks = [int(k) for k in args.curve.split(",")]
            print("| file | " + " | ".join("own effort" if k < 0 else "%d double bridges" % k
                                           for k in kicks) + " |")
            print("|---|" + "---:|" * len(kicks))
            rows = curve(args.program, paths, kicks, args.closed)
            for path in paths:
                mine = [r for r in rows if r[0] == os.path.basename(path)]
                print("| %s | " % os.path.basename(path) + " | ".join(
                    "%.4f (%.3f s)" % (r[2], r[3]) for r in mine) + " |")
            return
        print("| set | files | route over long optimisation: worst | median "
              "| route over file order: worst | median | bridges: file order | route "
              "| route CPU s: worst |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        for name, paths in sets(folder, [int(s) for s in args.sizes.split(",")], args.real):
            rows = measure(args.program, paths, args.closed)
            over_long = [r["over_long"] for r in rows]
            over_file = [r["over_file_order"] for r in rows]
            print("| %s | %d | %.4f | %.4f | %.4f | %.4f | %d | %d | %.3f |" % (
                name, len(rows), max(over_long), statistics.median(over_long),
                max(over_file), statistics.median(over_file),
                sum(r["file_order_bridges"] for r in rows), sum(r["bridges"] for r in rows),
                max(r["seconds"] for r in rows)))


if __name__ == "__main__":
    main()
