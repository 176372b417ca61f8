"""Writes an exchange file of filleted plates, shuffled: the measure of what
arcs cost in the route modes.

Each plate is four sides and an arc at each corner (radius 1 to 10),
turned by an angle of its own and placed in a cell of its own, so that
its arc ends are worked out from angles that are no multiples of 90. The
lines of all plates are shuffled together after the layer, colour and
type records. With --chords each arc is replaced by its chord, a segment
between the ends of the sides that it joins: the same drawing, and the
same route, with no arcs, to set against it.

    python3 -m bench.make_plates PLATES [--seed N] [--chords] > JWC_TEMP.TXT
"""

import argparse
import random
import sys

from tests.support import arcs, generate


def plate_lines(rng, at, chords):
    """The records of one plate placed at `at`, turned by a random angle."""
    w, h = rng.uniform(30, 90), rng.uniform(30, 90)
    r = [rng.uniform(1, 10) for _ in range(4)]
    turn = rng.uniform(0, 360)
    c, s = arcs.cos_sin(turn)

    def place(p):
        return (at[0] + c * p[0] - s * p[1], at[1] + s * p[0] + c * p[1])

    sides = [((r[0], 0), (w - r[1], 0)), ((w, r[1]), (w, h - r[2])),
             ((w - r[2], h), (r[3], h)), ((0, h - r[3]), (0, r[0]))]
    corners = [((w - r[1], r[1]), r[1], 270), ((w - r[2], h - r[2]), r[2], 0),
               ((r[3], h - r[3]), r[3], 90), ((r[0], r[0]), r[0], 180)]
    lines = []
    for k, ((p, q), (centre, radius, a1)) in enumerate(zip(sides, corners)):
        p, q = place(p), place(q)
        flip = rng.random() < 0.5
        lines.append(generate.segment(*map(repr, q + p if flip else p + q)))
        cx, cy = place(centre)
        arc = arcs.Arc(cx, cy, radius, a1 + turn, a1 + 90 + turn)
        if chords:
            # From this side's end to the next side's start: ends that meet
            # as the arc's ends meet them.
            lines.append(generate.segment(*map(repr, q + place(sides[(k + 1) % 4][0]))))
        else:
            lines.append("ci %r %r %r %r %r 1 0" % arc[:5])
    return lines


def plates_file(plates, seed=1, chords=False):
    """The bytes of the file of `plates` plates."""
    rng = random.Random(seed)
    side = int(plates ** 0.5) + 1
    lines = []
    for k in range(plates):
        lines += plate_lines(rng, (120.0 * (k % side), 120.0 * (k // side)), chords)
    # The same order whether arcs or chords: one generator for the shape, one for the shuffle.
    random.Random(seed + 1).shuffle(lines)
    return generate.crlf_file(["lg0", "ly1", "lc2", "lt1"] + lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("plates", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--chords", action="store_true", help="each arc replaced by its chord")
    args = ap.parse_args()
    sys.stdout.buffer.write(plates_file(args.plates, args.seed, args.chords))


if __name__ == "__main__":
    main()
