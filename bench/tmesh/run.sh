#!/bin/sh
# Builds the TMesh benchmark (Release, apart from the main build) and runs it.
# Usage: bench/tmesh/run.sh [--smallest | --size N]   (--smallest: 10^4 points only, for CI)
set -e
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
build="$here/../../build/bench-tmesh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 4 >/dev/null
"$build/tmesh_bench" "$@"
