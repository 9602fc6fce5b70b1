#!/usr/bin/env bash
# Renders the model space of a DXF drawing to a PNG picture with an independent renderer (ezdxf's
# drawing add-on and matplotlib), white paper, 4000 pixels on the longer side:
#     scripts/render.sh IN.dxf OUT.png
# Exit codes: 0 rendered, 1 the drawing could not be read or rendered, 2 bad command line,
# 77 ezdxf or matplotlib is not installed (scripts/setup.sh installs them).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/render.sh IN.dxf OUT.png" >&2
  exit 2
fi
exec /usr/bin/python3 - "$1" "$2" <<'PY'
import logging
import sys

try:
    import ezdxf
    import matplotlib
    from ezdxf.addons.drawing.matplotlib import qsave
except ImportError as exc:
    print(f"render: {exc}", file=sys.stderr)
    sys.exit(77)

logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)  # fonts the drawing names
source, target = sys.argv[1], sys.argv[2]
try:
    doc = ezdxf.readfile(source)
except (IOError, ezdxf.DXFError) as exc:
    print(f"render: cannot read {source}: {exc}", file=sys.stderr)
    sys.exit(1)
try:
    qsave(doc.modelspace(), target, bg="#ffffff", dpi=200, size_inches=(20, 20))
except Exception as exc:  # any failure of the renderer is a failure of the run
    print(f"render: cannot render {source} into {target}: {exc}", file=sys.stderr)
    sys.exit(1)
PY
