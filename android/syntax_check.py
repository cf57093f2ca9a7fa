#!/usr/bin/env python3
"""Compiles, syntax only, every source an Android build compiles, as the Android build sees it:
__ANDROID__ defined and no ALSA. These machines have no NDK, so this is what keeps the phone's
code paths (SDL_main, the system's certificate folder, the audio without ALSA) from rotting
unseen. It reads the desktop build's compile_commands.json for the files and their flags.

Usage: syntax_check.py BUILD_DIR [JOBS]. Exits 0 when every file compiles, 1 naming each that
does not, 77 (skipped) when the build has no JNI library to take the list from.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

# The folders whose sources libenazo.so is built from (the engine but its gallery, the game's
# floors, the library itself), and the built-in catalogues generated into the build folder.
GAME_FLOORS = ["util", "player", "images", "host", "ui", "remote", "catalogue", "settings", "play",
               "navigation", "app"]


def android_sources(entries, source_dir, build_dir):
    chosen = []
    for entry in entries:
        path = os.path.relpath(entry["file"], source_dir)
        top = path.split(os.sep)[0]
        generated = entry["file"].startswith(os.path.join(build_dir, "generated") + os.sep)
        if generated or top in GAME_FLOORS or top == "android" or (
                top == "engine" and not path.startswith(os.path.join("engine", "gallery") + os.sep)):
            chosen.append(entry)
    return chosen


def syntax_only(entry):
    """The entry's command with the object output replaced by -fsyntax-only, for Android."""
    words = shlex.split(entry["command"])
    out = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-c", "-MD", "-MMD") or word == "-DENAZO_HAVE_ALSA" or word.startswith("-DENAZO_HAVE_ALSA="):
            continue
        out.append(word)
    return out[:1] + ["-fsyntax-only", "-D__ANDROID__", "-UENAZO_HAVE_ALSA"] + out[1:]


def check(entry):
    result = subprocess.run(syntax_only(entry), cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else 4
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = android_sources(json.load(f), source_dir, build_dir)
    files = {os.path.relpath(e["file"], source_dir) for e in entries}
    if os.path.join("android", "game_library.cpp") not in files:
        print("no JNI library in this build (no JDK found): nothing to check")
        return 77
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(check, entries))
    failed = [(name, err) for name, code, err in results if code != 0]
    for name, err in failed:
        print(f"FAILED: {name} does not compile for Android:\n{err}", file=sys.stderr)
    print(f"{len(entries)} sources compiled for Android (syntax only), {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
