#!/usr/bin/env python3
"""Serves content/ with Debian's nginx over TLS (the tests' certificate for 127.0.0.1, trusted
through the game's --ca-file) and plays two launches of the game against it, headless: the
first downloads the document and reaches the top screen; the second asks with the saved
document's validators, nginx answers 304 and the saved file, settings and top screen stay.
What the studio deploys is thus played on a stock web server, not only on ours. nginx offers
HTTP/2, so each launch's requests (the document and the consent texts, sent together) share one
connection and one TLS handshake.
Exits 77 (skipped) with a message when nginx is not installed.

usage: nginx_launch_test.py BUILD_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import nginx  # noqa: E402

TLS = os.path.join(ROOT, "tests", "fixtures", "tls")
DOCUMENT = "/enazo/enazo_riddles.json"
TOP_SCREEN = "トップ"

if not nginx.NGINX:
    print(nginx.SKIP_MESSAGE)
    sys.exit(77)


def launch(work, port, shot):
    address = "https://127.0.0.1:%d" % port
    script = os.path.join(work, "launch.script")
    with open(script, "w") as f:
        f.write("wait 3\nscreenshot %s\n" % shot)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), SDL_AUDIODRIVER="dummy")
    return subprocess.run([os.path.join(BUILD, "bin", "enazo"), "--headless", "--lang", "jp", "--script", script,
                           "--config-host", address, "--consent-host", address,
                           "--ca-file", os.path.join(TLS, "ca.crt")],
                          env=env, capture_output=True, text=True, timeout=120)


# Each access log line: the connection's number, the request, the status.
LOG_FORMAT = '$connection "$request" $status'


def requests(work):
    """(connection, request, status) of every request nginx has answered."""
    with open(os.path.join(work, "access.log")) as f:
        return [(line.split('"')[0].strip(), line.split('"')[1], line.split('"')[2].split()[0])
                for line in f if line.strip()]


def document_statuses(work):
    return [status for _, request, status in requests(work) if request.startswith("GET %s " % DOCUMENT)]


def screens(work):
    path = os.path.join(work, "data", "enazo", "analytics.log")
    with open(path, encoding="utf-8") as f:
        return [json.loads(line)["name"] for line in f if line.strip()]


def play(work, port):
    with open(os.path.join(ROOT, "content") + DOCUMENT, "rb") as f:
        deployed = f.read()
    saved_path = os.path.join(work, "data", "enazo", "data.json")
    for n, expected in [(1, "200"), (2, "304")]:
        before = len(requests(work))
        run = launch(work, port, os.path.join(work, "launch%d.png" % n))
        statuses = document_statuses(work)
        print("launch %d: exit %d, document answered %s" % (n, run.returncode, " then ".join(statuses)))
        made = requests(work)[before:]
        if len(made) < 2 or len({connection for connection, _, _ in made}) != 1:
            failures.append("launch %d: its requests did not share one connection: %s" % (n, made))
        if run.returncode != 0:
            failures.append("launch %d failed:\n%s" % (n, run.stderr))
            continue
        if statuses[-1:] != [expected]:
            failures.append("launch %d: the document was answered %s, not %s" % (n, statuses, expected))
        if not os.path.exists(saved_path) or open(saved_path, "rb").read() != deployed:
            failures.append("launch %d: data.json is not the deployed document" % n)
        shown = screens(work)
        if shown.count(TOP_SCREEN) != n:
            failures.append("launch %d: the top screen was not reached (screens: %s)\n%s" % (n, shown, run.stderr))


failures = []
work = tempfile.mkdtemp(prefix="enazo-nginx-")
port = nginx.free_port()
try:
    with nginx.running(work, [nginx.server(port, os.path.join(ROOT, "content"), tls=TLS, http2=True)], port,
                       log_format=LOG_FORMAT):
        play(work, port)
except nginx.NginxError as error:
    failures.append(str(error))
finally:
    shutil.rmtree(work, ignore_errors=True)

for failure in failures:
    print("FAIL: " + failure)
sys.exit(1 if failures else 0)
