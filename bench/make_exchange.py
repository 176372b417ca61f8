"""Writes a drawing-like exchange file of a given number of lines.

The selection looks like what a host hands over from a plan drawing:
polyline blocks ("pl" ... "#") and loose segments with millimetre
coordinates of up to three decimals, layer / colour / type changes, text,
circles and a few other records, CR LF line ends, text in code page 932
(tests.support.generate.drawing). The same seed gives the same bytes.

    python3 -m bench.make_exchange LINES [--seed N] > JWC_TEMP.TXT
"""

import argparse
import random
import sys

from tests.support import generate


def exchange_file(lines, seed=1):
    """The bytes of the benchmark's exchange file of `lines` lines."""
    return generate.drawing(random.Random(seed), lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("lines", type=int)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    sys.stdout.buffer.write(exchange_file(args.lines, args.seed))


if __name__ == "__main__":
    main()
