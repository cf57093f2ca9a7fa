"""Stage descriptions to pictures: the illustration, each section's answer area, the answer
image and the hint overlay all come from the same description, so they cannot drift apart.

A description (stages/*.json) lists the objects drawn in the scene, back to front, and the
sections, each naming the object that answers it. The answer area is that object's box (or its
"hit" box) grown by a small margin for fingers. Depends on canvas.py and scene_art.py.

A stage may instead be drawn by hand: its description names the picture with "drawing" (a file
in drawings/, 600 x 800 pixels) and each section gives its answer area itself with "area":
[left, top, width, height] in the picture's pixels. The picture is used as it is; the answer
image and the hint overlay are made from it as for a generated scene.
"""
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw

import located_json
from canvas import SS, Canvas, INK, WHITE, RED, YELLOW, ORANGE
from scene_art import BACKDROPS, OBJECTS

ILLUST_W, ILLUST_H = 600, 800
DRAWINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "drawings")
ANSWER_W, ANSWER_H = 400, 220
HIT_MARGIN = 10


class DescriptionError(Exception):
    pass


def where(desc, obj=None):
    """"file:line:column: error:" for a message about a description or one of its objects."""
    at = obj if obj is not None else desc
    path = desc.get("_path", desc.get("_file", "?"))
    return f"{path}:{getattr(at, 'line', 1)}:{getattr(at, 'column', 1)}: error:"


def load_stages(folder):
    """Every stage description of the folder, in file-name order; each object knows its line."""
    stages = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            path = os.path.join(folder, name)
            desc = located_json.load(path)
            desc["_file"] = name
            desc["_path"] = os.path.relpath(path)
            stages.append(desc)
    return stages


def answer_rect(desc, section):
    """(left, top, width, height) of a section's answer area in illustration pixels."""
    if "drawing" in desc:
        return drawn_area(desc, section)
    objects = {o["id"]: o for o in desc["objects"]}
    target = section["target"]
    if target not in objects:
        raise DescriptionError(f"{where(desc, section)} section {section['sectionId']} names '{target}', which is no object of this picture")
    x, y, w, h = objects[target].get("hit", objects[target]["box"])
    m = section.get("margin", HIT_MARGIN)
    left, top = max(0, x - m), max(0, y - m)
    right, bottom = min(ILLUST_W, x + w + m), min(ILLUST_H, y + h + m)
    return (round(left), round(top), round(right - left), round(bottom - top))


def drawn_area(desc, section):
    """The "area" a section of a hand-drawn stage gives, checked to lie on the picture."""
    area = section.get("area")
    at = f"{where(desc, section)} section '{section.get('sectionName', '')}'"
    if not (isinstance(area, list) and len(area) == 4 and all(isinstance(v, int) for v in area)):
        raise DescriptionError(f"{at} needs \"area\": [left, top, width, height] in whole pixels")
    x, y, w, h = area
    if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > ILLUST_W or y + h > ILLUST_H:
        raise DescriptionError(f"{at}: area {area} is not inside the {ILLUST_W} x {ILLUST_H} picture")
    return (x, y, w, h)


def load_drawing(desc):
    """The hand-drawn picture of a stage, which must be exactly the illustration's size."""
    path = os.path.join(DRAWINGS, desc["drawing"])
    try:
        picture = Image.open(path)
        picture.load()
    except OSError as error:
        raise DescriptionError(f"{where(desc)} cannot read the drawing {path}: {error}")
    if picture.size != (ILLUST_W, ILLUST_H):
        raise DescriptionError(f"{where(desc)} the drawing {desc['drawing']} is {picture.size[0]} x "
                               f"{picture.size[1]}; draw it at {ILLUST_W} x {ILLUST_H} pixels")
    return picture.convert("RGB")


class Scene:
    """One rendered stage: the supersampled picture and the silhouette of every object."""

    def __init__(self, desc):
        self.desc = desc
        if "drawing" in desc:
            self.image = load_drawing(desc)
            self.canvas = Canvas(ILLUST_W, ILLUST_H, (255, 255, 255, 255))
            self.canvas.img.paste(self.image.resize(self.canvas.img.size, Image.LANCZOS), (0, 0))
            self.masks, self.order = {}, []
            return
        rng = random.Random(desc.get("seed", desc["stageId"]))
        self.canvas = Canvas(ILLUST_W, ILLUST_H, (255, 255, 255, 255))
        bd = desc["backdrop"]
        BACKDROPS[bd["kind"]](self.canvas, bd, rng)
        self.masks = {}
        self.order = []
        for o in desc["objects"]:
            if o["kind"] not in OBJECTS:
                raise DescriptionError(f"{where(desc, o)} the generator cannot draw an object of kind '{o['kind']}' "
                                       f"(the kinds are the names in tools/assets/scene_art.py)")
            layer = self.canvas.layer()
            x, y, w, h = o["box"]
            OBJECTS[o["kind"]](layer, x, y, w, h, o, rng)
            self.canvas.composite(layer)
            mask = layer.img.getchannel("A").resize((ILLUST_W, ILLUST_H), Image.BOX).point(lambda v: 255 if v > 96 else 0)
            self.masks[o["id"]] = mask
            self.order.append(o["id"])
        self.image = self.canvas.result().convert("RGB")

    def visible_mask(self, object_id):
        """The object's pixels that no later object covers."""
        mask = self.masks[object_id]
        later = self.order[self.order.index(object_id) + 1:]
        for other in later:
            mask = ImageChops.subtract(mask, self.masks[other])
        return mask

    def check_section(self, section, rect):
        """Raises when the answer is hidden or its area is mostly empty (a hand-drawn stage has
        no objects to look at: its writer checks the area on the lint's contact sheet)."""
        if "drawing" in self.desc:
            return
        target = section["target"]
        own = _count(self.masks[target])
        visible = self.visible_mask(target)
        shown = _count(visible)
        at = f"{where(self.desc, section)} section {section['sectionId']} ('{section['sectionName']}'):"
        if own == 0 or shown / own < 0.7:
            raise DescriptionError(f"{at} only {shown} of the {own} pixels of '{target}' can be seen; objects listed "
                                   f"after it cover it: move it or them")
        x, y, w, h = rect
        inside = _count(visible.crop((x, y, x + w, y + h)))
        if inside / (w * h) < 0.12:
            raise DescriptionError(f"{at} '{target}' fills only {inside / (w * h):.0%} of its answer area: give it a "
                                   f"\"hit\" box or a smaller \"margin\"")

    def answer_image(self, rect):
        """A close-up of the answer with a ring around it, ANSWER_W x ANSWER_H. The close-up
        keeps the answer at about 60 % of the picture (90 % of its height for a tall answer); when
        that is wider than the illustration, it widens onto plain paper rather than cut the
        answer."""
        x, y, w, h = rect
        aspect = ANSWER_W / ANSWER_H
        fill = 0.62 if h / 0.62 * aspect <= ILLUST_W else 0.9
        cw = max(w / 0.62, h / fill * aspect, ANSWER_W / 2)
        ch = cw / aspect

        def start(centre, size, total):
            if size >= total:
                return (total - size) / 2
            return min(max(0, centre - size / 2), total - size)
        left = start(x + w / 2, cw, ILLUST_W)
        top = start(y + h / 2, ch, ILLUST_H)
        big = Image.new("RGBA", (round(cw * SS), round(ch * SS)), (250, 244, 230, 255))
        big.paste(self.canvas.img, (round(-left * SS), round(-top * SS)))
        pic = Canvas(ANSWER_W, ANSWER_H)
        pic.img.paste(big.resize(pic.img.size, Image.LANCZOS), (0, 0))
        if left < 0:
            edge = -left * ANSWER_W / cw
            pic.line([(edge, 0), (edge, ANSWER_H)], INK, 3, caps=False)
            pic.line([(ANSWER_W - edge, 0), (ANSWER_W - edge, ANSWER_H)], INK, 3, caps=False)
        k = ANSWER_W / cw
        rx0, ry0 = (x - left) * k, (y - top) * k
        rx1, ry1 = (x + w - left) * k, (y + h - top) * k
        pad = 6
        ring = (rx0 - pad, ry0 - pad, rx1 + pad, ry1 + pad)
        pic.ellipse(ring, None, WHITE, 10)
        pic.ellipse(ring, None, RED, 6)
        framed = Canvas(ANSWER_W, ANSWER_H)
        framed.img.paste(pic.img, (0, 0))
        mask = Image.new("L", framed.img.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, framed.img.width - 1, framed.img.height - 1], radius=18 * SS, fill=255)
        framed.img.putalpha(mask)
        framed.rect((1.5, 1.5, ANSWER_W - 1.5, ANSWER_H - 1.5), None, INK, 4, 18)
        return framed.result()

    def hint_overlay(self, rect):
        """A transparent picture of the illustration's size that dims the scene and circles
        the neighbourhood of the answer (not its exact spot)."""
        x, y, w, h = rect
        r = max(w, h) * 0.85 + 30
        cx, cy = x + w / 2, y + h / 2
        c = Canvas(ILLUST_W, ILLUST_H)
        c.rect((0, 0, ILLUST_W, ILLUST_H), (20, 10, 30, 110), None, 0)
        hole = Image.new("L", c.img.size, 255)
        ImageDraw.Draw(hole).ellipse([(cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS], fill=0)
        alpha = ImageChops.multiply(c.img.getchannel("A"), hole)
        c.img.putalpha(alpha)
        dashes = 28
        for i in range(dashes):
            a0 = i * 360 / dashes
            c.arc((cx - r, cy - r, cx + r, cy + r), a0, a0 + 360 / dashes * 0.6, INK, 11)
        for i in range(dashes):
            a0 = i * 360 / dashes
            c.arc((cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1), a0 + 1, a0 + 360 / dashes * 0.6 - 1, YELLOW, 6)
        ang = math.atan2(cy - ILLUST_H / 2, cx - ILLUST_W / 2) + math.pi
        ax, ay = cx + math.cos(ang) * (r + 16), cy + math.sin(ang) * (r + 16)
        if not (40 < ax < ILLUST_W - 40 and 40 < ay < ILLUST_H - 40):
            ang += math.pi
            ax, ay = cx + math.cos(ang) * (r + 16), cy + math.sin(ang) * (r + 16)
        tail = (ax + math.cos(ang) * 70, ay + math.sin(ang) * 70)
        c.line([tail, (ax, ay)], INK, 16)
        c.line([tail, (ax, ay)], ORANGE, 9)
        side = ang + math.pi / 2
        head = [(ax - math.cos(ang) * 4, ay - math.sin(ang) * 4),
                (ax + math.cos(ang) * 30 + math.cos(side) * 20, ay + math.sin(ang) * 30 + math.sin(side) * 20),
                (ax + math.cos(ang) * 30 - math.cos(side) * 20, ay + math.sin(ang) * 30 - math.sin(side) * 20)]
        c.polygon(head, ORANGE, INK, 4)
        return c.result()


def _count(mask):
    return mask.histogram()[255]
