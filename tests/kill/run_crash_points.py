"""Kills the program at every file system call of a run, one at a time, and
checks afterwards that the exchange file holds the host's content or the
whole result.

Where the random kills of run_kills.py may miss a short moment, this test
visits each one: strace delivers SIGKILL as the run enters the n-th call of
a given kind (open, read, write, ftruncate, fsync, close, rename, unlink),
for every n and every kind that the run makes. A kill on entry means the call itself
never happens, so together these are the states after each call.

  python3 -m tests.kill.run_crash_points --program build/segchain
  python3 -m tests.kill.run_crash_points --program build/segchain --host-name jwc_temp.txt

The second form lets the host write the exchange file under a lower-case
name, so that the run first gives it its upper-case name.
"""

import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from tests.support import ci, generate, invariant, scratch
from tests.support.names import EXCHANGE

CALLS = ("openat", "read", "write", "ftruncate", "fsync", "close", "rename", "renameat",
         "renameat2", "unlink", "unlinkat")


def strace_run(strace, program, folder, files, args, trace, inject=None, log=os.devnull):
    """Runs the program under strace in `folder`, which holds only `files`."""
    command = [strace, "-f", "-qq", "-o", log, "-e", "trace=" + trace]
    if inject:
        command += ["-e", "inject=%s:signal=KILL:when=%d" % inject]
    return scratch.run(folder, command + [program] + args, files)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True, help="path of segchain")
    ap.add_argument("--host-name", default=EXCHANGE,
                    help="the name under which the host writes the exchange file")
    opts = ap.parse_args()
    program = os.path.abspath(opts.program)
    strace = shutil.which("strace")
    if strace is None:
        return ci.skip("crash points", "strace is not installed")
    probe = subprocess.run([strace, "-f", "-qq", "-o", os.devnull, "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return ci.skip("crash points", "strace cannot trace here: %s"
                       % probe.stderr.decode(errors="replace").strip())

    rng = random.Random(3)
    scenarios = [
        ("level 0", generate.drawing(rng, 300, odd=True), [], 0),
        ("several buffers, level 0", generate.drawing(rng, 6000, odd=True), ["/m1"], 0),
        ("level 1", generate.drawing(rng, 300, odd=True), ["-t1"], 1),
        ("joined by route, level 0", generate.drawing(rng, 300, odd=True), ["/r"], 0),
    ]
    passed = failed = points = 0
    with tempfile.TemporaryDirectory(prefix="segchain-crash-") as tmp:
        folder = os.path.join(tmp, "run")
        log = os.path.join(tmp, "calls")
        for title, host, args, level in scenarios:
            reference, result = invariant.reference_run(
                [program] + args, folder, host, level, title, opts.host_name)
            if reference is None:
                failed += 1
                continue
            files = {opts.host_name: host}
            # The calls of one run, by kind.
            strace_run(strace, program, folder, files, args, ",".join(CALLS), log=log)
            counts = collections.Counter()
            with open(log) as f:
                for line in f:
                    m = re.match(r"\d+\s+(\w+)\(", line)
                    if m:
                        counts[m.group(1)] += 1
            bad = []
            for call in sorted(counts):
                for n in range(1, counts[call] + 1):
                    outcome = strace_run(strace, program, folder, files, args, call, (call, n))
                    if outcome.status in (-9, 128 + 9):
                        problems = invariant.check_killed(outcome.files, host, result)
                    else:
                        problems = invariant.check(outcome, host, reference)
                    points += 1
                    if problems:
                        bad.append("killed entering %s #%d: %s (left: %s)"
                                   % (call, n, "; ".join(problems), ", ".join(outcome.files)))
            print("crash points, %s: %d calls (%s), killed at each: %d violations"
                  % (title, sum(counts.values()),
                     ", ".join("%s %d" % kv for kv in sorted(counts.items())), len(bad)))
            for b in bad[:10]:
                print("  FAIL " + b)
            if bad:
                failed += 1
            else:
                passed += 1
    print("crash points: %d runs, each killed entering one file system call (the host's name %s)"
          % (points, opts.host_name))
    print("crash points: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
