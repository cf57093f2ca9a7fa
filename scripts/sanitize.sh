#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (default build-sanitize) and runs every test there, headless. Any report fails its test.
# usage: scripts/sanitize.sh [BUILD_DIR] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
jobs=${2:-$(nproc)}
here=$(pwd)

# NOTE: the build runs the test programs too (to list their tests), so the options hold for it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="suppressions=$here/scripts/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENAZO_SANITIZE=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > /dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 900 -E '^jvm\.' || status=$?
# The Java host loads the game's library into a JVM: the sanitizer runtimes must be loaded
# first, the JVM's own use of SIGSEGV left to it, and its leaks are not ours.
if ctest -N -R '^jvm\.' | grep -q 'Total Tests: [1-9]'; then
  LD_PRELOAD="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)" \
    ASAN_OPTIONS="detect_leaks=0:handle_segv=0:allow_user_segv_handler=1" \
    ctest --output-on-failure -j "$jobs" --timeout 900 -R '^jvm\.' || status=$?
fi
exit $status
