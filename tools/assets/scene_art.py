"""Painters for the riddle illustrations: one backdrop per scene, then objects.

Every object painter draws inside its box (x, y, w, h; top-down pixels of the 600 x 800
illustration) so that a stage description can place it, and the catalogue can take the same box
as the answer area. Depends on canvas.py.
"""
import math

from canvas import (INK, WHITE, YELLOW, ORANGE, TEAL, BLUE, PINK, RED, GREEN, LEAF, BROWN, WOOD,
                    PURPLE, GREY, shade)

W = 3  # outline width of every drawn object

BACKDROPS = {}
OBJECTS = {}


def backdrop(name):
    def register(fn):
        BACKDROPS[name] = fn
        return fn
    return register


def obj(name):
    def register(fn):
        OBJECTS[name] = fn
        return fn
    return register


def col(value, default):
    """A colour from a description ("#rrggbb") or the default."""
    if value is None:
        return default
    if isinstance(value, str):
        v = value.lstrip("#")
        return tuple(int(v[i:i + 2], 16) for i in (0, 2, 4))
    return tuple(value)


def ground_shadow(c, cx, cy, rw, rh, alpha=60):
    c.ellipse((cx - rw, cy - rh, cx + rw, cy + rh), (60, 30, 40, alpha), None, 0)


# ==== backdrops ============================================================================
@backdrop("room")
def bd_room(c, p, rng):
    wall = col(p.get("wall"), (250, 229, 200))
    floor = col(p.get("floor"), (214, 160, 102))
    hz = p.get("horizon", 560)
    c.gradient((0, 0, 600, hz), shade(wall, 1.08), shade(wall, 0.95))
    if p.get("pattern") == "tiles":
        for y in range(0, hz, 40):
            c.line([(0, y), (600, y)], shade(wall, 0.9), 1.5, caps=False)
        for row, y in enumerate(range(0, hz, 40)):
            for x in range(-20 if row % 2 else 0, 600, 40):
                c.line([(x, y), (x, y + 40)], shade(wall, 0.9), 1.5, caps=False)
    else:
        for x in range(0, 600, 48):
            c.rect((x + 8, 0, x + 24, hz), shade(wall, 1.05), None, 0)
    c.gradient((0, hz, 600, 800), shade(floor, 1.02), shade(floor, 0.85))
    for k, y in enumerate(range(hz + 26, 800, 34)):
        c.line([(0, y), (600, y)], shade(floor, 0.78), 2, caps=False)
        off = 60 if k % 2 else 0
        for x in range(off, 600, 140):
            c.line([(x, y - 34), (x, y)], shade(floor, 0.78), 2, caps=False)
    c.rect((0, hz - 14, 600, hz + 4), shade(wall, 0.82), INK, W)


@backdrop("outdoor")
def bd_outdoor(c, p, rng):
    hz = p.get("horizon", 470)
    c.gradient((0, 0, 600, hz + 10), col(p.get("sky_top"), (120, 196, 244)), col(p.get("sky_bottom"), (214, 240, 252)))
    hill = col(p.get("hills"), (156, 214, 128))
    for cx, r in ((90, 170), (330, 220), (560, 160)):
        c.ellipse((cx - r * 1.5, hz - r * 0.55, cx + r * 1.5, hz + r * 0.9), hill, INK, W)
    ground = col(p.get("ground"), (128, 198, 96))
    c.gradient((0, hz, 600, 800), ground, shade(ground, 0.86))
    c.line([(0, hz), (600, hz)], INK, W, caps=False)
    for _ in range(70):
        x, y = rng.uniform(0, 600), rng.uniform(hz + 20, 800)
        s = 4 + (y - hz) / 60
        c.line([(x - s, y), (x - s * 0.3, y - s * 1.6), (x, y), (x + s * 0.4, y - s * 1.8), (x + s, y)],
               shade(ground, 0.78), 1.8)


@backdrop("beach")
def bd_beach(c, p, rng):
    c.gradient((0, 0, 600, 330), (110, 190, 246), (206, 236, 252))
    sea_top, sand_top = 320, 560
    c.gradient((0, sea_top, 600, sand_top + 30), (52, 150, 210), (96, 196, 222))
    c.line([(0, sea_top), (600, sea_top)], INK, W, caps=False)
    for k in range(8):
        y = sea_top + 24 + k * 30
        for x in range(-40 + (k % 2) * 50, 640, 100):
            c.arc((x, y - 8, x + 50, y + 8), 200, 340, (220, 244, 252), 2.5)
    pts = [(0, sand_top)]
    for i in range(13):
        pts.append((i * 50, sand_top + math.sin(i * 1.3) * 10))
    pts += [(600, sand_top), (600, 800), (0, 800)]
    c.polygon(pts, (246, 220, 160), INK, W)
    c.polygon([(x, y + 8) for x, y in pts[:-2]] + [(600, sand_top + 8)], None, (255, 255, 255), 3)
    for _ in range(60):
        x, y = rng.uniform(0, 600), rng.uniform(sand_top + 30, 800)
        c.circle(x, y, rng.uniform(1.2, 2.4), (216, 184, 122), None)


@backdrop("night")
def bd_night(c, p, rng):
    hz = p.get("horizon", 600)
    c.gradient((0, 0, 600, hz), (28, 30, 78), (82, 70, 140))
    for _ in range(60):
        x, y = rng.uniform(0, 600), rng.uniform(0, hz - 120)
        r = rng.uniform(1.0, 2.4)
        c.circle(x, y, r, (255, 246, 200), None)
    c.gradient((0, hz, 600, 800), (70, 84, 110), (48, 56, 80))
    c.line([(0, hz), (600, hz)], INK, W, caps=False)


@backdrop("snow")
def bd_snow(c, p, rng):
    hz = p.get("horizon", 500)
    c.gradient((0, 0, 600, hz), (170, 206, 236), (228, 240, 250))
    for cx, r in ((80, 180), (420, 240)):
        c.ellipse((cx - r * 1.5, hz - r * 0.45, cx + r * 1.5, hz + r * 0.9), (236, 244, 252), INK, W)
    c.gradient((0, hz, 600, 800), (250, 252, 255), (214, 228, 244))
    c.line([(0, hz), (600, hz)], INK, W, caps=False)
    for _ in range(14):
        x, y = rng.uniform(0, 600), rng.uniform(hz + 30, 800)
        c.ellipse((x - 40, y - 6, x + 40, y + 6), (200, 218, 240), None)


# ==== shared pieces ===========================================================================
@obj("window")
def o_window(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), WHITE, INK, W, 8)
    inner = (x + 12, y + 12, x + w - 12, y + h - 12)
    c.gradient(inner, (120, 196, 244), (210, 238, 252))
    cx, cy = inner[0] + (inner[2] - inner[0]) * 0.62, inner[1] + (inner[3] - inner[1]) * 0.35
    for dx, dy, r in ((-16, 4, 16), (4, -6, 20), (24, 4, 15)):
        c.circle(cx + dx, cy + dy, r, WHITE, None)
    c.rect(inner, None, INK, W)
    c.line([((inner[0] + inner[2]) / 2, inner[1]), ((inner[0] + inner[2]) / 2, inner[3])], WHITE, 7, caps=False)
    c.line([(inner[0], (inner[1] + inner[3]) / 2), (inner[2], (inner[1] + inner[3]) / 2)], WHITE, 7, caps=False)
    curtain = col(p.get("curtain"), None)
    if curtain:
        left = [(x - 14, y - 10), (x + 34, y - 10), (x + 24, y + h * 0.55), (x + 34, y + h + 14), (x - 14, y + h + 14)]
        mid = x + w / 2
        for mirror in (False, True):
            pts = [(2 * mid - px, py) for px, py in left] if mirror else left
            c.polygon(pts, curtain, INK, W)
            for k in (-2, 12):
                fx = 2 * mid - (x + k) if mirror else x + k
                c.line([(fx, y - 4), (fx, y + h + 8)], shade(curtain, 0.85), 2.5)
        c.rect((x - 24, y - 18, x + w + 24, y - 6), WOOD, INK, W, 5)


@obj("wall_clock")
def o_wall_clock(c, x, y, w, h, p, rng):
    cx, cy, r = x + w / 2, y + h / 2, min(w, h) / 2
    rim = col(p.get("colour"), ORANGE)
    c.circle(cx, cy + 4, r, (60, 30, 40, 50), None)
    c.circle(cx, cy, r - 1, rim, INK, W)
    c.circle(cx, cy, r * 0.8, WHITE, INK, W)
    for i in range(12):
        a = math.radians(i * 30)
        r0 = r * (0.62 if i % 3 == 0 else 0.68)
        c.line([(cx + math.cos(a) * r0, cy + math.sin(a) * r0),
                (cx + math.cos(a) * r * 0.72, cy + math.sin(a) * r * 0.72)], INK, 3 if i % 3 == 0 else 2)
    c.line([(cx, cy), (cx + r * 0.05, cy - r * 0.55)], INK, 5)
    c.line([(cx, cy), (cx + r * 0.4, cy + r * 0.12)], INK, 4)
    c.line([(cx, cy), (cx - r * 0.2, cy + r * 0.55)], RED, 2)
    c.circle(cx, cy, 4, RED, INK, 1.5)


@obj("picture")
def o_picture(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), WOOD, INK, W, 4)
    inner = (x + 9, y + 9, x + w - 9, y + h - 9)
    c.gradient(inner, (170, 220, 250), (230, 246, 240))
    mx = (inner[0] + inner[2]) / 2
    c.polygon([(inner[0], inner[3]), (mx - 10, inner[1] + (inner[3] - inner[1]) * 0.35), (inner[2], inner[3])],
              (120, 180, 110), None)
    c.circle(inner[2] - 14, inner[1] + 14, 8, YELLOW, None)
    c.rect(inner, None, INK, 2)


@obj("rug")
def o_rug(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (236, 120, 120))
    c.ellipse((x, y, x + w, y + h), colour, INK, W)
    c.ellipse((x + w * 0.1, y + h * 0.15, x + w * 0.9, y + h * 0.85), None, shade(colour, 1.3), 4)
    c.ellipse((x + w * 0.22, y + h * 0.3, x + w * 0.78, y + h * 0.7), None, shade(colour, 0.85), 3)


@obj("cat")
def o_cat(c, x, y, w, h, p, rng):
    fur = col(p.get("colour"), (244, 164, 90))
    if p.get("pose", "sleep") == "sleep":
        ground_shadow(c, x + w / 2, y + h * 0.92, w * 0.48, h * 0.1)
        c.ellipse((x, y + h * 0.3, x + w * 0.8, y + h * 0.95), fur, INK, W)
        tail = [(x + w * 0.05, y + h * 0.8), (x - w * 0.02, y + h * 0.55), (x + w * 0.12, y + h * 0.4)]
        c.line(tail, INK, 13)
        c.line(tail, fur, 7)
        hx, hy, hr = x + w * 0.78, y + h * 0.58, h * 0.3
        c.circle(hx, hy, hr, fur, INK, W)
        for s in (-1, 1):
            ex = hx + s * hr * 0.55
            c.polygon([(ex - hr * 0.3, hy - hr * 0.6), (ex, hy - hr * 1.25), (ex + hr * 0.3, hy - hr * 0.6)],
                      fur, INK, W)
            c.arc((hx + s * hr * 0.38 - 7, hy - 6, hx + s * hr * 0.38 + 7, hy + 4), 20, 160, INK, 2.5)
        c.circle(hx, hy + hr * 0.22, 3, PINK, None)
        for k in (0, 1):
            c.line([(x + w * (0.2 + k * 0.18), y + h * 0.42), (x + w * (0.26 + k * 0.18), y + h * 0.5)],
                   shade(fur, 0.75), 4)
        c.text(x + w * 0.98, y + h * 0.18, "z", h * 0.22, (120, 120, 200), bold=0.5)
    else:
        ground_shadow(c, x + w / 2, y + h * 0.96, w * 0.42, h * 0.05)
        c.ellipse((x + w * 0.16, y + h * 0.42, x + w * 0.84, y + h), fur, INK, W)
        tail = [(x + w * 0.8, y + h * 0.92), (x + w * 1.0, y + h * 0.8), (x + w * 0.95, y + h * 0.55)]
        c.line(tail, INK, 13)
        c.line(tail, fur, 7)
        hx, hy, hr = x + w / 2, y + h * 0.34, w * 0.3
        for s in (-1, 1):
            ex = hx + s * hr * 0.6
            c.polygon([(ex - hr * 0.32, hy - hr * 0.55), (ex + s * hr * 0.05, hy - hr * 1.25),
                       (ex + hr * 0.32, hy - hr * 0.55)], fur, INK, W)
        c.circle(hx, hy, hr, fur, INK, W)
        for s in (-1, 1):
            c.circle(hx + s * hr * 0.38, hy - hr * 0.05, hr * 0.12, INK, None)
            c.circle(hx + s * hr * 0.34, hy - hr * 0.1, hr * 0.04, WHITE, None)
            for k in (-1, 1):
                c.line([(hx + s * hr * 0.55, hy + hr * 0.25 + k * 3), (hx + s * hr * 1.15, hy + hr * 0.2 + k * 7)],
                       INK, 1.5)
        c.circle(hx, hy + hr * 0.2, hr * 0.08, PINK, None)
        c.ellipse((x + w * 0.28, y + h * 0.88, x + w * 0.44, y + h * 1.0), fur, INK, 2.5)
        c.ellipse((x + w * 0.56, y + h * 0.88, x + w * 0.72, y + h * 1.0), fur, INK, 2.5)


@obj("dog")
def o_dog(c, x, y, w, h, p, rng):
    fur = col(p.get("colour"), (214, 150, 96))
    ground_shadow(c, x + w / 2, y + h * 0.96, w * 0.45, h * 0.06)
    body = (x + w * 0.15, y + h * 0.38, x + w * 0.8, y + h * 0.8)
    for lx, lift in ((0.2, 0), (0.34, -0.08), (0.6, 0.04), (0.72, -0.06)):
        c.rect((x + w * lx, y + h * (0.62 + lift), x + w * (lx + 0.1), y + h * (0.96 + lift)), fur, INK, W, 6)
    c.line([(x + w * 0.18, y + h * 0.5), (x + w * 0.02, y + h * 0.28)], INK, 12)
    c.line([(x + w * 0.18, y + h * 0.5), (x + w * 0.02, y + h * 0.28)], fur, 6)
    c.ellipse(body, fur, INK, W)
    hx, hy, hr = x + w * 0.78, y + h * 0.3, h * 0.24
    c.circle(hx, hy, hr, fur, INK, W)
    c.ellipse((hx + hr * 0.5, hy - hr * 0.05, hx + hr * 1.25, hy + hr * 0.55), shade(fur, 1.25), INK, W)
    c.circle(hx + hr * 1.15, hy + hr * 0.1, hr * 0.16, INK, None)
    c.ellipse((hx - hr * 0.9, hy - hr * 0.6, hx - hr * 0.25, hy + hr * 0.6), shade(fur, 0.7), INK, W)
    c.circle(hx + hr * 0.3, hy - hr * 0.25, hr * 0.13, INK, None)
    c.pie((hx + hr * 0.55, hy + hr * 0.3, hx + hr * 0.95, hy + hr * 0.8), 0, 180, PINK, INK, 2)


# ==== living room ==========================================================================
@obj("bookshelf")
def o_bookshelf(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (186, 124, 74))
    c.rect((x, y, x + w, y + h), wood, INK, W, 6)
    shelves = p.get("shelves", 3)
    inner_x0, inner_x1 = x + 12, x + w - 12
    sh = (h - 24) / shelves
    palette = [RED, BLUE, GREEN, YELLOW, PURPLE, TEAL, PINK, ORANGE]
    skip = set(p.get("empty_shelves", []))
    for i in range(shelves):
        top = y + 12 + i * sh
        c.rect((inner_x0, top, inner_x1, top + sh - 10), shade(wood, 0.7), INK, 2.5)
        if i not in skip:
            bx = inner_x0 + 4
            limit = inner_x1 - (w * 0.35 if i == 0 else 6)
            while bx < limit - 14:
                bw = rng.uniform(12, 20)
                bh = rng.uniform(sh * 0.55, sh * 0.8)
                colour = rng.choice(palette)
                c.rect((bx, top + sh - 10 - bh, bx + bw, top + sh - 10), colour, INK, 2)
                c.line([(bx + 3, top + sh - 10 - bh + 8), (bx + bw - 3, top + sh - 10 - bh + 8)], WHITE, 2)
                bx += bw + 1
        c.rect((inner_x0 - 4, top + sh - 12, inner_x1 + 4, top + sh), shade(wood, 1.1), INK, 2.5)


@obj("camera")
def o_camera(c, x, y, w, h, p, rng):
    body = col(p.get("colour"), (70, 72, 86))
    c.rect((x + w * 0.12, y, x + w * 0.42, y + h * 0.3), body, INK, W, 4)
    c.rect((x, y + h * 0.2, x + w, y + h), body, INK, W, 8)
    c.rect((x + 4, y + h * 0.42, x + w - 4, y + h * 0.78), shade(body, 1.5), None, 0)
    c.circle(x + w * 0.55, y + h * 0.6, h * 0.34, shade(body, 1.3), INK, W)
    c.circle(x + w * 0.55, y + h * 0.6, h * 0.22, (60, 110, 170), INK, 2)
    c.circle(x + w * 0.5, y + h * 0.54, h * 0.06, WHITE, None)
    c.rect((x + w * 0.78, y + h * 0.28, x + w * 0.92, y + h * 0.4), YELLOW, INK, 2, 2)


@obj("tv")
def o_tv(c, x, y, w, h, p, rng):
    wood = col(p.get("cabinet"), (150, 100, 70))
    cab_h = h * 0.34
    c.rect((x, y + h - cab_h, x + w, y + h - 6), wood, INK, W, 6)
    c.rect((x + 10, y + h - cab_h + 10, x + w / 2 - 4, y + h - 16), shade(wood, 1.12), INK, 2, 4)
    c.rect((x + w / 2 + 4, y + h - cab_h + 10, x + w - 10, y + h - 16), shade(wood, 1.12), INK, 2, 4)
    for k in (0, 1):
        c.circle(x + w / 2 - 14 + 28 * k, y + h - cab_h / 2 - 3, 3.5, INK, None)
    c.rect((x + w * 0.42, y + h - cab_h - 14, x + w * 0.58, y + h - cab_h), (60, 60, 70), INK, W)
    sx0, sy0, sx1, sy1 = x + 4, y, x + w - 4, y + h - cab_h - 12
    c.rect((sx0, sy0, sx1, sy1), (56, 58, 70), INK, W, 8)
    scr = (sx0 + 10, sy0 + 10, sx1 - 10, sy1 - 10)
    c.gradient(scr, (120, 200, 240), (180, 226, 160))
    fish = p.get("show", "fish")
    if fish == "fish":
        fx, fy = (scr[0] + scr[2]) / 2, (scr[1] + scr[3]) / 2
        c.ellipse((fx - 24, fy - 12, fx + 16, fy + 12), ORANGE, INK, 2)
        c.polygon([(fx + 14, fy), (fx + 30, fy - 12), (fx + 30, fy + 12)], ORANGE, INK, 2)
        c.circle(fx - 12, fy - 3, 3, INK, None)
    c.line([(scr[0] + 8, scr[1] + 8), (scr[0] + 28, scr[1] + 8)], WHITE, 3)


@obj("sofa")
def o_sofa(c, x, y, w, h, p, rng):
    cloth = col(p.get("colour"), (98, 160, 196))
    ground_shadow(c, x + w / 2, y + h - 4, w * 0.5, 10)
    c.rect((x + w * 0.08, y, x + w * 0.92, y + h * 0.62), cloth, INK, W, 26)
    for k in (0, 1):
        sx = x + w * 0.12 + k * w * 0.39
        c.rect((sx, y + h * 0.08, sx + w * 0.37, y + h * 0.56), shade(cloth, 1.1), INK, 2.5, 18)
    c.rect((x + w * 0.08, y + h * 0.5, x + w * 0.92, y + h * 0.84), shade(cloth, 0.92), INK, W, 14)
    c.line([(x + w * 0.5, y + h * 0.52), (x + w * 0.5, y + h * 0.82)], INK, 2.5)
    for ax in (x, x + w * 0.86):
        c.rect((ax, y + h * 0.3, ax + w * 0.14, y + h * 0.88), cloth, INK, W, 16)
    for lx in (x + w * 0.08, x + w * 0.86):
        c.rect((lx, y + h * 0.86, lx + w * 0.06, y + h), (110, 70, 50), INK, 2.5, 3)


@obj("panda")
def o_panda(c, x, y, w, h, p, rng):
    cx = x + w / 2
    c.ellipse((x + w * 0.12, y + h * 0.45, x + w * 0.88, y + h), WHITE, INK, W)
    for s in (-1, 1):
        c.ellipse((cx + s * w * 0.3 - w * 0.14, y + h * 0.55, cx + s * w * 0.3 + w * 0.14, y + h * 0.85),
                  (44, 44, 52), INK, W)
        c.ellipse((cx + s * w * 0.22 - w * 0.14, y + h * 0.84, cx + s * w * 0.22 + w * 0.14, y + h),
                  (44, 44, 52), INK, W)
    hr = w * 0.34
    hy = y + h * 0.36
    for s in (-1, 1):
        c.circle(cx + s * hr * 0.82, hy - hr * 0.7, hr * 0.32, (44, 44, 52), INK, W)
    c.circle(cx, hy, hr, WHITE, INK, W)
    for s in (-1, 1):
        c.ellipse((cx + s * hr * 0.42 - hr * 0.2, hy - hr * 0.3, cx + s * hr * 0.42 + hr * 0.2, hy + hr * 0.12),
                  (44, 44, 52), None)
        c.circle(cx + s * hr * 0.38, hy - hr * 0.12, hr * 0.07, WHITE, None)
    c.ellipse((cx - hr * 0.12, hy + hr * 0.18, cx + hr * 0.12, hy + hr * 0.34), (44, 44, 52), None)
    c.arc((cx - hr * 0.22, hy + hr * 0.2, cx + hr * 0.22, hy + hr * 0.58), 30, 150, INK, 2)
    c.circle(cx - hr * 0.62, hy + hr * 0.36, hr * 0.1, (250, 170, 180), None)
    c.circle(cx + hr * 0.62, hy + hr * 0.36, hr * 0.1, (250, 170, 180), None)


def leaf(c, bx, by, length, width, angle, colour, vein=True):
    """A pointed leaf growing from (bx, by) in the direction of angle (degrees)."""
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux
    pts = []
    for i in range(13):
        t = i / 12
        half = math.sin(math.pi * t) * width / 2 * (1.15 - 0.3 * t)
        pts.append((bx + ux * length * t + vx * half, by + uy * length * t + vy * half))
    for i in range(11, 0, -1):
        t = i / 12
        half = math.sin(math.pi * t) * width / 2 * (1.15 - 0.3 * t)
        pts.append((bx + ux * length * t - vx * half, by + uy * length * t - vy * half))
    c.polygon(pts, colour, INK, W)
    if vein:
        c.line([(bx + ux * length * 0.12, by + uy * length * 0.12), (bx + ux * length * 0.8, by + uy * length * 0.8)],
               shade(colour, 0.75), 2.5)


@obj("plant_pot")
def o_plant_pot(c, x, y, w, h, p, rng):
    pot = col(p.get("colour"), (214, 112, 70))
    pot_top = y + h * 0.58
    leaves = col(p.get("leaves"), LEAF)
    cx = x + w / 2
    stems = [(-128, 0.52), (-100, 0.6), (-72, 0.56), (-150, 0.4), (-40, 0.44), (-88, 0.3)]
    for k, (angle, reach) in enumerate(stems):
        a = math.radians(angle)
        sx, sy = cx + math.cos(a) * h * reach * 0.35, pot_top + math.sin(a) * h * reach * 0.5
        c.line([(cx, pot_top), (sx, sy)], (80, 130, 70), 4)
        leaf(c, sx, sy, h * 0.3, h * 0.16, angle + (8 if angle < -90 else -8), leaves if k % 2 else shade(leaves, 1.18))
    c.polygon([(x + w * 0.12, pot_top), (x + w * 0.88, pot_top), (x + w * 0.76, y + h), (x + w * 0.24, y + h)],
              pot, INK, W)
    c.rect((x + w * 0.06, pot_top - 4, x + w * 0.94, pot_top + h * 0.09), shade(pot, 1.1), INK, W, 4)
    c.line([(x + w * 0.3, pot_top + h * 0.2), (x + w * 0.34, y + h - 8)], shade(pot, 1.25), 4)


@obj("low_table")
def o_low_table(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (196, 136, 84))
    ground_shadow(c, x + w / 2, y + h - 2, w * 0.52, 9)
    for lx in (x + w * 0.06, x + w * 0.86):
        c.rect((lx, y + h * 0.3, lx + w * 0.08, y + h), shade(wood, 0.8), INK, W, 3)
    c.rect((x, y, x + w, y + h * 0.4), wood, INK, W, 10)
    c.line([(x + 12, y + h * 0.12), (x + w * 0.4, y + h * 0.12)], shade(wood, 1.2), 3)


@obj("newspaper")
def o_newspaper(c, x, y, w, h, p, rng):
    paper = (238, 236, 228)
    c.polygon([(x + w * 0.04, y + h * 0.2), (x + w * 0.96, y), (x + w, y + h * 0.8), (x + w * 0.08, y + h)],
              paper, INK, W)
    c.polygon([(x + w * 0.12, y + h * 0.24), (x + w * 0.56, y + h * 0.14), (x + w * 0.57, y + h * 0.36),
               (x + w * 0.13, y + h * 0.46)], (70, 70, 80), None)
    c.polygon([(x + w * 0.64, y + h * 0.14), (x + w * 0.88, y + h * 0.09), (x + w * 0.9, y + h * 0.5),
               (x + w * 0.66, y + h * 0.55)], (150, 170, 200), INK, 1.5)
    for k in range(3):
        t = 0.58 + k * 0.13
        c.line([(x + w * 0.14, y + h * (t + 0.02)), (x + w * 0.56, y + h * (t - 0.08))], GREY, 2.5)
        c.line([(x + w * 0.66, y + h * (t + 0.05)), (x + w * 0.9, y + h * t)], GREY, 2.5)


# ==== kitchen ================================================================================
@obj("fridge")
def o_fridge(c, x, y, w, h, p, rng):
    body = col(p.get("colour"), (226, 240, 246))
    ground_shadow(c, x + w / 2, y + h - 2, w * 0.55, 8)
    c.rect((x, y, x + w, y + h), body, INK, W, 16)
    split = y + h * 0.36
    c.line([(x, split), (x + w, split)], INK, W, caps=False)
    for top, bottom in ((y + 20, split - 20), (split + 24, split + 150)):
        c.rect((x + w - 26, top, x + w - 14, bottom), GREY, INK, 2.5, 5)
    c.rect((x + 8, y + 8, x + 20, split - 8), shade(body, 1.3), None, 0, 4)
    c.rect((x + w * 0.2, split + 40, x + w * 0.5, split + 80), YELLOW, INK, 2, 3)
    c.circle(x + w * 0.35, split + 36, 6, RED, INK, 2)
    c.rect((x + w * 0.25, y + 40, x + w * 0.52, y + 74), (250, 250, 250), INK, 2, 2)
    c.circle(x + w * 0.385, y + 36, 6, BLUE, INK, 2)
    c.rect((x + 10, y + h - 14, x + 26, y + h), GREY, INK, 2)
    c.rect((x + w - 26, y + h - 14, x + w - 10, y + h), GREY, INK, 2)


@obj("wall_cabinet")
def o_wall_cabinet(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (230, 190, 140))
    doors = p.get("doors", 3)
    c.rect((x, y, x + w, y + h), shade(wood, 0.9), INK, W, 6)
    dw = (w - 12) / doors
    for i in range(doors):
        dx = x + 6 + i * dw
        c.rect((dx + 3, y + 8, dx + dw - 3, y + h - 8), wood, INK, 2.5, 5)
        kx = dx + dw - 16 if i % 2 == 0 else dx + 16
        c.circle(kx, y + h - 26, 5, (170, 120, 80), INK, 2)


@obj("counter")
def o_counter(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (196, 140, 96))
    c.rect((x, y + 18, x + w, y + h + 8), wood, INK, W, 4)
    n = max(1, int(w // 130))
    dw = w / n
    for i in range(n):
        dx = x + i * dw
        c.rect((dx + 10, y + 40, dx + dw - 10, y + h - 10), shade(wood, 1.1), INK, 2.5, 6)
        c.rect((dx + dw / 2 - 18, y + 56, dx + dw / 2 + 18, y + 64), shade(wood, 0.7), INK, 2, 3)
    c.rect((x - 6, y, x + w + 6, y + 20), (236, 232, 226), INK, W, 4)


@obj("stove")
def o_stove(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), (90, 92, 104), INK, W, 8)
    for k in (0, 1):
        bx = x + w * (0.28 + 0.44 * k)
        c.ellipse((bx - w * 0.18, y + h * 0.2, bx + w * 0.18, y + h * 0.8), (60, 60, 70), INK, 2.5)
        c.ellipse((bx - w * 0.1, y + h * 0.35, bx + w * 0.1, y + h * 0.65), None, (230, 90, 60), 2)


@obj("frying_pan")
def o_frying_pan(c, x, y, w, h, p, rng):
    pr = min(w * 0.62, h * 1.6) / 2
    cx, cy = x + pr + 2, y + h * 0.5
    c.line([(cx + pr * 0.8, cy - 2), (x + w - 8, cy - h * 0.18)], INK, 16)
    c.line([(cx + pr * 0.8, cy - 2), (x + w - 8, cy - h * 0.18)], (120, 70, 50), 10)
    c.ellipse((cx - pr, cy - h * 0.42, cx + pr, cy + h * 0.42), (60, 62, 72), INK, W)
    c.ellipse((cx - pr * 0.82, cy - h * 0.3, cx + pr * 0.82, cy + h * 0.3), (100, 104, 118), INK, 2)
    c.ellipse((cx - pr * 0.3, cy - h * 0.14, cx + pr * 0.3, cy + h * 0.16), WHITE, INK, 2)
    c.circle(cx, cy, h * 0.08, YELLOW, INK, 1.5)


@obj("cutting_board")
def o_cutting_board(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), (236, 206, 150), INK, W, 12)
    c.circle(x + w - 18, y + h / 2, 6, (200, 170, 120), INK, 2)


@obj("tomato")
def o_tomato(c, x, y, w, h, p, rng):
    cx = x + w / 2
    c.ellipse((x, y + h * 0.14, x + w, y + h), RED, INK, W)
    c.ellipse((x + w * 0.2, y + h * 0.3, x + w * 0.42, y + h * 0.5), shade(RED, 1.4), None)
    for k in range(5):
        a = math.radians(-90 + k * 72)
        c.polygon([(cx, y + h * 0.2), (cx + math.cos(a) * w * 0.3, y + h * 0.2 + math.sin(a) * h * 0.16 + 6),
                   (cx + math.cos(a + 0.5) * w * 0.1, y + h * 0.2 + math.sin(a + 0.5) * h * 0.06)], GREEN, INK, 2)
    c.line([(cx, y + h * 0.2), (cx + 3, y)], INK, 6)
    c.line([(cx, y + h * 0.2), (cx + 3, y)], GREEN, 3)


@obj("mandarin_bowl")
def o_mandarin_bowl(c, x, y, w, h, p, rng):
    n = p.get("count", 4)
    r = w * 0.18
    spots = [(0.3, 0.56), (0.52, 0.5), (0.72, 0.56), (0.42, 0.3), (0.62, 0.32)][:n]
    for fx, fy in spots:
        mx, my = x + w * fx, y + h * fy
        c.circle(mx, my, r, (250, 150, 40), INK, W)
        c.circle(mx - r * 0.35, my - r * 0.35, r * 0.22, (255, 196, 110), None)
        c.ellipse((mx - 5, my - r - 3, mx + 5, my - r + 5), GREEN, INK, 1.5)
    c.chord((x, y + h * 0.1, x + w, y + h * 1.25), 0, 180, (120, 190, 220), INK, W)
    c.rect((x + w * 0.34, y + h * 0.92, x + w * 0.66, y + h), (90, 160, 200), INK, 2.5, 3)
    c.arc((x + w * 0.12, y + h * 0.3, x + w * 0.88, y + h * 1.1), 30, 150, WHITE, 3)


@obj("chopsticks")
def o_chopsticks(c, x, y, w, h, p, rng):
    """A cup of chopsticks standing on the counter."""
    sticks = [((190, 60, 50), -0.16, 0.0), ((60, 60, 70), -0.02, 0.06), ((220, 170, 90), 0.12, 0.02)]
    cup_top = y + h * 0.5
    for colour, lean, drop in sticks:
        for k in (-1, 1):
            bx = x + w * (0.5 + lean + k * 0.06)
            tx = bx + lean * w * 0.6
            c.line([(bx, y + h * 0.9), (tx, y + h * drop)], INK, 8)
            c.line([(bx, y + h * 0.9), (tx, y + h * drop)], colour, 4)
    c.polygon([(x, cup_top), (x + w, cup_top), (x + w * 0.88, y + h), (x + w * 0.12, y + h)], (236, 244, 250), INK, W)
    c.line([(x + w * 0.08, cup_top + h * 0.16), (x + w * 0.92, cup_top + h * 0.16)], BLUE, 4, caps=False)
    c.circle(x + w / 2, cup_top + h * 0.3, w * 0.1, BLUE, None)


@obj("ladles")
def o_ladles(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + 12), GREY, INK, 2.5, 5)
    for k, kind in enumerate(("ladle", "turner", "whisk")):
        hx = x + w * (0.2 + 0.3 * k)
        c.circle(hx, y + 16, 4, None, INK, 2)
        c.line([(hx, y + 20), (hx, y + h * 0.65)], INK, 7)
        c.line([(hx, y + 20), (hx, y + h * 0.65)], (200, 200, 210), 3)
        if kind == "ladle":
            c.circle(hx, y + h * 0.78, w * 0.11, (200, 200, 210), INK, 2.5)
        elif kind == "turner":
            c.rect((hx - w * 0.09, y + h * 0.64, hx + w * 0.09, y + h * 0.96), (200, 200, 210), INK, 2.5, 4)
        else:
            for s in (-1, 0, 1):
                c.ellipse((hx - w * 0.03 + s * w * 0.03 - 10, y + h * 0.62, hx + s * w * 0.03 + 10, y + h * 0.98),
                          None, INK, 2)


# ==== kids' room ==============================================================================
@obj("bed")
def o_bed(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (190, 130, 84))
    blanket = col(p.get("blanket"), (120, 170, 230))
    c.rect((x + w - 26, y, x + w, y + h), wood, INK, W, 8)
    c.rect((x, y + h * 0.36, x + 20, y + h), wood, INK, W, 6)
    c.rect((x + 10, y + h * 0.5, x + w - 14, y + h * 0.84), WHITE, INK, W, 10)
    c.rect((x + 14, y + h * 0.4, x + w * 0.66, y + h * 0.86), blanket, INK, W, 14)
    c.dots((x + 16, y + h * 0.42, x + w * 0.65, y + h * 0.84), shade(blanket, 1.25), 22, 4, 12)
    c.rect((x + 6, y + h * 0.82, x + w - 8, y + h * 0.94), wood, INK, W, 4)


@obj("pillow")
def o_pillow(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (255, 236, 170))
    c.rect((x, y, x + w, y + h), colour, INK, W, h * 0.45)
    c.line([(x + w * 0.2, y + h * 0.5), (x + w * 0.8, y + h * 0.5)], shade(colour, 0.88), 2.5)


@obj("teddy")
def o_teddy(c, x, y, w, h, p, rng):
    fur = col(p.get("colour"), (196, 140, 90))
    cx = x + w / 2
    c.ellipse((x + w * 0.15, y + h * 0.45, x + w * 0.85, y + h), fur, INK, W)
    c.ellipse((x + w * 0.32, y + h * 0.58, x + w * 0.68, y + h * 0.9), shade(fur, 1.3), None)
    hr = w * 0.32
    hy = y + h * 0.32
    for s in (-1, 1):
        c.circle(cx + s * hr * 0.85, hy - hr * 0.72, hr * 0.34, fur, INK, W)
    c.circle(cx, hy, hr, fur, INK, W)
    c.ellipse((cx - hr * 0.4, hy + hr * 0.05, cx + hr * 0.4, hy + hr * 0.6), shade(fur, 1.35), INK, 2)
    c.circle(cx, hy + hr * 0.18, hr * 0.1, INK, None)
    for s in (-1, 1):
        c.circle(cx + s * hr * 0.38, hy - hr * 0.2, hr * 0.09, INK, None)
    c.rect((cx - 10, y + h * 0.46, cx + 10, y + h * 0.54), RED, INK, 2, 3)


@obj("desk")
def o_desk(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (214, 160, 102))
    ground_shadow(c, x + w / 2, y + h - 2, w * 0.52, 8)
    c.rect((x + 8, y + 14, x + 30, y + h), shade(wood, 0.8), INK, W, 4)
    c.rect((x + w * 0.56, y + 14, x + w - 8, y + h), shade(wood, 0.9), INK, W, 4)
    for k in range(3):
        dy = y + 28 + k * (h - 40) / 3
        c.rect((x + w * 0.56 + 8, dy, x + w - 16, dy + (h - 40) / 3 - 8), wood, INK, 2.5, 4)
        c.rect((x + w * 0.78 - 12, dy + 12, x + w * 0.78 + 12, dy + 18), shade(wood, 0.6), None, 0, 2)
    c.rect((x, y, x + w, y + 20), shade(wood, 1.1), INK, W, 5)


@obj("chair")
def o_chair(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (120, 180, 110))
    c.rect((x + w * 0.1, y, x + w * 0.9, y + h * 0.45), colour, INK, W, 12)
    c.rect((x + w * 0.1, y + h * 0.5, x + w * 0.9, y + h * 0.62), shade(colour, 0.9), INK, W, 6)
    c.line([(x + w * 0.5, y + h * 0.45), (x + w * 0.5, y + h * 0.5)], INK, 6)
    for lx in (x + w * 0.2, x + w * 0.8):
        c.line([(lx, y + h * 0.62), (lx, y + h)], INK, 8)
        c.line([(lx, y + h * 0.62), (lx, y + h)], (150, 150, 160), 4)


@obj("randoseru")
def o_randoseru(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (214, 52, 60))
    c.arc((x + w * 0.28, y - h * 0.08, x + w * 0.72, y + h * 0.22), 180, 360, INK, 9)
    c.arc((x + w * 0.28, y - h * 0.08, x + w * 0.72, y + h * 0.22), 182, 358, shade(colour, 0.7), 4)
    c.rect((x, y + h * 0.06, x + w, y + h), shade(colour, 0.8), INK, W, 16)
    c.chord((x - 2, y + h * 0.04, x + w + 2, y + h * 0.74), 180, 360, colour, INK, W)
    c.rect((x - 2, y + h * 0.38, x + w + 2, y + h * 0.68), colour, None, 0)
    c.line([(x, y + h * 0.68), (x + w, y + h * 0.68)], INK, W, caps=False)
    c.line([(x + 1.5, y + h * 0.38), (x + 1.5, y + h * 0.68)], INK, W, caps=False)
    c.line([(x + w - 1.5, y + h * 0.38), (x + w - 1.5, y + h * 0.68)], INK, W, caps=False)
    c.rect((x + w * 0.42, y + h * 0.6, x + w * 0.58, y + h * 0.76), YELLOW, INK, 2.5, 3)
    c.arc((x + w * 0.12, y + h * 0.12, x + w * 0.88, y + h * 0.6), 200, 250, shade(colour, 1.35), 4)


@obj("pencil")
def o_pencil(c, x, y, w, h, p, rng):
    body = col(p.get("colour"), (250, 196, 50))
    angle = p.get("angle", -12)
    L = w / math.cos(math.radians(abs(angle)))
    cx, cy = x + w / 2, y + h / 2
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux
    t = min(h, 22) * 0.5

    def pt(s, q):
        return (cx + ux * s + vx * q, cy + uy * s + vy * q)
    half = L / 2 - 2
    c.polygon([pt(-half, -t), pt(half - 40, -t), pt(half - 40, t), pt(-half, t)], body, INK, W)
    c.line([pt(-half + 6, 0), pt(half - 44, 0)], shade(body, 0.85), 2)
    c.polygon([pt(half - 40, -t), pt(half, 0), pt(half - 40, t)], (240, 214, 170), INK, W)
    c.polygon([pt(half - 14, -t * 0.35), pt(half, 0), pt(half - 14, t * 0.35)], INK, None)
    c.polygon([pt(-half, -t), pt(-half + 16, -t), pt(-half + 16, t), pt(-half, t)], PINK, INK, W)
    c.polygon([pt(-half + 16, -t), pt(-half + 24, -t), pt(-half + 24, t), pt(-half + 16, t)], GREY, INK, 2)


@obj("eraser")
def o_eraser(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), WHITE, INK, W, 6)
    c.rect((x + w * 0.3, y, x + w * 0.78, y + h), col(p.get("colour"), BLUE), INK, W, 0)
    c.rect((x + 3, y + h - 10, x + w * 0.3, y + h - 3), (230, 230, 236), None, 0)


@obj("desk_lamp")
def o_desk_lamp(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), TEAL)
    c.ellipse((x + w * 0.05, y + h - 16, x + w * 0.75, y + h), colour, INK, W)
    c.line([(x + w * 0.4, y + h - 10), (x + w * 0.2, y + h * 0.45), (x + w * 0.6, y + h * 0.2)], INK, 8)
    c.line([(x + w * 0.4, y + h - 10), (x + w * 0.2, y + h * 0.45), (x + w * 0.6, y + h * 0.2)], shade(colour, 1.2), 4)
    c.polygon([(x + w * 0.48, y + h * 0.06), (x + w * 0.78, y), (x + w, y + h * 0.4), (x + w * 0.62, y + h * 0.42)],
              colour, INK, W)


@obj("kite")
def o_kite(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (250, 244, 230))
    kh = h * 0.7
    c.rect((x + w * 0.05, y, x + w * 0.95, y + kh), colour, INK, W, 4)
    c.line([(x + w * 0.05, y), (x + w * 0.95, y + kh)], shade(colour, 0.8), 2, caps=False)
    c.line([(x + w * 0.95, y), (x + w * 0.05, y + kh)], shade(colour, 0.8), 2, caps=False)
    c.circle(x + w / 2, y + kh * 0.48, w * 0.26, RED, INK, W)
    c.star(x + w / 2, y + kh * 0.49, w * 0.15, YELLOW, INK, 2)
    tail_y = y + kh
    for s in (-1, 1):
        pts = [(x + w / 2 + s * w * 0.12, tail_y)]
        for k in range(1, 5):
            pts.append((x + w / 2 + s * w * 0.12 + math.sin(k * 1.4) * w * 0.14 * s, tail_y + k * (h - kh) / 4))
        c.line(pts, INK, 6)
        c.line(pts, ORANGE if s < 0 else BLUE, 3)


@obj("ball")
def o_ball(c, x, y, w, h, p, rng):
    r = min(w, h) / 2
    cx, cy = x + w / 2, y + h / 2
    ground_shadow(c, cx, y + h - 2, r * 0.9, 5)
    c.circle(cx, cy, r, WHITE, INK, W)
    c.chord((cx - r, cy - r, cx + r, cy + r), 200, 340, col(p.get("colour"), RED), None, 0)
    c.chord((cx - r, cy - r, cx + r, cy + r), 20, 160, BLUE, None, 0)
    c.circle(cx, cy, r, None, INK, W)


@obj("poster")
def o_poster(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), (250, 246, 236), INK, W, 3)
    c.star(x + w / 2, y + h * 0.4, w * 0.3, YELLOW, INK, 2.5)
    for k in range(2):
        c.line([(x + w * 0.2, y + h * (0.75 + k * 0.1)), (x + w * 0.8, y + h * (0.75 + k * 0.1))], GREY, 3)
    for px in (x + 8, x + w - 8):
        c.circle(px, y + 8, 4, RED, INK, 1.5)


# ==== park ===================================================================================
@obj("sun")
def o_sun(c, x, y, w, h, p, rng):
    cx, cy, r = x + w / 2, y + h / 2, min(w, h) * 0.32
    for k in range(12):
        a = math.radians(k * 30)
        c.line([(cx + math.cos(a) * r * 1.25, cy + math.sin(a) * r * 1.25),
                (cx + math.cos(a) * r * 1.55, cy + math.sin(a) * r * 1.55)], (255, 176, 40), 6)
    c.circle(cx, cy, r, (255, 210, 70), INK, W)
    if p.get("face", True):
        for s in (-1, 1):
            c.circle(cx + s * r * 0.35, cy - r * 0.1, r * 0.08, INK, None)
        c.arc((cx - r * 0.35, cy - r * 0.1, cx + r * 0.35, cy + r * 0.5), 20, 160, INK, 3)


@obj("cloud")
def o_cloud(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), WHITE)
    parts = [(0.22, 0.62, 0.22), (0.45, 0.42, 0.3), (0.7, 0.55, 0.24), (0.86, 0.7, 0.14)]
    layer_shadow = shade(colour, 0.88)
    c.rect((x + w * 0.08, y + h * 0.58, x + w * 0.96, y + h * 0.96), colour, INK, W, h * 0.19)
    for fx, fy, fr in parts:
        c.circle(x + w * fx, y + h * fy, w * fr * 0.9 if fr < 0.2 else h * fr * 1.4, colour, INK, W)
    c.rect((x + w * 0.1, y + h * 0.6, x + w * 0.94, y + h * 0.93), colour, None, 0, h * 0.16)
    c.line([(x + w * 0.2, y + h * 0.84), (x + w * 0.8, y + h * 0.84)], layer_shadow, 4)


@obj("tree")
def o_tree(c, x, y, w, h, p, rng):
    leaves = col(p.get("leaves"), (92, 176, 90))
    trunk_w = w * 0.18
    cx = x + w / 2
    ground_shadow(c, cx, y + h - 4, w * 0.4, 9)
    c.polygon([(cx - trunk_w / 2, y + h * 0.5), (cx + trunk_w / 2, y + h * 0.5), (cx + trunk_w * 0.7, y + h - 2),
               (cx - trunk_w * 0.7, y + h - 2)], BROWN, INK, W)
    blobs = [(0.5, 0.26, 0.3), (0.26, 0.38, 0.24), (0.74, 0.38, 0.24), (0.38, 0.14, 0.22), (0.64, 0.16, 0.22)]
    for fx, fy, fr in blobs:
        c.circle(x + w * fx, y + h * fy, w * fr, leaves, INK, W)
    for fx, fy, fr in blobs:
        c.circle(x + w * fx, y + h * fy, w * fr - 3, leaves, None)
    for fx, fy in ((0.3, 0.3), (0.55, 0.18), (0.7, 0.4), (0.45, 0.42)):
        c.arc((x + w * fx - 14, y + h * fy - 10, x + w * fx + 14, y + h * fy + 10), 200, 330, shade(leaves, 1.3), 3)
    for fx, fy, kind in p.get("fruit", []):
        fr = w * 0.055
        c.circle(x + w * fx, y + h * fy, fr, RED if kind == "red" else (160, 204, 80), INK, 2.5)
        c.line([(x + w * fx, y + h * fy - fr), (x + w * fx + 2, y + h * fy - fr - 6)], INK, 2.5)


@obj("apple")
def o_apple(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), RED)
    c.circle(x + w / 2, y + h * 0.56, min(w, h) * 0.44, colour, INK, W)
    c.circle(x + w * 0.36, y + h * 0.44, min(w, h) * 0.1, shade(colour, 1.45), None)
    c.line([(x + w / 2, y + h * 0.2), (x + w * 0.54, y)], INK, 4)
    c.ellipse((x + w * 0.56, y + h * 0.02, x + w * 0.9, y + h * 0.2), GREEN, INK, 2)


@obj("slide")
def o_slide(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (240, 110, 80))
    ground_shadow(c, x + w * 0.55, y + h - 4, w * 0.5, 8)
    ladder_x = x + w * 0.1
    top_y = y + h * 0.08
    for lx in (ladder_x, ladder_x + w * 0.2):
        c.line([(lx, top_y), (lx, y + h)], INK, 9)
        c.line([(lx, top_y), (lx, y + h)], (120, 160, 210), 5)
    for k in range(1, 7):
        ry = top_y + k * (h - (top_y - y)) / 7
        c.line([(ladder_x, ry), (ladder_x + w * 0.2, ry)], INK, 5)
    c.rect((ladder_x - 8, top_y - 6, ladder_x + w * 0.3, top_y + 14), (120, 160, 210), INK, W, 4)
    c.polygon([(ladder_x + w * 0.28, top_y), (ladder_x + w * 0.34, top_y - 4), (x + w * 0.82, y + h * 0.86),
               (x + w, y + h * 0.9), (x + w, y + h), (x + w * 0.8, y + h * 0.98)], colour, INK, W)
    c.line([(ladder_x + w * 0.32, top_y + 8), (x + w * 0.84, y + h * 0.93)], shade(colour, 1.3), 4)


@obj("swing")
def o_swing(c, x, y, w, h, p, rng):
    frame = col(p.get("colour"), (80, 150, 210))
    ground_shadow(c, x + w / 2, y + h - 4, w * 0.52, 8)
    for lx0, lx1 in ((x + w * 0.12, x), (x + w * 0.12, x + w * 0.22), (x + w * 0.88, x + w), (x + w * 0.88, x + w * 0.78)):
        c.line([(lx0, y + 8), (lx1, y + h)], INK, 10)
        c.line([(lx0, y + 8), (lx1, y + h)], frame, 6)
    c.rect((x + w * 0.06, y, x + w * 0.94, y + 16), frame, INK, W, 6)
    for k, (sx, sy) in enumerate(((0.36, 0.76), (0.64, 0.68))):
        seat_x = x + w * sx
        c.line([(seat_x - 22, y + 16), (seat_x - 22 + k * 8, y + h * sy)], INK, 2.5)
        c.line([(seat_x + 22, y + 16), (seat_x + 22 + k * 8, y + h * sy)], INK, 2.5)
        c.rect((seat_x - 30 + k * 8, y + h * sy - 4, seat_x + 30 + k * 8, y + h * sy + 8),
               (250, 200, 70) if k == 0 else (240, 120, 120), INK, W, 4)


@obj("bench")
def o_bench(c, x, y, w, h, p, rng):
    wood = col(p.get("colour"), (200, 130, 80))
    iron = (80, 80, 90)
    ground_shadow(c, x + w / 2, y + h - 3, w * 0.52, 7)
    for lx in (x + w * 0.12, x + w * 0.8):
        c.rect((lx, y, lx + w * 0.08, y + h * 0.56), iron, INK, W, 3)
        c.rect((lx - w * 0.02, y + h * 0.6, lx + w * 0.1, y + h), iron, INK, W, 3)
    for k in range(2):
        c.rect((x + w * 0.02, y + h * (0.04 + k * 0.2), x + w * 0.98, y + h * (0.18 + k * 0.2)), wood, INK, W, 4)
    c.polygon([(x + w * 0.04, y + h * 0.5), (x + w * 0.96, y + h * 0.5), (x + w + 4, y + h * 0.68), (x - 4, y + h * 0.68)],
              shade(wood, 1.1), INK, W)
    c.rect((x - 4, y + h * 0.68, x + w + 4, y + h * 0.76), shade(wood, 0.8), INK, 2.5, 2)


@obj("pond")
def o_pond(c, x, y, w, h, p, rng):
    c.ellipse((x, y, x + w, y + h), (108, 186, 220), INK, W)
    c.ellipse((x + w * 0.06, y + h * 0.1, x + w * 0.94, y + h * 0.8), (140, 206, 236), None)
    for fx, fy in ((0.3, 0.4), (0.6, 0.55)):
        c.arc((x + w * fx - 30, y + h * fy - 6, x + w * fx + 30, y + h * fy + 6), 200, 340, WHITE, 2.5)


@obj("lily_pad")
def o_lily_pad(c, x, y, w, h, p, rng):
    c.pie((x, y, x + w, y + h), 20, 340, (100, 176, 90), INK, W)


@obj("frog")
def o_frog(c, x, y, w, h, p, rng):
    g = col(p.get("colour"), (110, 196, 80))
    c.ellipse((x + w * 0.1, y + h * 0.34, x + w * 0.9, y + h), g, INK, W)
    for s in (-1, 1):
        ex = x + w / 2 + s * w * 0.24
        c.circle(ex, y + h * 0.3, w * 0.17, g, INK, W)
        c.circle(ex, y + h * 0.3, w * 0.1, WHITE, INK, 2)
        c.circle(ex + s * 2, y + h * 0.31, w * 0.05, INK, None)
    c.arc((x + w * 0.3, y + h * 0.45, x + w * 0.7, y + h * 0.78), 20, 160, INK, 3)
    c.ellipse((x + w * 0.3, y + h * 0.66, x + w * 0.7, y + h * 0.94), shade(g, 1.35), None)
    for s in (-1, 1):
        c.ellipse((x + w / 2 + s * w * 0.36 - w * 0.14, y + h * 0.84, x + w / 2 + s * w * 0.36 + w * 0.14, y + h),
                  g, INK, 2.5)


@obj("postbox")
def o_postbox(c, x, y, w, h, p, rng):
    red = (222, 52, 48)
    ground_shadow(c, x + w / 2, y + h - 2, w * 0.6, 6)
    c.rect((x + w * 0.38, y + h * 0.7, x + w * 0.62, y + h), (70, 70, 80), INK, W)
    c.rect((x, y + h * 0.1, x + w, y + h * 0.74), red, INK, W, 10)
    c.chord((x, y, x + w, y + h * 0.24), 180, 360, red, INK, W)
    c.rect((x + 2, y + h * 0.1, x + w - 2, y + h * 0.14), red, None, 0)
    c.rect((x + w * 0.18, y + h * 0.22, x + w * 0.82, y + h * 0.28), (80, 20, 20), INK, 2, 3)
    c.rect((x + w * 0.22, y + h * 0.36, x + w * 0.78, y + h * 0.52), WHITE, INK, 2, 3)
    c.text(x + w / 2, y + h * 0.44, "〒", w * 0.3, red, bold=0.6)
    c.rect((x + w * 0.3, y + h * 0.58, x + w * 0.7, y + h * 0.66), shade(red, 0.75), None, 0, 2)


@obj("flowers")
def o_flowers(c, x, y, w, h, p, rng):
    colours = [PINK, YELLOW, (250, 250, 250), (170, 130, 230), ORANGE]
    n = int(p.get("count", 5))
    for i in range(n):
        fx = x + w * (i + 0.5) / n + rng.uniform(-6, 6)
        top = y + rng.uniform(0, h * 0.3)
        c.line([(fx, top + 10), (fx, y + h)], (70, 140, 70), 4)
        c.ellipse((fx - 4, y + h * 0.7, fx + 14, y + h * 0.8), (90, 170, 80), INK, 1.5)
        colour = colours[i % len(colours)]
        for k in range(5):
            a = math.radians(k * 72)
            c.circle(fx + math.cos(a) * 8, top + math.sin(a) * 8, 7, colour, INK, 2)
        c.circle(fx, top, 5, (250, 200, 60) if colour != YELLOW else ORANGE, INK, 1.5)


@obj("fence")
def o_fence(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (250, 244, 230))
    step = p.get("step", 36)
    c.rect((x, y + h * 0.3, x + w, y + h * 0.44), colour, INK, 2.5)
    c.rect((x, y + h * 0.66, x + w, y + h * 0.8), colour, INK, 2.5)
    px = x + 4
    while px < x + w - 10:
        c.polygon([(px, y + 12), (px + 10, y), (px + 20, y + 12), (px + 20, y + h), (px, y + h)], colour, INK, 2.5)
        px += step


@obj("house")
def o_house(c, x, y, w, h, p, rng):
    wall = col(p.get("wall"), (250, 236, 210))
    roof = col(p.get("roof"), (214, 96, 80))
    c.rect((x + w * 0.08, y + h * 0.4, x + w * 0.92, y + h), wall, INK, W)
    c.polygon([(x, y + h * 0.44), (x + w / 2, y), (x + w, y + h * 0.44)], roof, INK, W)
    if p.get("snow"):
        c.polygon([(x + w * 0.12, y + h * 0.26), (x + w / 2, y - 6), (x + w * 0.88, y + h * 0.26),
                   (x + w * 0.7, y + h * 0.2), (x + w * 0.5, y + h * 0.1), (x + w * 0.3, y + h * 0.2)], WHITE, INK, 2.5)
    c.rect((x + w * 0.58, y + h * 0.62, x + w * 0.8, y + h), shade(roof, 0.8), INK, W, 4)
    c.circle(x + w * 0.62, y + h * 0.82, 3, YELLOW, None)
    lit = p.get("lit", False)
    if p.get("windows", True):
        c.rect((x + w * 0.18, y + h * 0.56, x + w * 0.44, y + h * 0.8), (255, 220, 120) if lit else (150, 206, 240),
               INK, W, 3)
        c.line([(x + w * 0.31, y + h * 0.56), (x + w * 0.31, y + h * 0.8)], INK, 2.5)


# ==== farm ==================================================================================
@obj("barn")
def o_barn(c, x, y, w, h, p, rng):
    red = (200, 70, 60)
    c.rect((x + w * 0.06, y + h * 0.36, x + w * 0.94, y + h), red, INK, W)
    c.polygon([(x, y + h * 0.4), (x + w * 0.2, y + h * 0.08), (x + w * 0.8, y + h * 0.08), (x + w, y + h * 0.4)],
              shade(red, 0.8), INK, W)
    c.rect((x + w * 0.32, y + h * 0.56, x + w * 0.68, y + h), WHITE, INK, W)
    c.rect((x + w * 0.36, y + h * 0.6, x + w * 0.64, y + h), red, INK, 2)
    c.line([(x + w * 0.36, y + h * 0.6), (x + w * 0.64, y + h)], WHITE, 4, caps=False)
    c.line([(x + w * 0.64, y + h * 0.6), (x + w * 0.36, y + h)], WHITE, 4, caps=False)
    c.rect((x + w * 0.42, y + h * 0.2, x + w * 0.58, y + h * 0.34), (255, 230, 150), INK, 2.5)


@obj("field")
def o_field(c, x, y, w, h, p, rng):
    soil = (170, 118, 78)
    c.rect((x, y, x + w, y + h), soil, INK, W, 12)
    rows = int(p.get("rows", 4))
    for r in range(rows):
        ry = y + (r + 0.5) * h / rows
        c.line([(x + 10, ry + 8), (x + w - 10, ry + 8)], shade(soil, 0.8), 4)
        for k in range(int(w // 46)):
            px = x + 24 + k * 46 + (r % 2) * 12
            if p.get("crop", "carrot") == "carrot":
                c.polygon([(px - 7, ry + 4), (px + 7, ry + 4), (px, ry + 16)], ORANGE, INK, 1.5)
                for d in (-6, 0, 6):
                    c.line([(px, ry + 4), (px + d, ry - 10)], (80, 170, 70), 4)
            else:
                c.circle(px, ry, 9, (90, 170, 80), INK, 2)


@obj("scarecrow")
def o_scarecrow(c, x, y, w, h, p, rng):
    cx = x + w / 2
    ground_shadow(c, cx, y + h - 2, w * 0.25, 5)
    c.line([(cx, y + h * 0.2), (cx, y + h)], INK, 12)
    c.line([(cx, y + h * 0.2), (cx, y + h)], BROWN, 7)
    c.line([(x, y + h * 0.38), (x + w, y + h * 0.38)], INK, 12)
    c.line([(x, y + h * 0.38), (x + w, y + h * 0.38)], BROWN, 7)
    c.polygon([(cx - w * 0.24, y + h * 0.32), (cx + w * 0.24, y + h * 0.32), (cx + w * 0.3, y + h * 0.66),
               (cx - w * 0.3, y + h * 0.66)], (90, 140, 210), INK, W)
    c.rect((cx - w * 0.1, y + h * 0.44, cx + w * 0.1, y + h * 0.54), (230, 90, 80), INK, 2, 2)
    for s in (-1, 1):
        c.rect((cx + s * w * 0.36 - w * 0.12, y + h * 0.33, cx + s * w * 0.36 + w * 0.12, y + h * 0.44),
               (90, 140, 210), INK, 2.5, 3)
        for d in (-1, 0, 1):
            hx = x + (w * 0.04 if s < 0 else w * 0.96)
            c.line([(hx, y + h * 0.38), (hx + s * 10, y + h * 0.38 + d * 7)], (230, 200, 110), 3)
    c.circle(cx, y + h * 0.2, w * 0.16, (250, 236, 200), INK, W)
    for s in (-1, 1):
        c.circle(cx + s * w * 0.06, y + h * 0.2, 3, INK, None)
    c.arc((cx - w * 0.06, y + h * 0.2, cx + w * 0.06, y + h * 0.25), 20, 160, INK, 2)
    c.polygon([(cx - w * 0.3, y + h * 0.14), (cx + w * 0.3, y + h * 0.14), (cx + w * 0.12, y + h * 0.1),
               (cx, y), (cx - w * 0.12, y + h * 0.1)], (230, 200, 110), INK, W)


@obj("rooster")
def o_rooster(c, x, y, w, h, p, rng):
    ground_shadow(c, x + w * 0.45, y + h - 2, w * 0.3, 5)
    for lx in (x + w * 0.4, x + w * 0.52):
        c.line([(lx, y + h * 0.78), (lx, y + h - 2)], (230, 150, 40), 4)
    tail = [(0.08, 0.18, (50, 120, 90)), (0.02, 0.3, (40, 90, 120)), (0.06, 0.44, (50, 120, 90))]
    for tx, ty, tc in tail:
        c.ellipse((x + w * tx, y + h * ty, x + w * (tx + 0.34), y + h * (ty + 0.16)), tc, INK, 2.5)
    c.ellipse((x + w * 0.14, y + h * 0.34, x + w * 0.8, y + h * 0.82), WHITE, INK, W)
    c.ellipse((x + w * 0.26, y + h * 0.46, x + w * 0.58, y + h * 0.7), (236, 236, 236), INK, 2)
    c.ellipse((x + w * 0.56, y + h * 0.1, x + w * 0.88, y + h * 0.5), WHITE, INK, W)
    c.rect((x + w * 0.6, y + h * 0.38, x + w * 0.8, y + h * 0.56), WHITE, None, 0)
    for k in range(3):
        c.circle(x + w * (0.64 + k * 0.08), y + h * (0.1 - (k == 1) * 0.03), w * 0.06, RED, INK, 2)
    c.polygon([(x + w * 0.86, y + h * 0.24), (x + w, y + h * 0.3), (x + w * 0.86, y + h * 0.34)], (250, 180, 40), INK, 2)
    c.ellipse((x + w * 0.8, y + h * 0.34, x + w * 0.9, y + h * 0.46), RED, INK, 2)
    c.circle(x + w * 0.76, y + h * 0.24, 3.5, INK, None)


@obj("stump")
def o_stump(c, x, y, w, h, p, rng):
    c.rect((x, y + h * 0.15, x + w, y + h), BROWN, INK, W, 8)
    c.ellipse((x, y, x + w, y + h * 0.3), (230, 190, 130), INK, W)
    c.ellipse((x + w * 0.25, y + h * 0.06, x + w * 0.75, y + h * 0.24), None, (180, 130, 80), 2)
    for fx in (0.3, 0.6):
        c.line([(x + w * fx, y + h * 0.4), (x + w * fx, y + h * 0.9)], shade(BROWN, 0.8), 3)


@obj("mushrooms")
def o_mushrooms(c, x, y, w, h, p, rng):
    cap = col(p.get("colour"), (220, 60, 60))
    for fx, fs in ((0.3, 1.0), (0.72, 0.7)):
        mw = w * 0.5 * fs
        mh = h * fs
        mx = x + w * fx
        base = y + h
        c.rect((mx - mw * 0.2, base - mh * 0.55, mx + mw * 0.2, base), (250, 240, 220), INK, W, 6)
        c.chord((mx - mw / 2, base - mh, mx + mw / 2, base - mh * 0.2), 180, 360, cap, INK, W)
        c.line([(mx - mw / 2 + 2, base - mh * 0.6), (mx + mw / 2 - 2, base - mh * 0.6)], INK, W, caps=False)
        for dx, dy in ((-0.22, -0.8), (0.12, -0.86), (0.28, -0.7)):
            c.circle(mx + mw * dx, base + mh * dy, mw * 0.07, WHITE, None)


@obj("spider")
def o_spider(c, x, y, w, h, p, rng):
    cx = x + w / 2
    c.line([(cx, y), (cx, y + h * 0.55)], (90, 90, 100), 1.5)
    by = y + h * 0.72
    for k in range(4):
        for s in (-1, 1):
            c.line([(cx, by), (cx + s * w * 0.3, by - h * 0.1 + k * h * 0.06), (cx + s * w * 0.48, by + k * h * 0.07)],
                   INK, 2.5)
    c.circle(cx, by, w * 0.2, (70, 60, 80), INK, 2)
    c.circle(cx, by - w * 0.2, w * 0.13, (70, 60, 80), INK, 2)
    for s in (-1, 1):
        c.circle(cx + s * w * 0.06, by - w * 0.22, 2.5, WHITE, None)


@obj("sunflower")
def o_sunflower(c, x, y, w, h, p, rng):
    cx = x + w / 2
    c.line([(cx, y + w * 0.5), (cx, y + h)], (70, 140, 70), 7)
    for s in (-1, 1):
        c.ellipse((cx + (0 if s > 0 else -w * 0.4), y + h * 0.6, cx + (w * 0.4 if s > 0 else 0), y + h * 0.7),
                  (90, 170, 80), INK, 2)
    r = w * 0.45
    for k in range(14):
        a = math.radians(k * 360 / 14)
        c.ellipse((cx + math.cos(a) * r * 0.7 - r * 0.26, y + r + math.sin(a) * r * 0.7 - r * 0.26,
                   cx + math.cos(a) * r * 0.7 + r * 0.26, y + r + math.sin(a) * r * 0.7 + r * 0.26), YELLOW, INK, 2)
    c.circle(cx, y + r, r * 0.45, (140, 90, 50), INK, W)


# ==== seaside =================================================================================
@obj("dolphin")
def o_dolphin(c, x, y, w, h, p, rng):
    """A dolphin leaping in an arc from lower left (tail) to upper right (head)."""
    body = col(p.get("colour"), (110, 150, 210))
    cx, cy = x + w * 0.58, y + h * 1.02
    rx, ry = w * 0.5, h * 0.84
    top, bottom = [], []
    steps = 24
    for i in range(steps + 1):
        t = i / steps
        a = math.radians(200 + t * 118)
        thick = h * 0.17 * math.sin(math.pi * min(1, t * 1.15)) + h * 0.02
        px, py = cx + math.cos(a) * rx, cy + math.sin(a) * ry
        nx, ny = math.cos(a), math.sin(a)
        top.append((px + nx * thick * 0.5, py + ny * thick * 0.5))
        bottom.append((px - nx * thick * 0.5, py - ny * thick * 0.5))
    hx, hy = top[-1]
    bx, by = bottom[-1]
    mid_a = math.radians(200 + 0.45 * 118)
    fx, fy = cx + math.cos(mid_a) * (rx + h * 0.08), cy + math.sin(mid_a) * (ry + h * 0.08)
    c.polygon([(fx - w * 0.08, fy + h * 0.06), (fx + w * 0.02, fy - h * 0.16), (fx + w * 0.1, fy + h * 0.04)], body, INK, W)
    tx, ty = (top[0][0] + bottom[0][0]) / 2, (top[0][1] + bottom[0][1]) / 2
    c.polygon([(tx + 4, ty - 4), (tx - w * 0.14, ty + h * 0.02), (tx - w * 0.02, ty + h * 0.16)], body, INK, W)
    beak = (hx + w * 0.1, (hy + by) / 2 + h * 0.06)
    c.polygon(top + [beak] + bottom[::-1], body, INK, W)
    belly = [(px + (qx - px) * 0.55, py + (qy - py) * 0.55) for (px, py), (qx, qy) in zip(top[6:20], bottom[6:20])]
    c.line(belly, shade(body, 1.45), h * 0.05)
    pa = math.radians(200 + 0.62 * 118)
    px0, py0 = cx + math.cos(pa) * rx, cy + math.sin(pa) * ry
    c.polygon([(px0, py0), (px0 - w * 0.02, py0 + h * 0.16), (px0 + w * 0.08, py0 + h * 0.04)], shade(body, 0.85), INK, 2.5)
    c.circle(hx - w * 0.04, hy + h * 0.07, 3.5, INK, None)
    c.arc((hx - w * 0.02, hy + h * 0.1, beak[0], beak[1] + h * 0.04), 20, 80, INK, 2)


@obj("splash")
def o_splash(c, x, y, w, h, p, rng):
    for k in range(5):
        fx = x + w * (0.1 + k * 0.2)
        c.polygon([(fx - 8, y + h), (fx, y + h * (0.1 + (k % 2) * 0.3)), (fx + 8, y + h)], (230, 246, 252), INK, 2)
    c.ellipse((x, y + h * 0.7, x + w, y + h * 1.1), (230, 246, 252), INK, 2)


@obj("boat")
def o_boat(c, x, y, w, h, p, rng):
    c.polygon([(x + w * 0.5, y), (x + w * 0.5, y + h * 0.66), (x + w * 0.1, y + h * 0.66)], WHITE, INK, W)
    c.polygon([(x + w * 0.54, y + h * 0.1), (x + w * 0.54, y + h * 0.66), (x + w * 0.86, y + h * 0.66)],
              (250, 200, 70), INK, W)
    c.line([(x + w * 0.52, y), (x + w * 0.52, y + h * 0.72)], INK, 4)
    c.polygon([(x, y + h * 0.7), (x + w, y + h * 0.7), (x + w * 0.84, y + h), (x + w * 0.14, y + h)], RED, INK, W)


@obj("lighthouse")
def o_lighthouse(c, x, y, w, h, p, rng):
    c.ellipse((x - w * 0.2, y + h * 0.86, x + w * 1.2, y + h * 1.06), (140, 130, 130), INK, W)
    c.polygon([(x + w * 0.24, y + h * 0.22), (x + w * 0.76, y + h * 0.22), (x + w * 0.88, y + h * 0.92),
               (x + w * 0.12, y + h * 0.92)], WHITE, INK, W)
    for k in range(3):
        t0, t1 = 0.32 + k * 0.2, 0.42 + k * 0.2
        l0, l1 = 0.24 - (t0 - 0.22) * 0.17, 0.24 - (t1 - 0.22) * 0.17
        c.polygon([(x + w * l0, y + h * t0), (x + w * (1 - l0), y + h * t0), (x + w * (1 - l1), y + h * t1),
                   (x + w * l1, y + h * t1)], RED, INK, 2)
    c.rect((x + w * 0.28, y + h * 0.08, x + w * 0.72, y + h * 0.22), (255, 230, 120), INK, W)
    c.polygon([(x + w * 0.2, y + h * 0.08), (x + w * 0.5, y), (x + w * 0.8, y + h * 0.08)], RED, INK, W)


@obj("seagull")
def o_seagull(c, x, y, w, h, p, rng):
    c.line([(x, y + h * 0.5), (x + w * 0.25, y), (x + w * 0.5, y + h * 0.6), (x + w * 0.75, y), (x + w, y + h * 0.5)],
           INK, 6)
    c.line([(x, y + h * 0.5), (x + w * 0.25, y), (x + w * 0.5, y + h * 0.6), (x + w * 0.75, y), (x + w, y + h * 0.5)],
           WHITE, 2.5)


@obj("parasol")
def o_parasol(c, x, y, w, h, p, rng):
    cx = x + w / 2
    c.line([(cx, y + h * 0.2), (cx + w * 0.06, y + h)], INK, 8)
    c.line([(cx, y + h * 0.2), (cx + w * 0.06, y + h)], WHITE, 4)
    c.chord((x, y, x + w, y + h * 0.6), 180, 360, (240, 90, 90), INK, W)
    for k in (1, 3):
        c.pie((x, y, x + w, y + h * 0.6), 180 + k * 36, 180 + (k + 1) * 36, WHITE, INK, 2)
    c.circle(cx, y + 2, 5, YELLOW, INK, 2)


@obj("sandcastle")
def o_sandcastle(c, x, y, w, h, p, rng):
    sand = (232, 196, 130)
    c.rect((x, y + h * 0.5, x + w, y + h), sand, INK, W)
    c.rect((x + w * 0.3, y + h * 0.16, x + w * 0.7, y + h * 0.55), sand, INK, W)
    for bx, bw, by in ((x, w * 0.3, y + h * 0.5), (x + w * 0.3, w * 0.4, y + h * 0.16), (x + w * 0.7, w * 0.3, y + h * 0.5)):
        n = 3
        for k in range(n):
            c.rect((bx + k * bw / n + 2, by - 12, bx + (k + 0.6) * bw / n, by + 2), sand, INK, 2)
    c.chord((x + w * 0.42, y + h * 0.72, x + w * 0.58, y + h * 1.0), 180, 360, shade(sand, 0.7), INK, 2)
    c.line([(x + w / 2, y + h * 0.16 - 12), (x + w / 2, y - 2)], INK, 3)
    c.polygon([(x + w / 2, y), (x + w * 0.72, y + 8), (x + w / 2, y + 16)], RED, INK, 2)


@obj("crab")
def o_crab(c, x, y, w, h, p, rng):
    red = (232, 84, 60)
    cx = x + w / 2
    for s in (-1, 1):
        for k in range(3):
            c.line([(cx + s * w * 0.2, y + h * 0.66 + k * 5), (cx + s * w * 0.42, y + h * 0.74 + k * 8),
                    (cx + s * w * 0.46, y + h * 0.98)], INK, 4)
        c.line([(cx + s * w * 0.2, y + h * 0.5), (cx + s * w * 0.34, y + h * 0.3)], INK, 5)
        px = cx + s * w * 0.38
        c.ellipse((px - w * 0.12, y + h * 0.02, px + w * 0.12, y + h * 0.36), red, INK, W)
        c.polygon([(px - s * w * 0.02, y + h * 0.02), (px + s * w * 0.04, y + h * 0.22), (px + s * w * 0.12, y - h * 0.02)],
                  (246, 220, 160), None)
    c.ellipse((x + w * 0.18, y + h * 0.4, x + w * 0.82, y + h * 0.9), red, INK, W)
    for s in (-1, 1):
        c.line([(cx + s * w * 0.1, y + h * 0.44), (cx + s * w * 0.12, y + h * 0.3)], INK, 3)
        c.circle(cx + s * w * 0.12, y + h * 0.28, w * 0.05, WHITE, INK, 2)
        c.circle(cx + s * w * 0.12, y + h * 0.29, 2, INK, None)
    c.arc((cx - w * 0.1, y + h * 0.55, cx + w * 0.1, y + h * 0.72), 20, 160, INK, 2.5)


@obj("shell")
def o_shell(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (250, 190, 190))
    cx = x + w / 2
    c.rect((cx - w * 0.16, y + h * 0.78, cx + w * 0.16, y + h), shade(colour, 0.9), INK, W, 3)
    c.pie((x, y, x + w, y + h * 1.7), 180, 360, colour, INK, W)
    for k in range(1, 6):
        a = math.radians(180 + k * 30)
        c.line([(cx, y + h * 0.85), (cx + math.cos(a) * w * 0.47, y + h * 0.85 + math.sin(a) * h * 0.8)],
               shade(colour, 0.8), 2.5)


@obj("starfish")
def o_starfish(c, x, y, w, h, p, rng):
    c.star(x + w / 2, y + h * 0.54, min(w, h) * 0.5, col(p.get("colour"), (246, 150, 60)), INK, W, inner=0.5,
           rotation=p.get("rotation", -80))
    for k in range(5):
        a = math.radians(-80 + k * 72)
        for t in (0.25, 0.42):
            c.circle(x + w / 2 + math.cos(a) * w * t, y + h * 0.54 + math.sin(a) * h * t, 2.2, (255, 220, 170), None)


@obj("bucket")
def o_bucket(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), BLUE)
    c.arc((x + w * 0.1, y - h * 0.2, x + w * 0.9, y + h * 0.4), 180, 360, INK, 3)
    c.polygon([(x, y + h * 0.1), (x + w, y + h * 0.1), (x + w * 0.85, y + h), (x + w * 0.15, y + h)], colour, INK, W)
    c.rect((x - 2, y + h * 0.06, x + w + 2, y + h * 0.2), shade(colour, 1.2), INK, 2.5, 3)


# ==== winter ================================================================================
@obj("snowman")
def o_snowman(c, x, y, w, h, p, rng):
    cx = x + w / 2
    ground_shadow(c, cx, y + h - 4, w * 0.45, 8)
    c.circle(cx, y + h * 0.7, w * 0.42, WHITE, INK, W)
    c.circle(cx, y + h * 0.32, w * 0.3, WHITE, INK, W)
    for s in (-1, 1):
        c.line([(cx + s * w * 0.3, y + h * 0.6), (cx + s * w * 0.5, y + h * 0.44), (cx + s * w * 0.56, y + h * 0.4)],
               BROWN, 4)
    c.rect((cx - w * 0.28, y + h * 0.44, cx + w * 0.28, y + h * 0.52), RED, INK, 2.5, 4)
    c.rect((cx + w * 0.1, y + h * 0.46, cx + w * 0.22, y + h * 0.66), RED, INK, 2.5, 3)
    for s in (-1, 1):
        c.circle(cx + s * w * 0.1, y + h * 0.29, 3.5, INK, None)
    c.polygon([(cx - 2, y + h * 0.33), (cx + w * 0.22, y + h * 0.36), (cx - 2, y + h * 0.38)], ORANGE, INK, 2)
    for k in range(3):
        c.circle(cx, y + h * (0.62 + k * 0.1), 3.5, INK, None)
    c.chord((cx - w * 0.26, y + h * 0.04, cx + w * 0.26, y + h * 0.26), 180, 360, (90, 130, 210), INK, W)
    c.circle(cx, y + h * 0.04, 7, WHITE, INK, 2)


@obj("gloves")
def o_gloves(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (230, 80, 100))
    for k, (gx, tilt) in enumerate(((x, -8), (x + w * 0.52, 8))):
        gw = w * 0.46
        c.rect((gx + gw * 0.1, y + h * 0.72, gx + gw * 0.9, y + h), WHITE, INK, W, 6)
        c.rect((gx + gw * 0.08, y + h * 0.16, gx + gw * 0.92, y + h * 0.78), colour, INK, W, gw * 0.3)
        for f in range(4):
            fx = gx + gw * (0.16 + f * 0.2)
            c.rect((fx, y + h * (0.04 if f in (1, 2) else 0.1), fx + gw * 0.18, y + h * 0.4), colour, INK, 2.5, gw * 0.09)
        c.rect((gx + gw * 0.1, y + h * 0.3, gx + gw * 0.9, y + h * 0.7), colour, None, 0, gw * 0.2)
        tx = gx - gw * 0.12 if k == 0 else gx + gw * 0.82
        c.rect((tx, y + h * 0.38, tx + gw * 0.3, y + h * 0.58), colour, INK, 2.5, gw * 0.1)
        c.line([(gx + gw * 0.2, y + h * 0.8), (gx + gw * 0.8, y + h * 0.8)], (220, 220, 230), 3)


@obj("pine")
def o_pine(c, x, y, w, h, p, rng):
    green = col(p.get("colour"), (60, 140, 100))
    cx = x + w / 2
    c.rect((cx - w * 0.08, y + h * 0.82, cx + w * 0.08, y + h), BROWN, INK, W)
    for k, (top, bot, half) in enumerate(((0.0, 0.38, 0.28), (0.2, 0.6, 0.38), (0.42, 0.86, 0.5))):
        c.polygon([(cx, y + h * top), (cx + w * half, y + h * bot), (cx - w * half, y + h * bot)], green, INK, W)
        if p.get("snow"):
            c.polygon([(cx, y + h * top + 4), (cx + w * half * 0.45, y + h * (top + (bot - top) * 0.45)),
                       (cx + w * half * 0.2, y + h * (top + (bot - top) * 0.38)), (cx, y + h * (top + (bot - top) * 0.45)),
                       (cx - w * half * 0.25, y + h * (top + (bot - top) * 0.38)),
                       (cx - w * half * 0.45, y + h * (top + (bot - top) * 0.45))], WHITE, None)


@obj("kotatsu_window")
def o_kotatsu_window(c, x, y, w, h, p, rng):
    """A lit window of a house with a kotatsu inside (the cat on it is its own object)."""
    c.rect((x, y, x + w, y + h), (250, 236, 210), INK, W, 6)
    inner = (x + 10, y + 10, x + w - 10, y + h - 10)
    c.gradient(inner, (255, 226, 150), (255, 200, 120))
    ix0, iy0, ix1, iy1 = inner
    iw, ih = ix1 - ix0, iy1 - iy0
    c.rect((ix0 + iw * 0.12, iy0 + ih * 0.55, ix1 - iw * 0.12, iy0 + ih * 0.68), (150, 100, 60), INK, 2.5, 3)
    c.polygon([(ix0 + iw * 0.1, iy0 + ih * 0.66), (ix1 - iw * 0.1, iy0 + ih * 0.66), (ix1 - iw * 0.02, iy1),
               (ix0 + iw * 0.02, iy1)], (214, 90, 90), INK, 2.5)
    c.dots((ix0 + iw * 0.05, iy0 + ih * 0.68, ix1 - iw * 0.05, iy1), (240, 140, 130), 16, 3)
    c.circle(ix0 + iw * 0.7, iy0 + ih * 0.42, ih * 0.09, (250, 150, 40), INK, 2)
    c.rect(inner, None, INK, W)
    c.line([((ix0 + ix1) / 2, iy0), ((ix0 + ix1) / 2, iy1)], (250, 236, 210), 6, caps=False)
    c.rect((x - 10, y + h - 8, x + w + 10, y + h + 8), WHITE, INK, 2.5, 6)


@obj("icicles")
def o_icicles(c, x, y, w, h, p, rng):
    n = int(p.get("count", 6))
    for k in range(n):
        ix = x + (k + 0.5) * w / n
        ih = h * (0.55 + 0.45 * ((k * 7) % 5) / 4)
        c.polygon([(ix - w / n * 0.3, y), (ix + w / n * 0.3, y), (ix, y + ih)], (210, 236, 252), INK, 2)


# ==== night town =============================================================================
@obj("moon")
def o_moon(c, x, y, w, h, p, rng):
    """A crescent moon in a soft halo."""
    r = min(w, h) / 2
    cx, cy = x + w / 2, y + h / 2
    c.circle(cx, cy, r * 1.3, (255, 246, 190, 36), None)
    ccx, ccy, cr = cx + r * 0.48, cy - r * 0.28, r * 0.82

    def run(points, keep):
        """The contiguous run of kept points of a closed loop, in loop order."""
        start = next(i for i in range(len(points)) if keep[i] and not keep[i - 1])
        out = []
        for k in range(len(points)):
            i = (start + k) % len(points)
            if not keep[i]:
                break
            out.append(points[i])
        return out
    outer = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(0, 360, 2)]
    arc1 = run(outer, [(px - ccx) ** 2 + (py - ccy) ** 2 >= cr ** 2 for px, py in outer])
    ring = [(ccx + cr * math.cos(math.radians(a)), ccy + cr * math.sin(math.radians(a))) for a in range(0, 360, 2)]
    inner = run(ring, [(px - cx) ** 2 + (py - cy) ** 2 < r ** 2 for px, py in ring])
    end = arc1[-1]
    if (inner[0][0] - end[0]) ** 2 + (inner[0][1] - end[1]) ** 2 > (inner[-1][0] - end[0]) ** 2 + (inner[-1][1] - end[1]) ** 2:
        inner.reverse()
    c.polygon(arc1 + inner, (255, 232, 130), INK, W)
    for fx, fy, fr in ((-0.55, 0.15, 0.1), (-0.3, 0.55, 0.07)):
        c.circle(cx + r * fx, cy + r * fy, r * fr, (240, 210, 110), None)


@obj("owl")
def o_owl(c, x, y, w, h, p, rng):
    body = col(p.get("colour"), (150, 110, 80))
    cx = x + w / 2
    c.ellipse((x + w * 0.08, y + h * 0.16, x + w * 0.92, y + h), body, INK, W)
    for s in (-1, 1):
        c.polygon([(cx + s * w * 0.2, y + h * 0.22), (cx + s * w * 0.36, y), (cx + s * w * 0.42, y + h * 0.28)], body,
                  INK, W)
    c.ellipse((x + w * 0.24, y + h * 0.52, x + w * 0.76, y + h * 0.96), shade(body, 1.4), None)
    for k in range(3):
        c.arc((cx - 12 + (k - 1) * 14, y + h * 0.66, cx + 2 + (k - 1) * 14, y + h * 0.76), 20, 160, shade(body, 0.8), 2)
    for s in (-1, 1):
        ex = cx + s * w * 0.2
        c.circle(ex, y + h * 0.38, w * 0.17, WHITE, INK, W)
        c.circle(ex, y + h * 0.38, w * 0.09, (250, 200, 40), None)
        c.circle(ex, y + h * 0.38, w * 0.05, INK, None)
    c.polygon([(cx - 6, y + h * 0.46), (cx + 6, y + h * 0.46), (cx, y + h * 0.56)], ORANGE, INK, 2)
    for s in (-1, 1):
        c.ellipse((x + (w * 0.0 if s < 0 else w * 0.78), y + h * 0.4, x + (w * 0.22 if s < 0 else w), y + h * 0.86),
                  shade(body, 0.8), INK, W)
    for fx in (0.36, 0.6):
        c.line([(x + w * fx, y + h - 2), (x + w * fx + 4, y + h + 6)], (250, 200, 40), 4)


@obj("streetlamp")
def o_streetlamp(c, x, y, w, h, p, rng):
    cx = x + w / 2
    c.pie((cx - w * 1.6, y + h * 0.1, cx + w * 1.6, y + h * 1.4), 60, 120, (255, 236, 150, 70), None)
    c.ellipse((cx - w * 0.9, y + h - 14, cx + w * 0.9, y + h + 6), (255, 236, 150, 90), None)
    c.rect((cx - w * 0.18, y + h * 0.9, cx + w * 0.18, y + h), (60, 64, 80), INK, W, 3)
    c.line([(cx, y + h * 0.2), (cx, y + h * 0.92)], INK, 10)
    c.line([(cx, y + h * 0.2), (cx, y + h * 0.92)], (90, 96, 120), 6)
    c.rect((cx - w * 0.34, y + h * 0.04, cx + w * 0.34, y + h * 0.2), (255, 236, 150), INK, W, 6)
    c.polygon([(cx - w * 0.44, y + h * 0.06), (cx, y), (cx + w * 0.44, y + h * 0.06)], (60, 64, 80), INK, W)


@obj("town_house")
def o_town_house(c, x, y, w, h, p, rng):
    wall = col(p.get("wall"), (120, 110, 150))
    c.rect((x, y + h * 0.2, x + w, y + h), wall, INK, W)
    c.polygon([(x - 6, y + h * 0.22), (x + w * 0.5, y), (x + w + 6, y + h * 0.22)], shade(wall, 0.7), INK, W)
    cols = max(1, int(w // 50))
    for r in range(2):
        for k in range(cols):
            wx = x + (k + 0.5) * w / cols
            wy = y + h * (0.36 + r * 0.3)
            lit = (k + r + int(p.get("seed", 0))) % 3 != 0
            c.rect((wx - 12, wy - 14, wx + 12, wy + 14), (255, 220, 120) if lit else (60, 60, 90), INK, 2.5, 2)


@obj("stairs")
def o_stairs(c, x, y, w, h, p, rng):
    stone = (190, 186, 180)
    n = int(p.get("steps", 7))
    sh = h / n
    for k in range(n):
        top = y + k * sh
        inset = (n - 1 - k) * w * 0.05
        c.rect((x + inset, top, x + w - inset, top + sh + 2), stone if k % 2 == 0 else shade(stone, 0.94), INK, 2.5)
        c.line([(x + inset + 4, top + 5), (x + w - inset - 4, top + 5)], shade(stone, 1.2), 2.5)


@obj("torii")
def o_torii(c, x, y, w, h, p, rng):
    red = (214, 60, 50)
    c.rect((x - 6, y, x + w + 6, y + h * 0.12), red, INK, W, 4)
    c.rect((x + 4, y + h * 0.22, x + w - 4, y + h * 0.3), red, INK, W)
    for lx in (x + w * 0.16, x + w * 0.76):
        c.rect((lx, y + h * 0.1, lx + w * 0.08, y + h), red, INK, W)


@obj("cat_silhouette")
def o_cat_silhouette(c, x, y, w, h, p, rng):
    dark = (40, 36, 60)
    c.ellipse((x + w * 0.2, y + h * 0.4, x + w * 0.8, y + h), dark, None)
    c.circle(x + w / 2, y + h * 0.32, w * 0.24, dark, None)
    for s in (-1, 1):
        c.polygon([(x + w / 2 + s * w * 0.08, y + h * 0.16), (x + w / 2 + s * w * 0.22, y), (x + w / 2 + s * w * 0.24, y + h * 0.24)],
                  dark, None)
        c.circle(x + w / 2 + s * w * 0.09, y + h * 0.32, 2.5, (250, 220, 80), None)
    c.line([(x + w * 0.78, y + h * 0.9), (x + w, y + h * 0.6), (x + w * 0.94, y + h * 0.4)], dark, 6)


# ==== zoo ===================================================================================
@obj("giraffe")
def o_giraffe(c, x, y, w, h, p, rng):
    skin = (246, 196, 90)
    spot = (200, 130, 60)
    ground_shadow(c, x + w * 0.55, y + h - 3, w * 0.45, 7)
    for lx in (0.34, 0.46, 0.7, 0.82):
        c.rect((x + w * lx, y + h * 0.6, x + w * (lx + 0.08), y + h), skin, INK, W, 4)
    c.polygon([(x + w * 0.22, y + h * 0.16), (x + w * 0.4, y + h * 0.12), (x + w * 0.56, y + h * 0.5),
               (x + w * 0.42, y + h * 0.56)], skin, INK, W)
    c.ellipse((x + w * 0.3, y + h * 0.44, x + w * 0.94, y + h * 0.7), skin, INK, W)
    c.line([(x + w * 0.92, y + h * 0.5), (x + w * 1.0, y + h * 0.66)], INK, 3)
    c.ellipse((x + w * 0.02, y + h * 0.06, x + w * 0.34, y + h * 0.2), skin, INK, W)
    for s in (0.16, 0.24):
        c.line([(x + w * s, y + h * 0.08), (x + w * s, y + h * 0.02)], INK, 4)
        c.circle(x + w * s, y + h * 0.02, 4, spot, INK, 2)
    c.circle(x + w * 0.14, y + h * 0.11, 3, INK, None)
    for sx, sy, sr in ((0.42, 0.5, 0.05), (0.58, 0.52, 0.06), (0.76, 0.5, 0.05), (0.66, 0.62, 0.05),
                       (0.34, 0.24, 0.035), (0.42, 0.36, 0.035), (0.48, 0.58, 0.04), (0.86, 0.6, 0.04)):
        c.circle(x + w * sx, y + h * sy, w * sr, spot, None)


@obj("rhino")
def o_rhino(c, x, y, w, h, p, rng):
    skin = (160, 160, 176)
    ground_shadow(c, x + w / 2, y + h - 3, w * 0.5, 7)
    for lx in (0.16, 0.3, 0.6, 0.74):
        c.rect((x + w * lx, y + h * 0.6, x + w * (lx + 0.12), y + h), skin, INK, W, 5)
    c.ellipse((x + w * 0.06, y + h * 0.2, x + w * 0.84, y + h * 0.8), skin, INK, W)
    c.ellipse((x + w * 0.66, y + h * 0.3, x + w, y + h * 0.72), skin, INK, W)
    c.polygon([(x + w * 0.88, y + h * 0.38), (x + w * 0.96, y + h * 0.06), (x + w * 0.98, y + h * 0.4)],
              (240, 236, 220), INK, W)
    c.polygon([(x + w * 0.8, y + h * 0.36), (x + w * 0.84, y + h * 0.22), (x + w * 0.87, y + h * 0.36)],
              (240, 236, 220), INK, 2)
    c.circle(x + w * 0.78, y + h * 0.46, 3.5, INK, None)
    c.polygon([(x + w * 0.68, y + h * 0.32), (x + w * 0.7, y + h * 0.18), (x + w * 0.76, y + h * 0.3)], skin, INK, 2.5)
    c.arc((x + w * 0.3, y + h * 0.3, x + w * 0.6, y + h * 0.7), 200, 300, shade(skin, 0.8), 3)


@obj("wallet")
def o_wallet(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (120, 70, 160))
    c.rect((x, y, x + w, y + h), colour, INK, W, 6)
    c.rect((x + w * 0.5, y + h * 0.25, x + w, y + h * 0.75), shade(colour, 1.25), INK, 2.5, 5)
    c.circle(x + w * 0.78, y + h * 0.5, h * 0.1, YELLOW, INK, 2)
    c.rect((x + w * 0.1, y - h * 0.18, x + w * 0.38, y + h * 0.2), (180, 220, 170), INK, 2, 2)


@obj("hippo")
def o_hippo(c, x, y, w, h, p, rng):
    skin = (186, 150, 200)
    c.ellipse((x, y + h * 0.3, x + w * 0.7, y + h), skin, INK, W)
    c.ellipse((x + w * 0.46, y + h * 0.18, x + w, y + h * 0.86), skin, INK, W)
    for s in (0.58, 0.82):
        c.circle(x + w * s, y + h * 0.2, w * 0.06, skin, INK, 2.5)
    c.circle(x + w * 0.64, y + h * 0.38, 3.5, INK, None)
    c.circle(x + w * 0.84, y + h * 0.38, 3.5, INK, None)
    c.ellipse((x + w * 0.6, y + h * 0.52, x + w * 0.96, y + h * 0.84), shade(skin, 1.2), INK, 2)
    for s in (0.7, 0.86):
        c.circle(x + w * s, y + h * 0.6, 3, INK, None)
    c.rect((x - w * 0.06, y + h * 0.74, x + w * 1.06, y + h), (108, 186, 220), None, 0)
    c.line([(x - w * 0.06, y + h * 0.74), (x + w * 1.06, y + h * 0.74)], INK, 2.5)
    for fx in (0.1, 0.5, 0.9):
        c.arc((x + w * fx - 18, y + h * 0.74, x + w * fx + 18, y + h * 0.86), 200, 340, WHITE, 2.5)


@obj("penguin")
def o_penguin(c, x, y, w, h, p, rng):
    cx = x + w / 2
    ground_shadow(c, cx, y + h - 2, w * 0.4, 5)
    c.ellipse((x + w * 0.1, y + h * 0.12, x + w * 0.9, y + h), (50, 56, 80), INK, W)
    c.ellipse((x + w * 0.24, y + h * 0.3, x + w * 0.76, y + h * 0.96), WHITE, None)
    for s in (-1, 1):
        c.circle(cx + s * w * 0.12, y + h * 0.3, 3.2, INK, None)
    c.polygon([(cx - 6, y + h * 0.36), (cx + 6, y + h * 0.36), (cx, y + h * 0.44)], ORANGE, INK, 2)
    for s in (-1, 1):
        c.ellipse((cx + s * w * 0.36 - w * 0.1, y + h * 0.42, cx + s * w * 0.36 + w * 0.1, y + h * 0.8),
                  (50, 56, 80), INK, 2.5)
        c.ellipse((cx + s * w * 0.18 - w * 0.12, y + h * 0.94, cx + s * w * 0.18 + w * 0.12, y + h * 1.02),
                  ORANGE, INK, 2)


@obj("bag")
def o_bag(c, x, y, w, h, p, rng):
    colour = col(p.get("colour"), (70, 150, 120))
    c.arc((x + w * 0.26, y, x + w * 0.74, y + h * 0.5), 180, 360, INK, 8)
    c.arc((x + w * 0.26, y, x + w * 0.74, y + h * 0.5), 182, 358, shade(colour, 0.7), 4)
    c.rect((x, y + h * 0.24, x + w, y + h), colour, INK, W, 10)
    c.rect((x, y + h * 0.24, x + w, y + h * 0.46), shade(colour, 0.85), INK, W, 8)
    c.rect((x + w * 0.44, y + h * 0.4, x + w * 0.56, y + h * 0.54), YELLOW, INK, 2, 2)


@obj("elephant")
def o_elephant(c, x, y, w, h, p, rng):
    skin = (150, 170, 196)
    ground_shadow(c, x + w / 2, y + h - 3, w * 0.5, 7)
    for lx in (0.14, 0.3, 0.56, 0.7):
        c.rect((x + w * lx, y + h * 0.6, x + w * (lx + 0.13), y + h), skin, INK, W, 5)
    c.ellipse((x, y + h * 0.2, x + w * 0.84, y + h * 0.8), skin, INK, W)
    c.line([(x + w * 0.9, y + h * 0.5), (x + w * 0.98, y + h * 0.8), (x + w * 0.92, y + h * 0.92)], INK, 22)
    c.line([(x + w * 0.9, y + h * 0.5), (x + w * 0.98, y + h * 0.8), (x + w * 0.92, y + h * 0.92)], skin, 15)
    c.circle(x + w * 0.78, y + h * 0.4, w * 0.2, skin, INK, W)
    c.ellipse((x + w * 0.5, y + h * 0.18, x + w * 0.74, y + h * 0.62), shade(skin, 1.15), INK, W)
    c.circle(x + w * 0.86, y + h * 0.36, 3.5, INK, None)


@obj("zoo_sign")
def o_zoo_sign(c, x, y, w, h, p, rng):
    c.rect((x + w * 0.44, y + h * 0.4, x + w * 0.56, y + h), BROWN, INK, W)
    c.rect((x, y, x + w, y + h * 0.5), (250, 236, 200), INK, W, 8)
    c.circle(x + w * 0.3, y + h * 0.25, h * 0.12, (230, 150, 60), INK, 2)
    c.polygon([(x + w * 0.55, y + h * 0.25), (x + w * 0.75, y + h * 0.12), (x + w * 0.75, y + h * 0.38)], TEAL, INK, 2)


@obj("path")
def o_path(c, x, y, w, h, p, rng):
    c.polygon([(x + w * 0.4, y), (x + w * 0.6, y), (x + w, y + h), (x, y + h)], (226, 206, 170), INK, W)
    for _ in range(16):
        px = rng.uniform(x + w * 0.2, x + w * 0.8)
        py = rng.uniform(y + h * 0.2, y + h)
        c.ellipse((px - 8, py - 4, px + 8, py + 4), (206, 186, 150), None)


@obj("ice")
def o_ice(c, x, y, w, h, p, rng):
    c.polygon([(x, y + h), (x + w * 0.1, y + h * 0.2), (x + w * 0.5, y), (x + w * 0.9, y + h * 0.25), (x + w, y + h)],
              (226, 242, 252), INK, W)
    c.line([(x + w * 0.2, y + h * 0.4), (x + w * 0.4, y + h * 0.3)], WHITE, 4)


@obj("water")
def o_water(c, x, y, w, h, p, rng):
    c.rect((x, y, x + w, y + h), (108, 186, 220), INK, W, min(h / 2, 40))
    for fx in (0.2, 0.5, 0.8):
        c.arc((x + w * fx - 26, y + h * 0.4, x + w * fx + 26, y + h * 0.6), 200, 340, WHITE, 2.5)


@obj("zoo_fence")
def o_zoo_fence(c, x, y, w, h, p, rng):
    wood = (190, 140, 90)
    c.rect((x, y + h * 0.2, x + w, y + h * 0.36), wood, INK, 2.5, 3)
    c.rect((x, y + h * 0.6, x + w, y + h * 0.76), wood, INK, 2.5, 3)
    px = x
    while px <= x + w - 14:
        c.rect((px, y, px + 14, y + h), shade(wood, 0.9), INK, 2.5, 3)
        px += 70


@obj("snowfall")
def o_snowfall(c, x, y, w, h, p, rng):
    """Falling snow over the box (drawn last, in front of everything)."""
    for _ in range(int(p.get("count", 40))):
        fx, fy = rng.uniform(x, x + w), rng.uniform(y, y + h)
        c.circle(fx, fy, rng.uniform(2.5, 5), WHITE, (150, 170, 200), 1.2)
