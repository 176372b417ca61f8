"""Fails every file operation of a run in turn, and checks the invariant.

For each selection below, the program (segchain_faulty, which arms the
disk's fault seam from its environment) runs once without a fault, which
gives the reference outcome and the number n of file operations the run
makes. Then the run is repeated n times, the k-th time with the k-th
operation failing, and each outcome is checked: JWC_TEMP.TXT holds the
host's content or the whole result, a run that exits 0 has the reference
outcome, a failed run says so on standard error with a status that goes
with its message (see tests/support/invariant.py). From the repository's
top folder:

    python3 -m tests.faults.run_faults --program build/tests/faults/segchain_faulty
"""

import argparse
import concurrent.futures
import os
import random
import sys
import tempfile

from tests.support import cases, generate, invariant, scratch
from tests.support.names import EXCHANGE

HERE = os.path.dirname(os.path.abspath(__file__))


def case_exchange_file(name):
    """The exchange file of an end-to-end case of the route's folder."""
    case = cases.parse_case(os.path.join(HERE, "..", "e2e", "cases", "route", name))
    return dict(case.files)[EXCHANGE]


def scenarios():
    """(name, host bytes, exchange file name as the host wrote it, args, level)."""
    rng = random.Random(5)
    small = generate.drawing(rng, 400, odd=True)
    # Larger than the program's file buffers several times over, so that
    # reads and writes fail in the middle of the file as well.
    large = generate.drawing(rng, 6000, odd=True)
    # A record of lone CRs longer than the program's read buffer (whatever
    # its size, up to 64 KiB): some read then comes while a CR is the last
    # byte buffered, and must tell a line end from a lone CR, or fail.
    lone_crs = b"zz" + b"\r" * 70000 + b"\r\n" + generate.drawing(rng, 300, odd=True)
    # Arcs over several buffers: arc records without ends, then filleted
    # plates whose arcs are pieces of the route, written from the texts the
    # chain keeps while the file is read a second time.
    arcs = case_exchange_file("arcs_bad_records.case") + \
        case_exchange_file("arcs_plate_by_route.case") * 400
    return [
        ("mixed records, level 0", small, EXCHANGE, [], 0),
        ("several buffers, marker mode, level 0", large, EXCHANGE, ["/m1"], 0),
        ("lower-case name, level 0", small, "jwc_temp.txt", ["-T0"], 0),
        ("level 1 comment lines", small, EXCHANGE, ["-t1"], 1),
        ("level 2 trace", small, EXCHANGE, ["/t2"], 2),
        ("level 4 with an illegal option", large, EXCHANGE, ["/t4", "/x"], 4),
        # Joined by route, the exchange file is read a second time, for the
        # records that follow the chain.
        ("joined by route, level 0", large, EXCHANGE, ["/r"], 0),
        ("touching only, closed, with a tolerance, level 1", small, EXCHANGE,
         ["/j", "/k", "/f0.5", "/t1"], 1),
        ("lone CRs across the read buffers, level 0", lone_crs, EXCHANGE, [], 0),
        ("arcs joined by route, marker mode, level 0", arcs, EXCHANGE, ["/r", "/m1"], 0),
        ("empty exchange file, level 0", b"", EXCHANGE, [], 0),
        ("over the line limit", b"ci 0 0 1\r\n" * 50001, EXCHANGE, [], 0),
    ]


def one_run(program, folder, host, name, args, fail_at):
    ops_file = folder.rstrip("/") + ".ops"
    env = dict(os.environ, SEGCHAIN_FAULT_AT=str(fail_at), SEGCHAIN_OPS_FILE=ops_file)
    outcome = scratch.run(folder, program + args, {name: host}, env=env)
    with open(ops_file) as f:
        ops = int(f.read())
    os.remove(ops_file)
    return outcome, ops


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True, help="path of segchain_faulty")
    ap.add_argument("--launcher", default="",
                    help="words put before the program, e.g. a wine loader for a Windows build")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    opts = ap.parse_args()
    program = scratch.command(opts.program, opts.launcher)

    failures = 0
    passed = 0
    total_faults = 0
    with tempfile.TemporaryDirectory(prefix="segchain-faults-") as tmp:
        for index, (title, host, name, args, level) in enumerate(scenarios()):
            base = os.path.join(tmp, "s%d" % index)
            reference, count = one_run(program, base + "-ref", host, name, args, 0)
            problems = []
            if reference.stderr and reference.status == 0 and b"illegal" not in reference.stderr:
                problems.append("reference run wrote %r on standard error" % reference.stderr)
            if invariant.result_of(reference, level) is None:
                problems.append("reference run left no result (status %s, stderr %r)"
                                % (reference.status, reference.stderr))
            # One past the last operation: nothing fails, the outcome is the
            # reference, and the count is the same (the runs are alike).
            beyond, count_again = one_run(program, base + "-beyond", host, name, args, count + 1)
            if count_again != count or beyond != reference:
                problems.append("a run armed past its last operation differs from the reference")
            if problems:
                failures += 1
                print("FAIL %s: %s" % (title, "; ".join(problems)))
                continue

            def fail(k):
                outcome, ops = one_run(program, "%s-%d" % (base, k), host, name, args, k)
                found = invariant.check(outcome, host, reference)
                if ops < k:
                    found.append("the run made only %d operations" % ops)
                return k, outcome, found

            bad = []
            with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
                for k, outcome, found in pool.map(fail, range(1, count + 1)):
                    if found:
                        bad.append((k, outcome, found))
            total_faults += count
            print("%s: %d operations, each failed in turn: %d violations"
                  % (title, count, len(bad)))
            for k, outcome, found in bad[:10]:
                print("  FAIL operation %d (status %s, stderr %r): %s"
                      % (k, outcome.status, outcome.stderr[-120:], "; ".join(found)))
            if bad:
                failures += 1
            else:
                passed += 1

    print("faults: %d operations failed in turn over %d selections"
          % (total_faults, len(scenarios())))
    print("faults: %d passed, %d failed" % (passed, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
