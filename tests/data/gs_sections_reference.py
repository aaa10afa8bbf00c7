#!/usr/bin/python3
"""Reference responses of the analog filter sections of the transfer-function
block, from scipy.signal (butter, freqs) and numpy polynomials, on the
1000-point logarithmic grid 10 Hz .. 40 kHz that the tests build.

Run with Debian's python3-scipy:  /usr/bin/python3 tests/data/gs_sections_reference.py
It writes gs_sections_reference.txt beside itself; the tests read only that.

Format: one "case" line per response with its name, the section type and
its parameters as key=value, then 1000 lines "re im" of H at the grid points.
"""
import math
import os

import numpy as np
from scipy import signal

TWO_PI = 6.28318530718  # the constant the sections use for 2·pi
N_POINTS = 1000
F_LOW, F_HIGH = 10.0, 40000.0


def grid():
    c = math.log10(abs(F_HIGH / F_LOW) + 1e-32)
    return np.array([10.0 ** (i * c / (N_POINTS - 1)) * F_LOW for i in range(N_POINTS)])


F = grid()
W = TWO_PI * F


def response(b, a):
    _, h = signal.freqs(b, a, worN=W)
    return h


def butterworth_q(n):
    """Q of the second-order stages of an order-n Butterworth filter."""
    return [1.0 / (2.0 * math.sin((2 * k + 1) * math.pi / (2 * n))) for k in range(n // 2)]


def lphp_poly(high, n, fc, q, gain):
    """The cascade as one polynomial pair: pairs k < n/2, one first-order part for odd n."""
    b, a = np.array([gain]), np.array([1.0])
    for k in range(n // 2):
        w = fc[k] * TWO_PI
        b = np.polymul(b, [1.0 / w**2, 0.0, 0.0] if high else [1.0])
        a = np.polymul(a, [1.0 / w**2, 1.0 / (q[k] * w), 1.0])
    if n % 2:
        w = fc[n // 2] * TWO_PI
        b = np.polymul(b, [1.0 / w, 0.0] if high else [1.0])
        a = np.polymul(a, [1.0 / w, 1.0])
    return b, a


cases = []


def add(name, kind, params, h):
    cases.append((name, kind, params, h))


# Butterworth, every order, both directions, against scipy's own design.
for high in (False, True):
    for n in range(1, 9):
        fc = 1000.0
        b, a = signal.butter(n, TWO_PI * fc, btype="highpass" if high else "lowpass", analog=True)
        q = butterworth_q(n) + [0.707] * (4 - n // 2)
        params = {"N": n, "fc": [fc] * 4, "Q": q, "gain": 1.0}
        add("butter_%s%d" % ("hp" if high else "lp", n), "hp" if high else "lp", params, response(b, a))

# Staggered stages: every pair its own fc and Q; the slots past the order
# hold values that must take no part.
staggered = [
    ("lp", 5, [700.0, 1500.0, 300.0, 9000.0], [0.55, 1.7, 3.0, 9.0], 1.5),
    ("hp", 5, [700.0, 1500.0, 300.0, 9000.0], [0.55, 1.7, 3.0, 9.0], 0.5),
    ("lp", 6, [250.0, 4000.0, 1200.0, 20.0], [2.2, 0.6, 0.9, 0.05], 1.0),
    ("hp", 7, [250.0, 4000.0, 1200.0, 600.0], [2.2, 0.6, 0.9, 0.05], 2.0),
    ("lp", 3, [2000.0, 450.0, 80.0, 30000.0], [0.8, 5.0, 7.0, 0.3], 1.0),
    ("hp", 4, [90.0, 2600.0, 15000.0, 40.0], [1.1, 0.45, 4.0, 6.0], 1.0),
]
for kind, n, fc, q, gain in staggered:
    b, a = lphp_poly(kind == "hp", n, fc, q, gain)
    add("staggered_%s%d" % (kind, n), kind, {"N": n, "fc": fc, "Q": q, "gain": gain}, response(b, a))

# Peak/notch: (P + a·K·s)/(P + a·s) for K >= 1, (P + a·s)/(P + a·s/K) below.
for fo, q, k, gain in [(1000.0, 0.707, 4.0, 1.0), (1000.0, 0.707, 0.25, 1.0), (300.0, 3.5, 1.6, 0.8),
                       (5000.0, 0.3, 0.1, 1.0), (2000.0, 1.0, 1.0, 1.2)]:
    w = fo * TWO_PI
    al = 1.0 / q / w
    if k >= 1:
        b, a = [1.0 / w**2, al * k, 1.0], [1.0 / w**2, al, 1.0]
    else:
        b, a = [1.0 / w**2, al, 1.0], [1.0 / w**2, al / k, 1.0]
    add("peaknotch_%g_%g_%g" % (fo, q, k), "peak", {"fo": fo, "Q": q, "K": k, "gain": gain},
        response(np.multiply(gain, b), a))

# Shelving boosts: treble (K·s + w)/(s + w), bass K·(s + w)/(K·s + w).
for treble, f, k, gain in [(True, 1000.0, 4.0, 1.0), (False, 1000.0, 4.0, 1.0), (True, 150.0, 1.0, 2.0),
                           (False, 6000.0, 30.0, 0.5)]:
    w = f * TWO_PI
    b, a = ([k, w], [1.0, w]) if treble else ([k, k * w], [k, w])
    add("boost_%s_%g_%g" % ("treble" if treble else "bass", f, k), "treble" if treble else "bass",
        {"f": f, "K": k, "gain": gain}, response(np.multiply(gain, b), a))

# Second-order HP/LP equaliser: (fo/fp)^2 · Do(s) / Dp(s).
for fo, qo, fp, qp, gain in [(40.0, 0.707, 20.0, 0.5, 1.0), (60.0, 1.2, 25.0, 0.707, 1.3), (30.0, 0.7, 30.0, 0.7, 1.0)]:
    wo, wp = fo * TWO_PI, fp * TWO_PI
    g = (fo / fp) ** 2
    b = np.multiply(gain * g, [1.0 / wo**2, 1.0 / (qo * wo), 1.0])
    a = [1.0 / wp**2, 1.0 / (qp * wp), 1.0]
    add("hplpeq_%g_%g" % (fo, fp), "eq", {"fo": fo, "Qo": qo, "fp": fp, "Qp": qp, "gain": gain}, response(b, a))

# First-order allpass: (w - s)/(w + s).
for f, gain in [(1000.0, 1.0), (85.0, 0.7)]:
    w = f * TWO_PI
    add("allpass_%g" % f, "allpass", {"f": f, "gain": gain}, response(np.multiply(gain, [-1.0, w]), [1.0, w]))


def fmt(v):
    if isinstance(v, list):
        return ",".join("%.17g" % x for x in v)
    return "%.17g" % v


out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gs_sections_reference.txt")
with open(out, "w") as f:
    f.write("# made by gs_sections_reference.py; grid %d points, log %g .. %g Hz\n" % (N_POINTS, F_LOW, F_HIGH))
    for name, kind, params, h in cases:
        f.write("case %s %s %s\n" % (name, kind, " ".join("%s=%s" % (k, fmt(v)) for k, v in params.items())))
        for z in h:
            f.write("%.12e %.12e\n" % (z.real, z.imag))
print("wrote", out, len(cases), "cases")
