#!/usr/bin/env bash
# One figure at survey scale through the main job (bench/mainjob/run.py): a 2D and a 3D polyline
# with an OH offset (linework only), and one FACE3D figure, a star polygon and a long wavy strip (3D
# faces only), each drawing checked by bench/mainjob/drawing_check.py and compared with its reference.
#
#     bash bench/figures/run.sh [--smallest] [--large] [--bin DIR] [--work DIR] [--timeout S] [--record]
#
# Sizes: the polylines 10,000 and 100,000 points, the faces 1,000, 10,000 and 100,000 (--large adds
# 1,000,000 to both); --smallest runs 1,000 of each. A size stops after --timeout seconds (default 600).
set -uo pipefail
cd "$(dirname "$0")/../.."
lines=10000,100000 faces=1000,10000,100000 extra=() timeout=600
while [ $# -gt 0 ]; do
  case "$1" in
    --smallest) lines=1000 faces=1000 ;;
    --large) lines=$lines,1000000 faces=$faces,1000000 ;;
    --bin|--work) extra+=("$1" "$2"); shift ;;
    --timeout) timeout=$2; shift ;;
    --record) extra+=("$1") ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
status=0
for kind in line2d line3d face-star face-strip; do
  sizes=$faces
  case $kind in line*) sizes=$lines ;; esac
  echo "== $kind"
  /usr/bin/python3 bench/mainjob/run.py --kind "$kind" --sizes "$sizes" --no-ezdxf --timeout "$timeout" "${extra[@]}" || status=1
done
exit $status
