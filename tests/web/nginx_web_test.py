#!/usr/bin/env python3
"""The browser edition on a stock web server: Debian's nginx serves content/ with the README's
`location /play/` block (read from the README itself, only the folder put in), and headless
Chromium opens the page: it is cross-origin isolated (the game's threads need it), reaches the
top screen, and the module and the packed resources came compressed.
Exits 77 (skipped) when nginx is not installed or build-web/ is not built.

usage: nginx_web_test.py BUILD_DIR
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from browser import Browser, BrowserError, free_port, verdict  # noqa: E402
import nginx  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE = os.path.join(ROOT, "build-web")
TOP_SCREEN = "トップ"


def readme_block():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        found = re.search(r"```nginx\n(location /play/ \{.*?\n\})\n```", f.read(), re.S)
    if not found:
        raise SystemExit("FAIL: the README has no nginx block for /play/")
    return found.group(1).replace("/srv/enazo/build-web/", SITE + "/")


def main():
    if not nginx.NGINX:
        print(nginx.SKIP_MESSAGE)
        return 77
    if not os.path.exists(os.path.join(SITE, "enazo.wasm")):
        print("SKIPPED: build-web/ is not built (make web)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        port = free_port()
        try:
            with nginx.running(work, [nginx.server(port, os.path.join(ROOT, "content"), more=readme_block())], port), \
                    Browser() as browser:
                browser.open("http://127.0.0.1:%d/play/?lang=en" % port)
                browser.wait_for("window.enazo && enazo.host.screens.includes('%s')" % TOP_SCREEN, timeout=30,
                                 what="the top screen")
                if browser.evaluate("crossOriginIsolated") is not True:
                    failures.append("the page is not cross-origin isolated: the headers did not come")
                urls = {e["params"]["requestId"]: e["params"]["response"]["url"]
                        for e in browser.events if e.get("method") == "Network.responseReceived"}
                for e in browser.events:
                    if e.get("method") != "Network.loadingFinished":
                        continue
                    name = urls.get(e["params"]["requestId"], "").split("?")[0].rsplit("/", 1)[-1]
                    if name in ("enazo.wasm", "enazo.data"):
                        sent, size = e["params"]["encodedDataLength"], os.path.getsize(os.path.join(SITE, name))
                        print("%s: %d bytes on the wire for %d" % (name, sent, size))
                        if sent >= size:
                            failures.append("%s came uncompressed (%d bytes for %d)" % (name, sent, size))
        except (BrowserError, nginx.NginxError) as error:
            failures.append(str(error))
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
