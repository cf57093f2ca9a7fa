#!/usr/bin/env python3
"""An English player's first riddle after the tutorial, headless through scripts/run.sh with
--lang en: Start opens the tutorial, whose two sections are played through to stage 1, the
question panel is closed, a tap on the wall clock solves "a face and two hands", "see why"
opens the explanation, and the frame is kept.

What the player sees is compared with tests/expectations/en_first_riddle_explanation.png by
what it shows, not pixel for pixel: the answer picture and the explanation panel, each shrunk to
a coarse grid of grey levels, must stay close to the kept frame (the Japanese explanation, or no
text at all, is far from it). What is stored must say the same: the saved catalogue is the
English edition and the section is cleared.

usage: english_playthrough_test.py BUILD_DIR [--update]   (--update keeps the new frame)
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

BUILD = os.path.abspath(sys.argv[1])
UPDATE = "--update" in sys.argv[2:]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXPECTED = os.path.join(ROOT, "tests", "expectations", "en_first_riddle_explanation.png")

# Design coordinates, y up from the bottom: Start, the question panel's Close, the wall clock in
# the living room, the result's "see why", the answer screen's Next, and the tutorial's answers.
START, CLOSE, CLOCK, SEE_WHY, NEXT = (320, 200), (320, 139), (375, 825), (320, 619), (320, 188)
TUTORIAL = [(235, 717), (465, 320)]
# Screenshot pixels (y down): the answer picture, and the explanation panel's text.
REGIONS = {"answer picture": (125, 150, 520, 365), "explanation text": (70, 530, 575, 810)}
# Largest mean grey-level difference (0-255) of a region's coarse grid from the kept frame.
TOLERANCE = 4.0
GRID = 4


def script(shot):
    lines = ["wait 3", "tap %d %d" % START, "wait 2"]
    for answer in TUTORIAL:
        lines += ["tap %d %d" % CLOSE, "wait 1", "tap %d %d" % answer, "wait 3",
                  "tap %d %d" % SEE_WHY, "wait 2", "tap %d %d" % NEXT, "wait 2"]
    lines += ["tap %d %d" % CLOSE, "wait 1", "tap %d %d" % CLOCK, "wait 3", "tap %d %d" % SEE_WHY, "wait 2",
              "screenshot " + shot]
    return "\n".join(lines) + "\n"


def coarse(image, box):
    region = image.convert("L").crop(box)
    return region.resize((region.width // GRID, region.height // GRID), Image.BOX)


def stored(data_dir):
    """The saved catalogue's first numbered stage name and the status of stage 1, section 1."""
    with open(os.path.join(data_dir, "enazo", "data.json"), encoding="utf-8") as f:
        saved = json.load(f)
    first = next(s["stageName"] for s in saved["data"] if s["stageId"] == 1)
    store = sqlite3.connect("file:%s?mode=ro" % os.path.join(data_dir, "enazo", "settings.sqlite"), uri=True)
    row = store.execute("select value from kv where key = 'StageStatus1-1'").fetchone()
    store.close()
    return first, row[0] if row else None


def main():
    failures = []
    with open(os.path.join(ROOT, "content", "enazo", "enazo_riddles_en.json"), encoding="utf-8") as f:
        english_first = next(s["stageName"] for s in json.load(f)["data"] if s["stageId"] == 1)
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "explanation.png")
        with open(os.path.join(tmp, "play.script"), "w") as f:
            f.write(script(shot))
        data_dir = os.path.join(tmp, "data")
        env = dict(os.environ, BUILD=BUILD, XDG_DATA_HOME=data_dir)
        run = subprocess.run(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--headless", "--lang", "en",
                              "--script", os.path.join(tmp, "play.script")],
                             env=env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0 or not os.path.exists(shot):
            print("FAIL: the run failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
            return 1
        if UPDATE:
            shutil.copyfile(shot, EXPECTED)
            print("kept the new frame as", EXPECTED)
            return 0

        stage_name, status = stored(data_dir)
        if stage_name != english_first:
            failures.append("the saved catalogue's stage 1 is %r, the English edition's is %r" % (stage_name, english_first))
        if status != 2:
            failures.append("stage 1, section 1 is stored as %r, not cleared (2)" % (status,))

        seen, kept = Image.open(shot), Image.open(EXPECTED)
        for what, box in REGIONS.items():
            difference = ImageStat.Stat(ImageChops.difference(coarse(seen, box), coarse(kept, box))).mean[0]
            print("%s: mean difference %.1f from the kept frame" % (what, difference))
            if difference > TOLERANCE:
                failures.append("the %s differs from %s by %.1f (more than %.1f); if the change is meant, "
                                "rerun with --update and look at the frame" % (what, EXPECTED, difference, TOLERANCE))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
