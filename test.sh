#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then builds
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# suite that needs no display or sound server once more.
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

scripts/run-fuzzers.sh
