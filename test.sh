#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then builds
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# suite that needs no display or sound server once more; then runs the
# playback tests under ThreadSanitizer and gives every fuzzer a short run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan

# The playback pipeline is the one place with two threads: its tests run
# once more under ThreadSanitizer.
cmake --preset tsan
cmake --build --preset tsan -j "$jobs" --target playback_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/playback_tests --gtest_brief=1

scripts/run-fuzzers.sh
