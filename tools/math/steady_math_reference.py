#!/usr/bin/env python3
"""Writes the exact values the steady-math test holds engine::steady's functions to.

The C libraries the builds link are no reference: Windows' msvcrt gives the sine and cosine of
large arguments up to 16 units in the last place off. This computes each function with mpmath at
60 significant digits and rounds it once to the nearest double, at the same points the test walks
(its splitmix sequence over each range), so every build is checked against the same exact values.

Usage: steady_math_reference.py > tests/fixtures/math/steady_math_reference.txt
Needs python3-mpmath. Run it again after changing a range or the point count below (and in
tests/engine/math/steady_math_test.cpp).
"""
import struct
import sys

import mpmath
from mpmath.libmp import round_nearest, to_float

mpmath.mp.dps = 60

# name, lo, hi: the ranges of the test's cases, in its order.
RANGES = [
    ("sin", -0.8, 0.8), ("sin", -50.0, 50.0), ("sin", -1e5, 1e5),
    ("cos", -0.8, 0.8), ("cos", -50.0, 50.0),
    ("atan", -3.0, 3.0), ("atan", -1e6, 1e6),
    ("exp", -30.0, 30.0), ("exp", -700.0, 700.0),
    ("log", 1e-6, 4.0), ("log", 1.0, 1e12),
]
POINTS = 1000
FUNCTIONS = {"sin": mpmath.sin, "cos": mpmath.cos, "atan": mpmath.atan, "exp": mpmath.exp, "log": mpmath.log}
MASK = (1 << 64) - 1


def sweep(lo, hi, count):
    """The test's points: a splitmix walk, each mapped to [lo, hi] in double arithmetic."""
    state = 0x243F6A8885A308D3
    for _ in range(count):
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        u = float(z >> 11) * (1.0 / 9007199254740992.0)
        yield lo + (hi - lo) * u


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def main():
    out = sys.stdout
    out.write("# engine::steady's exact values, each rounded once to the nearest double (mpmath, 60 digits).\n")
    out.write("# Written by tools/math/steady_math_reference.py; a block per range: NAME LO HI COUNT (LO and HI\n")
    out.write("# as the bits of the doubles), then COUNT lines of X's value's bits, in the order the test walks.\n")
    for name, lo, hi in RANGES:
        out.write(f"{name} {bits(lo):016x} {bits(hi):016x} {POINTS}\n")
        for x in sweep(lo, hi, POINTS):
            exact = FUNCTIONS[name](mpmath.mpf(x))
            out.write(f"{bits(to_float(exact._mpf_, rnd=round_nearest)):016x}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
