#!/usr/bin/env python3
"""Start-up, idle and memory figures of the game against bare SDL2 programs that draw the same way.

Every figure is a whole process timed from outside. The game (build/bin/enazo) draws its window
two ways, and each is measured against floors of its own path (build/bin/bench_startup_floor):

  software   enazo --renderer software (what --renderer auto picks under Xvfb, where OpenGL is
             Mesa's llvmpipe) against the floor --software (SDL's software renderer drawing into
             the window's surface, SDL_FRAMEBUFFER_ACCELERATION=0 as the game sets it)
  opengl     enazo --renderer gpu against the floor (SDL's default renderer, OpenGL)

and each floor twice: bare (a clear) and --picture (one translucent 640 x 1136 picture drawn
over the whole window). Every round runs all of them, the order rotating, so a drifting machine
weighs on each; figures are medians with their min..max spread, ratios pair by pair within a
round. The game plays the sample content from the content server over HTTPS with the server's
development CA (as `make run` does), on one writable directory seeded by a warm-up run.

  launch -> first frame     until each says "first frame presented" on stderr (its first
                            frame's present has returned); the whole one-frame run to its exit
  launch -> top screen      until the top screen is built (its "screen" analytics line is
                            written; its 0.5 s fade-in starts there), against the floors' first frame
  headless first frame      enazo --headless --frames 1 against the floor --headless
  idle CPU per frame        (CPU of 600 frames - CPU of 120 frames) / 480, the untouched top screen
  peak memory               the largest resident size: the game's 600 frames against the floors

Usage: python3 bench/startup/measure.py [--runs N] [--display :N] [--build DIR] [--taskset CPUS]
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


def run_to_top(cmd, env, analytics):
    """run(cmd, env) until the top screen is built (its "screen" line in the analytics log,
    removed first); its wall seconds."""
    def top_built():
        try:
            with open(analytics, encoding="utf-8") as f:
                return "トップ" in f.read()
        except OSError:
            return False
    if os.path.exists(analytics):
        os.unlink(analytics)
    return run(cmd, env, until=top_built)[0]


def spread(values, unit="", scale=1.0, digits=1):
    v = [x * scale for x in values]
    fmt = "%%.%df" % digits
    return ("median " + fmt + "%s (" + fmt + " .. " + fmt + ")") % (statistics.median(v), unit, min(v), max(v))


def start_xvfb(screen="1280x1024x24"):
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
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


PATHS = (("software", "software", ["--software"]), ("opengl", "gpu", []))
FLOORS = (("bare", []), ("picture", ["--picture"]))
GOALS = {("software", "first"): 1.15, ("software", "top"): 1.5, ("software", "memory"): 1.5,
         ("opengl", "first"): 1.3, ("opengl", "memory"): 1.2}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--display")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--taskset", help="run every measured process on these CPUs (taskset -c)")
    args = parser.parse_args()
    game = os.path.join(args.build, "bin/enazo")
    floor = os.path.join(args.build, "bin/bench_startup_floor")
    for program in (game, floor, os.path.join(args.build, "bin/enazo-content-server")):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: run make build first" % program)
    pin = ["taskset", "-c", args.taskset] if args.taskset else []

    xvfb = None
    display = args.display
    if not display:
        xvfb, display = start_xvfb()
    server, address = start_server(args.build)
    data = tempfile.mkdtemp(prefix="enazo-startup-")
    # The game says "first frame presented" in its detail log.
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=data, ENAZO_LOG="detail")
    analytics = os.path.join(data, "enazo", "analytics.log")
    flags = ["--config-host", address, "--consent-host", address, "--lang", "jp",
             "--ca-file", os.path.join(ROOT, "tools/content_server/dev-tls/ca.pem")]

    def game_cmd(renderer, *more):
        return pin + [game] + list(more) + flags + ["--renderer", renderer]

    def floor_cmd(path_flags, floor_flags):
        return pin + [floor] + path_flags + floor_flags

    def to_top(renderer):
        return run_to_top(game_cmd(renderer), env, analytics)

    # results[path][who] is a list, one per round, of (wall, peak KiB, CPU, first frame);
    # who is "game" or a floor's name.
    results = {p: {w: [] for w in ["game"] + [f for f, _ in FLOORS]} for p, _, _ in PATHS}
    tops = {p: [] for p, _, _ in PATHS}
    headless = {"game": [], "floor": []}
    try:
        run(game_cmd("software", "--frames", "120"), env)  # first boot: seeds the store and data.json
        jobs = []
        for path, renderer, path_flags in PATHS:
            jobs.append((path, "game", game_cmd(renderer, "--frames", "1")))
            for name, floor_flags in FLOORS:
                jobs.append((path, name, floor_cmd(path_flags, floor_flags)))
        for i in range(args.runs + 1):
            shift = i % len(jobs)
            done = [(path, who, run(cmd, env)) for path, who, cmd in jobs[shift:] + jobs[:shift]]
            top = {path: to_top(renderer) for path, renderer, _ in (PATHS if i % 2 == 0 else PATHS[::-1])}
            pair = [("game", game_cmd("software", "--headless", "--frames", "1")),
                    ("floor", pin + [floor, "--headless"])]
            hdone = [(who, run(cmd, env)) for who, cmd in (pair if i % 2 == 0 else pair[::-1])]
            if i == 0:
                continue  # warm-up round
            for path, who, r in done:
                if r[3] is None:
                    raise RuntimeError("a one-frame run never said its first frame was presented")
                results[path][who].append(r)
            for path in top:
                tops[path].append(top[path])
            for who, r in hdone:
                headless[who].append(r)

        idle = {p: [] for p, _, _ in PATHS}
        peaks = {p: {w: [] for w in ["game"] + [f for f, _ in FLOORS]} for p, _, _ in PATHS}
        peak_headless = []
        for i in range(3):
            for path, renderer, path_flags in (PATHS if i % 2 == 0 else PATHS[::-1]):
                short = run(game_cmd(renderer, "--frames", "120"), env)
                long = run(game_cmd(renderer, "--frames", "600"), env)
                idle[path].append((long[2] - short[2]) / 480)
                peaks[path]["game"].append(long[1])
                for name, floor_flags in FLOORS:
                    peaks[path][name].append(run(floor_cmd(path_flags, floor_flags), env)[1])
            peak_headless.append(run(game_cmd("software", "--headless", "--frames", "600"), env)[1])
    finally:
        server.terminate()
        server.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(data, ignore_errors=True)

    def goal(path, figure):
        limit = GOALS.get((path, figure))
        return " (goal <= %.2fx)" % limit if limit else ""

    runs = len(headless["game"])
    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    print("start-up, %d rounds (display %s; load average %s)" % (runs, display, " ".join(load)))
    for path, _, _ in PATHS:
        r = results[path]
        first = [x[3] for x in r["game"]]
        whole = [x[0] for x in r["game"]]
        print("%s path" % path)
        print("  launch -> first frame presented: game %s; floors: bare %s, picture %s" % (
            spread(first, " ms", 1000), spread([x[3] for x in r["bare"]], " ms", 1000),
            spread([x[3] for x in r["picture"]], " ms", 1000)))
        for name, _ in FLOORS:
            ratio = [g / f[3] for g, f in zip(first, r[name])]
            print("    ratio to the %s floor %s%s" % (name, spread(ratio, "x", digits=2),
                                                      goal(path, "first") if name == "picture" else ""))
        print("  the whole one-frame run: game %s; floors: bare %s, picture %s" % (
            spread(whole, " ms", 1000), spread([x[0] for x in r["bare"]], " ms", 1000),
            spread([x[0] for x in r["picture"]], " ms", 1000)))
        for name, _ in FLOORS:
            ratio = [g / f[0] for g, f in zip(whole, r[name])]
            cpu = [g[2] / f[2] for g, f in zip(r["game"], r[name])]
            print("    ratio to the %s floor %s (CPU %s)" % (name, spread(ratio, "x", digits=2),
                                                          spread(cpu, "x", digits=2)))
        print("  launch -> top screen built: game %s" % spread(tops[path], " ms", 1000))
        for name, _ in FLOORS:
            ratio = [t / f[3] for t, f in zip(tops[path], r[name])]
            print("    ratio to the %s floor's first frame %s%s" % (
                name, spread(ratio, "x", digits=2), goal(path, "top") if name == "picture" else ""))
        print("  idle top screen: CPU per frame %s (goal <= 1 ms)" % spread(idle[path], " ms", 1000, digits=2))
        p = peaks[path]
        print("  peak memory: game 600 frames %s; floors: bare %s, picture %s" % (
            spread(p["game"], " MiB", 1 / 1024), spread(p["bare"], " MiB", 1 / 1024),
            spread(p["picture"], " MiB", 1 / 1024)))
        for name, _ in FLOORS:
            ratio = [g / f for g, f in zip(p["game"], p[name])]
            print("    ratio to the %s floor %s%s" % (name, spread(ratio, "x", digits=2),
                                                      goal(path, "memory") if name == "picture" else ""))
    hg, hf = headless["game"], headless["floor"]
    print("headless")
    print("  launch -> first frame presented: game %s, floor %s, over the floor %s" % (
        spread([x[3] for x in hg], " ms", 1000), spread([x[3] for x in hf], " ms", 1000),
        spread([g[3] - f[3] for g, f in zip(hg, hf)], " ms", 1000)))
    print("  the whole one-frame run over the floor %s" % spread([g[0] - f[0] for g, f in zip(hg, hf)], " ms", 1000))
    print("  peak memory, 600 frames %s" % spread(peak_headless, " MiB", 1 / 1024))


if __name__ == "__main__":
    main()
