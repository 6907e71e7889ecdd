#!/usr/bin/env python3
"""Draws the two window icons (32x32 RGBA PNG) into data/Resources.

icon.png: a green worm curled round a rope hook on a round earth-brown badge.
spectator_icon.png: the same badge in slate blue with an eye over a small level strip.
Standard library only; run from anywhere: python3 tools/make_icons.py
"""
import math
import os
import struct
import zlib

SIZE = 32


def png_bytes(pixels, width, height):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def put(img, x, y, colour):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        img[y][x] = colour


def disc(img, cx, cy, radius, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                img[y][x] = colour


def badge(img, fill, rim):
    disc(img, 16, 16, 15.5, rim)
    disc(img, 16, 16, 14.0, fill)


def worm_icon():
    img = blank()
    badge(img, (92, 60, 34, 255), (52, 32, 16, 255))
    # Dirt speckles.
    for x, y in ((7, 20), (9, 9), (23, 6), (26, 21), (12, 25), (20, 27), (6, 14)):
        put(img, x, y, (124, 86, 52, 255))
    # Rope: a line from the top right corner down to the worm, ending in a hook.
    for t in range(0, 14):
        put(img, 24 - t // 2, 5 + t, (200, 190, 150, 255))
    for x, y in ((25, 4), (26, 5), (24, 3), (23, 4)):
        put(img, x, y, (230, 230, 230, 255))
    # The worm: a chain of discs along a spiral, darker at the tail.
    steps = 60
    for i in range(steps):
        a = 0.19 * i
        r = 2.0 + 0.13 * i
        x = 15 + r * math.cos(a)
        y = 17 + r * math.sin(a)
        shade = 100 + (150 * i) // steps
        disc(img, x, y, 1.7, (40, shade, 50, 255))
    # Head with an eye at the outer end of the spiral.
    a = 0.19 * (steps - 1)
    r = 2.0 + 0.13 * (steps - 1)
    hx, hy = 15 + r * math.cos(a), 17 + r * math.sin(a)
    disc(img, hx, hy, 2.6, (60, 235, 70, 255))
    put(img, int(hx) + 1, int(hy) - 1, (255, 255, 255, 255))
    put(img, int(hx) + 1, int(hy), (0, 0, 0, 255))
    return img


def spectator_icon():
    img = blank()
    badge(img, (44, 58, 88, 255), (20, 28, 48, 255))
    # A level strip: dirt hills along the bottom.
    for x in range(SIZE):
        top = 22 + int(2.5 * math.sin(x / 3.0))
        for y in range(top, SIZE):
            if img[y][x][3]:
                img[y][x] = (110, 74, 40, 255) if y > top else (60, 170, 60, 255)
    # The eye: white almond, blue iris, black pupil, small highlight.
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = (x + 0.5 - 16) / 11.0, (y + 0.5 - 13) / 6.0
            if dx * dx + dy * dy <= 1.0 and abs(dy) <= 1.0 - 0.5 * dx * dx:
                img[y][x] = (240, 240, 232, 255)
    disc(img, 16, 13, 4.2, (50, 110, 200, 255))
    disc(img, 16, 13, 2.0, (0, 0, 0, 255))
    put(img, 17, 11, (255, 255, 255, 255))
    return img


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Resources")
    os.makedirs(out, exist_ok=True)
    for name, img in (("icon.png", worm_icon()), ("spectator_icon.png", spectator_icon())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(png_bytes(img, SIZE, SIZE))


if __name__ == "__main__":
    main()
