// MtTIN::Reduce: the TIN simplified by quadric edge collapse down to a tolerance.
//
// The TIN is copied into a simplification model (one vertex per point handle, in plan order,
// coordinates relative to the first point so that the quadrics keep their precision), emptied,
// decimated and rebuilt from the remaining faces. The vertices of breaklines and of the outline
// are fixed, so every breakline edge and the outline come back unchanged, and no contraction may
// leave a face clockwise or flat in plan, nor make a new sliver in plan.
#include "tin/mt_tin.h"
#include "tin/mt_tmesh.h"
#include "tin/mx_qslim.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    // The vertices go in along a Morton curve of the plan, so that neighbours lie close in memory;
    // handles without a point come last.
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int h = 1; h <= pointCount; ++h)
        if (MtPoint* p = Point(h)) {
            lo[0] = std::min(lo[0], p->x), hi[0] = std::max(hi[0], p->x);
            lo[1] = std::min(lo[1], p->y), hi[1] = std::max(hi[1], p->y);
        }
    const double w = std::max(hi[0] - lo[0], 1e-300), d = std::max(hi[1] - lo[1], 1e-300);
    std::vector<std::pair<uint64_t, int>> byPlace;
    byPlace.reserve(size_t(pointCount));
    for (int h = 1; h <= pointCount; ++h) {
        MtPoint* p = Point(h);
        byPlace.push_back({p != nullptr ? mortonKey((p->x - lo[0]) / w, (p->y - lo[1]) / d) : UINT64_MAX, h});
    }
    std::sort(byPlace.begin(), byPlace.end());
    std::vector<int> vertexOf(size_t(pointCount) + 1, -1);
    for (const auto& [key, h] : byPlace) {
        MtPoint* p = Point(h);
        vertexOf[size_t(h)] = p == nullptr ? model.AddVertex(0, 0, 0, 0)
                                           : model.AddVertex(p->x - origin[0], p->y - origin[1], p->z - origin[2],
                                                             p->flags == 0 ? 1 : 0);
    }
    int faceCount = 0;
    for (int t = 1; t <= triangleCount; ++t) {
        int a, b, c;
        if (Triangle(t) == nullptr || !TriangleVertices(t, &a, &b, &c)) continue;
        if (a > pointCount || b > pointCount || c > pointCount) continue;
        model.AddFace(uint32_t(vertexOf[size_t(a)]), uint32_t(vertexOf[size_t(b)]), uint32_t(vertexOf[size_t(c)]), 1);
        ++faceCount;
    }

    MxEdgeQSlim slim(model);
    std::vector<KeptBreakline> breaklines;
    for (int h = 1; h <= edgeCount; ++h) {
        MtUniEdge* e = Edge(h);
        if (e == nullptr || e->p1 > pointCount || e->p2 > pointCount) continue;
        if (e->breakFlags) {
            int a = vertexOf[size_t(e->p1)], b = vertexOf[size_t(e->p2)];
            breaklines.push_back({a, b, e->breakFlags});
            slim.FixVertex(a);
            slim.FixVertex(b);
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
    slim.planCompactnessLimit = kSliverCompactness;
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
