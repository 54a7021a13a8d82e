#!/usr/bin/env python3
"""Checks that music files loop without a click: the jump from the last sample back
to the first must be no bigger than the signal's ordinary sample-to-sample steps.

Usage: check_loop.py FILE.ogg|FILE.wav ...   (Ogg files are decoded with sox)
Exits 1 when a seam jumps more than the 99.9th percentile of the steps.
"""
import subprocess
import sys

import numpy as np


def load(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100", "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, 2).astype(float) / 32768.0


def main(paths):
    status = 0
    for path in paths:
        x = load(path)
        steps = np.abs(np.diff(x, axis=0))
        usual = np.percentile(steps, 99.9)
        seam = np.max(np.abs(x[0] - x[-1]))
        ok = seam <= usual
        status |= not ok
        print(f"{path}: seam step {seam:.4f}, 99.9% of steps below {usual:.4f} -> {'ok' if ok else 'CLICK'}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
