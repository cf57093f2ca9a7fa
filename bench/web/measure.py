#!/usr/bin/env python3
"""The browser edition's goals, measured in headless Chromium (450 x 800, a fresh profile each
run, so nothing is cached) against the content server on 127.0.0.1 over plain HTTP:

- page load -> top screen: from the start of the navigation to the top screen's "screen"
  analytics call, made when its scene is built (the fade to it lasts 0.5 s more on any
  machine); goal <= 3 s;
- bytes transferred: everything that came over the wire for the load (the page, its scripts,
  the module, the packed resources, the documents and pictures) as the server sent it;
  goal <= 16 MB;
- steady frames: the time each of the game's frames takes on the browser's main thread (the
  animation-frame callback that runs it, timed in the page) and the interval between animation
  frames, on the top screen once it has settled ("idle") and while playing the first riddle
  (Start, the scene change into the tutorial, the question panel closed, the answer tapped and
  its result popping up: "playing"); goal <= 16.7 ms.

usage: measure.py [--build BUILD_DIR] [--runs N] [--settle S] [--sample S]
"""
import argparse
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from browser import Browser, free_port  # noqa: E402

TOP_SCREEN = "トップ"
# Before the page's own scripts: every animation-frame callback (the game's frame is one) timed.
FRAME_PROBE = """(() => {
  window.enazoFrames = { busy: [], gaps: [], on: false, last: 0 };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const frames = window.enazoFrames, started = performance.now();
    callback(time);
    if (frames.on) {
      frames.busy.push(performance.now() - started);
      if (frames.last) frames.gaps.push(time - frames.last);
    }
    frames.last = time;
  });
})();"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


# Design coordinates: Start, the question panel's Close, the answer (the tutorial's red apple).
START, CLOSE, ANSWER = (320, 200), (320, 139), (235, 717)


def sampled(browser, action, seconds):
    """The frames (busy times, intervals) while the action plays out for that long."""
    browser.evaluate("enazoFrames.busy = []; enazoFrames.gaps = []; enazoFrames.on = true; enazoFrames.last = 0")
    action()
    browser.pump(seconds)
    frames = browser.evaluate("enazoFrames.on = false; enazoFrames")
    return frames["busy"], frames["gaps"]


def one_run(url, settle, sample):
    with Browser(450, 800) as browser:
        browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_PROBE})
        browser.open(url)
        browser.wait_for("window.enazo && enazo.host.screens.includes('%s')" % TOP_SCREEN, timeout=30,
                         what="the top screen")
        top = browser.evaluate("enazo.host.screenTimes[enazo.host.screens.indexOf('%s')]" % TOP_SCREEN) / 1000
        browser.pump(settle)
        wire = sum(e["params"]["encodedDataLength"] for e in browser.events
                   if e.get("method") == "Network.loadingFinished")
        idle = sampled(browser, lambda: None, sample)
        playing = [sampled(browser, lambda: browser.tap(*START), 2.5),
                   sampled(browser, lambda: browser.tap(*CLOSE), 1.0),
                   sampled(browser, lambda: browser.tap(*ANSWER), 2.5)]
        return top, wire, idle, (sum((p[0] for p in playing), []), sum((p[1] for p in playing), []))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=3.0)
    parser.add_argument("--sample", type=float, default=5.0)
    args = parser.parse_args()
    sys.argv = [sys.argv[0], args.build]
    from web_edition_test import content_server  # noqa: E402
    port = free_port()
    url = "http://127.0.0.1:%d/play/?lang=en" % port
    tops, wires = [], []
    frames = {"idle": ([], []), "playing": ([], [])}
    with content_server(os.path.join(ROOT, "content"), port):
        for _ in range(args.runs):
            top, wire, idle, playing = one_run(url, args.settle, args.sample)
            tops.append(top)
            wires.append(wire)
            for name, (busy, gaps) in (("idle", idle), ("playing", playing)):
                frames[name][0].extend(busy)
                frames[name][1].extend(gaps)
    print("runs: %d, each in a fresh profile" % args.runs)
    print("page load -> top screen: median %.2f s, worst %.2f s (goal <= 3 s)" % (statistics.median(tops), max(tops)))
    print("bytes transferred: median %.2f MB, most %.2f MB (goal <= 16 MB)"
          % (statistics.median(wires) / 1e6, max(wires) / 1e6))
    for name, (busy, gaps) in frames.items():
        for what, values in (("game frame on the main thread", busy), ("animation frame interval", gaps)):
            if values:
                print("%s, %s: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms over %d frames "
                      "(goal <= 16.7 ms)" % (name, what, statistics.median(values), percentile(values, 0.99),
                                             max(values), len(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
