#!/usr/bin/env bash
# Reading a coordinate file against reading its bytes: for each size, the survey.crd of
# make_survey (seed 21) timed with cat (the wall time of the process) and with bench_crd_read (the
# seconds it reports for the walk through CrdFile and for the module's own read step, without
# its process start), best of a few runs each, with the file in the page cache.
#
#   bench/crdread/run.sh [BIN] [WORK] [SIZES...]
#       BIN = build/release/bin, WORK = /tmp/crdread-bench, SIZES = 100000 1000000
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/release/bin}" && pwd)
work=${2:-/tmp/crdread-bench}
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
runs=5

now_ns() { date +%s%N; }

# Best of the seconds bench_crd_read reports, in milliseconds.
best_read_ms() {
    local best="" s
    for _ in $(seq $runs); do
        s=$("$@" | sed -n 's/.*seconds \([0-9.]*\).*/\1/p')
        if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$s; fi
    done
    awk -v s="$best" 'BEGIN { printf "%.1f", s * 1000 }'
}

# Best wall time of a command in milliseconds.
best_ms() {
    local best="" t0 t1 ms
    for _ in $(seq $runs); do
        t0=$(now_ns)
        "$@" > /dev/null
        t1=$(now_ns)
        ms=$(( (t1 - t0) / 1000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

printf '%9s %10s %8s %9s %7s %10s %7s\n' points bytes "cat ms" "read ms" ratio "module ms" ratio
for n in "${sizes[@]}"; do
    dir=$work/s$n
    [ -f "$dir/survey.crd" ] || "$bin/make_survey" "$n" "$dir" 21
    crd=$dir/survey.crd
    bytes=$(stat -c %s "$crd")
    cat "$crd" > /dev/null
    cat_ms=$(best_ms cat "$crd")
    read_ms=$(best_read_ms "$bin/bench_crd_read" "$crd")
    module_ms=$(best_read_ms "$bin/bench_crd_read" "$crd" module)
    awk -v n="$n" -v b="$bytes" -v c="$cat_ms" -v r="$read_ms" -v m="$module_ms" \
        'BEGIN { printf "%9d %10d %8.1f %9.1f %7.1f %10.1f %7.1f\n", n, b, c, r, r / c, m, m / c }'
done
