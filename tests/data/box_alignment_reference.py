#!/usr/bin/python3
"""Reference rows of the group wizard's vented-box and band-pass tables.

SBB4, QB3 and SC4 (one row per 0.01 of the driver's Qts, three columns for
the box Q 3, 7 and 15) come from the textbook vented-box response with the
box's leakage loss QL = the column's Q. With h = fb/fs, alpha = VasT/V0 and
Qt the driver's Qts:

  a1 = (QL + h*Qt) / (sqrt(h)*QL*Qt)
  a2 = (h + (alpha + 1 + h^2)*Qt*QL) / (h*Qt*QL)
  a3 = (h*QL + Qt) / (sqrt(h)*QL*Qt)
  |D(jw)|^2 = w^8 + c6*w^6 + c4*w^4 + c2*w^2 + 1,
  c6 = a1^2 - 2*a2,  c4 = a2^2 + 2 - 2*a1*a3,  c2 = a3^2 - 2*a2

  QB3:  c4 = c6 = 0
  SC4:  c4 = 5*c2^2/16,  c6 = c2^3/32
  SBB4: h = 1,  alpha = ((1/Qts - 1/QL)/2)^2

QB3 and SC4 are solved with scipy.optimize, row after row from the rows the
program's description gives. The band-pass type III table has no relation:
each column, Qts too, is a monotone cubic (scipy PchipInterpolator) over the
row index through the rows given.

Run with Debian's python3-scipy:  /usr/bin/python3 tests/data/box_alignment_reference.py
It writes box_alignment_reference.txt beside itself; the tests read only that.

Format, one row per line:
  sbb4|qb3|sc4 <row> <qts> <column> <h> <alpha> <source>
  bp3 <row> <qts> <hF> <hR> <vF> <vR> <source>
source is "given" for a row written in the description (its values as
written there) and "computed" for a row made here. Comment lines (#) list
where a given value differs from the relation by more than one unit of its
last digit.
"""
import math
import os
import warnings

import numpy as np
from scipy import interpolate, optimize

COLUMNS = (3.0, 7.0, 15.0)

# (first Qts, rows, {row: [(h, alpha) per column]}) as the description gives them.
SBB4_GIVEN = {
    0: [5.4444, 5.898, 6.0844], 10: [2.25, 2.5448, 2.6678], 20: [1.1736, 1.389, 1.4803],
    30: [0.6944, 0.8622, 0.9344], 40: [0.4444, 0.5805, 0.64], 50: [0.2999, 0.4144, 0.4637],
}
QB3_GIVEN = {
    0: [(4.3303, 31.2904), (3.8416, 34.3925), (3.6841, 35.4793)],
    10: [(2.1694, 7.0552), (1.9393, 7.7775), (1.864, 8.0331)],
    20: [(1.4512, 2.5666), (1.3145, 2.8421), (1.2703, 2.9455)],
    30: [(1.0939, 0.9949), (1.0106, 1.1141), (0.9845, 1.1579)],
    40: [(0.8813, 0.2665), (0.837, 0.3065), (0.8249, 0.3211)],
    46: [(0.7911, 0.0033), (0.7677, 0.0111), (0.7635, 0.0128)],
}
SC4_GIVEN = {
    0: [(1.0093, 3.408), (1.0338, 3.8961), (1.042, 4.089)],
    10: [(1.1244, 1.6885), (1.0926, 1.8347), (1.0769, 1.8896)],
    20: [(0.9744, 0.5726), (0.8992, 0.6868), (0.8744, 0.7453)],
    30: [(0.7664, 0.1872), (0.7321, 0.3453), (0.726, 0.4225)],
    45: [(0.584, 0.0096), (0.6116, 0.1946), (0.6271, 0.2823)],
}
BP3_GIVEN = {
    0: (1.437, 1.129, 0.885, 8.96, 14.0), 10: (0.955, 1.198, 0.834, 3.615, 7.031),
    20: (0.713, 1.27, 0.787, 1.858, 4.471), 30: (0.566, 1.343, 0.744, 1.092, 3.233),
    40: (0.468, 1.418, 0.704, 0.7, 2.532), 41: (0.452, 1.434, 0.697, 0.645, 2.428),
    50: (0.343, 1.574, 0.635, 0.338, 1.795), 60: (0.265, 1.736, 0.575, 0.186, 1.427),
    61: (0.253, 1.77, 0.564, 0.167, 1.375), 70: (0.171, 2.093, 0.477, 0.069, 1.075),
    74: (0.146, 2.251, 0.444, 0.049, 0.997),
}
BP3_ROWS = 75


def coefficients(h, alpha, qt, ql):
    sh = math.sqrt(h)
    a1 = (ql + h * qt) / (sh * ql * qt)
    a2 = (h + (alpha + 1 + h * h) * qt * ql) / (h * qt * ql)
    a3 = (h * ql + qt) / (sh * ql * qt)
    return a3 * a3 - 2 * a2, a2 * a2 + 2 - 2 * a1 * a3, a1 * a1 - 2 * a2


def qb3(qt, ql, guess):
    # c6 = 0 gives alpha for each h; c4 = 0 is then one equation in h.
    def alpha_of(h):
        a1 = (ql + h * qt) / (math.sqrt(h) * ql * qt)
        return (a1 * a1 / 2 * h * qt * ql - h) / (qt * ql) - 1 - h * h

    h = optimize.newton(lambda x: coefficients(x, alpha_of(x), qt, ql)[1], guess[0], tol=1e-13, maxiter=200)
    a = alpha_of(h)
    _, c4, c6 = coefficients(h, a, qt, ql)
    assert abs(c4) < 1e-9 and abs(c6) < 1e-9, (qt, ql, h, a)
    return h, a


def sc4(qt, ql, guess):
    def residual(x):
        c2, c4, c6 = coefficients(x[0], x[1], qt, ql)
        return [c4 - 5 * c2 * c2 / 16, c6 - c2 ** 3 / 32]

    # fsolve warns when it cannot improve on a root already exact to rounding;
    # the residual is checked instead.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        x = optimize.fsolve(residual, guess, xtol=1e-13)
    assert max(abs(r) for r in residual(x)) < 1e-9, (qt, ql, x)
    return float(x[0]), float(x[1])


def sweep(solve, given, first, rows):
    """Every row of every column, continued row by row from the nearest given row."""
    out = [[None] * len(COLUMNS) for _ in range(rows)]
    anchors = sorted(given)
    for col, ql in enumerate(COLUMNS):
        for i in range(rows):
            start = min(anchors, key=lambda a: abs(a - i))
            guess = given[start][col]
            step = 1 if i >= start else -1
            for k in range(start, i + step, step):
                guess = solve(first + k / 100.0, ql, guess)
            out[i][col] = guess
    return out


def units_apart(given, value):
    text = repr(given)
    decimals = len(text.split(".")[1]) if "." in text else 0
    return abs(given - value) * 10 ** decimals


def main():
    lines = ["# made by box_alignment_reference.py: the vented-box relations (QL = the column's box Q)",
             "# for SBB4, QB3 and SC4, PCHIP over the row index for the band-pass type III table"]
    notes = []

    def emit(name, first, rows, values, given, pairs):
        for i in range(rows):
            qts = first + i / 100.0
            for col in range(len(COLUMNS)):
                h, a = values[i][col]
                source = "computed"
                if i in given:
                    g = given[i][col] if pairs else (1.0, given[i][col])
                    for label, gv, cv in (("h", g[0], h), ("alpha", g[1], a)):
                        if units_apart(gv, cv) > 1.0 + 1e-6:
                            notes.append("# %s row %d Qts %.2f Q=%g: %s given %r, relation %.6f"
                                         % (name, i, qts, COLUMNS[col], label, gv, cv))
                    h, a = g
                    source = "given"
                lines.append("%s %d %.2f %d %.9e %.9e %s" % (name, i, qts, col, h, a, source))

    sbb4 = [[(1.0, ((1 / (0.20 + i / 100.0) - 1 / ql) / 2) ** 2) for ql in COLUMNS] for i in range(51)]
    emit("sbb4", 0.20, 51, sbb4, SBB4_GIVEN, False)
    emit("qb3", 0.10, 47, sweep(qb3, QB3_GIVEN, 0.10, 47), QB3_GIVEN, True)
    emit("sc4", 0.25, 46, sweep(sc4, SC4_GIVEN, 0.25, 46), SC4_GIVEN, True)

    rows = sorted(BP3_GIVEN)
    columns = []
    for c in range(5):
        f = interpolate.PchipInterpolator(np.array(rows, float), np.array([BP3_GIVEN[r][c] for r in rows]))
        columns.append(f(np.arange(BP3_ROWS, dtype=float)))
    for i in range(BP3_ROWS):
        if i in BP3_GIVEN:
            values, source = BP3_GIVEN[i], "given"
        else:
            values, source = [columns[c][i] for c in range(5)], "computed"
        lines.append("bp3 %d %s %s" % (i, " ".join("%.9e" % v for v in values), source))

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "box_alignment_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines[:2] + notes + lines[2:]) + "\n")


if __name__ == "__main__":
    main()
