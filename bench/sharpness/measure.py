#!/usr/bin/env python3
"""Text sharpness of the game's window drawn in software against the same window through OpenGL.

Each round opens the game (build/bin/enazo) in a 1280 x 2272 window, twice the design size,
once with --renderer software and once with --renderer gpu (the order alternating), plays to
the first section's question popup, and takes a screenshot of the window. The Laplacian
variance of each text region (bench_text_sharpness) is given per path, and the software
path's as a ratio to OpenGL's of the same round.

Usage: python3 bench/sharpness/measure.py [--runs N] [--build DIR] [--size WxH]
It starts its own Xvfb, large enough for the window.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
from measure import start_xvfb  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Design units (640 x 1136, y down) of the English question popup.
REGIONS = {"title No.1": (220, 195, 400, 275), "question text": (35, 535, 575, 605),
           "Close button": (210, 975, 430, 1030)}
SCRIPT = "wait 2\ntap 320 200\nwait 1.5\n"  # START, then the question popup


def screenshot(build, display, renderer, size, work):
    home = os.path.join(work, renderer)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "enazo"))
    with open(os.path.join(home, "enazo", "window_size"), "w") as f:
        f.write("%d %d\n" % size)
    script = os.path.join(work, "question.script")
    with open(script, "w") as f:
        f.write(SCRIPT)
    shot = os.path.join(work, renderer + ".png")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=home)
    subprocess.run([os.path.join(build, "bin/enazo"), "--renderer", renderer, "--lang", "en",
                    "--config-host", "http://127.0.0.1:1", "--consent-host", "http://127.0.0.1:1",
                    "--script", script, "--screenshot", shot], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    regions = ["%s:%d,%d,%d,%d" % ((name,) + box) for name, box in REGIONS.items()]
    out = subprocess.run([os.path.join(build, "bin/bench_text_sharpness"), shot] + regions, check=True,
                         capture_output=True, text=True).stdout
    return {line.rsplit(" ", 1)[0]: float(line.rsplit(" ", 1)[1]) for line in out.splitlines()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--size", default="1280x2272")
    args = parser.parse_args()
    size = tuple(int(v) for v in args.size.split("x"))
    xvfb, display = start_xvfb("%dx%dx24" % (size[0] + 64, size[1] + 64))
    work = tempfile.mkdtemp(prefix="enazo-sharpness-")
    values = {"software": {n: [] for n in REGIONS}, "gpu": {n: [] for n in REGIONS}}
    ratios = {n: [] for n in REGIONS}
    try:
        for i in range(args.runs):
            order = ("software", "gpu") if i % 2 == 0 else ("gpu", "software")
            shot = {r: screenshot(args.build, display, r, size, work) for r in order}
            for name in REGIONS:
                for r in order:
                    values[r][name].append(shot[r][name])
                ratios[name].append(shot["software"][name] / shot["gpu"][name])
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("text sharpness (Laplacian variance) at a %dx%d window, %d rounds" % (size + (args.runs,)))
    for name in REGIONS:
        print("  %-14s software %.0f, OpenGL %.0f: ratio median %.2fx (%.2f .. %.2f) (goal >= 0.9x)" % (
            name, statistics.median(values["software"][name]), statistics.median(values["gpu"][name]),
            statistics.median(ratios[name]), min(ratios[name]), max(ratios[name])))


if __name__ == "__main__":
    main()
