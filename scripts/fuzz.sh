#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ in build/fuzz and runs them.
#   fuzz.sh short            every target through ctest -L fuzz (20 s each, in parallel)
#   fuzz.sh long [SECONDS] [TARGET...]   each target for SECONDS (default 600) in parallel, by hand
#                            ("large": inputs of a few MB; one taking over 5 s is a finding)
#   fuzz.sh build            only builds
# A finding fails the run; its input is left in build/fuzz/fuzz-work/<target>/findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-short}
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARNEX_FUZZ=ON -DTARNEX_TESTS=OFF -DTARNEX_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_all
case "$mode" in
  build) ;;
  short)
    cd "$build"
    ctest -L fuzz --output-on-failure -j "$(nproc)"
    ;;
  long)
    seconds=${2:-600}
    shift $(( $# > 1 ? 2 : 1 ))
    targets=("$@")
    [ ${#targets[@]} -gt 0 ] || targets=(settings deffile crd cg range dxf answers script large tin_text tin_binary tin_fault tin_dxf tin_grid
                                  sewer rw5 codes_cg codes_tds codes_tolvik codes_eaglepoint codes_ldd)
    pids=()
    for t in "${targets[@]}"; do
      timeout=10
      [ "$t" = large ] && timeout=5  # a few MB must be read in a few seconds
      bash "$root/tests/fuzz/run_target.sh" "$build/bin/fuzz_$t" "$root/tests/fuzz/corpus/$t" \
        "$build/fuzz-work/$t" "$seconds" keep "$timeout" >"$build/fuzz-$t.log" 2>&1 &
      pids+=($!)
    done
    status=0
    for i in "${!pids[@]}"; do
      if ! wait "${pids[$i]}"; then
        echo "fuzz: ${targets[$i]} found something (see $build/fuzz-${targets[$i]}.log)" >&2
        status=1
      fi
      tail -n 1 "$build/fuzz-${targets[$i]}.log" | grep "^fuzz:" || true
    done
    exit $status
    ;;
  *) echo "fuzz: unknown mode $mode" >&2; exit 2 ;;
esac
