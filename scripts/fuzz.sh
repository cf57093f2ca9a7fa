#!/usr/bin/env bash
# Builds the libFuzzer programs with clang in their own folder (default build-fuzz) and runs
# each for SECONDS, starting from its seed corpus in fuzz/corpus/<target>/. New inputs go to
# <build>/corpus/<target>/, failures to <build>/crashes/; copy a failure into
# fuzz/regressions/<target>/ once mended, and make test replays it from then on.
# usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
targets=(config_document consent_texts settings_store image_decode input_script strings)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENAZO_FUZZ=ON \
  -DENAZO_WERROR=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS="suppressions=$(pwd)/scripts/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1"
mkdir -p "$build/crashes"
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/crashes/$target-" "$build/corpus/$target" "fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzers that found a failure: ${failed[*]} (inputs in $build/crashes/)"
  exit 1
fi
echo "no failure in ${#targets[@]} fuzzers"
