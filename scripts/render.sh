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
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.properties import LayoutProperties
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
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
    msp = doc.modelspace()
    fig = plt.figure()
    ax = fig.add_axes((0, 0, 1, 1))
    paper = LayoutProperties.from_layout(msp)
    paper.set_colors("#ffffff")  # white paper: colour 7 draws black
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True, layout_properties=paper)
    x0, x1 = ax.get_xlim()
    y0, y1 = ax.get_ylim()
    ratio = (y1 - y0) / (x1 - x0) if x1 > x0 and y1 > y0 else 1.0
    longer = 20.0  # inches at 200 dpi: 4000 pixels
    if ratio <= 1:
        fig.set_size_inches(longer, longer * ratio)
    else:
        fig.set_size_inches(longer / ratio, longer)
    fig.savefig(target, dpi=200, facecolor="#ffffff")
except Exception as exc:  # any failure of the renderer is a failure of the run
    print(f"render: cannot render {source} into {target}: {exc}", file=sys.stderr)
    sys.exit(1)
PY
