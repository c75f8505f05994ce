#!/usr/bin/env python3
"""Draws the program's pictures and writes them as BMP files (standard library only):
ICOAPP_VO.bmp (application icon, 32 x 32, 16 colours) and bmpGauss.bmp, bmpHelmert.bmp,
bmpMercator.bmp (pictures of the tools window's image buttons, 120 x 64, 24 bits per pixel).

    python3 makeArt.py [output folder]      (default: the folder of this script)
"""
import math
import os
import struct
import sys

# The 16 colours of the icon's palette (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


class Canvas:
    """Pixels from the top left; a pixel is a colour value (an index or an (r, g, b) triple)."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.px = [[background] * width for _ in range(height)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill is not None:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.set(x, y, fill)
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)


def bmp24(canvas):
    row = (canvas.width * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        line = bytearray()
        for r, g, b in canvas.px[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    return header(canvas, 24, 0, data)


def bmp4(canvas):
    row = ((canvas.width + 1) // 2 + 3) & ~3
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        line = bytearray()
        for x in range(0, canvas.width, 2):
            hi = canvas.px[y][x]
            lo = canvas.px[y][x + 1] if x + 1 < canvas.width else 0
            line.append((hi << 4) | lo)
        line += b"\0" * (row - len(line))
        data += line
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    return header(canvas, 4, 16, data, palette)


def header(canvas, bits, colours, data, palette=b""):
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, bits, 0, len(data), 2835, 2835,
                       colours, colours)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + palette + bytes(data)


def icon():
    c = Canvas(32, 32, 15)
    c.rect(2, 2, 29, 29, 0, fill=7)
    for i in range(2, 30, 6):  # the coarse grid
        c.line(i, 2, i, 29, 8)
        c.line(2, i, 29, i, 8)
    c.rect(14, 8, 25, 19, 4, fill=14)  # a nested, denser sub-grid
    for i in range(14, 26, 3):
        c.line(i, 8, i, 19, 12)
        c.line(14, i - 6, 25, i - 6, 12)
    c.rect(14, 8, 25, 19, 4)
    c.line(6, 25, 20, 13, 9)  # a shift arrow
    c.line(20, 13, 16, 13, 9)
    c.line(20, 13, 20, 17, 9)
    c.rect(2, 2, 29, 29, 0)
    return c


def gauss():
    c = Canvas(120, 64, (236, 244, 252))
    c.line(6, 56, 114, 56, (40, 40, 40))
    c.line(60, 6, 60, 58, (160, 160, 160))
    pts = []
    for x in range(8, 113):
        t = (x - 60) / 16.0
        y = 56 - 46 * math.exp(-t * t / 2)
        pts.append((x, y))
        c.line(x, 56, x, y, (150, 190, 235))
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        c.line(x0, y0, x1, y1, (20, 60, 160))
    for s in (-1, 1):
        x = 60 + s * 16
        c.line(x, 54, x, 58, (200, 30, 30))
    return c


def helmert():
    c = Canvas(120, 64, (250, 246, 232))
    c.line(10, 56, 70, 56, (40, 40, 40))
    c.line(10, 56, 10, 8, (40, 40, 40))
    a = math.radians(18)
    ox, oy, k = 52, 44, 0.8
    def tr(x, y):
        return ox + k * (x * math.cos(a) - y * math.sin(a)), oy - k * (x * math.sin(a) + y * math.cos(a))
    x0, y0 = tr(0, 0)
    for ex, ey in ((70, 0), (0, 45)):
        x1, y1 = tr(ex, ey)
        c.line(x0, y0, x1, y1, (190, 30, 30))
    for px, py in ((22, 40), (40, 22), (30, 14)):
        c.disc(px, py, 2, (30, 30, 140))
        qx, qy = tr(px - 10, 56 - py)
        c.disc(qx, qy, 2, (190, 30, 30))
        c.line(px, py, qx, qy, (120, 120, 120))
    return c


def mercator():
    c = Canvas(120, 64, (226, 238, 250))
    land = (150, 200, 140)
    c.disc(34, 30, 13, land)
    c.disc(44, 40, 9, land)
    c.disc(84, 24, 11, land)
    c.disc(92, 38, 7, land)
    for lon in range(0, 121, 15):
        c.line(lon, 0, lon, 63, (90, 110, 150))
    for lat in (-75, -60, -40, -20, 0, 20, 40, 60, 75):
        y = math.log(math.tan(math.pi / 4 + math.radians(lat) / 2))
        py = 32 - y * 12.5
        c.line(0, py, 119, py, (200, 70, 60) if lat == 0 else (90, 110, 150))
    c.rect(0, 0, 119, 63, (40, 40, 40))
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        "ICOAPP_VO.bmp": bmp4(icon()),
        "bmpGauss.bmp": bmp24(gauss()),
        "bmpHelmert.bmp": bmp24(helmert()),
        "bmpMercator.bmp": bmp24(mercator()),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
