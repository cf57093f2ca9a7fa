#!/usr/bin/env python3
"""Ten picture downloads from one host through two builds' HTTP clients, interleaved.

Debian's nginx serves ten 300 KB pictures over TLS (the tests' certificate for 127.0.0.1), once
offering HTTP/2 and once HTTP/1.1 alone. Each build's bench_picture_downloads fetches all ten,
at once (a screen of pictures) and one after another (hints opened in turn); the builds run in
turn, A B then B A. Per figure: the time from the first request to the last answer, and the TLS
handshakes it cost, counted as nginx's distinct connection numbers in its access log.

Usage: python3 bench/network/pictures.py BUILD_A BUILD_B [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import nginx  # noqa: E402

TLS = os.path.join(ROOT, "tests", "fixtures", "tls")
PICTURES = 10


def measure(args, programs, ports, log, figures):
    """Each build's fetches in turn, A B then B A, the first round a warm-up: figures by
    (offered, mode, build) get (milliseconds, handshakes, protocols spoken)."""
    for i in range(args.runs + 1):
        for offered, port in ports.items():
            for mode in ("at-once", "one-by-one"):
                urls = ["https://127.0.0.1:%d/hint%d.png" % (port, n) for n in range(PICTURES)]
                for which in ((0, 1) if i % 2 == 0 else (1, 0)):
                    seen = os.path.getsize(log) if os.path.exists(log) else 0
                    out = subprocess.run([programs[which], os.path.join(TLS, "ca.crt"), mode] + urls,
                                         capture_output=True, text=True, timeout=60)
                    if out.returncode != 0:
                        raise RuntimeError("%s: %s%s" % (programs[which], out.stdout, out.stderr))
                    time.sleep(0.05)  # nginx writes its log line after the answer
                    with open(log) as f:
                        f.seek(seen)
                        lines = [line.split() for line in f if line.strip()]
                    if i == 0:
                        continue  # warm-up round
                    key = (offered, mode, which)
                    figures.setdefault(key, []).append(
                        (float(out.stdout.split()[0]), len({line[0] for line in lines}),
                         sorted({line[1] for line in lines})))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs=2)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    programs = [os.path.join(b, "bin", "bench_picture_downloads") for b in args.builds]
    for program in programs:
        if not os.access(program, os.X_OK):
            sys.exit("missing %s" % program)
    work = tempfile.mkdtemp(prefix="enazo-pictures-")
    os.mkdir(os.path.join(work, "pictures"))
    for i in range(PICTURES):
        with open(os.path.join(work, "pictures", "hint%d.png" % i), "wb") as f:
            f.write(os.urandom(300 * 1024))
    ports = {"HTTP/2": nginx.free_port(), "HTTP/1.1": nginx.free_port()}
    servers = [nginx.server(port, os.path.join(work, "pictures"), tls=TLS, http2=offered == "HTTP/2")
               for offered, port in ports.items()]
    log = os.path.join(work, "access.log")
    figures = {}
    try:
        with nginx.running(work, servers, ports["HTTP/1.1"], connections=256,
                           log_format="$connection $server_protocol $status $request_uri"):
            measure(args, programs, ports, log, figures)
    finally:
        shutil.rmtree(work, ignore_errors=True)


    print("A = %s, B = %s; %d pictures of 300 KB, %d interleaved runs each" % (
        args.builds[0], args.builds[1], PICTURES, args.runs))
    for offered in ports:
        for mode in ("at-once", "one-by-one"):
            for which, label in ((0, "A"), (1, "B")):
                runs = figures[(offered, mode, which)]
                times = [r[0] for r in runs]
                handshakes = [r[1] for r in runs]
                print("  server offers %-8s %-10s %s: median %.1f ms (%.1f .. %.1f), handshakes %s, spoken %s" % (
                    offered, mode, label, statistics.median(times), min(times), max(times),
                    "/".join(str(h) for h in sorted(set(handshakes))), "/".join(runs[0][2])))


if __name__ == "__main__":
    main()
