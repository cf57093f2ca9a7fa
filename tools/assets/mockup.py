#!/usr/bin/python3
"""Composes every screen of the game from the generated resources, placing each picture and
label the way the screens' layout steps do, so sizes can be judged by eye before the code
exists. Writes tools/assets/out/screens/<lang>_<screen>.png (not shipped).

Coordinates follow the engine: y grows upwards, a node's position is its centre (anchor 0.5)
in its parent's space, whose origin is the parent's bottom-left corner.
Run:  /usr/bin/python3 tools/assets/mockup.py
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image, ImageDraw, ImageFont  # noqa: E402


ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RES = os.path.join(ROOT, "resources")
OUT = os.path.join(HERE, "out", "screens")
W, H = 640, 1136
ARIAL = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
NO_BREAK_BEFORE = set("、。，．・：；？！ー」』）】〉》…―ぁぃぅぇぉっゃゅょァィゥェォッャュョ")


def strings(lang):
    name = "Localizable.strings" if lang == "ja" else f"Localizable_{lang}.strings"
    table = {}
    with open(os.path.join(RES, "localizable", name), encoding="utf-8") as f:
        for entry in f.read().split(";"):
            if "=" in entry:
                key, value = entry.split("=", 1)
                table.setdefault(key.strip(" \t\r\n\"'"), value.split("=")[0].strip(" \t\r\n\"'").replace("\\n", "\n"))
    return table


class Node:
    """A picture (or an empty box) placed by its centre in its parent's space."""

    def __init__(self, image=None, size=None, x=0.0, y=0.0, anchor=(0.5, 0.5), scale=1.0):
        self.image = image
        self.w, self.h = (image.size if image is not None else size or (0, 0))
        self.x, self.y, self.anchor, self.scale = x, y, anchor, scale
        self.children = []

    def add(self, child, x, y):
        child.x, child.y = x, y
        self.children.append(child)
        return child

    def render(self, target, left, bottom):
        """Draws the node whose bottom-left corner sits at (left, bottom) of the screen."""
        if self.image is not None:
            img = self.image
            if self.scale != 1:
                img = img.resize((max(1, round(img.width * self.scale)), max(1, round(img.height * self.scale))),
                                 Image.LANCZOS)
            target.alpha_composite(img.convert("RGBA"), (round(left), round(target.height - bottom - img.height)))
        for child in self.children:
            cw, ch = child.w * child.scale, child.h * child.scale
            child.render(target, left + child.x * self.scale - cw * child.anchor[0],
                         bottom + child.y * self.scale - ch * child.anchor[1])


class Screen:
    def __init__(self, lang):
        self.lang = lang
        self.folder = os.path.join(RES, "image" if lang == "ja" else f"image_{lang}")
        self.s = strings(lang)
        self.font = os.path.join("/usr/share/fonts/opentype/ipafont-gothic", self.s["font"])
        self.root = Node(size=(W, H), anchor=(0, 0))

    def pic(self, path, scale=1.0):
        full = os.path.join(self.folder, path)
        if not os.path.exists(full):
            raise SystemExit(f"missing picture: {full}")
        return Node(Image.open(full).convert("RGBA"), scale=scale)

    def label(self, text, size, width, colour, align="left", dims=None, outline=None, valign="top",
              line_height=None, font_file=None):
        """A TTF label as the one label factory makes it: wrapped at width (no wrap when width
        is 0 or less), its box as tall as the text unless dims fixes it."""
        f = ImageFont.truetype(font_file or self.font, round(size))
        ascent, descent = f.getmetrics()
        lh = line_height or (ascent + descent)
        lines = wrap(text, f, width) if width > 0 else text.split("\n")
        box_w = width if width > 0 else max(f.getlength(line) for line in lines)
        text_h = lh * len(lines)
        box_h = text_h
        if dims:
            box_w, box_h = dims
        img = Image.new("RGBA", (max(1, math.ceil(box_w)), max(1, math.ceil(box_h))))
        d = ImageDraw.Draw(img)
        top = {"top": 0, "center": (box_h - text_h) / 2, "bottom": box_h - text_h}[valign]
        for i, line in enumerate(lines):
            lw = f.getlength(line)
            x = {"left": 0, "center": (box_w - lw) / 2, "right": box_w - lw}[align]
            kwargs = {}
            if outline:
                kwargs = {"stroke_width": outline[1], "stroke_fill": outline[0]}
            d.text((x, top + i * lh), line, font=f, fill=colour, **kwargs)
        return Node(img)

    def colour_layer(self, parent, alpha, w=W, h=H):
        return parent.add(Node(Image.new("RGBA", (w, h), (0, 0, 0, alpha))), w / 2, h / 2)

    def save(self, name):
        out = Image.new("RGBA", (W, H), (0, 0, 0, 255))
        self.root.render(out, 0, 0)
        os.makedirs(OUT, exist_ok=True)
        out.convert("RGB").save(os.path.join(OUT, f"{self.lang}_{name}.png"))


def wrap(text, f, width):
    lines = []
    for para in text.split("\n"):
        line = ""
        i = 0
        while i < len(para):
            ch = para[i]
            if ch == " " or ord(ch) < 0x3000:
                j = i
                while j < len(para) and para[j] != " " and ord(para[j]) < 0x3000:
                    j += 1
                piece = para[i:j] if j > i else ch
                step = j - i if j > i else 1
            else:
                piece, step = ch, 1
            if line and f.getlength(line + piece) > width and not (piece[0] in NO_BREAK_BEFORE):
                lines.append(line.rstrip())
                line = piece.lstrip()
            else:
                line += piece
            i += step
        lines.append(line)
    return lines


# ---- shared pieces of the play scene ---------------------------------------------------------------
def play_scene(sc, illust):
    bg = sc.root.add(sc.pic("play/bg.png"), W / 2, H / 2)
    header = sc.pic("play/header.png")
    bg.add(header, bg.w / 2, bg.h - header.h / 2)
    back = sc.pic("play/btn_back.png")
    header.add(back, back.w / 2 + 10, header.h - 50)
    config = sc.pic("play/btn_config.png")
    header.add(config, header.w - config.w / 2 - 10, back.y)
    question = sc.pic("play/btn_question.png")
    header.add(question, config.x - config.w / 2 - 10 - question.w / 2, back.y - 3)
    hint = sc.pic("play/btn_hint.png")
    header.add(hint, question.x - question.w / 2 - 10 - hint.w / 2, back.y)
    picture = Node(Image.open(os.path.join(sc.folder, "illust", illust)).convert("RGBA"), anchor=(0, 0))
    bg.add(picture, 20, 150)
    return bg


def question_panel(sc, number, question):
    layer = sc.colour_layer(sc.root, 200)
    bg = layer.add(sc.pic("popup/popup_big_bg.png"), W / 2, H / 2)
    title = sc.label(sc.s["section_file"].replace("%d", str(number)), 70, bg.w - 20, (1, 0, 0), "center")
    bg.add(title, bg.w / 2, bg.h - title.h / 2 - 20)
    body = sc.label(question, 28, bg.w - 80, (0, 0, 0))
    bg.add(body, bg.w / 2, bg.h / 2)
    close = sc.pic("popup/btn_close.png")
    bg.add(close, bg.w / 2, close.h / 2 - 80)


def popup_bg(sc, layer):
    return layer.add(sc.pic("popup/popup_bg.png"), W / 2, H / 2)


# ---- screens ---------------------------------------------------------------------------------------
def screens(lang, doc, consent):
    stage = next(s for s in doc["data"] if s["stageId"] == 1)
    section = stage["section"][0]
    image_section = next(sec for st in doc["data"] for sec in st["section"] if "http" in sec["hint"])
    image_stage = next(st for st in doc["data"] if image_section in st["section"])

    sc = Screen(lang)
    sc.root.add(sc.pic("splash.png"), W / 2, H / 2)
    sc.save("01_splash")

    sc = Screen(lang)
    bg = sc.root.add(sc.pic("top/bg.png"), W / 2, H / 2)
    info = sc.pic("top/btn_i.png", 0.9)
    bg.add(info, bg.w - info.w / 2 - 15, bg.h - info.h / 2 - 15)
    start = bg.add(sc.pic("top/btn_start.png"), bg.w / 2, 200)
    music = sc.pic("top/btn_music_on.png")
    bg.add(music, start.x - start.w / 2 - music.w / 2 - 20, start.y)
    review = sc.pic("top/btn_review.png")
    bg.add(review, start.x + start.w / 2 + review.w / 2 + 20, start.y)
    sc.save("02_top")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    question_panel(sc, section["sectionId"], section["question"])
    sc.save("03_play_question")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    sc.save("04_play")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    layer = sc.colour_layer(sc.root, 200)
    bg = popup_bg(sc, layer)
    msg = sc.label(sc.s["hint_confirm"], 35, bg.w, (1, 0, 0), "center")
    bg.add(msg, bg.w / 2, bg.h - msg.h / 2 - 40)
    see = bg.add(sc.pic("popup/btn_hint_see.png"), bg.w / 2, bg.h / 2)
    close = sc.pic("popup/btn_close.png")
    bg.add(close, bg.w / 2, see.y - close.h - 20)
    sc.save("05_hint_confirm")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    layer = sc.colour_layer(sc.root, 200)
    bg = popup_bg(sc, layer)
    title = sc.label(sc.s["hint"], 70, bg.w - 20, (0, 0, 0), "center")
    bg.add(title, bg.w / 2, bg.h - title.h / 2 - 20)
    hint_text = max((sec["hint"] for st in doc["data"] for sec in st["section"] if "http" not in sec["hint"]), key=len)
    body = sc.label(hint_text, 35, bg.w - 40, (0, 0, 0))
    bg.add(body, bg.w / 2, title.y - title.h / 2 - 30 - body.h / 2 - 10)
    close = sc.pic("popup/btn_close.png")
    bg.add(close, bg.w / 2, -20 - close.h / 2)
    sc.save("06_hint_text")

    sc = Screen(lang)
    play_scene(sc, image_stage["illust"])
    layer = sc.colour_layer(sc.root, 200)
    illust = Node(Image.open(os.path.join(sc.folder, "illust", image_stage["illust"])).convert("RGBA"))
    layer.add(illust, W / 2, H / 2 + 10)
    overlay = Node(Image.open(os.path.join(ROOT, "content", "hint", image_section["hint"].rsplit("/", 1)[1])))
    layer.add(overlay, W / 2, H / 2 + 10)
    close = sc.pic("popup/btn_close.png")
    layer.add(close, W / 2, close.h / 2 + 110)
    sc.save("07_hint_image")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    layer = sc.colour_layer(sc.root, 200)
    bg = popup_bg(sc, layer)
    title = sc.label(sc.s["setting"], 35, bg.w, (1, 0, 0), "center")
    bg.add(title, bg.w / 2, bg.h - title.h / 2 - 40)
    share = bg.add(sc.pic("popup/btn_share.png"), bg.w / 2, bg.h / 2)
    sound = sc.pic("popup/btn_music_on.png")
    bg.add(sound, share.x + sound.w + 20, share.y)
    rev = sc.pic("popup/btn_review.png")
    bg.add(rev, share.x - rev.w - 20, share.y)
    close = sc.pic("popup/btn_close.png")
    bg.add(close, bg.w / 2, share.y - rev.h / 2 - close.h / 2 - 20)
    sc.save("08_settings")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    overlay = sc.colour_layer(sc.root, 150)
    dlg = overlay.add(sc.pic("review/bg_review.png"), W / 2, H / 2)
    msg = sc.label(sc.s["review_fivestar_normal"], 26, dlg.w - 140, (32, 23, 21), dims=(400, 240), valign="center",
                   line_height=27)
    dlg.add(msg, dlg.w / 2 + 10, dlg.h / 2 - 50)
    no = sc.pic("review/btn_nothanks.png")
    dlg.add(no, no.w / 2 + 25, no.h / 2 + 30)
    yes = sc.pic("review/btn_review.png")
    dlg.add(yes, dlg.w - yes.w / 2 - 25, yes.h / 2 + 30)
    sc.save("09_review")

    for kind in ("clear", "miss"):
        sc = Screen(lang)
        play_scene(sc, stage["illust"])
        bg = sc.root.add(sc.pic(f"result/{kind}/bg.png"), W / 2, H / 2)
        close = sc.pic(f"result/{kind}/btn_close.png")
        bg.add(close, bg.w / 2, bg.h / 2 + 50)
        sc.save(f"10_{kind}")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    layer = sc.root.add(Node(size=(W, H)), W / 2, H / 2)
    bg = layer.add(sc.pic("result/next/bg.png"), W / 2, H / 2)
    frame = sc.pic("result/next/frame_clear.png")
    bg.add(frame, bg.w / 2, bg.h - frame.h / 2 - 40)
    kaisetsu = sc.pic("result/next/kaisetsu.png")
    bg.add(kaisetsu, bg.w / 2, bg.h / 2 - 70)
    longest = max((sec for st in doc["data"] for sec in st["section"]), key=lambda sec: len(sec["answer"]))
    answer = Node(Image.open(os.path.join(sc.folder, "answer", longest["answer_image"])).convert("RGBA"))
    layer.add(answer, bg.w / 2 + 5, bg.h / 2 + answer.h + 90)
    lbl = sc.pic("result/next/label_clear.png")
    bg.add(lbl, answer.x, answer.y + 140)
    text = sc.label(longest["answer"], 32, 480 - 10, (0, 0, 0))
    inner_h = text.h + 60 if text.h >= 300 else 300
    box = bg.add(Node(size=(480, 300), anchor=(0, 0)), (W - 480) / 2, 310)
    box.add(text, 480 / 2, 300 - (text.h / 2 + 40) if inner_h == 300 else 300 - text.h / 2 - 40)
    nxt = bg.add(sc.pic("result/next/btn_next.png"), bg.w / 2, 0)
    nxt.y = nxt.h / 2 + 140
    share = sc.pic("result/next/btn_share.png")
    bg.add(share, nxt.x + nxt.w / 2 + share.w / 2 + 20, nxt.y)
    lst = sc.pic("result/next/btn_list.png")
    bg.add(lst, nxt.x - nxt.w / 2 - lst.w / 2 - 20, nxt.y)
    sc.save("11_next")

    def retry(sc):
        play_scene(sc, stage["illust"])
        layer = sc.root.add(Node(size=(W, H)), W / 2, H / 2)
        bg = layer.add(sc.pic("result/retry/bg.png"), W / 2, H / 2)
        again = bg.add(sc.pic("result/retry/btn_again.png"), bg.w / 2, 0)
        again.y = bg.h / 2 + again.h - 40
        lst = sc.pic("result/retry/btn_list.png")
        bg.add(lst, bg.w / 2 - again.w / 2 - 20 - lst.w / 2, again.y)
        ans = sc.pic("result/retry/btn_answer.png")
        bg.add(ans, bg.w / 2 + again.w / 2 + 20 + ans.w / 2, again.y)
        return layer

    sc = Screen(lang)
    retry(sc)
    sc.save("12_retry")

    sc = Screen(lang)
    layer = retry(sc)
    ov = sc.colour_layer(layer, 200)
    base = ov.add(sc.pic("line/input/base.png"), W / 2, H / 2 + 50)
    close = sc.pic("line/input/btn_close.png")
    base.add(close, base.w - 20, base.h - 20)
    base.add(sc.pic("line/input/word_link.png"), base.w / 2, base.h / 2 + 45)
    done = sc.pic("line/input/btn_completed.png")
    base.add(done, base.w / 2, done.h / 2 + 35)
    frame = sc.pic("line/input/input_frame.png")
    base.add(frame, base.w / 2, done.y + done.h / 2 + frame.h / 2 + 40)
    hint = sc.label(sc.s["keyword_prompt"], 20, frame.w - 40, (100, 100, 100))
    frame.add(hint, frame.w / 2, frame.h / 2 - 3)
    sc.save("13_keyword")

    sc = Screen(lang)
    layer = retry(sc)
    ov = sc.colour_layer(layer, 200)
    dlg = ov.add(sc.pic("line/friend/dialog.png"), W / 2, H / 2)
    close = sc.pic("line/friend/btn_close.png")
    dlg.add(close, dlg.w - 20, dlg.h - 20)
    big = sc.pic("line/friend/btn_line.png")
    dlg.add(big, dlg.w / 2, big.h / 2 + 25)
    dlg.add(sc.pic("line/friend/btn_line_s.png"), dlg.w / 2 - 130, dlg.h - 180)
    bubble = dlg.add(sc.pic("line/friend/fukidashi.png"), dlg.w / 2 - 30, dlg.h / 2 - 30)
    copy = sc.pic("line/friend/btn_copy.png")
    dlg.add(copy, dlg.w - copy.w / 2 - 30, dlg.h / 2 - 30)
    title = sc.label(sc.s["app_title"], 35, dlg.w / 2, (0, 0, 0), "center")
    bubble.add(title, bubble.w / 2, bubble.h / 2)
    sc.save("14_line")

    sc = Screen(lang)
    layer = retry(sc)
    ov = sc.colour_layer(layer, 200)
    bg = popup_bg(sc, ov)
    msg = sc.label(sc.s["keyword_wrong"], 35, bg.w - 120, (255, 255, 255))
    bg.add(msg, bg.w / 2, bg.h - msg.h / 2 - 50)
    close = sc.pic("popup/btn_close.png")
    bg.add(close, bg.w / 2, close.h / 2 + 30)
    sc.save("15_wrong_keyword")

    sc = Screen(lang)
    play_scene(sc, stage["illust"])
    trap = sc.colour_layer(sc.root, 255)
    close = sc.pic("popup/btn_close.png")
    trap.add(close, W / 2, close.h / 2 + 140)
    sc.save("16_trap")

    stage_screens(lang, doc)

    sc = Screen(lang)
    sc.root.add(sc.pic("splash.png"), W / 2, H / 2)
    gdpr = consent_popup(sc, consent)
    sc.save("20_consent")
    partners(sc, gdpr, consent)
    sc.save("21_partners")


def consent_popup(sc, consent):
    layer = sc.colour_layer(sc.root, 200)
    panel = layer.add(sc.pic("case/case.png"), W / 2, H / 2 + 110)
    msg = sc.label(consent["m"].replace("%D_NAME%", "QUORVANE LLC.", 1), 28, panel.w - 80, (0, 0, 0))
    panel.add(msg, panel.w / 2, panel.h - msg.h + 20)
    partners_btn = sc.label(sc.s["consent_partners"], 42, 0, (0, 0, 0), font_file=ARIAL)
    panel.add(partners_btn, panel.w / 2, 2.5 * partners_btn.h)
    consent_btn = sc.label(sc.s["consent_agree"], 48, 0, (0, 0, 0), font_file=ARIAL)
    panel.add(consent_btn, panel.w / 2, consent_btn.h)
    return layer


def partners(sc, gdpr, consent):
    layer = sc.colour_layer(gdpr, 200)
    panel = layer.add(sc.pic("case/case.png"), W / 2, H / 2 + 110)
    rows = []
    for p in consent["tc"]:
        rows.append([sc.label(p["s"], 20, 200, (0, 0, 0), "center"),
                     sc.label(sc.s["consent_privacy"], 24, 250, (0, 0, 0), "center"),
                     sc.label(sc.s["consent_terms"], 24, 250, (0, 0, 0) if "t" in p else (160, 160, 160), "center")])
    # Column alignment as a mobile engine does it: rows stacked with a 5 unit gap, each row's
    # items spread over the screen width in equal columns.
    row_h = [max(item.h for item in row) for row in rows]
    total = sum(row_h) + 5 * (len(rows) - 1)
    y = panel.h / 2 + total / 2
    for row, rh in zip(rows, row_h):
        y -= rh / 2
        for k, item in enumerate(row):
            panel.add(item, panel.w / 2 - W / 2 + W / 3 * (k + 0.5), y)
        y -= rh / 2 + 5
    close = sc.label(sc.s["consent_close"], 50, 0, (0, 0, 0), font_file=ARIAL)
    panel.add(close, panel.w / 2, close.h)


def card(sc, status, number_text, name, name_size, name_width, name_shift):
    frame = sc.pic("stage/frame_lock.png" if status == 0 else "stage/frame_open.png")
    w, h = frame.w, frame.h
    num = sc.label(number_text, 30, w / 2, (10, 10, 10))
    frame.add(num, w / 2, h - num.h / 2 - 15)
    nm = sc.label(name, name_size, name_width, (10, 10, 10), dims=(name_width, 50))
    frame.add(nm, w / 2 + nm.w / 2 - name_shift, nm.h / 2)
    if status == 1:
        new = sc.pic("stage/new_icon.png")
        frame.add(new, new.w, h / 2)
        lock = sc.pic("stage/lock_open.png")
        frame.add(lock, w - lock.w, h / 2)
    elif status == 2:
        clear = sc.pic("stage/icon_clear.png")
        frame.add(clear, w - clear.w / 2 - 40, h / 2)
    return frame


def stage_base(sc, counter):
    bg = sc.root.add(sc.pic("stage/bg.png"), W / 2, H / 2)
    anchor = bg.add(Node(size=(0, 0)), bg.w / 2, bg.h - 15)
    label = sc.label(counter, 35, -40, (17, 17, 17), "center", outline=((255, 255, 255), 5))
    anchor.add(label, 0, -70)
    back = sc.pic("stage/btn_back.png")
    bg.add(back, back.w / 2 + 15, bg.h - back.h / 2 - 10)
    return bg


def stage_list_content(sc, doc, statuses):
    stages = [s for s in doc["data"] if s["stageId"] != 0]
    groups = []
    for s in stages:
        if not groups or groups[-1][0] != s["group"]:
            groups.append((s["group"], []))
        groups[-1][1].append(s)
    T = sc.pic("stage/title_0.png").h
    F = sc.pic("stage/frame_open.png").h
    B = sc.pic("stage/btn_open.png").h
    hc = (T + 20 + (F + 20) * 3 + B + 50) * len(groups)
    content = Node(size=(640, hc))
    top = 0
    for g, (_, members) in enumerate(groups):
        title = content.add(sc.pic(f"stage/title_{g}.png"), 320, 0)
        title.y = hc - top - title.h / 2
        total = sum(len(s["section"]) for s in members)
        cleared = sum(1 for s in members for sec in s["section"] if statuses.get((s["stageId"], sec["sectionId"])) == 2)
        count = sc.label(f"{cleared}/{total}", 32, title.w, (10, 10, 10), "center", outline=((255, 255, 255), 5))
        title.add(count, title.w / 2 + 180, title.h / 2)
        last = None
        for k, s in enumerate(members[:3]):
            st = [statuses.get((s["stageId"], sec["sectionId"]), 0) for sec in s["section"]]
            status = 2 if all(v == 2 for v in st) else (1 if any(v for v in st) else 0)
            c = card(sc, status, sc.s["section_file"].replace("%d", str(k + 1)), s["stageName"], 32, 560 - 120, 150)
            content.add(c, 320, title.y - title.h / 2 - c.h / 2 - 20 - (c.h + 20) * k)
            last = c
        btn = content.add(sc.pic("stage/btn_open.png"), 320, 0)
        btn.y = last.y - last.h / 2 - btn.h / 2 - 20
        top = hc - (btn.y - btn.h / 2 - 50)
    return content


def stage_screens(lang, doc):
    stages = [s for s in doc["data"] if s["stageId"] != 0]
    total = sum(len(s["section"]) for s in stages)
    statuses = {(1, 1): 2, (1, 2): 2, (1, 3): 1, (4, 1): 1, (7, 1): 1}
    cleared = sum(1 for v in statuses.values() if v == 2)

    sc = Screen(lang)
    bg = stage_base(sc, f"{cleared}/{total}")
    content = stage_list_content(sc, doc, statuses)
    view = bg.add(Node(size=(640, 870)), bg.w * 0.5, 870 / 2 + 100)
    view.add(content, 320, 870 - content.h / 2)
    sc.save("17_stage_list")
    holder = Node(size=(640, content.h), anchor=(0, 0))
    holder.add(content, 320, content.h / 2)
    tall = Image.new("RGBA", (640, round(content.h)), (214, 236, 244, 255))
    holder.render(tall, 0, 0)
    tall.convert("RGB").save(os.path.join(OUT, f"{lang}_17_stage_list_full.png"))

    sc = Screen(lang)
    bg = stage_base(sc, f"{cleared}/{total}")
    view = bg.add(Node(size=(640, 870)), bg.w * 0.5, 870 / 2 + 100)
    content = stage_list_content(sc, doc, statuses)
    view.add(content, 320, 870 - content.h / 2)
    popup = sc.colour_layer(view, 200, 640, 870)
    panel = popup.add(sc.pic("stage/popup.png"), 320, 435)
    members = [s for s in stages if s["group"] == stages[0]["group"]]
    F = sc.pic("stage/frame_open.png").h
    area_w, area_h = panel.w - 20, panel.h - 20
    hc = (F + 30) * len(members)
    area = panel.add(Node(size=(area_w, area_h)), panel.w / 2, panel.h / 2)
    inner = area.add(Node(size=(area_w, hc)), area_w / 2, area_h / 2)
    for i, s in enumerate(members):
        st = [statuses.get((s["stageId"], sec["sectionId"]), 0) for sec in s["section"]]
        status = 2 if all(v == 2 for v in st) else (1 if any(v for v in st) else 0)
        c = card(sc, status, sc.s["stage_file"].replace("%d", str(s["stageId"])), s["stageName"], 26, 560 - 150, 120)
        inner.add(c, area_w / 2, hc - c.h * i - c.h / 2 - 30 * i - 20)
    close = sc.pic("stage/btn_close.png")
    popup.add(close, panel.x + panel.w / 2 - 30, panel.y + panel.h / 2 - 30)
    sc.save("18_group_popup")

    sc = Screen(lang)
    bg = stage_base(sc, f"{cleared}/{total}")
    view = bg.add(Node(size=(640, 870)), bg.w * 0.5, 870 / 2 + 100)
    s = stages[0]
    hc = (F + 30) * len(s["section"]) + 30
    content = view.add(Node(size=(640, hc)), 320, 870 - hc / 2)
    for i, sec in enumerate(s["section"]):
        status = statuses.get((s["stageId"], sec["sectionId"]), 0)
        c = card(sc, status, sc.s["section_file"].replace("%d", str(sec["sectionId"])), sec["sectionName"], 30,
                 560 - 120, 200)
        content.add(c, 320, hc - 30 - c.h * i - c.h / 2 - 30 * i)
    sc.save("19_section_list")


def main():
    settings = json.load(open(os.path.join(HERE, "data", "settings.json"), encoding="utf-8"))
    consent = json.load(open(os.path.join(ROOT, "content", "txt", "gdpr_v1"), encoding="utf-8"))
    for lang in ("ja", "en"):
        doc_path = os.path.join(ROOT, "content", settings["app_category"], settings["app_names"][lang] + ".json")
        screens(lang, json.load(open(doc_path, encoding="utf-8")), consent)
    print(f"screens written to {OUT}")


if __name__ == "__main__":
    main()
