#!/usr/bin/python3
# Builds a measurement capture and what its processing must find, independently
# of the program: the order-13 sequence played at 44100 Hz through a 1 kHz
# second-order Butterworth low-pass (scipy lfilter) at half scale, after a
# latency of 1500 frames, with noise of 0.2 LSB, rounded to 16 bits.
#   measure_capture_lowpass.bin: channel 1 of the capture, int16 little-endian
#     from frame 0 (later frames are silent)
#   measure_capture_lowpass.txt: "onset j", "start s", "margin m",
#     "impulseStart i", then "f dB" for the grid points up to 5 kHz (the level
#     a loopback of gain 1 reads as 20*log10(30000), plus the filter's freqz)
import os
import numpy as np
from scipy.signal import butter, lfilter, freqz

here = os.path.dirname(os.path.abspath(__file__))
order, rate, latency, gain = 13, 44100, 1500, 0.5
L = 1 << order
M = L - 1
margin = 65536

# The generator: register r = 1, feedback parity of taps 8, 9, 11, 12.
taps = [8, 9, 11, 12]
r, bits = 1, []
for j in range(M):
    b = sum((r >> t) & 1 for t in taps) % 2
    r = 2 * r + b
    bits.append(b)
levels = np.where(np.array(bits) == 1, -30000.0, 30000.0)

bb, aa = butter(2, 1000, fs=rate)
played = np.concatenate([levels, np.zeros(2000)])
y = gain * lfilter(bb, aa, played)
rng = np.random.default_rng(35)
frames = latency + len(played)
cap = np.zeros(frames)
cap[latency:] = y
cap += rng.normal(0, 0.2, frames)
cap = np.clip(np.round(cap), -32768, 32767).astype("<i2")
cap.tofile(os.path.join(here, "measure_capture_lowpass.bin"))

full = np.zeros(200000)
full[:frames] = cap.astype(float)
# Onset: a smoothed power crossing 2 % of its maximum.
a = min(L + margin + 512, 132000)
e, env = 0.0, np.zeros(a)
for k in range(a):
    v = abs(full[513 + k])
    e = 0.9 * e + 0.1 * v * v
    env[k] = e
j = int(np.argmax(env >= 0.02 * max(env.max(), 1e-18)))
s = max(j - 100, 0)
# Impulse response by circular cross-correlation (FFT), not by the Hadamard transform.
fold = full[s:s + M] + full[s + M:s + 2 * M]
h = np.real(np.fft.ifft(np.fft.fft(fold) * np.conj(np.fft.fft(levels / 30000.0))))
h = np.concatenate([h, [0.0]])
h -= h[L // 2:L].mean()
p = int(np.argmax(np.abs(h[:min(34768, L)])))
i = max(p - 100, 0)
while abs(h[i]) < 0.05 * abs(h[p]):
    i += 1
start = max(i - 30, 0)

grid = 5 * 10 ** (4 * np.arange(1000) / 999)
_, H = freqz(bb, aa, worN=grid, fs=rate)
with open(os.path.join(here, "measure_capture_lowpass.txt"), "w") as f:
    f.write("onset %d\nstart %d\nmargin %d\nimpulseStart %d\n" % (j, s, j + 512, start))
    for fq, hv in zip(grid, H):
        if fq <= 5000:
            f.write("%.6f %.6f\n" % (fq, 20 * np.log10(30000 * gain * abs(hv))))
