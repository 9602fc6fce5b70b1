"""Writes a release-15 DXF file with ezdxf (an independent writer) for the reader's tests.

Usage: ezdxf_make.py OUT.dxf. Exit codes: 0 written, 77 ezdxf is missing.
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)

doc = ezdxf.new("R2000")
doc.appids.new("TARNEX")
doc.layers.add("FENCE", color=3)
msp = doc.modelspace()
line = msp.add_line((0, 0, 0), (10, 5, 1), dxfattribs={"layer": "FENCE"})
line.set_xdata("TARNEX", [(1000, "a.crd"), (1000, "1-5"), (1070, 7)])
msp.add_circle((1, 2), 3.5)
msp.add_arc((0, 0), 2, 10, 80)
msp.add_text("Hello", dxfattribs={"height": 0.5, "insert": (4, 4)})
msp.add_mtext("Two\\Plines", dxfattribs={"char_height": 0.3, "insert": (8, 8)})
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0), (5, 5)], format="xyseb", close=True)
msp.add_polyline2d([(0, 0), (1, 1), (2, 0)])
msp.add_polyline3d([(0, 0, 0), (1, 1, 1), (2, 0, 2)])
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
msp.add_point((7, 7, 7))
blk = doc.blocks.new("SYM")
blk.add_circle((0, 0), 1)
blk.add_attdef("PT#", (0, 0), dxfattribs={"height": 0.2})
ref = msp.add_blockref("SYM", (20, 20))
ref.add_attrib("PT#", "101", (20, 20))
xrec = doc.rootdict.add_new_dict("MOLT_XML").add_xrecord("name")
xrec.reset([(1, "C:\\jobs\\a.crd")])
doc.saveas(sys.argv[1])
