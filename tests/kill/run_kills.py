"""Kills the program with SIGKILL at random moments, and checks afterwards
that the exchange file holds the host's content or the whole result.

The selection is a drawing of 50000 short lines, the most the program
takes. Runs without a kill give the whole result and the run's duration
(the shortest of five); then each run is killed after a random delay
(seeded, so the moments repeat): every other one uniform over the whole
run, the others over its last 40 per cent, where the result is written,
put on the disk and put in place. A run that ends before its kill is
checked as a finished run, and runs go on until the given number of them
have been killed. From the repository's top folder:

    python3 -m tests.kill.run_kills --program build/segchain
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

from tests.support import generate, invariant, scratch
from tests.support.names import EXCHANGE


def start(program, folder, host):
    """Starts the program on the host's file (written before it starts);
    its console output is not kept."""
    scratch.prepare(folder, {EXCHANGE: host})
    return scratch.start(folder, [program], stdout=subprocess.DEVNULL)


def timed_run(program, folder, host):
    scratch.prepare(folder, {EXCHANGE: host})
    begin = time.monotonic()
    p = scratch.start(folder, [program], stdout=subprocess.DEVNULL)
    p.wait()
    duration = time.monotonic() - begin
    return scratch.finish(p, folder), duration


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True, help="path of segchain")
    ap.add_argument("--kills", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lines", type=int, default=50000)
    opts = ap.parse_args()
    program = os.path.abspath(opts.program)
    rng = random.Random(opts.seed)
    host = generate.drawing(rng, opts.lines)

    with tempfile.TemporaryDirectory(prefix="segchain-kills-") as tmp:
        folder = os.path.join(tmp, "run")
        runs = [timed_run(program, folder, host) for _ in range(5)]
        reference = runs[0][0]
        result = invariant.result_of(reference, 0)
        if reference.status != 0 or result is None or any(r[0] != reference for r in runs):
            print("FAIL: the runs without a kill do not agree or fail (status %s, stderr %r)"
                  % (reference.status, reference.stderr))
            print("kills: 0 passed, 1 failed")
            return 1
        # The shortest of the runs, so that most kills come before the end.
        duration = min(r[1] for r in runs)
        print("kills: reference run of %d lines (%d bytes in, %d bytes out) takes %.1f ms"
              % (opts.lines, len(host), len(result), duration * 1000))

        passed = failed = killed = finished = 0
        i = 0
        while killed < opts.kills and i < 3 * opts.kills:
            i += 1
            if i % 2:
                delay = rng.uniform(0.0, duration)
            else:
                delay = rng.uniform(0.6 * duration, duration)
            p = start(program, folder, host)
            time.sleep(delay)
            p.send_signal(signal.SIGKILL)
            outcome = scratch.finish(p, folder)
            if outcome.status == -signal.SIGKILL:
                killed += 1
                problems = invariant.check_killed(outcome.files, host, result)
            else:
                finished += 1
                problems = invariant.check(outcome, host, reference)
            if problems:
                failed += 1
                print("  FAIL run %d, killed after %.2f ms: %s" % (i, delay * 1000, "; ".join(problems)))
            else:
                passed += 1
        print("kills: %d runs, %d killed with SIGKILL at random moments, %d ended before their kill"
              % (i, killed, finished))
        if killed < opts.kills:
            print("  FAIL only %d of %d runs were killed before they ended" % (killed, opts.kills))
            failed += 1
        print("kills: %d passed, %d failed" % (passed, failed))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
