#!/usr/bin/python3
"""Reference magnitudes for the LP/HP alignments: analog Butterworth filters
of order 1 to 8 from scipy.signal.butter, low-pass and high-pass, cut-off
1000 Hz, on the 200-point logarithmic grid 10 Hz .. 40 kHz that the tests
build.

Run with Debian's python3-scipy:  /usr/bin/python3 tests/data/hplp_wizard_reference.py
It writes hplp_wizard_reference.txt beside itself; the tests read only that.

Format: one "case <lp|hp> <order>" line, then one line of the 200 magnitudes
in dB at the grid points.
"""
import math
import os

import numpy as np
from scipy import signal

N_POINTS = 200
F_LOW, F_HIGH = 10.0, 40000.0
FC = 1000.0


def grid():
    c = math.log10(abs(F_HIGH / F_LOW) + 1e-32)
    return np.array([10.0 ** (i * c / (N_POINTS - 1)) * F_LOW for i in range(N_POINTS)])


def main():
    w = 2.0 * math.pi * grid()
    out = ["# made by hplp_wizard_reference.py; grid %d points, log %g .. %g Hz, fc %g Hz"
           % (N_POINTS, F_LOW, F_HIGH, FC)]
    for kind in ("lp", "hp"):
        for n in range(1, 9):
            b, a = signal.butter(n, 2.0 * math.pi * FC, btype="low" if kind == "lp" else "high", analog=True)
            _, h = signal.freqs(b, a, worN=w)
            out.append("case %s %d" % (kind, n))
            out.append(" ".join("%.9e" % (20.0 * math.log10(abs(x))) for x in h))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hplp_wizard_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
