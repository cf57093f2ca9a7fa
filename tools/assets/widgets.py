"""Buttons, panels and icons in the game's one style (flat colour, plum outline, a darker lip
under every raised shape). Depends on canvas.py.
"""
import math

from canvas import Canvas, INK, WHITE, PAPER, YELLOW, ORANGE, CORAL, GREY, shade, mix, text_width

OUTLINE = 3.5


# --- icons: each draws into a square of side s centred on (cx, cy) ------------------------
def icon_speaker(c, cx, cy, s, on, colour=WHITE, ink=INK):
    u = s / 10
    body = [(cx - 4.2 * u, cy - 1.6 * u), (cx - 2.2 * u, cy - 1.6 * u), (cx + 0.6 * u, cy - 4.2 * u),
            (cx + 0.6 * u, cy + 4.2 * u), (cx - 2.2 * u, cy + 1.6 * u), (cx - 4.2 * u, cy + 1.6 * u)]
    c.polygon(body, colour, ink, OUTLINE * 0.8)
    if on:
        for k, r in enumerate((2.4, 4.0)):
            c.arc((cx + 0.4 * u - r * u, cy - r * u, cx + 0.4 * u + r * u, cy + r * u), -50, 50, ink,
                  OUTLINE * 1.6)
            c.arc((cx + 0.4 * u - r * u, cy - r * u, cx + 0.4 * u + r * u, cy + r * u), -48, 48, colour,
                  OUTLINE * 0.7)
    else:
        for a, b in (((2.2, -2.0), (5.0, 2.0)), ((2.2, 2.0), (5.0, -2.0))):
            c.line([(cx + a[0] * u, cy + a[1] * u), (cx + b[0] * u, cy + b[1] * u)], ink, OUTLINE * 1.9)
            c.line([(cx + a[0] * u, cy + a[1] * u), (cx + b[0] * u, cy + b[1] * u)], colour, OUTLINE * 0.8)


def icon_star(c, cx, cy, s, colour=YELLOW, ink=INK):
    c.star(cx, cy + s * 0.04, s * 0.5, colour, ink, OUTLINE * 0.9)


def icon_gear(c, cx, cy, s, colour, ink=INK):
    r_out, r_in = s * 0.47, s * 0.34
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = math.radians(i * 360 / (teeth * 4))
        r = r_out if (i % 4) in (1, 2) else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(pts, colour, ink, OUTLINE * 0.8)
    c.circle(cx, cy, s * 0.14, WHITE, ink, OUTLINE * 0.8)


def icon_bulb(c, cx, cy, s, colour=YELLOW, ink=INK):
    r = s * 0.3
    c.rect((cx - s * 0.15, cy + s * 0.16, cx + s * 0.15, cy + s * 0.42), GREY, ink, OUTLINE * 0.8, s * 0.05)
    c.line([(cx - s * 0.15, cy + s * 0.29), (cx + s * 0.15, cy + s * 0.29)], ink, OUTLINE * 0.6)
    c.circle(cx, cy - s * 0.08, r, colour, ink, OUTLINE * 0.8)
    c.arc((cx - r * 0.55, cy - s * 0.08 - r * 0.55, cx + r * 0.55, cy - s * 0.08 + r * 0.55), 190, 260, WHITE,
          OUTLINE * 0.8)
    for a in (-150, -90, -30):
        ra = math.radians(a)
        c.line([(cx + math.cos(ra) * r * 1.3, cy - s * 0.08 + math.sin(ra) * r * 1.3),
                (cx + math.cos(ra) * r * 1.6, cy - s * 0.08 + math.sin(ra) * r * 1.6)], ink, OUTLINE * 0.7)


def icon_question(c, cx, cy, s, colour, ink=INK):
    c.circle(cx, cy, s * 0.42, colour, ink, OUTLINE * 0.8)
    c.text(cx, cy + s * 0.02, "?", s * 0.62, WHITE, bold=1.5, stroke=1.5, stroke_fill=ink)


def icon_arrow_left(c, cx, cy, s, colour, ink=INK):
    u = s / 10
    pts = [(cx - 4.6 * u, cy), (cx - 0.6 * u, cy - 4.0 * u), (cx - 0.6 * u, cy - 1.8 * u),
           (cx + 4.4 * u, cy - 1.8 * u), (cx + 4.4 * u, cy + 1.8 * u), (cx - 0.6 * u, cy + 1.8 * u),
           (cx - 0.6 * u, cy + 4.0 * u)]
    c.polygon(pts, colour, ink, OUTLINE * 0.8)


def icon_share(c, cx, cy, s, colour=WHITE, ink=INK):
    u = s / 10
    nodes = [(cx + 2.8 * u, cy - 3.0 * u), (cx - 2.8 * u, cy), (cx + 2.8 * u, cy + 3.0 * u)]
    c.line([nodes[0], nodes[1], nodes[2]], ink, OUTLINE * 1.8, caps=False)
    c.line([nodes[0], nodes[1], nodes[2]], colour, OUTLINE * 0.6, caps=False)
    for x, y in nodes:
        c.circle(x, y, 1.7 * u, colour, ink, OUTLINE * 0.8)


def icon_list(c, cx, cy, s, colour=WHITE, ink=INK):
    u = s / 10
    for k in (-3, 0, 3):
        c.circle(cx - 3.2 * u, cy + k * u, 1.0 * u, colour, ink, OUTLINE * 0.6)
        c.rect((cx - 1.4 * u, cy + (k - 0.9) * u, cx + 4.4 * u, cy + (k + 0.9) * u), colour, ink, OUTLINE * 0.6,
               0.9 * u)


def icon_chat(c, cx, cy, s, colour=WHITE, ink=INK):
    u = s / 10
    c.ellipse((cx - 4.6 * u, cy - 3.6 * u, cx + 4.6 * u, cy + 2.6 * u), colour, ink, OUTLINE * 0.8)
    c.polygon([(cx - 2.4 * u, cy + 1.6 * u), (cx - 3.4 * u, cy + 4.4 * u), (cx - 0.4 * u, cy + 2.2 * u)], colour,
              None)
    c.line([(cx - 2.4 * u, cy + 2.3 * u), (cx - 3.4 * u, cy + 4.4 * u), (cx - 0.6 * u, cy + 2.5 * u)], ink,
           OUTLINE * 0.8)
    for k in (-2, 0, 2):
        c.circle(cx + k * u, cy - 0.5 * u, 0.7 * u, ink, None)


def icon_copy(c, cx, cy, s, colour=WHITE, ink=INK):
    u = s / 10
    c.rect((cx - 3.6 * u, cy - 4.0 * u, cx + 1.6 * u, cy + 2.0 * u), shade(colour, 0.85), ink, OUTLINE * 0.7, u)
    c.rect((cx - 1.6 * u, cy - 2.0 * u, cx + 3.6 * u, cy + 4.0 * u), colour, ink, OUTLINE * 0.7, u)


def icon_cross(c, cx, cy, s, colour=WHITE, ink=INK):
    u = s / 10
    for a, b in (((-2.6, -2.6), (2.6, 2.6)), ((-2.6, 2.6), (2.6, -2.6))):
        c.line([(cx + a[0] * u, cy + a[1] * u), (cx + b[0] * u, cy + b[1] * u)], ink, 3.0 * u)
    for a, b in (((-2.6, -2.6), (2.6, 2.6)), ((-2.6, 2.6), (2.6, -2.6))):
        c.line([(cx + a[0] * u, cy + a[1] * u), (cx + b[0] * u, cy + b[1] * u)], colour, 1.5 * u)


def icon_padlock(c, cx, cy, s, colour, open_, ink=INK):
    u = s / 10
    r = 2.3 * u
    body_top = cy - 1.4 * u
    arc_y = cy - (5.2 if open_ else 3.6) * u
    left_end = arc_y + 1.6 * u if open_ else body_top
    path = [(cx - r, left_end), (cx - r, arc_y)]
    path += [(cx + r * math.cos(math.radians(a)), arc_y + r * math.sin(math.radians(a))) for a in range(180, 361, 10)]
    path += [(cx + r, arc_y), (cx + r, body_top)]
    c.line(path, ink, 2.3 * u)
    c.line(path, GREY if not open_ else shade(colour, 1.3), 0.9 * u)
    c.rect((cx - 3.6 * u, body_top, cx + 3.6 * u, cy + 4.6 * u), colour, ink, OUTLINE * 0.8, 1.1 * u)
    c.circle(cx, cy + 1.2 * u, 0.9 * u, ink, None)
    c.line([(cx, cy + 1.4 * u), (cx, cy + 3.0 * u)], ink, 0.8 * u)


def icon_magnifier(c, cx, cy, s, lens=(210, 236, 250), rim=ORANGE, ink=INK):
    r = s * 0.3
    ox, oy = cx - s * 0.1, cy - s * 0.1
    hx, hy = ox + r * 0.75, oy + r * 0.75
    c.line([(hx, hy), (cx + s * 0.42, cy + s * 0.42)], ink, s * 0.16)
    c.line([(hx, hy), (cx + s * 0.42, cy + s * 0.42)], shade(rim, 0.75), s * 0.09)
    c.circle(ox, oy, r, lens, ink, OUTLINE)
    c.circle(ox, oy, r - s * 0.05, None, rim, s * 0.07)
    c.arc((ox - r * 0.6, oy - r * 0.6, ox + r * 0.6, oy + r * 0.6), 200, 250, WHITE, s * 0.04)


# --- raised shapes ------------------------------------------------------------------------
def raised(c, box, colour, radius, lip=6, outline=OUTLINE, gloss=True):
    """A flat shape standing on a darker lip: the body is box minus the lip at the bottom."""
    x0, y0, x1, y1 = box
    c.rect((x0, y0 + lip, x1, y1), shade(colour, 0.72), INK, outline, radius)
    c.rect((x0, y0, x1, y1 - lip), colour, INK, outline, radius)
    if gloss:
        h = (y1 - lip - y0)
        inset = min(radius * 0.6 + 6, (x1 - x0) / 4)
        c.rect((x0 + inset, y0 + outline + 3, x1 - inset, y0 + outline + 3 + max(4, h * 0.16)),
               shade(colour, 1.28) + (150,), None, 0, max(2, h * 0.08))


def label(c, x, y, text, size, fill=WHITE, edge=None, bold=0.8, stroke=2.4):
    """Button text: bold, with a dark edge so it reads on any colour."""
    c.text(x, y, text, size, fill, bold=bold, stroke=stroke if edge else 0, stroke_fill=edge)


def pill_button(w, h, colour, text, size=None, icon=None, lip=None, radius=None, text_colour=WHITE):
    """A raised pill with an optional icon left of its text."""
    c = Canvas(w, h)
    lip = lip if lip is not None else max(5, round(h * 0.08))
    r = radius if radius is not None else (h - lip - 4) / 2
    raised(c, (2, 2, w - 2, h - 2), colour, r, lip)
    body_h = h - lip - 4
    cy = 2 + body_h / 2
    icon_s = body_h * 0.62 if icon else 0
    gap = body_h * 0.12 if icon else 0
    avail = w - 2 * max(r * 0.7, 14) - icon_s - gap
    size = c.fit_size(text, size or body_h * 0.42, avail)
    tw = max(text_width(line, size) for line in text.split("\n")) if text else 0
    start = w / 2 - (icon_s + gap + tw) / 2
    if icon:
        icon(c, start + icon_s / 2, cy, icon_s)
    if text:
        edge = shade(colour, 0.5)
        label(c, start + icon_s + gap + tw / 2, cy + size * 0.04, text, size, text_colour, edge)
    return c


def round_button(s, colour, draw_icon, caption=None, caption_size=None):
    """A raised circle (s x s image) holding an icon and, optionally, a caption under it."""
    c = Canvas(s, s)
    lip = max(5, round(s * 0.06))
    d = s - 4
    c.ellipse((2, 2 + lip, 2 + d, 2 + d), shade(colour, 0.72), INK, OUTLINE)
    c.ellipse((2, 2, 2 + d, 2 + d - lip), colour, INK, OUTLINE)
    c.arc((2 + d * 0.16, 2 + d * 0.12, 2 + d * 0.84, 2 + d * 0.7), 205, 255, shade(colour, 1.35), d * 0.035)
    cx, body = s / 2, d - lip
    if caption:
        icon_cy = 2 + body * 0.42
        draw_icon(c, cx, icon_cy, body * 0.44)
        size = c.fit_size(caption, caption_size or body * 0.15, body * 0.7)
        label(c, cx, 2 + body * 0.76, caption, size, WHITE, shade(colour, 0.5), 0.6, 2.0)
    else:
        draw_icon(c, cx, 2 + body / 2, body * 0.56)
    return c


def tile_button(w, h, colour, draw_icon, caption):
    """A raised white tile with a coloured icon and a dark caption (header buttons)."""
    c = Canvas(w, h)
    lip = 6
    raised(c, (2, 2, w - 2, h - 2), WHITE, 18, lip, gloss=False)
    c.rect((9, 9, w - 9, h - 9 - lip), mix(colour, WHITE, 0.82), None, 0, 12)
    body = h - lip - 4
    draw_icon(c, w / 2, 2 + body * 0.40, body * 0.52)
    size = c.fit_size(caption, 17, w - 14)
    c.text(w / 2, 2 + body * 0.83, caption, size, INK, bold=0.5)
    return c


def panel(c, box, body=PAPER, band=None, band_h=0, radius=30, lip=8, outline=4.0):
    """A popup panel: a paper body on a lip, with an optional coloured band across its top."""
    x0, y0, x1, y1 = box
    c.rect((x0, y0 + lip, x1, y1), shade(CORAL, 0.55), INK, outline, radius)
    c.rect((x0, y0, x1, y1 - lip), body, INK, outline, radius)
    if band:
        layer = c.layer()
        layer.rect((x0, y0, x1, y0 + band_h), band, None, 0)
        layer.dots((x0, y0, x1, y0 + band_h), shade(band, 1.12), 26, 3.2)
        c.clip_paste(layer, (x0, y0, x1, y1 - lip), radius)
        c.line([(x0 + outline / 2, y0 + band_h), (x1 - outline / 2, y0 + band_h)], INK, outline, caps=False)
        c.rect((x0, y0, x1, y1 - lip), None, INK, outline, radius)


def confetti(c, box, rng, count, colours, size=(6, 12)):
    """Scattered flat confetti: small rounded bars, dots and stars."""
    x0, y0, x1, y1 = box
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        col = rng.choice(colours)
        kind = rng.random()
        s = rng.uniform(*size)
        if kind < 0.45:
            a = rng.uniform(0, math.pi)
            dx, dy = math.cos(a) * s, math.sin(a) * s
            c.line([(x - dx, y - dy), (x + dx, y + dy)], col, s * 0.55)
        elif kind < 0.8:
            c.circle(x, y, s * 0.45, col, None)
        else:
            c.star(x, y, s * 0.9, col, None, 0)


def sparkle(c, cx, cy, r, colour=WHITE):
    """A four-pointed twinkle."""
    pts = []
    for i in range(8):
        rr = r if i % 2 == 0 else r * 0.28
        a = math.radians(i * 45 - 90)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.polygon(pts, colour, None)


def backdrop(c, alpha=165):
    """The dim veil a full-screen popup picture lays over the play scene."""
    c.rect((0, 0, c.w, c.h), (20, 12, 24, alpha), None, 0)
