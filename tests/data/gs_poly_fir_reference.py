#!/usr/bin/python3
"""Reference responses of the coefficient-text sections (types 7 and 8) and
of the FIR design (type 12) of the transfer-function block, on the
1000-point logarithmic grid 10 Hz .. 40 kHz that the tests build.

Types 7 and 8 come from scipy.signal.freqs and freqz. The FIR design is done
here on its own with numpy: the ideal band on 131072 bins, the target
response applied bin by bin, numpy.fft.ifft, N taps around time zero, the
window, and the taps' spectrum summed directly.

Run with Debian's python3-scipy:  /usr/bin/python3 tests/data/gs_poly_fir_reference.py
It writes gs_poly_fir_reference.txt and the response file
gs_fir_added_response.txt beside itself; the tests read only those.

Format: one "case" line per response: its name, its kind (s, z or fir) and
its parameters as key=value; for s and z two lines "text b ..." and
"text a ..." with the coefficient texts percent-encoded (%20 blank, %0D CR,
%0A LF, %09 tab, %25 percent); for fir a line "taps n" and n tap values;
then 1000 lines "re im" of H at the grid points.
"""
import math
import os

import numpy as np
from scipy import signal

TWO_PI = 6.28318530718  # the constant the sections use for 2·pi
PI_11 = 3.14159265359   # pi to eleven decimals, as the delays use it
N_POINTS = 1000
F_LOW, F_HIGH = 10.0, 40000.0
SIZE = 131072
HALF = SIZE // 2
HERE = os.path.dirname(os.path.abspath(__file__))


def grid():
    c = math.log10(abs(F_HIGH / F_LOW) + 1e-32)
    return np.array([10.0 ** (i * c / (N_POINTS - 1)) * F_LOW for i in range(N_POINTS)])


F = grid()
W = TWO_PI * F

cases = []


def encode(text):
    return "".join({" ": "%20", "\r": "%0D", "\n": "%0A", "\t": "%09", "%": "%25"}.get(ch, ch) for ch in text)


def nums(values):
    return " ".join("%.17g" % v for v in values)


# ---- coefficient texts ----------------------------------------------------

def add_s(name, b_text, a_text, b, a, fo):
    _, h = signal.freqs(b, a, worN=W / fo)
    cases.append((name, "s", {"fo": fo}, [("text b", encode(b_text)), ("text a", encode(a_text))], h))


def add_z(name, b_text, a_text, b, a, fs, use_global=0):
    # The sections' 2·pi constant, so the phase at fs/2 matches theirs.
    _, h = signal.freqz(b, a, worN=F / fs * TWO_PI)
    cases.append((name, "z", {"fs": fs, "global": use_global},
                  [("text b", encode(b_text)), ("text a", encode(a_text))], h))


add_s("s_first_order", "1", "1 1", [1.0], [1.0, 1.0], 1.0)
b, a = signal.butter(2, 1.0, analog=True)
add_s("s_butter2_fo", nums(b), nums(a), b, a, 1000.0)
# Several lines, exponents, a leading '+'.
b, a = signal.cheby1(3, 1.0, 1.0, analog=True)
a_text = "%.17g\r\n%.17e\r\n  %.17E\r\n+%.17g\r\n" % tuple(a)
add_s("s_cheby3_lines", nums(b), a_text, b, a, 250.0)
# Junk tokens are skipped: a comma inside a number, letters, a tab inside
# a token, a lone sign; the numbers keep their order.
b, a = signal.butter(4, 1.0, btype="highpass", analog=True)
a_text = "x " + " 1,5 ".join("%.17g" % v for v in a) + " abc 1\t2 - nan inf"
b_text = "%.17g 0 0 0 0 zero" % b[0]
add_s("s_butter4_hp_junk", b_text, a_text, [b[0], 0, 0, 0, 0], a, 3000.0)

b, a = signal.butter(1, 1000.0, fs=44100.0)
add_z("z_butter1", nums(b), nums(a), b, a, 44100.0)
b, a = signal.butter(2, 5000.0, fs=48000.0)
add_z("z_butter2_lines", "%.17g\n%.17g\n%.17g" % tuple(b), "%.17g\r\n%.17g\r\n%.17g" % tuple(a), b, a, 48000.0)
b, a = signal.cheby1(3, 0.5, 2000.0, fs=96000.0)
add_z("z_cheby3", nums(b), nums(a), b, a, 96000.0)
b, a = signal.ellip(4, 1.0, 40.0, 3000.0, fs=32000.0)
add_z("z_ellip4_global", nums(b), nums(a), b[:], a, 32000.0, 1)
# 101 numbers: only the first 100 count.
b = [0.01] * 100
add_z("z_101st_number", nums(b + [5.0]), "1", b, [1.0], 44100.0)


# ---- FIR design -----------------------------------------------------------

ADDED_FILE = "gs_fir_added_response.txt"
# Frequency, level in dB, phase in degrees; below and above the grid, phases
# of one sign (a reader takes the nearer line's phase across a sign change).
ADDED_LINES = [(1.0, 0.0, -1.0), (100.0, -3.0, -20.0), (1000.0, 2.5, -75.0), (5000.0, -12.0, -150.0),
               (20000.0, -30.0, -60.0), (100000.0, -40.0, -10.0)]


def added_response():
    """The file on the grid: level (dB) and phase linear in log f between its
    lines; the grid's last point takes the value of the point before it."""
    lines = [(fr, m, p * (1.0 / 180.0) * PI_11) for fr, m, p in ADDED_LINES]
    d = np.zeros(N_POINTS, dtype=complex)
    for i, f in enumerate(F[:-1]):
        for (fp, mp, pp), (fr, m, p) in zip(lines, lines[1:]):
            if fp < f <= fr:
                t = (math.log(f) - math.log(fp)) / (math.log(fr) - math.log(fp))
                t = min(max(t, 0.0), 1.0)
                a = 10.0 ** (0.05 * ((1 - t) * mp + t * m))
                ph = (1 - t) * pp + t * p
                d[i] = a * complex(math.cos(ph), math.sin(ph))
                break
    d[-1] = d[-2]
    return d


def fir_case(name, N=513, fcHp=500.0, fcLp=1000.0, fs=48000.0, win=1, nonCausal=1, use_global=0,
             added=0, offset=0.0, minLevel=-200.0, subtract=0, delay=0.0, magPhase=0, normalize=0):
    params = dict(N=N, fcHp=fcHp, fcLp=fcLp, fs=fs, win=win, nonCausal=nonCausal, useGlobalFs=use_global,
                  added=added, offset=offset, minLevel=minLevel, subtract=subtract, delay=delay,
                  magPhase=magPhase, normalize=normalize)
    d = added_response() if added else np.ones(N_POINTS, dtype=complex)
    # The target on the grid.
    norm = 1.0
    if normalize:
        p = float(np.sum(np.abs(d) ** 2))
        if p > 0:
            norm = 1.0 / math.sqrt(p / N_POINTS)
    tau = -delay if subtract else delay
    L, floor = 10.0 ** (offset * 0.05), 10.0 ** (minLevel * 0.05)
    phi = -tau * F * 2 * PI_11
    t = norm * L * (np.cos(phi) + 1j * np.sin(phi)) * d
    t = np.where(np.abs(t) < floor, floor + 0j, t)
    if subtract:
        t = 1.0 / t
    if magPhase == 1:
        t = np.abs(t) + 0j
    elif magPhase == 2:
        t = t / np.abs(t)
    # The ideal band.
    def cut(f):
        return int(min(max(f / fs * SIZE + 0.5, 0.0), HALF))
    k_lp, k_hp = cut(fcLp), cut(fcHp)
    x = np.zeros(SIZE, dtype=complex)
    if k_hp < k_lp:
        x[k_hp:k_lp] = 1.0
    else:
        x[1:k_lp] = 1.0
        x[k_hp:HALF] = 1.0
    if k_hp == 0:
        x[0] = 1.0
    # The target bin by bin; bins above the grid take its last point but one.
    df = fs / SIZE
    i = 0
    for k in range(1, HALF):
        while F[i] < k * df and i < N_POINTS - 2:
            i += 1
        x[k] *= t[i]
    x[SIZE - HALF + 1:] = np.conj(x[1:HALF][::-1])
    x[HALF] = 0.0
    h = np.fft.ifft(x).real
    m = N // 2
    taps = np.zeros(2 * m + 1)
    taps[:m] = h[SIZE - m:]
    taps[m:] = h[:m + 1]
    taps = taps[:max(N, 2 * m + 1)]
    n = np.arange(m)
    if win == 0:
        w = np.minimum(1.0, n / m) if m else n
    else:
        a0, a1, a2, a3 = [(0.54, -0.46, 0, 0), (0.42, -0.5, 0.08, 0), (0.42323, -0.49755, 0.07922, 0),
                          (0.35875, -0.48829, 0.14128, -0.01168)][win - 1]
        b = n * TWO_PI / N
        w = a0 + a1 * np.cos(b) + a2 * np.cos(2 * b) + a3 * np.cos(3 * b)
    taps[:m] *= w
    taps[N - 1 - n] *= w
    # The response: the first N taps' spectrum, the half-length delay removed when non-causal.
    theta = W / fs
    j = np.arange(N)
    hw = 1e-9 + np.exp(-1j * np.outer(theta, j)) @ taps[:N]
    if nonCausal:
        hw = hw * (np.cos(W * m / fs) + 1j * np.sin(W * m / fs))
    cases.append((name, "fir", params, [("taps", "%d" % N)] + [("", "%.17g" % v) for v in taps[:N]], hw))


fir_case("fir_default")
fir_case("fir_lowpass", fcHp=0.0, fcLp=2000.0)
fir_case("fir_highpass", fcHp=3000.0, fcLp=24000.0)
fir_case("fir_highpass_edge_beyond", fcHp=800.0, fcLp=1e9, N=255)
fir_case("fir_bandstop", fcHp=4000.0, fcLp=1000.0)
for win in (0, 2, 3, 4):
    fir_case("fir_window%d" % win, win=win, fcHp=200.0, fcLp=5000.0, N=401)
fir_case("fir_causal", nonCausal=0, fcHp=100.0, fcLp=3000.0, N=129)
fir_case("fir_even", N=256, fcHp=300.0, fcLp=6000.0)
fir_case("fir_even_bartlett", N=64, win=0, fcHp=0.0, fcLp=4000.0)
fir_case("fir_project_rate", use_global=1, fs=96000.0, fcHp=50.0, fcLp=30000.0, N=1025)
fir_case("fir_added", added=1, normalize=1, subtract=1, delay=0.0005, offset=3.0, minLevel=-20.0,
         fcHp=0.0, fcLp=15000.0, N=1025)
fir_case("fir_added_mag_only", added=1, magPhase=1, offset=-2.0, fcHp=100.0, fcLp=12000.0, N=513)
fir_case("fir_added_phase_only", added=1, magPhase=2, delay=0.001, fcHp=100.0, fcLp=12000.0, N=513)


def fmt(v):
    return "%.17g" % v


with open(os.path.join(HERE, ADDED_FILE), "w", newline="") as f:
    for fr, m, p in ADDED_LINES:
        f.write("%g %g %g\r\n" % (fr, m, p))

out = os.path.join(HERE, "gs_poly_fir_reference.txt")
with open(out, "w") as f:
    f.write("# made by gs_poly_fir_reference.py; grid %d points, log %g .. %g Hz\n" % (N_POINTS, F_LOW, F_HIGH))
    for name, kind, params, extra, h in cases:
        f.write("case %s %s %s\n" % (name, kind, " ".join("%s=%s" % (k, fmt(v)) for k, v in params.items())))
        for key, value in extra:
            f.write(("%s %s\n" % (key, value)) if key else value + "\n")
        for z in h:
            f.write("%.12e %.12e\n" % (z.real, z.imag))
print("wrote", out, len(cases), "cases")
