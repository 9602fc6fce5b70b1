#!/usr/bin/env bash
# Sets up, builds and runs the main job on the bundled example files: the coordinate file
# examples/site.crd is drawn with the field codes of examples/survey.fld and saved as DXF in
# build/example/site.dxf. Running it again opens that drawing and draws again: the earlier output
# is replaced, not doubled.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
bin="$root/build/release/bin"
work="$root/build/example"
mkdir -p "$work"
cp "$root/examples/site.crd" "$root/examples/survey.fld" "$root/examples/fld2tnx.ini" "$work/"
cd "$work"
open=()
[ -f site.dxf ] && open=(--open site.dxf)
"$bin/cadhost" --module "$bin/tarnex.arx" --module "$bin/companions.arx" "${open[@]}" --save site.dxf \
  "$root/examples/start.lsp"
echo
echo "Drawn into $work/site.dxf:"
awk -f "$root/scripts/drawing-summary.awk" site.dxf
