#!/usr/bin/python3
"""The content check on broken copies of the shipped content: each case breaks one thing of one
edition and expects the check to name it; the untouched copy passes.

usage: check_content_test.py <repository root>
"""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_content import Checker  # noqa: E402

ENGLISH_DOCUMENT = os.path.join("content", "enazo", "enazo_riddles_en.json")
ENGLISH_TABLE = os.path.join("resources", "localizable", "Localizable_en.strings")
JAPANESE_TABLE = os.path.join("resources", "localizable", "Localizable.strings")


def edit_json(path, change):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    change(doc)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False)


def edit_text(path, change):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(change(text))


def first_section(doc):
    return next(s for s in doc["data"] if s["stageId"] == 1)["section"][0]


# (what is broken, how, a text the failure report must hold)
CASES = [
    ("Japanese left in an English answer",
     lambda root: edit_json(os.path.join(root, ENGLISH_DOCUMENT),
                            lambda d: first_section(d).update(answer="答えは時計！")),
     "English text holds Japanese"),
    ("an ellipsis the font draws mid-line",
     lambda root: edit_json(os.path.join(root, ENGLISH_DOCUMENT),
                            lambda d: first_section(d).update(hint="Tick, tock…")),
     "English text holds Japanese ('…'"),
    ("a key only the Japanese table has",
     lambda root: edit_text(os.path.join(root, JAPANESE_TABLE), lambda t: t + '"only_here" = "x";\n'),
     "Localizable_en.strings: lacks 'only_here'"),
    ("an English answer picture missing from image_en",
     lambda root: os.remove(os.path.join(root, "resources", "image_en", "answer", "s01_living_1.png")),
     "missing file resources/image_en/answer/s01_living_1.png"),
    ("the English table naming a document that is not there",
     lambda root: edit_text(os.path.join(root, ENGLISH_TABLE),
                            lambda t: t.replace('"enazo_riddles_en"', '"enazo_riddles_fr"')),
     "missing file content/enazo/enazo_riddles_fr.json"),
    ("an English picture hint the game does not ship",
     lambda root: os.remove(os.path.join(root, "resources", "image_en", "hint", "s01_living_4.png")),
     "missing file resources/image_en/hint/s01_living_4.png"),
    ("a shipped picture hint that is not the one served",
     lambda root: shutil.copyfile(os.path.join(root, "resources", "image", "hint", "s09_zoo_1.png"),
                                  os.path.join(root, "resources", "image", "hint", "s01_living_4.png")),
     "resources/image/hint/s01_living_4.png differs from the served"),
    ("the hint layer's message missing from the English table",
     lambda root: edit_text(os.path.join(root, ENGLISH_TABLE),
                            lambda t: "".join(l for l in t.splitlines(True) if not l.startswith('"hint_unavailable"'))),
     "hint_unavailable"),
    ("two English answer areas on top of each other",
     lambda root: edit_json(os.path.join(root, ENGLISH_DOCUMENT),
                            lambda d: next(s for s in d["data"] if s["stageId"] == 1)["section"][1].update(
                                {k: first_section(d)[k] for k in ("answer_x", "answer_y")})),
     "answer area overlaps the one of section 1"),
]


def main():
    source = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        pristine = os.path.join(tmp, "pristine")
        for folder in ("resources", "content"):
            shutil.copytree(os.path.join(source, folder), os.path.join(pristine, folder))
        found = Checker(pristine).run()
        if found:
            failures += 1
            print("FAIL the untouched copy does not pass:", found)
        for what, breakage, expected in CASES:
            root = os.path.join(tmp, "case")
            shutil.copytree(pristine, root)
            breakage(root)
            found = Checker(root).run()
            if not any(expected in line for line in found):
                failures += 1
                print(f"FAIL {what}: no report holds {expected!r}; got {found}")
            shutil.rmtree(root)
    print("content check tests:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
