"""Drives Debian's headless Chromium over the DevTools protocol on a pipe (no client library):
one page, its console, taps at the game's design coordinates, screenshots, and what the page's
script evaluates to. Used by the browser tests and the benchmark of the web edition.
"""
import base64
import contextlib
import json
import os
import select
import shutil
import socket
import subprocess
import tempfile
import time

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DESIGN_WIDTH, DESIGN_HEIGHT = 640, 1136


class BrowserError(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def running(command, port):
    """A server (command) for the block, once it listens on 127.0.0.1:port; ended after it."""
    server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                if server.poll() is not None:
                    raise BrowserError("%s did not start: %s" % (command[0], server.stderr.read()))
                time.sleep(0.05)
        else:
            raise BrowserError("%s did not listen on port %d" % (command[0], port))
        yield server
    finally:
        server.terminate()
        server.wait()


def verdict(failures):
    """Prints the failures; the exit code."""
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


class Browser:
    """A fresh headless Chromium (its own profile folder, removed at close) with one page."""

    def __init__(self, width=450, height=800, scale=1, profile=None):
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
                 "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
                 "--enable-unsafe-swiftshader", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")  # Chromium's sandbox refuses to run as root

        # Chromium reads the protocol from fd 3 and writes to fd 4. Each end goes through a high
        # number first, so that neither is overwritten by the other's move.
        def pipes():
            os.dup2(to_chrome_r, 100)
            os.dup2(from_chrome_w, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)

        self.process = subprocess.Popen([CHROMIUM] + flags, pass_fds=(3, 4), preexec_fn=pipes,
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
        """Waits until the expression is truthy; returns its value and the seconds it took."""
        started = time.time()
        while time.time() - started < timeout:
            try:
                value = self.evaluate(expression)
            except BrowserError as error:
                # The page between two documents (a reload) has nothing to evaluate in yet.
                if "navigated" not in str(error) and "context" not in str(error):
                    raise
                value = None
            if value:
                return value, time.time() - started
            self.pump(0.05)
        raise BrowserError("%s did not happen within %d s" % (what or expression, timeout))

    def page_point(self, x, y):
        """Where a design point (y up) is in the page, the game's letterbox applied."""
        scale = min(self.width / DESIGN_WIDTH, self.height / DESIGN_HEIGHT)
        left = (self.width - DESIGN_WIDTH * scale) / 2
        top = (self.height - DESIGN_HEIGHT * scale) / 2
        return left + x * scale, top + (DESIGN_HEIGHT - y) * scale

    def tap(self, x, y):
        """A mouse click at a design point."""
        px, py = self.page_point(x, y)
        # As a hand does it: the pointer comes, the button goes down for a frame or more and up.
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": px, "y": py})
        self.pump(0.05)
        for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": px, "y": py, "button": "left",
                                                   "buttons": buttons, "clickCount": 1})
            self.pump(0.1)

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
