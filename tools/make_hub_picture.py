#!/usr/bin/env python3
"""Draws the launcher's built-in picture (1400 x 440 RGBA PNG): a sunset track banner with a racing stripe.

Run from the repository root: python3 tools/make_hub_picture.py assets/hub_picture.png
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 1400, 440


def pixel(x, y):
    # Sky: warm gradient from orange at the horizon to deep blue at the top.
    t = y / HEIGHT
    r = int(40 + 200 * t)
    g = int(30 + 80 * t)
    b = int(90 - 60 * t)
    a = 255
    # Rolling hills.
    hill = HEIGHT * 0.62 + 28 * math.sin(x / 97.0) + 14 * math.sin(x / 31.0 + 1.3)
    if y > hill:
        r, g, b = 34 + (x * 7 % 13), 92 + (y % 9), 48
    # The track: a curved band with a dashed centre line.
    track = HEIGHT * 0.80 + 18 * math.sin(x / 180.0)
    if abs(y - track) < 26:
        r, g, b = 70, 70, 78
        if abs(y - track) < 3 and (x // 40) % 2 == 0:
            r, g, b = 245, 230, 120
    # The racing stripe in the game's accent colour, fading at both ends.
    stripe = HEIGHT * 0.30 + (x - WIDTH / 2) * 0.12
    if abs(y - stripe) < 16:
        fade = min(1.0, x / 200.0, (WIDTH - x) / 200.0)
        r = int(r + (242 - r) * fade)
        g = int(g + (92 - g) * fade)
        b = int(b + (31 - b) * fade)
    # Soft transparent corners so the picture blends into any background.
    cx = min(x, WIDTH - 1 - x)
    cy = min(y, HEIGHT - 1 - y)
    if cx < 24 and cy < 24:
        d = math.hypot(24 - cx, 24 - cy)
        if d > 24:
            a = max(0, int(255 - (d - 24) * 64))
    return r & 255, g & 255, b & 255, a


def main(path):
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)
        for x in range(WIDTH):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/hub_picture.png")
