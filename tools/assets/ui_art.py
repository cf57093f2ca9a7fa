"""Every interface picture of the game, in Japanese and English.

Sizes follow the layouts the screens use (design size 640 x 1136): each function's comment
says where its picture lands, so the numbers can be checked against the screen mock-ups.
PICTURES maps each image path to (draw function, whether it carries words); a picture without
words is drawn once and copied to both languages. Depends on canvas.py and widgets.py.
"""
import math
import random

from PIL import Image

from canvas import (Canvas, INK, WHITE, PAPER, ORANGE, YELLOW, TEAL, BLUE, PINK, RED, GREEN, PURPLE,
                    GREY, LINE_GREEN, shade, mix, text_width)
from widgets import (pill_button, round_button, tile_button, raised, panel, label, confetti, sparkle,
                     backdrop, icon_speaker, icon_star, icon_gear, icon_bulb, icon_question,
                     icon_arrow_left, icon_share, icon_list, icon_chat,
                     icon_copy, icon_cross, icon_padlock, icon_magnifier)

TEXT = {
    "logo": ("えなぞ", "ENAZO"),
    "tagline": ("ひらめき絵なぞなぞ", "Picture Riddles"),
    "start": ("スタート", "START"),
    "review": ("レビュー", "Review"),
    "back": ("もどる", "Back"),
    "settings": ("せってい", "Settings"),
    "question": ("もんだい", "Question"),
    "hint": ("ヒント", "Hint"),
    "close": ("とじる", "Close"),
    "see_hint": ("ヒントを見る", "Show hint"),
    "share": ("シェア", "Share"),
    "later": ("あとで", "Not now"),
    "write_review": ("レビューする", "Rate it"),
    "review_title": ("おうえんしてね！", "Enjoying Enazo?"),
    "correct": ("正解！", "Correct!"),
    "see_why": ("解説を見る", "See why"),
    "miss": ("ざんねん…", "Not quite..."),
    "miss_sub": ("おしい！ちがう場所みたい", "That's not the spot"),
    "continue": ("つぎへ", "Continue"),
    "explanation": ("解説", "Explanation"),
    "next": ("次の問題", "Next"),
    "list": ("一覧", "List"),
    "retry_title": ("もう一度チャレンジ！", "Give it another try!"),
    "retry_sub": ("答えを見ることもできるよ", "...or reveal the answer"),
    "again": ("もう一度", "Retry"),
    "to_list": ("一覧へ", "List"),
    "answer": ("答えを見る", "Answer"),
    "keyword_title": ("キーワード入力", "Enter the keyword"),
    "keyword_text": ("公式LINEで配信中のキーワードを\n入れると、答えが見られるよ！",
                     "Type the keyword from our LINE\naccount to see the answer!"),
    "keyword_link": ("キーワードはこちら", "Get the keyword"),
    "decide": ("決定", "OK"),
    "line_title": ("公式LINEで\nキーワード配信中！", "Get keywords on\nour LINE account!"),
    "line_step1": ("① 友だち追加してね", "1. Add us as a friend"),
    "line_step2": ("② このIDでもさがせるよ", "2. Or search for this ID"),
    "line_step3": ("③ トークでキーワードが届くよ", "3. The keyword comes by chat"),
    "line_add": ("LINEで友だち追加", "Add us on LINE"),
    "add_friend": ("友だち追加", "Add friend"),
    "copy": ("コピー", "Copy"),
    "see_all": ("ぜんぶ見る", "All stages"),
    "clear": ("クリア", "CLEAR"),
}

LANGS = ("ja", "en")


def t(key, lang):
    return TEXT[key][LANGS.index(lang)]


def logo(c, cx, cy, lang, size):
    """The game's name in chunky letters, each on its own colour."""
    text = t("logo", lang)
    colours = [ORANGE, TEAL, PINK, BLUE, YELLOW]
    size = size if lang == "ja" else size * 0.82
    widths = [text_width(ch, size) for ch in text]
    gap = size * (0.02 if lang == "ja" else -0.02)
    total = sum(widths) + gap * (len(text) - 1)
    x = cx - total / 2
    for i, ch in enumerate(text):
        mid = x + widths[i] / 2
        lift = -size * 0.06 if i % 2 else size * 0.04
        c.text(mid + size * 0.04, cy + lift + size * 0.08, ch, size, shade(colours[i % len(colours)], 0.55),
               bold=size * 0.02, stroke=size * 0.09, stroke_fill=shade(colours[i % len(colours)], 0.55))
        c.text(mid, cy + lift, ch, size, WHITE, bold=size * 0.02, stroke=size * 0.09, stroke_fill=INK)
        c.text(mid, cy + lift, ch, size, colours[i % len(colours)], bold=size * 0.02)
        x += widths[i] + gap


def ribbon(c, cx, cy, w, h, colour, text, size, text_colour=WHITE):
    """A banner with folded ends, text centred on it."""
    x0, x1 = cx - w / 2, cx + w / 2
    for s in (-1, 1):
        ex = x0 if s < 0 else x1
        c.polygon([(ex, cy - h * 0.3), (ex + s * h * 0.7, cy - h * 0.3), (ex + s * h * 0.45, cy + h * 0.12),
                   (ex + s * h * 0.7, cy + h * 0.55), (ex, cy + h * 0.55)], shade(colour, 0.7), INK, 3)
    c.rect((x0, cy - h / 2, x1, cy + h / 2), colour, INK, 3.5, 6)
    size = c.fit_size(text, size, w - 30)
    label(c, cx, cy + size * 0.04, text, size, text_colour, shade(colour, 0.5))


def sky_background(c, rng, top=(140, 208, 245), bottom=(255, 243, 217)):
    c.gradient((0, 0, c.w, c.h), top, bottom)
    cx, cy = c.w / 2, c.h * 0.3
    layer = c.layer()
    for k in range(18):
        a0 = k * 20
        layer.pie((cx - 900, cy - 900, cx + 900, cy + 900), a0, a0 + 10, (255, 255, 255, 60), None)
    c.composite(layer, 0.5)
    for x, y, s in ((90, 120, 1.0), (540, 200, 0.8), (120, 520, 0.7)):
        cloud_puff(c, x, y, s)


def cloud_puff(c, x, y, s):
    for dx, dy, r in ((-40, 8, 28), (-8, -8, 38), (32, 6, 30)):
        c.circle(x + dx * s, y + dy * s, r * s, WHITE, INK, 3)
    c.rect((x - 64 * s, y + 4 * s, x + 58 * s, y + 34 * s), WHITE, INK, 3, 15 * s)
    for dx, dy, r in ((-40, 8, 26), (-8, -8, 36), (32, 6, 28)):
        c.circle(x + dx * s, y + dy * s, r * s, WHITE, None)
    c.rect((x - 62 * s, y + 6 * s, x + 56 * s, y + 32 * s), WHITE, None, 0, 13 * s)


def polaroid(c, image, cx, cy, w, angle):
    """A small framed copy of an illustration, tilted."""
    h = w * image.height / image.width
    card = Canvas(w + 28, h + 60)
    card.rect((2, 2, w + 26, h + 58), WHITE, INK, 3.5, 8)
    card.paste_image(image.resize((round(w), round(h)), Image.LANCZOS), 14, 14)
    card.rect((14, 14, 14 + w, 14 + h), None, INK, 2.5)
    pic = card.img.rotate(angle, resample=Image.BICUBIC, expand=True)
    shadow = Image.new("RGBA", pic.size, (40, 20, 30, 0))
    shadow.putalpha(pic.getchannel("A").point(lambda v: v * 70 // 255))
    px = round(cx * 3 - pic.width / 2)
    py = round(cy * 3 - pic.height / 2)
    c.img.alpha_composite(shadow, (px + 12, py + 18))
    c.img.alpha_composite(pic, (px, py))


# ==== start-up and top screen ==============================================================
def splash(lang, art):
    """splash.png — fills the design area (640 x 1136) while the configuration loads."""
    rng = random.Random(11)
    c = Canvas(640, 1136)
    sky_background(c, rng)
    c.ellipse((-200, 860, 840, 1500), (128, 198, 96), INK, 4)
    confetti(c, (30, 640, 610, 840), rng, 30, [ORANGE, PINK, YELLOW, TEAL, BLUE])
    icon_magnifier(c, 320, 470, 300)
    c.text(296, 448, "?", 120, ORANGE, bold=3, stroke=5, stroke_fill=INK)
    logo(c, 320, 720, lang, 150)
    ribbon(c, 320, 850, 380, 70, ORANGE, t("tagline", lang), 34)
    return c.result()


def icon(lang, art):
    """icon.png — the picture attached to shared posts (512 x 512)."""
    c = Canvas(512, 512)
    raised(c, (16, 16, 496, 496), ORANGE, 96, 14)
    c.dots((40, 40, 472, 470), shade(ORANGE, 1.1), 44, 6, 80)
    icon_magnifier(c, 262, 262, 380, (226, 244, 252), YELLOW)
    c.text(232, 236, "?", 150, ORANGE, bold=4, stroke=7, stroke_fill=INK)
    return c.result()


def top_bg(lang, art):
    """top/bg.png — the top screen (640 x 1136); its buttons sit in a row 200 above its bottom
    edge and the information button in the top-right corner."""
    rng = random.Random(3)
    c = Canvas(640, 1136)
    sky_background(c, rng)
    polaroid(c, art["s04_park.png"], 200, 560, 250, 8)
    polaroid(c, art["s01_living.png"], 440, 600, 250, -7)
    icon_magnifier(c, 470, 470, 240)
    c.ellipse((-260, 800, 900, 1400), (128, 198, 96), INK, 4)
    c.ellipse((-200, 830, 840, 1400), (140, 208, 106), None, 0)
    for x in (60, 180, 470, 590):
        c.circle(x, 1080, 6, WHITE, None)
    confetti(c, (20, 60, 620, 140), rng, 18, [ORANGE, PINK, YELLOW, TEAL])
    logo(c, 320, 230, lang, 150)
    ribbon(c, 320, 358, 380, 68, ORANGE, t("tagline", lang), 34)
    return c.result()


def top_btn_start(lang, art):
    """top/btn_start.png — centred at (320, 200) of the top background."""
    return pill_button(300, 120, ORANGE, t("start", lang), 50).result()


def music_icon(on):
    return lambda c, x, y, s: icon_speaker(c, x, y, s, on)


def top_btn_music(on):
    def draw(lang, art):
        """top/btn_music_on|off.png — left of the start button, 20 apart."""
        return round_button(120, TEAL if on else GREY, music_icon(on), "ON" if on else "OFF", 20).result()
    return draw


def top_btn_review(lang, art):
    """top/btn_review.png — right of the start button, 20 apart."""
    return round_button(120, YELLOW, lambda c, x, y, s: icon_star(c, x, y, s, WHITE), t("review", lang), 19).result()


def top_btn_i(lang, art):
    """top/btn_i.png — the information button, top-right corner (shown at scale 0.9)."""
    c = Canvas(76, 76)
    c.circle(38, 41, 34, shade(BLUE, 0.7), INK, 3.5)
    c.circle(38, 36, 34, BLUE, INK, 3.5)
    c.text(38, 37, "i", 44, WHITE, bold=2, stroke=2, stroke_fill=shade(BLUE, 0.5))
    return c.result()


# ==== play scene ============================================================================
def play_bg(lang, art):
    """play/bg.png — the play scene (640 x 1136); the illustration frame is 600 x 800 with its
    bottom-left corner at (20, 150), so its top edge is 186 below the picture's top."""
    c = Canvas(640, 1136)
    c.gradient((0, 0, 640, 1136), (255, 240, 214), (250, 222, 186))
    c.dots((0, 0, 640, 1136), (246, 214, 170), 36, 4)
    raised(c, (6, 172, 634, 1004), ORANGE, 22, 8, 4)
    c.rect((16, 182, 624, 990), (60, 44, 52), INK, 3, 8)
    for x, y in ((30, 1040), (610, 1040), (320, 1090)):
        sparkle(c, x, y, 10, WHITE)
    return c.result()


def play_header(lang, art):
    """play/header.png — the header bar across the top (640 wide); its buttons are centred 50
    below its top edge."""
    c = Canvas(640, 140)
    c.rect((0, 0, 640, 112), ORANGE, None, 0)
    c.dots((0, 0, 640, 110), shade(ORANGE, 1.1), 30, 4)
    for k in range(17):
        x = k * 40
        c.chord((x - 2, 84, x + 42, 136), 0, 180, ORANGE, INK, 3.5)
    c.rect((0, 80, 640, 110), ORANGE, None, 0)
    c.line([(0, 1), (640, 1)], shade(ORANGE, 0.8), 2, caps=False)
    size = 40 if lang == "ja" else 34
    c.text(222, 52, t("logo", lang), size, WHITE, bold=1.2, stroke=3.5, stroke_fill=INK)
    return c.result()


def header_button(colour, draw_icon, key):
    def draw(lang, art):
        """play/btn_*.png — header buttons, 88 x 88."""
        return tile_button(88, 88, colour, draw_icon, t(key, lang)).result()
    return draw


def play_bg_choice(lang, art):
    """play/bg_choice.png — shown instead of an illustration (at scale 0.9, bottom 10 above
    the background's bottom edge)."""
    c = Canvas(640, 940)
    panel(c, (20, 20, 620, 920), PAPER, None, 0, 40, 12, 5)
    c.dots((44, 44, 596, 896), (246, 232, 206), 40, 6, 30)
    c.circle(320, 420, 190, YELLOW, INK, 5)
    c.circle(320, 420, 160, shade(YELLOW, 1.25), None)
    c.text(320, 430, "?", 260, ORANGE, bold=6, stroke=10, stroke_fill=INK)
    for x, y, r in ((140, 180, 22), (520, 220, 16), (120, 700, 18), (520, 720, 26)):
        sparkle(c, x, y, r, ORANGE)
    return c.result()


def touch_frame(i):
    def draw(lang, art):
        """play/touch_1..7.png — the tap flash, centred on the tapped point (160 x 160)."""
        c = Canvas(160, 160)
        t_ = (i - 1) / 6
        r = 22 + 52 * t_
        alpha = int(255 * (1 - t_ * 0.75))
        c.circle(80, 80, r, None, (64, 44, 52, alpha), 9 - 4 * t_)
        c.circle(80, 80, r, None, (255, 214, 72, alpha), 6 - 3 * t_)
        if i <= 3:
            c.circle(80, 80, 18 - i * 3, (255, 255, 255, 230), (64, 44, 52, 230), 2.5)
        for k in range(8):
            a = math.radians(k * 45 + i * 8)
            d0, d1 = r + 6, r + 6 + 16 * (1 - t_)
            colour = ORANGE if k % 2 else PINK
            c.line([(80 + math.cos(a) * d0, 80 + math.sin(a) * d0), (80 + math.cos(a) * d1, 80 + math.sin(a) * d1)],
                   colour + (alpha,), 5)
        if 2 <= i <= 6:
            for k in range(4):
                a = math.radians(k * 90 + 45 + i * 12)
                sparkle(c, 80 + math.cos(a) * (r * 0.6), 80 + math.sin(a) * (r * 0.6), 10, (255, 255, 255, alpha))
        return c.result()
    return draw


# ==== popups ================================================================================
POPUP_BAND = (214, 96, 58)  # mid-tone: both black titles and a white message stay readable on it


def popup_bg(lang, art):
    """popup/popup_bg.png — 560 x 460, centred; titles sit 20 to 50 below its top edge."""
    c = Canvas(560, 460)
    panel(c, (4, 4, 556, 456), PAPER, POPUP_BAND, 112, 32, 8)
    return c.result()


def popup_big_bg(lang, art):
    """popup/popup_big_bg.png — the question panel, 600 x 780, centred."""
    c = Canvas(600, 780)
    panel(c, (4, 4, 596, 776), PAPER, POPUP_BAND, 124, 36, 10)
    for x, y, r in ((80, 190, 12), (520, 200, 9), (90, 700, 9), (510, 690, 14)):
        sparkle(c, x, y, r, (246, 200, 150))
    icon_magnifier(c, 300, 640, 90, (250, 240, 222), (246, 200, 150), (236, 210, 176))
    return c.result()


def popup_btn_close(lang, art):
    """popup/btn_close.png — 240 x 80."""
    return pill_button(240, 80, TEAL, t("close", lang), 30).result()


def popup_btn_hint_see(lang, art):
    """popup/btn_hint_see.png — centred on the hint question popup, 320 x 90."""
    return pill_button(320, 90, YELLOW, t("see_hint", lang), 32,
                       lambda c, x, y, s: icon_bulb(c, x, y, s, WHITE)).result()


def popup_round(colour, draw_icon, caption_key=None, caption=None):
    def draw(lang, art):
        """popup/btn_share|review|music_*.png — three 140 x 140 buttons in a row."""
        text = t(caption_key, lang) if caption_key else caption
        return round_button(140, colour, draw_icon, text, 22).result()
    return draw


# ==== review request ========================================================================
def review_bg(lang, art):
    """review/bg_review.png — 560 x 600; the message box (400 x 240) is centred 50 below its
    middle, the two buttons sit 30 above its bottom edge."""
    c = Canvas(560, 600)
    panel(c, (4, 4, 556, 596), PAPER, YELLOW, 128, 32, 8)
    for k, x in enumerate((150, 215, 280, 345, 410)):
        c.star(x, 52, 26, WHITE if k < 5 else GREY, INK, 3)
    size = c.fit_size(t("review_title", lang), 34, 480)
    c.text(280, 100, t("review_title", lang), size, INK, bold=0.8)
    c.rect((60, 224, 500, 476), WHITE, (230, 214, 190), 2.5, 18)
    return c.result()


def review_btn(colour, key, icon=None):
    def draw(lang, art):
        """review/btn_*.png — 240 x 80, at the bottom corners of the review picture."""
        return pill_button(240, 80, colour, t(key, lang), 28, icon).result()
    return draw


# ==== result screens ========================================================================
def result_card(c, rng, top, bottom, colour, left=40):
    backdrop(c)
    panel(c, (left, top, 640 - left, bottom), PAPER, None, 0, 40, 10, 4)
    c.dots((left + 20, top + 20, 620 - left, bottom - 30), mix(colour, WHITE, 0.88), 34, 5, 30)


def result_clear_bg(lang, art):
    """result/clear/bg.png — laid over the whole play scene (640 x 1136); its close button is
    centred 50 above the middle, so the card holds the mark above that line."""
    rng = random.Random(5)
    c = Canvas(640, 1136)
    result_card(c, rng, 150, 612, RED)
    confetti(c, (60, 60, 580, 600), rng, 46, [ORANGE, PINK, YELLOW, TEAL, BLUE], (7, 14))
    c.circle(320, 262, 88, None, INK, 30)
    c.circle(320, 262, 88, None, RED, 24)
    c.circle(320, 262, 50, None, INK, 18)
    c.circle(320, 262, 50, None, RED, 12)
    size = c.fit_size(t("correct", lang), 76, 460)
    c.text(320, 408, t("correct", lang), size, WHITE, bold=2, stroke=7, stroke_fill=INK)
    c.text(320, 408, t("correct", lang), size, RED, bold=2)
    for x, y in ((170, 200), (470, 210), (190, 330), (450, 320)):
        sparkle(c, x, y, 18, YELLOW)
    return c.result()


def result_miss_bg(lang, art):
    """result/miss/bg.png — as the clear picture, with a cross."""
    rng = random.Random(6)
    c = Canvas(640, 1136)
    result_card(c, rng, 150, 612, BLUE)
    for a, b in (((250, 190), (390, 330)), ((390, 190), (250, 330))):
        c.line([a, b], INK, 44)
        c.line([a, b], BLUE, 32)
    size = c.fit_size(t("miss", lang), 64, 460)
    c.text(320, 408, t("miss", lang), size, WHITE, bold=1.5, stroke=6, stroke_fill=INK)
    c.text(320, 408, t("miss", lang), size, BLUE, bold=1.5)
    return c.result()


def result_btn(colour, key, size=32, w=280, h=90, icon=None, radius=None):
    def draw(lang, art):
        """result/*/btn_*.png."""
        return pill_button(w, h, colour, t(key, lang), size, icon, radius=radius).result()
    return draw


def next_bg(lang, art):
    """result/next/bg.png — the answer screen, opaque, 640 x 1136."""
    rng = random.Random(8)
    c = Canvas(640, 1136)
    c.gradient((0, 0, 640, 1136), (255, 244, 222), (250, 226, 190))
    c.dots((0, 0, 640, 1136), (246, 222, 184), 34, 4)
    confetti(c, (10, 10, 630, 440), rng, 34, [ORANGE, PINK, YELLOW, TEAL, BLUE], (6, 11))
    c.rect((0, 1020, 640, 1136), (246, 214, 170), None, 0)
    return c.result()


def next_frame_clear(lang, art):
    """result/next/frame_clear.png — 500 x 360, its top edge 40 below the screen's top; it
    frames the ribbon and the answer picture (400 x 220) drawn over it."""
    c = Canvas(500, 360)
    raised(c, (4, 4, 496, 356), YELLOW, 30, 8, 4)
    c.rect((20, 20, 480, 332), PAPER, INK, 3, 20)
    for x, y in ((40, 40), (460, 40), (40, 312), (460, 312)):
        c.star(x, y, 14, YELLOW, INK, 2.5)
    return c.result()


def next_label_clear(lang, art):
    """result/next/label_clear.png — the ribbon 140 above the answer picture's centre."""
    c = Canvas(300, 60)
    ribbon(c, 150, 30, 210, 48, RED, t("correct", lang), 32)
    return c.result()


def next_kaisetsu(lang, art):
    """result/next/kaisetsu.png — 520 x 390, the panel behind the scrolling explanation
    (480 x 300, starting 310 above the screen's bottom)."""
    c = Canvas(520, 390)
    panel(c, (2, 2, 518, 388), WHITE, TEAL, 72, 28, 6, 3.5)
    size = c.fit_size(t("explanation", lang), 34, 400)
    c.text(260, 38, t("explanation", lang), size, WHITE, bold=1, stroke=3, stroke_fill=shade(TEAL, 0.5))
    for x in (40, 480):
        c.circle(x, 38, 8, shade(TEAL, 1.3), INK, 2)
    return c.result()


def retry_bg(lang, art):
    """result/retry/bg.png — laid over the play scene (640 x 1136); its three buttons sit in a
    row 60 above the middle."""
    rng = random.Random(7)
    c = Canvas(640, 1136)
    result_card(c, rng, 150, 618, ORANGE, 30)
    icon_magnifier(c, 320, 258, 170)
    c.text(306, 246, "?", 64, ORANGE, bold=2, stroke=3, stroke_fill=INK)
    size = c.fit_size(t("retry_title", lang), 44, 500)
    c.text(320, 370, t("retry_title", lang), size, INK, bold=1.2)
    size = c.fit_size(t("retry_sub", lang), 28, 480)
    c.text(320, 420, t("retry_sub", lang), size, shade(INK, 1.35), bold=0.4)
    return c.result()


# ==== keyword and LINE dialogs ==============================================================
def corner_close(lang, art):
    """line/*/btn_close.png — 64 x 64, centred 20 in from the dialog's top-right corner."""
    c = Canvas(64, 64)
    c.circle(32, 35, 28, shade(GREY, 0.6), INK, 3)
    c.circle(32, 31, 28, WHITE, INK, 3)
    icon_cross(c, 32, 31, 40, RED)
    return c.result()


def line_input_base(lang, art):
    """line/input/base.png — 560 x 560, centred 50 above the screen's middle."""
    c = Canvas(560, 560)
    panel(c, (4, 4, 556, 556), PAPER, LINE_GREEN, 96, 32, 8)
    icon_chat(c, 70, 50, 58)
    size = c.fit_size(t("keyword_title", lang), 36, 360)
    c.text(290, 50, t("keyword_title", lang), size, WHITE, bold=1, stroke=3, stroke_fill=shade(LINE_GREEN, 0.5))
    text = t("keyword_text", lang)
    c.text(280, 146, text, c.fit_size(text, 24, 500), INK, bold=0.4)
    return c.result()


def line_input_frame(lang, art):
    """line/input/input_frame.png — the white box the keyword is typed into (440 x 90)."""
    c = Canvas(440, 90)
    c.rect((3, 3, 437, 87), WHITE, INK, 3.5, 20)
    c.rect((10, 10, 430, 22), (240, 240, 244), None, 0, 6)
    return c.result()


def line_word_link(lang, art):
    """line/input/word_link.png — the link to the LINE dialog (420 x 80)."""
    c = Canvas(420, 80)
    text = t("keyword_link", lang) + "  ▶"
    size = c.fit_size(text, 30, 380)
    c.text(210, 38, text, size, shade(LINE_GREEN, 0.8), bold=0.8)
    c.line([(210 - text_width(text, size) / 2, 60), (210 + text_width(text, size) / 2, 60)], shade(LINE_GREEN, 0.8), 3)
    return c.result()


def line_friend_dialog(lang, art):
    """line/friend/dialog.png — 580 x 720, centred; the buttons land on its steps: the small
    LINE button 180 below its top, the ID bubble and copy button 30 below its middle, the big
    LINE button at its bottom."""
    c = Canvas(580, 720)
    panel(c, (4, 4, 576, 716), PAPER, LINE_GREEN, 128, 32, 8)
    title = t("line_title", lang)
    c.text(290, 64, title, c.fit_size(title, 34, 460), WHITE, bold=1, stroke=3, stroke_fill=shade(LINE_GREEN, 0.5))
    step = lambda key, x, y, w: c.text(x, y, t(key, lang), c.fit_size(t(key, lang), 24, w), INK, anchor="lm", bold=0.5)
    step("line_step1", 280, 180, 280)
    step("line_step2", 60, 296, 480)
    step("line_step3", 60, 510, 480)
    for y in (238, 456):
        c.line([(50, y), (530, y)], (230, 218, 196), 2.5, caps=False)
    return c.result()


def line_button(w, h, key, size):
    def draw(lang, art):
        """line/friend/btn_line*.png."""
        return pill_button(w, h, LINE_GREEN, t(key, lang), size, lambda c, x, y, s: icon_chat(c, x, y, s)).result()
    return draw


def line_fukidashi(lang, art):
    """line/friend/fukidashi.png — the speech bubble the LINE ID is written on (320 x 120)."""
    c = Canvas(320, 120)
    c.polygon([(40, 88), (14, 116), (78, 92)], WHITE, None)
    c.rect((4, 6, 316, 96), WHITE, INK, 3.5, 40)
    c.line([(40, 94), (14, 116), (80, 94)], INK, 3.5)
    c.polygon([(42, 90), (20, 110), (76, 92)], WHITE, None)
    return c.result()


def line_btn_copy(lang, art):
    """line/friend/btn_copy.png — 120 x 80, right of the speech bubble."""
    c = Canvas(120, 80)
    raised(c, (2, 2, 118, 78), BLUE, 18, 6)
    icon_copy(c, 34, 36, 36)
    size = c.fit_size(t("copy", lang), 22, 66)
    label(c, 80, 37, t("copy", lang), size, WHITE, shade(BLUE, 0.5), 0.6, 2)
    return c.result()


# ==== consent ===============================================================================
def case_panel(lang, art):
    """case/case.png — the consent and partner panel, 620 x 740, centred 110 above the middle;
    the message, two title-only buttons and the partner rows are drawn over its paper."""
    c = Canvas(620, 740)
    panel(c, (4, 4, 616, 736), WHITE, TEAL, 88, 30, 8)
    cx, cy = 310, 44
    shield = [(cx, cy - 30), (cx + 26, cy - 20), (cx + 22, cy + 12), (cx, cy + 32), (cx - 22, cy + 12), (cx - 26, cy - 20)]
    c.polygon(shield, WHITE, INK, 3)
    c.line([(cx - 10, cy), (cx - 2, cy + 10), (cx + 12, cy - 10)], TEAL, 5)
    return c.result()


# ==== stage scene ===========================================================================
GROUP_COLOURS = [ORANGE, TEAL, PURPLE, PINK, BLUE]


def stage_bg(lang, art):
    """stage/bg.png — the stage scene (640 x 1136): a header with the counter 85 below the
    top and the back button in its left corner; the lists fill 100 to 970 above the bottom."""
    c = Canvas(640, 1136)
    c.gradient((0, 0, 640, 1136), (236, 246, 250), (214, 236, 244))
    c.dots((0, 170, 640, 1136), (204, 228, 238), 40, 5)
    c.rect((0, 0, 640, 140), ORANGE, None, 0)
    c.dots((0, 0, 640, 138), shade(ORANGE, 1.1), 30, 4)
    for k in range(17):
        x = k * 40
        c.chord((x - 2, 112, x + 42, 164), 0, 180, ORANGE, INK, 3.5)
    c.rect((0, 108, 640, 138), ORANGE, None, 0)
    raised(c, (190, 52, 450, 120), WHITE, 30, 6)
    c.star(222, 84, 16, YELLOW, INK, 2.5)
    c.star(418, 84, 16, YELLOW, INK, 2.5)
    # NOTE: no strip of its own along the bottom: the footer banner (the host's, or the desktop
    # host's stand-in) is drawn over every screen alike.
    return c.result()


def stage_btn_back(lang, art):
    """stage/btn_back.png — top-left corner of the stage scene (120 x 76)."""
    return pill_button(120, 76, TEAL, t("back", lang), 26, None, radius=22).result()


def stage_btn_close(lang, art):
    """stage/btn_close.png — near the group popup's top-right corner (64 x 64)."""
    return corner_close(lang, art)


def stage_btn_open(lang, art):
    """stage/btn_open.png — under the three preview cards of a group (320 x 80)."""
    return pill_button(320, 80, TEAL, t("see_all", lang), 28, lambda c, x, y, s: icon_list(c, x, y, s)).result()


CARD_W, CARD_H = 560, 140


def stage_frame(locked):
    def draw(lang, art):
        """stage/frame_open|lock.png — a list card (560 x 140): the number label sits near its
        top from a quarter of its width, the name along its bottom, the status icons at its
        left (from 36) and right (to 530) ends, centred on its middle height."""
        c = Canvas(CARD_W, CARD_H)
        colour = (238, 238, 242) if locked else WHITE
        raised(c, (2, 2, CARD_W - 2, CARD_H - 2), colour, 26, 7, 3.5, gloss=False)
        if locked:
            c.stripes((8, 8, CARD_W - 8, CARD_H - 14), (226, 226, 232), 26, 8, 30, 20)
            icon_padlock(c, 486, 62, 56, GREY, False)
        else:
            c.rect((12, 14, 22, CARD_H - 22), ORANGE, None, 0, 5)
        return c.result()
    return draw


def stage_new_icon(lang, art):
    """stage/new_icon.png — 72 x 36, centred at (72, 70) of a card, clear of the name below."""
    c = Canvas(72, 36)
    raised(c, (2, 2, 70, 34), RED, 14, 4)
    c.text(36, 16, "NEW", 19, WHITE, bold=1, stroke=1.5, stroke_fill=shade(RED, 0.5))
    return c.result()


def stage_lock_open(lang, art):
    """stage/lock_open.png — 56 x 64, centred 56 in from a card's right end."""
    c = Canvas(56, 64)
    icon_padlock(c, 28, 39, 50, YELLOW, True)
    return c.result()


def stage_icon_clear(lang, art):
    """stage/icon_clear.png — 112 x 56, centred 96 in from a card's right end."""
    c = Canvas(112, 56)
    raised(c, (2, 2, 110, 54), GREEN, 16, 5)
    size = c.fit_size(t("clear", lang), 24, 72)
    c.star(20, 25, 10, YELLOW, INK, 2)
    label(c, 66, 25, t("clear", lang), size, WHITE, shade(GREEN, 0.5), 0.8, 2)
    return c.result()


def stage_popup(lang, art):
    """stage/popup.png — the group popup's panel (600 x 740) inside the 640 x 870 list."""
    c = Canvas(600, 740)
    panel(c, (4, 4, 596, 736), (250, 246, 236), None, 0, 32, 8)
    return c.result()


def stage_title(index, names):
    def draw(lang, art):
        """stage/title_N.png — a group's title (600 x 100); its count is drawn centred 480 in
        from the left, so the name keeps to the left part."""
        c = Canvas(600, 100)
        colour = GROUP_COLOURS[index % len(GROUP_COLOURS)]
        raised(c, (4, 4, 596, 96), colour, 26, 8)
        c.dots((10, 8, 590, 86), shade(colour, 1.1), 28, 4, 20)
        chapter, name = names[lang]
        c.rect((18, 18, 112, 74), WHITE, INK, 3, 16)
        size = c.fit_size(chapter, 24, 84)
        c.text(65, 46, chapter, size, colour if colour != YELLOW else INK, bold=0.8)
        size = c.fit_size(name, 34, 272)
        label(c, 124 + text_width(name, size) / 2, 47, name, size, WHITE, shade(colour, 0.5), 0.9, 3)
        c.rect((412, 20, 548, 74), (255, 255, 255, 235), INK, 3, 27)
        return c.result()
    return draw


def pictures(groups):
    """Every interface picture: path -> (draw function, has words)."""
    p = {
        "splash.png": (splash, True),
        "icon.png": (icon, False),
        "top/bg.png": (top_bg, True),
        "top/btn_start.png": (top_btn_start, True),
        "top/btn_music_on.png": (top_btn_music(True), False),
        "top/btn_music_off.png": (top_btn_music(False), False),
        "top/btn_review.png": (top_btn_review, True),
        "top/btn_i.png": (top_btn_i, False),
        "play/bg.png": (play_bg, False),
        "play/header.png": (play_header, True),
        "play/btn_back.png": (header_button(ORANGE, lambda c, x, y, s: icon_arrow_left(c, x, y, s, ORANGE), "back"), True),
        "play/btn_config.png": (header_button(TEAL, lambda c, x, y, s: icon_gear(c, x, y, s, TEAL), "settings"), True),
        "play/btn_question.png": (header_button(BLUE, lambda c, x, y, s: icon_question(c, x, y, s, BLUE), "question"), True),
        "play/btn_hint.png": (header_button(YELLOW, lambda c, x, y, s: icon_bulb(c, x, y, s), "hint"), True),
        "play/bg_choice.png": (play_bg_choice, False),
        "popup/popup_bg.png": (popup_bg, False),
        "popup/popup_big_bg.png": (popup_big_bg, False),
        "popup/btn_close.png": (popup_btn_close, True),
        "popup/btn_hint_see.png": (popup_btn_hint_see, True),
        "popup/btn_share.png": (popup_round(BLUE, lambda c, x, y, s: icon_share(c, x, y, s), "share"), True),
        "popup/btn_review.png": (popup_round(YELLOW, lambda c, x, y, s: icon_star(c, x, y, s, WHITE), "review"), True),
        "popup/btn_music_on.png": (popup_round(TEAL, music_icon(True), caption="ON"), False),
        "popup/btn_music_off.png": (popup_round(GREY, music_icon(False), caption="OFF"), False),
        "review/bg_review.png": (review_bg, True),
        "review/btn_nothanks.png": (review_btn(GREY, "later"), True),
        "review/btn_review.png": (review_btn(ORANGE, "write_review", lambda c, x, y, s: icon_star(c, x, y, s, WHITE)), True),
        "result/clear/bg.png": (result_clear_bg, True),
        "result/clear/btn_close.png": (result_btn(ORANGE, "see_why"), True),
        "result/miss/bg.png": (result_miss_bg, True),
        "result/miss/btn_close.png": (result_btn(BLUE, "continue"), True),
        "result/next/bg.png": (next_bg, False),
        "result/next/frame_clear.png": (next_frame_clear, False),
        "result/next/label_clear.png": (next_label_clear, True),
        "result/next/kaisetsu.png": (next_kaisetsu, True),
        "result/next/btn_next.png": (result_btn(ORANGE, "next", 30, 200, 90), True),
        "result/next/btn_share.png": (result_btn(BLUE, "share", 28, 170, 90, lambda c, x, y, s: icon_share(c, x, y, s)), True),
        "result/next/btn_list.png": (result_btn(GREEN, "list", 28, 170, 90, lambda c, x, y, s: icon_list(c, x, y, s)), True),
        "result/retry/bg.png": (retry_bg, True),
        "result/retry/btn_again.png": (result_btn(ORANGE, "again", 32, 190, 100, radius=28), True),
        "result/retry/btn_list.png": (result_btn(GREEN, "to_list", 28, 150, 100, radius=28), True),
        "result/retry/btn_answer.png": (result_btn(PINK, "answer", 28, 150, 100, radius=28), True),
        "line/input/base.png": (line_input_base, True),
        "line/input/btn_close.png": (corner_close, False),
        "line/input/word_link.png": (line_word_link, True),
        "line/input/btn_completed.png": (result_btn(ORANGE, "decide", 32, 240, 90), True),
        "line/input/input_frame.png": (line_input_frame, False),
        "line/friend/dialog.png": (line_friend_dialog, True),
        "line/friend/btn_close.png": (corner_close, False),
        "line/friend/btn_line.png": (line_button(440, 100, "line_add", 32), True),
        "line/friend/btn_line_s.png": (line_button(200, 70, "add_friend", 22), True),
        "line/friend/fukidashi.png": (line_fukidashi, False),
        "line/friend/btn_copy.png": (line_btn_copy, True),
        "case/case.png": (case_panel, False),
        "stage/bg.png": (stage_bg, False),
        "stage/btn_back.png": (stage_btn_back, True),
        "stage/btn_close.png": (stage_btn_close, False),
        "stage/btn_open.png": (stage_btn_open, True),
        "stage/frame_open.png": (stage_frame(False), False),
        "stage/frame_lock.png": (stage_frame(True), False),
        "stage/new_icon.png": (stage_new_icon, False),
        "stage/lock_open.png": (stage_lock_open, False),
        "stage/icon_clear.png": (stage_icon_clear, True),
        "stage/popup.png": (stage_popup, False),
    }
    for i, group in enumerate(groups):
        names = {"ja": (group["chapter_ja"], group["name_ja"]), "en": (group["chapter_en"], group["name_en"])}
        p[f"stage/title_{i}.png"] = (stage_title(i, names), True)
    for i in range(1, 8):
        p[f"play/touch_{i}.png"] = (touch_frame(i), False)
    return p
