#!/usr/bin/env python3
"""Draws the pictures of the message service's three boxes and writes them as BMP files
(standard library only): bmpFehler.bmp (error: a red disc with a white cross) and bmpErfolg.bmp
(success: a green disc with a white tick), 64 x 64 with 256 colours, and bmpHinweis.bmp (notice: a
yellow triangle with a black exclamation mark), 64 x 64 with 24 bits per pixel.

    python3 makeShellArt.py [output folder]      (default: the folder of this script)
"""
import math
import os
import struct
import sys

W = H = 64
BACK = (255, 255, 255)


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw(kind):
    """Pixels from the top left as (r, g, b)."""
    px = [[BACK] * W for _ in range(H)]
    cx = cy = 31.5
    for y in range(H):
        for x in range(W):
            c = BACK
            if kind in ("fehler", "erfolg"):
                r = math.hypot(x - cx, y - cy)
                base = (200, 30, 30) if kind == "fehler" else (30, 150, 50)
                edge = (120, 10, 10) if kind == "fehler" else (10, 90, 25)
                if r <= 29:
                    c = blend(base, (255, 255, 255), max(0.0, 0.35 - r / 80.0))
                    if r > 26:
                        c = edge
                if kind == "fehler":
                    d = min(seg_dist(x, y, 19, 19, 44, 44), seg_dist(x, y, 44, 19, 19, 44))
                else:
                    d = min(seg_dist(x, y, 17, 33, 27, 44), seg_dist(x, y, 27, 44, 47, 20))
                if r <= 26 and d <= 4.0:
                    c = (255, 255, 255)
            else:
                # Triangle: apex (31.5, 4), base from (3, 58) to (60, 58).
                inside = y <= 58 and abs(x - 31.5) <= (y - 4) * 28.5 / 54.0 and y >= 4
                if inside:
                    edge = y >= 55 or abs(x - 31.5) >= (y - 4) * 28.5 / 54.0 - 3
                    c = (60, 50, 0) if edge else (250, 205, 40)
                    if seg_dist(x, y, 31.5, 20, 31.5, 40) <= 3.5 or math.hypot(x - 31.5, y - 49) <= 3.5:
                        c = (0, 0, 0)
            px[y][x] = c
    return px


def write_bmp(path, px, bits):
    rows = []
    palette = []
    if bits == 8:
        index = {}
        for row in px:
            for c in row:
                if c not in index:
                    index[c] = len(palette)
                    palette.append(c)
        assert len(palette) <= 256
        palette += [(0, 0, 0)] * (256 - len(palette))
        stride = (W + 3) & ~3
        for row in reversed(px):
            data = bytes(index[c] for c in row)
            rows.append(data + b"\0" * (stride - W))
    else:
        stride = (W * 3 + 3) & ~3
        for row in reversed(px):
            data = b"".join(bytes((c[2], c[1], c[0])) for c in row)
            rows.append(data + b"\0" * (stride - W * 3))
    pixels = b"".join(rows)
    pal = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, 0, len(pixels), 2835, 2835,
                       256 if bits == 8 else 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + pixels)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(out, "bmpFehler.bmp"), draw("fehler"), 8)
    write_bmp(os.path.join(out, "bmpErfolg.bmp"), draw("erfolg"), 8)
    write_bmp(os.path.join(out, "bmpHinweis.bmp"), draw("hinweis"), 24)


if __name__ == "__main__":
    main()
