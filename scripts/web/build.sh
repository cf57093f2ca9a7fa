#!/usr/bin/env bash
# make web: the browser edition in build-web/ (the page, its scripts, the WebAssembly module and
# the packed resources), ready for any static web server that sends the two isolation headers
# (README: The web edition).
#   usage: build.sh DESKTOP_BUILD_DIR JOBS
# The libraries come from scripts/web/build-deps.sh (cached after the first run); the host
# table's JavaScript is written by enazo-js-host, a desktop program built in DESKTOP_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/../.."
DESKTOP_BUILD=${1:-build}
JOBS=${2:-$(nproc)}
SITE=$PWD/build-web
OBJECTS=$PWD/build-web-cmake
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # the machine's node does not find Debian's acorn

started=$SECONDS
prefixes=$(bash scripts/web/build-deps.sh "$JOBS" | paste -sd ';')
mkdir -p "$SITE" "$OBJECTS"
cmake --build "$DESKTOP_BUILD" -j "$JOBS" --target enazo-js-host -- --no-print-directory >/dev/null
"$DESKTOP_BUILD/bin/enazo-js-host" "$SITE/host_table.js"
emcmake cmake -S . -B "$OBJECTS" -DCMAKE_BUILD_TYPE=Release -DENAZO_WEB_DEPS="$prefixes" \
  -DENAZO_WEB_SITE="$SITE" >"$OBJECTS/configure.log" 2>&1 \
  || { tail -30 "$OBJECTS/configure.log" >&2; exit 1; }
cmake --build "$OBJECTS" -j "$JOBS" -- --no-print-directory
echo "web: build-web/ is ready ($((SECONDS - started)) s); make run-web serves it at /play/"
