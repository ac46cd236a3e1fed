#!/usr/bin/python3
"""Writes the bitmap font of the label tests (run from this folder): blocks.fnt and its page blocks.png.

Each glyph is a solid block of one colour, so that a drawn text shows where
every character went."""
from PIL import Image

# id: (x, y, width, height, xoffset, yoffset, xadvance, colour)
GLYPHS = {
    32: (0, 0, 0, 0, 0, 0, 5, None),
    46: (48, 0, 2, 2, 1, 10, 4, (0, 255, 255, 255)),      # .
    65: (0, 0, 8, 10, 1, 2, 10, (255, 0, 0, 255)),        # A
    66: (10, 0, 8, 10, 0, 2, 9, (0, 255, 0, 255)),        # B
    67: (20, 0, 6, 8, 0, 4, 7, (0, 0, 255, 255)),         # C
    87: (28, 0, 14, 12, 0, 0, 10, (255, 255, 0, 255)),    # W: wider than its advance
    105: (44, 0, 2, 10, 1, 2, 4, (255, 255, 255, 255)),   # i
}

page = Image.new("RGBA", (64, 16), (0, 0, 0, 0))
for x, y, w, h, _xo, _yo, _adv, colour in GLYPHS.values():
    if colour:
        page.paste(colour, (x, y, x + w, y + h))
page.save("blocks.png")

lines = [
    'info face="blocks" size=12 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
    'padding=0,0,0,0 spacing=1,1',
    "common lineHeight=14 base=12 scaleW=64 scaleH=16 pages=1 packed=0",
    'page id=0 file="blocks.png"',
    "chars count=%d" % len(GLYPHS),
]
for cid, (x, y, w, h, xo, yo, adv, _colour) in sorted(GLYPHS.items()):
    lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                 % (cid, x, y, w, h, xo, yo, adv))
lines += ["kernings count=1", "kerning first=65 second=66 amount=-2"]
with open("blocks.fnt", "w") as out:
    out.write("\n".join(lines) + "\n")
