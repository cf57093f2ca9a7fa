"""Drives Debian's headless Chromium over the DevTools protocol on the pipe it opens with
--remote-debugging-pipe (fd 3 commands in, fd 4 answers and events out; no socket, no client
library): one page, its console, taps at the game's design coordinates, clicks, drags and typing
on page elements, keys, screenshots, and what the page's script evaluates to. Also starts the
content server with its studio. Depends on local_server.py beside it. Used by the web edition's
tests (tests/web/), the studio's test (tools/studio/) and their benchmarks (bench/web/,
bench/studio/).
"""
import base64
import contextlib
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import threading
import time

from local_server import free_port, wait_listening  # noqa: F401 (free_port is offered from here too)

# Debian's, unless the environment names another.
CHROMIUM = os.environ.get("CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"
DESIGN_WIDTH, DESIGN_HEIGHT = 640, 1136


class BrowserError(RuntimeError):
    pass


@contextlib.contextmanager
def running(command, port):
    """A server (command) for the block, once it listens on 127.0.0.1:port; ended after it."""
    server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        if not wait_listening(server, port):
            if server.poll() is not None:
                raise BrowserError("%s did not start: %s" % (command[0], server.stderr.read()))
            raise BrowserError("%s did not listen on port %d" % (command[0], port))
        yield server
    finally:
        server.terminate()
        server.wait()


def start_studio_server(program, content, resources, port=0):
    """enazo-content-server --studio over HTTP on content and resources; returns it and its address."""
    server = subprocess.Popen([program, "--studio", "--http", "--port", str(port), "--root", content,
                               "--resources", resources], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in server.stdout:
        found = re.search(r"at (http://127\.0\.0\.1:\d+)/", line)
        if found:
            # Its log is read on, so a long run never fills the pipe and stops the server.
            threading.Thread(target=server.stdout.read, daemon=True).start()
            return server, found.group(1)
    raise BrowserError("the content server did not start")


def verdict(failures):
    """Prints the failures; the exit code."""
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


class Browser:
    """A fresh headless Chromium (its own profile folder, removed at close, unless a profile is
    given to start again on) with one page of width x height CSS pixels at scale device pixels
    each. flags are added to Chromium's: the default lets WebGL fall back to software, which the
    game draws with."""

    def __init__(self, width=450, height=800, scale=1, profile=None, flags=("--enable-unsafe-swiftshader",)):
        self.profile = profile or tempfile.mkdtemp(prefix="enazo-chromium-")
        self.own_profile = profile is None
        self.width, self.height = width, height
        self.console = []
        self.events = []
        self.next_id = 0
        self.buffer = b""
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                 "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height)] + list(flags)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root

        # Chromium reads the protocol from fd 3 and writes to fd 4. Each end goes through a high
        # number first, so that neither is overwritten by the other's move.
        def pipes():
            os.dup2(to_chrome_r, 100)
            os.dup2(from_chrome_w, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)

        self.process = subprocess.Popen([CHROMIUM] + flags + ["about:blank"], pass_fds=(3, 4), preexec_fn=pipes,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.call(domain + ".enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})

    # --- the protocol ------------------------------------------------------------------------
    def _read_message(self, timeout):
        deadline = time.time() + timeout
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise BrowserError("Chromium did not answer within %.0f s" % timeout)
            ready, _, _ = select.select([self.from_chrome], [], [], 0.2)
            if ready:
                chunk = os.read(self.from_chrome, 1 << 20)
                if not chunk:
                    raise BrowserError("Chromium went away")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note(self, message):
        method = message.get("method", "")
        if method == "Runtime.consoleAPICalled":
            params = message["params"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
        elif method == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.console.append(("exception", details.get("exception", {}).get("description", details.get("text"))))
        elif method:
            self.events.append(message)

    def send(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read_message(timeout)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self._note(answer)

    def call(self, method, params=None, timeout=60):
        return self.send(method, params, self.session, timeout)

    def pump(self, seconds):
        """Reads the page's events for that long."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                self._note(self._read_message(max(0.05, deadline - time.time())))
            except BrowserError as error:
                if "did not answer" not in str(error):
                    raise

    # --- the page ------------------------------------------------------------------------------
    def open(self, url):
        self.events.clear()
        self.call("Page.navigate", {"url": url})

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                 "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20, what=None):
        """Waits until the expression is truthy; returns its value and the seconds it took. Until
        then it may throw: the page between two documents (a reload) has nothing to evaluate in,
        and an element it reads may not be built yet."""
        started = time.time()
        last_error = ""
        while time.time() - started < timeout:
            try:
                value = self.evaluate(expression)
            except BrowserError as error:
                value, last_error = None, " (last: %s)" % error
            if value:
                return value, time.time() - started
            self.pump(0.05)
        raise BrowserError("%s did not happen within %d s%s" % (what or expression, timeout, last_error))

    def page_point(self, x, y):
        """Where a design point (y up) is in the page, the game's letterbox applied."""
        scale = min(self.width / DESIGN_WIDTH, self.height / DESIGN_HEIGHT)
        left = (self.width - DESIGN_WIDTH * scale) / 2
        top = (self.height - DESIGN_HEIGHT * scale) / 2
        return left + x * scale, top + (DESIGN_HEIGHT - y) * scale

    def mouse(self, kind, x, y, buttons=1):
        """One mouse event with the left button at a page point."""
        self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                               "buttons": buttons, "clickCount": 1})

    def tap(self, x, y):
        """A mouse click at a design point."""
        px, py = self.page_point(x, y)
        # As a hand does it: the pointer comes, the button goes down for a frame or more and up.
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": px, "y": py})
        self.pump(0.05)
        for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
            self.mouse(kind, px, py, buttons)
            self.pump(0.1)

    def centre(self, selector):
        """The page point at the middle of the element the CSS selector finds."""
        return tuple(self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                                   " return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                                   % json.dumps(selector)))

    def click(self, selector):
        """A click at the middle of the element, once that point really is on it: a page still
        laying itself out (a banner coming in above) would otherwise take the click elsewhere."""
        self.wait_for("(() => { const e = document.querySelector(%s); if (!e) return false;"
                      " const r = e.getBoundingClientRect();"
                      " return e.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)); })()"
                      % json.dumps(selector), what="%s under the pointer" % selector)
        x, y = self.centre(selector)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y, buttons=0)

    def drag(self, selector, dx, dy, steps=10):
        """The element pressed at its middle, moved by (dx, dy) page pixels in steps, released."""
        x, y = self.centre(selector)
        self.mouse("mousePressed", x, y)
        for i in range(1, steps + 1):
            self.mouse("mouseMoved", x + dx * i / steps, y + dy * i / steps)
        self.mouse("mouseReleased", x + dx, y + dy, buttons=0)

    def replace_text(self, selector, text):
        """The field's text selected and typed over, as the keyboard would."""
        self.evaluate("(() => { const e = document.querySelector(%s); e.focus(); e.select(); })()" % json.dumps(selector))
        self.call("Input.insertText", {"text": text})

    def touch_tap(self, x, y):
        """A finger's tap at a design point."""
        px, py = self.page_point(x, y)
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": px, "y": py}]})
        self.pump(0.05)
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.pump(0.05)

    def pinch(self, x, y, spread_from, spread_to, steps=8):
        """Two fingers about a design point moving from spread_from to spread_to apart (design
        units), a frame or so per step."""
        def points(spread):
            return [dict(zip(("x", "y"), self.page_point(x + dx, y)), id=i)
                    for i, dx in enumerate((-spread / 2, spread / 2))]
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": points(spread_from)})
        for step in range(1, steps + 1):
            self.pump(0.03)
            spread = spread_from + (spread_to - spread_from) * step / steps
            self.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": points(spread)})
        self.pump(0.05)
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.pump(0.05)

    def key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": key_code})

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_chrome)
        os.close(self.from_chrome)
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
