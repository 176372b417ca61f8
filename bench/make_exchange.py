"""Writes a drawing-like exchange file of a given number of lines.

The selection looks like what a host hands over from a plan drawing:
polyline blocks ("pl" ... "#") and loose segments with millimetre
coordinates of up to three decimals, layer / colour / type changes, text,
circles and a few other records, CR LF line ends, text in code page 932
(tests.support.generate.drawing). The same seed gives the same bytes.

With --long-decimals two thirds of the coordinates are those of copies
that were turned, scaled and moved: a double's shortest text, of 16 or 17
significant digits for nearly all of them, as such copies give.

    python3 -m bench.make_exchange LINES [--seed N] [--long-decimals] > JWC_TEMP.TXT
"""

import argparse
import math
import random
import sys

from tests.support import generate

# A copy turned by 30 degrees and moved: the cosine has 17 significant
# digits, so the coordinate of the copy has 16 or 17 as a rule.
TURN = math.cos(math.radians(30))
MOVE = 1500.25


class CopiedDrawing(generate.Drawing):
    """A drawing two thirds of whose coordinates come from turned and moved
    copies."""

    def mm(self, centre=None):
        text = super().mm(centre)
        if self.rng.random() < 2 / 3:
            return repr(float(text) * TURN + MOVE)
        return text


def exchange_file(lines, seed=1, long_decimals=False):
    """The bytes of the benchmark's exchange file of `lines` lines."""
    rng = random.Random(seed)
    if not long_decimals:
        return generate.drawing(rng, lines)
    return generate.drawing(rng, lines, kind=CopiedDrawing)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("lines", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--long-decimals", action="store_true",
                    help="coordinates of turned and moved copies, 16 and 17 digits")
    args = ap.parse_args()
    sys.stdout.buffer.write(exchange_file(args.lines, args.seed, args.long_decimals))


if __name__ == "__main__":
    main()
