#!/usr/bin/python3
"""Golden tables of the DCX2496 and XTA crossover sections and equaliser bands.

Run with /usr/bin/python3 (Debian's python3-scipy) from this folder:
    /usr/bin/python3 dcxxta_reference.py
It writes, for dev in dcx (96 kHz) and xta (48 kHz):
  <dev>_sections.txt  xoType lowPass fc f re im          one crossover section
  <dev>_bands.txt     eqType eqSlope f0 gain Q f re im   one equaliser band (on)
  <dev>_butter.txt    xoType lowPass fc f dB             scipy.signal.butter (squared for L-R)
  dcx_but6.txt        lowPass fc f re im                 scipy.signal.butter(1, fc, fs=96000)
The stages are built here from the cookbook forms in double precision and
evaluated with scipy.signal.freqz; the tests read only the tables.
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from cookbook_forms import band_stage, first_order_stage, pass_stage  # noqa: E402

TWO_PI = 6.28318530718
PI = 3.14159265359

# name: (order, [(factor, Q), ...], first-order stage)
DCX_TYPES = [
    (0, [], False),
    (1, [], True),
    (2, [(1, 0.707)], False),
    (2, [(1.272, 0.58)], False),
    (2, [(1, 0.5)], False),
    (3, [(1, 1.0)], True),
    (4, [(1, 0.541), (1, 1.307)], False),
    (4, [(1.43, 0.52), (1.603, 0.81)], False),
    (4, [(1, 0.707), (1, 0.707)], False),
    (8, [(1, 0.51), (1, 0.601), (1, 0.9), (1, 2.563)], False),
    (8, [(1, 0.541), (1, 1.307), (1, 0.541), (1, 1.307)], False),
]
DCX_BESSEL = {
    (3, True): [(-0.00505882461858, 1.02752816807944, -0.05742698205196)],
    (3, False): [(0.00387620018633, 0.97968756728904, 0.0439551387095)],
    (7, True): [(-0.00828350963264, 1.06132067453603, -0.08318610360285),
                (-0.0101268360706, 1.04571994367997, -0.08571223267567)],
    (7, False): [(0.0055381328669, 0.95150435024576, 0.065298952407),
                 (0.0065062650029, 0.9671690182342, 0.07423388655123)],
}
XTA_TYPES = [
    (0, [], False),
    (2, [(1.272, 0.58)], False),
    (2, [(1, 0.707)], False),
    (3, [(1.38, 0.81)], True),
    (3, [(1, 1.0)], True),
    (4, [(1.43, 0.52), (1.603, 0.81)], False),
    (4, [(1, 0.541), (1, 1.307)], False),
    (4, [(1, 0.707), (1, 0.707)], False),
]
XTA_BESSEL = {
    (1, True): [(-0.01035944858754, 1.02719822960424, -0.00853188835561)],
    (1, False): [(0.01367361814443, 0.91591532746643, 0.12762342352428)],
    (3, True): [(-0.01447467326425, 1.04670905261389, -0.03696822891463)],
    (3, False): [(0.01835537003549, 0.87929428079986, 0.17603397237553)],
    (5, True): [(-0.01610430256673, 1.05586809028445, -0.02338575682323),
                (-0.01708752962878, 1.00747557227021, 0.07037600900605)],
    (5, False): [(0.02086655801825, 0.84654683335266, 0.20626103245769),
                 (0.02507447979184, 0.85002307344322, 0.2379293951946)],
}

# Each device: sample rate, types, Bessel rows, shelf w0 shift, α divisor
# per Q, and the butter cross-checks as xoType: (order, squared).
DEVICES = {
    'dcx': (96000.0, DCX_TYPES, DCX_BESSEL, True, np.sqrt(2.0),
            {2: (2, False), 4: (1, True), 5: (3, False), 6: (4, False), 8: (2, True), 9: (8, False),
             10: (4, True)}),
    'xta': (48000.0, XTA_TYPES, XTA_BESSEL, False, 2.0,
            {2: (2, False), 4: (3, False), 6: (4, False), 7: (2, True)}),
}


def freqz(b, a, f, fs):
    _, h = signal.freqz(b, a, worN=np.asarray(f), fs=fs)
    return h


def section(dev, xo_type, low_pass, fc, f):
    fs, types, bessel, _, _, _ = DEVICES[dev]
    order, stages, first = types[xo_type]
    h = np.ones(len(f), dtype=complex)
    for n, (k, q) in enumerate(stages):
        if not low_pass:
            k = 1.0 / k
        fcs = fc
        if (xo_type, low_pass) in bessel and fc > 1000:
            c0, c1, c2 = bessel[(xo_type, low_pass)][n]
            x = fc / 1000.0
            fcs = 1000.0 * (c0 * x * x + c1 * x + c2)
        w0 = TWO_PI * k * fcs / fs
        s, c = np.sin(w0), np.cos(w0)
        alpha = s / (2 * q)
        h *= freqz(*pass_stage(low_pass, c, alpha), f, fs)
    if first:
        g = 1.0 / np.tan(PI * fc / fs)
        h *= freqz(*first_order_stage(low_pass, g), f, fs)
    return h


def band(dev, eq_type, slope, f0, gain, q, f):
    fs, _, _, shift, alpha_q, _ = DEVICES[dev]
    w0 = TWO_PI * f0 / fs
    if shift and eq_type == 0:
        w0 *= np.sqrt(2.0)
    if shift and eq_type == 2:
        w0 /= np.sqrt(2.0)
    s, c = np.sin(w0), np.cos(w0)
    alpha = s / (alpha_q * q)
    A = 10 ** (gain / 40)
    S = 1.0 if slope == 1 else 0.5
    beta = np.sqrt(A) * np.sqrt((A + 1 / A) * (1 / S - 1) + 2)
    b, a = band_stage(eq_type, s, c, alpha, A, beta)
    return freqz(b, a, f, fs)


def butter_db(dev, xo_type, low_pass, fc, f):
    fs = DEVICES[dev][0]
    order, squared = DEVICES[dev][5][xo_type]
    sos = signal.butter(order, fc, btype='lowpass' if low_pass else 'highpass', fs=fs, output='sos')
    _, h = signal.sosfreqz(sos, worN=np.asarray(f), fs=fs)
    if squared:
        h = h * h
    return 20 * np.log10(np.abs(h))


CORNERS = [100.0, 700.0, 1000.0, 1500.0, 6000.0]


def grid(top):
    return sorted(set(list(np.geomspace(10.0, top, 48)) + CORNERS))


def main():
    for dev, top in (('dcx', 47000.0), ('xta', 23500.0)):
        f = grid(top)
        types = DEVICES[dev][1]
        with open(dev + '_sections.txt', 'w') as out:
            for t in range(len(types)):
                for lp in (1, 0):
                    for fc in CORNERS:
                        for fk, hk in zip(f, section(dev, t, lp == 1, fc, f)):
                            out.write('%d %d %.17g %.17g %.17g %.17g\n' % (t, lp, fc, fk, hk.real, hk.imag))
        cases = []
        for f0 in (50.0, 1000.0, 12000.0):
            for gain in (-12.0, -3.5, 0.0, 6.0, 15.0):
                for q in (0.1, 1.0, 10.0):
                    cases.append((1, 0, f0, gain, q))
                for t in (0, 2):
                    for sl in (0, 1):
                        cases.append((t, sl, f0, gain, 1.0))
        with open(dev + '_bands.txt', 'w') as out:
            for (t, sl, f0, gain, q) in cases:
                for fk, hk in zip(f, band(dev, t, sl, f0, gain, q, f)):
                    out.write('%d %d %.17g %.17g %.17g %.17g %.17g %.17g\n' % (t, sl, f0, gain, q, fk, hk.real,
                                                                               hk.imag))
        with open(dev + '_butter.txt', 'w') as out:
            for t in sorted(DEVICES[dev][5]):
                for lp in (1, 0):
                    for fc in (100.0, 500.0, 1000.0, 3000.0, 10000.0):
                        for fk, d in zip(f, butter_db(dev, t, lp == 1, fc, f)):
                            if fk >= 20:
                                out.write('%d %d %.17g %.17g %.17g\n' % (t, lp, fc, fk, d))
    f = grid(47000.0)
    with open('dcx_but6.txt', 'w') as out:
        for lp in (1, 0):
            for fc in (100.0, 1000.0, 6000.0):
                b, a = signal.butter(1, fc, btype='lowpass' if lp else 'highpass', fs=96000.0)
                for fk, hk in zip(f, freqz(b, a, f, 96000.0)):
                    out.write('%d %.17g %.17g %.17g %.17g\n' % (lp, fc, fk, hk.real, hk.imag))


if __name__ == '__main__':
    main()
