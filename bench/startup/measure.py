#!/usr/bin/env python3
"""Start-up, idle and memory figures of the game against a bare SDL2 program.

Every figure is a whole process timed from outside: the game (build/bin/enazo) against the
floor (build/bin/bench_startup_floor, which opens a window, or with --headless an off-screen
surface, and draws one frame). The two run in turn, A B then B A, so a drifting machine
weighs on both; each figure is given as its median and its min..max spread, ratios pair by
pair. The game plays the sample content from the content server over HTTPS with the server's
development CA (as `make run` does), on one writable directory seeded by a warm-up run.

  window, launch -> first frame     enazo --frames 1 (window) vs the floor's window: until each
                                    says "first frame presented" on stderr (its first frame's
                                    present has returned), and the whole one-frame run to its exit
  headless, launch -> first frame   enazo --headless --frames 1 vs the floor --headless, the same two
  window, launch -> top screen      until the top screen is built (its "screen" analytics
                                    line is written; its 0.5 s fade-in starts there)
  idle CPU per frame, window        (CPU of 600 frames - CPU of 120 frames) / 480, on the
                                    untouched top screen
  peak memory                       the largest resident size, window and headless 600 frames

The window figures are also given against the floor with --textured, which draws one
translucent full-screen picture in its frame: what any program that draws a picture pays on
top of a bare window (with Mesa's software GL: the shader compiled at the first textured draw,
the picture's copy in the driver).

The game draws its window as `--renderer auto` says: under Xvfb, where OpenGL is Mesa's llvmpipe,
in software. `--renderer gpu` measures it drawn through OpenGL instead, as the floor is.

Usage: python3 bench/startup/measure.py [--runs N] [--display :N] [--build DIR] [--renderer KIND]
Without --display it starts its own Xvfb.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


FIRST_FRAME = b"first frame presented"


def run(cmd, env, until=None, limit=30.0):
    """Runs cmd; returns (wall seconds, peak resident KiB, CPU seconds, seconds to the first
    frame presented or None) of that one process. With until, the wall time is taken when
    until() first holds, and the process is then ended."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL if until else subprocess.PIPE)
    wall = None
    first = None
    if not until:
        for line in proc.stderr:
            if first is None and FIRST_FRAME in line:
                first = time.perf_counter() - start
        proc.stderr.close()
    if until:
        while time.perf_counter() - start < limit:
            if until():
                wall = time.perf_counter() - start
                break
            if os.waitpid(proc.pid, os.WNOHANG) != (0, 0):
                raise RuntimeError("%s: ended before the awaited state" % " ".join(cmd))
            time.sleep(0.0005)
        if wall is None:
            proc.kill()
        else:
            proc.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0  # reaped here, not by Popen
    if wall is None:
        if until:
            raise RuntimeError("%s: never reached the awaited state" % " ".join(cmd))
        wall = time.perf_counter() - start
        if status != 0:
            raise RuntimeError("%s: exit status %d" % (" ".join(cmd), status))
    return wall, usage.ru_maxrss, usage.ru_utime + usage.ru_stime, first


def spread(values, unit="", scale=1.0, digits=1):
    v = [x * scale for x in values]
    fmt = "%%.%df" % digits
    return ("median " + fmt + "%s (" + fmt + " .. " + fmt + ")") % (statistics.median(v), unit, min(v), max(v))


def start_xvfb():
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return proc, ":" + number.decode().strip()


def start_server(build):
    out = tempfile.NamedTemporaryFile("w+", delete=False)
    proc = subprocess.Popen([os.path.join(build, "bin/enazo-content-server"), "--port", "0"], cwd=ROOT,
                            stdout=out, stderr=subprocess.STDOUT)
    for _ in range(100):
        with open(out.name) as f:
            m = re.search(r"serving .* at (https://127\.0\.0\.1:\d+)/", f.read())
        if m:
            os.unlink(out.name)
            return proc, m.group(1)
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("the content server did not start")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--display")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--renderer", default="auto", choices=("auto", "gpu", "software"),
                        help="how the game draws its window")
    args = parser.parse_args()
    game = os.path.join(args.build, "bin/enazo")
    floor = os.path.join(args.build, "bin/bench_startup_floor")
    for program in (game, floor, os.path.join(args.build, "bin/enazo-content-server")):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: run make build first" % program)

    xvfb = None
    display = args.display
    if not display:
        xvfb, display = start_xvfb()
    server, address = start_server(args.build)
    data = tempfile.mkdtemp(prefix="enazo-startup-")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=data)
    analytics = os.path.join(data, "enazo", "analytics.log")
    flags = ["--config-host", address, "--consent-host", address, "--lang", "jp",
             "--ca-file", os.path.join(ROOT, "tools/content_server/dev-tls/ca.pem"), "--renderer", args.renderer]

    def top_built():
        try:
            with open(analytics, encoding="utf-8") as f:
                return "トップ" in f.read()
        except OSError:
            return False

    def to_top():
        if os.path.exists(analytics):
            os.unlink(analytics)
        return run([game] + flags, env, until=top_built)

    try:
        run([game, "--frames", "120"] + flags, env)  # first boot: seeds the store and data.json
        # Per figure, a list per program (game, floor) of seconds.
        window_first, window_run = ([], []), ([], [])
        textured_first = []
        headless_first, headless_run = ([], []), ([], [])
        window_cpu, headless_cpu = [], []  # CPU time: game / floor (window), game - floor (headless)
        top_game, top_ratio = [], []
        for i in range(args.runs + 1):
            order = (0, 1) if i % 2 == 0 else (1, 0)
            full, hfull = [None, None], [None, None]
            for which in order:
                full[which] = run([game, "--frames", "1"] + flags, env) if which == 0 else run([floor], env)
            textured = run([floor, "--textured"], env)
            for which in order:
                hfull[which] = (run([game, "--headless", "--frames", "1"] + flags, env) if which == 0
                                else run([floor, "--headless"], env))
            top = to_top()[0]
            if i == 0:
                continue  # warm-up round
            for results, first, whole in ((full, window_first, window_run), (hfull, headless_first, headless_run)):
                for which in (0, 1):
                    if results[which][3] is None:
                        raise RuntimeError("a one-frame run never said its first frame was presented")
                    first[which].append(results[which][3])
                    whole[which].append(results[which][0])
            textured_first.append(textured[3])
            window_cpu.append(full[0][2] / full[1][2])
            headless_cpu.append(hfull[0][2] - hfull[1][2])
            top_game.append(top)
            top_ratio.append(top / full[1][3])

        idle, peak_window, peak_floor, peak_textured, peak_headless = [], [], [], [], []
        for _ in range(3):
            short = run([game, "--frames", "120"] + flags, env)
            long = run([game, "--frames", "600"] + flags, env)
            idle.append((long[2] - short[2]) / 480)
            peak_window.append(long[1])
            peak_floor.append(run([floor], env)[1])
            peak_textured.append(run([floor, "--textured"], env)[1])
            peak_headless.append(run([game, "--headless", "--frames", "600"] + flags, env)[1])
    finally:
        server.terminate()
        server.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(data, ignore_errors=True)

    def ratios(pair):
        return [g / f for g, f in zip(*pair)]

    def differences(pair):
        return [g - f for g, f in zip(*pair)]

    print("start-up, %d interleaved runs each (display %s, the game's window drawn by --renderer %s)" % (
        len(top_game), display, args.renderer))
    for name, first, whole in (("window", window_first, window_run), ("headless", headless_first, headless_run)):
        print("  %s, launch -> first frame presented: game %s, floor %s" % (
            name, spread(first[0], " ms", 1000), spread(first[1], " ms", 1000)))
        print("      ratio %s; over the floor %s" % (spread(ratios(first), "x", digits=2),
                                                    spread(differences(first), " ms", 1000)))
        print("    %s, the whole one-frame run (to the exit): game %s, floor %s" % (
            name, spread(whole[0], " ms", 1000), spread(whole[1], " ms", 1000)))
        print("      ratio %s; over the floor %s" % (spread(ratios(whole), "x", digits=2),
                                                    spread(differences(whole), " ms", 1000)))
    print("    window, against the floor that draws a picture: first frame presented ratio %s" % spread(
        ratios((window_first[0], textured_first)), "x", digits=2))
    print("    CPU time of the one-frame runs: window ratio %s; headless over the floor %s" % (
        spread(window_cpu, "x", digits=2), spread(headless_cpu, " ms", 1000)))
    print("  window, launch -> top screen built: game %s" % spread(top_game, " ms", 1000))
    print("      ratio to the floor's first frame presented %s" % spread(top_ratio, "x", digits=2))
    print("idle top screen, window: CPU per frame %s" % spread(idle, " ms", 1000, digits=2))
    print("peak memory: window 600 frames %s, floor %s, ratio %.2fx; headless 600 frames %s" % (
        spread(peak_window, " MiB", 1 / 1024), spread(peak_floor, " MiB", 1 / 1024),
        statistics.median(peak_window) / statistics.median(peak_floor), spread(peak_headless, " MiB", 1 / 1024)))
    print("    the floor that draws a picture %s, the window's ratio to it %.2fx" % (
        spread(peak_textured, " MiB", 1 / 1024), statistics.median(peak_window) / statistics.median(peak_textured)))


if __name__ == "__main__":
    main()
