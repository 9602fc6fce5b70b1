#!/usr/bin/env bash
# Imports a points text file into a coordinate file through the point editor stand-in
# ("vx:crdedit" of companions.arx), run by cadhost:
#
#   bash scripts/import-points.sh POINTS.txt SITE.crd [ORDER]
#
# One point a line: name, northing, easting, elevation, description (ORDER, default PNEZD, gives
# another order of the letters P N E Z D), separated by commas, tabs or blanks; a header line is
# skipped. Lines that are no point are reported with their line number and left out; an ORDER that
# cannot be right for the file (see the README's import step) stops with one message. SITE.crd is
# made when it does not exist; an existing one keeps its other points and is replaced only when
# every point was written. Exits non-zero when nothing was imported. BIN (default build/release/bin)
# is the folder of cadhost and companions.arx.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: bash scripts/import-points.sh POINTS.txt SITE.crd [ORDER]" >&2
  exit 2
fi
bin=${BIN:-$root/build/release/bin}
for f in cadhost companions.arx; do
  if [ ! -e "$bin/$f" ]; then
    echo "import-points: $bin/$f is missing: build first (bash scripts/build.sh release)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lisp_string() { local s=${1//\\/\\\\}; printf '"%s"' "${s//\"/\\\"}"; }
cat > "$work/import-points.lsp" <<LSP
(setq vx:crdedit_points $(lisp_string "$1") vx:crdedit_order $(lisp_string "${3:-PNEZD}"))
(vx:crdedit $(lisp_string "$2") "./")
LSP
"$bin/cadhost" --module "$bin/companions.arx" "$work/import-points.lsp"
