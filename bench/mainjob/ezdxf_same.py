"""Writes the entities of a drawing saved by the main job again with ezdxf and times it.

Usage: ezdxf_same.py DRAWING.dxf OUT.dxf. The entities (with their attributes, vertices and
extended data), layers and block names are taken from DRAWING.dxf first (not timed); then a new
drawing is made with ezdxf, every entity added through its ordinary calls and the file saved
(timed). Prints "ezdxf_seconds S entities N".
"""
import sys
import time

import ezdxf


def read_tags(path):
    with open(path, "r", encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    pairs = []
    for i in range(0, len(lines) - 1, 2):
        pairs.append((int(lines[i].strip()), lines[i + 1].rstrip("\r")))
    return pairs


def split_entities(pairs):
    """The records of the ENTITIES section: (type, tags) in file order."""
    start = None
    for i in range(len(pairs) - 1):
        if pairs[i] == (2, "ENTITIES") and pairs[i - 1] == (0, "SECTION"):
            start = i + 1
            break
    records = []
    if start is None:
        return records
    current = None
    for code, value in pairs[start:]:
        if code == 0:
            if value == "ENDSEC":
                break
            current = (value, [])
            records.append(current)
        elif current is not None:
            current[1].append((code, value))
    return records


def group(records):
    """Entities with their sub-entities (ATTRIB after INSERT, VERTEX after POLYLINE)."""
    out = []
    for kind, tags in records:
        if kind in ("ATTRIB", "VERTEX") and out:
            out[-1][2].append((kind, tags))
        elif kind == "SEQEND":
            continue
        else:
            out.append((kind, tags, []))
    return out


def main_attribs(tags):
    attribs, xdata, app = {}, [], None
    for code, value in tags:
        if code == 1001:
            app = value
            xdata.append((app, []))
        elif app is not None:
            xdata[-1][1].append((code, int(value) if 1060 <= code <= 1071 else value))
        elif code not in attribs:
            attribs[code] = value
    return attribs, xdata


def num(attribs, code, default=0.0):
    return float(attribs.get(code, default))


def point(attribs, base=10):
    return (num(attribs, base), num(attribs, base + 10), num(attribs, base + 20))


def make(doc, msp, entity):
    kind, tags, subs = entity
    a, xdata = main_attribs(tags)
    common = {"layer": a.get(8, "0")}
    if kind == "POINT":
        e = msp.add_point(point(a), dxfattribs=common)
    elif kind == "LINE":
        e = msp.add_line(point(a), point(a, 11), dxfattribs=common)
    elif kind == "TEXT":
        e = msp.add_text(a.get(1, ""), dxfattribs=dict(common, insert=point(a), height=num(a, 40, 1.0),
                                                      rotation=num(a, 50)))
    elif kind == "INSERT":
        e = msp.add_blockref(a.get(2, ""), point(a), dxfattribs=dict(
            common, xscale=num(a, 41, 1.0), yscale=num(a, 42, 1.0), zscale=num(a, 43, 1.0), rotation=num(a, 50)))
        for _, sub in subs:
            s, _ = main_attribs(sub)
            e.add_attrib(s.get(2, ""), s.get(1, ""), point(s), dxfattribs={
                "layer": s.get(8, "0"), "height": num(s, 40, 1.0), "rotation": num(s, 50)})
    elif kind == "LWPOLYLINE":
        vertices = []
        for c, v in tags:
            if c == 10:
                vertices.append([float(v), 0.0, 0.0])
            elif c == 20 and vertices:
                vertices[-1][1] = float(v)
            elif c == 42 and vertices:
                vertices[-1][2] = float(v)
        e = msp.add_lwpolyline(vertices, format="xyb", close=int(a.get(70, 0)) & 1 == 1,
                               dxfattribs=dict(common, elevation=num(a, 38)))
    elif kind == "POLYLINE":
        vertices = [point(main_attribs(sub)[0]) for _, sub in subs]
        closed = int(a.get(70, 0)) & 1 == 1
        if int(a.get(70, 0)) & 8:
            e = msp.add_polyline3d(vertices, close=closed, dxfattribs=common)
        else:
            e = msp.add_polyline2d(vertices, close=closed, dxfattribs=common)
    elif kind == "CIRCLE":
        e = msp.add_circle(point(a), num(a, 40, 1.0), dxfattribs=common)
    elif kind == "ELLIPSE":
        e = msp.add_ellipse(point(a), point(a, 11), num(a, 40, 1.0), num(a, 41), num(a, 42, 6.283185307179586),
                            dxfattribs=common)
    elif kind == "3DFACE":
        e = msp.add_3dface([point(a), point(a, 11), point(a, 12), point(a, 13)], dxfattribs=common)
    else:
        return 0
    for app, values in xdata:
        if app not in doc.appids:
            doc.appids.new(app)
        e.set_xdata(app, values)
    return 1


def main():
    entities = group(split_entities(read_tags(sys.argv[1])))
    layers = sorted({main_attribs(t)[0].get(8, "0") for _, t, _ in entities})
    blocks = sorted({main_attribs(t)[0].get(2, "") for k, t, _ in entities if k == "INSERT"})
    start = time.perf_counter()
    doc = ezdxf.new("R2000")
    for name in layers:
        if name not in doc.layers:
            doc.layers.add(name)
    for name in blocks:
        blk = doc.blocks.new(name)
        blk.add_circle((0, 0), 0.5)
    msp = doc.modelspace()
    made = sum(make(doc, msp, e) for e in entities)
    doc.saveas(sys.argv[2])
    seconds = time.perf_counter() - start
    print(f"ezdxf_seconds {seconds:.3f} entities {made}")


if __name__ == "__main__":
    main()
