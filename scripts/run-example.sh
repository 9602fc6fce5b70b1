#!/usr/bin/env bash
# Sets up, builds and runs the main job on the bundled example files: the points text file
# examples/site.txt is imported into the coordinate file build/example/site.crd, which is drawn
# with the field codes of examples/survey.fld and saved as DXF in build/example/site.dxf. Running
# it again opens that drawing and draws again: the earlier output is replaced, not doubled.
# Exits non-zero when a step fails; the drawing is then left as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
bin="$root/build/release/bin"
work="$root/build/example"
mkdir -p "$work"
cp "$root/examples/survey.fld" "$root/examples/fld2tnx.ini" "$work/"
cd "$work"
echo "Importing $root/examples/site.txt into $work/site.crd:"
rm -f site.crd
BIN="$bin" bash "$root/scripts/import-points.sh" "$root/examples/site.txt" site.crd
open=()
[ -f site.dxf ] && open=(--open site.dxf)
"$bin/cadhost" --quiet --module "$bin/tarnex.arx" --module "$bin/companions.arx" "${open[@]}" --save site.dxf \
  "$root/examples/start.lsp"
echo
echo "Drawn into $work/site.dxf:"
awk -f "$root/scripts/drawing-summary.awk" site.dxf
