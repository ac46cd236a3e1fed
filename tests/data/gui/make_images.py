#!/usr/bin/python3
"""Writes the pictures of the UI-file tests (run from this folder); standard library only."""
import struct
import zlib


def png(path, width, height, pixel):
    """An RGBA PNG file; pixel(x, y) gives (r, g, b, a), rows from the top."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The sprite sheet of sheet.plist: four 16 x 16 frames side by side, each one colour:
# red.png, green.png, blue.png and yellow.png.
COLOURS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)]
png("sheet.png", 64, 16, lambda x, y: COLOURS[x // 16])

# Images beside the UI files: an 8 x 8 square and a 24 x 12 bar, one colour each.
png("images/square.png", 8, 8, lambda x, y: (40, 160, 220, 255))
png("images/bar.png", 24, 12, lambda x, y: (220, 120, 40, 255))


# A character map of the twelve characters "./0123456789" in 8 x 12 cells, each a block
# of its own grey level inside a transparent border.
def digit(x, y):
    i = x // 8
    inside = 1 <= x % 8 <= 6 and 1 <= y <= 10
    return (20 * i + 30, 20 * i + 30, 20 * i + 30, 255) if inside else (0, 0, 0, 0)


png("images/digits.png", 96, 12, digit)
