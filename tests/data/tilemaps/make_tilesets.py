#!/usr/bin/python3
"""Writes the tileset pictures of the tile-map tests (run from this folder; needs only the standard library)."""
import struct
import zlib


def write_png(name, width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y), rows from the top, is pixel(x, y)."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


MAGENTA = (255, 0, 255, 255)
RED, GREEN, BLUE, YELLOW = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)

# tiles_30x20.png: 8 x 8 tiles, margin 1, spacing 2, 3 columns by 2 rows on
# magenta. Tile 0 has quadrants (top-left red, top-right green, bottom-left
# blue, bottom-right yellow) to show flips; tiles 1 to 5 are cyan, white,
# orange, grey and purple.
SOLIDS = [None, (0, 255, 255, 255), (255, 255, 255, 255), (255, 128, 0, 255), (128, 128, 128, 255),
          (128, 0, 255, 255)]


def tile_pixel(x, y):
    for tile in range(6):
        left, top = 1 + (tile % 3) * 10, 1 + (tile // 3) * 10
        if left <= x < left + 8 and top <= y < top + 8:
            if tile > 0:
                return SOLIDS[tile]
            u, v = x - left, y - top
            return (RED if u < 4 else GREEN) if v < 4 else (BLUE if u < 4 else YELLOW)
    return MAGENTA


write_png("tiles_30x20.png", 30, 20, tile_pixel)

# dark_16x8.png: two 8 x 8 tiles without margin or spacing, dark green and navy.
write_png("dark_16x8.png", 16, 8, lambda x, y: (0, 128, 0, 255) if x < 8 else (0, 0, 128, 255))

# narrow_6x8.png: narrower than one 8 x 8 tile.
write_png("narrow_6x8.png", 6, 8, lambda x, y: RED)
