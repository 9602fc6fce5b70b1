#!/bin/sh
# Builds the reduction benchmark (Release, apart from the main build) and runs it.
# Usage: bench/reduce/run.sh [--smallest | --size N]   (--smallest: 10^4 points, for CI)
set -e
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
build="$here/../../build/bench-reduce"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 4 >/dev/null
"$build/reduce_bench" "$@"
