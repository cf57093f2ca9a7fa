#!/usr/bin/env bash
# Plays the game (build/bin/enazo) on the sample content: starts the content server
# (build/bin/enazo-content-server, serving content/ over HTTPS on 127.0.0.1 with the
# development certificate), says where it listens, points the game's configuration and consent
# hosts at it, and stops the server when the game exits, saying so. The server's own request
# lines stay out of the console. Extra arguments go to the game (e.g. --region eea).
# Without a display it says so and shows the headless command instead of failing; given
# --headless it runs without one. BUILD names the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD:-build}"
game="$build/bin/enazo"
server="$build/bin/enazo-content-server"
ca="tools/content_server/dev-tls/ca.pem"
for program in "$game" "$server"; do
  if [ ! -x "$program" ]; then
    echo "Nothing to run: $program is not built (run: make build)." >&2
    exit 1
  fi
done

headless=no
for arg in "$@"; do
  [ "$arg" = "--headless" ] && headless=yes
done
if [ "$headless" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are unset), so no window can open; run it headless instead:"
  echo "  bash scripts/run.sh --headless --frames 600 --screenshot screenshot.png"
  exit 0
fi

# The server takes any free port and announces it, so a busy 8443 never stops a run.
announce="$(mktemp)"
"$server" --port 0 >"$announce" 2>&1 &
server_pid=$!
announced=no
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$announce"
  if [ "$announced" = yes ]; then
    echo "Content server stopped."
    announced=no
  fi
}
trap stop_server EXIT INT TERM

address=""
for _ in $(seq 50); do
  address="$(sed -n 's|^serving .* at \(https://127\.0\.0\.1:[0-9]*\)/$|\1|p' "$announce")"
  [ -n "$address" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The content server did not start:" >&2
    cat "$announce" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "The content server did not announce its address within 5 s." >&2
  exit 1
fi

echo "Content server: $address (serving content/ until the game closes)"
announced=yes

status=0
"$game" --config-host "$address" --consent-host "$address" --ca-file "$ca" "$@" || status=$?
exit "$status"
