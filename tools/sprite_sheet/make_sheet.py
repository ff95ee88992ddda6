#!/usr/bin/env python3
"""Draws the small sample sprite sheet (coloured shapes) and writes its frame list.

Writes assets/BQ7/sprites/shapes.png and shapes.plist (frame-list layout 2: rectangles in pixels,
trim offsets, untrimmed sizes and one frame stored a quarter turn). Standard library only.
"""

import os
import plistlib
import struct
import sys
import zlib

WIDTH, HEIGHT = 64, 32
CLEAR = (0, 0, 0, 0)


def png_bytes(pixels, width, height):
    """An 8-bit RGBA PNG of rows of (r, g, b, a) tuples."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def fill(pixels, x, y, w, h, colour):
    for row in range(y, y + h):
        for col in range(x, x + w):
            pixels[row][col] = colour


def disc(pixels, cx, cy, radius, colour):
    for row in range(cy - radius, cy + radius):
        for col in range(cx - radius, cx + radius):
            if (col + 0.5 - cx) ** 2 + (row + 0.5 - cy) ** 2 <= radius * radius:
                pixels[row][col] = colour


def frame(x, y, w, h, offset=(0, 0), source=None, rotated=False):
    """A frame entry; the rectangle is given in the sprite's orientation even when stored turned."""
    source = source or (w, h)
    return {
        "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
        "offset": "{%d,%d}" % offset,
        "rotated": rotated,
        "sourceSize": "{%d,%d}" % source,
    }


def build():
    pixels = [[CLEAR] * WIDTH for _ in range(HEIGHT)]
    # red square, 16 x 16, untrimmed
    fill(pixels, 0, 0, 16, 16, (220, 40, 40, 255))
    # green disc cut from a 24 x 24 image: the 14 x 14 trimmed box sits 3 right and 2 up of centre
    disc(pixels, 23, 7, 7, (40, 200, 60, 255))
    # bar 8 wide and 16 high, yellow below and blue above, stored a quarter turn (16 x 8 in the image:
    # the bar's bottom runs along the stored rectangle's left end)
    fill(pixels, 32, 0, 8, 8, (240, 220, 40, 255))
    fill(pixels, 40, 0, 8, 8, (40, 80, 220, 255))
    # white panel with a grey border, for nine-slice use
    fill(pixels, 48, 0, 16, 16, (120, 120, 120, 255))
    fill(pixels, 52, 4, 8, 8, (250, 250, 250, 255))
    frames = {
        "red_square.png": frame(0, 0, 16, 16),
        "green_disc.png": frame(16, 0, 14, 14, offset=(3, 2), source=(24, 24)),
        "blue_bar.png": frame(32, 0, 8, 16, rotated=True),
        "panel.png": frame(48, 0, 16, 16),
    }
    sheet = {
        "frames": frames,
        "metadata": {"format": 2, "size": "{%d,%d}" % (WIDTH, HEIGHT), "textureFileName": "shapes.png"},
    }
    return png_bytes(pixels, WIDTH, HEIGHT), plistlib.dumps(sheet, sort_keys=True)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = os.path.normpath(os.path.join(root, sys.argv[1] if len(sys.argv) > 1 else "assets/BQ7/sprites"))
    os.makedirs(out, exist_ok=True)
    png, plist = build()
    with open(os.path.join(out, "shapes.png"), "wb") as f:
        f.write(png)
    with open(os.path.join(out, "shapes.plist"), "wb") as f:
        f.write(plist)


if __name__ == "__main__":
    main()
