#!/usr/bin/env python3
"""The content server with --watch, as a puzzle writer uses it: the document is linted when the
server starts and again at each save, the findings appear in the server's output, and the next
request gets the saved document.

usage: watch_test.py SERVER_BINARY (enazo-lint must be beside it)
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import time
import urllib.request

SERVER = sys.argv[1]
GOOD = b'{"data": [{"stageId": 1, "group": 1, "illust": "s01_living.png"}]}\n'
BROKEN = b'{"data": [\n  {"stageId": 1, "group": 1},\n]}\n'


_pending = b""


def wait_for(proc, pattern, seconds=20):
    """Reads the server's output until a line matches; returns the lines read."""
    global _pending
    deadline = time.monotonic() + seconds
    lines = []
    while time.monotonic() < deadline:
        while b"\n" in _pending:
            line, _pending = _pending.split(b"\n", 1)
            lines.append(line.decode() + "\n")
            if re.search(pattern, lines[-1]):
                return lines
        ready, _, _ = select.select([proc.stdout], [], [], 0.2)
        if ready:
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                break
            _pending += chunk
    sys.exit("no line matching %r in:\n%s" % (pattern, "".join(lines)))


def main():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "enazo"))
        document = os.path.join(root, "enazo", "riddles.json")
        with open(document, "wb") as f:
            f.write(GOOD)
        proc = subprocess.Popen([SERVER, "--root", root, "--http", "--port", "0", "--watch"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            port = int(re.search(r":(\d+)/$", wait_for(proc, r"^serving ")[-1].strip()).group(1))
            wait_for(proc, r"riddles\.json: 1 stages, 0 sections .*; 0 errors")
            wait_for(proc, r"^watch: linting each save")

            with open(document, "wb") as f:
                f.write(BROKEN)
            lines = wait_for(proc, r"1 errors")
            expected = document + ":2:29: error: remove the comma after }: nothing follows it in this list"
            if expected + "\n" not in lines:
                sys.exit("the save's finding is missing; got:\n" + "".join(lines))
            served = urllib.request.urlopen("http://127.0.0.1:%d/enazo/riddles.json" % port, timeout=5).read()
            if served != BROKEN:
                sys.exit("the server did not serve the saved document: %r" % served)
        finally:
            proc.terminate()
            proc.wait(timeout=10)
    print("ok")


main()
