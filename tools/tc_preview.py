#!/usr/bin/env python3
"""Renders a TC's sprite sheets and font as PNG contact sheets for a quick look.

Usage: tools/tc_preview.py <TC folder> <output folder>     (Python 3 standard library only)
"""
import os
import struct
import sys
import zlib


def read_tga(path):
    data = open(path, "rb").read()
    idlen, w, h = data[0], data[12] | data[13] << 8, data[14] | data[15] << 8
    off = 18 + idlen
    cmap = data[off:off + 768]
    pal = [(cmap[i * 3 + 2], cmap[i * 3 + 1], cmap[i * 3]) for i in range(256)]
    px = data[off + 768:off + 768 + w * h]
    rows = [px[(h - 1 - y) * w:(h - y) * w] for y in range(h)]
    return w, h, rows, pal


def png(path, w, h, rgb_rows):
    raw = b"".join(b"\0" + bytes(r) for r in rgb_rows)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def sheet(tga, sw, sh, cols, scale, out, palette=None, font=False):
    w, h, rows, pal = read_tga(tga)
    pal = palette or pal
    n = h // sh
    grid_rows = (n + cols - 1) // cols
    W, H = cols * (sw + 1) * scale, grid_rows * (sh + 1) * scale
    img = [[(40, 0, 40)] * W for _ in range(H)]
    for i in range(n):
        gx, gy = (i % cols) * (sw + 1) * scale, (i // cols) * (sh + 1) * scale
        for y in range(sh):
            for x in range(sw):
                v = rows[i * sh + y][x]
                if font:
                    c = (255, 255, 255) if v == 50 else (255, 0, 0) if v else (0, 0, 0)
                else:
                    c = pal[v] if v else (0, 0, 0)
                for dy in range(scale):
                    for dx in range(scale):
                        img[gy + y * scale + dy][gx + x * scale + dx] = c
    png(out, W, H, [[v for c in r for v in c] for r in img])


def main():
    tc, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    sp = os.path.join(tc, "sprites")
    modern = open(os.path.join(sp, "modern.pal"), "rb").read()
    mpal = [tuple(modern[i * 3:i * 3 + 3]) for i in range(256)]
    sheet(os.path.join(sp, "large.tga"), 16, 16, 10, 4, os.path.join(out, "large.png"), mpal)
    sheet(os.path.join(sp, "small.tga"), 7, 7, 13, 6, os.path.join(out, "small.png"), mpal)
    sheet(os.path.join(sp, "text.tga"), 4, 4, 13, 8, os.path.join(out, "text.png"), mpal)
    sheet(os.path.join(sp, "font.tga"), 7, 8, 16, 4, os.path.join(out, "font.png"), font=True)
    pw = 16 * 20
    img = [[mpal[(y // 20) * 16 + x // 20] for x in range(pw)] for y in range(pw)]
    png(os.path.join(out, "palette.png"), pw, pw, [[v for c in r for v in c] for r in img])


if __name__ == "__main__":
    main()
