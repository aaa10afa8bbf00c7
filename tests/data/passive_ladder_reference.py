#!/usr/bin/python3
"""Reference transfer functions of the passive filter wizard's band-passes:
the interleaved Butterworth ladder (series L1, C1; shunts C2 and L2; series
L3, C3; shunts C4 and L4) of equal high-pass and low-pass orders 2 and 4,
high-pass cut-off 500 Hz, low-pass cut-off 5000 Hz, fed from an ideal 1 V
source and loaded with 8 ohm, solved by nodal analysis with numpy on the
60-point logarithmic grid 20 Hz .. 20 kHz that the tests build.

Run:  /usr/bin/python3 tests/data/passive_ladder_reference.py
It writes passive_ladder_reference.txt beside itself; the tests read only that.

Format: one "case <order>" line, then one "<f> <re> <im>" line per grid
point: the output voltage for 1 V in.
"""
import math
import os

import numpy as np

N_POINTS = 60
F_LOW, F_HIGH = 20.0, 20000.0
FC_HP, FC_LP, Z = 500.0, 5000.0, 8.0
TWO_PI = 6.28318530718
G = {1: [1.0], 2: [1.414, 0.707], 3: [1.5, 1.333, 0.5], 4: [1.531, 1.577, 1.082, 0.383]}


def grid():
    c = math.log10(abs(F_HIGH / F_LOW) + 1e-32)
    return [10.0 ** (i * c / (N_POINTS - 1)) * F_LOW for i in range(N_POINTS)]


def elements(order):
    """(kind, value, low-pass?) for positions 1..order of both ladders."""
    wl, wh = TWO_PI * FC_LP, TWO_PI * FC_HP
    g = G[order]
    out = []
    for pos in range(1, order + 1):
        gi = g[pos - 1]
        series = pos % 2 == 1
        lp = ("L", gi * Z / wl) if series else ("C", gi / (Z * wl))
        hp = ("C", 1.0 / (wh * gi * Z)) if series else ("L", Z / (wh * gi))
        out.append((series, lp, hp))
    return out


def admittance(kind, value, s):
    return 1.0 / (s * value) if kind == "L" else s * value


def solve(order, f):
    s = 1j * TWO_PI * f
    # Nodes: 0 is the source (fixed 1 V); each series element adds a node.
    branches = []  # (a, b, y); b = -1 is ground
    node = 0
    for series, lp, hp in elements(order):
        if series:
            for kind, value in (lp, hp):
                branches.append((node, node + 1, admittance(kind, value, s)))
                node += 1
        else:
            for kind, value in (lp, hp):
                branches.append((node, -1, admittance(kind, value, s)))
    out = node
    branches.append((out, -1, 1.0 / Z))
    n = out + 1
    y = np.zeros((n, n), dtype=complex)
    for a, b, adm in branches:
        y[a, a] += adm
        if b >= 0:
            y[b, b] += adm
            y[a, b] -= adm
            y[b, a] -= adm
    # Unknowns 1..out; the source node is known.
    v = np.linalg.solve(y[1:, 1:], -y[1:, 0] * 1.0)
    return v[-1]


def main():
    lines = ["# made by passive_ladder_reference.py; grid %d points, log %g .. %g Hz" % (N_POINTS, F_LOW, F_HIGH)]
    for order in (2, 4):
        lines.append("case %d" % order)
        for f in grid():
            h = solve(order, f)
            lines.append("%.12e %.12e %.12e" % (f, h.real, h.imag))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "passive_ladder_reference.txt")
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
