#!/usr/bin/env python3
"""Draws the program's own splash picture (500 x 400 PNG) and icon (32 x 32
ICO) with the standard library only: a loudspeaker cone on a dark blue
gradient and the name in a blocky 5 x 7 letter set."""
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

LETTERS = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
}


def speaker(w, h, cx, cy, r):
    """RGBA rows: background gradient with a cone of radius r at (cx, cy)."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            t = y / max(h - 1, 1)
            col = [int(20 + 30 * t), int(40 + 50 * t), int(90 + 80 * t)]
            d = math.hypot(x - cx, y - cy) / r
            if d <= 1.0:
                # Surround, cone and dust cap, shaded towards the lower right.
                shade = 0.75 + 0.25 * ((cx - x) + (cy - y)) / (2 * r)
                if d > 0.86:
                    base = (60, 60, 66)
                elif d > 0.30:
                    ring = 0.5 + 0.5 * math.cos(d * 40)
                    base = (150 + 20 * ring, 150 + 20 * ring, 160 + 20 * ring)
                else:
                    base = (210, 200, 120)
                col = [max(0, min(255, int(c * shade))) for c in base]
            row.append((col[0], col[1], col[2], 255))
        rows.append(row)
    return rows


def text(rows, s, x0, y0, scale, colour):
    for k, ch in enumerate(s):
        glyph = LETTERS[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = x0 + (k * 6 + gx) * scale + dx
                        y = y0 + gy * scale + dy
                        if 0 <= y < len(rows) and 0 <= x < len(rows[0]):
                            rows[y][x] = colour


def png(rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    w, h = len(rows[0]), len(rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(rows):
    """One 32-bit BMP image, bottom-up, with an empty AND mask."""
    w, h = len(rows[0]), len(rows)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = b"\0" * (((w + 31) // 32) * 4 * h)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22) + image


if __name__ == "__main__":
    splash = speaker(500, 400, 250, 170, 120)
    text(splash, "TREVUM", 250 - (6 * 6 * 7 - 7) // 2, 318, 7, (240, 240, 250, 255))
    (HERE / "trevum_splash.png").write_bytes(png(splash))
    (HERE / "trevum6.ico").write_bytes(ico(speaker(32, 32, 15.5, 15.5, 15)))
