"""Writes the seed corpus of the fuzz target (see fuzz_run.cc for the form
of an input): one input for each end-to-end case that has an exchange file
of at most 64 KiB, and each of a few small selections, also with a fault
injected at a few operations.

    python3 -m tests.fuzz.make_corpus OUT_FOLDER
"""

import argparse
import hashlib
import os
import random

from tests.support import cases, generate
from tests.support.names import EXCHANGE, WORK

HERE = os.path.dirname(os.path.abspath(__file__))

LIMIT = 64 * 1024


def fuzz_input(exchange_bytes, args, lower_name=False, stale_work=False, fault=0):
    flags = (1 if lower_name else 0) | (2 if stale_work else 0)
    return bytes([flags, fault]) + " ".join(args).encode("utf-8", "surrogateescape") + b"\n" + exchange_bytes


def from_cases(folder):
    for path in cases.find_cases([folder]):
        case = cases.parse_case(path)
        if any(" " in a or "\n" in a for a in case.args):
            continue  # not expressible as blank-separated words
        files = dict(case.files)
        names = [n for n in files if n.upper() == EXCHANGE]
        if not names or len(files[names[0]]) > LIMIT:
            continue
        yield fuzz_input(files[names[0]], case.args, lower_name=names[0] != EXCHANGE,
                         stale_work=WORK in files)


def built_in():
    rng = random.Random(7)
    for lines, args in ((20, []), (60, ["/m1"]), (40, ["-t1"]), (30, ["/t2"]), (30, ["/t3", "/x"]),
                        (40, ["/r"]), (40, ["/j", "/m1"]), (30, ["/r", "/k", "/f0.5"])):
        data = generate.drawing(rng, lines, odd=True)
        yield fuzz_input(data, args)
        for fault in (1, 4, 9, 14):
            yield fuzz_input(data, args, fault=fault)
    # Arcs: the route's arc cases with the options of every route mode and
    # a fault at a few operations.
    for name in ("arcs_plate_by_route", "arcs_bad_records", "arcs_touching_only"):
        case = cases.parse_case(os.path.join(HERE, "..", "e2e", "cases", "route", name + ".case"))
        data = dict(case.files)[EXCHANGE]
        for args in (["/r", "/m1"], ["/j", "/k"], ["/r", "/f0.5", "/t2"]):
            yield fuzz_input(data, args)
            for fault in (3, 8):
                yield fuzz_input(data, args, fault=fault)
    yield fuzz_input(b"", [])
    yield fuzz_input(b" 0 0 10 0\r\n", [], lower_name=True, stale_work=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("out", help="folder for the corpus (created)")
    ap.add_argument("--cases", default=os.path.join(HERE, "..", "e2e", "cases"))
    opts = ap.parse_args()
    os.makedirs(opts.out, exist_ok=True)
    count = 0
    seeds = list(built_in())
    if os.path.isdir(opts.cases):
        seeds += list(from_cases(opts.cases))
    for data in seeds:
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(opts.out, name), "wb") as f:
            f.write(data)
        count += 1
    print("seed corpus: %d inputs in %s" % (count, opts.out))


if __name__ == "__main__":
    main()
