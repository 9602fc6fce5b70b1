"""Writes and reads drawings with ezdxf (an independent writer and reader) for the angle and label tests.

    ezdxf_angles.py make OUT.dxf   a drawing whose entities and text style are turned by known angles
    ezdxf_angles.py dump IN.dxf    one line per entity of model space and of every block:
        LAYOUT TYPE key=value ... (angles as the file holds them, points as x,y; text entities with
        box=x0,y0,x1,y1 measured with a real font; INSERTs with their ATTRIBs on lines that follow)
        and STYLE NAME oblique=value for every text style

Exit codes: 0 done, 1 the file could not be read, 2 bad command line, 77 ezdxf is missing.
"""
import logging
import sys

try:
    import ezdxf
    from ezdxf import bbox
except ImportError:
    sys.exit(77)

logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)

KEYS = ("name", "tag", "text", "insert", "rotation", "oblique", "height", "char_height", "start_angle",
        "end_angle", "angle", "xscale", "yscale", "start_param", "end_param", "halign", "align_point", "flags")


def value_text(v):
    if isinstance(v, float):
        return f"{v:.10g}"
    if hasattr(v, "x"):
        return f"{v.x:.10g},{v.y:.10g}"
    return str(v).replace(" ", "_")


def describe(layout, e):
    parts = [layout, e.dxftype()]
    for key in KEYS:
        if e.dxf.hasattr(key):
            parts.append(f"{key}={value_text(e.dxf.get(key))}")
    if e.dxftype() in ("TEXT", "ATTRIB", "ATTDEF") and e.dxf.get("text", ""):
        box = bbox.extents([e], fast=False)
        if box.has_data:
            parts.append(f"box={box.extmin.x:.6g},{box.extmin.y:.6g},{box.extmax.x:.6g},{box.extmax.y:.6g}")
    if e.dxftype() == "INSERT":
        box = bbox.extents([v for v in e.virtual_entities() if v.dxftype() != "ATTDEF"], fast=True)
        if box.has_data:
            parts.append(f"box={box.extmin.x:.6g},{box.extmin.y:.6g},{box.extmax.x:.6g},{box.extmax.y:.6g}")
    return " ".join(parts)


def dump(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as exc:  # any failure to read is a failure of the file
        print(f"{path}: cannot read: {exc}")
        return 1
    layouts = [("*Model_Space", doc.modelspace())]
    layouts += [(b.name, b) for b in doc.blocks if not b.name.lower().startswith(("*model", "*paper"))]
    for name, layout in layouts:
        for e in layout:
            print(describe(name, e))
            if e.dxftype() == "INSERT":
                for a in e.attribs:
                    print(describe(name, a))
    for style in doc.styles:
        print(f"STYLE {style.dxf.name} oblique={value_text(style.dxf.get('oblique', 0.0))}")
    return 0


def make(path):
    doc = ezdxf.new("R2000")
    doc.styles.new("SLANTED", dxfattribs={"font": "txt", "oblique": 15.0})
    msp = doc.modelspace()
    blk = doc.blocks.new("SYM")
    blk.add_line((-0.5, 0), (0.5, 0))
    blk.add_attdef("PT#", (0.75, 0.25), dxfattribs={"height": 1.0, "rotation": 10.0})
    ref = msp.add_blockref("SYM", (20, 20), dxfattribs={"rotation": 90.0, "xscale": 2.0, "yscale": 2.0})
    ref.add_attrib("PT#", "101", (20, 21.5), dxfattribs={"height": 2.0, "rotation": 100.0})
    msp.add_blockref("SYM", (30, 20), dxfattribs={"rotation": 359.5})
    msp.add_text("Turned", dxfattribs={"height": 0.5, "insert": (4, 4), "rotation": 30.0, "oblique": 15.0})
    msp.add_arc((0, 0), 2, 10, 80)
    msp.add_mtext("Mtext", dxfattribs={"char_height": 0.3, "insert": (8, 8), "rotation": 45.0})
    msp.add_ellipse((0, 0), major_axis=(2, 0), ratio=0.5, start_param=0.5, end_param=2.5)
    msp.add_point((7, 7), dxfattribs={"angle": 12.5})
    msp.add_shape("TREE", (3, 3), 1.0, dxfattribs={"rotation": 33.0, "oblique": 5.0})
    doc.saveas(path)
    return 0


if len(sys.argv) != 3 or sys.argv[1] not in ("make", "dump"):
    print(__doc__)
    sys.exit(2)
sys.exit(make(sys.argv[2]) if sys.argv[1] == "make" else dump(sys.argv[2]))
