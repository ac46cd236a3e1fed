"""Small vector-drawing toolkit over Pillow.

Everything is drawn on a supersampled canvas whose unit is the point (y grows
downwards, as in image space) and scaled down afterwards, which gives smooth
antialiased edges at both output resolutions from one drawing.
"""
import math
import os
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype"
FONT_BOLD = os.path.join(FONT_DIR, "dejavu/DejaVuSans-Bold.ttf")
FONT_REGULAR = os.path.join(FONT_DIR, "dejavu/DejaVuSans.ttf")
FONT_CONDENSED_BOLD = os.path.join(FONT_DIR, "dejavu/DejaVuSansCondensed-Bold.ttf")
FONT_CJK = os.path.join(FONT_DIR, "droid/DroidSansFallbackFull.ttf")

_font_cache = {}


def font(path, px):
    key = (path, int(px))
    f = _font_cache.get(key)
    if f is None:
        f = ImageFont.truetype(path, max(1, int(px)))
        _font_cache[key] = f
    return f


def is_cjk(ch):
    """Characters drawn with the CJK fallback face instead of DejaVu."""
    o = ord(ch)
    return o >= 0x2E80 and not (0xFB00 <= o <= 0xFB4F)


def face_for(ch, bold=True):
    if is_cjk(ch):
        return FONT_CJK
    return FONT_BOLD if bold else FONT_REGULAR


def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


def mix(c1, c2, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def shade(c, f):
    """f > 0 lightens towards white, f < 0 darkens towards black."""
    if f >= 0:
        return mix(c, (255, 255, 255, c[3]), f)
    return mix(c, (0, 0, 0, c[3]), -f)


def with_alpha(c, a):
    return (c[0], c[1], c[2], int(a))


def _stops_at(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            u = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
            return mix(c0, c1, u)
    return stops[-1][1]


class Canvas:
    def __init__(self, w, h, k):
        self.w, self.h, self.k = w, h, k
        self.size = (max(1, int(round(w * k))), max(1, int(round(h * k))))
        self.img = Image.new("RGBA", self.size, (0, 0, 0, 0))
        self.marks = {}

    def mark(self, name, mask):
        """Adds a mask to the named record of where something was drawn."""
        held = self.marks.get(name)
        self.marks[name] = mask.copy() if held is None else ImageChops.lighter(held, mask)

    def render_mark(self, name, px_per_pt):
        """The named record at that resolution: 255 where it covers at least a quarter of a pixel."""
        w = int(round(self.w * px_per_pt))
        h = int(round(self.h * px_per_pt))
        m = self.marks.get(name) or self.blank()
        if (w, h) != self.size:
            m = m.resize((w, h), Image.BOX)
        return m.point(lambda v: 255 if v >= 64 else 0)

    # ---- masks -------------------------------------------------------
    def blank(self):
        return Image.new("L", self.size, 0)

    def _p(self, v):
        return v * self.k

    def rrect(self, x, y, w, h, r, mask=None):
        m = mask or self.blank()
        k = self.k
        r = max(0.0, min(r, w / 2.0, h / 2.0))
        ImageDraw.Draw(m).rounded_rectangle(
            [x * k, y * k, (x + w) * k - 1, (y + h) * k - 1], radius=r * k, fill=255)
        return m

    def ellipse(self, x, y, w, h, mask=None):
        m = mask or self.blank()
        k = self.k
        ImageDraw.Draw(m).ellipse([x * k, y * k, (x + w) * k - 1, (y + h) * k - 1], fill=255)
        return m

    def circle(self, cx, cy, r, mask=None):
        return self.ellipse(cx - r, cy - r, 2 * r, 2 * r, mask)

    def poly(self, pts, mask=None):
        m = mask or self.blank()
        ImageDraw.Draw(m).polygon([(x * self.k, y * self.k) for x, y in pts], fill=255)
        return m

    def line(self, pts, width, mask=None, round_caps=True):
        m = mask or self.blank()
        d = ImageDraw.Draw(m)
        k = self.k
        pp = [(x * k, y * k) for x, y in pts]
        d.line(pp, fill=255, width=max(1, int(round(width * k))), joint="curve")
        if round_caps:
            r = width * k / 2.0
            for x, y in (pp[0], pp[-1]):
                d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def arc(self, cx, cy, r, a0, a1, width, mask=None):
        """Arc (degrees, 0 = +x, clockwise on screen) with round caps."""
        n = max(8, int(abs(a1 - a0) / 4))
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
        return self.line(pts, width, mask)

    def star_points(self, cx, cy, R, r, n=5, rot=-90.0):
        pts = []
        for i in range(2 * n):
            rad = R if i % 2 == 0 else r
            a = math.radians(rot + i * 180.0 / n)
            pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
        return pts

    def star(self, cx, cy, R, r=None, n=5, rot=-90.0, rounding=0.0):
        r = R * 0.5 if r is None else r
        m = self.poly(self.star_points(cx, cy, R, r, n, rot))
        if rounding > 0:
            m = self.soften(m, rounding)
        return m

    def text(self, s, px, cx, cy, path=None, mask=None, spacing=0.0, max_w=None):
        """Mask of a text line centred at (cx, cy) in points; shrinks to max_w."""
        m = mask or self.blank()
        k = self.k
        size = px
        for _ in range(30):
            w, _h, _parts = self._text_layout(s, size, path, spacing)
            if max_w is None or w <= max_w * k or size <= 4:
                break
            size *= 0.94
        w, h, parts = self._text_layout(s, size, path, spacing)
        d = ImageDraw.Draw(m)
        f0 = font(path or FONT_BOLD, size * k)
        asc, desc = f0.getmetrics()
        x = cx * k - w / 2.0
        y = cy * k - (asc + desc) / 2.0
        for ch, fpath, adv in parts:
            f = font(fpath, size * k)
            a2, d2 = f.getmetrics()
            d.text((x, y + (asc - a2)), ch, font=f, fill=255)
            x += adv
        return m

    def _text_layout(self, s, size, path, spacing):
        k = self.k
        parts = []
        total = 0.0
        for ch in s:
            fpath = path if (path and not is_cjk(ch)) else face_for(ch)
            f = font(fpath, size * k)
            adv = f.getlength(ch) + spacing * k
            parts.append((ch, fpath, adv))
            total += adv
        total -= spacing * k if parts else 0
        return total, size * k, parts

    # ---- mask algebra ------------------------------------------------
    @staticmethod
    def union(*ms):
        out = ms[0]
        for m in ms[1:]:
            out = ImageChops.lighter(out, m)
        return out

    @staticmethod
    def intersect(a, b):
        return ImageChops.multiply(a, b)

    @staticmethod
    def subtract(a, b):
        return ImageChops.subtract(a, b)

    def _region_filter(self, m, pad, fn):
        bb = m.getbbox()
        if bb is None:
            return m.copy()
        pad = int(pad) + 2
        box = (max(0, bb[0] - pad), max(0, bb[1] - pad),
               min(m.size[0], bb[2] + pad), min(m.size[1], bb[3] + pad))
        out = Image.new("L", m.size, 0)
        out.paste(fn(m.crop(box)), box[:2])
        return out

    def soften(self, m, r):
        """Round the corners of a mask by blurring and re-thresholding."""
        rad = r * self.k
        return self._region_filter(m, rad * 3, lambda x: x.filter(ImageFilter.GaussianBlur(rad)).point(
            lambda v: 0 if v < 96 else 255 if v > 160 else int((v - 96) * 255 / 64)))

    def grow(self, m, r):
        """Dilate a mask by about r points (soft edge)."""
        rad = r * self.k * 0.6
        return self._region_filter(m, rad * 3 + r * self.k, lambda x: x.filter(ImageFilter.GaussianBlur(rad)).point(
            lambda v: 0 if v < 4 else 255 if v > 60 else int((v - 4) * 255 / 56)))

    def shrink(self, m, r):
        rad = r * self.k * 0.6

        def fn(x):
            g = ImageChops.invert(x).filter(ImageFilter.GaussianBlur(rad)).point(
                lambda v: 0 if v < 4 else 255 if v > 60 else int((v - 4) * 255 / 56))
            return ImageChops.invert(g)
        return self._region_filter(m, 0, fn)

    def blur(self, m, r):
        rad = r * self.k
        return self._region_filter(m, rad * 3, lambda x: x.filter(ImageFilter.GaussianBlur(rad)))

    def fade(self, m, a):
        return m.point(lambda v: v * a // 255)

    # ---- paints ------------------------------------------------------
    def vgrad(self, y0, y1, stops):
        H = self.size[1]
        k = self.k
        col = []
        for py in range(H):
            t = ((py + 0.5) / k - y0) / max(1e-6, (y1 - y0))
            col.append(_stops_at(stops, min(1.0, max(0.0, t))))
        strip = Image.new("RGBA", (1, H))
        strip.putdata(col)
        return strip.resize(self.size, Image.NEAREST)

    def hgrad(self, x0, x1, stops):
        W = self.size[0]
        k = self.k
        row = []
        for px in range(W):
            t = ((px + 0.5) / k - x0) / max(1e-6, (x1 - x0))
            row.append(_stops_at(stops, min(1.0, max(0.0, t))))
        strip = Image.new("RGBA", (W, 1))
        strip.putdata(row)
        return strip.resize(self.size, Image.NEAREST)

    def rgrad(self, cx, cy, rad, stops):
        k = self.k
        d = max(2, int(round(2 * rad * k)))
        g = Image.radial_gradient("L").resize((d, d), Image.BILINEAR)
        full = Image.new("L", self.size, 255)
        full.paste(g, (int(round(cx * k - d / 2)), int(round(cy * k - d / 2))))
        # radial_gradient reaches 255 at radius 128 of 256: scale so t = 1 at rad
        chans = []
        for ci in range(4):
            lut = [_stops_at(stops, min(1.0, v / 255.0 * 1.0))[ci] for v in range(256)]
            chans.append(full.point(lut))
        return Image.merge("RGBA", chans)

    # ---- painting ----------------------------------------------------
    def paint(self, paint):
        if isinstance(paint, Image.Image):
            return paint
        return Image.new("RGBA", self.size, paint)

    def fill(self, mask, paint, opacity=1.0):
        bb = mask.getbbox()
        if bb is None:
            return
        m = mask.crop(bb)
        if isinstance(paint, Image.Image):
            layer = paint.crop(bb)
        else:
            layer = Image.new("RGBA", m.size, paint)
        a = ImageChops.multiply(layer.getchannel("A"), m)
        if opacity < 1.0:
            a = a.point(lambda v: int(v * opacity))
        layer.putalpha(a)
        self.img.alpha_composite(layer, (bb[0], bb[1]))

    def shadow(self, mask, dx=0.0, dy=1.5, blur=1.5, color=(0, 0, 0, 110)):
        k = self.k
        m = self.blur(mask, blur) if blur > 0 else mask
        shifted = Image.new("L", m.size, 0)
        shifted.paste(m, (int(round(dx * k)), int(round(dy * k))))
        m = shifted
        self.fill(m, color)

    def glow(self, mask, r, color):
        self.fill(self.blur(mask, r), color)

    def gloss(self, mask, y0, y1, strength=150):
        """Soft white highlight over the upper part of a shape."""
        g = self.vgrad(y0, y1, [(0.0, (255, 255, 255, strength)), (1.0, (255, 255, 255, 0))])
        self.fill(mask, g)

    def paste_canvas(self, other, x, y):
        self.img.alpha_composite(other.img, (int(round(x * self.k)), int(round(y * self.k))))

    def render(self, px_per_pt):
        w = int(round(self.w * px_per_pt))
        h = int(round(self.h * px_per_pt))
        if (w, h) == self.size:
            return self.img.copy()
        return self.img.resize((w, h), Image.LANCZOS)
