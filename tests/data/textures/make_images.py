#!/usr/bin/python3
"""Writes the small test pictures of the texture and sprite tests (run from this folder)."""
import os

from PIL import Image

# 4 x 2 RGBA, straight alpha: row 0 opaque red, green, blue, white; row 1 half-transparent
# (255, 128, 0, 128), fully transparent (10, 20, 30, 0), (200, 100, 50, 255), (0, 0, 255, 64).
rgba = Image.new("RGBA", (4, 2))
rgba.putdata([(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255),
              (255, 128, 0, 128), (10, 20, 30, 0), (200, 100, 50, 255), (0, 0, 255, 64)])
rgba.save("rgba_4x2.png")
rgba.save("rgba_4x2.tiff", compression="tiff_deflate")
rgba.save("rgba_4x2.webp", lossless=True)
rgba.save("rgba_4x2_interlaced.png", interlace=1)

# Opaque pictures in each format: a uniform colour so that lossy JPEG stays close.
solid = Image.new("RGB", (8, 8), (40, 160, 220))
solid.save("opaque_8x8.png")
solid.save("opaque_8x8.jpg", quality=100, subsampling=0)
solid.save("opaque_8x8.tiff")
solid.save("opaque_8x8.webp", lossless=True)
solid.convert("CMYK").save("cmyk_8x8.jpg", quality=100)
Image.new("L", (3, 3), 77).save("gray_3x3.png")

# Palette picture with one transparent entry (tRNS): left pixel opaque, right transparent.
pal = Image.new("P", (2, 1))
pal.putpalette([255, 0, 0, 0, 0, 255] + [0] * (254 * 3))
pal.putdata([0, 1])
pal.save("palette_trns_2x1.png", transparency=1)

# 16-bit grey with alpha.
Image.new("I;16", (2, 2), 0x8080).save("gray16_2x2.png")

# 16 x 16 opaque quadrants for sprite placement, rectangles and flips (rows from the top):
# top-left red, top-right green, bottom-left blue, bottom-right yellow.
quad = Image.new("RGBA", (16, 16))
for y in range(16):
    for x in range(16):
        if y < 8:
            quad.putpixel((x, y), (255, 0, 0, 255) if x < 8 else (0, 255, 0, 255))
        else:
            quad.putpixel((x, y), (0, 0, 255, 255) if x < 8 else (255, 255, 0, 255))
quad.save("quadrants_16x16.png")
quad.save("QUADRANTS.PNG")
quad.convert("RGB").save("quadrants.JPG", quality=100, subsampling=0)
quad.save("quadrants_copy.png")
quad.save("quadrants_async_a.png")
quad.save("quadrants_async_b.png")
quad.save("quadrants_async_c.png")

# Uniform half-transparent white, for the blend-pair checks.
Image.new("RGBA", (8, 8), (255, 255, 255, 128)).save("white_half_8x8.png")

# Valid pictures one column wider than the 8192 x 8192 pixel budget, kept small: a blank
# bilevel PNG and TIFF, a lossless WebP of one colour, and a JPEG cut after its scan header
# (a JPEG decoder fills the missing rows and reports success).
over = Image.new("1", (8193, 8192), 1)
over.save("over_budget.png", optimize=True)
over.save("over_budget.tiff", compression="group4")
Image.new("RGB", (8193, 8192), (10, 20, 30)).save("over_budget.webp", lossless=True)
Image.new("L", (8193, 8192), 128).save("over_budget_full.jpg", quality=50)
with open("over_budget_full.jpg", "rb") as f:
    jpeg = f.read()
os.remove("over_budget_full.jpg")
scan = jpeg.index(b"\xff\xda")
with open("over_budget.jpg", "wb") as f:
    f.write(jpeg[: scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3])] + bytes(16))

# A valid blank bilevel TIFF of 20996 x 2306: within the pixel budget, wider than the largest
# texture of any GPU here.
Image.new("1", (20996, 2306), 1).save("wider_than_textures.tiff", compression="group4")

# huge_declared_size.tiff (65283 x 18688 declared in 184 bytes) and associated_alpha_above.tiff
# (premultiplied alpha claimed, colours stored above alpha) are fuzzer finds, kept as found.

with open("not_an_image.png", "wb") as f:
    f.write(b"this is not a picture\n")

# A sprite sheet (48 x 32) and the loose pictures its frames were cut from:
# quadrants_16x16 as is at (1, 2) and again at (20, 2) (the trimmed content of
# quadrants_padded_20x20, whose 16 x 16 picture sits 3 pixels from the left
# and the top), and strip_12x6 stored turned a quarter clockwise (6 x 12) at
# (38, 2). The rest of the sheet is transparent.
strip = Image.new("RGBA", (12, 6))
for y in range(6):
    for x in range(12):
        if y < 3:
            strip.putpixel((x, y), (255, 0, 255, 255) if x < 6 else (0, 255, 255, 255))
        else:
            strip.putpixel((x, y), (255, 255, 255, 255) if x < 6 else (255, 128, 0, 255))
strip.save("strip_12x6.png")
padded = Image.new("RGBA", (20, 20), (0, 0, 0, 0))
padded.paste(quad, (3, 3))
padded.save("quadrants_padded_20x20.png")
sheet = Image.new("RGBA", (48, 32), (0, 0, 0, 0))
sheet.paste(quad, (1, 2))
sheet.paste(quad, (20, 2))
sheet.paste(strip.transpose(Image.Transpose.ROTATE_270), (38, 2))
sheet.save("sheet_48x32.png")
