#!/usr/bin/env python3
"""Serves content/ with Debian's nginx over TLS (the tests' certificate for 127.0.0.1, trusted
through the game's --ca-file) and plays two launches of the game against it, headless: the
first downloads the document and reaches the top screen; the second asks with the saved
document's validators, nginx answers 304 and the saved file, settings and top screen stay.
What the studio deploys is thus played on a stock web server, not only on ours.
Exits 77 (skipped) with a message when nginx is not installed.

usage: nginx_launch_test.py BUILD_DIR
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TLS = os.path.join(ROOT, "tests", "fixtures", "tls")
DOCUMENT = "/enazo/enazo_riddles.json"
TOP_SCREEN = "トップ"

nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
if not nginx:
    print("SKIPPED: nginx is not installed; scripts/install-deps.sh installs it")
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def config(work, port):
    user = "user root;" if os.getuid() == 0 else ""  # workers must be able to read content/
    temp = " ".join("%s_temp_path %s/%s;" % (k, work, k) for k in ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"])
    return """%s
worker_processes 1;
pid %s/nginx.pid;
error_log %s/error.log;
events { worker_connections 64; }
http {
  access_log %s/access.log;
  %s
  types { application/json json; image/png png; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:%d ssl;
    ssl_certificate %s/server.crt;
    ssl_certificate_key %s/server.key;
    root %s/content;
  }
}
""" % (user, work, work, work, temp, port, TLS, TLS, ROOT)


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


def document_statuses(work):
    statuses = []
    with open(os.path.join(work, "access.log")) as f:
        for line in f:
            if '"GET %s ' % DOCUMENT in line:
                statuses.append(line.split('"')[2].split()[0])
    return statuses


def screens(work):
    path = os.path.join(work, "data", "enazo", "analytics.log")
    with open(path, encoding="utf-8") as f:
        return [json.loads(line)["name"] for line in f if line.strip()]


failures = []
work = tempfile.mkdtemp(prefix="enazo-nginx-")
port = free_port()
with open(os.path.join(work, "nginx.conf"), "w") as f:
    f.write(config(work, port))
server = subprocess.Popen([nginx, "-p", work, "-e", os.path.join(work, "error.log"),
                           "-c", os.path.join(work, "nginx.conf"), "-g", "daemon off;"])
try:
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            break
        except OSError:
            if server.poll() is not None:
                break
            time.sleep(0.05)
    if server.poll() is not None:
        print(open(os.path.join(work, "error.log")).read())
        sys.exit("nginx did not start")

    with open(os.path.join(ROOT, "content") + DOCUMENT, "rb") as f:
        deployed = f.read()
    saved_path = os.path.join(work, "data", "enazo", "data.json")
    for n, expected in [(1, "200"), (2, "304")]:
        run = launch(work, port, os.path.join(work, "launch%d.png" % n))
        statuses = document_statuses(work)
        print("launch %d: exit %d, document answered %s" % (n, run.returncode, " then ".join(statuses)))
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
finally:
    server.terminate()
    server.wait(timeout=10)
    shutil.rmtree(work, ignore_errors=True)

for failure in failures:
    print("FAIL: " + failure)
sys.exit(1 if failures else 0)
