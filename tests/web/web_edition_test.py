#!/usr/bin/env python3
"""The browser edition (build-web/) played in Debian's headless Chromium against the content
server, as a player would: the page reaches the top screen, which looks like the desktop's
headless frame; Start (a new player's first riddle, the tutorial's), the question panel closed,
a tap on the red apple: "Correct!" and the explanation, each frame compared with the desktop's
frame of the same steps; the browser closed
and opened again on the same profile: the cleared section is still cleared, as read from the
tab's own storage; and with the document missing on the server, the built-in catalogue plays.

Frames are compared by what they show, not pixel for pixel: each is shrunk to a coarse grid of
grey levels that must stay close to the desktop's (the browser rasterises text and scales
pictures a little differently). The ad stand-ins are the page's, not the game's: the footer strip
is left out of the comparison.

usage: web_edition_test.py BUILD_DIR       exit 77 (skipped) when build-web/ is not built
"""
import base64
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from browser import Browser, BrowserError, free_port, running, verdict  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE = os.path.join(ROOT, "build-web")
SERVER = os.path.join(BUILD, "bin", "enazo-content-server")
GAME = os.path.join(BUILD, "bin", "enazo")
CA = os.path.join(ROOT, "tools", "content_server", "dev-tls", "ca.pem")

# Design coordinates, y up from the bottom: Start, the question panel's Close, the tutorial's red
# apple, the result's "see why".
START, CLOSE, APPLE, SEE_WHY = (320, 200), (320, 139), (235, 717), (320, 619)
# The riddle's progress in the store: the tutorial is stage 0.
STATUS_KEY = "StageStatus0-1"
TOP_SCREEN = "トップ"
# The game's own pixels: the page at the design size, so a frame lines up with the desktop's.
WIDTH, HEIGHT = 640, 1136
FOOTER = 100  # the footer banner's strip, the page's stand-in
GRID = 8
TOLERANCE = 6.0  # largest mean grey-level difference (0-255) of the coarse grids
# The steps both editions play, and how long each waits before its frame.
STEPS = [("top", None, 3.0), ("stage", START, 2.0), ("question closed", CLOSE, 1.0),
         ("correct", APPLE, 3.0), ("explanation", SEE_WHY, 2.0)]


def content_server(root, port):
    """The content server on plain HTTP serving root, the edition at /play/ (a with-block)."""
    return running([SERVER, "--http", "--port", str(port), "--root", root, "--origin", "https://127.0.0.1:8443"],
                   port)


def desktop_frames(work, port):
    """The desktop's headless frames of the same steps against the same server."""
    lines = []
    for name, tap, wait in STEPS:
        if tap:
            lines.append("tap %d %d" % tap)
        lines += ["wait %g" % wait, "screenshot %s" % os.path.join(work, "desktop-%s.png" % name.replace(" ", "-"))]
    script = os.path.join(work, "desktop.script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    address = "http://127.0.0.1:%d" % port
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "desktop-data"), SDL_AUDIODRIVER="dummy")
    subprocess.run([GAME, "--headless", "--lang", "en", "--config-host", address, "--consent-host", address,
                    "--script", script], env=env, check=True, capture_output=True, timeout=120)
    return {name: os.path.join(work, "desktop-%s.png" % name.replace(" ", "-")) for name, _, _ in STEPS}


def difference(web_path, desktop_path):
    box = (0, 0, WIDTH, HEIGHT - FOOTER)
    grids = []
    for path in (web_path, desktop_path):
        image = Image.open(path).convert("L").resize((WIDTH, HEIGHT), Image.BILINEAR).crop(box)
        grids.append(image.resize((image.width // GRID, image.height // GRID), Image.BOX))
    return ImageStat.Stat(ImageChops.difference(*grids)).mean[0]


def stored_status(browser, work):
    """The riddle's status in the tab's store (the game's SQLite file in its storage)."""
    folder = tempfile.mkdtemp(dir=work)
    for suffix in ("", "-wal"):
        data = browser.evaluate(
            "(() => { try { const b = enazo.module.FS.readFile('/enazo/settings.sqlite%s');"
            " let s = ''; for (const c of b) s += String.fromCharCode(c); return btoa(s); }"
            " catch (e) { return null; } })()" % suffix)
        if data is not None:
            with open(os.path.join(folder, "settings.sqlite" + suffix), "wb") as f:
                f.write(base64.b64decode(data))
    store = sqlite3.connect(os.path.join(folder, "settings.sqlite"))
    row = store.execute("select value from kv where key = ?", (STATUS_KEY,)).fetchone()
    store.close()
    return row[0] if row else None


def open_game(browser, url):
    browser.open(url)
    browser.wait_for("window.enazo && enazo.host.screens.includes('%s')" % TOP_SCREEN, timeout=30,
                     what="the top screen")


def play(browser, work, url, desktop, failures, label, tap_with=None):
    """Plays the steps in the page (tapping with the mouse, or tap_with), comparing each frame
    with the desktop's."""
    open_game(browser, url)
    for name, tap, wait in STEPS:
        if tap:
            (tap_with or browser.tap)(*tap)
        browser.pump(wait)
        shot = os.path.join(work, "%s-%s.png" % (label, name.replace(" ", "-")))
        browser.screenshot(shot)
        if desktop:
            seen = difference(shot, desktop[name])
            print("%s, %s: mean difference %.1f from the desktop's frame" % (label, name, seen))
            if seen > TOLERANCE:
                failures.append("%s: the %s frame differs from the desktop's by %.1f (more than %.1f); see %s"
                                % (label, name, seen, TOLERANCE, shot))


def main():
    if not os.path.exists(os.path.join(SITE, "enazo.wasm")):
        print("SKIPPED: build-web/ is not built (make web)")
        return 77
    failures = []
    work = tempfile.mkdtemp(prefix="enazo-web-test-")
    port = free_port()
    url = "http://127.0.0.1:%d/play/?lang=en" % port
    profile = os.path.join(work, "profile")
    try:
        with content_server(os.path.join(ROOT, "content"), port):
            desktop = desktop_frames(work, port)
            with Browser(WIDTH, HEIGHT, profile=profile) as browser:
                play(browser, work, url, desktop, failures, "web")
                status = stored_status(browser, work)
                if status != 2:
                    failures.append("after the answer, the riddle is stored as %r, not cleared (2)" % (status,))
                # A reload starts the game again from the tab's storage.
                browser.call("Page.reload")
                browser.wait_for("window.enazo && enazo.host.screens.length === 1 && enazo.host.screens[0] === '%s'"
                                 % TOP_SCREEN, timeout=30, what="the top screen after a reload")
                status = stored_status(browser, work)
                print("after a reload: the riddle is stored as %r" % (status,))
                if status != 2:
                    failures.append("after a reload, the riddle is stored as %r, not cleared (2)" % (status,))
            # The browser closed and started again on the same profile: what the tab stored is back.
            with Browser(WIDTH, HEIGHT, profile=profile) as browser:
                open_game(browser, url)
                status = stored_status(browser, work)
                print("after the browser was closed and opened again: the riddle is stored as %r" % (status,))
                if status != 2:
                    failures.append("after the browser was closed and opened again, stage 1, section 1 is stored "
                                    "as %r, not cleared (2)" % (status,))
        # No document on the server: the built-in catalogue plays the same first riddle, here
        # with a finger on a screen of twice the pixel density.
        empty = os.path.join(work, "empty-content")
        os.makedirs(empty)
        bare_port = free_port()
        with content_server(empty, bare_port), Browser(WIDTH, HEIGHT, scale=2) as browser:
            play(browser, work, "http://127.0.0.1:%d/play/?lang=en" % bare_port, desktop, failures, "built-in",
                 browser.touch_tap)
            pixels = browser.evaluate("[canvas.width, canvas.height]")
            if pixels != [WIDTH * 2, HEIGHT * 2]:
                failures.append("on a screen of density 2 the canvas has %r pixels, not %dx%d"
                                % (pixels, WIDTH * 2, HEIGHT * 2))
            status = stored_status(browser, work)
            print("document missing: the riddle is stored as %r" % (status,))
            if status != 2:
                failures.append("with the document missing, the riddle is stored as %r, not cleared (2)"
                                % (status,))
            errors = [text for kind, text in browser.console if kind == "exception"]
            if errors:
                failures.append("the page threw: %s" % errors[0])
            # A thread beyond the pool starts only when the main thread is free, and a main
            # thread waiting for it then never is (web/CMakeLists.txt sizes the pool).
            late = [text for _, text in browser.console if "pool is exhausted" in text]
            if late:
                failures.append("the game started more threads than the page's pool holds: %s" % late[0])
    except (BrowserError, subprocess.SubprocessError) as error:
        failures.append(str(error))
    if failures:
        print("frames kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
