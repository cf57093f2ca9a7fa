#!/usr/bin/env python3
"""The page's host in headless Chromium, against the content server: the browser's back button
and Escape are the game's back key (the question panel closes, then the stage goes back to the
stage list, then to the top screen); two fingers and the wheel zoom the stage's picture; the host methods answer as the page says (the language
from the URL or the browser, a method or signature the table lacks answers "not found", only
http, https and mailto links open, a new tab each); a confirmation dialog drawn in the page
answers through the native callbacks (its buttons, Escape), and so does the reward video's
stand-in; the clipboard and sharing keep the text; the page reaches the game
through the callbacks' entry, which refuses a name the table lacks; and region=eea in the
address puts the player in the consent region: the consent popup waits on the splash, and a new
player's "Consent" leads into the tutorial section.
Exits 77 (skipped) when build-web/ is not built.

usage: page_host_test.py BUILD_DIR
"""
import os
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from browser import Browser, BrowserError, free_port, verdict  # noqa: E402
from web_edition_test import ROOT, SITE, START, TOP_SCREEN, content_server  # noqa: E402

STRING = "()Ljava/lang/String;"
CONSENT = (320, 355)  # the consent popup's "Consent", design coordinates


def check(failures, what, seen, expected):
    if seen != expected:
        failures.append("%s: %r, not %r" % (what, seen, expected))


def picture_change(browser, work, gesture):
    """How much the stage's picture (grey levels, 0-255) changes with a gesture."""
    shots = []
    for when in ("before", "after"):
        if when == "after":
            gesture()
            browser.pump(1.0)
        shots.append(os.path.join(work, "picture-%s-%d.png" % (when, len(os.listdir(work)))))
        browser.screenshot(shots[-1])
    box = (30, 180, 610, 980)  # the picture's frame, in page pixels
    before, after = (Image.open(p).convert("L").crop(box) for p in shots)
    return ImageStat.Stat(ImageChops.difference(before, after)).mean[0]


def zoom(browser, failures, work):
    pinched = picture_change(browser, work, lambda: browser.pinch(320, 600, 100, 300))
    print("two fingers spread: the picture changes by %.1f" % pinched)
    if pinched < 10:
        failures.append("two fingers spreading did not zoom the picture (change %.1f)" % pinched)
    # Back to its own size, then the wheel: a notch is a pinch about the pointer.
    browser.pinch(320, 600, 300, 100)
    browser.pump(1.0)
    px, py = browser.page_point(320, 600)

    def wheel():
        for _ in range(6):
            browser.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": px, "y": py, "deltaX": 0,
                                                      "deltaY": -100})
            browser.pump(0.03)
    wheeled = picture_change(browser, work, wheel)
    print("the wheel turned: the picture changes by %.1f" % wheeled)
    if wheeled < 10:
        failures.append("the wheel did not zoom the picture (change %.1f)" % wheeled)


def back_key(browser, failures, work):
    screens = lambda: browser.evaluate("enazo.host.screens")  # noqa: E731
    browser.tap(*START)
    browser.wait_for("enazo.host.screens.length === 2", what="the stage screen")
    browser.pump(2)
    browser.evaluate("history.back()")  # closes the question panel: the stage stays
    browser.pump(1)
    check(failures, "screens after the browser's back on the question panel", screens()[1:], ["ステージ0_1"])
    zoom(browser, failures, work)
    browser.evaluate("history.back()")
    try:
        browser.wait_for("enazo.host.screens.length === 3", what="the stage list after the browser's back")
    except BrowserError as error:
        failures.append(str(error))
    browser.pump(1)
    browser.key("Escape", "Escape", 27)
    try:
        browser.wait_for("enazo.host.screens.length === 4", what="the top screen after Escape")
    except BrowserError as error:
        failures.append(str(error))
    check(failures, "screens after back, back and Escape", screens(), [TOP_SCREEN, "ステージ0_1", "ステージ選択", TOP_SCREEN])


def host_methods(browser, failures):
    call = lambda name, signature, *args: browser.evaluate(  # noqa: E731
        "(() => { const a = enazo.host.call(%r, %r, %r); return a === undefined ? 'not found' : a; })()"
        % (name, signature, list(args)))
    check(failures, "getLanguageCode with lang=jp", call("getLanguageCode", STRING), "jp")
    check(failures, "isReadyVideo", call("isReadyVideo", "()Z"), True)
    check(failures, "a method the table lacks", call("openURI", "(Ljava/lang/String;)V", "x"), "not found")
    check(failures, "openURL with another signature", call("openURL", "(I)V", 1), "not found")
    browser.evaluate("window.opened = []; window.open = (url, target) => { opened.push([url, target]); return {}; }")
    for url in ("https://example.com/a", "mailto:team@example.com", "javascript:alert(1)", "file:///etc/passwd"):
        check(failures, "openURL(%s)" % url, call("openURL", "(Ljava/lang/String;)V", url), None)
    check(failures, "the tabs opened", browser.evaluate("opened"),
          [["https://example.com/a", "_blank"], ["mailto:team@example.com", "_blank"]])
    check(failures, "a callback the table lacks",
          browser.evaluate("enazo.module.ccall('enazo_native_callback', 'number', ['string'], ['nope'])"), -1)


def video_and_sharing(browser, failures):
    """The reward video stand-in answers through the callbacks: closed early it failed; the
    clipboard and sharing (without the Web Share API, through the clipboard) keep the text."""
    browser.evaluate("""window.videoAnswers = [];
        for (const name of ['adstirSuccess', 'adstirFailed']) {
          const real = enazo.host.callbacks[name];
          enazo.host.callbacks[name] = () => { videoAnswers.push(name); return real(); };
        }""")
    browser.evaluate("enazo.host.call('showVideoReward', '()V', [])")
    check(failures, "the video stand-in's title",
          browser.evaluate("document.querySelector('.stand-in.video .title').textContent"),
          "Reward video (web stand-in)")
    browser.evaluate("document.querySelector('.stand-in.video .close').click()")
    browser.wait_for("videoAnswers.length === 1", what="the video's answer")
    check(failures, "the video closed early", browser.evaluate("videoAnswers"), ["adstirFailed"])
    check(failures, "video stand-ins left", browser.evaluate("document.querySelectorAll('.stand-in.video').length"), 0)
    browser.evaluate("enazo.host.call('copyToClipBoard', '(Ljava/lang/String;)V', ['ENAZO-1234'])")
    check(failures, "the clipboard", browser.evaluate("enazo.host.clipboard"), "ENAZO-1234")
    browser.evaluate("navigator.share = undefined; enazo.host.call('shareTwitter', "
                     "'(Ljava/lang/String;Ljava/lang/String;)V', ['I solved it!', '/enazo/shot.png'])")
    check(failures, "the clipboard after sharing", browser.evaluate("enazo.host.clipboard"), "I solved it!")


def dialog(browser, failures):
    # The callbacks the dialog makes, recorded on their way to the game.
    browser.evaluate("""window.answers = [];
        for (const name of ['confirmPositive', 'confirmNegative']) {
          const real = enazo.host.callbacks[name];
          enazo.host.callbacks[name] = () => { answers.push(name); return real(); };
        }""")
    ask = "enazo.host.call('confirmMessage', '(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V'," \
          " ['Start again?', 'Yes', 'No'])"
    browser.evaluate(ask)
    check(failures, "the dialog's text and buttons",
          browser.evaluate("[...document.querySelectorAll('.dialog p, .dialog button')].map(e => e.textContent)"),
          ["Start again?", "No", "Yes"])
    browser.evaluate("document.querySelector('.dialog .positive').click()")
    browser.evaluate(ask)
    browser.key("Escape", "Escape", 27)
    browser.wait_for("answers.length === 2", what="the dialog's two answers")
    check(failures, "the answers", browser.evaluate("answers"), ["confirmPositive", "confirmNegative"])
    check(failures, "dialogs left open", browser.evaluate("document.querySelectorAll('.dialog').length"), 0)
    check(failures, "screens after Escape answered the dialog", browser.evaluate("enazo.host.screens"), [TOP_SCREEN])


def consent_region(failures, port):
    with Browser(640, 1136) as browser:  # a new player's
        consent_with(browser, failures, port)


def consent_with(browser, failures, port):
    browser.open("http://127.0.0.1:%d/play/?lang=en&region=eea" % port)
    browser.wait_for("window.enazo && enazo.host", what="the page")
    browser.pump(4)
    check(failures, "screens while the consent popup waits", browser.evaluate("enazo.host.screens"), [])
    browser.tap(*CONSENT)
    try:
        browser.wait_for("enazo.host.screens.length > 0", what="a screen after Consent")
    except BrowserError as error:
        failures.append(str(error))
    check(failures, "the screen after Consent", browser.evaluate("enazo.host.screens"), ["ステージ0_1"])


def main():
    if not os.path.exists(os.path.join(SITE, "enazo.wasm")):
        print("SKIPPED: build-web/ is not built (make web)")
        return 77
    failures = []
    port = free_port()
    try:
        with content_server(os.path.join(ROOT, "content"), port):
            with Browser(640, 1136) as browser:
                browser.open("http://127.0.0.1:%d/play/?lang=jp" % port)
                browser.wait_for("window.enazo && enazo.host.screens.includes('%s')" % TOP_SCREEN, timeout=30,
                                 what="the top screen")
                browser.pump(2)
                host_methods(browser, failures)
                dialog(browser, failures)
                video_and_sharing(browser, failures)
                with tempfile.TemporaryDirectory() as work:
                    back_key(browser, failures, work)
                browser.open("http://127.0.0.1:%d/play/" % port)
                browser.wait_for("window.enazo && enazo.host", what="the page")
                check(failures, "getLanguageCode from an English browser",
                      browser.evaluate("enazo.host.getLanguageCode()"), "en")
            consent_region(failures, port)
    except BrowserError as error:
        failures.append(str(error))
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
