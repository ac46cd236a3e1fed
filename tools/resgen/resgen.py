#!/usr/bin/python3
"""Generate every game resource into a resource root.

    /usr/bin/python3 tools/resgen/resgen.py --out <build>/Resources

The output depends only on this folder's sources and the Debian packages it
uses (Pillow, FreeType, the DejaVu and Droid fonts, ffmpeg): a rerun writes the
same bytes.
"""
import argparse
import io
import multiprocessing
import os
import plistlib
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

import inventory as inv  # noqa: E402


def _png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, format="PNG", optimize=False, compress_level=9)
    return buf.getvalue()


# ---- work items (run in worker processes) ---------------------------------

def _task(item):
    kind = item[0]
    if kind == "frame":
        import art
        _k, name = item
        w, h, drawer, params = inv.FRAMES[name]
        marks = {}
        one, two = art.render(w, h, drawer, params, marks)
        marked = {m: (_png_bytes(a), _png_bytes(b)) for m, (a, b) in marks.items()}
        return kind, name, (one.tobytes(), one.size, two.tobytes(), two.size, marked)
    if kind == "strip":
        import art
        _k, base = item
        folder, cw, ch, cols, rows, drawer, params = inv.STRIPS[base]
        one, two = art.render(cw * cols, ch * rows, drawer, dict(params, cell_w=cw, cell_h=ch))
        return kind, base, (_png_bytes(one), _png_bytes(two))
    if kind == "image":
        import art
        _k, base = item
        folder, w, h, drawer, params = inv.IMAGES[base]
        one, two = art.render(w, h, drawer, params)
        return kind, base, (_png_bytes(one), _png_bytes(two))
    if kind == "atlas":
        import fonts
        _k, base = item
        cw, ch, style = inv.ATLASES[base]
        one, two = fonts.build_atlas(inv.atlas_chars(base), cw, ch, style)
        return kind, base, (_png_bytes(one), _png_bytes(two))
    if kind == "font":
        import fonts
        import texts
        _k, base, scale = item
        key, size, style, _keys = inv.FONTS[base]
        sfx = "" if scale == 1 else inv.HD_SUFFIX
        chars = fonts.glyph_set(texts.font_texts(base))
        fnt, page = fonts.build_font(base, size, style, chars, scale, "%s%s.png" % (base, sfx))
        return kind, (base, scale), (fnt, _png_bytes(page), page.size)
    if kind == "ptex":
        import art
        _k, name = item
        return kind, name, _png_bytes(art.particle_texture(name, inv.PARTICLE_TEXTURE_PX))
    if kind == "sound":
        import sounds
        _k, name, out_path, tmp = item
        sounds.make(name, out_path, tmp)
        return kind, name, None
    raise KeyError(kind)


def _write(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return rel


def generate(out, jobs, marks_out=None):
    from PIL import Image
    import pack
    import particles
    import texts

    t0 = time.time()
    # start from a clean tree: every file here is ours
    for folder in ("paker", "animation", "screen", "fonts", "particle", "sound"):
        shutil.rmtree(os.path.join(out, folder), ignore_errors=True)
    for lang in inv.LANGUAGES:
        p = os.path.join(out, inv.STRINGS_FILES[lang])
        if os.path.exists(p):
            os.remove(p)
    os.makedirs(os.path.join(out, inv.SOUND_FOLDER), exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="resgen-", dir=out)
    written = []

    items = [("sound", m, os.path.join(out, inv.SOUND_FOLDER, m + ".m4a"), tmp) for m in inv.MUSIC]
    items += [("sound", "clearpop", os.path.join(out, inv.SOUND_FOLDER, inv.POP_SOUND), tmp)]
    items += [("sound", e, os.path.join(out, inv.SOUND_FOLDER, e + ".mp3"), tmp) for e in inv.EFFECTS]
    items += [("font", b, s) for b in inv.FONTS for s in (2, 1)]
    items += [("frame", n) for n in inv.all_frame_names()]
    items += [("strip", b) for b in inv.STRIPS]
    items += [("image", b) for b in inv.IMAGES]
    items += [("atlas", b) for b in inv.ATLASES]
    items += [("ptex", n) for n in inv.PARTICLE_TEXTURES]
    # the longest items first so that the pool stays busy
    if jobs > 1:
        with multiprocessing.get_context("fork").Pool(jobs) as pool:
            results = list(pool.imap(_task, items, chunksize=1))
    else:
        results = [_task(i) for i in items]

    frames = {}
    for kind, key, data in results:
        if kind == "frame":
            b1, s1, b2, s2, marked = data
            frames[key] = (Image.frombytes("RGBA", s1, b1), Image.frombytes("RGBA", s2, b2))
            # Where a frame's drawer marked something (not part of the game).
            for mark, (one, two) in sorted(marked.items()) if marks_out else ():
                stem = "%s-%s" % (os.path.splitext(key)[0], mark)
                _write(marks_out, stem + ".png", one)
                _write(marks_out, stem + inv.HD_SUFFIX + ".png", two)
        elif kind == "strip":
            folder = inv.STRIPS[key][0]
            written.append(_write(out, "%s/%s.png" % (folder, key), data[0]))
            written.append(_write(out, "%s/%s%s.png" % (folder, key, inv.HD_SUFFIX), data[1]))
        elif kind == "image":
            folder = inv.IMAGES[key][0]
            written.append(_write(out, "%s/%s.png" % (folder, key), data[0]))
            written.append(_write(out, "%s/%s%s.png" % (folder, key, inv.HD_SUFFIX), data[1]))
        elif kind == "atlas":
            written.append(_write(out, "%s/%s.png" % (inv.ATLAS_FOLDER, key), data[0]))
            written.append(_write(out, "%s/%s%s.png" % (inv.ATLAS_FOLDER, key, inv.HD_SUFFIX), data[1]))
        elif kind == "font":
            base, scale = key
            sfx = "" if scale == 1 else inv.HD_SUFFIX
            fnt, page, size = data
            if max(size) > (inv.FONT_MAX_PAGE_HD if scale == 2 else inv.FONT_MAX_PAGE_HD // 2):
                raise ValueError("font %s page too large: %s" % (base, size))
            written.append(_write(out, "%s/%s%s.fnt" % (inv.FONT_FOLDER, base, sfx), fnt))
            written.append(_write(out, "%s/%s%s.png" % (inv.FONT_FOLDER, base, sfx), page))
        elif kind == "ptex":
            written.append(_write(out, "%s/%s" % (inv.PARTICLE_FOLDER, key), data))
        elif kind == "sound":
            pass
    shutil.rmtree(tmp, ignore_errors=True)
    for e in inv.EFFECTS:
        written.append("%s/%s.mp3" % (inv.SOUND_FOLDER, e))
    written.append("%s/%s" % (inv.SOUND_FOLDER, inv.POP_SOUND))
    for m in inv.MUSIC:
        written.append("%s/%s.m4a" % (inv.SOUND_FOLDER, m))

    # sprite sheets
    for base, folder, names in inv.SHEETS:
        sizes = [(n, inv.FRAMES[n][0], inv.FRAMES[n][1]) for n in names]
        for scale, sfx in ((1, ""), (2, inv.HD_SUFFIX)):
            imgs = {n: frames[n][scale - 1] for n in names}
            plist, tex = pack.build_sheet(base, sizes, imgs, sfx, scale)
            written.append(_write(out, "%s/%s%s.plist" % (folder, base, sfx), plist))
            written.append(_write(out, "%s/%s%s.png" % (folder, base, sfx), _png_bytes(tex)))

    for name, data in particles.plist_files().items():
        written.append(_write(out, "%s/%s" % (inv.PARTICLE_FOLDER, name), data))
    for lang in inv.LANGUAGES:
        written.append(_write(out, inv.STRINGS_FILES[lang], texts.strings_file(lang)))
    written.append(_write(out, "%s/%s" % (inv.UI_FOLDER, inv.UI_FILE), texts.ui_file()))
    written.append(_write(out, inv.INFO_PLIST, plistlib.dumps(inv.PRODUCT_INFO, sort_keys=True)))

    expected = set(inv.bundle_files())
    got = set(written)
    if got != expected:
        raise RuntimeError("inventory mismatch: missing %s, unexpected %s"
                           % (sorted(expected - got), sorted(got - expected)))
    for rel in expected:
        if not os.path.isfile(os.path.join(out, rel)):
            raise RuntimeError("not written: " + rel)
    return time.time() - t0


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="resource root to fill")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument("--stamp", help="file touched after a successful run")
    ap.add_argument("--marks", help="folder for the masks of what drawers marked (FRAME-MARK[-hd].png), "
                    "for the tests")
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    secs = generate(os.path.abspath(args.out), max(1, args.jobs),
                    os.path.abspath(args.marks) if args.marks else None)
    print("resgen: %d files in %s (%.1f s)" % (len(inv.bundle_files()), args.out, secs))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
