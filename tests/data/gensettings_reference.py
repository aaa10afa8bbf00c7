#!/usr/bin/python3
# Reference values for tests/model/gensettings_test.cpp and data_test.cpp,
# computed with the standard library only, from closed forms that differ from
# the program's own formulas (a·(b/a)^(i/(n−1)) for the logarithmic grid,
# cmath.exp for the powers of e^(−jw), a direct reading of the interpolation
# rules for the response fixture). Run: /usr/bin/python3 gensettings_reference.py
import cmath
import math


def log_grid(a, b, n):
    return [a * (b / a) ** (i / (n - 1)) for i in range(n)]


def lin_grid(a, b, n):
    return [a + (b - a) * i / (n - 1) for i in range(n)]


def mixed_grid(a, b, n):
    q = n // 4
    m = n - q
    g = [a * (b / a) ** (i / (n - 1)) for i in range(m)]
    s = a * (b / a) ** (m / (n - 1))
    return g + [s + (b - s) * i / (q - 1) for i in range(q)]


def show(name, grid, idx):
    print(name)
    for i in idx:
        print("  {%d, %.17g}," % (i, grid[i]))


d = log_grid(1.0, 50000.0, 500)
show("default log 1..50000, 500", d, [0, 1, 100, 250, 498, 499])
show("linear 20..20000, 333", lin_grid(20.0, 20000.0, 333), [0, 1, 166, 331, 332])
show("mixed 1..50000, 500", mixed_grid(1.0, 50000.0, 500), [0, 200, 374, 375, 376, 450, 499])
show("mixed 1..50000, 10", mixed_grid(1.0, 50000.0, 10), range(10))
print("speed of sound at 21.5 C: %.17g" % (331 * math.sqrt(1 + 21.5 / 273)))

fs = 44100
print("emulator tables, default grid, fs", fs)
nds = sum(1 for f in d if f < fs // 32)
print("  nPointsDS", nds)
for i in [0, 250, 498]:
    print("  omega[%d] = %.17g" % (i, 2 * math.pi * d[i] / fs))
for k, i in [(1, 250), (30, 250), (7, 100), (30, 498)]:
    z = cmath.exp(-1j * k * 2 * math.pi * d[i] / fs)
    print("  zPow[%d][%d] = {%.17g, %.17g}" % (k, i, z.real, z.imag))
for i in [0, 100, nds - 1]:
    print("  omegaDS[%d] = %.17g" % (i, 16 * 2 * math.pi * d[i] / fs))
for k, i in [(1, nds - 1), (30, nds - 1), (5, 100)]:
    z = cmath.exp(-1j * k * 16 * 2 * math.pi * d[i] / fs)
    print("  zPowDS[%d][%d] = {%.17g, %.17g}" % (k, i, z.real, z.imag))

# Response fixture tests/data/response_three_lines.txt (kind 0) on the linear
# grid 100, 200, ... 1000 Hz.
lines = [(150.0, -6.0, -30.0), (400.0, 0.0, 10.0), (800.0, 6.0, 60.0)]
grid = lin_grid(100.0, 1000.0, 10)
n = len(grid)
out = [None] * n
i = 0
fp = mp = pp = 0.0
for f, m, p in lines:
    p = p / 180 * math.pi
    while f > grid[i] and i < n - 1:
        if fp == 0:
            v = cmath.rect(10 ** (0.05 * m), p)
        else:
            t = (math.log(grid[i]) - math.log(fp)) / (math.log(f) - math.log(fp))
            t = min(max(t, 0.0), 1.0)
            a = 10 ** (0.05 * ((1 - t) * mp + t * m))
            ph = (1 - t) * pp + t * p if pp * p > 0 else (p if t >= 0.5 else pp)
            v = cmath.rect(a, ph)
        out[i] = v
        i += 1
    fp, mp, pp = f, m, p
for k in range(i, n):
    out[k] = out[i - 1]
print("response fixture on 100..1000 Hz, 10 points (dB, degrees)")
for k, v in enumerate(out):
    print("  {%.17g, %.17g}," % (20 * math.log10(abs(v)), math.degrees(cmath.phase(v))))
