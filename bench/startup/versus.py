#!/usr/bin/env python3
"""Two builds of the game against each other, interleaved: start-up figures before and after a change.

Each figure is a whole process timed from outside, the two games run in turn, A B then B A, so a
drifting machine weighs on both; medians with their min..max spread, and the ratio B/A pair by
pair. Both play the sample content from one content server over HTTPS (this tree's build/ one,
or --server BUILD's), each on a writable directory of its own seeded by a warm-up run.

  window, launch -> first frame     --frames 1 in a window, until "first frame presented" on stderr
  headless, launch -> first frame   --headless --frames 1, the same
  window, launch -> top screen      until the top screen is built (its "screen" analytics line)
  stalled host, launch -> top       the configuration and consent hosts a server that takes the
                                    connection and never answers (a stalled TLS handshake): how
                                    long the splash holds (with --stalled-runs N, default 3)

Usage: python3 bench/startup/versus.py BUILD_A BUILD_B [--runs N] [--display :N] [--stalled-runs N]
                                      [--server BUILD]
"""
import argparse
import os
import socket
import statistics
import sys
import tempfile
import threading
import shutil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import ROOT, run, run_to_top, spread, start_server, start_xvfb  # noqa: E402


def stalled_server():
    """A TCP server on 127.0.0.1 that accepts every connection and never says a word."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    held = []

    def accept():
        while True:
            try:
                held.append(listener.accept()[0])
            except OSError:
                return
    threading.Thread(target=accept, daemon=True).start()
    return listener, "https://127.0.0.1:%d" % listener.getsockname()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs=2, help="build folders A and B, each with bin/enazo")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--stalled-runs", type=int, default=3)
    parser.add_argument("--display")
    parser.add_argument("--server", default=os.path.join(ROOT, "build"), help="build folder of the content server")
    args = parser.parse_args()
    games = [os.path.join(b, "bin/enazo") for b in args.builds]
    for game in games:
        if not os.access(game, os.X_OK):
            sys.exit("missing %s" % game)

    xvfb = None
    display = args.display
    if not display:
        xvfb, display = start_xvfb()
    server, address = start_server(args.server)
    stall, stalled_address = stalled_server()
    datas = [tempfile.mkdtemp(prefix="enazo-versus-") for _ in games]
    # "first frame presented" is a detail line of the log.
    envs = [dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=d, ENAZO_LOG="detail")
            for d in datas]
    ca = ["--ca-file", os.path.join(ROOT, "tools/content_server/dev-tls/ca.pem")]
    flags = ["--config-host", address, "--consent-host", address, "--lang", "jp"] + ca
    stalled_flags = ["--config-host", stalled_address, "--consent-host", stalled_address, "--lang", "jp"] + ca

    def to_top(which, extra):
        return run_to_top([games[which]] + extra, envs[which], os.path.join(datas[which], "enazo", "analytics.log"))

    figures = {name: ([], []) for name in ("window", "headless", "top", "stalled")}
    try:
        for which in (0, 1):
            run([games[which], "--frames", "120"] + flags, envs[which])  # seeds the store and data.json
        for i in range(args.runs + 1):
            order = (0, 1) if i % 2 == 0 else (1, 0)
            got = {}
            for which in order:
                got[("window", which)] = run([games[which], "--frames", "1"] + flags, envs[which])[3]
            for which in order:
                got[("headless", which)] = run([games[which], "--headless", "--frames", "1"] + flags,
                                               envs[which])[3]
            for which in order:
                got[("top", which)] = to_top(which, flags)
            if i == 0:
                continue  # warm-up round
            for (name, which), seconds in got.items():
                figures[name][which].append(seconds)
        for i in range(args.stalled_runs):
            for which in ((0, 1) if i % 2 == 0 else (1, 0)):
                figures["stalled"][which].append(to_top(which, stalled_flags))
    finally:
        server.terminate()
        server.wait()
        stall.close()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        for d in datas:
            shutil.rmtree(d, ignore_errors=True)

    print("A = %s, B = %s; %d interleaved runs each (display %s)" % (args.builds[0], args.builds[1],
                                                                     args.runs, display))
    for name, title in (("window", "window, launch -> first frame presented"),
                        ("headless", "headless, launch -> first frame presented"),
                        ("top", "window, launch -> top screen built"),
                        ("stalled", "stalled host, launch -> top screen built")):
        a, b = figures[name]
        if not a:
            continue
        unit, scale = (" s", 1) if name == "stalled" else (" ms", 1000)
        print("  %s: A %s, B %s" % (title, spread(a, unit, scale, 2 if name == "stalled" else 1),
                                   spread(b, unit, scale, 2 if name == "stalled" else 1)))
        print("      B/A %s; median B - A %+.1f ms" % (spread([y / x for x, y in zip(a, b)], "x", digits=3),
                                                      (statistics.median(b) - statistics.median(a)) * 1000))


if __name__ == "__main__":
    main()
