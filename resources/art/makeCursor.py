#!/usr/bin/env python3
"""Draws the hand cursor CURHAND.png (32 x 32, pointing hand, hot spot at the finger tip 7, 1)."""
import struct
import zlib
from pathlib import Path

ART = [
    "      ##                        ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..###                     ",
    "     #..#..###                  ",
    "     #..#..#..##                ",
    "     #..#..#..#.#               ",
    "  ## #..#..#..#..#              ",
    " #..##........#..#              ",
    " #...#...........#              ",
    "  #..#...........#              ",
    "  #..............#              ",
    "   #.............#              ",
    "   #............#               ",
    "    #...........#               ",
    "    #..........#                ",
    "     #.........#                ",
    "     #.........#                ",
    "     ###########                ",
]


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    size = 32
    rows = []
    for y in range(size):
        line = ART[y] if y < len(ART) else ""
        row = []
        for x in range(size):
            c = line[x] if x < len(line) else " "
            row += {"#": [0, 0, 0, 255], ".": [255, 255, 255, 255]}.get(c, [0, 0, 0, 0])
        rows.append(row)
    Path(__file__).with_name("CURHAND.png").write_bytes(png(size, size, rows))


if __name__ == "__main__":
    main()
