#!/usr/bin/env python3
"""Plays `make run`'s own path headless: scripts/run.sh starts the content server on a free
port and the game against it; an input script plays the first three sections of the living
room, opens the fourth one's hint (an image hint in the sample document) and screenshots it.
The hint picture darkens the illustration around its spotlight, so the frame must come out
much darker than the same frame just before the hint was opened. Once per language.

usage: image_hint_test.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageStat

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Design coordinates, y up from the bottom: Start, the question panel's Close, the result's
# "see why", the answer's Next, the header's Hint and the hint dialog's Show hint.
START, CLOSE, SEE_WHY, NEXT, HINT, SHOW_HINT = (320, 200), (320, 139), (320, 619), (320, 188), (390, 1086), (320, 570)
# The answers of the living room's first three sections on the screen.
ANSWERS = [(375, 825), (420, 483), (150, 295)]
# A part of the illustration away from the hint's spotlight, in screenshot pixels (y down).
REGION = (40, 200, 300, 900)


def script(before, after):
    lines = ["wait 3", "tap %d %d" % START, "wait 2"]
    for answer in ANSWERS:
        lines += ["tap %d %d" % CLOSE, "wait 1", "tap %d %d" % answer, "wait 3",
                  "tap %d %d" % SEE_WHY, "wait 2", "tap %d %d" % NEXT, "wait 2"]
    lines += ["tap %d %d" % CLOSE, "wait 1", "screenshot " + before,
              "tap %d %d" % HINT, "wait 2", "tap %d %d" % SHOW_HINT, "wait 10", "screenshot " + after]
    return "\n".join(lines) + "\n"


def brightness(path):
    return sum(ImageStat.Stat(Image.open(path).convert("L").crop(REGION)).mean)


failures = []
for lang in ["jp", "en"]:
    with tempfile.TemporaryDirectory() as tmp:
        before, after = os.path.join(tmp, "before.png"), os.path.join(tmp, "hint.png")
        with open(os.path.join(tmp, "hint.script"), "w") as f:
            f.write(script(before, after))
        env = dict(os.environ, BUILD=BUILD, XDG_DATA_HOME=os.path.join(tmp, "data"))
        run = subprocess.run(["bash", os.path.join(ROOT, "scripts", "run.sh"), "--headless", "--lang", lang,
                              "--script", os.path.join(tmp, "hint.script")],
                             env=env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0 or not os.path.exists(after):
            failures.append("%s: the run failed (%d):\n%s%s" % (lang, run.returncode, run.stdout, run.stderr))
            continue
        shown, plain = brightness(after), brightness(before)
        print("%s: illustration brightness %.1f before the hint, %.1f with it" % (lang, plain, shown))
        if not shown < 0.8 * plain:
            failures.append("%s: the image hint did not darken the illustration (%.1f vs %.1f)\n%s"
                            % (lang, shown, plain, run.stderr))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
