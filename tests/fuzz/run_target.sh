#!/usr/bin/env bash
# Runs one fuzz target for a fixed time:
#   run_target.sh BINARY SEEDS WORKDIR SECONDS [fresh|keep] [TIMEOUT]
# New inputs go to WORKDIR/corpus (the seed folder is only read; "fresh" starts it empty, "keep"
# goes on from an earlier run); a finding is written to WORKDIR/findings and fails the run. One
# input running longer than TIMEOUT seconds (default 10) is a finding.
set -euo pipefail
binary=$1 seeds=$2 work=$3 seconds=$4 start=${5:-keep} timeout=${6:-10}
[ "$start" = fresh ] && rm -rf "$work"
rm -rf "$work/findings"
mkdir -p "$work/corpus" "$work/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TMPDIR="$work"
args=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=8192 -close_fd_mask=1
      -print_final_stats=1 -artifact_prefix="$work/findings/")
began=$(date +%s)
status=0
"$binary" "${args[@]}" "$work/corpus" "$seeds" || status=$?
echo "fuzz: $(basename "$binary") ran $(( $(date +%s) - began )) s, status $status"
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  echo "fuzz: finding of $(basename "$binary") in $work/findings" >&2
  exit 1
fi
