#!/usr/bin/env python3
"""Writes a drawing-like exchange file of a given number of lines.

The selection looks like what a host hands over from a plan drawing:
polyline blocks ("pl" ... "#") and loose segments with millimetre
coordinates of up to three decimals, layer / colour / type changes, text,
circles and a few other records, CR LF line ends, text in code page 932.
The same seed gives the same bytes.

    make_exchange.py LINES [--seed N] > JWC_TEMP.TXT
"""

import argparse
import random
import sys

SHEET = 42000.0  # millimetres


def mm(rng, centre=None, spread=3000.0):
    """A coordinate in millimetres with up to three decimals."""
    if centre is None:
        v = rng.uniform(0.0, SHEET)
    else:
        v = min(SHEET, max(0.0, centre + rng.uniform(-spread, spread)))
    decimals = rng.choice((0, 0, 1, 2, 3))
    text = f"{v:.{decimals}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def generate(lines, seed):
    rng = random.Random(seed)
    out = ["hq", "lg0", "ly2", "lc1", "lt1"]
    x, y = mm(rng), mm(rng)
    while len(out) < lines:
        kind = rng.random()
        if kind < 0.30:  # a polyline: each segment starts where the last ended
            out.append("pl")
            for _ in range(rng.randint(3, 12)):
                nx, ny = mm(rng, float(x)), mm(rng, float(y))
                out.append(f" {x} {y} {nx} {ny}")
                x, y = nx, ny
            out.append("#")
        elif kind < 0.75:  # loose segments, some of them touching
            for _ in range(rng.randint(1, 6)):
                if rng.random() < 0.4:
                    sx, sy = x, y
                else:
                    sx, sy = mm(rng), mm(rng)
                ex, ey = mm(rng, float(sx)), mm(rng, float(sy))
                if rng.random() < 0.5:
                    sx, sy, ex, ey = ex, ey, sx, sy
                out.append(f" {sx} {sy} {ex} {ey}")
                x, y = ex, ey
        elif kind < 0.82:  # attribute changes
            for code, values in (("ly", "0123456789abcdef"), ("lc", "123456789"),
                                 ("lt", "12345")):
                if rng.random() < 0.6:
                    out.append(code + rng.choice(values))
            if rng.random() < 0.2:
                out.append("lg" + rng.choice("0123456789abcdef"))
        elif kind < 0.90:  # text: plain or in code page 932
            label = rng.choice(("ROOM", "DOOR W900", "WC", "\x83\x4c\x83\x62\x83\x60\x83\x93",
                                "\x97\x81\x8a\xd4", "1:100"))
            out.append(f"ch {mm(rng)} {mm(rng)} 1 0 \"{label}\"")
        elif kind < 0.96:  # circles and arcs
            out.append(f"ci {mm(rng)} {mm(rng)} {rng.randint(50, 2000)}")
        else:  # points, hatching flags and other records that are copied
            out.append(rng.choice((f"pt {mm(rng)} {mm(rng)}", "z 1", "bz 0", "hs",
                                   f"cn {mm(rng)} {mm(rng)} 3")))
    return "".join(line + "\r\n" for line in out[:lines])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("lines", type=int)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    sys.stdout.buffer.write(generate(args.lines, args.seed).encode("latin-1"))


if __name__ == "__main__":
    main()
