#!/usr/bin/python3
"""Checks the generated resource tree against the inventory and the file rules.

    test_resources.py <resource root> <resgen source dir>
"""
import json
import os
import plistlib
import re
import subprocess
import sys
import unittest

from PIL import Image

ROOT = None
inv = None
texts = None
fonts = None
FFPROBE = os.environ.get("TESSERA_FFPROBE") or "ffprobe"


def load_image(p):
    with Image.open(p) as im:
        im.load()
        return im


def path(rel):
    return os.path.join(ROOT, rel)


def parse_strings(data):
    """The game's strings-file reading rules."""
    out = {}
    for line in data.decode("utf-8").split("\n"):
        if "/*" in line or "//" in line or "*/" in line or "=" not in line:
            continue
        key, value = line.split("=", 1)
        key = key.strip(" \t").strip('"')
        value = value.strip(" \t").lstrip('"').rstrip(";").rstrip('"')
        value = value.replace("\\n", "\n")
        out.setdefault(key, value)
    return out


def parse_fnt(data):
    info = common = None
    pages = []
    chars = {}
    for line in data.decode("utf-8").split("\n"):
        if line.startswith("info face"):
            info = line
        elif line.startswith("common lineHeight"):
            common = dict(re.findall(r"(\w+)=(-?\d+)", line))
        elif line.startswith("page id"):
            pages.append(line.split('"')[1])
        elif line.startswith("chars c"):
            continue
        elif line.startswith("char"):
            d = dict((k, int(v)) for k, v in re.findall(r"(\w+)=(-?\d+)", line))
            chars[d["id"]] = d
    return info, common, pages, chars


def version_integer(v):
    if len(v) < 7:
        return 0
    parts = v.split(".", 3)
    nums = []
    for p in parts[:4]:
        m = re.match(r"\s*[+-]?\d+", p)
        nums.append(int(m.group(0)) if m else 0)
    nums += [0] * (4 - len(nums))
    return nums[0] * 1000 + nums[1] * 100 + nums[2] * 10 + nums[3]


def rect(s):
    n = [int(float(x)) for x in re.findall(r"-?\d+(?:\.\d+)?", s)]
    return n


def walk_widgets(node):
    yield node
    for ch in node.get("children") or []:
        yield from walk_widgets(ch)


SUFFIXES = (("", 1), ("-hd", 2))


class Inventory(unittest.TestCase):
    def test_every_inventory_file_exists_and_nothing_else(self):
        expected = set(inv.bundle_files())
        found = set()
        for dirpath, _dirs, files in os.walk(ROOT):
            for f in files:
                found.add(os.path.relpath(os.path.join(dirpath, f), ROOT))
        self.assertEqual(sorted(expected - found), [], "missing files")
        self.assertEqual(sorted(found - expected), [], "files outside the inventory")
        for rel in expected:
            self.assertGreater(os.path.getsize(path(rel)), 0, rel)

    def test_file_names_are_unique_across_search_folders(self):
        seen = {}
        for rel in inv.bundle_files():
            base = os.path.basename(rel)
            self.assertNotIn(base, seen, "%s also in %s" % (rel, seen.get(base)))
            seen[base] = rel
            self.assertIn(os.path.dirname(rel), inv.SEARCH_ORDER, rel)

    def test_every_name_the_game_uses_resolves(self):
        names = inv.names_by_kind()
        frames = set()
        for base, folder, _f in inv.SHEETS:
            for sfx, _s in SUFFIXES:
                with open(path("%s/%s%s.plist" % (folder, base, sfx)), "rb") as f:
                    frames.update(plistlib.load(f)["frames"])
        self.assertEqual(names["frame"] - frames, set())

        def find(fname):
            return [d for d in inv.SEARCH_ORDER if os.path.isfile(path(os.path.join(d, fname)))]

        for kind, pattern in (("sheet", "%s%s.plist"), ("image", "%s%s.png"), ("font", "%s%s.fnt")):
            for n in names[kind]:
                for sfx, _s in SUFFIXES:
                    self.assertTrue(find(pattern % (n, sfx)), pattern % (n, sfx))
        for n in names["particle"] | names["sound"] | names["ui"]:
            self.assertTrue(find(n), n)
        for n in names["effect"]:
            self.assertTrue(find(n + ".mp3"), n)
        for n in names["music"]:
            self.assertTrue(find(n + ".m4a"), n)


class Sheets(unittest.TestCase):
    def load(self, base, folder, sfx):
        with open(path("%s/%s%s.plist" % (folder, base, sfx)), "rb") as f:
            pl = plistlib.load(f)
        return pl

    def test_sheets_follow_format_2_and_hold_their_frames(self):
        crops = {}
        for base, folder, names in inv.SHEETS:
            for sfx, scale in SUFFIXES:
                with self.subTest(sheet=base + sfx):
                    pl = self.load(base, folder, sfx)
                    meta = pl["metadata"]
                    self.assertEqual(meta["format"], 2)
                    tex_name = meta["textureFileName"]
                    self.assertEqual(tex_name, "%s%s.png" % (base, sfx))
                    tex = load_image(path(os.path.join(folder, tex_name)))
                    self.assertEqual(tex.mode, "RGBA")
                    self.assertLessEqual(max(tex.size), 2048)
                    self.assertEqual(sorted(pl["frames"]), sorted(names))
                    for name, fr in pl["frames"].items():
                        x, y, w, h = rect(fr["frame"])
                        pw, ph = inv.FRAMES[name][0] * scale, inv.FRAMES[name][1] * scale
                        self.assertEqual((w, h), (pw, ph), name)
                        self.assertEqual(rect(fr["sourceSize"]), [pw, ph], name)
                        self.assertEqual(rect(fr["offset"]), [0, 0], name)
                        self.assertFalse(fr["rotated"], name)
                        self.assertTrue(0 <= x and 0 <= y and x + w <= tex.size[0] and y + h <= tex.size[1],
                                        name)
                        crop = tex.crop((x, y, x + w, y + h)).tobytes()
                        # a frame in several sheets must look the same in each of them
                        prev = crops.setdefault((name, scale), (base, crop))
                        self.assertEqual(prev[1], crop, "%s differs between %s and %s" % (name, prev[0], base))
                    # frames may not overlap
                    rects = sorted(rect(fr["frame"]) for fr in pl["frames"].values())
                    for i, a in enumerate(rects):
                        for b in rects[i + 1:]:
                            overlap = (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and
                                       a[1] < b[1] + b[3] and b[1] < a[1] + a[3])
                            self.assertFalse(overlap, (a, b))

    def test_size_rules_of_the_layout(self):
        F = inv.FRAMES
        for c in inv.COLOURS:
            self.assertEqual(F[c + ".png"][:2], (32, 32))
            self.assertEqual(F[c + "_on.png"][:2], (32, 32))
        self.assertLessEqual(F["pop_bg.png"][0] * 1.35, 320)
        self.assertLessEqual(F["bg_color.png"][0], 200)
        self.assertLessEqual(F["bg_color.png"][1], 100)
        self.assertLessEqual(F["bg_score_stage.png"][0], 84)
        self.assertLessEqual(F["bg_score_stage.png"][1], 90)
        self.assertLessEqual(F["ico_score_star_on.png"][0], 18)
        self.assertLessEqual(F["ico_score_star_off.png"][0], 18)
        self.assertLessEqual(F["btn_continue.png"][0], 80)
        self.assertLessEqual(F["buy_replay.png"][0], 90)
        self.assertLessEqual(4 * F["btn_today.png"][0] + 3 * 4 + 9, F["bg_window.png"][0])
        for bg in ("bg_beijing.png", "bg_start.png"):
            self.assertEqual(F[bg][0], 320)
            self.assertGreaterEqual(F[bg][1], 693)

    def test_animation_frames_exist_in_their_sheets(self):
        for fmt, first, count, sheet in inv.ANIMATIONS:
            frames = inv.sheet_frames(sheet)
            for i in range(first, first + count):
                name = fmt % i
                self.assertLessEqual(len(name), 31)
                self.assertIn(name, frames)


class Images(unittest.TestCase):
    def test_strips_and_atlases_have_whole_cells(self):
        cases = []
        for base, (folder, cw, ch, cols, rows, _d, _p) in inv.STRIPS.items():
            cases.append((folder, base, cw * cols, ch * rows))
        for base, (cw, ch, _s) in inv.ATLASES.items():
            cases.append((inv.ATLAS_FOLDER, base, cw * len(inv.atlas_chars(base)), ch))
        for folder, base, w, h in cases:
            for sfx, scale in SUFFIXES:
                im = load_image(path("%s/%s%s.png" % (folder, base, sfx)))
                self.assertEqual(im.size, (w * scale, h * scale), base + sfx)
                self.assertEqual(im.mode, "RGBA")
        self.assertEqual(len(inv.ATLAS_CHARS), 12)
        for base in inv.ATLASES:
            chars = inv.atlas_chars(base)
            # one cell per character from '.', none left out
            self.assertEqual([ord(c) - ord(".") for c in chars], list(range(len(chars))), base)
        for c in inv.COLOURS:
            self.assertEqual(inv.STRIPS[c + "_ani"][1:5], (32, 32, 4, 1))
        self.assertEqual(inv.STRIPS["coin_animation"][3:5], (12, 1))

    def test_atlas_cells_hold_their_glyph(self):
        # every cell has ink and nothing crosses into the neighbouring cell's border
        for base, (cw, ch, _s) in inv.ATLASES.items():
            im = load_image(path("%s/%s-hd.png" % (inv.ATLAS_FOLDER, base))).getchannel("A")
            for i in range(len(inv.atlas_chars(base))):
                cell = im.crop((i * cw * 2, 0, (i + 1) * cw * 2, ch * 2))
                self.assertIsNotNone(cell.getbbox(), "%s cell %d empty" % (base, i))
                edge = max(cell.crop((0, 0, 1, ch * 2)).getextrema()[1],
                           cell.crop((cw * 2 - 1, 0, cw * 2, ch * 2)).getextrema()[1])
                self.assertLess(edge, 64, "%s cell %d touches its border" % (base, i))


class Fonts(unittest.TestCase):
    def test_fonts_have_one_page_every_key_and_every_glyph(self):
        for base, (key, size, _style, text_keys) in inv.FONTS.items():
            needed = set("0123456789")
            for lang in inv.LANGUAGES:
                with open(path(inv.STRINGS_FILES[lang]), "rb") as f:
                    strings = parse_strings(f.read())
                self.assertEqual(strings[key], base)
                for k in text_keys:
                    needed.update(strings[k].replace("%d", ""))
            needed.discard("\n")
            lines = {}
            for sfx, scale in SUFFIXES:
                with self.subTest(font=base + sfx):
                    with open(path("%s/%s%s.fnt" % (inv.FONT_FOLDER, base, sfx)), "rb") as f:
                        raw = f.read()
                    info, common, pages, chars = parse_fnt(raw)
                    self.assertIsNotNone(info)
                    self.assertRegex(info, r"padding=\d+,\d+,\d+,\d+")
                    self.assertIsNotNone(common)
                    for k in ("lineHeight", "base", "scaleW", "scaleH", "pages"):
                        self.assertIn(k, common)
                    self.assertEqual(common["pages"], "1")
                    self.assertEqual(pages, ["%s%s.png" % (base, sfx)])
                    page = load_image(path("%s/%s" % (inv.FONT_FOLDER, pages[0])))
                    self.assertEqual(page.size, (int(common["scaleW"]), int(common["scaleH"])))
                    self.assertLessEqual(max(page.size), inv.FONT_MAX_PAGE_HD)
                    missing = sorted(c for c in needed if ord(c) not in chars)
                    self.assertEqual(missing, [])
                    for cid, d in chars.items():
                        for k in ("x", "y", "width", "height", "xoffset", "yoffset", "xadvance"):
                            self.assertIn(k, d, chr(cid))
                        self.assertLessEqual(d["x"] + d["width"], page.size[0])
                        self.assertLessEqual(d["y"] + d["height"], page.size[1])
                        self.assertGreater(d["xadvance"], 0, chr(cid))
                    self.assertEqual(chars[32]["width"], 0)
                    lines[scale] = int(common["lineHeight"])
            self.assertLessEqual(abs(lines[2] - 2 * lines[1]), 3, base)


    def test_no_outline_fills_the_strokes_of_a_small_font(self):
        # An outline drawn below fonts.OUTLINE_MIN_PX fills the gaps between
        # the strokes: such a page holds none of its outline's colour, which
        # the same font drawn large does hold.
        for base, (_key, size, style, _keys) in inv.FONTS.items():
            outline = fonts.FONT_STYLES[style][2]
            if outline is None:
                continue
            for sfx, scale in SUFFIXES:
                page = load_image(path("%s/%s%s.png" % (inv.FONT_FOLDER, base, sfx))).convert("RGBA")
                inked = sum(1 for r, g, b, a in page.getdata()
                            if a > 150 and abs(r - outline[0]) + abs(g - outline[1]) + abs(b - outline[2]) < 40)
                with self.subTest(font=base + sfx):
                    if size * scale < fonts.OUTLINE_MIN_PX:
                        self.assertEqual(inked, 0)
                    else:
                        self.assertGreater(inked, 0)


class Texts(unittest.TestCase):
    def test_strings_files_agree_on_keys_and_placeholders(self):
        files = {}
        for lang in inv.LANGUAGES:
            with open(path(inv.STRINGS_FILES[lang]), "rb") as f:
                files[lang] = parse_strings(f.read())
        for lang, vals in files.items():
            self.assertEqual(sorted(vals), sorted(inv.STRING_KEYS), lang)
            for k, v in vals.items():
                self.assertTrue(v, "%s/%s empty" % (lang, k))
                want = inv.STRING_KEYS[k]
                if isinstance(want, int):
                    self.assertEqual(re.findall(r"%.", v), ["%d"] * want, "%s/%s" % (lang, k))
                else:
                    self.assertNotIn("%", v, "%s/%s" % (lang, k))
                if want == "frame":
                    sheet = inv.CAPTION_SHEET[lang]
                    self.assertIn(v, inv.sheet_frames(sheet), "%s/%s" % (lang, k))
                if want == "font":
                    self.assertIn(v, inv.FONTS)
        for k in inv.STRING_KEYS:
            marks = {lang: re.findall(r"%.", files[lang][k]) for lang in files}
            self.assertEqual(len(set(map(tuple, marks.values()))), 1, k)

    def test_dialog_texts_fit_their_plates(self):
        # (text key, font, the frame it stands on, that frame's scale, the
        # width it shares with a number of up to six 15-point digits)
        cases = [("Win", "title_red", "bg_title_win.png", 1.0, 0),
                 ("Lose", "title_green", "pop_title.png", 1.0, 0),
                 ("Over", "title_green", "bg_title_over.png", 1.0, 0),
                 ("Pause", "title_green", "pop_title.png", 1.0, 0),
                 ("skip", "btn", "btn_common.png", 0.6, 0)]
        cases += [(k, "panel", "bg_score_list.png", 1.0, 6 * 15 + 30)
                  for k in ("ScoreLevel", "BestScore", "Score", "Level")]
        advances = {}
        for base in {c[1] for c in cases}:
            with open(path("%s/%s.fnt" % (inv.FONT_FOLDER, base)), "rb") as f:
                advances[base] = {cid: d["xadvance"] for cid, d in parse_fnt(f.read())[3].items()}
        for lang in inv.LANGUAGES:
            with open(path(inv.STRINGS_FILES[lang]), "rb") as f:
                strings = parse_strings(f.read())
            for key, font, frame, scale, shared in cases:
                width = sum(advances[font][ord(c)] for c in strings[key])
                room = inv.FRAMES[frame][0] * scale - shared
                self.assertLessEqual(width, room, "%s/%s: %d points on %s" % (lang, key, width, frame))

    def test_ui_file_is_readable_by_the_current_reader(self):
        with open(path("%s/%s" % (inv.UI_FOLDER, inv.UI_FILE)), "rb") as f:
            doc = json.loads(f.read().decode("utf-8"))
        self.assertGreaterEqual(version_integer(doc["version"]), 250)
        self.assertGreater(doc["designWidth"], 0)
        self.assertGreater(doc["designHeight"], 0)
        self.assertEqual(doc["animation"], {"actionlist": []})
        frames = set()
        for sheet in doc["textures"]:
            self.assertEqual(inv.sheet_folder(sheet), inv.UI_FOLDER)
            for sfx, _s in SUFFIXES:
                self.assertTrue(os.path.isfile(path("%s/%s%s.plist" % (inv.UI_FOLDER, sheet, sfx))))
            frames.update(inv.sheet_frames(sheet))
        root = doc["widgetTree"]
        self.assertEqual(root["classname"], "Layout")
        widgets = {w["options"].get("name"): w for w in walk_widgets(root)}
        for name, cls in inv.UI_WIDGETS.items():
            self.assertEqual(widgets[name]["classname"], cls, name)
        self.assertTrue(widgets["btnClose"]["options"].get("touchAble"))
        sv = widgets["svContainer"]["options"]
        self.assertTrue(sv.get("touchAble"))
        self.assertEqual(int(sv.get("direction", 0)), 1)
        self.assertEqual(sv.get("width"), 260)
        self.assertNotEqual(widgets["lbfTitles"]["options"]["fileNameData"].get("resourceType", 0), 0)
        for w in walk_widgets(root):
            for k, v in w["options"].items():
                if k.endswith("Data") and isinstance(v, dict) and v.get("resourceType") == 1 and v.get("path"):
                    self.assertIn(v["path"], frames, k)


class Particles(unittest.TestCase):
    def test_particle_files(self):
        finite = {"tessar.plist", "bombedfire.plist", "fishtessar.plist", "winstar.plist"}
        for name, tex in inv.PARTICLES.items():
            with self.subTest(particle=name):
                with open(path("%s/%s" % (inv.PARTICLE_FOLDER, name)), "rb") as f:
                    d = plistlib.load(f)
                self.assertIn(d["emitterType"], (0, 1))
                self.assertNotEqual(d["particleLifespan"], 0)
                self.assertGreater(d["maxParticles"], 0)
                keys = ["angle", "duration", "blendFuncSource", "blendFuncDestination", "startColorRed",
                        "finishColorAlpha", "startParticleSize", "finishParticleSize", "sourcePositionx",
                        "rotationStart", "particleLifespanVariance"]
                keys += (["gravityx", "speed", "radialAcceleration", "tangentialAcceleration"]
                         if d["emitterType"] == 0 else ["maxRadius", "minRadius", "rotatePerSecond"])
                for k in keys:
                    self.assertIn(k, d)
                self.assertEqual(d["textureFileName"], tex)
                self.assertTrue(any(os.path.isfile(path(os.path.join(f, tex))) for f in inv.SEARCH_ORDER))
                if name in finite:
                    self.assertGreater(d["duration"], 0)
        with open(path("%s/tooltail.plist" % inv.PARTICLE_FOLDER), "rb") as f:
            d = plistlib.load(f)
        self.assertEqual(d["duration"], -1)
        self.assertLessEqual(d["maxParticles"], 500)


class Sounds(unittest.TestCase):
    def probe(self, rel):
        out = subprocess.run([FFPROBE, "-v", "error", "-show_entries", "format=format_name,duration:stream=codec_name",
                              "-of", "json", path(rel)], check=True, capture_output=True).stdout
        return json.loads(out)

    def test_sounds_decode_with_the_right_codecs(self):
        cases = [("%s/%s.mp3" % (inv.SOUND_FOLDER, e), "mp3", "mp3", 0.03) for e in inv.EFFECTS]
        cases.append(("%s/%s" % (inv.SOUND_FOLDER, inv.POP_SOUND), "aac", "aac", 0.05))
        cases += [("%s/%s.m4a" % (inv.SOUND_FOLDER, m), "mp4", "aac", 30.0) for m in inv.MUSIC]
        for rel, fmt, codec, min_len in cases:
            with self.subTest(sound=rel):
                p = self.probe(rel)
                self.assertIn(fmt, p["format"]["format_name"])
                self.assertEqual([s["codec_name"] for s in p["streams"]], [codec])
                if "duration" in p["format"]:
                    self.assertGreaterEqual(float(p["format"]["duration"]), min_len)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[1])
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.abspath(sys.argv[2]))
    import inventory as inv  # noqa: E402
    import texts  # noqa: E402
    import fonts  # noqa: E402
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
