// MtTIN::Reduce: the TIN simplified by quadric edge collapse down to a tolerance.
//
// The TIN is copied into a simplification model (vertex h - 1 for point h, coordinates relative to
// the first point so that the quadrics keep their precision), emptied, decimated and rebuilt from
// the remaining faces. The vertices of breaklines and of the outline are fixed, so every breakline
// edge and the outline come back unchanged, and no contraction may leave a face clockwise or flat
// in plan.
#include "tin/mt_tin.h"
#include "tin/mx_qslim.h"
#include "tin/tin_services.h"

#include <cstdio>
#include <vector>

namespace {

struct KeptBreakline {
    int a, b;        // model vertices
    uint8_t flags;
};

}  // namespace

int MtTIN::Reduce(double tolerance)
{
    const int pointCount = points->count, edgeCount = edges->count, triangleCount = triangles.count;
    MxStdModel model(100, 100);
    double origin[3] = {0, 0, 0};
    for (int h = 1; h <= pointCount; ++h)
        if (MtPoint* p = Point(h)) {
            origin[0] = p->x, origin[1] = p->y, origin[2] = p->z;
            break;
        }
    for (int h = 1; h <= pointCount; ++h) {
        MtPoint* p = Point(h);
        if (p == nullptr) model.AddVertex(0, 0, 0, 0);
        else model.AddVertex(p->x - origin[0], p->y - origin[1], p->z - origin[2], p->flags == 0 ? 1 : 0);
    }
    int faceCount = 0;
    for (int t = 1; t <= triangleCount; ++t) {
        int a, b, c;
        if (Triangle(t) == nullptr || !TriangleVertices(t, &a, &b, &c)) continue;
        if (a > pointCount || b > pointCount || c > pointCount) continue;
        model.AddFace(uint32_t(a - 1), uint32_t(b - 1), uint32_t(c - 1), 1);
        ++faceCount;
    }

    MxEdgeQSlim slim(model);
    std::vector<KeptBreakline> breaklines;
    for (int h = 1; h <= edgeCount; ++h) {
        MtUniEdge* e = Edge(h);
        if (e == nullptr || e->p1 > pointCount || e->p2 > pointCount) continue;
        if (e->breakFlags) {
            breaklines.push_back({e->p1 - 1, e->p2 - 1, e->breakFlags});
            slim.FixVertex(e->p1 - 1);
            slim.FixVertex(e->p2 - 1);
        }
    }

    for (int t = 1; t <= triangleCount; ++t) DeleteTriangle(t, 0);
    for (int h = 1; h <= edgeCount; ++h) DeleteEdge(h);
    for (int h = 1; h <= pointCount; ++h) DeletePoint(h);

    slim.boundaryWeight = 1000.0;
    slim.weightingPolicy = 0;
    slim.joinOnly = 0;
    slim.placementPolicy = 3;
    slim.compactnessRatio = 0.0;
    slim.meshingPenalty = 1.0;
    slim.keepOutline = 1;
    slim.planCheck = 1;
    slim.Initialize();
    slim.DecimateToTolerance(tolerance * tolerance);

    // Each kept vertex becomes a point once; its flag byte carries the tag back.
    std::vector<int> handleOf(size_t(model.VertexCount()), 0);
    auto position = [&](int v, double out[3]) {
        const MxVertex& m = model.Vertex(v);
        out[0] = m.x + origin[0];
        out[1] = m.y + origin[1];
        out[2] = m.z + origin[2];
    };
    int added = 0;
    for (int f = model.FaceCount() - 1; f >= 0; --f) {
        if (!model.FaceValid(f)) continue;
        double c[3][3];
        for (int i = 0; i < 3; ++i) {
            int v = int(model.Face(f).v[i]);
            position(v, c[i]);
            if (handleOf[size_t(v)] == 0) {
                handleOf[size_t(v)] = AddPointXYZ(c[i]);
                if (MtPoint* p = Point(handleOf[size_t(v)])) p->flags = model.Vertex(v).tag == 0 ? 1 : 0;
            }
        }
        if (AddTriangleXYZ(c[0], c[1], c[2], 0) > 0) ++added;
        else
            tinPrintf("\nTriangle failed to be added at (%.1f,%.1f),(%.1f,%.1f),(%.1f,%.1f)", c[0][0], c[0][1], c[1][0],
                      c[1][1], c[2][0], c[2][1]);
    }
    for (const KeptBreakline& k : breaklines) {
        int a = handleOf[size_t(k.a)], b = handleOf[size_t(k.b)];
        if (a == 0 || b == 0) continue;
        if (MtUniEdge* e = Edge(FindEdge(a, b))) e->breakFlags = k.flags;
    }

    char text[64];
    std::snprintf(text, sizeof text, "%d triangles reduced to %d.\n", faceCount, added);
    tinMessageBox(text);
    return faceCount != added ? 1 : 0;
}
