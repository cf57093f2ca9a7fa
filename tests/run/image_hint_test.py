#!/usr/bin/env python3
"""Plays `make run`'s own path headless: scripts/run.sh starts the content server on a free
port and the game against it; an input script plays the tutorial that a fresh install's Start
opens, then the first three sections of the living room (closing the trap popup the fourth
clear brings), opens the fourth one's hint (an image hint in the sample document) and
screenshots it. The hint picture darkens the illustration around its spotlight, so the frame
must come out much darker than the same frame just before the hint was opened. Once per
language, and once more per language with no server at all (the game alone, its hosts dead,
on its built-in catalogue): the picture ships with the game, so it shows all the same. With the
server, the console must name the server's address and its stop, and hold no stand-in chatter.

usage: image_hint_test.py BUILD_DIR [--offline PROGRAM]
  --offline PROGRAM: only the runs with no server, of PROGRAM (an installed game, say)
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageStat

BUILD = os.path.abspath(sys.argv[1])
OFFLINE_PROGRAM = sys.argv[sys.argv.index("--offline") + 1] if "--offline" in sys.argv else None
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Design coordinates, y up from the bottom: Start, the question panel's Close, the result's
# "see why", the answer's Next, the header's Hint and the hint dialog's Show hint.
START, CLOSE, SEE_WHY, NEXT, HINT, SHOW_HINT = (320, 200), (320, 139), (320, 619), (320, 188), (390, 1086), (320, 570)
# The trap popup's close.
TRAP_CLOSE = (320, 180)
# The answers on the screen: the tutorial's two sections, then the living room's first three.
ANSWERS = [(235, 717), (465, 320), (375, 825), (420, 483), (150, 295)]
# The sample's trap popup follows every fourth clear; its review request comes with the sixth
# section shown (the hint's), once the document has been read (so not offline). "Not now"
# dismisses it.
TRAP_EVERY = 4
NOT_NOW = (184, 341)
# A part of the illustration away from the hint's spotlight, in screenshot pixels (y down).
REGION = (40, 200, 300, 900)


def script(before, after, server):
    lines = ["wait 3", "tap %d %d" % START, "wait 2"]
    for number, answer in enumerate(ANSWERS, 1):
        lines += ["tap %d %d" % CLOSE, "wait 1", "tap %d %d" % answer, "wait 3"]
        if number % TRAP_EVERY == 0:
            lines += ["tap %d %d" % TRAP_CLOSE, "wait 1"]
        lines += ["tap %d %d" % SEE_WHY, "wait 2", "tap %d %d" % NEXT, "wait 2"]
    if server:
        lines += ["tap %d %d" % NOT_NOW, "wait 1"]
    lines += ["tap %d %d" % CLOSE, "wait 1", "screenshot " + before,
              "tap %d %d" % HINT, "wait 2", "tap %d %d" % SHOW_HINT, "wait 2", "screenshot " + after]
    return "\n".join(lines) + "\n"


def brightness(path):
    return sum(ImageStat.Stat(Image.open(path).convert("L").crop(REGION)).mean)


def command(server, lang, script_path):
    if server:
        return ["bash", os.path.join(ROOT, "scripts", "run.sh"), "--headless", "--lang", lang, "--script", script_path]
    dead = "http://127.0.0.1:1"
    return [OFFLINE_PROGRAM or os.path.join(BUILD, "bin", "enazo"), "--headless", "--lang", lang, "--config-host", dead,
            "--consent-host", dead, "--script", script_path]


failures = []
for server in [False] if OFFLINE_PROGRAM else [True, False]:
    for lang in ["jp", "en"]:
        what = "%s, %s" % (lang, "server up" if server else "no server")
        with tempfile.TemporaryDirectory() as tmp:
            before, after = os.path.join(tmp, "before.png"), os.path.join(tmp, "hint.png")
            with open(os.path.join(tmp, "hint.script"), "w") as f:
                f.write(script(before, after, server))
            env = dict(os.environ, BUILD=BUILD, XDG_DATA_HOME=os.path.join(tmp, "data"))
            run = subprocess.run(command(server, lang, os.path.join(tmp, "hint.script")),
                                 env=env, capture_output=True, text=True, timeout=240)
            if run.returncode != 0 or not os.path.exists(after):
                failures.append("%s: the run failed (%d):\n%s%s" % (what, run.returncode, run.stdout, run.stderr))
                continue
            if server:
                # The console a player reads: where the server is, that it stopped, and no
                # stand-in chatter (that waits for ENAZO_LOG=detail).
                console = run.stdout + run.stderr
                for needed in ["Content server: https://127.0.0.1:", "Content server stopped."]:
                    if needed not in run.stdout:
                        failures.append("%s: make run's console lacks %r:\n%s" % (what, needed, console))
                chatter = [line for line in console.splitlines() if "stand-in" in line or "desktop host:" in line]
                if chatter and os.environ.get("ENAZO_LOG") != "detail":
                    failures.append("%s: stand-in chatter on the console:\n%s" % (what, "\n".join(chatter)))
            shown, plain = brightness(after), brightness(before)
            print("%s: illustration brightness %.1f before the hint, %.1f with it" % (what, plain, shown))
            if not shown < 0.8 * plain:
                failures.append("%s: the image hint did not darken the illustration (%.1f vs %.1f)\n%s"
                                % (what, shown, plain, run.stderr))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
