"""Drawing toolkit of the asset generator: the palette, supersampled canvases and text.

Every picture of the game is drawn on a Canvas in its final pixel coordinates (top-down, as
PNGs are); the canvas draws at SS times that size and shrinks the result once at the end,
which gives Pillow's primitives smooth, anti-aliased edges. Depends on Pillow only.
"""
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 3
# Pixels fainter than this (of 255) are written fully transparent (see Canvas.result).
MIN_ALPHA = 8

FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"

# One palette for the whole game: warm, flat colours with a dark plum outline.
INK = (64, 44, 52)
CREAM = (255, 248, 232)
PAPER = (255, 253, 246)
WHITE = (255, 255, 255)
ORANGE = (246, 133, 64)
CORAL = (226, 104, 62)
YELLOW = (255, 203, 72)
TEAL = (38, 170, 155)
BLUE = (72, 146, 222)
SKY = (150, 208, 245)
PINK = (240, 104, 140)
RED = (226, 64, 58)
GREEN = (96, 184, 88)
LEAF = (70, 150, 80)
BROWN = (160, 104, 64)
WOOD = (214, 160, 102)
PURPLE = (140, 108, 200)
GREY = (168, 166, 176)
LINE_GREEN = (40, 190, 90)

_fonts = {}


def font(size):
    """The game font at a pixel size (cached)."""
    key = round(size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONT, key)
    return _fonts[key]


def shade(colour, k):
    """The colour darkened (k < 1) or lightened towards white (k > 1)."""
    r, g, b = colour[:3]
    if k <= 1:
        return (int(r * k), int(g * k), int(b * k))
    t = min(k - 1, 1)
    return (int(r + (255 - r) * t), int(g + (255 - g) * t), int(b + (255 - b) * t))


def mix(a, b, t):
    """Linear blend of two colours, t = 0 gives a."""
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + (alpha,)


def text_width(text, size):
    """Width in final pixels of one line of text at a size."""
    return font(size * SS).getlength(text) / SS


def _blended(method):
    """Runs a drawing method on a scratch layer when any colour argument is translucent."""
    def run(self, *args, **kwargs):
        colours = [a for a in list(args) + list(kwargs.values())
                   if isinstance(a, tuple) and len(a) == 4 and all(isinstance(v, int) for v in a)]
        if self._veil is not None:
            return method(self, *args, **kwargs)
        used = self._blend(colours)
        try:
            return method(self, *args, **kwargs)
        finally:
            self._unblend(used)
    run.__doc__ = method.__doc__
    return run


class Canvas:
    """A transparent (or filled) picture drawn at SS times its size."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (round(w * SS), round(h * SS)), rgba(fill, fill[3] if len(fill) > 3 else 255))
        self._draw = ImageDraw.Draw(self.img)
        self._veil = None

    # NOTE: ImageDraw replaces pixels instead of blending them, so a translucent colour is drawn
    # on a scratch layer and composited (see _blend).
    @property
    def draw(self):
        return self._veil[1] if self._veil else self._draw

    def _blend(self, colours):
        if any(c is not None and len(c) > 3 and c[3] < 255 for c in colours):
            scratch = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            self._veil = (scratch, ImageDraw.Draw(scratch))
            return True
        return False

    def _unblend(self, used):
        if used:
            self.img.alpha_composite(self._veil[0])
            self._veil = None

    # --- coordinates -----------------------------------------------------------------
    @staticmethod
    def _b(box):
        x0, y0, x1, y1 = box
        return [x0 * SS, y0 * SS, x1 * SS, y1 * SS]

    @staticmethod
    def _pts(points):
        return [(x * SS, y * SS) for x, y in points]

    @staticmethod
    def _c(colour):
        if colour is None:
            return None
        return rgba(colour, colour[3] if len(colour) > 3 else 255)

    # --- shapes ----------------------------------------------------------------------
    @_blended
    def rect(self, box, fill=None, outline=INK, width=3, radius=0):
        w = round(width * SS) if outline is not None else 0
        r = radius * SS
        if r > 0:
            self.draw.rounded_rectangle(self._b(box), radius=r, fill=self._c(fill),
                                        outline=self._c(outline) if w else None, width=w)
        else:
            self.draw.rectangle(self._b(box), fill=self._c(fill),
                                outline=self._c(outline) if w else None, width=w)

    @_blended
    def ellipse(self, box, fill=None, outline=INK, width=3):
        w = round(width * SS) if outline is not None else 0
        self.draw.ellipse(self._b(box), fill=self._c(fill),
                          outline=self._c(outline) if w else None, width=w)

    def circle(self, cx, cy, r, fill=None, outline=INK, width=3):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    @_blended
    def polygon(self, points, fill=None, outline=INK, width=3):
        pts = self._pts(points)
        if fill is not None:
            self.draw.polygon(pts, fill=self._c(fill))
        if outline is not None and width > 0:
            self.line(list(points) + [points[0]], outline, width)

    @_blended
    def line(self, points, colour=INK, width=3, caps=True):
        pts = self._pts(points)
        w = max(1, round(width * SS))
        self.draw.line(pts, fill=self._c(colour), width=w, joint="curve")
        if caps and w > 2:
            r = w / 2
            for x, y in (pts[0], pts[-1]):
                self.draw.ellipse([x - r, y - r, x + r, y + r], fill=self._c(colour))

    @_blended
    def arc(self, box, start, end, colour=INK, width=3):
        self.draw.arc(self._b(box), start, end, fill=self._c(colour), width=max(1, round(width * SS)))

    @_blended
    def pie(self, box, start, end, fill, outline=INK, width=3):
        w = round(width * SS) if outline is not None else 0
        self.draw.pieslice(self._b(box), start, end, fill=self._c(fill),
                           outline=self._c(outline) if w else None, width=w)

    @_blended
    def chord(self, box, start, end, fill, outline=INK, width=3):
        w = round(width * SS) if outline is not None else 0
        self.draw.chord(self._b(box), start, end, fill=self._c(fill),
                        outline=self._c(outline) if w else None, width=w)

    def star(self, cx, cy, r, fill, outline=INK, width=3, points=5, inner=0.45, rotation=-90):
        pts = []
        for i in range(points * 2):
            rr = r if i % 2 == 0 else r * inner
            a = math.radians(rotation + i * 180 / points)
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.polygon(pts, fill, outline, width)

    def gradient(self, box, top, bottom, radius=0, horizontal=False):
        """Fills a box with a two-colour gradient (optionally with rounded corners)."""
        x0, y0, x1, y1 = [round(v) for v in self._b(box)]
        gw, gh = max(1, x1 - x0), max(1, y1 - y0)
        if horizontal:
            ramp = Image.linear_gradient("L").rotate(90, expand=True).transpose(Image.FLIP_LEFT_RIGHT)
        else:
            ramp = Image.linear_gradient("L")
        ramp = ramp.resize((gw, gh))
        grad = Image.composite(Image.new("RGBA", (gw, gh), rgba(bottom)),
                               Image.new("RGBA", (gw, gh), rgba(top)), ramp)
        mask = Image.new("L", (gw, gh), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, gw - 1, gh - 1], radius=radius * SS, fill=255)
        self.img.paste(grad, (x0, y0), mask)

    def stripes(self, box, colour, step, width, angle=0, radius=0):
        """Soft pattern: parallel lines clipped to a (rounded) box."""
        layer = Canvas(self.w, self.h)
        x0, y0, x1, y1 = box
        span = (x1 - x0) + (y1 - y0)
        k = math.tan(math.radians(angle))
        x = x0 - span
        while x < x1 + span:
            layer.line([(x, y0), (x + k * (y1 - y0), y1)], colour, width, caps=False)
            x += step
        self.clip_paste(layer, box, radius)

    def dots(self, box, colour, step, r, radius=0, offset_rows=True):
        layer = Canvas(self.w, self.h)
        x0, y0, x1, y1 = box
        row = 0
        y = y0 + step / 2
        while y < y1:
            x = x0 + step / 2 + (step / 2 if offset_rows and row % 2 else 0)
            while x < x1:
                layer.circle(x, y, r, colour, None)
                x += step
            y += step
            row += 1
        self.clip_paste(layer, box, radius)

    def clip_paste(self, layer, box, radius=0):
        mask = Image.new("L", self.img.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle(self._b(box), radius=radius * SS, fill=255)
        alpha = Image.composite(layer.img.getchannel("A"), Image.new("L", self.img.size, 0), mask)
        layer.img.putalpha(alpha)
        self.img.alpha_composite(layer.img)

    # --- text ------------------------------------------------------------------------
    @_blended
    def text(self, x, y, text, size, fill=INK, anchor="mm", bold=0.0, stroke=0, stroke_fill=None,
             spacing=0.25, align="center"):
        """Draws text centred (by default) at (x, y); bold thickens glyphs by that many pixels."""
        f = font(size * SS)
        if stroke:
            self.draw.multiline_text((x * SS, y * SS), text, font=f, fill=self._c(stroke_fill or INK),
                                     anchor=anchor, spacing=spacing * size * SS, align=align,
                                     stroke_width=round((stroke + bold) * SS),
                                     stroke_fill=self._c(stroke_fill or INK))
        self.draw.multiline_text((x * SS, y * SS), text, font=f, fill=self._c(fill), anchor=anchor,
                                 spacing=spacing * size * SS, align=align,
                                 stroke_width=round(bold * SS), stroke_fill=self._c(fill))

    def fit_size(self, text, size, max_width):
        """The largest size not above size at which every line of text fits max_width."""
        longest = max(text.split("\n"), key=lambda line: text_width(line, size))
        while size > 8 and text_width(longest, size) > max_width:
            size -= 1
        return size

    # --- layers ----------------------------------------------------------------------
    def layer(self):
        return Canvas(self.w, self.h)

    def composite(self, other, opacity=1.0, blur=0, dx=0, dy=0):
        src = other.img
        if blur:
            src = src.filter(ImageFilter.GaussianBlur(blur * SS))
        if opacity < 1:
            a = src.getchannel("A").point(lambda v: int(v * opacity))
            src = src.copy()
            src.putalpha(a)
        self.img.alpha_composite(src, (round(dx * SS), round(dy * SS)))

    def shadow(self, draw_fn, opacity=0.28, blur=4, dx=0, dy=5, colour=(40, 20, 30)):
        """Soft drop shadow of the shape that draw_fn(canvas, colour) draws."""
        layer = self.layer()
        draw_fn(layer, colour)
        self.composite(layer, opacity, blur, dx, dy)

    def paste_image(self, image, x, y):
        """Pastes a final-size image with its top-left corner at (x, y)."""
        big = image.convert("RGBA").resize((round(image.width * SS), round(image.height * SS)), Image.LANCZOS)
        self.img.alpha_composite(big, (round(x * SS), round(y * SS)))

    def result(self):
        # NOTE: the filter's ringing leaves all but transparent pixels around shapes whose
        # colour is noise (saturated magenta, mostly); the game's linear filter would blend it
        # into the visible edge. Shrunk with premultiplied alpha, and those pixels cleared.
        small = self.img.convert("RGBa").resize((round(self.w), round(self.h)), Image.LANCZOS).convert("RGBA")
        keep = small.getchannel("A").point(lambda v: 255 if v >= MIN_ALPHA else 0)
        return Image.composite(small, Image.new("RGBA", small.size, (0, 0, 0, 0)), keep)


# How far (in any channel) a quantized pixel may stray from the drawn one.
QUANTIZE_TOLERANCE = 48


def save_png(image, path):
    """Writes an optimised 256-colour PNG. libimagequant keeps gradients free of banding and
    alpha edges smooth, at a fraction of the size of a true-colour file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    source = image.convert("RGBA")
    quantized = source.quantize(colors=256, method=Image.LIBIMAGEQUANT)
    _repair_strays(source, quantized)
    quantized.save(path, optimize=True)


def _repair_strays(source, quantized):
    """NOTE: libimagequant now and then maps a few pixels of a flat area to a far-off palette
    entry (a line of magenta dots across a blue sky); each such pixel gets the palette entry
    nearest to the colour that was drawn. Colours are compared premultiplied: a transparent
    pixel's colour is no colour at all."""
    drawn = source.convert("RGBa")
    got = quantized.convert("RGBA").convert("RGBa")
    error = ImageChops.difference(drawn, got).split()
    worst = error[0]
    for band in error[1:]:
        worst = ImageChops.lighter(worst, band)
    strays = worst.point(lambda v: 255 if v > QUANTIZE_TOLERANCE else 0)
    box = strays.getbbox()
    if not box:
        return
    flat = quantized.getpalette(rawmode="RGBA")
    palette = [(r * a // 255, g * a // 255, b * a // 255, a) for r, g, b, a in zip(*[iter(flat)] * 4)]
    mask, pixels, colours = strays.load(), quantized.load(), drawn.load()
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            if mask[x, y]:
                want = colours[x, y]
                pixels[x, y] = min(range(len(palette)),
                                   key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], want)))
