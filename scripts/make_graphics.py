#!/usr/bin/env python3
"""Draws the program's own pictures into data/Graphics: the form texture, the window icon and
the button glyphs. Pure Python (zlib only), so it runs anywhere; rerun it after a change and
commit the results."""
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Graphics")


def png(width, height, pixel):
    """PNG bytes of an RGBA picture; pixel(x, y) returns (r, g, b, a)."""
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ico(png_bytes, size):
    """An icon file holding one PNG image."""
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png_bytes), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + png_bytes


def glyph(shape):
    """A 16 × 16 glyph: shape(x, y) says whether a pixel is inked."""
    def pixel(x, y):
        if shape(x, y):
            return (40, 70, 140, 255)
        if any(shape(x + dx, y + dy) for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))):
            return (255, 255, 255, 160)
        return (0, 0, 0, 0)
    return png(16, 16, pixel)


def write(name, data):
    path = os.path.join(ROOT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    rng = random.Random(7)
    grain = [[rng.randint(-18, 18) for _ in range(64)] for _ in range(64)]
    write("Form.png", png(64, 64, lambda x, y: (128 + grain[y][x], 128 + grain[y][x],
                                                 128 + grain[y][x], 255)))

    def icon(x, y):
        # A folder-like tab over a tally of three bars.
        if 4 <= y <= 27 and 3 <= x <= 28 and (y >= 8 or x <= 13):
            for i, height in enumerate((8, 13, 18)):
                left = 7 + 7 * i
                if left <= x <= left + 4 and 26 - height <= y <= 24:
                    return (250, 250, 250, 255)
            return (60, 110, 190, 255)
        return (0, 0, 0, 0)
    write("Tallyra.ico", ico(png(32, 32, icon), 32))

    glyphs = {
        "Start": lambda x, y: 4 <= x <= 12 and abs(y - 7.5) <= (13 - x) * 0.6,
        "Stop": lambda x, y: 3 <= x <= 12 and 3 <= y <= 12,
        "Pause": lambda x, y: 3 <= y <= 12 and (3 <= x <= 6 or 9 <= x <= 12),
        "Exit": lambda x, y: 2 <= x <= 13 and 2 <= y <= 13 and (abs(x - y) <= 1 or
                                                              abs(x + y - 15) <= 1),
        "Enable": lambda x, y: (3 <= x <= 6 and abs(y - (x + 5)) <= 1) or
                               (6 <= x <= 13 and abs(y - (17 - x)) <= 1),
    }
    for name, shape in glyphs.items():
        write(os.path.join("Images", name + ".png"), glyph(shape))

    # The hand cursors of the drawing surface: open (fingers up) and closed (fist).
    def hand(fingers_up):
        def inside(x, y):
            if 6 <= x <= 19 and 12 <= y <= 23:  # palm
                return True
            if 2 <= x <= 6 and 13 <= y <= 17 and fingers_up:  # thumb
                return True
            for i in range(4):
                left = 6 + 3 * i + (1 if i else 0)
                top = (2 + (i % 3)) if fingers_up else 9
                if left <= x <= left + 2 and top <= y <= 12:
                    return True
            return False

        def pixel(x, y):
            if inside(x, y):
                return (255, 255, 255, 255)
            if any(inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                return (0, 0, 0, 255)
            return (0, 0, 0, 0)
        return png(24, 26, pixel)
    write("HandPoint.png", hand(True))
    write("HandPointDown.png", hand(False))


if __name__ == "__main__":
    main()
