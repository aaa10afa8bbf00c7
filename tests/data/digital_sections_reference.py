#!/usr/bin/python3
"""Reference responses of the digital filter sections of the transfer-function
block (pole-zero and biquad) and of the separate biquad block, on the
1000-point logarithmic grid 10 Hz .. 40 kHz that the tests build, and the
fixed-point rounding of coefficient groups.

Run with Debian's python3-scipy:  /usr/bin/python3 tests/data/digital_sections_reference.py
It writes digital_sections_reference.txt beside itself; the tests read only that.

Coefficients are the Audio EQ Cookbook forms computed here with numpy
(single precision where the designs round), first-order forms from
scipy.signal.bilinear, responses from scipy.signal.freqz.

Format: "case <name> <kind> key=value ..." then 1000 lines "re im" of H at
the grid points; "quant n=<bits> in=<values> out=<values>" lines for the
rounding. Kinds: pz (pole-zero section), bq (biquad section), blk (block).
A value "global=1" means the project's rate is fs and the section's own rate
is something else.
"""
import math
import os
import sys

import numpy as np
from scipy import signal

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cookbook_forms import quantize  # noqa: E402

TWO_PI = 6.28318530718  # the constants the designs use
PI = 3.14159265359
N_POINTS = 1000
F_LOW, F_HIGH = 10.0, 40000.0


def grid():
    c = math.log10(abs(F_HIGH / F_LOW) + 1e-32)
    return np.array([10.0 ** (i * c / (N_POINTS - 1)) * F_LOW for i in range(N_POINTS)])


F = grid()


def f32(x):
    return float(np.float32(x))


def freqz(b, a, fs):
    _, h = signal.freqz(b, a, worN=TWO_PI * F / fs)
    return h


cases = []


def add(name, kind, params, h):
    cases.append((name, kind, params, h))


# ---- pole-zero: gain · prod(z - zero) / prod(z - pole), positive powers of z


def pair_roots(fr, r):
    if fr == 0:
        e = 1.0
    elif fr == 0.5:
        e = -1.0
    else:
        e = complex(math.cos(fr * TWO_PI), math.sin(fr * TWO_PI))
    return [r * e, r * np.conj(e)]


def pole_zero(pf, pr, zf, zr, fs, gain):
    poles, zeros = [], []
    for f, r in zip(pf, pr):
        if r > 0:
            poles += pair_roots(f, r)
    for f, r in zip(zf, zr):
        if r > 0:
            zeros += pair_roots(f, r)
    b = np.real_if_close(np.poly(zeros)) if zeros else np.array([1.0])
    a = np.real_if_close(np.poly(poles)) if poles else np.array([1.0])
    z = np.exp(1j * TWO_PI * F / fs)
    # freqz works in powers of 1/z: multiply back the power the factors add.
    return gain * freqz(b, a, fs) * z ** (len(zeros) - len(poles))


PZ = [
    ("pz_flat", [0.1, 0.2, 0.3, 0.4], [0, 0, 0, 0], [0.1, 0.2, 0.3, 0.4], [0, 0, 0, 0], 44100.0, 1.5, 0),
    ("pz_resonance_4800", [0.1, 0, 0, 0], [0.9, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], 48000.0, 1.0, 0),
    ("pz_null_11025", [0, 0, 0, 0], [0, 0, 0, 0], [0.25, 0, 0, 0], [1.0, 0, 0, 0], 44100.0, 1.0, 0),
    ("pz_double_real_plus", [0, 0, 0, 0], [0.5, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], 44100.0, 1.0, 0),
    ("pz_double_real_minus", [0.5, 0, 0, 0], [0.5, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], 44100.0, 1.0, 0),
    ("pz_all_pairs", [0.01, 0.05, 0.2, 0.45], [0.95, 0.7, 0.3, 0.99], [0.02, 0.12, 0.25, 0.5],
     [1.2, 0.8, 0.5, 9.0], 96000.0, 0.25, 0),
    ("pz_global_rate", [0.02, 0, 0, 0], [0.97, 0, 0, 0], [0.3, 0, 0, 0], [0.9, 0, 0, 0], 32000.0, 2.0, 1),
]
for name, pf, pr, zf, zr, fs, gain, glob in PZ:
    add(name, "pz", {"pF": pf, "pR": pr, "zF": zf, "zR": zr, "fs": fs, "gain": gain, "global": glob},
        pole_zero(pf, pr, zf, zr, fs, gain))

# ---- biquads


def raw_biquad(t, nf, fo, q, k, s_, fp1, qp1, fp2, qp2, fs, block):
    """(b, a) raw, before normalisation."""
    w0 = fo * TWO_PI / fs
    kk = fs / (PI * fo)
    A = math.sqrt(k)
    if t in (0, 1, 6) and nf == 1:
        # The bilinear transform without prewarping, in the designs' form.
        b = {0: [1.0, 1.0, 0.0], 1: [kk, -kk, 0.0], 6: [1 - kk, 1 + kk, 0.0]}[t]
        return b, [1 + kk, 1 - kk, 0.0]
    single = t in (0, 1) or (block and t in (2, 3, 4))
    s, c = math.sin(w0), math.cos(w0)
    if single:
        s, c = f32(s), f32(c)
    if t in (0, 1):
        al = f32(s / (2 * q))
        if t == 0:
            return [(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + al, -2 * c, 1 - al]
        return [(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + al, -2 * c, 1 - al]
    if t == 2:
        al = f32(s / q) if block else s / (2 * q)
        return [1 + al * A, -2 * c, 1 - al * A], [1 + al / A, -2 * c, 1 - al / A]
    if t in (3, 4):
        beta = s * math.sqrt(A) * math.sqrt(max(0.0, (A + 1 / A) * (1 / s_ - 1) + 2))
        if t == 3:
            return ([A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c),
                     A * ((A + 1) - (A - 1) * c - beta)],
                    [(A + 1) + (A - 1) * c + beta, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta])
        return ([A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c),
                 A * ((A + 1) + (A - 1) * c - beta)],
                [(A + 1) - (A - 1) * c + beta, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta])
    if t == 5:
        w1, w2 = fp1 * TWO_PI / fs, fp2 * TWO_PI / fs
        a1, a2 = math.sin(w1) / (2 * qp1), math.sin(w2) / (2 * qp2)
        return [1 + a2, -2 * math.cos(w2), 1 - a2], [1 + a1, -2 * math.cos(w1), 1 - a1]
    al = s / (2 * q)
    return [1 - al, -2 * c, 1 + al], [1 + al, -2 * c, 1 - al]


def biquad_response(p, block):
    b, a = raw_biquad(p["type"], p["Nf"], p["fo"], p["Q"], p["K"], p["S"], p["fp1"], p["Qp1"], p["fp2"],
                      p["Qp2"], p["fs"], block)
    gain = p["gain"]
    first = p["type"] in (0, 1, 6) and p["Nf"] == 1
    if first and b[0] != 0 and p.get("nBits", -1) == -1:
        # From scipy's transform of wc/(s + wc), s/(s + wc), (wc - s)/(wc + s).
        fs = p["fs"]
        wc = 2 * PI * p["fo"]
        num = {0: [wc], 1: [1.0, 0.0], 6: [-1.0, wc]}[p["type"]]
        bb, aa = signal.bilinear(num, [1.0, wc], fs)
        assert np.allclose(np.append(bb, [0.0] * (3 - len(bb))) * a[0], b, rtol=1e-9, atol=1e-12)
        return gain * freqz(bb, aa, fs)
    if b[0] == 0 or a[0] == 0:
        # Left raw: no normalisation, no rounding.
        return gain * freqz(b, a, p["fs"])
    g = gain * b[0] / a[0]
    bn = [1.0, b[1] / b[0], b[2] / b[0]]
    an = [1.0, a[1] / a[0], a[2] / a[0]]
    n = p.get("nBits", -1)
    if n != -1:
        an[1:] = quantize(an[1:], n)
        bn[1:] = quantize(bn[1:], n)
        g = quantize([g], n)[0]
    return g * freqz(bn, an, p["fs"])


DEFAULTS = {"type": 0, "Nf": 1, "fo": 1000.0, "Q": 0.707, "K": 2.0, "S": 0.5, "fp1": 100.0, "Qp1": 0.707,
            "fp2": 100.0, "Qp2": 0.707, "fs": 44100.0, "gain": 1.0, "global": 0, "nBits": -1}


def biquad_case(name, kind, **kw):
    p = dict(DEFAULTS)
    p.update(kw)
    if kind == "blk":
        del p["fp1"], p["Qp1"], p["fp2"], p["Qp2"], p["nBits"]
        p.update({"fp1": 100.0, "Qp1": 0.707, "fp2": 100.0, "Qp2": 0.707})
    h = biquad_response(p, kind == "blk")
    if kind == "blk":
        for k in ("fp1", "Qp1", "fp2", "Qp2"):
            del p[k]
    add(name, kind, p, h)


# The section: every sub-type and order at two rates, one each on the
# project's rate, a few gains and word lengths.
for kind in ("bq", "blk"):
    types = range(7) if kind == "bq" else range(5)
    for t in types:
        orders = (1, 2) if t in (0, 1, 6) else (2,)
        for nf in orders:
            for fs, glob in ((44100.0, 0), (96000.0, 1)):
                biquad_case("%s_t%d_n%d_%d" % (kind, t, nf, int(fs)), kind, type=t, Nf=nf, fs=fs,
                            **{"global": glob, "fo": 1500.0 if t != 5 else 1000.0, "Q": 2.5, "K": 4.0, "S": 0.8,
                               "fp1": 40.0, "Qp1": 0.5, "fp2": 25.0, "Qp2": 1.3, "gain": 0.75})
    biquad_case("%s_lp2_low" % kind, kind, type=0, Nf=2, fo=35.0, Q=0.707, fs=96000.0)
    biquad_case("%s_hp2_high" % kind, kind, type=1, Nf=2, fo=12000.0, Q=5.0, fs=44100.0, gain=2.0)
    biquad_case("%s_peq_cut" % kind, kind, type=2, fo=250.0, Q=1.2, K=0.2, fs=48000.0)
    biquad_case("%s_loshelf_steep" % kind, kind, type=3, fo=120.0, K=0.1, S=2.0 if kind == "blk" else 1.5)
    biquad_case("%s_hishelf_gentle" % kind, kind, type=4, fo=6000.0, K=3.0, S=0.5, fs=48000.0)

for n in (16, 20, 24, 32):
    biquad_case("bq_peq_bits%d" % n, "bq", type=2, fo=80.0, Q=4.0, K=3.0, nBits=n)
    biquad_case("bq_lp2_bits%d" % n, "bq", type=0, Nf=2, fo=300.0, Q=0.9, nBits=n, gain=1.3)
biquad_case("bq_pole_shift_bits16", "bq", type=5, fp1=30.0, Qp1=0.5, fp2=60.0, Qp2=0.707, nBits=16)

# Degenerate designs within the parameters' bounds and their neighbours.
biquad_case("deg_bq_lp2_cos_one", "bq", type=0, Nf=2, fo=1.5)
biquad_case("deg_bq_lp2_cos_one_next", "bq", type=0, Nf=2, fo=2.0)
biquad_case("deg_blk_lp2_cos_one", "blk", type=0, Nf=2, fo=7.0, fs=192000.0)
biquad_case("deg_blk_lp2_cos_one_next", "blk", type=0, Nf=2, fo=8.0, fs=192000.0)
biquad_case("deg_bq_hp2_half_rate", "bq", type=1, Nf=2, fo=22050.0)
biquad_case("deg_bq_hp2_half_rate_next", "bq", type=1, Nf=2, fo=22000.0)
biquad_case("deg_bq_ap1_fs_over_pi", "bq", type=6, Nf=1, fo=10000.0, fs=PI * 10000.0)
biquad_case("deg_bq_ap1_fs_over_pi_next", "bq", type=6, Nf=1, fo=10001.0, fs=PI * 10000.0)
biquad_case("deg_bq_loshelf_root", "bq", type=3, fo=500.0, K=10 ** (30 / 20.0), S=2.0)
biquad_case("deg_bq_hishelf_root", "bq", type=4, fo=500.0, K=10 ** (10 / 20.0), S=10.0)
biquad_case("deg_bq_loshelf_root_next", "bq", type=3, fo=500.0, K=10 ** (30 / 20.0), S=1.0)
biquad_case("deg_blk_hishelf_root", "blk", type=4, fo=500.0, K=10 ** (-30 / 20.0), S=2.0)
biquad_case("deg_bq_lp2_a0_zero", "bq", type=0, Nf=2, fo=33075.0, Q=0.5)
biquad_case("deg_bq_lp2_a0_zero_next", "bq", type=0, Nf=2, fo=33075.0, Q=0.6)
biquad_case("deg_blk_lp2_a0_zero", "blk", type=0, Nf=2, fo=33075.0, Q=0.5)


# ---- the rounding on its own

QUANT = [
    (16, [-1.8, 0.81]),
    (16, [0.3, -0.45]),
    (16, [0.49, 0.1]),
    (16, [0.25, -0.2]),
    (20, [-1.8, 0.81]),
    (20, [-1.99, 0.9901]),
    (24, [1.5e-3]),
    (32, [-1.8, 0.81]),
    (32, [2 - 2.0**-40, 0.5]),
    (16, [8.0, -3.0]),
    (16, [1e-9, -2e-9]),
]


def fmt(v):
    if isinstance(v, list):
        return ",".join("%.17g" % x for x in v)
    return "%.17g" % v


out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "digital_sections_reference.txt")
with open(out, "w") as f:
    f.write("# made by digital_sections_reference.py; grid %d points, log %g .. %g Hz\n" % (N_POINTS, F_LOW, F_HIGH))
    for n, v in QUANT:
        f.write("quant n=%d in=%s out=%s\n" % (n, fmt(v), fmt(quantize(v, n))))
    for name, kind, params, h in cases:
        f.write("case %s %s %s\n" % (name, kind, " ".join("%s=%s" % (k, fmt(v)) for k, v in params.items())))
        for z in h:
            f.write("%.12e %.12e\n" % (z.real, z.imag))
print("wrote", out, len(cases), "cases")
