#!/usr/bin/env python3
"""Starts enazo-content-server on a free port and checks what a puzzle author relies on:
files of the root are served over HTTPS with the development CA, nothing outside the root is,
an untrusted client refuses the certificate, --http serves plain HTTP, every request
leaves one log line, and the addresses a document names the server by become its own.

usage: content_server_test.py SERVER_BINARY DEV_CA_FILE
"""
import http.client
import os
import re
import ssl
import subprocess
import sys
import tempfile

SERVER, CA_FILE = sys.argv[1], sys.argv[2]
DOCUMENT = b'{"status_android":{"version":"1.0.0"},"data":[]}'
SECRET = b"outside the root"
HINTS = (b'{"data":[{"hint":"https://127.0.0.1:8443/hint/a.png"},{"hint":"https://127.0.0.1:84430/b.png"},'
         b'{"hint":"https://cdn.example.com/hint/c.png"}]}')
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def start(root, *extra):
    proc = subprocess.Popen([SERVER, "--root", root, "--port", "0", *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = proc.stdout.readline().decode()
    match = re.search(r":(\d+)/$", first.strip())
    if not match:
        proc.kill()
        sys.exit("server did not start: %r %r" % (first, proc.stderr.read()))
    return proc, int(match.group(1))


def stop(proc):
    proc.terminate()
    out, _ = proc.communicate(timeout=10)
    return out.decode()


def get(conn, path):
    # http.client sends the path as given: no dot-segment clean-up on the client side.
    conn.request("GET", path)
    response = conn.getresponse()
    return response.status, response.read(), response.getheader("Content-Type")


with tempfile.TemporaryDirectory() as tmp:
    root = os.path.join(tmp, "root")
    os.makedirs(os.path.join(root, "app"))
    with open(os.path.join(root, "app", "enazo.json"), "wb") as f:
        f.write(DOCUMENT)
    with open(os.path.join(tmp, "secret.txt"), "wb") as f:
        f.write(SECRET)

    proc, port = start(root)
    trusted = ssl.create_default_context(cafile=CA_FILE)
    conn = http.client.HTTPSConnection("127.0.0.1", port, context=trusted, timeout=10)
    status, body, kind = get(conn, "/app/enazo.json")
    check(status == 200 and body == DOCUMENT, "document served over HTTPS")
    check(kind == "application/json", "document served as JSON, got %r" % kind)
    check(get(conn, "/app/missing.json")[0] == 404, "missing file is 404")
    for path in ["/../secret.txt", "/app/../../secret.txt", "/%2e%2e/secret.txt",
                 "/app/%2E%2E/%2E%2E/secret.txt", "/..%2fsecret.txt"]:
        conn = http.client.HTTPSConnection("127.0.0.1", port, context=trusted, timeout=10)
        status, body, _ = get(conn, path)
        check(status != 200 and SECRET not in body, "%s refused (got %d)" % (path, status))

    untrusted = http.client.HTTPSConnection("127.0.0.1", port,
                                            context=ssl.create_default_context(), timeout=10)
    try:
        get(untrusted, "/app/enazo.json")
        check(False, "a client without the development CA refuses the certificate")
    except ssl.SSLError:
        pass
    log = stop(proc)
    check(re.search(r"^GET /app/enazo\.json 200 %d$" % len(DOCUMENT), log, re.M),
          "log line for the served document:\n" + log)
    check(re.search(r"^GET /app/missing\.json 404 \d+$", log, re.M), "log line for the 404")

    proc, port = start(root, "--http")
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    status, body, _ = get(conn, "/app/enazo.json")
    check(status == 200 and body == DOCUMENT, "document served over plain HTTP")
    stop(proc)

    with open(os.path.join(root, "app", "hints.json"), "wb") as f:
        f.write(HINTS)
    for extra, origin, scheme in [((), b"https://127.0.0.1:8443", "https"),
                                  (("--http", "--origin", "https://cdn.example.com/"), b"https://cdn.example.com",
                                   "http")]:
        proc, port = start(root, *extra)
        if scheme == "https":
            conn = http.client.HTTPSConnection("127.0.0.1", port, context=trusted, timeout=10)
        else:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        own = ("%s://127.0.0.1:%d" % (scheme, port)).encode()
        status, body, kind = get(conn, "/app/hints.json")
        check(status == 200 and body == HINTS.replace(origin + b"/", own + b"/"),
              "%s becomes %s in served documents, nothing else changes: %r" % (origin, own, body))
        check(kind == "application/json", "a rewritten document is still JSON, got %r" % kind)
        check(get(conn, "/app/enazo.json")[1] == DOCUMENT, "a document without the origin is served as it is")
        stop(proc)

    bad = subprocess.run([SERVER, "--root", os.path.join(tmp, "nowhere"), "--port", "0"],
                         capture_output=True)
    check(bad.returncode != 0 and b"not a folder" in bad.stderr, "missing root is refused")
    bad = subprocess.run([SERVER, "--port", "70000"], capture_output=True)
    check(bad.returncode == 2, "bad port is a usage error")

sys.exit(1 if failures else 0)
