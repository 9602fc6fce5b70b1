#!/usr/bin/env bash
# Pictures of the TIN of a large synthetic survey through the OpenGL view library, headless:
#     bash scripts/glview-survey-pictures.sh [SHOTS] [OUT_PREFIX] [viewer options...]
# Without arguments: a survey of 100,000 shots (rolling ground, a road surveyed in cross-sections
# and a creek, their edges as breaklines) is triangulated and saved as build/pictures/survey.tin,
# then drawn into build/pictures/survey-1.png .. survey-3.png: plan, oblique and side view, each
# with the screen grid and the elevation legend. Viewer options as for glview-pictures.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots=${1:-100000}
prefix=${2:-$root/build/pictures/survey}
shift $(( $# > 2 ? 2 : $# ))
bash "$root/scripts/setup.sh"
JOBS=${JOBS:-4} bash "$root/scripts/build.sh" release >/dev/null
mkdir -p "$(dirname "$prefix")"
"$root/build/release/bin/glview_viewer" --make-survey "$shots" "$prefix.tin"
"$root/build/release/bin/glview_viewer" --tin "$prefix.tin" --out "$prefix" "$@"
