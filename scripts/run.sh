#!/usr/bin/env bash
# Opens the game (build/bin/enazo) in a window or, until the game exists, the engine gallery
# (build/bin/engine-gallery). Extra arguments go to the program. Without a display it says so
# and shows the headless command instead of failing. BUILD names the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD:-build}"
program="$build/bin/enazo"
[ -x "$program" ] || program="$build/bin/engine-gallery"
if [ ! -x "$program" ]; then
  echo "Nothing to run: neither $build/bin/enazo nor $build/bin/engine-gallery is built (run: make build)." >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are unset), so no window can open; run it headless instead:"
  echo "  $program --headless --frames 60 --screenshot screenshot.png"
  exit 0
fi

exec "$program" "$@"
