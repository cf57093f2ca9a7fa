#!/usr/bin/env bash
# Builds the tests of the code other threads call into (the host hand-over, the native
# callbacks' entries, one game per process) with ThreadSanitizer in its own folder (default
# build-tsan) and runs them; any report fails the run.
# usage: scripts/thread_sanitize.sh [BUILD_DIR] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
jobs=${2:-$(nproc)}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="halt_on_error=1"

flags="-fsanitize=thread"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > /dev/null
cmake --build "$build" -j "$jobs" --target host_tests engine_tests
# NOTE: the window tests are left out: SDL's and the GL driver's own threads, which this build
# does not instrument, are reported there.
"$build/tests/host_tests"
"$build/tests/engine_tests" --gtest_filter='Application.ASecondRunWhileOneRunsIsRefused:Application.TheHostHandOverIsOpenOnlyWhileAGameRuns:Application.Headless*'
