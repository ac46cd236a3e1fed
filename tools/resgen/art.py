"""The game's pictures, drawn as vector shapes on a supersampled canvas.

Each drawer takes a Canvas (points, y down) and the parameters from the
inventory.  Random details come from random.Random seeded per picture.
"""
import math
import random

from PIL import Image, ImageChops

import gfx
from gfx import Canvas, hexc, shade, with_alpha, mix

PALETTE = {
    "yellow": hexc("FFC42E"), "red": hexc("F4475A"), "green": hexc("4FC64A"),
    "blue": hexc("3A96F0"), "pink": hexc("E862D0"), "orange": hexc("FF9431"),
    "purple": hexc("9257E4"), "grey": hexc("8A98B8"), "teal": hexc("22BDC4"),
    "gold": hexc("FFB629"), "cyan": hexc("7FDCFF"),
}
INK = hexc("1B2456")          # outlines and dark text
PANEL_RIM = hexc("2C3C92")
WHITE = (255, 255, 255, 255)

DRAWERS = {}


def drawer(fn):
    DRAWERS[fn.__name__] = fn
    return fn


def rng(*key):
    return random.Random("|".join(str(k) for k in key))


# ---------------------------------------------------------------------------
# building blocks
# ---------------------------------------------------------------------------

def glossy_body(c, mask, col, y0, y1, pressed=False, rim=1.6, gloss=True, rim_col=None):
    """A coloured shape with a dark rim, a vertical gradient and a highlight."""
    base = shade(col, -0.18) if pressed else col
    c.fill(mask, rim_col or shade(base, -0.45))
    inner = c.shrink(mask, rim)
    top = shade(base, 0.32 if not pressed else 0.12)
    bot = shade(base, -0.12)
    c.fill(inner, c.vgrad(y0, y1, [(0.0, top), (0.55, base), (1.0, bot)]))
    if gloss:
        g = c.intersect(inner, c.ellipse(c.w * -0.2, y0 - (y1 - y0) * 0.55,
                                          c.w * 1.4, (y1 - y0) * 1.05))
        c.gloss(g, y0, y0 + (y1 - y0) * 0.5, 150 if not pressed else 90)
    return inner


def icon_mask(c, name, cx, cy, s):
    """White pictogram masks, about s points across, centred on (cx, cy)."""
    h = s / 2.0
    if name == "play":
        return c.soften(c.poly([(cx - h * 0.62, cy - h * 0.8), (cx + h * 0.85, cy),
                                (cx - h * 0.62, cy + h * 0.8)]), s * 0.04)
    if name == "resume":
        tri = c.poly([(cx - h * 0.25, cy - h * 0.75), (cx + h * 0.9, cy), (cx - h * 0.25, cy + h * 0.75)])
        bar = c.rrect(cx - h * 0.85, cy - h * 0.75, h * 0.38, h * 1.5, h * 0.1)
        return c.soften(c.union(tri, bar), s * 0.03)
    if name == "pause":
        return c.union(c.rrect(cx - h * 0.7, cy - h * 0.75, h * 0.5, h * 1.5, h * 0.15),
                       c.rrect(cx + h * 0.2, cy - h * 0.75, h * 0.5, h * 1.5, h * 0.15))
    if name == "close":
        return c.union(c.line([(cx - h * 0.6, cy - h * 0.6), (cx + h * 0.6, cy + h * 0.6)], s * 0.22),
                       c.line([(cx + h * 0.6, cy - h * 0.6), (cx - h * 0.6, cy + h * 0.6)], s * 0.22))
    if name == "list":
        m = c.blank()
        for i in (-1, 0, 1):
            y = cy + i * h * 0.6
            c.circle(cx - h * 0.62, y, s * 0.09, m)
            c.line([(cx - h * 0.3, y), (cx + h * 0.75, y)], s * 0.16, m)
        return m
    if name == "coin":
        ring = c.subtract(c.circle(cx, cy, h * 0.95), c.circle(cx, cy, h * 0.72))
        return c.union(ring, c.text("$", s * 0.95, cx, cy + s * 0.02))
    if name == "crown":
        pts = [(cx - h * 0.9, cy + h * 0.55), (cx - h * 0.95, cy - h * 0.45), (cx - h * 0.45, cy),
               (cx, cy - h * 0.75), (cx + h * 0.45, cy), (cx + h * 0.95, cy - h * 0.45),
               (cx + h * 0.9, cy + h * 0.55)]
        m = c.soften(c.poly(pts), s * 0.03)
        c.rrect(cx - h * 0.9, cy + h * 0.62, h * 1.8, h * 0.28, h * 0.1, m)
        for x, y in ((cx - h * 0.95, cy - h * 0.5), (cx, cy - h * 0.8), (cx + h * 0.95, cy - h * 0.5)):
            c.circle(x, y, s * 0.08, m)
        return m
    if name == "gear":
        m = c.circle(cx, cy, h * 0.68)
        for i in range(8):
            a = math.radians(i * 45)
            ca, sa = math.cos(a), math.sin(a)
            w2 = h * 0.2
            pts = []
            for px, py in ((-w2, 0), (w2, 0), (w2 * 0.8, h * 0.95), (-w2 * 0.8, h * 0.95)):
                pts.append((cx + px * ca - py * sa, cy + px * sa + py * ca))
            c.poly(pts, m)
        m = c.soften(m, s * 0.02)
        return c.subtract(m, c.circle(cx, cy, h * 0.3))
    if name == "star":
        return c.star(cx, cy + h * 0.05, h * 0.98, h * 0.46, rounding=s * 0.03)
    if name == "help":
        return c.text("?", s * 1.15, cx, cy + s * 0.04)
    if name == "sound":
        body = c.poly([(cx - h * 0.9, cy - h * 0.3), (cx - h * 0.45, cy - h * 0.3), (cx + h * 0.05, cy - h * 0.8),
                       (cx + h * 0.05, cy + h * 0.8), (cx - h * 0.45, cy + h * 0.3), (cx - h * 0.9, cy + h * 0.3)])
        body = c.soften(body, s * 0.02)
        c.arc(cx + h * 0.05, cy, h * 0.45, -45, 45, s * 0.1, body)
        c.arc(cx + h * 0.05, cy, h * 0.82, -48, 48, s * 0.1, body)
        return body
    if name == "music":
        m = c.blank()
        c.ellipse(cx - h * 0.85, cy + h * 0.3, h * 0.62, h * 0.48, m)
        c.ellipse(cx + h * 0.2, cy + h * 0.12, h * 0.62, h * 0.48, m)
        c.rrect(cx - h * 0.36, cy - h * 0.72, h * 0.16, h * 1.3, 0, m)
        c.rrect(cx + h * 0.68, cy - h * 0.9, h * 0.16, h * 1.3, 0, m)
        c.poly([(cx - h * 0.36, cy - h * 0.72), (cx + h * 0.84, cy - h * 0.9),
                (cx + h * 0.84, cy - h * 0.55), (cx - h * 0.36, cy - h * 0.37)], m)
        return c.soften(m, s * 0.015)
    if name == "home":
        roof = c.poly([(cx - h * 0.95, cy - h * 0.05), (cx, cy - h * 0.9), (cx + h * 0.95, cy - h * 0.05)])
        roof = c.soften(roof, s * 0.03)
        body = c.rrect(cx - h * 0.62, cy - h * 0.2, h * 1.24, h * 1.0, h * 0.1)
        door = c.rrect(cx - h * 0.2, cy + h * 0.25, h * 0.4, h * 0.6, h * 0.08)
        return c.subtract(c.union(roof, body), door)
    if name == "next":
        a = c.poly([(cx - h * 0.85, cy - h * 0.65), (cx + h * 0.05, cy), (cx - h * 0.85, cy + h * 0.65)])
        b = c.poly([(cx - h * 0.05, cy - h * 0.65), (cx + h * 0.85, cy), (cx - h * 0.05, cy + h * 0.65)])
        return c.soften(c.union(a, b), s * 0.03)
    if name == "skip":
        tri = c.poly([(cx - h * 0.75, cy - h * 0.7), (cx + h * 0.4, cy), (cx - h * 0.75, cy + h * 0.7)])
        bar = c.rrect(cx + h * 0.45, cy - h * 0.7, h * 0.32, h * 1.4, h * 0.08)
        return c.soften(c.union(tri, bar), s * 0.025)
    if name == "replay":
        m = c.arc(cx, cy, h * 0.62, -60, 215, s * 0.17)
        a0 = math.radians(-60)
        tx, ty = cx + h * 0.62 * math.cos(a0), cy + h * 0.62 * math.sin(a0)
        c.poly([(tx - h * 0.42, ty - h * 0.28), (tx + h * 0.22, ty - h * 0.45), (tx + h * 0.12, ty + h * 0.3)], m)
        return m
    if name == "newgame":
        # a fresh board: a plus, nothing like the replay's circular arrow
        m = c.rrect(cx - h * 0.8, cy - h * 0.2, h * 1.6, h * 0.4, h * 0.12)
        c.rrect(cx - h * 0.2, cy - h * 0.8, h * 0.4, h * 1.6, h * 0.12, m)
        return m
    if name == "undo":
        m = c.arc(cx + h * 0.1, cy + h * 0.1, h * 0.55, -90, 150, s * 0.17)
        c.poly([(cx - h * 0.1, cy - h * 0.85), (cx - h * 0.7, cy - h * 0.45), (cx - h * 0.1, cy - h * 0.05)], m)
        return c.soften(m, s * 0.015)
    if name == "mail":
        body = c.rrect(cx - h * 0.9, cy - h * 0.6, h * 1.8, h * 1.2, h * 0.15)
        flap = c.line([(cx - h * 0.75, cy - h * 0.45), (cx, cy + h * 0.1), (cx + h * 0.75, cy - h * 0.45)], s * 0.08)
        return c.subtract(body, flap)
    raise KeyError(name)


def draw_icon(c, name, cx, cy, s, col, shadow_col=None):
    m = icon_mask(c, name, cx, cy, s)
    c.shadow(m, 0, s * 0.05, s * 0.04, shadow_col or with_alpha(shade(col, -0.6), 150))
    c.fill(m, WHITE)
    return m


def coin_art(c, cx, cy, r):
    m = c.circle(cx, cy, r)
    c.fill(m, hexc("B86B00"))
    face = c.circle(cx, cy, r * 0.86)
    c.fill(face, c.vgrad(cy - r, cy + r, [(0, hexc("FFF08A")), (0.5, hexc("FFC928")), (1, hexc("E59A0C"))]))
    inner = c.subtract(c.circle(cx, cy, r * 0.68), c.circle(cx, cy, r * 0.56))
    c.fill(inner, hexc("D98A06", 200))
    st = c.star(cx, cy + r * 0.02, r * 0.45, r * 0.2)
    c.fill(st, hexc("FFF6C2"))
    hl = c.intersect(face, c.ellipse(cx - r * 0.9, cy - r * 1.1, r * 1.4, r * 1.0))
    c.fill(hl, (255, 255, 255, 90))


def star_shape(c, cx, cy, R, col, outline=INK, inner_ratio=0.5, rot=-90.0, gloss=True):
    m = c.star(cx, cy, R, R * inner_ratio, rot=rot, rounding=R * 0.08)
    c.shadow(m, 0, R * 0.08, R * 0.08, (0, 0, 0, 90))
    if outline is not None:
        c.fill(c.grow(m, R * 0.1), outline)
    c.fill(m, c.vgrad(cy - R, cy + R, [(0, shade(col, 0.45)), (0.55, col), (1, shade(col, -0.2))]))
    if gloss:
        g = c.intersect(m, c.ellipse(cx - R * 1.3, cy - R * 1.6, R * 2.3, R * 1.65))
        c.fill(g, (255, 255, 255, 95))
    return m


def outlined_text(c, text, px, cx, cy, fill_stops, outline_col, outline_w, max_w=None, path=None,
                  shadow=True):
    m = c.text(text, px, cx, cy, path=path, max_w=max_w)
    o = c.grow(m, outline_w)
    if shadow:
        c.shadow(o, 0, outline_w * 0.8, outline_w * 0.6, (0, 0, 0, 110))
    c.fill(o, outline_col)
    bb = m.getbbox() or (0, 0, 1, 1)
    y0, y1 = bb[1] / c.k, bb[3] / c.k
    c.fill(m, c.vgrad(y0, y1, fill_stops))
    g = c.intersect(m, c.rrect(0, 0, c.w, (y0 + y1) / 2.0, 0))
    c.fill(g, (255, 255, 255, 70))
    return m


def mini_tile(c, x, y, s, col, lit=False):
    """A board tile at (x, y) of size s points (used by help pictures)."""
    m = c.rrect(x + s * 0.04, y + s * 0.04, s * 0.92, s * 0.92, s * 0.24)
    body = shade(col, 0.12) if lit else col
    c.fill(m, shade(body, -0.4))
    inner = c.rrect(x + s * 0.09, y + s * 0.09, s * 0.82, s * 0.82, s * 0.2)
    c.fill(inner, c.vgrad(y, y + s, [(0, shade(body, 0.38)), (0.6, body), (1, shade(body, -0.15))]))
    st = c.star(x + s / 2, y + s * 0.52, s * 0.3, s * 0.145, rounding=s * 0.02)
    c.fill(st, WHITE if lit else shade(body, 0.55))
    if lit:
        ring = c.subtract(c.grow(m, s * 0.06), c.shrink(m, s * 0.04))
        c.fill(ring, (255, 255, 255, 235))


# ---------------------------------------------------------------------------
# play pieces
# ---------------------------------------------------------------------------

@drawer
def tile(c, colour, lit):
    col = PALETTE[colour]
    if lit:
        col = shade(col, 0.12)
    outer = c.rrect(1, 1, 30, 30, 7.5)
    c.shadow(outer, 0, 0.8, 0.6, (0, 0, 0, 90))
    c.fill(outer, shade(col, -0.42))
    inner = c.rrect(2.3, 2.0, 27.4, 27.0, 6.4)
    c.fill(inner, c.vgrad(2, 29, [(0, shade(col, 0.4)), (0.55, col), (1, shade(col, -0.14))]))
    # bottom bevel
    bev = c.subtract(inner, c.rrect(2.3, 1.0, 27.4, 26.2, 6.4))
    c.fill(bev, with_alpha(shade(col, -0.3), 150))
    emb = c.star(16, 16.3, 10.2, 4.9, rounding=0.7)
    c.fill(emb, with_alpha(shade(col, -0.35), 170)) if not lit else None
    emb2 = c.star(16, 15.6, 10.2, 4.9, rounding=0.7)
    c.fill(emb2, WHITE if lit else shade(col, 0.6))
    g = c.intersect(inner, c.ellipse(-4, -12, 40, 25))
    c.fill(g, (255, 255, 255, 80))
    if lit:
        ring = c.subtract(c.rrect(0.2, 0.2, 31.6, 31.6, 8.2), c.rrect(1.9, 1.9, 28.2, 28.2, 6.6))
        c.fill(ring, (255, 255, 255, 240))
        c.glow(c.intersect(emb2, emb2), 1.2, (255, 255, 255, 120))


@drawer
def small_star(c, colour):
    star_shape(c, 10, 10.6, 9.2, PALETTE[colour], outline=WHITE)


@drawer
def burst_strip(c, colour, cell_w=32, cell_h=32):
    col = PALETTE[colour]
    r = rng("burst", colour)
    shards = [(r.uniform(0, 360), r.uniform(0.7, 1.2), r.uniform(-40, 40)) for _ in range(7)]
    for i in range(4):
        ox = i * cell_w
        cx, cy = ox + 16, 16
        if i == 0:
            m = c.circle(cx, cy, 13.5)
            c.fill(c.blur(m, 1.5), with_alpha(shade(col, 0.5), 200))
            st = c.star(cx, cy, 13, 6.2, rounding=0.8)
            c.fill(c.grow(st, 1.0), WHITE)
            c.fill(st, c.vgrad(3, 29, [(0, shade(col, 0.5)), (1, col)]))
            continue
        t = i / 3.0
        fade = 1.0 - 0.75 * t
        ring = c.subtract(c.circle(cx, cy, 7 + 8 * t), c.circle(cx, cy, 5.5 + 9 * t))
        c.fill(ring, with_alpha(shade(col, 0.6), int(220 * fade)))
        for a, sp, spin in shards:
            d = (4 + 9.5 * t) * sp
            px = cx + d * math.cos(math.radians(a))
            py = cy + d * math.sin(math.radians(a))
            size = 4.2 * (1.0 - 0.55 * t)
            shard = c.star(px, py, size, size * 0.45, rot=-90 + spin + 90 * t)
            c.fill(shard, with_alpha(shade(col, 0.25), int(255 * fade)))
        if i < 3:
            sp = c.star(cx, cy, 5 - i, 1.2, n=4, rot=45 * i)
            c.fill(sp, (255, 255, 255, int(230 * fade)))


@drawer
def coin_strip(c, cell_w=24, cell_h=24):
    for i in range(12):
        cx, cy = i * cell_w + 12, 12
        th = math.radians(i * 30)
        w = max(0.12, abs(math.cos(th)))
        rx, ry = 10.5 * w, 10.5
        edge = c.ellipse(cx - rx - 1.2 * (1 - w), cy - ry, 2 * rx + 2.4 * (1 - w), 2 * ry)
        c.fill(edge, hexc("B86B00"))
        face = c.ellipse(cx - rx * 0.88, cy - ry * 0.88, 2 * rx * 0.88, 2 * ry * 0.88)
        c.fill(face, c.vgrad(cy - ry, cy + ry, [(0, hexc("FFF08A")), (0.5, hexc("FFC928")), (1, hexc("E59A0C"))]))
        if w > 0.45:
            st = c.poly([(cx + (px - cx) * w, py) for px, py in c.star_points(cx, cy, 5.2, 2.3)])
            c.fill(st, hexc("FFF6C2"))
        hl = c.intersect(face, c.ellipse(cx - rx, cy - ry * 1.2, rx * 1.5, ry * 1.1))
        c.fill(hl, (255, 255, 255, 90))
        if i % 3 == 0:
            sp = c.star(cx + 6, cy - 7, 3.2, 0.8, n=4)
            c.fill(sp, (255, 255, 255, 230))


# ---------------------------------------------------------------------------
# backgrounds and boards
# ---------------------------------------------------------------------------

def _bokeh(c, seed, count, area, colours, rmin, rmax, alpha):
    r = rng(seed)
    for _ in range(count):
        x = r.uniform(area[0], area[2])
        y = r.uniform(area[1], area[3])
        rad = r.uniform(rmin, rmax)
        col = colours[r.randrange(len(colours))]
        m = c.circle(x, y, rad)
        c.fill(c.blur(m, rad * 0.25), with_alpha(col, int(alpha * r.uniform(0.4, 1.0))))


def _sparkles(c, seed, count, area, size=(0.6, 1.6)):
    r = rng(seed)
    for _ in range(count):
        x = r.uniform(area[0], area[2])
        y = r.uniform(area[1], area[3])
        s = r.uniform(*size)
        if r.random() < 0.25:
            m = c.star(x, y, s * 2.6, s * 0.5, n=4)
        else:
            m = c.circle(x, y, s * 0.6)
        c.fill(m, (255, 255, 255, int(r.uniform(90, 230))))


@drawer
def background(c, variant):
    W, H = c.w, c.h
    full = c.rrect(0, 0, W, H, 0)
    if variant == "play":
        c.fill(full, c.vgrad(0, H, [(0, hexc("141C48")), (0.35, hexc("23307A")),
                                    (0.75, hexc("3B2C7E")), (1, hexc("4A2A72"))]))
        _bokeh(c, "play-bokeh", 26, (0, 0, W, H), [hexc("6F7CFF"), hexc("C77DFF"), hexc("52D6FF")], 8, 38, 70)
        _sparkles(c, "play-stars", 70, (0, 0, W, H * 0.55))
        # soft floor glow behind the board (board: the bottom 370 points)
        glow = c.rrect(-20, H - 360, W + 40, 380, 60)
        c.fill(c.blur(glow, 25), (120, 140, 255, 45))
        # gentle hills at the very bottom
        hills = c.blank()
        rr = rng("play-hills")
        for i in range(6):
            x = i * 70 - 20 + rr.uniform(-10, 10)
            c.ellipse(x - 60, H - 48 + rr.uniform(-6, 6), 170, 120, hills)
        c.fill(hills, c.vgrad(H - 60, H, [(0, hexc("3A2F8A", 200)), (1, hexc("1E1850", 230))]))
    else:
        c.fill(full, c.vgrad(0, H, [(0, hexc("2B5BD9")), (0.45, hexc("4FA3F2")),
                                    (0.8, hexc("7FD2F7")), (1, hexc("A8ECFF"))]))
        # sunburst behind the logo. The logo keeps to the band between the
        # best score (the top 28 points) and the settings fan, whose buttons
        # reach 113 points from the top on a 480-point screen, and clears
        # the rate button at the right (x from 275, 38 to 78 from the top).
        cx, cy = W / 2 - 4, 66
        rays = c.blank()
        for i in range(18):
            a0 = math.radians(i * 20)
            a1 = math.radians(i * 20 + 10)
            L = 700
            c.poly([(cx, cy), (cx + L * math.cos(a0), cy + L * math.sin(a0)),
                    (cx + L * math.cos(a1), cy + L * math.sin(a1))], rays)
        fadeimg = c.rgrad(cx, cy, 330, [(0, (255, 255, 255, 70)), (1, (255, 255, 255, 0))])
        c.fill(rays, fadeimg)
        _bokeh(c, "menu-bokeh", 22, (0, 0, W, H), [hexc("FFFFFF"), hexc("BDF0FF")], 8, 30, 60)
        # floating pieces
        r = rng("menu-pieces")
        for i in range(9):
            col = PALETTE[("yellow", "red", "green", "blue", "pink")[i % 5]]
            x = r.uniform(15, W - 15)
            y = r.uniform(200, H - 40)
            R = r.uniform(8, 15)
            star_shape(c, x, y, R, col, outline=WHITE, rot=-90 + r.uniform(-30, 30))
        # waves at the bottom
        for j, (off, colw) in enumerate(((80, hexc("5CC8F0", 150)), (50, hexc("3FA9E6", 190)),
                                         (22, hexc("2A86D4", 230)))):
            pts = [(0, H)]
            for xi in range(0, 33):
                x = xi * 10
                pts.append((x, H - off - 7 * math.sin(xi * 0.55 + j * 1.3)))
            pts.append((W, H))
            c.fill(c.poly(pts), colw)
        # logo; its ink is marked for the check that the fan clears it
        title = "TESSERA"
        letters = ("yellow", "red", "green", "blue", "pink", "orange", "purple")
        lw = 32
        x0 = cx - lw * (len(title) - 1) / 2
        for i, ch in enumerate(title):
            x = x0 + i * lw
            y = cy - 14 + 4 * math.sin(i * 1.1)
            col = PALETTE[letters[i]]
            m = outlined_text(c, ch, 40, x, y, [(0, shade(col, 0.55)), (0.6, col), (1, shade(col, -0.2))],
                              WHITE, 3.0)
            c.mark("title", c.grow(m, 3.0))
        sub = c.text("STARS", 20, cx, cy + 24, spacing=4)
        ink = c.grow(sub, 2.2)
        c.fill(ink, INK)
        c.fill(sub, hexc("FFE45C"))
        c.mark("title", ink)


@drawer
def help_board(c):
    W, H = c.w, c.h
    outer = c.rrect(4, 4, W - 8, H - 8, 22)
    c.shadow(outer, 0, 3, 4, (0, 0, 0, 120))
    c.fill(outer, PANEL_RIM)
    inner = c.rrect(9, 9, W - 18, H - 18, 18)
    c.fill(inner, c.vgrad(0, H, [(0, hexc("FFFFFF")), (1, hexc("DCE6FF"))]))
    _sparkles_dark(c, "help-board", 30, (20, 60, W - 20, H - 40))


def _sparkles_dark(c, seed, count, area):
    r = rng(seed)
    for _ in range(count):
        x = r.uniform(area[0], area[2])
        y = r.uniform(area[1], area[3])
        s = r.uniform(1.5, 3.5)
        c.fill(c.star(x, y, s, s * 0.45), with_alpha(hexc("9FB4F0"), 90))


def _mini_board(c, x0, y0, cols, rows, s, grid, lit=()):
    for (cc, rr), col in grid.items():
        mini_tile(c, x0 + cc * s, y0 + rr * s, s, PALETTE[col], lit=(cc, rr) in lit)


def _pointer(c, x, y, s=1.0):
    pts = [(0, 0), (0, 24), (6, 18), (10, 28), (14, 26), (10, 16), (18, 16)]
    m = c.soften(c.poly([(x + px * s, y + py * s) for px, py in pts]), 0.6 * s)
    c.shadow(m, 1, 2, 1.5, (0, 0, 0, 100))
    c.fill(c.grow(m, 1.2), INK)
    c.fill(m, WHITE)


@drawer
def help_page(c, page):
    W = c.w
    names = ("yellow", "red", "green", "blue", "pink")
    r = rng("help", page)
    s = 22
    cols, rows = 7, 5
    # right of the contact button, which stands over the top left corner
    x0 = W - cols * s - 42
    cx0 = x0 + cols * s / 2
    y0 = 22
    grid = {(cc, rr): names[r.randrange(5)] for cc in range(cols) for rr in range(rows)}
    group = [(2, 2), (3, 2), (3, 3), (2, 3), (4, 3)]
    for g in group:
        grid[g] = "red"
    if page in (1, 2, 3):
        frame = c.rrect(x0 - 6, y0 - 6, cols * s + 12, rows * s + 12, 10)
        c.fill(frame, hexc("1E2A6B", 235))
    if page == 1:
        _mini_board(c, x0, y0, cols, rows, s, grid, lit=group)
        _pointer(c, x0 + 3.5 * s, y0 + 3.4 * s)
    elif page == 2:
        for g in group:
            del grid[g]
        _mini_board(c, x0, y0, cols, rows, s, grid)
        for i, (gc, gr) in enumerate(group):
            cx, cy = x0 + gc * s + s / 2, y0 + gr * s + s / 2
            c.fill(c.star(cx, cy, 8, 1.6, n=4, rot=i * 20), (255, 255, 255, 220))
        outlined_text(c, "+125", 26, x0 + 3.3 * s, y0 + 1.6 * s,
                      [(0, hexc("FFF7A8")), (1, hexc("FFB12A"))], INK, 2.2)
        _pointer(c, x0 + 3.5 * s, y0 + 3.4 * s)
    elif page == 3:
        keep = {(0, 4): "blue", (1, 4): "green", (5, 4): "yellow", (6, 4): "pink", (6, 3): "red"}
        _mini_board(c, x0, y0, cols, rows, s, keep)
        bar = c.rrect(cx0 - 70, y0 + 22, 140, 26, 13)
        c.fill(bar, hexc("0E1640", 220))
        fillm = c.rrect(cx0 - 67, y0 + 25, 134, 20, 10)
        c.fill(fillm, c.hgrad(cx0 - 67, cx0 + 67, [(0, hexc("4FC64A")), (1, hexc("B9F56B"))]))
        for i, dx in enumerate((-30, 0, 30)):
            star_shape(c, cx0 + dx, y0 + 72 - (6 if i == 1 else 0), 13, PALETTE["gold"], outline=WHITE)
    else:
        # the three items, each level with the first line of its rule text
        # (the rules hang from 155, 290 and 395)
        for y, kind in ((172, "boom"), (307, "color"), (404, "redo")):
            _item_icon(c, 34, y, 1.2, kind, False)
        # between the contact button and the close button
        hx = 197
        hdr = c.rrect(hx - 82, 30, 164, 50, 25)
        c.fill(hdr, hexc("1E2A6B", 235))
        for i, kind in enumerate(("boom", "color", "redo")):
            _item_icon(c, hx - 52 + i * 52, 55, 1.0, kind, i == 0)


@drawer
def dot(c, on):
    m = c.circle(5, 5, 4.2)
    if on:
        c.glow(m, 0.8, (255, 240, 160, 200))
        c.fill(m, c.vgrad(0, 10, [(0, hexc("FFFFFF")), (1, hexc("FFD54A"))]))
    else:
        c.fill(m, hexc("6E7FB8", 200))
        c.fill(c.circle(5, 5, 3.0), hexc("B8C4EA", 220))


# ---------------------------------------------------------------------------
# HUD
# ---------------------------------------------------------------------------

def dark_plate(c, x, y, w, h, r, alpha=170):
    m = c.rrect(x, y, w, h, r)
    c.fill(m, hexc("0B1238", alpha))
    ring = c.subtract(m, c.rrect(x + 1.2, y + 1.2, w - 2.4, h - 2.4, max(0, r - 1.2)))
    c.fill(ring, (255, 255, 255, 70))
    hl = c.intersect(m, c.rrect(x, y, w, h * 0.45, r))
    c.fill(hl, (255, 255, 255, 22))
    return m


@drawer
def bar_plate(c, style):
    if style == "item":
        dark_plate(c, 1, 3, c.w - 2, c.h - 5, 14)
        for x in (18, 50, 82):
            c.fill(c.circle(x, 16, 12.5), hexc("FFFFFF", 28))
    else:
        dark_plate(c, 1, 1, c.w - 2, c.h - 2, 18, alpha=200)
        for i in range(5):
            c.fill(c.circle(22 + i * 39, 22, 15.5), hexc("FFFFFF", 26))


def _item_icon(c, cx, cy, s, kind, on):
    base = c.circle(cx, cy, 14.5 * s)
    if on:
        c.glow(c.circle(cx, cy, 15 * s), 2.5 * s, (255, 230, 120, 230))
    c.shadow(base, 0, 1 * s, 1 * s, (0, 0, 0, 110))
    col = hexc("FFD84A") if on else hexc("E8EEFF")
    c.fill(base, hexc("C27A00") if on else hexc("6A7BB8"))
    inner = c.circle(cx, cy, 13.2 * s)
    c.fill(inner, c.vgrad(cy - 14 * s, cy + 14 * s, [(0, shade(col, 0.5)), (1, shade(col, -0.12))]))
    if kind == "boom":
        body = c.circle(cx - 1.2 * s, cy + 1.8 * s, 8.2 * s)
        c.fill(body, c.vgrad(cy - 7 * s, cy + 10 * s, [(0, hexc("5A6478")), (1, hexc("1C2130"))]))
        c.fill(c.ellipse(cx - 6.2 * s, cy - 3.8 * s, 5 * s, 3.4 * s), (255, 255, 255, 120))
        cap = c.rrect(cx + 2.5 * s, cy - 8.2 * s, 5 * s, 4 * s, 1 * s)
        c.fill(cap, hexc("3A4356"))
        fuse = c.arc(cx + 9 * s, cy - 6.5 * s, 3.5 * s, 180, 290, 1.4 * s)
        c.fill(fuse, hexc("8B5A2B"))
        sp = c.star(cx + 8.3 * s, cy - 10.2 * s, 4.2 * s, 1.4 * s, n=6)
        c.fill(sp, hexc("FF8A1E"))
        c.fill(c.star(cx + 8.3 * s, cy - 10.2 * s, 2.4 * s, 0.9 * s, n=6), hexc("FFF3A0"))
    elif kind == "color":
        pal = c.soften(c.union(c.ellipse(cx - 9.5 * s, cy - 8 * s, 19 * s, 16 * s),
                               c.circle(cx + 4 * s, cy + 6 * s, 4 * s)), 0.5 * s)
        pal = c.subtract(pal, c.circle(cx + 3.5 * s, cy + 4 * s, 2.2 * s))
        c.fill(pal, hexc("F3E1C0"))
        c.fill(c.subtract(pal, c.shrink(pal, 0.8 * s)), hexc("A5794A"))
        for (dx, dy), cn in zip(((-5, -3), (0, -5), (5, -3), (-5, 2.5)), ("red", "yellow", "green", "blue")):
            c.fill(c.circle(cx + dx * s, cy + dy * s, 2.3 * s), PALETTE[cn])
    else:
        m = icon_mask(c, "undo", cx, cy, 17 * s)
        c.fill(c.grow(m, 0.3 * s), hexc("2A61C9"))
        c.fill(m, hexc("3D8BF0"))


@drawer
def item(c, kind, on):
    _item_icon(c, 16, 16, 1.0, kind, on)


@drawer
def coin_button(c):
    dark_plate(c, 8, 3, c.w - 10, c.h - 6, 11)
    coin_art(c, 13, 14, 11.5)
    plus = c.circle(c.w - 12, 14, 8.5)
    c.fill(plus, hexc("1F7A1C"))
    c.fill(c.circle(c.w - 12, 13.6, 7.4), c.vgrad(5, 22, [(0, hexc("8BEA62")), (1, hexc("3DAE2E"))]))
    pm = c.union(c.rrect(c.w - 16.5, 12.4, 9, 2.6, 1.2), c.rrect(c.w - 13.3, 9.1, 2.6, 9, 1.2))
    c.fill(pm, WHITE)


@drawer
def number_plate(c):
    dark_plate(c, 0.5, 0.5, c.w - 1, c.h - 1, 11)


@drawer
def caption(c, text):
    outlined_text(c, text, 15, c.w / 2, c.h / 2, [(0, hexc("FFF6B0")), (1, hexc("FFC21E"))],
                  INK, 1.6, max_w=c.w - 4, shadow=False)


@drawer
def bubble(c, tint):
    col = PALETTE[tint]
    W = c.w
    r = W / 2 - 1.5
    cx = cy = W / 2
    m = c.circle(cx, cy, r)
    c.fill(m, c.rgrad(cx, cy, r, [(0, with_alpha(col, 25)), (0.7, with_alpha(col, 70)),
                                  (0.93, with_alpha(shade(col, 0.3), 170)), (1, with_alpha(shade(col, 0.6), 230))]))
    hl = c.ellipse(cx - r * 0.62, cy - r * 0.72, r * 0.62, r * 0.4)
    c.fill(c.blur(hl, r * 0.04), (255, 255, 255, 200))
    c.fill(c.circle(cx + r * 0.5, cy + r * 0.48, r * 0.08), (255, 255, 255, 160))
    # faint rainbow sheen
    sheen = c.subtract(c.circle(cx, cy, r * 0.97), c.circle(cx + r * 0.05, cy - r * 0.06, r * 0.9))
    c.fill(sheen, c.hgrad(0, W, [(0, hexc("FF9AE6", 90)), (0.5, hexc("FFF59A", 70)), (1, hexc("8AFFD5", 90))]))


@drawer
def bubble_burst(c, step):
    col = PALETTE["cyan"]
    cx = cy = 40
    r0 = 30
    if step == 0:
        r = r0 * 1.04
        m = c.circle(cx, cy, r)
        c.fill(m, c.rgrad(cx, cy, r, [(0, with_alpha(col, 40)), (0.85, with_alpha(col, 90)),
                                      (1, with_alpha(shade(col, 0.6), 240))]))
        c.fill(c.blur(c.ellipse(cx - r * 0.6, cy - r * 0.7, r * 0.6, r * 0.38), 1), (255, 255, 255, 210))
        return
    t = step / 4.0
    r = r0 * (1.0 + 0.25 * t)
    alpha = int(235 * (1.0 - 0.8 * t))
    rr = rng("burst-bubble")
    for i in range(10):
        a0 = i * 36 + rr.uniform(-6, 6)
        span = 30 * (1.0 - t) + 3
        seg = c.arc(cx, cy, r, a0, a0 + span, 2.4 * (1.0 - 0.5 * t))
        c.fill(seg, with_alpha(shade(col, 0.6), alpha))
    for i in range(14):
        a = math.radians(i * 360 / 14 + rr.uniform(-8, 8))
        d = r * (0.8 + 0.6 * t) + rr.uniform(-3, 3)
        dr = 2.6 * (1.0 - 0.6 * t) * rr.uniform(0.7, 1.2)
        drop = c.circle(cx + d * math.cos(a), cy + d * math.sin(a), dr)
        c.fill(drop, with_alpha(shade(col, 0.7), alpha))
    if step <= 2:
        c.fill(c.star(cx, cy, 16 * (1 - t) + 6, 3, n=4, rot=20 * step), (255, 255, 255, alpha))


@drawer
def rays(c):
    cx = cy = c.w / 2
    m = c.blank()
    for i in range(14):
        a0 = math.radians(i * 360 / 14)
        a1 = math.radians(i * 360 / 14 + 12)
        L = c.w * 0.55
        c.poly([(cx, cy), (cx + L * math.cos(a0), cy + L * math.sin(a0)),
                (cx + L * math.cos(a1), cy + L * math.sin(a1))], m)
    c.fill(m, c.rgrad(cx, cy, c.w / 2, [(0, (255, 250, 200, 230)), (0.4, (255, 220, 110, 150)),
                                         (1, (255, 200, 80, 0))]))
    c.fill(c.circle(cx, cy, c.w * 0.3), c.rgrad(cx, cy, c.w * 0.3, [(0, (255, 255, 230, 200)),
                                                                    (1, (255, 230, 150, 0))]))


@drawer
def badge_text(c, text):
    m = c.rrect(2, 4, c.w - 4, c.h - 8, (c.h - 8) / 2)
    c.shadow(m, 0, 1.5, 1.5, (0, 0, 0, 110))
    glossy_body(c, m, PALETTE["orange"], 4, c.h - 4)
    outlined_text(c, text, 17, c.w / 2, c.h / 2, [(0, WHITE), (1, hexc("FFF1B8"))], hexc("8A3A00"),
                  1.5, max_w=c.w - 18, shadow=False)


@drawer
def twinkle(c):
    m = c.star(10, 10, 9.5, 1.7, n=4)
    c.glow(c.circle(10, 10, 4), 2, (255, 240, 170, 200))
    c.fill(m, (255, 255, 255, 255))
    c.fill(c.star(10, 10, 5, 1.1, n=4, rot=-45), (255, 250, 220, 200))


PRAISE_COLOURS = ["green", "blue", "orange", "purple", "pink"]


@drawer
def praise(c, text, level):
    col = PALETTE[PRAISE_COLOURS[level]]
    outlined_text(c, text, 30, c.w / 2, c.h / 2, [(0, hexc("FFFFFF")), (0.45, shade(col, 0.55)),
                                                  (1, col)], shade(col, -0.6), 2.8, max_w=c.w - 10)
    r = rng("praise", level)
    for _ in range(level + 1):
        x = r.choice((r.uniform(6, 22), r.uniform(c.w - 22, c.w - 6)))
        y = r.uniform(8, c.h - 8)
        c.fill(c.star(x, y, 5, 1, n=4), (255, 255, 255, 230))


# ---------------------------------------------------------------------------
# buttons and panels
# ---------------------------------------------------------------------------

@drawer
def round_button(c, icon, colour, pressed=False, off=False, big=False):
    W = c.w
    col = PALETTE[colour]
    if off:
        col = mix(col, PALETTE["grey"], 0.7)
    r = W / 2 - max(1.0, W * 0.03)
    cx, cy = W / 2, W / 2 - W * 0.015
    m = c.circle(cx, cy, r)
    if not pressed:
        c.shadow(m, 0, W * 0.035, W * 0.03, (0, 0, 0, 120))
    if big:
        ring = c.circle(cx, cy, r)
        c.fill(ring, WHITE)
        m = c.circle(cx, cy, r * 0.9)
    glossy_body(c, m, col, cy - r, cy + r, pressed=pressed, rim=max(1.2, W * 0.035))
    s = W * (0.46 if not big else 0.42)
    dy = W * 0.02 if pressed else 0
    draw_icon(c, icon, cx + (W * 0.03 if icon in ("play",) else 0), cy + dy, s, col)
    if off:
        sl = c.line([(cx - r * 0.55, cy - r * 0.55), (cx + r * 0.55, cy + r * 0.55)], W * 0.085)
        c.fill(c.grow(sl, W * 0.03), WHITE)
        c.fill(sl, hexc("E8334A"))


@drawer
def wide_button(c, icon, colour, pressed=False):
    col = PALETTE[colour]
    m = c.rrect(2, 2, c.w - 4, c.h - 5, min(14, c.h / 3))
    if not pressed:
        c.shadow(m, 0, 2, 1.5, (0, 0, 0, 120))
    glossy_body(c, m, col, 2, c.h - 3, pressed=pressed, rim=1.8)
    draw_icon(c, icon, c.w / 2, c.h / 2 - 1 + (1 if pressed else 0), c.h * 0.5, col)


@drawer
def pill_button(c, colour, icon=None):
    col = PALETTE[colour]
    m = c.rrect(2, 2, c.w - 4, c.h - 5, (c.h - 5) / 2)
    c.shadow(m, 0, 2, 1.5, (0, 0, 0, 120))
    glossy_body(c, m, col, 2, c.h - 3, rim=1.8)
    if icon:
        draw_icon(c, icon, c.w / 2, c.h / 2 - 1, c.h * 0.55, col)


@drawer
def panel(c, style):
    W, H = c.w, c.h
    outer = c.rrect(3, 3, W - 6, H - 7, 20)
    c.shadow(outer, 0, 3, 3, (0, 0, 0, 130))
    c.fill(outer, c.vgrad(0, H, [(0, hexc("4058C2")), (1, PANEL_RIM)]))
    inner = c.rrect(8, 8, W - 16, H - 17, 15)
    c.fill(inner, c.vgrad(8, H - 9, [(0, hexc("FFFFFF")), (0.5, hexc("F1F5FF")), (1, hexc("D9E3FF"))]))
    hl = c.subtract(c.rrect(4.5, 4.5, W - 9, H - 10, 19), c.rrect(4.5, 6, W - 9, H - 10, 19))
    c.fill(hl, (255, 255, 255, 90))
    if style == "big":
        _sparkles_dark(c, "panel-%dx%d" % (W, H), int(W * H / 3500), (20, 20, W - 20, H - 24))
    if (W, H) == (290, 360):
        # the level table's well (the scroll view: 260 x 260, centred, 30 below the middle)
        well = c.rrect(13, 68, 264, 264, 12)
        c.fill(well, hexc("2B3C8F", 235))
        c.fill(c.subtract(well, c.rrect(13, 71, 264, 261, 12)), (0, 0, 0, 70))


@drawer
def title_plate(c, colour):
    col = PALETTE[colour]
    W, H = c.w, c.h
    # ribbon tails
    for side in (-1, 1):
        x = W / 2 + side * (W / 2 - 12)
        tail = c.poly([(x, 12), (x + side * 11, 12), (x + side * 5, 22), (x + side * 11, 34), (x, 34)])
        c.fill(tail, shade(col, -0.35))
    m = c.rrect(12, 3, W - 24, H - 7, (H - 7) / 2)
    c.shadow(m, 0, 2, 1.5, (0, 0, 0, 110))
    glossy_body(c, m, col, 3, H - 4, rim=2.0)


@drawer
def row_plate(c, coins=False):
    W, H = c.w, c.h
    m = c.rrect(1, 1, W - 2, H - 2, min(12, H / 2 - 1))
    c.fill(m, hexc("A9B9EC"))
    inner = c.rrect(2.2, 2.8, W - 4.4, H - 4.4, min(11, H / 2 - 2))
    c.fill(inner, c.vgrad(0, H, [(0, hexc("E5ECFF")), (1, hexc("FFFFFF"))]))
    if coins:
        c.fill(c.rrect(5, 5, 4, H - 10, 2), PALETTE["gold"])


@drawer
def award_star(c, on, index):
    rot = -90 + {1: -10, 2: 0, 3: 10}[index]
    R = 26
    if on:
        c.glow(c.circle(28, 29, 20), 4, (255, 230, 120, 150))
        star_shape(c, 28, 29.5, R, PALETTE["gold"], outline=hexc("A35A00"), rot=rot)
        c.fill(c.star(28, 29.5, R * 0.5, R * 0.24, rot=rot, rounding=1), (255, 250, 200, 150))
    else:
        m = c.star(28, 29.5, R, R * 0.5, rot=rot, rounding=R * 0.08)
        c.fill(c.grow(m, 2.4), hexc("34407A"))
        c.fill(m, c.vgrad(3, 55, [(0, hexc("4D5CA0")), (1, hexc("6B7BC4"))]))
        sh = c.subtract(m, c.star(28, 31, R, R * 0.5, rot=rot, rounding=R * 0.08))
        c.fill(sh, (0, 0, 0, 70))


@drawer
def stamp(c, text):
    m = c.rrect(2, 3, c.w - 4, c.h - 6, 8)
    c.shadow(m, 0, 1.5, 1.5, (0, 0, 0, 120))
    c.fill(m, c.vgrad(3, c.h - 3, [(0, hexc("FF6E6E")), (1, hexc("D62839"))]))
    ring = c.subtract(c.rrect(4.5, 5.5, c.w - 9, c.h - 11, 6), c.rrect(6, 7, c.w - 12, c.h - 14, 5))
    c.fill(ring, (255, 255, 255, 220))
    outlined_text(c, text, 13, c.w / 2, c.h / 2, [(0, WHITE), (1, hexc("FFE3E3"))], hexc("8E0E1E"), 1.0,
                  max_w=c.w - 16, shadow=False)


@drawer
def stage_cell(c):
    W, H = c.w, c.h
    m = c.rrect(2, 2, W - 4, H - 4, 12)
    c.shadow(m, 0, 1.5, 1.5, (0, 0, 0, 120))
    c.fill(m, hexc("1D5FB8"))
    inner = c.rrect(4, 4, W - 8, H - 9, 10)
    c.fill(inner, c.vgrad(4, H - 5, [(0, hexc("8FD0FF")), (0.6, hexc("4FA3F0")), (1, hexc("3B86DA"))]))
    c.fill(c.intersect(inner, c.ellipse(-10, -30, W + 20, 60)), (255, 255, 255, 70))
    strip = c.rrect(8, H - 25, W - 16, 16, 8)
    c.fill(strip, hexc("0E2E6E", 130))


@drawer
def mini_star(c, on):
    if on:
        star_shape(c, 8, 8.6, 7.3, PALETTE["gold"], outline=hexc("A35A00"))
    else:
        m = c.star(8, 8.6, 7.3, 3.6, rounding=0.5)
        c.fill(c.grow(m, 0.8), hexc("1E2A60", 200))
        c.fill(m, hexc("7C8BC8"))


@drawer
def day_button(c, today):
    W, H = c.w, c.h
    col = PALETTE["orange"] if today else PALETTE["blue"]
    m = c.rrect(2, 2, W - 4, H - 5, 10)
    if today:
        c.glow(m, 2.5, (255, 230, 120, 200))
    c.shadow(m, 0, 2, 1.5, (0, 0, 0, 120))
    glossy_body(c, m, col, 2, H - 3, rim=1.8)
    c.fill(c.rrect(7, H - 25, W - 14, 17, 8), with_alpha(shade(col, -0.5), 120))
    coin_art(c, W / 2 + 6, 34, 11)
    coin_art(c, W / 2 - 6, 30, 11)
    coin_art(c, W / 2, 24, 11)


@drawer
def amount_plate(c):
    """The plate of the amount won: a glossy pill, room for a coin at its left."""
    m = c.rrect(2, 2, c.w - 4, c.h - 5, (c.h - 5) / 2)
    c.shadow(m, 0, 2, 1.5, (0, 0, 0, 120))
    glossy_body(c, m, hexc("3F55C9"), 2, c.h - 3, rim=1.8)
    c.fill(c.circle(18, c.h / 2 - 1, 12.5), hexc("1B2456", 110))


@drawer
def corner_tag(c, colour):
    col = PALETTE[colour]
    m = c.poly([(2, 0), (32, 0), (32, 30)])
    m = c.soften(m, 0.5)
    c.fill(m, c.vgrad(0, 32, [(0, shade(col, 0.25)), (1, shade(col, -0.15))]))
    edge = c.subtract(m, c.poly([(6, 0), (32, 0), (32, 26)]))
    c.fill(edge, with_alpha(shade(col, 0.6), 220))


@drawer
def coin(c):
    coin_art(c, 8, 8, 7.5)


# ---------------------------------------------------------------------------
# animations
# ---------------------------------------------------------------------------

FISH_COLOURS = {1: ("orange", "yellow"), 2: ("blue", "cyan"), 3: ("green", "yellow"),
                4: ("purple", "pink"), 5: ("red", "gold")}


@drawer
def fish(c, kind, phase):
    main, accent = (PALETTE[n] for n in FISH_COLOURS[kind])
    W, H = c.w, c.h
    cx, cy = 50, 31
    swing = -1 if phase == 0 else 1
    tail = c.soften(c.poly([(cx - 28, cy), (cx - 46, cy - 18 + 4 * swing), (cx - 40, cy + 2 * swing),
                            (cx - 46, cy + 18 + 4 * swing)]), 1.2)
    c.fill(c.grow(tail, 1.2), shade(main, -0.55))
    c.fill(tail, c.hgrad(cx - 46, cx - 28, [(0, accent), (1, shade(main, -0.05))]))
    top_fin = c.soften(c.poly([(cx - 14, cy - 14), (cx + 2, cy - 26 - 2 * swing), (cx + 12, cy - 14)]), 1)
    c.fill(c.grow(top_fin, 1.2), shade(main, -0.55))
    c.fill(top_fin, accent)
    body = c.ellipse(cx - 32, cy - 19, 68, 38)
    c.shadow(body, 0, 2, 2, (0, 0, 0, 60))
    c.fill(c.grow(body, 1.3), shade(main, -0.55))
    c.fill(body, c.vgrad(cy - 19, cy + 19, [(0, shade(main, 0.45)), (0.55, main), (1, shade(main, -0.1))]))
    belly = c.intersect(body, c.ellipse(cx - 26, cy + 2, 56, 26))
    c.fill(belly, with_alpha(shade(accent, 0.5), 190))
    for i in range(3):
        x = cx - 14 + i * 10
        st = c.intersect(body, c.arc(x - 14, cy, 16, -40, 40, 3.2))
        c.fill(st, with_alpha(accent, 200))
    side = c.soften(c.poly([(cx + 2, cy + 4), (cx - 10, cy + 14 + 3 * swing), (cx + 6, cy + 12)]), 0.8)
    c.fill(side, with_alpha(shade(accent, 0.2), 230))
    c.fill(c.intersect(body, c.ellipse(cx - 22, cy - 22, 50, 18)), (255, 255, 255, 80))
    c.fill(c.circle(cx + 20, cy - 5, 6.5), WHITE)
    c.fill(c.circle(cx + 21.5, cy - 4.5, 4), INK)
    c.fill(c.circle(cx + 22.8, cy - 6.2, 1.4), WHITE)
    c.fill(c.arc(cx + 27, cy + 5, 4, 40, 140, 1.3), shade(main, -0.6))
    c.fill(c.circle(cx + 17, cy + 6, 3), (255, 120, 140, 110))
    if kind == 5:
        crown = icon_mask(c, "crown", cx + 6, cy - 24, 14)
        c.fill(c.grow(crown, 0.8), hexc("A35A00"))
        c.fill(crown, hexc("FFD84A"))


@drawer
def light_frame(c, step):
    cx = cy = 30
    t = step / 14.0
    pulse = 0.55 + 0.45 * math.sin(math.pi * t)
    m = c.blank()
    for i in range(10):
        a0 = math.radians(i * 36 + step * 6)
        a1 = math.radians(i * 36 + step * 6 + 14)
        L = 30
        c.poly([(cx, cy), (cx + L * math.cos(a0), cy + L * math.sin(a0)),
                (cx + L * math.cos(a1), cy + L * math.sin(a1))], m)
    c.fill(m, c.rgrad(cx, cy, 30, [(0, (255, 255, 220, int(230 * pulse))), (1, (255, 210, 90, 0))]))
    c.fill(c.circle(cx, cy, 12 * pulse + 4), c.rgrad(cx, cy, 12 * pulse + 4,
                                                      [(0, (255, 255, 255, 255)), (1, (255, 240, 170, 0))]))


# ---------------------------------------------------------------------------
# particle images
# ---------------------------------------------------------------------------

@drawer
def soft_bubble(c):
    bubble(c, "blue")


@drawer
def sparkle_dot(c):
    c.fill(c.circle(8, 8, 7.5), c.rgrad(8, 8, 7.5, [(0, (255, 255, 255, 255)), (0.35, (255, 255, 255, 200)),
                                                     (1, (255, 255, 255, 0))]))
    c.fill(c.star(8, 8, 7.8, 1.2, n=4), (255, 255, 255, 255))


@drawer
def particle_star(c):
    c.glow(c.circle(8, 8, 4), 1.6, (255, 255, 255, 200))
    m = c.star(8, 8.4, 7.4, 3.3, rounding=0.4)
    c.fill(m, c.vgrad(0, 16, [(0, (255, 255, 255, 255)), (1, hexc("FFF0A8"))]))


def particle_texture(name, px):
    """The particles' own textures, white so that the emitter colours tint them."""
    c = Canvas(px, px, 4)
    h = px / 2.0
    if name == "p_fire.png":
        c.fill(c.circle(h, h, h - 0.5), c.rgrad(h, h, h - 0.5, [(0, (255, 255, 255, 255)), (0.3, (255, 255, 255, 210)),
                                                               (0.7, (255, 255, 255, 60)), (1, (255, 255, 255, 0))]))
    elif name == "p_smoke.png":
        r = rng("smoke")
        for _ in range(9):
            x, y = r.uniform(h * 0.55, h * 1.45), r.uniform(h * 0.55, h * 1.45)
            rad = r.uniform(h * 0.35, h * 0.55)
            c.fill(c.circle(x, y, rad), c.rgrad(x, y, rad, [(0, (255, 255, 255, 110)), (1, (255, 255, 255, 0))]))
    elif name == "p_spark.png":
        c.fill(c.circle(h, h, h * 0.9), c.rgrad(h, h, h * 0.9, [(0, (255, 255, 255, 200)), (1, (255, 255, 255, 0))]))
        c.fill(c.star(h, h, h * 0.98, h * 0.12, n=4), (255, 255, 255, 255))
    else:
        c.fill(c.circle(h, h, h), c.rgrad(h, h, h, [(0, (255, 255, 255, 255)), (0.45, (255, 255, 255, 140)),
                                                     (1, (255, 255, 255, 0))]))
    return c.render(1)


# ---------------------------------------------------------------------------
# rendering entry points
# ---------------------------------------------------------------------------

def supersample(w, h):
    if w * h <= 40000:
        return 8
    return 4 if w * h <= 100000 else 3


def render(w, h, name, params, marks=None):
    """Draw one picture; returns (1x image, 2x image). `marks`, a dict, gets
    the drawer's marks as {name: (1x mask, 2x mask)}."""
    c = Canvas(w, h, supersample(w, h))
    DRAWERS[name](c, **params)
    if marks is not None:
        for mark in c.marks:
            marks[mark] = (c.render_mark(mark, 1), c.render_mark(mark, 2))
    return c.render(1), c.render(2)
