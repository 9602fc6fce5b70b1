#!/usr/bin/env bash
# Writes a report of codes or points for a coordinate file and a definition file, without dialogs:
# cadhost runs the module's own "Report Codes/Points" (answered by a generated answers file) and
# the report is printed on standard output.
#
#   bash scripts/report-codes.sh KIND SITE.crd CODES.fld [SETTINGS.ini]
#
# KIND:
#   undefined  the codes of the points that CODES.fld does not define, with the points of each code
#              (ranges) and, at the end, the number of points of each such code
#   ranges     every code of the points with its full name and its points (ranges)
#   points     the points with their coordinates and descriptions
#   codes      the code table as a fixed-width table
#   leica      the code table as "code,full name" lines
# SETTINGS.ini (default: fld2tnx.ini of the current folder, else the example's) says how
# descriptions are split into codes; its DefName= is replaced by CODES.fld. Exits non-zero when
# an input is missing or no report was written. BIN (default build/release/bin) is the folder of
# cadhost, tarnex.arx and companions.arx.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: bash scripts/report-codes.sh undefined|ranges|points|codes|leica SITE.crd CODES.fld [SETTINGS.ini]" >&2; exit 2; }
[ $# -ge 3 ] && [ $# -le 4 ] || usage
kind=$1
case "$kind" in undefined|ranges|points|codes|leica) ;; *) usage ;; esac
bin=${BIN:-$root/build/release/bin}
for f in cadhost tarnex.arx companions.arx; do
  if [ ! -e "$bin/$f" ]; then
    echo "report-codes: $bin/$f is missing: build first (bash scripts/build.sh release)" >&2
    exit 1
  fi
done
bin=$(cd "$bin" && pwd)
settings=${4:-}
if [ -z "$settings" ]; then
  if [ -f fld2tnx.ini ]; then settings=fld2tnx.ini; else settings=$root/examples/fld2tnx.ini; fi
fi
for f in "$2" "$3" "$settings"; do
  if [ ! -r "$f" ] || [ -d "$f" ]; then
    echo "report-codes: cannot read $f: it is missing or unreadable" >&2
    exit 1
  fi
done
crd=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
def=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The settings with the definition file, in a user folder of the run's own.
grep -v '^DefName=' "$settings" | tr -d '\r' > "$work/fld2tnx.ini"
echo "DefName=$def" >> "$work/fld2tnx.ini"

# What the user would click: the Draw Options dialog's "&Report Codes/Points", the report's options,
# OK; then Cancel in the Draw Options dialog (nothing is drawn).
{
  echo 'dialog "Draw Field to Tarnex"'
  echo 'click print'
  echo 'dialog "Report Codes/Points"'
  echo 'type fcm *'
  case "$kind" in
    undefined) printf 'click is_crd\ntype rons ALL\nclick is_distinct\nclick is_only_undef\n' ;;
    ranges) printf 'click is_crd\ntype rons ALL\nclick is_distinct\n' ;;
    points) printf 'click is_crd\ntype rons ALL\n' ;;
    codes) printf 'type cm *\n' ;;
    leica) printf 'type cm *\nclick is_leica\n' ;;
  esac
  echo 'click ok'
  echo 'dialog "Draw Field to Tarnex"'
  echo 'click cancel'
} > "$work/answers.txt"

lisp_string() { local s=${1//\\/\\\\}; printf '"%s"' "${s//\"/\\\"}"; }
cat > "$work/report.lsp" <<LSP
(setq usrdir\$ "./" lspdir\$ "./" tmpdir\$ "./" setdir\$ "./" psname "./" linkon1 0)
(vx:tarnex "./" 1 "./" "./" "./" 10.0 0.1 0.1 "" "" "" "" "SPT4" "Y" 0.1 1.0 0.0 $(lisp_string "$crd") 1)
LSP

status=0
(cd "$work" && "$bin/cadhost" --quiet --module "$bin/tarnex.arx" --module "$bin/companions.arx" \
  --answers answers.txt --transcript transcript.txt report.lsp > run.txt 2>&1) || status=$?
if [ $status -ne 0 ] || [ ! -f "$work/moltrprt.tmp" ]; then
  echo "report-codes: no report was written (cadhost exit $status):" >&2
  cat "$work/run.txt" >&2
  exit 1
fi
tr -d '\r' < "$work/moltrprt.tmp"
echo

if [ "$kind" = undefined ]; then
  # The points of each listed code: a run a-b of plain numbers holds b-a+1 points, of names that
  # end in a number (A7-A9) the difference of those numbers plus one; any other item one point.
  tr -d '\r' < "$work/moltrprt.tmp" | awk '
    function count(item,   a, b, na, nb) {
      if (index(item, "-") == 0) return 1
      a = substr(item, 1, index(item, "-") - 1); b = substr(item, index(item, "-") + 1)
      na = a; nb = b
      sub(/[0-9]+$/, "", na); sub(/[0-9]+$/, "", nb)
      if (na != nb || a == na || b == nb) return 2
      return substr(b, length(nb) + 1) - substr(a, length(na) + 1) + 1
    }
    /^Code +Full Name +Point Range$/ { start = index($0, "Point Range"); body = 1; next }
    body && /^[0-9]+ points have / { body = 0 }
    body && length($0) >= start {
      head = substr($0, 1, start - 1); sub(/ +$/, "", head)
      if (head != "") { code = substr(head, 1, index(head " ", " ") - 1); if (!(code in n)) order[++codes] = code }
      items = substr($0, start); k = split(items, part, ",")
      for (i = 1; i <= k; i++) if (part[i] != "") n[code] += count(part[i])
    }
    END {
      print "Undefined codes: " codes + 0
      for (i = 1; i <= codes; i++) printf "%-15s %d points\n", order[i], n[order[i]]
    }'
fi
