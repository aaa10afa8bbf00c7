#!/usr/bin/python3
"""Coefficients of a few digital sections to the last bit: the biquad section
and the biquad block (normalised, some rounded to a word length), DriveRack
crossover stages and equaliser bands (single precision), and DCX2496 and XTA
stages and bands (double precision).

Run with Debian's python3-scipy:  /usr/bin/python3 tests/data/exact_coefficients_reference.py
It writes exact_coefficients_reference.txt beside itself; the tests read only
that and compare every value for equality, in every build.

sin, cos, tan, log and pow come from Python's math module (the C library's);
single precision is numpy.float32; the forms are the Audio EQ Cookbook's
(cookbook_forms.py), evaluated in double precision in the order the designs
write them, so each value is one IEEE result. The device tables (types,
Bessel corrections, shelf slopes) are those of the devices' own golden-table
scripts.

Lines (values printed with repr, which reads back exactly):
  bq   type Nf fo Q K S fs gain nBits   g b1 b2 a1 a2   biquad section
  blk  type Nf fo Q K S fs gain         g b1 b2 a1 a2   biquad block
  drxo xoType lowPass fc                (b0 b1 b2 a0 a1 a2) per stage
  dreq eqType eqSlope f0 gain Q         b0 b1 b2 a0 a1 a2
  dcxxo, xtaxo and dcxeq, xtaeq as drxo and dreq, for the DCX2496 and XTA.
"""
import math
import os
import sys

import numpy as np

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, 'driverack'))
sys.path.insert(0, os.path.join(HERE, 'dcxxta'))
from cookbook_forms import band_stage, first_order_stage, pass_stage, quantize  # noqa: E402
import driverack_reference as dr  # noqa: E402
import dcxxta_reference as dx  # noqa: E402

TWO_PI = 6.28318530718
PI = 3.14159265359


def f32(x):
    return float(np.float32(x))


def shelf_beta(A, S):
    return math.sqrt(A) * math.sqrt(max(0.0, (A + 1 / A) * (1 / S - 1) + 2))


# ---- biquad section (bq) and block (blk)

def biquad_raw(t, nf, fo, Q, K, S, fs, block):
    w0 = fo * TWO_PI / fs
    k = fs / (PI * fo)
    A = math.sqrt(K)
    if t in (0, 1):
        if nf != 2:
            return first_order_stage(t == 0, k)
        s, c = f32(math.sin(w0)), f32(math.cos(w0))
        return pass_stage(t == 0, c, f32(s / (2 * Q)))
    s, c = math.sin(w0), math.cos(w0)
    if block:
        s, c = f32(s), f32(c)
    if t == 2:
        alpha = f32(s / Q) if block else s / (2 * Q)
        return band_stage(1, s, c, alpha, A, 0.0)
    return band_stage(0 if t == 3 else 2, s, c, 0.0, A, shelf_beta(A, S))


def biquad(t, nf, fo, Q, K, S, fs, gain, nbits, block):
    b, a = biquad_raw(t, nf, fo, Q, K, S, fs, block)
    b, a = list(b) + [0.0], list(a) + [0.0]
    g = gain * b[0] / a[0]
    bn = [b[1] / b[0], b[2] / b[0]]
    an = [a[1] / a[0], a[2] / a[0]]
    if nbits != -1:
        an, bn, (g,) = quantize(an, nbits), quantize(bn, nbits), quantize([g], nbits)
    return [g] + bn + an


# type Nf fo Q K S fs gain nBits
SECTIONS = [
    (0, 2, 100.0, 0.707, 2.0, 0.5, 48000.0, 1.0, -1),
    (1, 2, 2500.0, 1.3, 2.0, 0.5, 44100.0, 0.8, -1),
    (0, 2, 30.0, 5.0, 2.0, 0.5, 48000.0, 1.0, 16),
    (1, 2, 1000.0, 0.5, 2.0, 0.5, 96000.0, 1.5, 24),
    (2, 1, 30.0, 5.0, 2.0, 0.5, 48000.0, 1.0, -1),
    (3, 1, 200.0, 0.707, 4.0, 1.0, 48000.0, 1.0, -1),
]
# type Nf fo Q K S fs gain
BLOCKS = [
    (0, 2, 100.0, 0.707, 2.0, 0.5, 48000.0, 1.0),
    (1, 2, 150.0, 0.9, 2.0, 0.5, 44100.0, 2.0),
    (2, 1, 30.0, 5.0, 2.0, 0.5, 48000.0, 1.0),
    (2, 1, 8000.0, 1.414, 0.3, 0.5, 96000.0, 1.0),
    (3, 1, 200.0, 0.707, 4.0, 1.0, 48000.0, 1.0),
    (4, 1, 5000.0, 0.707, 0.5, 0.7, 44100.0, 1.2),
    (0, 1, 1000.0, 0.707, 2.0, 0.5, 48000.0, 1.0),
]


# ---- device stages

def xo_stages(fs, types, bessel, single, xo_type, low_pass, fc):
    order, stages, first = types[xo_type]
    out = []
    for n, (k, q) in enumerate(stages):
        if not low_pass:
            k = 1 / k
        f = fc
        rows = bessel.get((xo_type, low_pass))
        if rows and fc > 1000:
            x = fc / 1000
            f = 1000 * (rows[n][0] * x * x + rows[n][1] * x + rows[n][2])
        w0 = TWO_PI * k * f / fs
        s, c = math.sin(w0), math.cos(w0)
        alpha = s / (2 * q)
        if single:
            s, c = f32(s), f32(c)
            alpha = f32(s / (2 * q))
        b, a = pass_stage(low_pass, c, alpha)
        out += list(b) + list(a)
    if first:
        b, a = first_order_stage(low_pass, 1 / math.tan(PI * fc / fs))
        out += list(b) + [0.0] + list(a) + [0.0]
    return out


def driverack_band(eq_type, slope, f0, gain, Q):
    w0 = TWO_PI * f0 / dr.FS
    s, c = f32(math.sin(w0)), f32(math.cos(w0))
    A = math.pow(10.0, gain / 40)
    if eq_type == 1:
        b, a = band_stage(1, s, c, f32(s / (2 * Q)), A, 0.0)
    else:
        b, a = band_stage(eq_type, s, c, 0.0, A, shelf_beta(A, dr.SLOPES[slope]))
    return list(b) + list(a)


def device_band(dev, eq_type, slope, f0, gain, Q):
    fs, _, _, shift, alpha_q, _ = dx.DEVICES[dev]
    w0 = TWO_PI * f0 / fs
    if shift and eq_type == 0:
        w0 *= math.sqrt(2.0)
    if shift and eq_type == 2:
        w0 /= math.sqrt(2.0)
    s, c = math.sin(w0), math.cos(w0)
    alpha = s / (alpha_q * Q)
    A = math.pow(10.0, gain / 40)
    if eq_type == 1:
        b, a = band_stage(1, s, c, alpha, A, 0.0)
    else:
        b, a = band_stage(eq_type, s, c, alpha, A, shelf_beta(A, 1.0 if slope == 1 else 0.5))
    return list(b) + list(a)


# xoType lowPass fc
DRIVERACK_XO = [(4, 1, 2000.0), (4, 0, 2000.0), (10, 0, 700.0), (7, 1, 350.0), (12, 1, 100.0), (2, 0, 1000.0)]
# eqType eqSlope f0 gain Q
DRIVERACK_EQ = [(1, 2, 30.0, 6.0, 5.0), (0, 0, 100.0, -4.0, 1.0), (2, 4, 8000.0, 3.0, 1.0)]
DEVICE_XO = {'dcx': [(7, 1, 2000.0), (9, 0, 300.0), (5, 1, 150.0)], 'xta': [(5, 0, 1500.0), (7, 1, 90.0)]}
DEVICE_EQ = {'dcx': [(0, 1, 120.0, 5.0, 1.0), (1, 0, 30.0, -6.5, 4.0), (2, 0, 9000.0, 2.0, 1.0)],
             'xta': [(1, 0, 250.0, 3.0, 2.0), (2, 1, 6000.0, -8.0, 1.0)]}


def line(kind, keys, values):
    return ' '.join([kind] + [repr(float(x)) for x in keys] + [repr(float(v)) for v in values]) + '\n'


def main():
    with open(os.path.join(HERE, 'exact_coefficients_reference.txt'), 'w') as out:
        out.write('# made by exact_coefficients_reference.py; compared for equality\n')
        for c in SECTIONS:
            out.write(line('bq', c, biquad(*c, block=False)))
        for c in BLOCKS:
            out.write(line('blk', c, biquad(*c, nbits=-1, block=True)))
        for t, lp, fc in DRIVERACK_XO:
            out.write(line('drxo', (t, lp, fc), xo_stages(dr.FS, dr.XO_TYPES, dr.BESSEL, True, t, lp == 1, fc)))
        for c in DRIVERACK_EQ:
            out.write(line('dreq', c, driverack_band(*c)))
        for dev in ('dcx', 'xta'):
            fs, types, bessel = dx.DEVICES[dev][:3]
            for t, lp, fc in DEVICE_XO[dev]:
                out.write(line(dev + 'xo', (t, lp, fc), xo_stages(fs, types, bessel, False, t, lp == 1, fc)))
            for c in DEVICE_EQ[dev]:
                out.write(line(dev + 'eq', c, device_band(dev, *c)))


if __name__ == '__main__':
    main()
