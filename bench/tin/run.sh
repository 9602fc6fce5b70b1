#!/bin/sh
# Builds the TIN benchmark (Release, apart from the main build) and runs it.
# Usage: bench/tin/run.sh [--smallest]   (--smallest: 10^4 points only, for CI)
set -e
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
build="$here/../../build/bench-tin"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 4 >/dev/null
"$build/tin_bench" "$@"
