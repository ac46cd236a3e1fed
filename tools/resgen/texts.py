"""The game's texts in three languages, the strings files and the UI file."""
import json
import re

import inventory as inv

_FONT_VALUES = {inv.FONTS[b][0]: b for b in inv.FONTS}


def _captions(lang):
    return {key: "cap_%s_%s.png" % (cap, lang) for key, cap in inv.CAPTION_KEYS.items()}


EN = {
    "Stage": "Level %d",
    "Target": "Target %d",
    "Bonus": "Bonus %d",
    "Remain": "%d stars left",
    "Blocks": "%d stars  %d pts",
    "DailyBonus": "Daily Bonus",
    "BonusGetted": "Taken",
    "BonusGetDay1": "Day 1", "BonusGetDay2": "Day 2", "BonusGetDay3": "Day 3",
    "BonusGetDay4": "Day 4", "BonusGetDay5": "Day 5", "BonusGetDay6": "Day 6",
    "BonusGetDay7": "Day %d",
    "ScoreHistory": "Level Scores",
    "NewGameConfirm": "A game is in progress.\\nStart a new game?",
    "NewGame": "New game",
    "ContinueGame": "Continue",
    "Win": "Level Clear!",
    "ScoreLevel": "Level score",
    "BestScore": "Best",
    "Lose": "Missed!",
    "skip": "Give up",
    "Over": "Game Over",
    "Score": "Score",
    "Level": "Level",
    "Pause": "Paused",
    "NoCoinTitle": "Not enough coins",
    "NoCoin": "You need %d coins.\\nYou have %d.",
    "Store": "Coin Shop",
    "Rating": "Rate us",
    "RatingMessage": "Do you enjoy the game?\\nPlease rate it!",
    "RatingMessagePop": "Rate the game and\\nget 1000 coins!",
    "Ratingyes": "Rate now",
    "Ratingno": "Later",
    "HelpRule1": "Tap a group of two or more\\nstars of the same colour\\nto select it.",
    "HelpRule2": "Tap the group again to pop it.\\nPopping n stars scores\\n5 x n x n points.",
    "HelpRule3": "Reach the target score to\\nclear the level. Fewer than\\n10 stars left earn a bonus\\nof 2000 - 20 x n x n.",
    "HelpRule4": "Bomb: removes the one\\nstar you tap.",
    "HelpRule5": "Paint: gives a star\\nthe colour you choose.",
    "HelpRule6": "Undo: takes a move back.",
    "HelpRule7": "Tap Start to play.\\nHere are 500 coins!",
}

ZH = {
    "Stage": "第%d关",
    "Target": "目标 %d",
    "Bonus": "奖励 %d",
    "Remain": "剩余%d颗星",
    "Blocks": "%d颗星  %d分",
    "DailyBonus": "每日奖励",
    "BonusGetted": "已领取",
    "BonusGetDay1": "第1天", "BonusGetDay2": "第2天", "BonusGetDay3": "第3天",
    "BonusGetDay4": "第4天", "BonusGetDay5": "第5天", "BonusGetDay6": "第6天",
    "BonusGetDay7": "第%d天",
    "ScoreHistory": "关卡成绩",
    "NewGameConfirm": "当前有一局游戏。\\n要开始新游戏吗？",
    "NewGame": "新游戏",
    "ContinueGame": "继续",
    "Win": "过关！",
    "ScoreLevel": "本关得分",
    "BestScore": "最高分",
    "Lose": "未达到目标",
    "skip": "不用了",
    "Over": "游戏结束",
    "Score": "得分",
    "Level": "关卡",
    "Pause": "暂停",
    "NoCoinTitle": "金币不足",
    "NoCoin": "需要%d金币。\\n你有%d金币。",
    "Store": "金币商店",
    "Rating": "给我们评分",
    "RatingMessage": "喜欢这个游戏吗？\\n请给它评分！",
    "RatingMessagePop": "为游戏评分\\n即得1000金币！",
    "Ratingyes": "去评分",
    "Ratingno": "以后再说",
    "HelpRule1": "点击两个或更多\\n相连的同色星星\\n即可选中。",
    "HelpRule2": "再次点击即可消除。\\n消除n颗星星得到\\n5 x n x n分。",
    "HelpRule3": "达到目标分数即可过关。\\n剩余星星少于10颗时\\n获得奖励\\n2000 - 20 x n x n分。",
    "HelpRule4": "炸弹：消除你点击的\\n那一颗星星。",
    "HelpRule5": "油漆：把一颗星星\\n变成你选的颜色。",
    "HelpRule6": "撤销：收回上一步。",
    "HelpRule7": "点击开始进行游戏。\\n送你500金币！",
}

JP = {
    "Stage": "ステージ %d",
    "Target": "目標 %d",
    "Bonus": "ボーナス %d",
    "Remain": "残り%d個",
    "Blocks": "%d個  %d点",
    "DailyBonus": "デイリーボーナス",
    "BonusGetted": "受取済",
    "BonusGetDay1": "1日目", "BonusGetDay2": "2日目", "BonusGetDay3": "3日目",
    "BonusGetDay4": "4日目", "BonusGetDay5": "5日目", "BonusGetDay6": "6日目",
    "BonusGetDay7": "%d日目",
    "ScoreHistory": "ステージ記録",
    "NewGameConfirm": "プレイ中のゲームがあります。\\n新しく始めますか？",
    "NewGame": "新しく始める",
    "ContinueGame": "続ける",
    "Win": "クリア！",
    "ScoreLevel": "ステージスコア",
    "BestScore": "ベスト",
    "Lose": "目標未達成",
    "skip": "やめる",
    "Over": "ゲームオーバー",
    "Score": "スコア",
    "Level": "ステージ",
    "Pause": "一時停止",
    "NoCoinTitle": "コイン不足",
    "NoCoin": "コインが%d枚必要です。\\n所持：%d枚",
    "Store": "コインショップ",
    "Rating": "評価のお願い",
    "RatingMessage": "ゲームは楽しめましたか？\\nぜひ評価してください！",
    "RatingMessagePop": "評価すると\\n1000コインもらえます！",
    "Ratingyes": "評価する",
    "Ratingno": "あとで",
    "HelpRule1": "同じ色の星が2つ以上\\nつながったところを\\nタップして選びます。",
    "HelpRule2": "もう一度タップで消えます。\\nn個消すと\\n5 x n x n点。",
    "HelpRule3": "目標スコアでクリア。\\n残りが10個未満なら\\nボーナス\\n2000 - 20 x n x n点。",
    "HelpRule4": "爆弾：タップした星を\\n1つだけ消します。",
    "HelpRule5": "ペンキ：星を好きな色に\\n変えます。",
    "HelpRule6": "もどす：ひとつ前へ",
    "HelpRule7": "スタートで遊びましょう。\\n500コインをプレゼント！",
}

TABLE = {"en": EN, "zh": ZH, "jp": JP}


def values(lang):
    """Every key of the strings file of a language, in inventory order."""
    v = {}
    v.update(_FONT_VALUES)
    v.update(_captions(lang))
    v.update(TABLE[lang])
    return {k: v[k] for k in inv.STRING_KEYS}


def displayed(value):
    """The text as the game shows it (escapes resolved)."""
    return value.replace("\\n", "\n")


def check(lang):
    vals = values(lang)
    extra = set(TABLE[lang]) - set(inv.STRING_KEYS)
    if extra:
        raise ValueError("unknown keys in %s: %s" % (lang, sorted(extra)))
    for k, v in vals.items():
        if not v:
            raise ValueError("%s/%s empty" % (lang, k))
        if "//" in v or "/*" in v or "*/" in v or "\n" in v or "=" in v:
            raise ValueError("%s/%s breaks the strings syntax" % (lang, k))
        if v[0] in "\" \t" or v[-1] in "\";  \t":
            raise ValueError("%s/%s starts or ends with a stripped character" % (lang, k))
        want = inv.STRING_KEYS[k]
        if isinstance(want, int):
            found = re.findall(r"%.", v)
            if found != ["%d"] * want:
                raise ValueError("%s/%s has %s, wants %d x %%d" % (lang, k, found, want))


def strings_file(lang):
    check(lang)
    lines = ["/* Tessera: %s texts */" % lang]
    for k, v in values(lang).items():
        lines.append('"%s" = "%s";' % (k, v))
    return ("\n".join(lines) + "\n").encode("utf-8")


def font_texts(base):
    """Every displayed character of the texts drawn with one font, all languages."""
    keys = inv.FONTS[base][3]
    chars = set()
    for lang in inv.LANGUAGES:
        vals = values(lang)
        for k in keys:
            chars.update(displayed(vals[k]).replace("%d", "0123456789"))
    chars.discard("\n")
    return chars


def ui_file():
    doc = {
        "version": "1.2.0.1",
        "designWidth": 320,
        "designHeight": 480,
        "textures": list(inv.UI_TEXTURES),
        "widgetTree": {
            "classname": "Layout",
            "options": {"name": "root", "adaptScreen": True, "colorType": 0,
                        "width": 320, "height": 480, "touchAble": False},
            "children": [{
                "classname": "ImageView",
                "options": {"name": "imgFrame", "positionType": 1, "positionPercentX": 0.5,
                            "positionPercentY": 0.54, "x": 160, "y": 259,
                            "fileNameData": {"resourceType": 1, "path": "ls_frame.png"}},
                "children": [
                    {"classname": "LabelBMFont",
                     "options": {"name": "lbfTitles", "x": 0, "y": 157, "ZOrder": 2,
                                 "fileNameData": {"resourceType": 1, "path": ""},
                                 "text": ""}},
                    {"classname": "Button",
                     "options": {"name": "btnClose", "x": 132, "y": 167, "ZOrder": 3,
                                 "touchAble": True,
                                 "normalData": {"resourceType": 1, "path": "btn_close.png"},
                                 "pressedData": {"resourceType": 1, "path": "btn_close.png"}}},
                    {"classname": "ScrollView",
                     "options": {"name": "svContainer", "x": -130, "y": -150, "width": 260,
                                 "height": 260, "ZOrder": 1, "touchAble": True, "clipAble": True,
                                 "direction": 1, "bounceEnable": True, "innerWidth": 260,
                                 "innerHeight": 260, "anchorPointX": 0, "anchorPointY": 0}},
                ],
            }],
        },
        "animation": {"actionlist": []},
    }
    return (json.dumps(doc, indent=1, sort_keys=True, ensure_ascii=False) + "\n").encode("utf-8")
