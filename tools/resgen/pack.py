"""Deterministic shelf packer and property-list writers."""
from PIL import Image

PAD = 2          # points between frames
MAX_SIDE = 1024  # points (2048 pixels at 2x)


def shelf_layout(sizes, width):
    """sizes: [(name, w, h)] in points.  Returns ({name: (x, y)}, height)."""
    order = sorted(sizes, key=lambda s: (-s[2], -s[1], s[0]))
    pos = {}
    x = y = 0
    shelf_h = 0
    for name, w, h in order:
        if x > 0 and x + w > width:
            y += shelf_h + PAD
            x = 0
            shelf_h = 0
        pos[name] = (x, y)
        x += w + PAD
        shelf_h = max(shelf_h, h)
    return pos, y + shelf_h


def layout(sizes):
    widest = max(w for _n, w, _h in sizes)
    best = None
    w = widest
    while w <= MAX_SIDE:
        pos, h = shelf_layout(sizes, w)
        used_w = max(pos[n][0] + sw for n, sw, _sh in sizes)
        if h <= MAX_SIDE:
            key = (max(used_w, h), used_w * h, used_w)
            if best is None or key < best[0]:
                best = (key, pos, used_w, h)
        w += 8
    if best is None:
        raise ValueError("sheet does not fit in %d points" % MAX_SIDE)
    return best[1], best[2], best[3]


def _extrude(sheet, im, x, y):
    """Paste im at (x, y) and repeat its border pixels one pixel outwards."""
    w, h = im.size
    sheet.paste(im, (x, y))
    sw, sh = sheet.size
    if x > 0:
        sheet.paste(im.crop((0, 0, 1, h)), (x - 1, y))
    if x + w < sw:
        sheet.paste(im.crop((w - 1, 0, w, h)), (x + w, y))
    if y > 0:
        sheet.paste(im.crop((0, 0, w, 1)), (x, y - 1))
    if y + h < sh:
        sheet.paste(im.crop((0, h - 1, w, h)), (x, y + h))


def xml_escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def plist_value(v, ind):
    pad = "\t" * ind
    if isinstance(v, bool):
        return pad + ("<true/>" if v else "<false/>")
    if isinstance(v, int):
        return pad + "<integer>%d</integer>" % v
    if isinstance(v, float):
        return pad + "<real>%s</real>" % fmt_real(v)
    if isinstance(v, str):
        return pad + "<string>%s</string>" % xml_escape(v)
    if isinstance(v, dict):
        lines = [pad + "<dict>"]
        for k in v:
            lines.append(pad + "\t<key>%s</key>" % xml_escape(k))
            lines.append(plist_value(v[k], ind + 1))
        lines.append(pad + "</dict>")
        return "\n".join(lines)
    if isinstance(v, list):
        lines = [pad + "<array>"]
        for x in v:
            lines.append(plist_value(x, ind + 1))
        lines.append(pad + "</array>")
        return "\n".join(lines)
    raise TypeError(type(v))


def fmt_real(v):
    s = "%.6f" % v
    s = s.rstrip("0")
    return s + "0" if s.endswith(".") else s


def plist_bytes(root):
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n')
    return (head + plist_value(root, 0) + "\n</plist>\n").encode("utf-8")


def build_sheet(base, frames, images, suffix, scale):
    """frames: [(name, w_pt, h_pt)]; images: {name: PIL image at this scale}.

    Returns (plist bytes, texture image)."""
    pos, W, H = layout(frames)
    tex = Image.new("RGBA", (W * scale, H * scale), (0, 0, 0, 0))
    entries = {}
    for name, w, h in sorted(frames):
        x, y = pos[name]
        im = images[name]
        assert im.size == (w * scale, h * scale), (name, im.size)
        _extrude(tex, im, x * scale, y * scale)
        pw, ph = w * scale, h * scale
        entries[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x * scale, y * scale, pw, ph),
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": "{{0,0},{%d,%d}}" % (pw, ph),
            "sourceSize": "{%d,%d}" % (pw, ph),
        }
    tex_name = "%s%s.png" % (base, suffix)
    root = {
        "frames": entries,
        "metadata": {
            "format": 2,
            "realTextureFileName": tex_name,
            "size": "{%d,%d}" % (W * scale, H * scale),
            "textureFileName": tex_name,
        },
    }
    return plist_bytes(root), tex
