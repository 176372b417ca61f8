"""Runs the benchmarks and prints their figures.

1. The micro-benchmarks (micro_bench): each fast path beside the library
   calls it replaces or stands against (the C library, std::from_chars,
   std::to_chars), median of several repetitions, and the speed-up.
2. The whole process, in each mode of MODES (and each against the default
   run): segchain on generated exchange files of 1 000, 10 000 and 50 000
   lines, of 50 000 lines with long decimals, the largest drawing shuffled,
   and 50 000 lines assembled from real drawings, as assembled and shuffled
   (where librecad-data is there), against the I/O floor (io_floor: the exchange file
   read twice, into the copy and then into as many bytes as segchain's
   result written over it, flushed and renamed); the median processor and
   wall time over several rounds (the program and the floor in turn), the
   median ratio of processor times of the pairs, and peak memory.

Called by scripts/bench.sh (python3 -m bench.run), which builds the
programs first.
"""

import argparse
import json
import os
import re
import subprocess
import tempfile
from shutil import which

from bench.make_exchange import exchange_file
from bench.routes import reordered_within_limit
from tests.support import drawings as real_drawings

# (what, fast benchmark, library benchmark, the library call)
PAIRS = [
    ("read a record piece", "BM_ReadPiece_ours", "BM_ReadPiece_fgets", "fgets"),
    ("scan a segment record", "BM_ScanSegment_ours", "BM_ScanSegment_sscanf", "sscanf"),
    ("scan a segment record", "BM_ScanSegment_ours", "BM_ScanSegment_from_chars",
     "std::from_chars"),
    ("scan a segment record of long decimals", "BM_ScanLongSegment_ours",
     "BM_ScanLongSegment_sscanf", "sscanf"),
    ("scan a segment record of long decimals", "BM_ScanLongSegment_ours",
     "BM_ScanLongSegment_from_chars", "std::from_chars"),
    ("scan an attribute (%x and %d)", "BM_ScanAttribute_ours", "BM_ScanAttribute_sscanf",
     "sscanf"),
    ("format a segment record", "BM_FormatSegment_ours", "BM_FormatSegment_snprintf",
     "snprintf"),
    ("format a segment record", "BM_FormatSegment_ours", "BM_FormatSegment_to_chars",
     "std::to_chars"),
    ("write a segment record", "BM_WriteSegment_ours", "BM_WriteSegment_fprintf", "fprintf"),
    ("one segment added to the chain", "BM_Chain_ours", "BM_Chain_fprintf", "fprintf"),
]


def pinned(cmd, cpu):
    if cpu is not None and which("taskset"):
        return ["taskset", "-c", str(cpu)] + cmd
    return cmd


def micro(build, cpu, repetitions):
    out = subprocess.run(
        pinned([os.path.join(build, "bench", "micro_bench"),
                f"--benchmark_repetitions={repetitions}",
                "--benchmark_report_aggregates_only=true",
                "--benchmark_min_time=0.3", "--benchmark_format=json"], cpu),
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        # With one repetition there is no median, only the run itself.
        if b.get("aggregate_name") == "median" or (
                repetitions < 2 and b.get("run_type") == "iteration"):
            medians[b["run_name"]] = b["real_time"]  # nanoseconds
    print("Micro-benchmarks (median of %d repetitions, ns per item)" % repetitions)
    print()
    print("| hot path | fast path | library | speed-up |")
    print("|---|---:|---:|---:|")
    for what, fast, slow, call in PAIRS:
        f, s = medians[fast], medians[slow]
        print(f"| {what} | {f:.1f} | {s:.1f} ({call}) | {s / f:.1f}x |")
    print()
    floor = medians["BM_ReadPiece_floor"]
    print(f"read a record piece, the floor (the same 64 KiB disk reads and a memchr "
          f"for each line end, nothing else): {floor:.1f} ns; fgets takes "
          f"{medians['BM_ReadPiece_fgets'] / floor:.1f} times that")
    print()


# The modes measured: a name and the words given to segchain.
MODES = [
    ("default", []),
    ("route", ["/r"]),
    ("round trip", ["/r", "/k"]),
    ("touching only", ["/j", "/m1"]),
    ("tolerance", ["/f0.001"]),
]


def launch(build, cpu, runs, source, rundir, program):
    cmd = pinned([os.path.join(build, "bench", "bench_launch"), str(runs), source, rundir]
                 + program, cpu)
    line = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", line)}


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def cases(sizes, files, workdir):
    """(name, lines, path) of every exchange file measured: the drawings of
    each size, the drawing of the largest size with long decimals, and the
    files given."""
    made = [("drawing", n, False) for n in sizes]
    if sizes:
        made.append(("long decimals", max(sizes), True))
    out = []
    for name, n, long_decimals in made:
        path = os.path.join(workdir, f"exchange-{n}{'-long' if long_decimals else ''}.txt")
        with open(path, "wb") as f:
            f.write(exchange_file(n, long_decimals=long_decimals))
        out.append((name, n, path))
    # The largest drawing's elements in another order, as someone might
    # have drawn them, within the line limit.
    if sizes:
        path = os.path.join(workdir, f"exchange-{max(sizes)}-shuffled.txt")
        with open(path, "wb") as f:
            f.write(reordered_within_limit(lambda n: exchange_file(n), limit=max(sizes)))
        out.append(("drawing, shuffled", max(sizes), path))
    for path in files:
        with open(path, "rb") as f:
            lines = f.read().count(b"\n")
        out.append((os.path.basename(path), lines, os.path.abspath(path)))
    return out


def whole(build, cpu, runs, sizes, files, workdir, sync):
    segchain = os.path.abspath(os.path.join(build, "segchain"))
    floor = [os.path.abspath(os.path.join(build, "bench", "io_floor"))] + (["--sync"] if sync else [])
    rundir = os.path.join(workdir, "run")
    os.makedirs(rundir, exist_ok=True)
    measured = cases(sizes, files, workdir)
    # The file the speed is judged on: 50 000 lines assembled from real
    # drawings, where the library is there.
    if os.path.isdir(real_drawings.LIBRARY):
        path = os.path.join(workdir, "assembled-50000.txt")
        with open(path, "wb") as f:
            f.write(real_drawings.assemble())
        measured.append(("real drawings, assembled", 50000, path))
        path = os.path.join(workdir, "assembled-50000-shuffled.txt")
        with open(path, "wb") as f:
            f.write(reordered_within_limit(lambda n: real_drawings.assemble(lines=n)))
        measured.append(("real drawings, assembled, shuffled", 50000, path))
    # Round by round every file in every mode, and in each the program and
    # the floor in turn, so that all figures meet the same load of the
    # machine; the ratio is the median of the pairs.
    ours = {(m, c): [] for m, _ in MODES for c in range(len(measured))}
    base = {key: [] for key in ours}
    for _ in range(runs):
        for c, (_, _, path) in enumerate(measured):
            for mode, words in MODES:
                a = launch(build, cpu, 1, path, rundir, [segchain] + words)
                ours[mode, c].append(a)
                base[mode, c].append(launch(build, cpu, 1, path, rundir,
                                            floor + [str(int(a["out_bytes"]))]))
    print(f"Whole process (median of {runs} rounds, every file in every mode and the "
          f"program and the floor in turn; files in {os.path.dirname(workdir)}); the ratio "
          f"is segchain's processor time (user and system) over the floor's, the median "
          f"of the pairs")
    print()
    worst = {}
    for mode, words in MODES:
        print(f"Mode: {mode}" + (f" ({' '.join(words)})" if words else " (no option)"))
        print()
        print("| file | lines | input KiB | result KiB | segchain CPU ms | floor CPU ms "
              "| ratio | segchain ms | floor ms | peak KiB | floor peak KiB |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        peaks, drawings = {}, {}
        for c, (name, n, path) in enumerate(measured):
            a, b = ours[mode, c], base[mode, c]
            ratio = median(x["cpu_us"] / y["cpu_us"] for x, y in zip(a, b))
            worst[mode] = max(worst.get(mode, 0), ratio)
            peak = median(r["peak_kib"] for r in a)
            if name == "drawing":
                peaks[n] = peak
                drawings[n] = a
            print(f"| {name} | {n} | {os.path.getsize(path) / 1024:.0f} "
                  f"| {a[0]['out_bytes'] / 1024:.0f} "
                  f"| {median(r['cpu_us'] for r in a) / 1000:.2f} "
                  f"| {median(r['cpu_us'] for r in b) / 1000:.2f} | {ratio:.2f} "
                  f"| {median(r['median_us'] for r in a) / 1000:.2f} "
                  f"| {median(r['median_us'] for r in b) / 1000:.2f} "
                  f"| {peak:.0f} | {median(r['peak_kib'] for r in b):.0f} |")
        print()
        # bench_launch turns address randomization off, so a run's peak
        # hardly varies; the median of the rounds takes out what still does.
        if 1000 in peaks and 50000 in peaks:
            print(f"peak memory (median of the rounds) at 50 000 lines minus at 1 000 lines: "
                  f"{peaks[50000] - peaks[1000]:.0f} KiB")
            print()
        if 10000 in drawings and 50000 in drawings:
            growth = median((x["cpu_us"] / 50000) / (y["cpu_us"] / 10000)
                            for x, y in zip(drawings[50000], drawings[10000]))
            print(f"processor time per line, 50 000 lines over 10 000 lines (median of the "
                  f"rounds): {growth:.2f}")
            print()
    print("highest ratio: " + ", ".join(f"{m} {r:.2f}" for m, r in worst.items()))
    print()
    # Each mode against the default run on the same file, paired by round.
    others = [(m, w) for m, w in MODES if w]
    if others:
        print("Each mode against the default run on the same file: segchain's processor "
              "time over the default run's (the median of the rounds' pairs), and the peak "
              "memory")
        print()
        print("| file | lines | " + " | ".join(f"{m} ({' '.join(w)})" for m, w in others)
              + " | default peak KiB | " + " | ".join(f"{m} peak KiB" for m, _ in others) + " |")
        print("|---|---:|" + "---:|" * (2 * len(others) + 1))
        for c, (name, n, _) in enumerate(measured):
            ratios = [median(x["cpu_us"] / y["cpu_us"]
                             for x, y in zip(ours[m, c], ours["default", c])) for m, _ in others]
            peaks = [median(r["peak_kib"] for r in ours[m, c]) for m, _ in others]
            print(f"| {name} | {n} | " + " | ".join(f"{r:.2f}" for r in ratios)
                  + f" | {median(r['peak_kib'] for r in ours['default', c]):.0f} | "
                  + " | ".join(f"{p:.0f}" for p in peaks) + " |")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="build directory with the benchmarks")
    ap.add_argument("--runs", type=int, default=11, help="runs per whole-process figure")
    ap.add_argument("--repetitions", type=int, default=5, help="repetitions per micro-benchmark")
    ap.add_argument("--sizes", default="1000,10000,50000",
                    help="lines of the drawings made; the largest is made with long decimals too")
    ap.add_argument("--file", action="append", default=[],
                    help="an exchange file to measure as well (may be given again)")
    ap.add_argument("--dir", help="where the exchange files are made and run "
                    "(default: /dev/shm where it exists, so that the disk does not decide)")
    ap.add_argument("--cpu", type=int, default=None, help="pin to this CPU with taskset")
    ap.add_argument("--no-sync", action="store_true",
                    help="floor without the flush to stable storage of a normal run")
    ap.add_argument("--skip-micro", action="store_true")
    args = ap.parse_args()

    if not args.skip_micro:
        micro(args.build, args.cpu, args.repetitions)
    base = args.dir or ("/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    with tempfile.TemporaryDirectory(prefix="segchain-bench-", dir=base) as workdir:
        sizes = [int(s) for s in args.sizes.split(",") if s]
        whole(args.build, args.cpu, args.runs, sizes, args.file, workdir, not args.no_sync)


if __name__ == "__main__":
    main()
