#!/usr/bin/env python3
"""Draws the launcher's built-in picture: the "Tobble Skidorama" logo as a 1400 x 440 RGBA PNG.

Chunky, slanted letters in the game's orange with a dark outline and a drop shadow, speed streaks and a track
swoosh, on a transparent background so the home screen's own backdrop shows around them. Letters are stroked
paths drawn through a distance field, which gives smooth edges without any font file.

Run from the repository root: python3 tools/make_hub_picture.py assets/hub_picture.png
Standard library only; the output is the same on every run.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 1400, 440

ORANGE = (242, 92, 31)
YELLOW = (255, 214, 70)
NAVY = (28, 22, 64)
SHADOW_OFFSET = (9, 11)
SLANT = 0.22  # horizontal shift per unit of height, for a sense of speed


def arc(cx, cy, r, start, end, steps=14):
    """Points on a circle; angles in degrees, 0 to the right and 90 downwards (y grows down)."""
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def rounded_box(x0, y0, x1, y1, r):
    points = arc(x1 - r, y0 + r, r, -90, 0) + arc(x1 - r, y1 - r, r, 0, 90)
    points += arc(x0 + r, y1 - r, r, 90, 180) + arc(x0 + r, y0 + r, r, 180, 270)
    return points + [points[0]]


# Each glyph: (advance in units, list of polylines) in a box 6 units high, y downwards.
GLYPHS = {
    "T": (4.0, [[(0, 0), (4, 0)], [(2, 0), (2, 6)]]),
    "O": (4.0, [rounded_box(0, 0, 4, 6, 1.8)]),
    "B": (4.1, [[(2.5, 3), (0, 3), (0, 0), (2.6, 0)] + arc(2.6, 1.5, 1.5, -90, 90),
                [(0, 3), (0, 6), (2.6, 6)] + arc(2.6, 4.5, 1.5, 90, -90)]),
    "L": (3.5, [[(0, 0), (0, 6), (3.5, 6)]]),
    "E": (3.6, [[(3.6, 0), (0, 0), (0, 6), (3.6, 6)], [(0, 3), (2.9, 3)]]),
    "S": (4.0, [arc(2, 1.5, 1.5, -15, -270, 20) + arc(2, 4.5, 1.5, -90, 165, 20)]),
    "K": (3.9, [[(0, 0), (0, 6)], [(3.8, 0), (0, 3.5)], [(1.3, 2.3), (3.9, 6)]]),
    "I": (0.0, [[(0, 0), (0, 6)]]),
    "D": (4.0, [[(0, 0), (1.8, 0)] + arc(1.8, 2.2, 2.2, -90, 0) + arc(1.8, 3.8, 2.2, 0, 90) + [(0, 6), (0, 0)]]),
    "R": (4.0, [[(0, 6), (0, 0), (2.4, 0)] + arc(2.4, 1.6, 1.6, -90, 90) + [(0, 3.2)], [(1.9, 3.2), (4, 6)]]),
    "A": (4.2, [[(0, 6), (2.1, 0), (4.2, 6)], [(0.85, 4.0), (3.35, 4.0)]]),
    "M": (4.8, [[(0, 6), (0.15, 0), (2.4, 3.9), (4.65, 0), (4.8, 6)]]),
}
GAP = 1.75  # units between the strokes of neighbouring letters


def layout(word, left, top, scale):
    """The word's segments in pixels, each list belonging to one letter, plus the word's width."""
    letters = []
    x = 0.0
    for ch in word:
        advance, strokes = GLYPHS[ch]
        segments = []
        for line in strokes:
            pts = [(left + (x + px + (6 - py) * SLANT) * scale, top + py * scale) for px, py in line]
            segments += list(zip(pts, pts[1:]))
        letters.append(segments)
        x += advance + GAP
    return letters, (x - GAP + 6 * SLANT) * scale


def word_at_centre(word, top, scale):
    _, width = layout(word, 0, 0, scale)
    return layout(word, (WIDTH - width) / 2, top, scale)[0]


def segment_distance(px, py, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def distance_field(letters, reach):
    """Distance from each pixel to the nearest stroke, computed only near the letters (elsewhere: far)."""
    far = 1e9
    field = [far] * (WIDTH * HEIGHT)
    for segments in letters:
        xs = [p[0] for s in segments for p in s]
        ys = [p[1] for s in segments for p in s]
        x0, x1 = max(0, int(min(xs) - reach)), min(WIDTH - 1, int(max(xs) + reach) + 1)
        y0, y1 = max(0, int(min(ys) - reach)), min(HEIGHT - 1, int(max(ys) + reach) + 1)
        for y in range(y0, y1 + 1):
            row = y * WIDTH
            for x in range(x0, x1 + 1):
                d = min(segment_distance(x + 0.5, y + 0.5, a, b) for a, b in segments)
                if d < field[row + x]:
                    field[row + x] = d
    return field


def coverage(distance, radius):
    """Anti-aliased inside-ness of a pixel for a stroke of the given half width."""
    return max(0.0, min(1.0, radius + 0.5 - distance))


def over(dst, colour, alpha):
    """Source-over compositing of a straight-alpha colour onto a straight-alpha pixel."""
    if alpha <= 0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda s, d: (s * alpha + d * a * (1 - alpha)) / out_a
    return (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out_a)


def lerp(c0, c1, t):
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


def main(path):
    top_scale, bottom_scale = 27.0, 24.0
    top_y, bottom_y = 26.0, 226.0
    stroke = 0.62  # half width of a letter's stroke, in units
    outline = 7.5  # pixels of dark edge around each stroke
    letters = word_at_centre("TOBBLE", top_y, top_scale) + word_at_centre("SKIDORAMA", bottom_y, bottom_scale)
    # One field per word, because each word has its own stroke width in pixels.
    fields = [distance_field(letters[:6], stroke * top_scale + outline + 2),
              distance_field(letters[6:], stroke * bottom_scale + outline + 2)]
    half = [stroke * top_scale, stroke * bottom_scale]
    bands = [(top_y, top_y + 6 * top_scale), (bottom_y, bottom_y + 6 * bottom_scale)]

    rows = bytearray()
    sx, sy = SHADOW_OFFSET
    for y in range(HEIGHT):
        rows.append(0)
        for x in range(WIDTH):
            pixel = (0.0, 0.0, 0.0, 0.0)

            # Speed streaks trailing the top word to the left, and a track swoosh under the bottom word.
            for i, (sy0, length) in enumerate(((66, 250), (106, 330), (146, 210))):
                dy = abs(y - sy0)
                if dy < 7 and 40 < x < 40 + length:
                    fade = (x - 40) / length
                    pixel = over(pixel, ORANGE if i != 1 else YELLOW, coverage(dy, 5.5) * fade * 0.9)
            curve = 426 - 10 * math.sin(math.pi * x / WIDTH)
            dy = abs(y - curve)
            if dy < 10 and 70 < x < WIDTH - 70:
                fade = min(1.0, (x - 70) / 160, (WIDTH - 70 - x) / 160)
                pixel = over(pixel, NAVY, coverage(dy, 7.5) * fade)
                # A chequered kerb: two rows of alternating squares.
                if (x // 24 + (1 if y < curve else 0)) % 2 == 0:
                    pixel = over(pixel, (250, 246, 236), coverage(dy, 4.5) * fade)

            for w in (0, 1):
                field = fields[w]
                # Drop shadow: the outlined letters moved down and right, half transparent.
                if x >= sx and y >= sy:
                    d = field[(y - sy) * WIDTH + (x - sx)]
                    pixel = over(pixel, (10, 6, 24), 0.45 * coverage(d, half[w] + outline))
                d = field[y * WIDTH + x]
                if d > half[w] + outline + 1:
                    continue
                pixel = over(pixel, NAVY, coverage(d, half[w] + outline))
                # The fill runs from yellow at the top of the line to orange at its foot, with a soft inner glow.
                y0, y1 = bands[w]
                t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
                fill = lerp(YELLOW, ORANGE, t ** 0.8)
                glow = max(0.0, 1.0 - d / (half[w] * 0.9)) * 0.35
                fill = lerp(fill, (255, 250, 225), glow * (1 - t))
                pixel = over(pixel, fill, coverage(d, half[w]))

            r, g, b, a = pixel
            rows.extend((int(r + 0.5) & 255, int(g + 0.5) & 255, int(b + 0.5) & 255, int(a * 255 + 0.5)))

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
