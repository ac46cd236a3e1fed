"""The game's resource inventory: every name the game asks the engine for.

This module is the single source of truth for the generator and for the tests
that check the generated tree.  It imports nothing but the standard library, so
a test can load it straight from the source tree.

Sizes are in points; "-hd" files hold twice as many pixels.
"""

HD_SUFFIX = "-hd"
COLOURS = ("yellow", "red", "green", "blue", "pink")
LANGUAGES = ("en", "zh", "jp")
STRINGS_FILES = {"en": "Localized_en", "zh": "Localized_zh", "jp": "Localized_jp"}

# ---------------------------------------------------------------------------
# Sprite frames: name -> (width, height, drawer, parameters)
# ---------------------------------------------------------------------------
FRAMES = {}


def _f(name, w, h, drawer, **kw):
    assert name not in FRAMES, name
    FRAMES[name] = (w, h, drawer, kw)


for _c in COLOURS:
    _f(_c + ".png", 32, 32, "tile", colour=_c, lit=False)
    _f(_c + "_on.png", 32, 32, "tile", colour=_c, lit=True)
    _f(_c + "_star.png", 20, 20, "small_star", colour=_c)

BG_HEIGHT = 700  # covers 320 x 693 (19.5:9) under the fixed-width policy

# play scene
_f("bg_beijing.png", 320, BG_HEIGHT, "background", variant="play")
_f("btn_pause.png", 30, 30, "round_button", icon="pause", colour="orange")
_f("bg_item.png", 100, 36, "bar_plate", style="item")
_f("bg_color.png", 200, 44, "bar_plate", style="picker")
for _it in ("color", "boom", "redo"):
    _f("item_%s.png" % _it, 32, 32, "item", kind=_it, on=False)
    _f("item_%s_on.png" % _it, 32, 32, "item", kind=_it, on=True)
_f("screenbtncoin.png", 96, 28, "coin_button")
_f("menu_screenbtncoin.png", 96, 28, "coin_button")
_f("screennumbg3.png", 100, 24, "number_plate")
_f("screennumbg2.png", 56, 24, "number_plate")
_f("clear_popo.png", 120, 120, "bubble", tint="blue")
_f("clear_lighter.png", 200, 200, "rays")
_f("clear_text.png", 140, 44, "badge_text", text="TARGET CLEAR!")
_f("starlight.png", 20, 20, "twinkle")
for _i, (_p, _t) in enumerate((("good", "Good!"), ("excellent", "Excellent!"),
                               ("perfect", "Perfect!"), ("impossible", "Impossible!"),
                               ("ohmygod", "Oh My God!"))):
    _f("praise_%s.png" % _p, 160, 50, "praise", text=_t, level=_i)
for _i in range(5):
    _f("popoani%04d.png" % _i, 80, 80, "bubble_burst", step=_i)
_f("pop_bg.png", 236, 230, "panel", style="pop")
_f("pop_title.png", 200, 44, "title_plate", colour="blue")
_f("btn_close.png", 32, 32, "round_button", icon="close", colour="red")
_f("btn_common.png", 150, 50, "pill_button", colour="green")
_f("ico_coin.png", 16, 16, "coin")

# fish (praise animation) and the light strip
for _n in range(1, 6):
    for _s in range(2):
        _f("fish%d_%d.png" % (_n, _s), 90, 60, "fish", kind=_n, phase=_s)
for _i in range(15):
    _f("lightb%04d.png" % _i, 60, 60, "light_frame", step=_i)

# caption frames (values of GameStage, GameTargetScore, GameScore, MenuBestScore)
CAPTIONS = {
    "stage": (50, 20, {"en": "LEVEL", "zh": "关卡", "jp": "ステージ"}),
    "target": (64, 20, {"en": "TARGET", "zh": "目标", "jp": "目標"}),
    "score": (50, 20, {"en": "SCORE", "zh": "得分", "jp": "スコア"}),
    "best": (50, 20, {"en": "BEST", "zh": "最高分", "jp": "ベスト"}),
}
for _cap, (_w, _h, _texts) in CAPTIONS.items():
    for _lang, _t in _texts.items():
        _f("cap_%s_%s.png" % (_cap, _lang), _w, _h, "caption", text=_t)

# main menu
_f("bg_start.png", 320, BG_HEIGHT, "background", variant="menu")
_f("btn_start.png", 90, 90, "round_button", icon="play", colour="green", big=True)
_f("btn_continue.png", 64, 64, "round_button", icon="resume", colour="orange")
_f("btn_score.png", 64, 64, "round_button", icon="list", colour="blue")
_f("btn_store.png", 64, 64, "round_button", icon="coin", colour="yellow")
_f("ico_hscore.png", 64, 64, "round_button", icon="crown", colour="purple")
_f("btn_setting.png", 56, 56, "round_button", icon="gear", colour="grey")
_f("btn_rate.png", 40, 40, "round_button", icon="star", colour="pink")
_f("btn_help.png", 44, 44, "round_button", icon="help", colour="teal")
_f("btn_sound.png", 44, 44, "round_button", icon="sound", colour="teal")
_f("btn_sound_off.png", 44, 44, "round_button", icon="sound", colour="teal", off=True)
_f("btn_music.png", 44, 44, "round_button", icon="music", colour="teal")
_f("btn_music_off.png", 44, 44, "round_button", icon="music", colour="teal", off=True)
_f("popo1.png", 110, 110, "bubble", tint="cyan")
_f("popo2.png", 78, 78, "bubble", tint="cyan")
_f("bg_rateandcontinue.png", 260, 200, "panel", style="pop")

# win / game over / lose / pause / no-coins
_f("bg_panel.png", 280, 300, "panel", style="big")
_f("bg_title_win.png", 200, 44, "title_plate", colour="gold")
_f("bg_title_over.png", 200, 44, "title_plate", colour="purple")
for _i in (1, 2, 3):
    _f("star%d.png" % _i, 56, 56, "award_star", on=True, index=_i)
    _f("star%d_off.png" % _i, 56, 56, "award_star", on=False, index=_i)
_f("bg_score_list.png", 240, 36, "row_plate")
_f("buy_replay.png", 76, 56, "wide_button", icon="replay", colour="green")
_f("buy_next.png", 76, 56, "wide_button", icon="skip", colour="orange")
for _n, _icon, _col in (("menu", "home", "orange"), ("next", "next", "green"),
                        ("newgame", "newgame", "blue"), ("play", "play", "green")):
    _f("btn_%s.png" % _n, 60, 60, "round_button", icon=_icon, colour=_col)
    _f("btn_%s_on.png" % _n, 60, 60, "round_button", icon=_icon, colour=_col, pressed=True)
_f("btn_hscore_s.png", 60, 60, "round_button", icon="crown", colour="purple")
_f("bg_newrecord.png", 80, 40, "stamp", text="NEW BEST")
for _n, _icon in (("pmusic", "music"), ("psound", "sound")):
    _f("btn_%s.png" % _n, 48, 48, "round_button", icon=_icon, colour="teal")
    _f("btn_%s_off.png" % _n, 48, 48, "round_button", icon=_icon, colour="teal", off=True)
for _n, _icon, _col in (("bplay", "play", "green"), ("bbuy", "coin", "orange")):
    _f("btn_%s.png" % _n, 80, 40, "wide_button", icon=_icon, colour=_col)
    _f("btn_%s_on.png" % _n, 80, 40, "wide_button", icon=_icon, colour=_col, pressed=True)
_f("btn_rate2.png", 40, 40, "round_button", icon="star", colour="pink")

# shop
_f("bg_popuplg.png", 280, 380, "panel", style="big")
_f("bg_coin.png", 250, 50, "row_plate", coins=True)
_f("btn_buy.png", 80, 36, "pill_button", colour="orange")

# level-score table
_f("bg_score_stage.png", 80, 86, "stage_cell")
_f("ico_score_star_off.png", 16, 16, "mini_star", on=False)
_f("ico_score_star_on.png", 16, 16, "mini_star", on=True)
_f("ls_frame.png", 290, 360, "panel", style="big")

# daily bonus
_f("bg_window.png", 300, 250, "panel", style="big")
_f("bg_title.png", 200, 44, "title_plate", colour="gold")
_f("btn_today.png", 64, 80, "day_button", today=True)
_f("btn_other.png", 64, 80, "day_button", today=False)
_f("tag_over.png", 32, 32, "corner_tag", colour="grey")
_f("tag_days.png", 32, 32, "corner_tag", colour="red")
_f("bg_amount.png", 110, 36, "amount_plate")

# help
_f("bg_help.png", 320, 460, "help_board")
for _i in range(1, 5):
    _f("bg_help%d.png" % _i, 320, 440, "help_page", page=_i)
_f("dot_help1.png", 10, 10, "dot", on=False)
_f("dot_help2.png", 10, 10, "dot", on=True)
_f("btn_contact.png", 80, 30, "pill_button", colour="blue", icon="mail")
_f("btn_hclose.png", 40, 40, "round_button", icon="close", colour="red")

# ---------------------------------------------------------------------------
# Sprite sheets: (base name, folder, frames).  A frame listed in several
# sheets is drawn once and packed identically into each of them.
# ---------------------------------------------------------------------------
_POPOANI = ["popoani%04d.png" % i for i in range(5)]
_STAR_FRAMES = {c: [c + ".png", c + "_on.png", c + "_star.png"] for c in COLOURS}


def _caps(lang):
    return ["cap_%s_%s.png" % (c, lang) for c in CAPTIONS]


SHEETS = [
    ("gamescreen", "paker", [
        "bg_beijing.png", "btn_pause.png", "bg_item.png", "bg_color.png",
        "item_color.png", "item_color_on.png", "item_boom.png", "item_boom_on.png",
        "item_redo.png", "item_redo_on.png", "screenbtncoin.png", "screennumbg2.png",
        "screennumbg3.png", "clear_popo.png", "clear_lighter.png", "clear_text.png",
        "starlight.png", "praise_good.png", "praise_excellent.png", "praise_perfect.png",
        "praise_impossible.png", "praise_ohmygod.png"] + _POPOANI + [
        "pop_bg.png", "pop_title.png", "btn_close.png", "btn_common.png", "ico_coin.png"]),
    ("fishanimation", "animation", ["fish%d_%d.png" % (n, s) for n in range(1, 6) for s in range(2)]),
    ("red", "paker", _STAR_FRAMES["red"]),
    ("blue", "paker", _STAR_FRAMES["blue"]),
    ("pink", "paker", _STAR_FRAMES["pink"]),
    ("yellow", "paker", _STAR_FRAMES["yellow"]),
    ("green", "paker", _STAR_FRAMES["green"]),
    ("lightani", "animation", ["lightb%04d.png" % i for i in range(15)]),
    ("gameen", "paker", _caps("en") + _caps("jp")),
    ("gamecn", "paker", _caps("zh")),
    ("menuscreen", "screen", [
        "bg_start.png", "menu_screenbtncoin.png", "screennumbg3.png", "btn_start.png",
        "btn_continue.png", "btn_score.png", "btn_store.png", "ico_hscore.png",
        "btn_setting.png", "btn_rate.png", "btn_help.png", "btn_sound.png",
        "btn_sound_off.png", "btn_music.png", "btn_music_off.png", "popo1.png", "popo2.png",
        "bg_rateandcontinue.png", "btn_close.png", "btn_common.png", "pop_bg.png",
        "pop_title.png"] + _POPOANI),
    ("winscreen", "screen", [
        "bg_panel.png", "bg_title_win.png", "star1.png", "star2.png", "star3.png",
        "star1_off.png", "star2_off.png", "star3_off.png", "bg_score_list.png",
        "buy_replay.png", "clear_popo.png", "ico_coin.png", "btn_menu.png", "btn_menu_on.png",
        "btn_next.png", "btn_next_on.png", "pop_bg.png", "pop_title.png", "btn_bplay.png",
        "btn_bplay_on.png", "btn_bbuy.png", "btn_bbuy_on.png", "btn_rate2.png"] + _POPOANI),
    ("gameover", "screen", [
        "bg_panel.png", "bg_title_over.png", "bg_score_list.png", "btn_newgame.png",
        "btn_newgame_on.png", "btn_menu.png", "btn_menu_on.png", "btn_hscore_s.png",
        "bg_newrecord.png"]),
    ("losescreen", "screen", [
        "pop_bg.png", "pop_title.png", "buy_replay.png", "clear_popo.png", "ico_coin.png",
        "buy_next.png", "btn_common.png"] + _POPOANI),
    ("pausescreen", "screen", [
        "pop_bg.png", "pop_title.png", "btn_newgame.png", "btn_newgame_on.png", "btn_play.png",
        "btn_play_on.png", "btn_menu.png", "btn_menu_on.png", "btn_pmusic.png",
        "btn_pmusic_off.png", "btn_psound.png", "btn_psound_off.png"]),
    ("store", "screen", [
        "bg_popuplg.png", "pop_title.png", "btn_close.png", "bg_coin.png", "ico_coin.png",
        "btn_buy.png"]),
    ("levelscorescreen", "screen", [
        "bg_score_stage.png", "ico_score_star_off.png", "ico_score_star_on.png",
        "ls_frame.png", "btn_close.png"]),
    ("dailybonus", "screen", [
        "bg_beijing.png", "bg_window.png", "bg_title.png", "btn_today.png", "btn_other.png",
        "tag_over.png", "tag_days.png", "btn_close.png", "bg_amount.png"]),
    ("helpscreen", "screen", [
        "bg_help.png", "bg_help1.png", "bg_help2.png", "bg_help3.png", "bg_help4.png",
        "btn_start.png", "dot_help1.png", "dot_help2.png", "btn_contact.png", "btn_hclose.png"]),
]

# Frame-name animations: (format, first index, count, sheet)
ANIMATIONS = [
    ("popoani%04d.png", 0, 5, "gamescreen"),
    ("lightb%04d.png", 0, 15, "lightani"),
] + [("fish%d_%%d.png" % n, 0, 2, "fishanimation") for n in range(1, 6)]

# ---------------------------------------------------------------------------
# Standalone images (each as name.png and name-hd.png)
# ---------------------------------------------------------------------------
# texture-grid strips: base -> (folder, cell w, cell h, columns, rows, drawer, parameters)
STRIPS = {c + "_ani": ("animation", 32, 32, 4, 1, "burst_strip", {"colour": c}) for c in COLOURS}
STRIPS["coin_animation"] = ("animation", 24, 24, 12, 1, "coin_strip", {})

# images replacing particle textures: base -> (folder, w, h, drawer, parameters)
IMAGES = {
    "blue_particle": ("particle", 16, 16, "soft_bubble", {}),
    "tessar_particle": ("particle", 16, 16, "sparkle_dot", {}),
    "star_win_pr": ("particle", 16, 16, "particle_star", {}),
}

# character atlases, 12 cells from '.': base -> (item w, item h, style)
ATLAS_CHARS = "./0123456789"
# atlases going on past '9' to the letters of abbreviated counts (1.2M, 199K,
# 2.1B): every character from ':' to 'M' has its cell
ATLAS_EXTRA_CHARS = {"number1": "".join(chr(c) for c in range(ord(":"), ord("M") + 1))}


def atlas_chars(base):
    """The characters of an atlas's cells, in order from '.'."""
    return ATLAS_CHARS + ATLAS_EXTRA_CHARS.get(base, "")

ATLASES = {
    "number1": (15, 18, "white"),
    "number2": (15, 18, "gold"),
    "number3": (50, 55, "big"),
    "number4": (15, 18, "orange"),
    "number6": (10, 13, "white_small"),
}
ATLAS_FOLDER = "fonts"

# ---------------------------------------------------------------------------
# Bitmap fonts: base -> (strings key naming it, size in points, style, keys of
# the texts drawn with it).  The glyph set is ASCII 32-126 plus every character
# of those texts in all languages.
# ---------------------------------------------------------------------------
FONTS = {
    "title_green": ("FontNameTitleGreen", 24, "title_green",
                    ["Lose", "Over", "Pause", "NoCoinTitle", "Store", "ScoreHistory", "Rating"]),
    "title_red": ("FontNameTitleRed", 24, "title_red", ["Win"]),
    # over the play scene
    "content": ("FontNameContent", 15, "content", ["Blocks", "Bonus", "Remain", "Stage", "Target"]),
    # on the dialogs' light panels: dark ink, no outline
    "panel": ("FontNamePanel", 15, "panel",
              ["ScoreLevel", "BestScore", "Score", "Level", "NoCoin", "NewGameConfirm", "RatingMessage",
               "RatingMessagePop", "Ratingyes"] + ["HelpRule%d" % i for i in range(1, 8)]),
    "btn": ("FontNameBtn", 17, "btn",
            ["skip", "NewGame", "ContinueGame", "Ratingyes", "Ratingno", "DailyBonus"]),
    "bonus": ("FontNameBonus", 9, "bonus",
              ["BonusGetted"] + ["BonusGetDay%d" % i for i in range(1, 8)]),
}
FONT_FOLDER = "fonts"
FONT_MAX_PAGE_HD = 1024

# ---------------------------------------------------------------------------
# Particles: file -> (texture file it names, or None when the game replaces it)
# ---------------------------------------------------------------------------
PARTICLE_FOLDER = "particle"
PARTICLES = {
    "tessar.plist": "p_glow.png",
    "tooltail.plist": "p_spark.png",
    "bombfire.plist": "p_fire.png",
    "bombedfire.plist": "p_smoke.png",
    "fishtessar.plist": "p_spark.png",
    "winstar.plist": "p_spark.png",
    "tail.plist": "p_glow.png",
}
PARTICLE_TEXTURES = ("p_fire.png", "p_smoke.png", "p_spark.png", "p_glow.png")
PARTICLE_TEXTURE_PX = 32

# ---------------------------------------------------------------------------
# Sounds (folder "sound"): effects "name.mp3", the pop "clearpop.aac", music
# "background.m4a".
# ---------------------------------------------------------------------------
SOUND_FOLDER = "sound"
EFFECTS = ["button_click", "select", "popsup", "landing", "changecolor", "undo", "bomb",
           "targetclear", "effect1", "effect2", "effect3", "effect4", "effect5",
           "star1", "star2", "star3", "fail", "newrecord", "money_receive"]
POP_SOUND = "clearpop.aac"
MUSIC = ["background"]

# ---------------------------------------------------------------------------
# Strings files: key -> number of "%d" in the value ("frame" for frame names,
# "font" for font base names).
# ---------------------------------------------------------------------------
STRING_KEYS = {
    "FontNameTitleGreen": "font", "FontNameTitleRed": "font", "FontNameContent": "font",
    "FontNameBtn": "font", "FontNameBonus": "font", "FontNamePanel": "font",
    "GameStage": "frame", "GameTargetScore": "frame", "GameScore": "frame",
    "MenuBestScore": "frame",
    "Stage": 1, "Target": 1, "Bonus": 1, "Remain": 1, "Blocks": 2,
    "DailyBonus": 0, "BonusGetted": 0, "BonusGetDay1": 0, "BonusGetDay2": 0,
    "BonusGetDay3": 0, "BonusGetDay4": 0, "BonusGetDay5": 0, "BonusGetDay6": 0,
    "BonusGetDay7": 1,
    "ScoreHistory": 0, "NewGameConfirm": 0, "NewGame": 0, "ContinueGame": 0,
    "Win": 0, "ScoreLevel": 0, "BestScore": 0, "Lose": 0, "skip": 0, "Over": 0,
    "Score": 0, "Level": 0, "Pause": 0, "NoCoinTitle": 0, "NoCoin": 2, "Store": 0,
    "Rating": 0, "RatingMessage": 0, "RatingMessagePop": 0, "Ratingyes": 0, "Ratingno": 0,
    "HelpRule1": 0, "HelpRule2": 0, "HelpRule3": 0, "HelpRule4": 0, "HelpRule5": 0,
    "HelpRule6": 0, "HelpRule7": 0,
}
CAPTION_KEYS = {"GameStage": "stage", "GameTargetScore": "target", "GameScore": "score",
                "MenuBestScore": "best"}
# the sheet holding each language's caption frames (Japanese loads gameen)
CAPTION_SHEET = {"en": "gameen", "jp": "gameen", "zh": "gamecn"}

# ---------------------------------------------------------------------------
# Studio UI file
# ---------------------------------------------------------------------------
UI_FILE = "levelscorescreen.ExportJson"
UI_FOLDER = "screen"
UI_TEXTURES = ["levelscorescreen"]
UI_WIDGETS = {"lbfTitles": "LabelBMFont", "btnClose": "Button", "svContainer": "ScrollView"}

# ---------------------------------------------------------------------------
# Product values (Info.plist in the resource root): placeholders of our own.
# The hosts end in ".invalid", so nothing can ever reach a real server.
# ---------------------------------------------------------------------------
INFO_PLIST = "Info.plist"
PRODUCT_INFO = {
    "CFBundleIdentifier": "org.tessera.stars",
    "CFBundleName": "Tessera Stars",
    "CFBundleShortVersionString": "1.0",
    "CFBundleVersion": "1.0.0",
    "CFBundleURLTypes": [{"CFBundleURLName": "tesserastars", "CFBundleURLSchemes": ["corvalent-tesserastars"]}],
    "TesseraServerAddress": "http://server.tessera-stars.invalid/",
    "TesseraRecommendListURL": "http://server.tessera-stars.invalid/recommend_ios.txt",
    "TesseraTrackingIdentifier": "TA-12345678-1",
    "TesseraFeedbackMailbox": "feedback@tessera-stars.invalid",
    "TesseraStoreHost": "store.tessera-stars.invalid",
    "TesseraStoreAppIdentifier": "100000001",
    "TesseraAds": {
        "MediationAppKeyPhone": "0c1b7a3e2d4f8091a6c5e3b2d7f01948",
        "MediationAppKeyTablet": "3a7d0e2c91f4b6d8a0c3e5f7b9d1e2a4",
        "AdUnitPrefix": "tessera-app-pub-",
        "BannerUnitFirst": "5213947062851347/9146203758",
        "InterstitialUnitFirst": "5213947062851347/6031872945",
        "BannerUnitSecond": "7360418259437812/2849510634",
        "InterstitialUnitSecond": "7360418259437812/8093716425",
    },
}

# ---------------------------------------------------------------------------
# Derived listings
# ---------------------------------------------------------------------------


def sheet_folder(name):
    for base, folder, _frames in SHEETS:
        if base == name:
            return folder
    return None


def sheet_frames(name):
    for base, _folder, frames in SHEETS:
        if base == name:
            return list(frames)
    return None


def all_frame_names():
    names = set()
    for _b, _f2, frames in SHEETS:
        names.update(frames)
    return sorted(names)


def bundle_files():
    """Every file of the resource root, as paths relative to it."""
    out = []
    for lang in LANGUAGES:
        out.append(STRINGS_FILES[lang])
    for base, folder, _frames in SHEETS:
        for sfx in ("", HD_SUFFIX):
            out.append("%s/%s%s.plist" % (folder, base, sfx))
            out.append("%s/%s%s.png" % (folder, base, sfx))
    for base, spec in STRIPS.items():
        for sfx in ("", HD_SUFFIX):
            out.append("%s/%s%s.png" % (spec[0], base, sfx))
    for base, spec in IMAGES.items():
        for sfx in ("", HD_SUFFIX):
            out.append("%s/%s%s.png" % (spec[0], base, sfx))
    for base in ATLASES:
        for sfx in ("", HD_SUFFIX):
            out.append("%s/%s%s.png" % (ATLAS_FOLDER, base, sfx))
    for base in FONTS:
        for sfx in ("", HD_SUFFIX):
            out.append("%s/%s%s.fnt" % (FONT_FOLDER, base, sfx))
            out.append("%s/%s%s.png" % (FONT_FOLDER, base, sfx))
    for name in PARTICLES:
        out.append("%s/%s" % (PARTICLE_FOLDER, name))
    for name in PARTICLE_TEXTURES:
        out.append("%s/%s" % (PARTICLE_FOLDER, name))
    for name in EFFECTS:
        out.append("%s/%s.mp3" % (SOUND_FOLDER, name))
    out.append("%s/%s" % (SOUND_FOLDER, POP_SOUND))
    for name in MUSIC:
        out.append("%s/%s.m4a" % (SOUND_FOLDER, name))
    out.append("%s/%s" % (UI_FOLDER, UI_FILE))
    out.append(INFO_PLIST)
    return out


def names_by_kind():
    """The names the game passes to the engine, by the call that takes them.

    "frame": sprite-frame names; "sheet": bases for getPlistName; "image":
    bases for getPngName; "font": bases for getFntName; "particle": particle
    plists; "effect": playEffect names (".mp3" added); "sound": files played
    directly; "music": playBackgroundMusic names (".m4a" added); "ui": the UI
    file; "widget": widget names looked up in it; "string": strings keys.
    """
    return {
        "frame": set(all_frame_names()),
        "sheet": {b for b, _f, _n in SHEETS},
        "image": set(STRIPS) | set(IMAGES) | set(ATLASES),
        "font": set(FONTS),
        "particle": set(PARTICLES),
        "effect": set(EFFECTS),
        "sound": {POP_SOUND},
        "music": set(MUSIC),
        "ui": {UI_FILE},
        "widget": set(UI_WIDGETS),
        "string": set(STRING_KEYS),
    }


SEARCH_ORDER = ("particle", "fonts", "animation", "sound", "paker", "screen", "")
