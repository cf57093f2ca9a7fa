#!/usr/bin/env bash
# Times process start to first drawn frame, under Xvfb: the engine gallery in a window for one
# frame against the floor, a bare SDL2 program that opens a window and draws one frame. Each
# program runs RUNS times (after two warm-up runs); whole-process wall times are reported.
# Usage: bash bench/startup/measure.sh   (BUILD=build, RUNS=20 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."

build="${BUILD:-build}"
runs="${RUNS:-20}"
gallery="$build/bin/engine-gallery"
floor="$build/bin/bench_startup_floor"
for p in "$gallery" "$floor"; do
  [ -x "$p" ] || { echo "missing $p: build the targets engine-gallery and bench_startup_floor first" >&2; exit 1; }
done

# One X server for every run, so its own start-up is not measured.
if [ -z "${ENAZO_UNDER_XVFB:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env ENAZO_UNDER_XVFB=1 bash "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy

# Prints "name: mean ± sd ms (min .., median .., N runs)" for a command.
measure() {
  local name="$1"
  shift
  local times=()
  for _ in 1 2; do "$@" > /dev/null 2>&1; done
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
    end=$(date +%s%N)
    times+=("$(( (end - start) / 1000 ))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v name="$name" '
    { t[NR] = $1 / 1000; sum += t[NR]; sq += t[NR] * t[NR] }
    END {
      mean = sum / NR; sd = sqrt(sq / NR - mean * mean)
      median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%-28s %7.1f ms ± %5.1f (min %.1f, median %.1f, %d runs)\n", name, mean, sd, t[1], median, NR
    }'
}

measure "floor (bare SDL2 window)" "$floor"
measure "engine-gallery (1 frame)" "$gallery" --frames 1
