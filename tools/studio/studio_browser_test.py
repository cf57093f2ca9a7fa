#!/usr/bin/env python3
"""The studio as a writer uses it, in a real headless Chromium: on copies of the sample documents
and pictures, drag the living room's first answer area to a new place and nudge it with a key,
rewrite its question in both editions, restart the server and reload the page (the draft comes
back), save; then the
saved documents differ from the old ones in those lines only, lint clean, and keep the old
version. A change on disk is not overwritten; a document with an error cannot be saved. Then
"Play this section" opens the section in a headless game started with --author, which clears it
by a tap at the new place. Last, a new stage gets its illustration by choosing a PNG file, and a
document broken by hand is refused with its line.

Screenshots of the studio and of the game go to screenshots/ in the working directory.

usage: studio_browser_test.py BUILD_DIR
"""
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from browser import Browser, start_studio_server  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
# The page is as wide as a writer's desktop window.
STUDIO_WINDOW = (1600, 1100)
SHOTS = os.path.abspath("screenshots")
JP, EN = "enazo/enazo_riddles.json", "enazo/enazo_riddles_en.json"
# Design coordinates of the question panel's Close, and where the illustration's frame sits.
CLOSE = (320, 139)
FRAME_LEFT, FRAME_TOP = 20, 150 + 800
DRAG = (150, 300)
QUESTION = {"jp": "かべの時計はどこに引っこした？", "en": "Where did the wall clock go?"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def start_server(content, resources, port=0):
    return start_studio_server(os.path.join(BUILD, "bin", "enazo-content-server"), content, resources, port)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def changed_lines(old, new):
    return [line for line in difflib.unified_diff(old.splitlines(), new.splitlines(), lineterm="", n=0)
            if line[:1] in "+-" and not line.startswith(("+++", "---"))]


def wait_linted(browser, after):
    browser.wait_for("Number(document.body.dataset.linted || 0) > %d" % after)


def main():
    os.makedirs(SHOTS, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="enazo-studio-test-")
    content, resources = os.path.join(tmp, "content"), os.path.join(tmp, "resources")
    shutil.copytree(os.path.join(ROOT, "content"), content)
    shutil.copytree(os.path.join(ROOT, "resources"), resources)
    original = {JP: read(os.path.join(content, JP)), EN: read(os.path.join(content, EN))}
    server, base = start_server(content, resources)
    browser = Browser(*STUDIO_WINDOW, flags=("--disable-quic",))
    try:
        browser.open(base + "/studio/")
        browser.wait_for("document.body.dataset.ready === 'true' && document.body.dataset.linted")

        # The living room, its first section: drag the area, then one step back with a key.
        browser.click('[data-stage="1"]')
        before = browser.evaluate("document.querySelector('[data-area=\"0\"]').getBoundingClientRect().left")
        browser.drag('[data-area="0"]', *DRAG)
        browser.wait_for("document.activeElement && document.activeElement.dataset.area === '0'")
        browser.key("ArrowLeft", "ArrowLeft", 37)
        after = browser.evaluate("document.querySelector('[data-area=\"0\"]').getBoundingClientRect().left")
        check(round(after - before) == DRAG[0] - 1, "the area moved %s px, not %d" % (after - before, DRAG[0] - 1))
        shown = browser.evaluate("[...document.querySelectorAll('#area-numbers input')].map(e => e.value)")
        check(shown == ["504", "425", "130", "130"], "the numbers shown are %s" % shown)
        # A typed number moves the area in both editions, as the drag did; typed back, nothing is left changed.
        widths = "state.editions.map((e) => sectionsOf(stageOf(e))[0].answer_w)"
        for width in (141, 130):
            browser.evaluate("(() => { const e = document.querySelector('#area-numbers input[data-field=\"answer_w\"]');"
                             " e.value = '%d'; e.dispatchEvent(new Event('change')); })()" % width)
            typed = browser.evaluate(widths)
            check(typed == [width, width], "a typed width of %d gives %s in the editions" % (width, typed))
        for language, text in QUESTION.items():
            browser.replace_text('[data-language="%s"][data-field="question"]' % language, text)
        browser.wait_for("document.title.startsWith('•')")
        linted = int(browser.evaluate("document.body.dataset.linted"))
        wait_linted(browser, linted - 1)

        # The server stops and starts again (a new secret), the page is reloaded: the work is back.
        server.terminate()
        server.wait()
        server, again = start_server(content, resources, port=int(base.rsplit(":", 1)[1]))
        check(again == base, "the server came back at %s, not %s" % (again, base))
        browser.evaluate("window.beforeReload = true")
        browser.call("Page.reload")
        browser.wait_for("!window.beforeReload && document.body.dataset.ready === 'true'")
        browser.click('[data-stage="1"]')
        kept = browser.evaluate("document.querySelector('[data-language=\"en\"][data-field=\"question\"]').value")
        check(kept == QUESTION["en"], "the draft did not survive a reload: %r" % kept)
        check("is back" in browser.evaluate("document.getElementById('banner').textContent"), "no word of the draft")
        browser.screenshot(os.path.join(SHOTS, "studio_edit.png"))

        browser.click("#save")
        browser.wait_for("document.getElementById('state').textContent.startsWith('Saved')")
        for name in (JP, EN):
            saved = read(os.path.join(content, name))
            diff = changed_lines(original[name], saved)
            check(len(diff) == 6, "%s: a small edit should change 3 lines, the diff is:\n%s" % (name, "\n".join(diff)))
            section = json.loads(saved)["data"][1]["section"][0]
            check((section["answer_x"], section["answer_y"]) == (504, 425), "%s: area saved as %s" % (name, section))
            check(read(os.path.join(content, name + ".previous")) == original[name], name + ": previous version lost")
            lint = subprocess.run([os.path.join(BUILD, "bin", "enazo-lint"), "--resources", resources,
                                   os.path.join(content, name)], capture_output=True, text=True)
            check(lint.returncode == 0 and "0 errors, 0 warnings" in lint.stdout, name + " does not lint clean:\n" + lint.stdout)

        # A file changed on disk since the page read it is not written over.
        outside = read(os.path.join(content, JP)).replace('"リビング"', '"リビング（外で直した）"', 1)
        with open(os.path.join(content, JP), "w", encoding="utf-8") as f:
            f.write(outside)
        browser.replace_text('[data-language="jp"][data-field="hint"]', "時計を見よう")
        browser.wait_for("document.title.startsWith('•')")
        browser.click("#save")
        browser.wait_for("document.getElementById('banner').textContent.includes('changed on disk since')")
        check(read(os.path.join(content, JP)) == outside, "the save wrote over a file changed on disk")
        browser.screenshot(os.path.join(SHOTS, "studio_conflict.png"))
        browser.evaluate("[...document.querySelectorAll('#banner button')].find(b => b.textContent.startsWith('Use the files')).click()")
        browser.wait_for("document.querySelector('[data-stage=\"1\"]').textContent.includes('外で直した')")

        # An error is shown at its field with its line, and the page will not save.
        browser.click('[data-stage="1"]')
        linted = int(browser.evaluate("document.body.dataset.linted || 0"))
        browser.replace_text('[data-language="jp"][data-field="answer_image"]', "no_such_picture.png")
        wait_linted(browser, linted)
        browser.wait_for("document.querySelector('[data-language=\"jp\"][data-field=\"answer_image\"]').className === 'has-error'")
        note = browser.evaluate("document.querySelector('[data-language=\"jp\"][data-field=\"answer_image\"]')"
                                ".parentElement.querySelector('.field-findings').textContent")
        check(re.search(r"error \(line \d+:\d+\)", note or "") is not None, "the field shows no finding: %r" % note)
        check(browser.evaluate("document.getElementById('save').disabled"), "save is offered with an error")
        browser.screenshot(os.path.join(SHOTS, "studio_error.png"))
        browser.replace_text('[data-language="jp"][data-field="answer_image"]', "s01_living_1.png")
        browser.wait_for("!document.title.startsWith('•')")

        # Play this section: the game started just after opens it and clears it at the new place.
        browser.click("#play")
        browser.wait_for("/Opening|no game/.test(document.getElementById('state').textContent)")
        with open(os.path.join(tmp, "play.script"), "w") as f:
            f.write("wait 4\ntap %d %d\nwait 1\nscreenshot %s\ntap %d %d\nwait 3\nscreenshot %s\n" % (
                CLOSE[0], CLOSE[1], os.path.join(SHOTS, "studio_game_section.png"),
                FRAME_LEFT + 504, FRAME_TOP - 425, os.path.join(SHOTS, "studio_game_clear.png")))
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"), SDL_AUDIODRIVER="dummy")
        game = subprocess.run([os.path.join(BUILD, "bin", "enazo"), "--headless", "--author", "--lang", "jp",
                               "--config-host", base, "--script", os.path.join(tmp, "play.script")],
                              env=env, capture_output=True, text=True, timeout=120)
        check(game.returncode == 0, "the game run failed:\n" + game.stdout + game.stderr)
        check("the studio opens stage 1, section 1" in game.stdout + game.stderr, "the game did not open the section")
        analytics = os.path.join(tmp, "data", "enazo", "analytics.log")
        shown = read(analytics) if os.path.exists(analytics) else ""
        check("正解1_1" in shown, "the tap at the new place did not clear the section:\n" + shown)

        # A new stage's illustration, chosen as a file: a picture of the wrong size is refused,
        # the right one lands in both editions' folders and is shown.
        browser.click("#stage-add")
        browser.wait_for("document.querySelectorAll('#stage-list li').length === 11")
        wrong, right = os.path.join(tmp, "wrong size.png"), os.path.join(tmp, "S10 Garden.png")
        shutil.copy(os.path.join(ROOT, "resources", "image", "answer", "s01_living_1.png"), wrong)
        shutil.copy(os.path.join(ROOT, "resources", "image", "illust", "s02_kitchen.png"), right)
        file_input = browser.call("Runtime.evaluate", {"expression": "document.getElementById('illust-file')"})["result"]
        browser.call("DOM.setFileInputFiles", {"files": [wrong], "objectId": file_input["objectId"]})
        browser.wait_for("document.getElementById('banner').textContent.includes('must be 600 x 800')")
        browser.call("DOM.setFileInputFiles", {"files": [right], "objectId": file_input["objectId"]})
        browser.wait_for("document.getElementById('picture').src.includes('s10_garden.png') && "
                         "document.getElementById('picture').complete && document.getElementById('picture').naturalWidth === 600")
        for folder in ("image", "image_en"):
            landed = os.path.join(resources, folder, "illust", "s10_garden.png")
            check(os.path.exists(landed) and read_bytes(landed) == read_bytes(right), "the picture is not in " + folder)
        check(not os.path.exists(os.path.join(resources, "image", "illust", "wrong_size.png")), "a wrong picture landed")
        illust = browser.evaluate("document.querySelector('[data-language=\"en\"][data-field=\"illust\"]').value")
        check(illust == "s10_garden.png", "the stage's illustration is %r" % illust)
        browser.screenshot(os.path.join(SHOTS, "studio_new_stage.png"))

        # A document broken in a text editor is not opened; the page says where it is broken.
        broken = read(os.path.join(content, JP)).replace('"answer_h": 130\n', '"answer_h": 130,\n', 1)
        with open(os.path.join(content, JP), "w", encoding="utf-8") as f:
            f.write(broken)
        browser.evaluate("localStorage.clear(); window.beforeReload = true")
        browser.call("Page.reload")
        browser.wait_for("!window.beforeReload && document.body.dataset.ready === 'unreadable'")
        said = browser.evaluate("document.getElementById('banner').textContent")
        line = broken[:broken.index('"answer_h": 130,\n')].count("\n") + 1
        check("enazo_riddles.json cannot be opened" in said and re.search(r"line (%d|%d)," % (line, line + 1), said),
              "the broken document is not named with its line %d: %r" % (line, said))
        browser.screenshot(os.path.join(SHOTS, "studio_unreadable.png"))
    finally:
        browser.close()
        server.terminate()
        server.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    print("studio browser test: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
