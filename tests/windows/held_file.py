#!/usr/bin/env python3
"""Files held open by another program, under wine: the Windows program waits
for them, for a bounded time, and loses nothing when the wait is in vain.

A test program of ours (hold_file.exe) holds a file open without delete or
write sharing, as a virus scanner or a backup client does, while segchain
runs in the same wine prefix:

- the exchange file, so that the write-back (replacing it with the work
  file) is refused while it is held;
- a work file left by an earlier run, so that creating the work file anew
  is refused while it is held;
- an exchange file that the host wrote as jwc_temp.txt, so that giving it
  its upper-case name is refused while it is held, and the write-back
  after it too: the two share one bound.

A hold shorter than the bound of the waits (kTotalWaitMs in
src/platform/retry.h) must give a normal run: status 0, the whole result in
place, no work file left. A hold longer than the bound must give status -1,
the message, the exchange file as the host wrote it, the work file as the
failed operation left it (the whole result for the write-back, the earlier
run's file for the creation), and the run must end within the bound plus a
second: the bound is for the whole run, however many operations meet the
held file. Each case also runs segchain_counting.exe, which tells the waits
it made: their number (one more attempt after each) and their sum.

  held_file.py --build build-win --launcher /usr/lib/wine/wine64

with WINEPREFIX set to a prefix whose server is running (a held file is
held only within one wine server).
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

from tests.support import scratch
from tests.support.names import EXCHANGE, WORK

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
STALE = b"left by an earlier run\r\n"
LOWER = "jwc_temp.txt"  # the exchange file under a name in lower case


def bound_seconds() -> float:
    with open(os.path.join(ROOT, "src", "platform", "retry.h")) as f:
        return int(re.search(r"kTotalWaitMs = (\d+);", f.read()).group(1)) / 1000


def selection() -> bytes:
    # Loose segments, enough for several of the program's file buffers.
    rows = [b" %d %d %d %d" % (i, i % 7, i + 1 + i % 3, (i * 5) % 11) for i in range(3000)]
    return b"\r\n".join([b"ly3", b"lc2"] + rows + [b"ci 0 0 5"]) + b"\r\n"


def run(launcher, program, folder, host, held, hold_ms, hold_exe, waits_file=None):
    """One run with `held` (a file name, or None) held for hold_ms; gives
    (status, stderr, files, seconds, waits)."""
    files = {LOWER if held == LOWER else EXCHANGE: host}
    if held == WORK:
        files[WORK] = STALE
    scratch.prepare(folder, files)
    holder = None
    if held:
        holder = subprocess.Popen(launcher + [hold_exe, held, str(hold_ms)], cwd=folder,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        if holder.stdout.readline().strip() != b"held":
            holder.kill()
            raise RuntimeError("hold_file.exe did not hold %s" % held)
    env = dict(os.environ, WINEDEBUG="-all")
    if waits_file:
        env["SEGCHAIN_WAITS_FILE"] = waits_file
    start = time.monotonic()
    outcome = scratch.finish(scratch.start(folder, launcher + [program], env=env), folder,
                             timeout=120)
    seconds = time.monotonic() - start
    if holder:
        holder.communicate(timeout=120)
    waits = None
    if waits_file:
        with open(waits_file) as f:
            waits = tuple(int(w) for w in f.read().split())
    return (outcome.status, outcome.stderr.replace(b"\r\n", b"\n"), outcome.files, seconds,
            waits)


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="the Windows build folder")
    ap.add_argument("--launcher", required=True, help="the wine loader, and words after it")
    ap.add_argument("--label", default="", help="the program's name in the report")
    opts = ap.parse_args(argv)
    launcher = shlex.split(opts.launcher)
    build = os.path.abspath(opts.build)
    product = os.path.join(build, "segchain.exe")
    counting = os.path.join(build, "tests", "windows", "segchain_counting.exe")
    hold_exe = os.path.join(build, "tests", "windows", "hold_file.exe")
    label = opts.label or os.path.basename(build)
    bound = bound_seconds()
    host = selection()
    short_ms, long_ms = 1500, int(bound * 1000) + 2000

    failed = 0
    with tempfile.TemporaryDirectory(prefix="segchain-held-") as tmp:
        status, err, files, _, _ = run(launcher, product, os.path.join(tmp, "ref"), host,
                                       None, 0, hold_exe)
        result = files.get(EXCHANGE)
        if status != 0 or err or sorted(files) != [EXCHANGE]:
            print("held files, %s: FAIL the run without a hold: status %d, %r, %s"
                  % (label, status, err, sorted(files)))
            return 1

        cases = []
        for held, operation in ((EXCHANGE, "the write-back"), (WORK, "creating the work file"),
                                (LOWER, "the renaming, then the write-back")):
            for hold_ms in (short_ms, long_ms):
                for prog in (product, counting):
                    cases.append((held, operation, hold_ms, prog))

        def one(index_case):
            index, (held, operation, hold_ms, prog) = index_case
            folder = os.path.join(tmp, "case-%d" % index)
            waits_file = folder + ".waits" if prog == counting else None
            return index_case[1], run(launcher, prog, folder, host, held, hold_ms, hold_exe,
                                      waits_file)

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            outcomes = list(pool.map(one, enumerate(cases)))

        for (held, operation, hold_ms, prog), (status, err, files, seconds, waits) in outcomes:
            problems = []
            if hold_ms < bound * 1000:
                if status != 0 or err or files != {EXCHANGE: result}:
                    problems.append("not a normal run: status %d, stderr %r, files %s"
                                    % (status, err, sorted(files)))
                if waits is not None and not (0 < waits[1] < bound * 1000):
                    problems.append("waited %r ms, not more than 0 and less than the bound" % (waits,))
            else:
                # A file held past the bound keeps the name it has; the
                # message names it as the host knows it.
                message, left = ((b"Cannot open file: JWC_TEMP.$$$ \n", STALE) if held == WORK
                                 else (b"Cannot write file: JWC_TEMP.TXT \n", result))
                exchange = LOWER if held == LOWER else EXCHANGE
                if status != 255 or err != message:
                    problems.append("status %d, stderr %r; expected 255 and %r" % (status, err, message))
                if files != {exchange: host, WORK: left}:
                    problems.append("files left: %s, not the host's %s and %s"
                                    % (sorted(files), exchange, "the whole result" if left is result
                                       else "the earlier run's work file"))
                if seconds > bound + 1:
                    problems.append("ended after %.2f s, past the bound plus a second" % seconds)
                if waits is not None and waits[1] != bound * 1000:
                    problems.append("waited %d ms, not the bound" % waits[1])
            what = "%s, %s held %.1f s, %s" % (label, held, hold_ms / 1000, operation)
            if prog == counting:
                how = "counting: %d waits (as many attempts again), %d ms waited" % waits
            else:
                how = "status %d after %.2f s" % (status if status != 255 else -1, seconds)
            print("held files, %s: %s%s" % (what, how, "" if not problems else ": FAIL"))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
    print("held files, %s: %d runs, %d failed" % (label, len(outcomes), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
