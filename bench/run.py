"""Runs the benchmarks and prints their figures.

1. The micro-benchmarks (micro_bench): each fast path beside the C library
   call it replaces, median of several repetitions, and the speed-up.
2. The whole process: segchain on generated exchange files of 1 000,
   10 000 and 50 000 lines against the I/O floor (io_floor: the exchange
   file read twice, as many bytes as segchain's result written once,
   flushed and renamed), median
   wall time over several runs (the program and the floor in turn), the
   median ratio of the pairs, peak memory and the time per line.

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

# (what, fast benchmark, C library benchmark, the C library call)
PAIRS = [
    ("read a record piece", "BM_ReadPiece_ours", "BM_ReadPiece_fgets", "fgets"),
    ("scan a segment record", "BM_ScanSegment_ours", "BM_ScanSegment_sscanf", "sscanf"),
    ("scan an attribute (%x and %d)", "BM_ScanAttribute_ours", "BM_ScanAttribute_sscanf",
     "sscanf"),
    ("format a segment record", "BM_FormatSegment_ours", "BM_FormatSegment_snprintf",
     "snprintf"),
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
    print("| hot path | fast path | C library | speed-up |")
    print("|---|---:|---:|---:|")
    for what, fast, slow, call in PAIRS:
        f, s = medians[fast], medians[slow]
        print(f"| {what} | {f:.1f} | {s:.1f} ({call}) | {s / f:.1f}x |")
    print()
    floor = medians["BM_ReadPiece_floor"]
    print(f"read a record piece, the floor (the same 16 KiB disk reads and a memchr "
          f"for each line end, nothing else): {floor:.1f} ns; fgets takes "
          f"{medians['BM_ReadPiece_fgets'] / floor:.1f} times that")
    print()


def launch(build, cpu, runs, source, rundir, program):
    cmd = pinned([os.path.join(build, "bench", "bench_launch"), str(runs), source, rundir]
                 + program, cpu)
    line = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", line)}


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def whole(build, cpu, runs, sizes, workdir, sync):
    segchain = os.path.abspath(os.path.join(build, "segchain"))
    floor = [os.path.abspath(os.path.join(build, "bench", "io_floor"))] + (["--sync"] if sync else [])
    rundir = os.path.join(workdir, "run")
    os.makedirs(rundir, exist_ok=True)
    sources = {}
    for n in sizes:
        sources[n] = os.path.join(workdir, f"exchange-{n}.txt")
        with open(sources[n], "wb") as f:
            f.write(exchange_file(n))
    # Round by round every size, and in each the program and the floor in
    # turn, so that all figures meet the same load of the machine; the
    # ratio is the median of the pairs.
    ours = {n: [] for n in sizes}
    base = {n: [] for n in sizes}
    for _ in range(runs):
        for n in sizes:
            ours[n].append(launch(build, cpu, 1, sources[n], rundir, [segchain]))
            base[n].append(launch(build, cpu, 1, sources[n], rundir,
                                  floor + [str(int(ours[n][-1]["out_bytes"]))]))
    rows = []
    for n in sizes:
        a, b = ours[n], base[n]
        rows.append({
            "n": n, "size": os.path.getsize(sources[n]), "out": a[0]["out_bytes"],
            "ms": median(r["median_us"] for r in a) / 1000,
            "floor_ms": median(r["median_us"] for r in b) / 1000,
            "ratio": median(x["median_us"] / y["median_us"] for x, y in zip(a, b)),
            "cpu_ms": median(r["cpu_us"] for r in a) / 1000,
            "floor_cpu_ms": median(r["cpu_us"] for r in b) / 1000,
            # bench_launch turns address randomization off, so a run's peak
            # hardly varies; the median of the rounds takes out what still
            # does.
            "peak": median(r["peak_kib"] for r in a),
            "floor_peak": median(r["peak_kib"] for r in b),
        })
    if 10000 in ours and 50000 in ours:
        growth = median((x["median_us"] / 50000) / (y["median_us"] / 10000)
                        for x, y in zip(ours[50000], ours[10000]))
    else:
        growth = None
    print(f"Whole process (median of {runs} rounds, all sizes and the program and "
          f"the floor in turn; files in {os.path.dirname(workdir)})")
    print()
    print("| lines | input KiB | result KiB | segchain ms | floor ms | ratio "
          "| segchain CPU ms | floor CPU ms | peak KiB | floor peak KiB | us per line |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print(f"| {r['n']} | {r['size'] / 1024:.0f} | {r['out'] / 1024:.0f} "
              f"| {r['ms']:.2f} | {r['floor_ms']:.2f} | {r['ratio']:.2f} "
              f"| {r['cpu_ms']:.2f} | {r['floor_cpu_ms']:.2f} "
              f"| {r['peak']:.0f} | {r['floor_peak']:.0f} | {1000 * r['ms'] / r['n']:.3f} |")
    print()
    by = {r["n"]: r for r in rows}
    if 1000 in by and 50000 in by:
        print(f"peak memory (median of the rounds) 50 000 lines minus 1 000 lines: "
              f"{by[50000]['peak'] - by[1000]['peak']:.0f} KiB")
    if growth is not None:
        print(f"time per line, 50 000 lines over 10 000 lines (median of the rounds): "
              f"{growth:.2f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="build directory with the benchmarks")
    ap.add_argument("--runs", type=int, default=11, help="runs per whole-process figure")
    ap.add_argument("--repetitions", type=int, default=5, help="repetitions per micro-benchmark")
    ap.add_argument("--sizes", default="1000,10000,50000")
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
        whole(args.build, args.cpu, args.runs, [int(s) for s in args.sizes.split(",")],
              workdir, not args.no_sync)


if __name__ == "__main__":
    main()
