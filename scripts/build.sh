#!/usr/bin/env bash
# Builds one configuration: "release" (the program) or "test" (sanitizers and tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEX_SANITIZE=OFF -DTARNEX_TESTS=OFF) ;;
  test)    flags=(-DCMAKE_BUILD_TYPE=Debug -DTARNEX_SANITIZE=ON -DTARNEX_TESTS=ON) ;;
  *) echo "build: unknown configuration $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" "${flags[@]}" >/dev/null
cmake --build "$root/build/$kind" -j "${JOBS:-$(nproc)}"
