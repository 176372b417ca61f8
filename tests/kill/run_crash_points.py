#!/usr/bin/env python3
"""Kills the program at every file system call of a run, one at a time, and
checks afterwards that the exchange file holds the host's content or the
whole result.

Where the random kills of run_kills.py may miss a short moment, this test
visits each one: strace delivers SIGKILL as the run enters the n-th call of
a given kind (open, read, write, fsync, close, rename, unlink), for every n
and every kind that the run makes. A kill on entry means the call itself
never happens, so together these are the states after each call.

  run_crash_points.py --program build/segchain
  run_crash_points.py --program build/segchain --host-name jwc_temp.txt

The second form lets the host write the exchange file under a lower-case
name, so that the run first gives it its upper-case name.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "faults"))
import exchange as ex  # noqa: E402

CALLS = ("openat", "read", "write", "fsync", "close", "rename", "renameat", "renameat2",
         "unlink", "unlinkat")


def strace_run(strace, program, folder, args, trace, inject=None, log=os.devnull):
    command = [strace, "-f", "-qq", "-o", log, "-e", "trace=" + trace]
    if inject:
        command += ["-e", "inject=%s:signal=KILL:when=%d" % inject]
    p = subprocess.run(command + [program] + args, cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True, help="path of segchain")
    ap.add_argument("--host-name", default=ex.EXCHANGE,
                    help="the name under which the host writes the exchange file")
    opts = ap.parse_args()
    program = os.path.abspath(opts.program)
    strace = shutil.which("strace")
    if strace is None:
        print("crash points: SKIPPED, strace is not installed")
        return 0
    probe = subprocess.run([strace, "-f", "-qq", "-o", os.devnull, "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        print("crash points: SKIPPED, strace cannot trace here: %s"
              % probe.stderr.decode(errors="replace").strip())
        return 0

    rng = ex.rng_for(3)
    scenarios = [
        ("level 0", ex.selection(rng, 300), [], 0),
        ("several buffers, level 0", ex.selection(rng, 6000), ["/m1"], 0),
        ("level 1", ex.selection(rng, 300), ["-t1"], 1),
    ]
    passed = failed = points = 0
    with tempfile.TemporaryDirectory(prefix="segchain-crash-") as tmp:
        folder = os.path.join(tmp, "run")
        log = os.path.join(tmp, "calls")
        for title, host, args, level in scenarios:
            reference, result = ex.reference_run(
                [program] + args, folder, host, level, title, opts.host_name)
            if reference is None:
                failed += 1
                continue
            # The calls of one run, by kind.
            ex.prepare(folder, host, opts.host_name)
            strace_run(strace, program, folder, args, ",".join(CALLS), log=log)
            counts = collections.Counter()
            with open(log) as f:
                for line in f:
                    m = re.match(r"\d+\s+(\w+)\(", line)
                    if m:
                        counts[m.group(1)] += 1
            bad = []
            for call in sorted(counts):
                for n in range(1, counts[call] + 1):
                    ex.prepare(folder, host, opts.host_name)
                    status, out, err = strace_run(strace, program, folder, args, call, (call, n))
                    files = ex.files_of(folder)
                    if status in (-9, 128 + 9):
                        problems = ex.check_killed(files, host, result)
                    else:
                        problems = ex.check(ex.Outcome(status, out, err, files), host, reference, level)
                    points += 1
                    if problems:
                        bad.append("killed entering %s #%d: %s (left: %s)"
                                   % (call, n, "; ".join(problems), ", ".join(sorted(files))))
            print("crash points, %s: %d calls (%s), killed at each: %d violations"
                  % (title, sum(counts.values()),
                     ", ".join("%s %d" % kv for kv in sorted(counts.items())), len(bad)))
            for b in bad[:10]:
                print("  FAIL " + b)
            if bad:
                failed += 1
            else:
                passed += 1
    print("crash points: %d runs, each killed entering one file system call" % points)
    print("crash points: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
