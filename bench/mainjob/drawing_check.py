"""Checks what the main job drew for the surveys of make_survey's other kinds.

Usage: drawing_check.py features DRAWING.dxf POINTS
       drawing_check.py face DRAWING.dxf ring.txt

features: every full block of 100 shots (its cell of 200 x 200 units) must hold each kind of entity
that its features draw, at least as many as listed in EXPECTED (type, layer); the curb must carry
arcs (bulges) and the 3D edge of pavement more vertices than shots. Prints the counts of the first
block.

face: the 3DFACEs of one FACE3D figure over the ring of ring.txt (x y z per line) must be exactly
n - 2, their corners the ring's points, none of zero plan area, all turning the same way, every
ring edge a side of one face and every other side shared by two faces turning opposite ways
(with the same turning this means that the faces cover the polygon once and nothing outside it),
and their plan area the polygon's.

Prints "check ok" or "check FAILED: ..." lines; exit 1 on a failure.
"""
import collections
import sys

CELL, CELLS_PER_ROW, E0, N0, BLOCK = 200.0, 100, 10000.0, 20000.0, 100

# (type, layer) -> the least count in each block.
EXPECTED = {
    ("LWPOLYLINE", "V-CURB"): 2,       # the curb with its curve, and its OH offset
    ("POLYLINE", "V-EP"): 2,           # the 3D edge of pavement with its curve, and its OFL / OV offset
    ("LWPOLYLINE", "V-FENCE"): 3,      # the fence in pieces and its OFB offsets
    ("TEXT", "V-FENCE"): 1,            # the fence's X
    ("LINE", "V-RAIL"): 1,             # railroad ties
    ("LWPOLYLINE", "V-HEDGE"): 2,      # the hedge's sides
    ("ELLIPSE", "V-WALL"): 1,          # the stone wall
    ("TEXT", "V-UTIL-WATER"): 1,       # the water line's W
    ("LWPOLYLINE", "V-BLDG"): 2,       # two rectangles (RECT)
    ("CIRCLE", None): 4,               # the tree crowns (CIR), on the layer current then
    ("LINE", "V-UTIL-CB"): 4,          # the catch basins' pipes (JPN)
    ("3DFACE", "V-PAD"): 8,            # the pad of ten corners (FACE3D)
    ("3DFACE", "V-RWALL"): 16,         # the wall of four segments, both sides (WALL3D)
    ("INSERT", "V-UTIL-MH"): 8,        # symbols and point blocks
}


def read_pairs(path):
    with open(path, "r", encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    return [(lines[i].strip(), lines[i + 1].strip()) for i in range(0, len(lines) - 1, 2)]


def entities(path):
    """(type, layer, tags) of every record of the ENTITIES section, sub-entities included."""
    pairs = read_pairs(path)
    start = next(i for i in range(1, len(pairs)) if pairs[i] == ("2", "ENTITIES") and pairs[i - 1] == ("0", "SECTION"))
    out, cur = [], None
    for code, value in pairs[start + 1:]:
        if code == "0":
            if value == "ENDSEC":
                break
            cur = [value, None, []]
            out.append(cur)
        elif cur is not None:
            if code == "8" and cur[1] is None:
                cur[1] = value
            cur[2].append((int(code), value))
    return out


def first_point(tags):
    x = y = None
    for code, value in tags:
        if code == 10 and x is None:
            x = float(value)
        elif code == 20 and y is None:
            y = float(value)
    return x, y


def block_of(x, y):
    col, row = int((x - E0) // CELL), int((y - N0) // CELL)
    return row * CELLS_PER_ROW + col if 0 <= col < CELLS_PER_ROW and row >= 0 else None


def check_features(path, points):
    blocks = points // BLOCK
    counts = [collections.Counter() for _ in range(blocks)]
    bulges = [0] * blocks
    vertices = [0] * blocks
    owner, pending = None, None  # the block of the POLYLINE whose vertices follow; a POLYLINE before its first
    for kind, layer, tags in entities(path):
        if kind in ("VERTEX", "SEQEND", "ATTRIB"):
            if kind == "VERTEX" and pending is not None:  # a POLYLINE's own point is no vertex: the first one places it
                x, y = first_point(tags)
                b = block_of(x, y)
                owner = b if b is not None and b < blocks else None
                if owner is not None:
                    counts[owner][("POLYLINE", pending)] += 1
                    counts[owner][("POLYLINE", None)] += 1
                pending = None
            if kind == "VERTEX" and owner is not None and layer == "V-EP":
                vertices[owner] += 1
            continue
        owner, pending = None, None
        if kind == "POLYLINE":
            pending = layer
            continue
        x, y = first_point(tags)
        b = block_of(x, y) if x is not None else None
        if b is None or b >= blocks:
            continue
        counts[b][(kind, layer)] += 1
        counts[b][(kind, None)] += 1
        if kind == "LWPOLYLINE" and layer == "V-CURB":
            bulges[b] += sum(1 for code, value in tags if code == 42 and float(value) != 0.0)
    failures = []
    for b in range(blocks):
        missing = [f"{k[0]} {k[1] or '(any layer)'}: {counts[b][k]} < {n}" for k, n in EXPECTED.items() if counts[b][k] < n]
        if bulges[b] == 0:
            missing.append("no arc on the curb")
        if vertices[b] <= 2 * 14:
            missing.append(f"3D edge of pavement and offset: {vertices[b]} vertices")
        if missing:
            failures.append(f"block {b}: " + "; ".join(missing))
    if blocks:
        kinds = sorted((k for k in counts[0] if k[1] is not None), key=lambda k: (k[1], k[0]))
        print("block 0: " + ", ".join(f"{k[0]} {k[1]} {counts[0][k]}" for k in kinds) +
              f"; curb arcs {bulges[0]}, edge-of-pavement vertices {vertices[0]}")
    return failures


def check_face(path, ring_path):
    ring = [tuple(float(v) for v in line.split()) for line in open(ring_path) if line.strip()]
    n = len(ring)
    index = {}
    for i, p in enumerate(ring):
        index.setdefault((round(p[0], 3), round(p[1], 3)), i)
    faces = [tags for kind, _, tags in entities(path) if kind == "3DFACE"]
    failures = []
    if len(faces) != n - 2:
        failures.append(f"{len(faces)} faces for {n} points (want {n - 2})")
    off, far, zero, turns, area = 0, 0.0, 0, collections.Counter(), 0.0
    sides = collections.Counter()
    for tags in faces:
        c = {code: float(value) for code, value in tags if code in (10, 20, 30, 11, 21, 31, 12, 22, 32)}
        corners = [(c[10], c[20], c[30]), (c[11], c[21], c[31]), (c[12], c[22], c[32])]
        ids = []
        for p in corners:
            i = index.get((round(p[0], 3), round(p[1], 3)))
            if i is None:
                off += 1
                break
            q = ring[i]
            far = max(far, abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2]))
            ids.append(i)
        if len(ids) < 3:
            continue
        (x1, y1, _), (x2, y2, _), (x3, y3, _) = (ring[i] for i in ids)
        a = ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2.0
        if abs(a) <= 1e-12:
            zero += 1
            continue
        turns[a > 0] += 1
        area += abs(a)
        if a < 0:
            ids.reverse()
        for k in range(3):
            sides[(ids[k], ids[(k + 1) % 3])] += 1
    if off:
        failures.append(f"{off} faces with a corner that is no survey point")
    if far > 1e-6:
        failures.append(f"corners up to {far:.3g} from their survey points")
    if zero:
        failures.append(f"{zero} faces of zero plan area")
    if len(turns) > 1:
        failures.append(f"faces turning both ways: {turns[True]} and {turns[False]}")
    ring_area = sum(ring[i][0] * ring[(i + 1) % n][1] - ring[(i + 1) % n][0] * ring[i][1] for i in range(n)) / 2.0
    forward = ring_area > 0  # faces made counter-clockwise must run along the ring the same way
    bad_ring, bad_inner = 0, 0
    ring_sides = set()
    for i in range(n):
        s = (i, (i + 1) % n) if forward else ((i + 1) % n, i)
        ring_sides.add(s)
        if sides[s] != 1 or sides[(s[1], s[0])] != 0:
            bad_ring += 1
    for s, k in sides.items():
        if s in ring_sides or (s[1], s[0]) in ring_sides:
            continue
        if k != 1 or sides[(s[1], s[0])] != 1:
            bad_inner += 1
    if bad_ring:
        failures.append(f"{bad_ring} of {n} ring edges not the side of exactly one face")
    if bad_inner:
        failures.append(f"{bad_inner} inner sides not shared by two faces turning opposite ways (overlap or gap)")
    if abs(area - abs(ring_area)) > 1e-9 * abs(ring_area):
        failures.append(f"plan area {area:.6f}, polygon {abs(ring_area):.6f}")
    print(f"faces {len(faces)} for {n} points, plan area {area:.3f} of {abs(ring_area):.3f}")
    return failures


def main():
    what, dxf, arg = sys.argv[1:4]
    failures = check_features(dxf, int(arg)) if what == "features" else check_face(dxf, arg)
    for f in failures[:20]:
        print("check FAILED: " + f)
    if len(failures) > 20:
        print(f"check FAILED: and {len(failures) - 20} more")
    if not failures:
        print("check ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
