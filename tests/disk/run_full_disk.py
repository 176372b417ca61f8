"""Runs the program on small tmpfs mounts, so that the disk fills up at
different moments of the run, and checks the invariant every time.

Each mount holds the host's exchange file and leaves a given room beside
it: none at all, less than the exchange file (the counting copy cannot be
made), just more than it, twice it, just less and just more than the
result, and plenty. Where the room cannot hold the copy the run must fail
and say so; where it holds everything the run must give the whole result;
in between, the exchange file must hold the host's content or the whole
result. Mounting needs root; without it, or where the mount is refused,
the test says so and is skipped (under CI it fails). From the repository's
top folder, as root:

    python3 -m tests.disk.run_full_disk --program build/segchain
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

from tests.support import ci, generate, invariant, scratch
from tests.support.names import EXCHANGE

PAGE = 4096


def pages(n):
    return (n + PAGE - 1) // PAGE * PAGE


def mount(folder, size):
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size, "tmpfs", folder],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return r.returncode == 0, r.stdout.decode(errors="replace").strip()


def umount(folder):
    subprocess.run(["umount", folder], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True, help="path of segchain")
    opts = ap.parse_args()
    program = os.path.abspath(opts.program)

    if os.geteuid() != 0:
        return ci.skip("full disk", "mounting a tmpfs needs root")

    rng = random.Random(11)
    selections = [
        ("level 0", generate.drawing(rng, 5000, odd=True), [], 0),
        ("level 1", generate.drawing(rng, 5000, odd=True), ["-t1"], 1),
    ]
    passed = failed = 0
    sizes = []
    with tempfile.TemporaryDirectory(prefix="segchain-disk-") as tmp:
        mnt = os.path.join(tmp, "mnt")
        os.mkdir(mnt)
        ok, why = mount(mnt, 1 << 20)
        if not ok:
            return ci.skip("full disk", "the tmpfs mount was refused: %s" % why)
        umount(mnt)

        for title, host, args, level in selections:
            reference, result = invariant.reference_run(
                [program] + args, os.path.join(tmp, "ref"), host, level, title)
            if reference is None:
                failed += 1
                continue
            s, r = pages(len(host)), pages(len(result))
            rooms = [
                ("no room", 0, "fail"),
                ("half the exchange file", s // 2, "fail"),
                ("a page less than the exchange file", s - PAGE, "fail"),
                ("a page more than the exchange file", s + PAGE, None),
                ("twice the exchange file", 2 * s, None),
                ("a page less than the result", r - PAGE, None),
                ("a page more than the result", r + PAGE, None),
                ("four times the result", 4 * max(s, r), "succeed"),
            ]
            print("full disk, %s: exchange file %d bytes, result %d bytes" % (title, len(host), len(result)))
            for what, room, expect in rooms:
                size = s + room
                ok, why = mount(mnt, max(size, PAGE))
                if not ok:
                    print("FAIL mount of %d bytes refused: %s" % (size, why))
                    failed += 1
                    continue
                try:
                    try:
                        scratch.prepare(mnt, {EXCHANGE: host})
                    except OSError:
                        umount(mnt)
                        print("  tmpfs of %d bytes (%s): the host's file does not fit, not run"
                              % (size, what))
                        continue
                    outcome = scratch.run(mnt, [program] + args)
                finally:
                    if os.path.ismount(mnt):
                        umount(mnt)
                problems = invariant.check(outcome, host, reference)
                if expect == "fail" and outcome.status == 0:
                    problems.append("exited 0 on a disk without room for the work file")
                if expect == "succeed" and outcome.status != 0:
                    problems.append("failed with room for everything (stderr %r)" % outcome.stderr)
                verdict = "ok" if not problems else "FAIL " + "; ".join(problems)
                sizes.append(size)
                print("  tmpfs of %d bytes (%s): status %s, %s %s"
                      % (size, what, outcome.status,
                         outcome.stderr.decode(errors="replace").strip() or "no message", verdict))
                if problems:
                    failed += 1
                else:
                    passed += 1
    if sizes:
        print("full disk: %d runs on tmpfs mounts of %.0f KiB to %.1f MiB"
              % (len(sizes), min(sizes) / 1024, max(sizes) / 1024 / 1024))
    print("full disk: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
