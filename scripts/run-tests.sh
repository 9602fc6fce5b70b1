#!/usr/bin/env bash
# Sets up (build and test packages), builds with sanitizers and runs every test, then the fuzz
# targets briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" tests
bash "$root/scripts/build.sh" test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LC_ALL=C
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" "$@"
# The fuzz targets (clang build in build/fuzz, label "fuzz"), each for a short fixed time.
bash "$root/scripts/fuzz.sh" short
