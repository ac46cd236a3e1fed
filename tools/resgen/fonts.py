"""Bitmap fonts (.fnt + one page) and the character-atlas number images."""
from PIL import Image, ImageDraw

import gfx
from gfx import Canvas, hexc
import art

# style -> (fill top, fill bottom, outline colour or None, outline px at 1x,
# shadow: False, True for the soft one or its colour)
FONT_STYLES = {
    "title_green": (hexc("E9FFB0"), hexc("46C22E"), hexc("14501A"), 2, True),
    "title_red": (hexc("FFF3A6"), hexc("FF5A2E"), hexc("6E0F12"), 2, True),
    "content": (hexc("FFFFFF"), hexc("EAF0FF"), hexc("1B2456"), 1, False),
    "btn": (hexc("FFFFFF"), hexc("F3F3F3"), hexc("1B2456", 220), 1, False),
    "bonus": (hexc("FFFFFF"), hexc("FFFFFF"), None, 0, True),
    "panel": (hexc("1B2456"), hexc("34479E"), None, 0, False),
}
SOFT_SHADOW = (0, 0, 0, 110)
# Below this size (in pixels) an outline would fill the gaps between the
# strokes of a glyph, Chinese and Japanese ones above all: a font drawn that
# small keeps its fill and takes a firmer shadow in place of the outline.
OUTLINE_MIN_PX = 20
OUTLINE_SHADOW = (0, 0, 0, 170)


def glyph_style(style, px):
    """The style as drawn at `px` pixels: no outline below OUTLINE_MIN_PX."""
    top, bot, outline, ow, shadow = FONT_STYLES[style]
    if outline is not None and px < OUTLINE_MIN_PX:
        return top, bot, None, 0, OUTLINE_SHADOW
    return top, bot, outline, ow, SOFT_SHADOW if shadow is True else shadow


GLYPH_GAP = 2


def glyph_set(extra):
    chars = set(chr(c) for c in range(32, 127))
    chars.update(extra)
    return sorted(chars, key=ord)


def _render_glyph(ch, px, style, base, scale):
    top, bot, outline, ow, shadow = glyph_style(style, px)
    ow *= scale
    path = gfx.face_for(ch)
    f = gfx.font(path, px)
    adv = int(round(f.getlength(ch)))
    sh = scale if shadow else 0
    bbox = f.getbbox(ch, anchor="ls", stroke_width=ow)
    if ch == " " or bbox[2] <= bbox[0] or bbox[3] <= bbox[1]:
        return None, 0, 0, adv
    x0, y0, x1, y1 = bbox
    w, h = x1 - x0 + sh, y1 - y0 + sh
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    origin = (-x0, -y0)
    if shadow:
        sm = Image.new("L", (w, h), 0)
        ImageDraw.Draw(sm).text((origin[0] + sh, origin[1] + sh), ch, font=f, fill=255, anchor="ls",
                                stroke_width=ow, stroke_fill=255)
        img.paste(shadow, (0, 0), sm)
    if outline is not None and ow > 0:
        om = Image.new("L", (w, h), 0)
        ImageDraw.Draw(om).text(origin, ch, font=f, fill=255, anchor="ls", stroke_width=ow, stroke_fill=255)
        layer = Image.new("RGBA", (w, h), outline)
        layer.putalpha(Image.eval(om, lambda v: v * outline[3] // 255))
        img.alpha_composite(layer)
    fm = Image.new("L", (w, h), 0)
    ImageDraw.Draw(fm).text(origin, ch, font=f, fill=255, anchor="ls")
    grad = Image.new("RGBA", (1, h))
    grad.putdata([gfx.mix(top, bot, min(1.0, max(0.0, (y + 0.5) / max(1, h)))) for y in range(h)])
    grad = grad.resize((w, h))
    grad.putalpha(fm)
    img.alpha_composite(grad)
    # offsets relative to the line top; the baseline sits at `base`
    return img, x0, base + y0, adv


def build_font(base, size_pt, style, chars, scale, page_file):
    px = size_pt * scale
    top, bot, outline, ow, shadow = glyph_style(style, px)
    ow *= scale
    lat = gfx.font(gfx.FONT_BOLD, px)
    cjk = gfx.font(gfx.FONT_CJK, px)
    asc = max(lat.getmetrics()[0], cjk.getmetrics()[0]) + ow
    desc = max(lat.getmetrics()[1], cjk.getmetrics()[1]) + ow + (scale if shadow else 0)
    line_h = asc + desc
    glyphs = []
    for ch in chars:
        img, xo, yo, adv = _render_glyph(ch, px, style, asc, scale)
        glyphs.append((ch, img, xo, yo, adv))
    # shelf-pack glyph images on one page
    items = [(g[0], g[1].size[0], g[1].size[1]) for g in glyphs if g[1] is not None]
    area = sum((w + GLYPH_GAP) * (h + GLYPH_GAP) for _c, w, h in items)
    side = 64
    while True:
        pos, H = _shelf(items, side)
        if H <= side:
            break
        side *= 2
    page_h = H
    page = Image.new("RGBA", (side, page_h), (0, 0, 0, 0))
    lines = []
    lines.append('info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
                 'padding=0,0,0,0 spacing=%d,%d' % (base, px, GLYPH_GAP, GLYPH_GAP))
    lines.append("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0"
                 % (line_h, asc, side, page_h))
    lines.append('page id=0 file="%s"' % page_file)
    lines.append("chars count=%d" % len(glyphs))
    for ch, img, xo, yo, adv in glyphs:
        if img is None:
            x = y = w = h = 0
            xo = yo = 0
        else:
            x, y = pos[ch]
            w, h = img.size
            page.paste(img, (x, y))
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (ord(ch), x, y, w, h, xo, yo, adv + (ow if outline is not None else 0)))
    return ("\n".join(lines) + "\n").encode("utf-8"), page


def _shelf(items, width):
    pos = {}
    x = y = 0
    shelf = 0
    for ch, w, h in sorted(items, key=lambda s: (-s[2], -s[1], ord(s[0]))):
        if x + w > width:
            x = 0
            y += shelf + GLYPH_GAP
            shelf = 0
        pos[ch] = (x, y)
        x += w + GLYPH_GAP
        shelf = max(shelf, h)
    return pos, y + shelf


# ---------------------------------------------------------------------------
# number atlases: 12 cells ". / 0-9", '/' drawn as a minus sign
# ---------------------------------------------------------------------------
ATLAS_STYLES = {
    "white": ([(0, hexc("FFFFFF")), (1, hexc("DDE6FF"))], hexc("1B2456"), 1.5),
    "gold": ([(0, hexc("FFF7B0")), (1, hexc("FFB820"))], hexc("5A2A00"), 1.5),
    "orange": ([(0, hexc("FFE2A0")), (1, hexc("FF7A1A"))], hexc("5A1A00"), 1.5),
    "big": ([(0, hexc("FFFBD0")), (0.5, hexc("FFD23A")), (1, hexc("FF8C1A"))], hexc("5A2300"), 3.5),
    "white_small": ([(0, hexc("FFFFFF")), (1, hexc("E8EEFF"))], hexc("3A2A00"), 1.0),
}


def build_atlas(chars, cw, ch, style):
    stops, outline, ow = ATLAS_STYLES[style]
    n = len(chars)
    k = 8 if cw * ch < 1000 else 4
    c = Canvas(cw * n, ch, k)
    for i, glyph in enumerate(chars):
        cx = i * cw + cw / 2.0
        cy = ch / 2.0
        if glyph == "/":
            m = c.rrect(cx - cw * 0.3, cy - ch * 0.07, cw * 0.6, ch * 0.15, ch * 0.06)
        elif glyph == ".":
            m = c.circle(cx, ch - ow - ch * 0.14, ch * 0.1)
        else:
            m = c.text(glyph, ch * 1.02, cx, cy + ch * 0.05, path=gfx.FONT_CONDENSED_BOLD,
                       max_w=cw - 2 * ow - 0.5)
        o = c.grow(m, ow)
        c.fill(o, outline)
        c.fill(m, c.vgrad(ow, ch - ow, stops))
        hl = c.intersect(m, c.rrect(i * cw, 0, cw, ch * 0.45, 0))
        c.fill(hl, (255, 255, 255, 60))
    return c.render(1), c.render(2)
