#!/usr/bin/env bash
# Renders the model space of a DXF drawing to a PNG picture with an independent renderer (ezdxf's
# drawing add-on, its Pillow backend), white paper:
#
#     bash scripts/render.sh IN.dxf OUT.png [--size PIXELS] [--box X0,Y0,X1,Y1 | --around POINT RADIUS]
#
#   --size PIXELS          the longer side of the picture (default 1600)
#   --box X0,Y0,X1,Y1      only this window of the drawing (drawing units: easting, northing)
#   --around POINT RADIUS  only the square window of RADIUS around the point named POINT (the point
#                          number of its point block)
#
# Exit codes: 0 rendered, 1 the drawing could not be read or rendered, or the point was not found,
# 2 bad command line, 77 ezdxf, Pillow or matplotlib is not installed (scripts/setup.sh installs them).
set -euo pipefail
usage() {
  echo "usage: bash scripts/render.sh IN.dxf OUT.png [--size PIXELS] [--box X0,Y0,X1,Y1 | --around POINT RADIUS]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
source=$1 target=$2
shift 2
size=1600 box="" point="" radius=""
while [ $# -gt 0 ]; do
  case "$1" in
    --size) [ $# -ge 2 ] || usage; size=$2; shift 2 ;;
    --box) [ $# -ge 2 ] || usage; box=$2; shift 2 ;;
    --around) [ $# -ge 3 ] || usage; point=$2 radius=$3; shift 3 ;;
    *) usage ;;
  esac
done
[[ $size =~ ^[0-9]+$ ]] && [ "$size" -ge 16 ] && [ "$size" -le 20000 ] || {
  echo "render: --size takes a number of pixels from 16 to 20000, not '$size'" >&2; exit 2; }
num='-?[0-9]+(\.[0-9]*)?'
if [ -n "$box" ] && ! [[ $box =~ ^$num,$num,$num,$num$ ]]; then
  echo "render: --box takes X0,Y0,X1,Y1, not '$box'" >&2; exit 2
fi
if [ -n "$point" ] && ! [[ $radius =~ ^[0-9]+(\.[0-9]*)?$ ]]; then
  echo "render: --around takes a point name and a radius, not '$radius'" >&2; exit 2
fi
[ -n "$box" ] && [ -n "$point" ] && usage
exec /usr/bin/python3 - "$source" "$target" "$size" "$box" "$point" "$radius" <<'PY'
import logging
import sys

try:
    import ezdxf
    from ezdxf import bbox
    from ezdxf.math import BoundingBox2d, Vec2, Vec3
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration, LinePolicy
    from ezdxf.addons.drawing.properties import LayoutProperties
    from ezdxf.addons.drawing.pillow import PillowBackend
    from ezdxf.tools.fonts import MonospaceFont
except (ImportError, SystemExit) as exc:  # the Pillow backend exits when Pillow is missing
    print(f"render: {exc or 'Pillow is not installed'}", file=sys.stderr)
    sys.exit(77)

logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)  # fonts the drawing names
source, target, size, box, point, radius = sys.argv[1:7]
size = int(size)
try:
    doc = ezdxf.readfile(source)
except (IOError, ezdxf.DXFError) as exc:
    print(f"render: cannot read {source}: {exc}", file=sys.stderr)
    sys.exit(1)


class Backend(PillowBackend):
    """Texts of fewer pixels than SMALL_TEXT are drawn as the outline of their box: their letters
    would be unreadable and cost most of the time of a whole drawing."""

    SMALL_TEXT = 6

    def small(self, cap_height):
        return cap_height * self.resolution < self.SMALL_TEXT

    # Small texts are measured as ezdxf's placeholder measures them, without the font.
    def get_font_measurements(self, cap_height, font=None):
        if self.small(cap_height):
            return MonospaceFont(cap_height).measurements
        return super().get_font_measurements(cap_height, font)

    def get_text_line_width(self, text, cap_height, font=None):
        if self.small(cap_height):
            return MonospaceFont(cap_height).text_width(text) * 0.8
        return super().get_text_line_width(text, cap_height, font)

    def draw_text(self, text, transform, properties, cap_height):
        if not self.small(cap_height):
            super().draw_text(text, transform, properties, cap_height)
            return
        width = self.get_text_line_width(text, cap_height)
        corners = transform.transform_vertices(Vec3.list([(0, 0), (width, 0), (width, cap_height), (0, cap_height)]))
        self.draw.polygon([self.pixel_loc(p) for p in corners], outline=properties.color)


def point_position(msp, name):
    """The insertion point of the point block whose point number is name."""
    for insert in msp.query("INSERT"):
        for attrib in insert.attribs:
            if attrib.dxf.tag == "PT#" and attrib.dxf.text.strip() == name:
                return Vec2(insert.dxf.insert)
    return None


try:
    msp = doc.modelspace()
    window = None
    if box:
        x0, y0, x1, y1 = (float(v) for v in box.split(","))
        window = BoundingBox2d([(x0, y0), (x1, y1)])
    elif point:
        at = point_position(msp, point)
        if at is None:
            print(f"render: {source} has no point {point}", file=sys.stderr)
            sys.exit(1)
        r = float(radius)
        window = BoundingBox2d([at - Vec2(r, r), at + Vec2(r, r)])
    if window is not None and (window.size.x <= 0 or window.size.y <= 0):
        print("render: the window is empty", file=sys.stderr)
        sys.exit(2)
    cache = bbox.Cache()
    extents = bbox.extents(msp, fast=True, cache=cache)
    if window is None:
        if not extents.has_data:
            print(f"render: {source} holds nothing to draw", file=sys.stderr)
            sys.exit(1)
        region = BoundingBox2d([extents.extmin, extents.extmax])
        keep = None
    else:
        region = window

        def keep(entity):  # only what reaches into the window
            b = bbox.extents([entity], fast=True, cache=cache)
            return b.has_data and BoundingBox2d([b.extmin, b.extmax]).has_intersection(window)

    # The whole drawing gets a narrow margin; a region without height or width (one line) still gets
    # a picture.
    span = max(region.size.x, region.size.y) or 1.0
    grow = Vec2(span * 0.01, span * 0.01) if window is None else Vec2(0, 0)
    if region.size.x <= 0 or region.size.y <= 0:
        grow = Vec2(span * 0.01, span * 0.01)
    region = BoundingBox2d([region.extmin - grow, region.extmax + grow])
    ratio = region.size.y / region.size.x if region.size.x > 0 else 1.0
    pixels = (size, max(1, round(size * ratio))) if ratio <= 1 else (max(1, round(size / ratio)), size)
    backend = Backend(region, image_size=pixels, margin=0)
    config = Configuration.defaults().with_changes(line_policy=LinePolicy.ACCURATE)
    paper = LayoutProperties.from_layout(msp)
    paper.set_colors("#ffffff")  # white paper: colour 7 draws black
    Frontend(RenderContext(doc), backend, config=config).draw_layout(
        msp, finalize=True, filter_func=keep, layout_properties=paper)
    backend.export(target)
except SystemExit:
    raise
except Exception as exc:  # any failure of the renderer is a failure of the run
    print(f"render: cannot render {source} into {target}: {exc}", file=sys.stderr)
    sys.exit(1)
PY
