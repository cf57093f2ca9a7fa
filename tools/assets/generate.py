#!/usr/bin/python3
"""Makes every resource of the game and the sample remote content, deterministically:

  resources/image/, resources/image_en/   interface pictures, illustrations, answer pictures,
                                           image hints (shipped copies of content/hint/)
  resources/sound/                         music and sound effects
  resources/localizable/                   the Japanese and English string tables
  content/<category>/<name>.json           the remote document of each edition: settings and catalogue
  content/txt/gdpr_v1                      the consent document
  content/hint/                            image hints the content server hands out
  tools/assets/out/contact_sheet.png       every picture with its path, for review (not shipped)

The sources are the descriptions under tools/assets/data/. Run with the system Python, which
has Pillow:  /usr/bin/python3 tools/assets/generate.py [--no-sound]
"""
import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image, ImageDraw  # noqa: E402

import canvas  # noqa: E402
import illustrations  # noqa: E402
import sounds  # noqa: E402
import ui_art  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(HERE, "data")
RESOURCES = os.path.join(ROOT, "resources")
CONTENT = os.path.join(ROOT, "content")
OUT = os.path.join(HERE, "out")
IMAGE_DIRS = {"ja": os.path.join(RESOURCES, "image"), "en": os.path.join(RESOURCES, "image_en")}


def load(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def write_json(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1)
        f.write("\n")


def clear_pngs(folder):
    """Removes the pictures an earlier run wrote, so a renamed picture leaves no stale copy."""
    if not os.path.isdir(folder):
        return
    for base, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".png"):
                os.remove(os.path.join(base, name))


class Sheet:
    """Collects (path, picture) pairs for the contact sheet."""

    def __init__(self):
        self.items = []

    def add(self, label, image):
        self.items.append((label, image))

    def save(self, path, cell=210, columns=9):
        rows = (len(self.items) + columns - 1) // columns
        sheet = Image.new("RGB", (columns * cell, rows * (cell + 34)), (250, 250, 250))
        draw = ImageDraw.Draw(sheet)
        tile = Image.new("RGB", (cell - 10, cell - 10), (222, 222, 222))
        tdraw = ImageDraw.Draw(tile)
        for y in range(0, cell, 12):
            for x in range(0, cell, 12):
                if (x // 12 + y // 12) % 2:
                    tdraw.rectangle([x, y, x + 11, y + 11], fill=(190, 190, 196))
        small = canvas.font(13)
        for i, (text, image) in enumerate(self.items):
            cx, cy = (i % columns) * cell, (i // columns) * (cell + 34)
            sheet.paste(tile, (cx + 5, cy + 5))
            thumb = image.convert("RGBA")
            thumb.thumbnail((cell - 14, cell - 14), Image.LANCZOS)
            sheet.paste(thumb, (cx + (cell - thumb.width) // 2, cy + 5 + (cell - 10 - thumb.height) // 2), thumb)
            draw.text((cx + 6, cy + cell - 2), text, fill=(40, 30, 40), font=small)
            draw.text((cx + 6, cy + cell + 14), f"{image.width} x {image.height}", fill=(120, 110, 120), font=small)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        sheet.save(path, optimize=True)


# ---- catalogue ---------------------------------------------------------------------------------
# Each edition is a catalogue of its own over the same illustrations. A stage description holds the
# Japanese stage name and sections at its top level and the English ones under "en"; each edition
# keeps its answer pictures in its own image folder and its image hints in its own hint folder.
EDITIONS = ("ja", "en")
HINT_FOLDERS = {"ja": "", "en": "en/"}


def edition_view(desc, lang):
    """The description as one edition sees it: the edition's stage name and sections."""
    return desc if lang == "ja" else {**desc, **desc[lang]}


def build_stages(settings, sheet):
    """Renders every stage; returns {edition: {description file: (description, [section
    records])}} and {illustration file: picture}."""
    built, pictures = {lang: {} for lang in EDITIONS}, {}
    for desc in illustrations.load_stages(os.path.join(DATA, "stages")):
        scene = illustrations.Scene(desc)
        for lang in EDITIONS:
            canvas.save_png(scene.image, os.path.join(IMAGE_DIRS[lang], "illust", desc["illust"]))
        sheet.add(f"illust/{desc['illust']}", scene.image)
        pictures[desc["illust"]] = scene.image
        for lang in EDITIONS:
            view = edition_view(desc, lang)
            built[lang][desc["_file"]] = (view, build_sections(settings, view, scene, lang, sheet))
    return built, pictures


def build_sections(settings, desc, scene, lang, sheet):
    """One edition's section records of a stage, writing its answer pictures and image hints."""
    stem = os.path.splitext(desc["illust"])[0]
    folder = "image" if lang == "ja" else "image_en"
    records, rects = [], []
    for section in desc["sections"]:
        rect = illustrations.answer_rect(desc, section)
        scene.check_section(section, rect)
        for other_name, other in rects:
            if _overlap(rect, other):
                raise illustrations.DescriptionError(
                    f"{desc['_file']}: answer areas of '{section['sectionName']}' and '{other_name}' overlap")
        rects.append((section["sectionName"], rect))
        answer_name = f"{stem}_{section['sectionId']}.png"
        picture = scene.answer_image(rect)
        canvas.save_png(picture, os.path.join(IMAGE_DIRS[lang], "answer", answer_name))
        sheet.add(f"{folder}/answer/{answer_name}", picture)
        if section.get("hint_image"):
            hint_name = HINT_FOLDERS[lang] + f"{stem}_{section['sectionId']}.png"
            overlay = scene.hint_overlay(rect)
            canvas.save_png(overlay, os.path.join(CONTENT, "hint", hint_name))
            # Shipped too, so the built-in catalogue's hints show without the network.
            canvas.save_png(overlay, os.path.join(IMAGE_DIRS[lang], "hint", os.path.basename(hint_name)))
            sheet.add(f"content/hint/{hint_name}", Image.alpha_composite(scene.image.convert("RGBA"), overlay))
            hint = settings["hint_base_url"] + hint_name
        else:
            hint = section["hint"]
        x, y, w, h = rect
        records.append({
            "sectionId": section["sectionId"],
            "sectionName": section["sectionName"],
            "question": section["question"],
            "answer": section["answer"],
            "answer_image": answer_name,
            "hint": hint,
            "answer_x": x + w // 2,
            "answer_y": y + h // 2,
            "answer_w": w - w % 2,
            "answer_h": h - h % 2,
        })
    return records


def _overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def stage_record(desc, sections, stage_id=None, group=None):
    return {
        "stageId": desc["stageId"] if stage_id is None else stage_id,
        "stageName": desc["stageName"],
        "illust": desc["illust"],
        "group": desc["group"] if group is None else group,
        "section": sections,
    }


def build_document(settings, built):
    """One edition's remote document: settings, trap table, the catalogue and the review
    catalogue.
    NOTE: the tutorial (stage id 0) comes first and carries the first group's number, so it
    opens no group of its own even for a loader that does not set it apart."""
    stages = sorted(built.values(), key=lambda item: (not item[0].get("tutorial"), item[0]["stageId"]))
    data = [stage_record(desc, records) for desc, records in stages]
    review = load("review.json")
    data_review = []
    for number, entry in enumerate(review["stages"], start=1):
        desc, records = built[entry["from"]]
        chosen = [dict(r) for r in records if r["sectionId"] in entry["sections"]]
        for new_id, record in enumerate(chosen, start=1):
            record["sectionId"] = new_id
        data_review.append(stage_record(desc, chosen, number, review["group"]))
    return {
        "status_android": settings["status_android"],
        "trap_android": settings["trap_android"],
        "data": data,
        "data_review": data_review,
    }


# ---- string tables -------------------------------------------------------------------------
def write_strings(settings):
    tables = load("strings.json")
    for lang, file_name in (("ja", "Localizable.strings"), ("en", "Localizable_en.strings")):
        values = {"app_category": settings["app_category"], "app_name": settings["app_names"][lang]}
        values.update(tables[lang])
        lines = []
        for key, value in values.items():
            # The loader splits at ';' and '=' and trims quotes and blanks off both ends.
            if any(ch in key + value for ch in ";=") or value != value.strip(" \t\v\r\"'"):
                raise ValueError(f"{lang}: '{key}' holds ';', '=' or an edge the loader trims")
            lines.append(f'"{key}" = "{value.replace(chr(10), chr(92) + "n")}";')
        path = os.path.join(RESOURCES, "localizable", file_name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


# ---- interface pictures --------------------------------------------------------------------
def build_interface(groups, art, sheet):
    for path, (draw, has_words) in ui_art.pictures(groups).items():
        if has_words:
            for lang in ("ja", "en"):
                picture = draw(lang, art)
                canvas.save_png(picture, os.path.join(IMAGE_DIRS[lang], path))
                sheet.add(f"{'image' if lang == 'ja' else 'image_en'}/{path}", picture)
        else:
            picture = draw("ja", art)
            for lang in ("ja", "en"):
                canvas.save_png(picture, os.path.join(IMAGE_DIRS[lang], path))
            sheet.add(f"image*/{path}", picture)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-sound", action="store_true", help="keep the sounds already written")
    args = parser.parse_args()

    settings = load("settings.json")
    groups = load("groups.json")
    for folder in list(IMAGE_DIRS.values()) + [os.path.join(CONTENT, "hint")]:
        clear_pngs(folder)
    sheet = Sheet()

    built, art = build_stages(settings, sheet)
    build_interface(groups, art, sheet)

    for lang in EDITIONS:
        document = build_document(settings, built[lang])
        write_json(os.path.join(CONTENT, settings["app_category"], settings["app_names"][lang] + ".json"), document)
    consent = load("consent.json")
    write_json(os.path.join(CONTENT, "txt", "gdpr_v1"), consent)
    write_strings(settings)

    if not args.no_sound:
        sounds.generate(os.path.join(RESOURCES, "sound"))

    sheet.save(os.path.join(OUT, "contact_sheet.png"))
    print(f"wrote {len(sheet.items)} pictures, {len(document['data'])} stages in each of {len(EDITIONS)} editions; contact sheet in {OUT}")


if __name__ == "__main__":
    main()
