#!/usr/bin/env python3
"""The resident memory libcurl and the libraries it brings cost the game, in two builds, interleaved.

Each build's game draws its window in software under Xvfb and plays the sample content from the
content server over HTTPS (as bench/startup/measure.py runs it); once its top screen is built
(its "screen" analytics line), /proc/PID/smaps is read and each mapped file's Rss summed. The
libraries counted are the libcurl the game loaded (its own build or the system's, as the maps
say) and every library that libcurl needs (ldd) which the game's program does not. The builds
run in turn, A B then B A; medians of the runs, and the libraries of the last run one by one.

Usage: python3 bench/network/curl_memory.py BUILD_A BUILD_B [--runs N] [--taskset CPUS]
"""
import argparse
import collections
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "startup"))
from measure import ROOT, run, start_server, start_xvfb  # noqa: E402


def libraries_of(path):
    """The real paths of the libraries ldd says path needs."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return {os.path.realpath(line.split("=>")[1].split()[0]) for line in out.splitlines()
            if "=>" in line and "/" in line.split("=>")[1]}


def rss_by_file(pid):
    """KiB resident per mapped file of process pid."""
    sizes = collections.Counter()
    current = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" in fields[3]:
                current = os.path.realpath(fields[5]) if len(fields) > 5 and fields[5].startswith("/") else None
            elif fields[0] == "Rss:" and current:
                sizes[current] += int(fields[1])
    return sizes


def at_top(cmd, env, analytics, limit=30.0):
    """Starts cmd, waits for its top screen, returns its Rss per file and its total Rss (KiB)."""
    if os.path.exists(analytics):
        os.unlink(analytics)
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        start = time.perf_counter()
        while time.perf_counter() - start < limit:
            if os.path.exists(analytics) and "トップ" in open(analytics, encoding="utf-8").read():
                break
            if proc.poll() is not None:
                raise RuntimeError("%s ended before its top screen" % cmd[0])
            time.sleep(0.005)
        else:
            raise RuntimeError("%s never reached its top screen" % cmd[0])
        time.sleep(0.2)  # the fade-in's first frames
        sizes = rss_by_file(proc.pid)
        with open("/proc/%d/status" % proc.pid) as f:
            total = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        return sizes, total
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs=2, help="build folders A and B, each with bin/enazo")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--taskset", help="run the games on these CPUs (taskset -c)")
    args = parser.parse_args()
    games = [os.path.join(b, "bin/enazo") for b in args.builds]
    pin = ["taskset", "-c", args.taskset] if args.taskset else []
    xvfb, display = start_xvfb()
    server, address = start_server(os.path.join(ROOT, "build"))
    datas = [tempfile.mkdtemp(prefix="enazo-curl-memory-") for _ in games]
    envs = [dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=d) for d in datas]
    flags = ["--config-host", address, "--consent-host", address, "--lang", "jp", "--renderer", "software",
             "--ca-file", os.path.join(ROOT, "tools/content_server/dev-tls/ca.pem")]
    figures = [[], []]
    last = [None, None]
    try:
        for which, game in enumerate(games):
            run(pin + [game, "--frames", "120"] + flags, envs[which])  # seeds the writable directory
        for i in range(args.runs):
            for which in ((0, 1) if i % 2 == 0 else (1, 0)):
                analytics = os.path.join(datas[which], "enazo", "analytics.log")
                sizes, total = at_top(pin + [games[which]] + flags, envs[which], analytics)
                curl = [path for path in sizes if os.path.basename(path).startswith("libcurl")]
                if len(curl) != 1:
                    raise RuntimeError("%s mapped %d libcurls: %s" % (games[which], len(curl), curl))
                counted = ({curl[0]} | libraries_of(curl[0])) - libraries_of(games[which])
                libraries = {path: sizes[path] for path in counted if sizes[path]}
                figures[which].append((sum(libraries.values()), total))
                last[which] = (curl[0], libraries)
    finally:
        server.kill()
        xvfb.kill()

    print("A = %s, B = %s; %d interleaved runs each, at the top screen (software window)" % (
        args.builds[0], args.builds[1], args.runs))
    for which, label in ((0, "A"), (1, "B")):
        curl_kib = [f[0] for f in figures[which]]
        total_kib = [f[1] for f in figures[which]]
        print("  %s: libcurl and its libraries %.2f MiB (%.2f .. %.2f), %d libraries; the whole process %.1f MiB" % (
            label, statistics.median(curl_kib) / 1024, min(curl_kib) / 1024, max(curl_kib) / 1024,
            len(last[which][1]), statistics.median(total_kib) / 1024))
        print("     libcurl: %s" % last[which][0])
        for path, kib in sorted(last[which][1].items(), key=lambda item: -item[1]):
            print("     %7.2f MiB  %s" % (kib / 1024, os.path.basename(path)))


if __name__ == "__main__":
    main()
