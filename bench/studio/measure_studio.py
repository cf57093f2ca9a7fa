#!/usr/bin/env python3
"""The writers' studio against its three targets, on a 1,000-stage document in both editions
(the sample's stages repeated) and on the sample itself:

- open: from asking headless Chromium for /studio/ until the page has listed the stages and drawn
  the first stage's illustration and areas (and, separately, until the first lint has come back);
- lint round trip: a draft sent to /studio/api/lint and its findings back, timed in the page;
- save -> game: from pressing Save in the page until the game, in a window under Xvfb and started
  with --author, says it has reloaded the document; its scene then fades in over 0.3 s.

usage: measure_studio.py [--build DIR] [--runs N]
"""
import argparse
import json
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "bench", "startup"))
from browser import Browser, start_studio_server  # noqa: E402
from measure import start_xvfb  # noqa: E402

DOCUMENTS = ["enazo/enazo_riddles.json", "enazo/enazo_riddles_en.json"]


def summary(values, unit="ms"):
    return "median %.0f %s (%.0f .. %.0f), %d runs" % (statistics.median(values), unit, min(values), max(values),
                                                     len(values))


def write_big_documents(content, stages):
    for name in DOCUMENTS:
        with open(os.path.join(ROOT, "content", name), encoding="utf-8") as f:
            doc = json.load(f)
        sample = [s for s in doc["data"] if s["stageId"] > 0]
        tutorial = [s for s in doc["data"] if s["stageId"] == 0]
        doc["data"] = tutorial + [dict(sample[i % len(sample)], stageId=i + 1, group=1 + i // 10) for i in range(stages)]
        with open(os.path.join(content, name), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=1)
            f.write("\n")


class Game:
    """The game in a window, its log lines timed as they come."""

    def __init__(self, build, base, display, data):
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen([os.path.join(build, "bin", "enazo"), "--author", "--lang", "jp",
                                         "--config-host", base], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.put((time.monotonic(), line))

    def wait_for(self, text, after, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                at, line = self.lines.get(timeout=0.5)
            except queue.Empty:
                continue
            if text in line and at >= after:
                return at
        raise RuntimeError("the game never said: " + text)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def measure_open(browser, base, runs):
    opened, linted = [], []
    for _ in range(runs):
        browser.evaluate("localStorage.clear()")
        start = time.monotonic()
        browser.open(base + "/studio/?" + str(start))
        browser.wait_for("document.body.dataset.ready === 'true' && document.getElementById('picture').complete", 10)
        opened.append((time.monotonic() - start) * 1000)
        browser.wait_for("document.body.dataset.linted", 10)
        linted.append((time.monotonic() - start) * 1000)
    return opened, linted


LINT_IN_PAGE = """(async () => {
  const edition = state.editions[0];
  const times = [];
  for (let i = 0; i < %d; i++) {
    const start = performance.now();
    const r = await fetch('/studio/api/lint?language=jp', {method: 'POST', body: edition.text,
      headers: {'X-Studio-Secret': secret, 'Content-Type': 'application/json'}});
    await r.json();
    times.push(performance.now() - start);
  }
  return times;
})()"""


def measure_save_to_game(browser, game, runs):
    shown = []
    for i in range(runs):
        browser.click('[data-stage="1"]')
        browser.replace_text('[data-language="jp"][data-field="question"]', "question, take %d" % i)
        browser.wait_for("document.title.startsWith('•')")
        start = time.monotonic()
        browser.click("#save")
        reloaded = game.wait_for("author: reloaded the document", start)
        shown.append((reloaded - start) * 1000)
        browser.wait_for("document.getElementById('state').textContent.startsWith('Saved')")
        time.sleep(0.5)
    return shown


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--stages", type=int, default=1000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    tmp = tempfile.mkdtemp(prefix="enazo-studio-bench-")
    xvfb, display = start_xvfb()
    try:
        for label, stages in (("sample", 0), ("%d stages" % args.stages, args.stages)):
            content = os.path.join(tmp, label.replace(" ", "_"), "content")
            shutil.copytree(os.path.join(ROOT, "content"), content)
            if stages:
                write_big_documents(content, stages)
            size = os.path.getsize(os.path.join(content, DOCUMENTS[0]))
            server, base = start_studio_server(os.path.join(build, "bin", "enazo-content-server"), content,
                                               os.path.join(ROOT, "resources"))
            game = Game(build, base, display, os.path.join(tmp, label.replace(" ", "_"), "data"))
            browser = Browser(1600, 1100, flags=("--disable-quic",))
            try:
                browser.open(base + "/studio/")
                browser.wait_for("document.body.dataset.ready === 'true'", 10)
                opened, linted = measure_open(browser, base, args.runs)
                lint = browser.evaluate(LINT_IN_PAGE % (args.runs * 3), await_promise=True)
                browser.wait_for("document.getElementById('game').className === 'on'", 20)
                shown = measure_save_to_game(browser, game, args.runs)
            finally:
                browser.close()
                game.stop()
                server.terminate()
                server.wait()
            print("%s (%.1f MB a document, two editions):" % (label, size / 1e6))
            print("  open, stages and picture shown: " + summary(opened))
            print("  open, first lint back:          " + summary(linted))
            print("  lint round trip:                " + summary(lint))
            print("  save -> game reloaded:          " + summary(shown))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
