"""Reading the launcher's BMP screenshots in tests: the pixel rows and how white a rectangle of them is.

Screenshots are 1440 x 860; the layout is drawn in units of a 1280 x 720 screen, scaled to fit.
"""
import struct

WIDTH, HEIGHT = 1440, 860
SCALE = min(HEIGHT / 720, WIDTH / 1280)  # pixels per layout unit


def px(units):
    return int(round(units * SCALE))


def read_pixels(path):
    """(width, height, rows): rows top first, each a bytes object of B, G, R triples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    if offset + stride * height != len(data):
        raise ValueError("the rows do not fill the file")
    rows = [data[offset + (height - 1 - y) * stride:offset + (height - 1 - y) * stride + width * 3]
            for y in range(height)]
    return width, height, rows


def brightness(rows, x, y):
    """min(R, G, B) of one pixel: how white it is."""
    row = rows[y]
    return min(row[3 * x], row[3 * x + 1], row[3 * x + 2])


def brightest(rows, x0, y0, x1, y1):
    """How white the whitest pixel of the rectangle (pixels) is."""
    return max((brightness(rows, x, y) for y in range(y0, y1) for x in range(x0, x1)), default=0)


def white_share(rows, x0, y0, x1, y1):
    """The share of pixels in the rectangle (pixels) whose every channel is above 200."""
    white = total = 0
    for row in rows[y0:y1]:
        for x in range(x0, x1):
            total += 1
            if min(row[3 * x], row[3 * x + 1], row[3 * x + 2]) > 200:
                white += 1
    return white / total


def colour_count(rows):
    """How many colours a sample of the screenshot holds: a blank or flat one has few."""
    return len({row[i:i + 3] for row in rows[::4] for i in range(0, len(row), 12)})
