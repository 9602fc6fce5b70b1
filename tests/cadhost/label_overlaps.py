"""Checks the point labels of a drawing after the overlap fix against the same drawing before it,
with ezdxf (an independent reader) and its text extents measured with a real font.

    label_overlaps.py BEFORE.dxf AFTER.dxf MAXSHIFT [list]

Labels are the visible attributes of the point blocks (SRVPNO*) and the texts tagged with one
point name; symbols are the other inserts. A label is matched across the drawings by its point,
its tag (or its text) and its order. Checked after the fix: no two label boxes overlap, no label
box overlaps a symbol, no label moved farther than MAXSHIFT of its text heights, and a label
moved farther than its text height has a LINE on its layer from its point to its box.
Prints "overlaps_before=N labels=N moved=N leaders=N farthest=H", a FAIL line per fault and, with
"list", a MOVED line per label moved.

Exit codes: 0 sound, 1 a fault or an unreadable file, 2 bad command line, 77 ezdxf is missing.
"""
import logging
import math
import sys

try:
    import ezdxf
    from ezdxf import bbox
except ImportError:
    sys.exit(77)

logging.disable(logging.WARNING)


def box_of(entities, fast):
    b = bbox.extents(entities, fast=fast)
    return (b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y) if b.has_data else None


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def tarnex_name(e):
    if not e.has_xdata("TARNEX"):
        return None
    items = [v for c, v in e.get_xdata("TARNEX") if c == 1000]
    return items[1] if len(items) >= 2 else None


def read(path):
    doc = ezdxf.readfile(path)
    labels, symbols, lines, points = {}, [], [], {}
    count = {}

    def add(key, e, at):
        n = count.get(key, 0)
        count[key] = n + 1
        labels[key + (n,)] = {"entity": e, "point": at, "box": box_of([e], False), "height": e.dxf.height,
                              "layer": e.dxf.layer, "anchor": e.dxf.insert}
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "INSERT" and e.dxf.name.upper().startswith("SRVPNO"):
            name = tarnex_name(e)
            points[name] = e.dxf.insert
            for a in e.attribs:
                if a.dxf.text and not (a.dxf.get("flags", 0) & 1):
                    add((name, a.dxf.tag), a, e.dxf.insert)
        elif kind == "INSERT":
            if e.has_xdata("PNTNO"):
                points.setdefault(tarnex_name(e), e.dxf.insert)
            box = box_of([v for v in e.virtual_entities() if v.dxftype() not in ("ATTDEF", "ATTRIB")], True)
            if box:
                symbols.append(box)
        elif kind == "TEXT" and tarnex_name(e) and "-" not in tarnex_name(e):
            add((tarnex_name(e), e.dxf.text), e, None)
        elif kind == "POINT" and e.has_xdata("PNTNO"):
            points.setdefault(tarnex_name(e), e.dxf.location)
        elif kind == "LINE":
            lines.append(e)
    for key, label in labels.items():
        if label["point"] is None:
            label["point"] = points.get(key[0])
    return labels, symbols, lines


def overlapping_pairs(boxes):
    """Pairs of overlapping boxes, by a sweep along x."""
    order = sorted(range(len(boxes)), key=lambda i: boxes[i][0])
    active, pairs = [], []
    for i in order:
        b = boxes[i]
        active = [j for j in active if boxes[j][2] > b[0]]
        pairs += [(j, i) for j in active if overlap(boxes[j], b)]
        active.append(i)
    return pairs


def distance_to_box(p, b):
    dx = max(b[0] - p[0], 0.0, p[0] - b[2])
    dy = max(b[1] - p[1], 0.0, p[1] - b[3])
    return math.hypot(dx, dy)


def main(before_path, after_path, max_shift, listed):
    before, _, _ = read(before_path)
    after, symbols, lines = read(after_path)
    faults = []
    if set(before) != set(after):
        faults.append(f"labels differ: {len(before)} before, {len(after)} after")
    keys = [k for k in after if after[k]["box"]]
    boxes = [after[k]["box"] for k in keys]
    old = [before[k]["box"] for k in before if before[k]["box"]]
    for i, j in overlapping_pairs(boxes):
        faults.append(f"labels {keys[i]} and {keys[j]} overlap")
    for i, j in overlapping_pairs(boxes + symbols):
        if i < len(keys) <= j or j < len(keys) <= i:
            k = keys[min(i, j)]
            faults.append(f"label {k} overlaps a symbol")
    starts = {}
    for line in lines:
        s = line.dxf.start
        starts.setdefault((round(s.x, 6), round(s.y, 6), line.dxf.layer), []).append(line)
    moved = leaders = 0
    farthest = 0.0
    for k in keys:
        a, b = after[k], before.get(k)
        if not b:
            continue
        h = a["height"]
        shift = math.hypot(a["anchor"].x - b["anchor"].x, a["anchor"].y - b["anchor"].y)
        farthest = max(farthest, shift / h)
        if shift > 1e-9:
            moved += 1
            if listed:
                listed.append(f"MOVED {k}")
        if shift > max_shift * h + 1e-6:
            faults.append(f"label {k} moved {shift / h:.2f} text heights")
        if shift > h + 1e-6:
            p = a["point"]
            near = [ln for ln in starts.get((round(p.x, 6), round(p.y, 6), a["layer"]), [])
                    if distance_to_box(ln.dxf.end, a["box"]) <= h]
            if near:
                leaders += 1
            else:
                faults.append(f"label {k} moved {shift / h:.2f} text heights without a leader")
    print(f"overlaps_before={len(overlapping_pairs(old))} labels={len(keys)} moved={moved} leaders={leaders} "
          f"farthest={farthest:.2f}")
    for f in faults[:50]:
        print("FAIL " + f)
    for m in listed[1:]:
        print(m)
    return 1 if faults else 0


if len(sys.argv) not in (4, 5) or (len(sys.argv) == 5 and sys.argv[4] != "list"):
    print(__doc__)
    sys.exit(2)
try:
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3]), ["list"] if len(sys.argv) == 5 else []))
except (IOError, ezdxf.DXFError) as exc:
    print(f"cannot read: {exc}")
    sys.exit(1)
