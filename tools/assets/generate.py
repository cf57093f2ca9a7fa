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

A run never destroys: the descriptions are linted first (enazo-lint, built by `make`), and
nothing is changed when one has an error; everything is drawn into a temporary tree and moved
into place only when the whole run has succeeded (staging.py). Only what changed is redrawn:
tools/assets/manifest.json remembers what each file was drawn from. Stages in a document that no
description makes (made in the studio) are kept, and so are their pictures.
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image, ImageDraw  # noqa: E402

import canvas  # noqa: E402
import illustrations  # noqa: E402
import sounds  # noqa: E402
import staging  # noqa: E402
import ui_art  # noqa: E402
from illustrations import DescriptionError  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(HERE, "data")
OUT = os.path.join(HERE, "out")
MANIFEST = os.path.join(HERE, "manifest.json")
DEFAULT_LINT = os.path.join(ROOT, "build", "bin", "enazo-lint")
IMAGE_DIRS = {"ja": "resources/image", "en": "resources/image_en"}
SOUND_DIR = "resources/sound"


def load(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def json_bytes(document):
    return (json.dumps(document, ensure_ascii=False, indent=1) + "\n").encode("utf-8")


# The code that decides a picture's pixels; a change to any of it redraws every picture.
DRAWING_CODE = ("canvas.py", "illustrations.py", "scene_art.py", "ui_art.py", "widgets.py")


def code_digest():
    """What every picture depends on besides its description: the drawing code and Pillow."""
    return staging.digest(Image.__version__, *[staging.file_digest(os.path.join(HERE, name)) for name in DRAWING_CODE])


class Sheet:
    """Collects (label, picture or path of a kept picture) pairs for the contact sheet."""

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
            if isinstance(image, str):
                image = Image.open(image)
            cx, cy = (i % columns) * cell, (i // columns) * (cell + 34)
            sheet.paste(tile, (cx + 5, cy + 5))
            thumb = image.convert("RGBA")
            thumb.thumbnail((cell - 14, cell - 14), Image.LANCZOS)
            sheet.paste(thumb, (cx + (cell - thumb.width) // 2, cy + 5 + (cell - 10 - thumb.height) // 2), thumb)
            draw.text((cx + 6, cy + cell - 2), text, fill=(40, 30, 40), font=small)
            draw.text((cx + 6, cy + cell + 14), f"{image.width} x {image.height}", fill=(120, 110, 120), font=small)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        sheet.save(path, optimize=True)


class Painter:
    """Draws pictures into the build, or keeps them when their key is unchanged."""

    def __init__(self, build, sheet, overwrite_edits):
        self.build = build
        self.sheet = sheet
        self.drawn = 0
        self.overwrite_edits = overwrite_edits
        self.replaced = []  # pictures changed since the generator drew them, which it would draw over

    def picture(self, relpath, key, label, draw, shown=None):
        """Keeps relpath when fresh, else draws it with draw() into the build. The contact sheet
        gets it under label (none when label is None), as shown(picture) when given."""
        if self.build.is_fresh(relpath, key):
            if label:
                self.sheet.add(label, self.build.absolute(relpath))
            return
        if self.build.was_replaced(relpath) and not self.overwrite_edits:
            self.replaced.append(relpath)
            return
        image = draw()
        canvas.save_png(image, self.build.staged_path(relpath, key))
        if label:
            self.sheet.add(label, shown(image) if shown else image)
        self.drawn += 1


# ---- catalogue ---------------------------------------------------------------------------------
# Each edition is a catalogue of its own over the same illustrations. A stage description holds the
# Japanese stage name and sections at its top level and the English ones under "en"; each edition
# keeps its answer pictures in its own image folder and its image hints in its own hint folder.
EDITIONS = ("ja", "en")
HINT_FOLDERS = {"ja": "", "en": "en/"}


def edition_view(desc, lang):
    """The description as one edition sees it: the edition's stage name and sections."""
    return desc if lang == "ja" else {**desc, **desc[lang]}


def scene_key(desc, code):
    """Everything an illustration is drawn from (texts are not)."""
    drawing = None
    if "drawing" in desc:
        drawing = staging.file_digest(os.path.join(illustrations.DRAWINGS, desc["drawing"]))
    return staging.digest(code, desc["stageId"], desc.get("seed"), desc.get("backdrop"), desc.get("objects"),
                          desc.get("drawing"), drawing)


class Scenes:
    """Stage illustrations rendered on first use, by illustration file name; remembers which
    names were asked for since the last reset (what an interface picture was drawn from)."""

    def __init__(self, descriptions):
        self.descriptions = {desc["illust"]: desc for desc in descriptions}
        self.rendered = {}
        self.asked = set()

    def scene(self, name):
        if name not in self.rendered:
            desc = self.descriptions[name]
            print(f"  drawing {desc['_path']} ...", flush=True)
            self.rendered[name] = illustrations.Scene(desc)
        return self.rendered[name]

    def __getitem__(self, name):
        self.asked.add(name)
        return self.scene(name).image


def build_stages(settings, descriptions, scenes, painter, code):
    """Draws what changed of every stage; returns {edition: {description file: (description,
    [section records])}} and {illustration file: scene key}."""
    built, keys = {lang: {} for lang in EDITIONS}, {}
    for desc in descriptions:
        key = scene_key(desc, code)
        keys[desc["illust"]] = key
        for lang in EDITIONS:
            relpath = f"{IMAGE_DIRS[lang]}/illust/{desc['illust']}"
            label = f"illust/{desc['illust']}" if lang == "ja" else None
            painter.picture(relpath, key, label, lambda desc=desc: scenes.scene(desc["illust"]).image)
        for lang in EDITIONS:
            view = edition_view(desc, lang)
            built[lang][desc["_file"]] = (view, build_sections(settings, view, key, scenes, lang, painter))
    return built, keys


def build_sections(settings, desc, key, scenes, lang, painter):
    """One edition's section records of a stage, drawing its answer pictures and image hints
    where their area or the scene changed."""
    stem = os.path.splitext(desc["illust"])[0]
    folder = "image" if lang == "ja" else "image_en"
    records, rects = [], []
    for section in desc["sections"]:
        rect = illustrations.answer_rect(desc, section)
        for other_name, other in rects:
            if _overlap(rect, other):
                raise DescriptionError(
                    f"{illustrations.where(desc, section)} the answer areas of '{section['sectionName']}' and "
                    f"'{other_name}' overlap: one tap would answer both")
        rects.append((section["sectionName"], rect))
        answer_name = f"{stem}_{section['sectionId']}.png"
        answer_key = staging.digest(key, "answer", rect, section.get("target"))

        def checked_answer(section=section, rect=rect):
            scene = scenes.scene(desc["illust"])
            scene.check_section(section, rect)
            return scene.answer_image(rect)
        painter.picture(f"{IMAGE_DIRS[lang]}/answer/{answer_name}", answer_key, f"{folder}/answer/{answer_name}",
                        checked_answer)
        if section.get("hint_image"):
            hint_name = HINT_FOLDERS[lang] + f"{stem}_{section['sectionId']}.png"
            hint_key = staging.digest(key, "hint", rect)

            def over_scene(picture):
                return Image.alpha_composite(scenes.scene(desc["illust"]).image.convert("RGBA"), picture)
            painter.picture(f"content/hint/{hint_name}", hint_key, f"content/hint/{hint_name}",
                            lambda rect=rect: scenes.scene(desc["illust"]).hint_overlay(rect), over_scene)
            # Shipped too, so the built-in catalogue's hints show without the network.
            painter.picture(f"{IMAGE_DIRS[lang]}/hint/{os.path.basename(hint_name)}", hint_key, None,
                            lambda rect=rect: scenes.scene(desc["illust"]).hint_overlay(rect))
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


def build_catalogues(built):
    """One edition's generated "data" and "data_review".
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
    return {"data": data, "data_review": data_review}


def record_digest(record):
    return staging.digest(record)


def merge_with_studio_stages(relpath, generated, build, replace_edited):
    """The generated catalogues with the stages of the existing document that no description
    makes (stages made in the studio) put back in id order. Refuses, naming the stage, when a
    studio stage takes a described stage's id, or when a described stage was edited in the
    document since the generator wrote it and would be overwritten or dropped (unless
    replace_edited)."""
    path = build.absolute(relpath)
    try:
        with open(path, encoding="utf-8") as f:
            existing = json.load(f)
    except FileNotFoundError:
        existing = {}
    except (ValueError, UnicodeDecodeError) as error:
        raise DescriptionError(f"{relpath}: error: the document does not read as JSON ({error}); it may hold "
                               f"stages made in the studio, so fix it first (build/bin/enazo-lint {relpath} "
                               f"says where)")
    written_before = build.old["stages"].get(relpath, {})
    merged, digests = {}, {}
    for member, stages in generated.items():
        ours = {str(s["stageId"]): s for s in stages}
        before = written_before.get(member)
        kept = []
        old_stages = existing.get(member) if isinstance(existing, dict) else None
        for stage in old_stages if isinstance(old_stages, list) else []:
            if not isinstance(stage, dict) or not isinstance(stage.get("stageId"), int):
                continue
            sid = str(stage["stageId"])
            generated_before = sid in before if before is not None else sid in ours
            if not generated_before:
                if sid in ours:
                    raise DescriptionError(
                        f"{relpath}: error: stage {sid} of \"{member}\" was made in the studio, and a description "
                        f"makes a stage {sid} too: give one of them another \"stageId\"")
                kept.append(stage)
            elif (not replace_edited and before is not None and record_digest(stage) != before[sid]
                  and (sid not in ours or record_digest(stage) != record_digest(ours[sid]))):
                fate = "overwrite that" if sid in ours else "drop it (no description makes it now)"
                raise DescriptionError(
                    f"{relpath}: error: stage {sid} of \"{member}\" was changed in the document since the generator "
                    f"wrote it (in the studio?), and the descriptions would {fate}: copy the change into "
                    f"the stage's description, or run with --overwrite-edits to let the descriptions win")
        all_stages = list(stages) + kept
        all_stages.sort(key=lambda s: (s["stageId"] != 0, s["stageId"]))
        merged[member] = all_stages
        digests[member] = {sid: record_digest(s) for sid, s in ours.items()}
    build.stages[relpath] = digests
    return merged, len(merged["data"]) - len(generated["data"])


# ---- string tables -------------------------------------------------------------------------
def strings_bytes(settings):
    """Each string table's bytes, by file name."""
    tables = load("strings.json")
    out = {}
    for lang, file_name in (("ja", "Localizable.strings"), ("en", "Localizable_en.strings")):
        values = {"app_category": settings["app_category"], "app_name": settings["app_names"][lang]}
        values.update(tables[lang])
        lines = []
        for key, value in values.items():
            # The loader splits at ';' and '=' and trims quotes and blanks off both ends.
            if any(ch in key + value for ch in ";=") or value != value.strip(" \t\v\r\"'"):
                raise DescriptionError(f"tools/assets/data/strings.json: error: {lang} '{key}' holds ';', '=' or "
                                       f"starts or ends with a blank or a quote, which the game's table cannot keep")
            lines.append(f'"{key}" = "{value.replace(chr(10), chr(92) + "n")}";')
        out[file_name] = ("\n".join(lines) + "\n").encode("utf-8")
    return out


# ---- interface pictures --------------------------------------------------------------------
def build_interface(groups, scenes, scene_keys, painter, code):
    """Draws the interface pictures whose words, groups, code or illustrations changed. What
    illustrations a picture shows is learnt by drawing it and remembered in the manifest."""
    build = painter.build

    def key_of(path, depends):
        if depends is None or any(name not in scene_keys for name in depends):
            return None
        return staging.digest(code, "interface", path, groups, [scene_keys[name] for name in depends])

    for path, (draw, has_words) in ui_art.pictures(groups).items():
        langs = EDITIONS if has_words else ("ja",)
        files = {lang: [f"{IMAGE_DIRS[lang]}/{path}"] for lang in langs}
        if not has_words:
            files["ja"].append(f"{IMAGE_DIRS['en']}/{path}")
        labels = {lang: (f"{'image' if lang == 'ja' else 'image_en'}/{path}" if has_words else f"image*/{path}")
                  for lang in langs}
        depends = build.old["depends"].get(path)
        key = key_of(path, depends)
        if key and all(build.is_fresh(relpath, key) for lang in langs for relpath in files[lang]):
            build.depends[path] = depends
            for lang in langs:
                painter.sheet.add(labels[lang], build.absolute(files[lang][0]))
            continue
        scenes.asked = set()
        pictures = {lang: draw(lang, scenes) for lang in langs}
        build.depends[path] = sorted(scenes.asked)
        key = key_of(path, build.depends[path])
        for lang in langs:
            for relpath in files[lang]:
                canvas.save_png(pictures[lang], build.staged_path(relpath, key))
            painter.sheet.add(labels[lang], pictures[lang])
            painter.drawn += 1


# ---- sounds --------------------------------------------------------------------------------
def build_sounds(build, skip):
    names = sorted(sounds.SOUNDS)
    relpaths = [f"{SOUND_DIR}/{name}" for name in names]
    if skip:
        for relpath in relpaths:
            build.keep_as_before(relpath)
        return 0
    key = staging.digest(staging.file_digest(os.path.join(HERE, "sounds.py")))
    if all(build.is_fresh(relpath, key) for relpath in relpaths):
        return 0
    print("  making the sounds ...", flush=True)
    folder = os.path.join(build.scratch, SOUND_DIR)
    sounds.generate(folder)
    for relpath in relpaths:
        build.staged_path(relpath, key)
    return len(relpaths)


# ---- checks before anything is drawn ---------------------------------------------------------
def lint_descriptions(lint):
    """Runs enazo-lint on the data folder; returns False (after printing its findings) when a
    description has an error."""
    if not os.path.isfile(lint):
        print(f"generate.py: {os.path.relpath(lint)} is not built yet, and it checks the descriptions before "
              f"anything is drawn: run `make` first (or give its path with --lint). Nothing was changed.",
              file=sys.stderr)
        return False
    result = subprocess.run([lint, os.path.relpath(DATA)], capture_output=True, text=True, cwd=os.getcwd())
    findings = [line for line in result.stdout.splitlines() if ": error: " in line or ": warning: " in line]
    for line in findings:
        print(line, file=sys.stderr)
    if result.returncode != 0:
        print(result.stderr, end="", file=sys.stderr)
        print("generate.py: the descriptions have errors (above); nothing was changed.", file=sys.stderr)
        return False
    return True


def run(args):
    if not lint_descriptions(args.lint):
        return 1
    settings = load("settings.json")
    groups = load("groups.json")
    descriptions = illustrations.load_stages(os.path.join(DATA, "stages"))
    code = code_digest()
    build = staging.Build(ROOT, MANIFEST, OUT)
    try:
        sheet = Sheet()
        painter = Painter(build, sheet, args.overwrite_edits)
        scenes = Scenes(descriptions)
        built, scene_keys = build_stages(settings, descriptions, scenes, painter, code)
        build_interface(groups, scenes, scene_keys, painter, code)

        kept_stages = {}
        for lang in EDITIONS:
            catalogues = build_catalogues(built[lang])
            relpath = f"content/{settings['app_category']}/{settings['app_names'][lang]}.json"
            merged, kept = merge_with_studio_stages(relpath, catalogues, build, args.overwrite_edits)
            kept_stages[lang] = kept
            document = {"status_android": settings["status_android"], "trap_android": settings["trap_android"],
                        **merged}
            build.write_bytes(relpath, json_bytes(document))
        build.write_bytes("content/txt/gdpr_v1", json_bytes(load("consent.json")))
        for file_name, data in strings_bytes(settings).items():
            build.write_bytes(f"resources/localizable/{file_name}", data)
        made_sounds = build_sounds(build, args.no_sound)
        if painter.replaced:
            raise DescriptionError(
                "generate.py: error: these pictures were replaced since the generator drew them (in the studio?), "
                "and their descriptions would draw over them:\n  " + "\n  ".join(painter.replaced) +
                "\nKeep a picture of your own by making its stage hand-drawn (\"drawing\"), or run with "
                "--overwrite-edits to let the descriptions win")

        changed, removed = build.commit()
    finally:
        build.discard()
    if painter.drawn or not os.path.exists(os.path.join(OUT, "contact_sheet.png")):
        sheet.save(os.path.join(OUT, "contact_sheet.png"))
    print(f"drew {painter.drawn} pictures{f' and {made_sounds} sounds' if made_sounds else ''}, kept "
          f"{build.kept} unchanged; {len(changed)} files changed, {len(removed)} removed; "
          f"{len(descriptions)} described stages in each of {len(EDITIONS)} editions"
          f"{studio_note(kept_stages)}")
    for relpath in changed + removed:
        print(f"  {'removed' if relpath in removed else 'wrote'} {relpath}")
    return 0


def studio_note(kept_stages):
    """", stages made in the studio kept: 1 (ja), 1 (en)", or nothing when there are none."""
    if not any(kept_stages.values()):
        return ""
    return ", stages made in the studio kept: " + ", ".join(f"{n} ({lang})" for lang, n in kept_stages.items())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-sound", action="store_true", help="keep the sounds already written")
    parser.add_argument("--lint", default=DEFAULT_LINT, help="the enazo-lint program (default: build/bin/enazo-lint)")
    parser.add_argument("--overwrite-edits", action="store_true",
                        help="let the descriptions win over stages and pictures changed since the generator wrote them")
    args = parser.parse_args()
    try:
        return run(args)
    except DescriptionError as error:
        print(error, file=sys.stderr)
        print("generate.py: stopped; nothing was changed.", file=sys.stderr)
        return 1
    except Exception as error:  # noqa: BLE001 - a writer gets a sentence, not a traceback
        print(f"generate.py: stopped by an unexpected {type(error).__name__}: {error}; nothing was changed. "
              f"Run `build/bin/enazo-lint tools/assets/data` to check the descriptions.", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
