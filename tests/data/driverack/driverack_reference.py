#!/usr/bin/python3
"""Golden tables of the DriveRack crossover sections and equaliser bands.

Run with /usr/bin/python3 (Debian's python3-scipy) from this folder:
    /usr/bin/python3 driverack_reference.py
It writes
  sections.txt  xoType lowPass fc f re im   one crossover section
  bands.txt     eqType eqSlope f0 gain Q f re im   one equaliser band
  butter.txt    xoType lowPass fc f dB      scipy.signal.butter (squared for L-R)
The stages are built here from the cookbook forms with numpy, single
precision where the device rounds, and evaluated with scipy.signal.freqz at
48 kHz; the tests read only the tables.
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from cookbook_forms import band_stage, first_order_stage, pass_stage  # noqa: E402

FS = 48000.0
TWO_PI = 6.28318530718
PI = 3.14159265359

# xoType: (order, [(factor, Q), ...], first-order stage)
XO_TYPES = [
    (0, [], False),
    (1, [], True),
    (2, [(1.272, 0.58)], False),
    (3, [(1.38, 0.81)], True),
    (4, [(1.43, 0.52), (1.603, 0.81)], False),
    (1, [], True),
    (2, [(1, 0.707)], False),
    (3, [(1, 1.0)], True),
    (4, [(1, 0.541), (1, 1.307)], False),
    (2, [(1, 0.5)], False),
    (4, [(1, 0.707), (1, 0.707)], False),
    (6, [(1, 0.579), (1, 0.705), (1, 1.235)], False),
    (8, [(1, 0.541), (1, 1.307), (1, 0.541), (1, 1.307)], False),
]

# (type, lowPass) -> per stage (c0, c1, c2)
BESSEL = {
    (2, True): [(-0.01035944858754, 1.02719822960424, -0.00853188835561)],
    (2, False): [(0.01367361814443, 0.91591532746643, 0.12762342352428)],
    (3, True): [(-0.01447467326425, 1.04670905261389, -0.03696822891463)],
    (3, False): [(0.01835537003549, 0.87929428079986, 0.17603397237553)],
    (4, True): [(-0.01610430256673, 1.05586809028445, -0.02338575682323),
                (-0.01708752962878, 1.00747557227021, 0.07037600900605)],
    (4, False): [(0.02086655801825, 0.84654683335266, 0.20626103245769),
                 (0.02507447979184, 0.85002307344322, 0.2379293951946)],
}

SLOPES = [0.25, 0.375, 0.5, 0.75, 1.0]


def f32(x):
    return float(np.float32(x))


def freqz(b, a, f):
    _, h = signal.freqz(b, a, worN=np.asarray(f), fs=FS)
    return h


def section(xo_type, low_pass, fc, f):
    order, stages, first = XO_TYPES[xo_type]
    h = np.ones(len(f), dtype=complex)
    for n, (k, q) in enumerate(stages):
        if not low_pass:
            k = 1.0 / k
        fcs = fc
        if xo_type in (2, 3, 4) and fc > 1000:
            c0, c1, c2 = BESSEL[(xo_type, low_pass)][n]
            x = fc / 1000.0
            fcs = 1000.0 * (c0 * x * x + c1 * x + c2)
        theta = TWO_PI * k * fcs / FS
        s = f32(np.sin(theta))
        c = f32(np.cos(theta))
        alpha = f32(s / (2 * q))
        h *= freqz(*pass_stage(low_pass, c, alpha), f)
    if first:
        g = 1.0 / np.tan(PI * fc / FS)
        h *= freqz(*first_order_stage(low_pass, g), f)
    return h


def band(eq_type, slope, f0, gain, q, f):
    if gain == 0:
        return np.ones(len(f), dtype=complex)
    theta = TWO_PI * f0 / FS
    s = f32(np.sin(theta))
    c = f32(np.cos(theta))
    ap = f32(s / (2 * q))
    A = 10 ** (gain / 40)
    S = SLOPES[slope]
    beta = np.sqrt(A) * np.sqrt((A + 1 / A) * (1 / S - 1) + 2)
    b, a = band_stage(eq_type, s, c, ap, A, beta)
    return freqz(b, a, f)


def butter(xo_type, low_pass, fc, f):
    btype = 'lowpass' if low_pass else 'highpass'
    order, squared = {5: (1, False), 6: (2, False), 7: (3, False), 8: (4, False),
                      10: (2, True), 12: (4, True)}[xo_type]
    if order == 1:
        b, a = signal.butter(1, fc, btype=btype, fs=FS)
        h = freqz(b, a, f)
    else:
        sos = signal.butter(order, fc, btype=btype, fs=FS, output='sos')
        _, h = signal.sosfreqz(sos, worN=np.asarray(f), fs=FS)
    if squared:
        h = h * h
    return 20 * np.log10(np.abs(h))


# 48 points from 10 Hz to 23.5 kHz, and the corner frequencies themselves.
GRID = sorted(set(list(np.geomspace(10.0, 23500.0, 48)) + [100.0, 250.0, 1000.0, 2000.0, 7000.0]))


def main():
    with open('sections.txt', 'w') as out:
        for t in range(13):
            for lp in (1, 0):
                for fc in (100.0, 250.0, 1000.0, 2000.0, 7000.0):
                    h = section(t, lp == 1, fc, GRID)
                    for fk, hk in zip(GRID, h):
                        out.write('%d %d %.17g %.17g %.17g %.17g\n' % (t, lp, fc, fk, hk.real, hk.imag))
    with open('bands.txt', 'w') as out:
        cases = []
        for f0 in (50.0, 1000.0, 12000.0):
            for gain in (-12.0, -3.5, 0.0, 6.0, 12.0):
                for q in (0.2, 1.0, 9.555):
                    cases.append((1, 2, f0, gain, q))
                for t in (0, 2):
                    for sl in range(5):
                        cases.append((t, sl, f0, gain, 1.0))
        for (t, sl, f0, gain, q) in cases:
            h = band(t, sl, f0, gain, q, GRID)
            for fk, hk in zip(GRID, h):
                out.write('%d %d %.17g %.17g %.17g %.17g %.17g %.17g\n' % (t, sl, f0, gain, q, fk, hk.real, hk.imag))
    with open('butter.txt', 'w') as out:
        for t in (5, 6, 7, 8, 10, 12):
            for lp in (1, 0):
                for fc in (100.0, 200.0, 500.0, 1000.0, 3000.0, 10000.0):
                    db = butter(t, lp == 1, fc, GRID)
                    for fk, d in zip(GRID, db):
                        out.write('%d %d %.17g %.17g %.17g\n' % (t, lp, fc, fk, d))


if __name__ == '__main__':
    main()
