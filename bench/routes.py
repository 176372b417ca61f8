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


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def reordered_file(data, seed):
    lines = [l.decode("latin-1").rstrip("\r\n") for l in records.lines_of(data)]
    return generate.crlf_file(generate.reordered(random.Random(seed), lines))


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
    return out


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
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="segchain-routes-") as folder:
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
