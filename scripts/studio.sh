#!/usr/bin/env bash
# Starts the writers' studio: the content server with --studio on content/ and resources/ at
# http://127.0.0.1:$STUDIO_PORT/studio/ (default port 8080), and, when there is a display, the
# game in author mode beside it. Ctrl+C stops both. Extra arguments go to the game (e.g.
# --lang en). BUILD names the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD:-build}"
port="${STUDIO_PORT:-8080}"
game="$build/bin/enazo"
server="$build/bin/enazo-content-server"
for program in "$game" "$server" "$build/bin/enazo-lint"; do
  if [ ! -x "$program" ]; then
    echo "Nothing to run: $program is not built (run: make build)." >&2
    exit 1
  fi
done

log="$(mktemp)"
"$server" --studio --http --port "$port" >"$log" 2>&1 &
server_pid=$!
game_pid=""
tail_pid=""
stop() {
  for pid in $game_pid $tail_pid $server_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$log"
}
trap stop EXIT INT TERM

# The server says where it listens once it does.
until grep -q "^studio at" "$log"; do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$log" >&2
    echo "The content server did not start (is port $port taken? set STUDIO_PORT)." >&2
    exit 1
  fi
  sleep 0.1
done
tail -n +1 -f "$log" &
tail_pid=$!
echo "The studio: open http://127.0.0.1:$port/studio/ in your browser."
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$game" --author --config-host "http://127.0.0.1:$port" "$@" &
  game_pid=$!
  echo "The game runs in author mode beside it: Play this section opens a section there."
else
  echo "No display: start the game elsewhere with --author --config-host http://127.0.0.1:$port"
fi
wait "$server_pid"
