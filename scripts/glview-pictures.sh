#!/usr/bin/env bash
# Pictures of a drawing's 3D faces through the OpenGL view library, headless (no X server):
#     bash scripts/glview-pictures.sh [DRAWING.dxf] [OUT_PREFIX] [viewer options...]
# Without a drawing it draws the example's (build/example/site.dxf, made by scripts/run-example.sh
# when missing) into build/pictures/site-1.png .. site-3.png: plan, oblique and side view, each
# with the screen grid and the elevation legend. Viewer options: --size WxH, --angles "X,Y,Z;...",
# --zscale F, --no-grid, --no-legend.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
drawing=${1:-$root/build/example/site.dxf}
prefix=${2:-$root/build/pictures/site}
shift $(( $# > 2 ? 2 : $# ))
bash "$root/scripts/setup.sh"
if [ ! -f "$drawing" ] && [ "$drawing" = "$root/build/example/site.dxf" ]; then
  bash "$root/scripts/run-example.sh" >/dev/null
fi
bash "$root/scripts/build.sh" release >/dev/null
mkdir -p "$(dirname "$prefix")"
"$root/build/release/bin/glview_viewer" --dxf "$drawing" --out "$prefix" "$@"
