#!/usr/bin/env bash
# Sets up, builds and runs the main job on the bundled example files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
bin="$root/build/release/bin"
cd "$root/examples"
"$bin/cadhost" --module "$bin/tarnex.arx" "$root/examples/start.lsp"
