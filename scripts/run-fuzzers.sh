#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run, so that
# every push feeds the decoders and parsers some hostile input. Skipped
# cleanly when clang or the fuzz targets are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${VP_FUZZ_RUNS:-20000}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ not found, skipped"
    exit 0
fi
if [ ! -d tests/fuzz ]; then
    echo "fuzz: no fuzz targets yet, skipped"
    exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzzers
shopt -s nullglob
for fuzzer in build/fuzz/bin/fuzz_*; do
    echo "fuzz: $(basename "$fuzzer") for $runs runs"
    "$fuzzer" -runs="$runs" -max_len=4096 -seed=1 >/dev/null 2>"build/fuzz/$(basename "$fuzzer").log" || {
        tail -n 40 "build/fuzz/$(basename "$fuzzer").log"
        exit 1
    }
done
