// MtTIN: empty faces of the edge graph filled with the edges of a scratch triangulation.
#include "tin/mt_tin.h"

#include "geometry/polygon_sets.h"
#include "tin/tin_box_grid.h"

#include <algorithm>
#include <vector>

void MtTIN::TriangulateBoundaries(BoundaryPolygon* list)
{
    MtTIN scratch;
    scratch.tolerance = tolerance;
    scratch.quiet = 1;
    bool any = false;
    for (BoundaryPolygon* polygon = list; polygon != nullptr; polygon = polygon->next) {
        if (polygon->chain == nullptr || chainCount(polygon->chain) < 3) continue;
        int previous = 0;
        for (VertexNode* v = polygon->chain; v != nullptr; v = v->next) {
            const double at[3] = {v->x, v->y, v->z};
            int h = scratch.AddPointXYZ(at);
            if (previous != 0 && previous != h) scratch.AddEdge(h, previous, 0.0);
            previous = h;
        }
        any = true;
    }
    if (!any) return;
    // Every edge of this TIN is kept too: a piece the tracer could not close (a chain of edges
    // ending in the face) is no ring of the list, and no new edge may cross it.
    for (int h = 1; h <= edges->count; ++h) {
        MtUniEdge* edge = Edge(h);
        MtPoint* p = edge != nullptr ? Point(edge->p1) : nullptr;
        MtPoint* q = edge != nullptr ? Point(edge->p2) : nullptr;
        if (p == nullptr || q == nullptr) continue;
        const double a[3] = {p->x, p->y, p->z}, b[3] = {q->x, q->y, q->z};
        scratch.AddEdge(scratch.AddPointXYZ(a), scratch.AddPointXYZ(b), 0.0);
    }
    if (!scratch.Triangulate(1, 0, 1, 0)) return;
    // The polygons by extents: a midpoint is tested against the polygons around it only.
    std::vector<BoundaryPolygon*> rings;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (BoundaryPolygon* polygon = list; polygon != nullptr; polygon = polygon->next) {
        if (polygon->chain == nullptr) continue;
        if (!polygon->boundsValid) polygon->BuildIndex(polygon->chain);
        for (int k = 0; k < 2; ++k) {
            lo[k] = rings.empty() ? polygon->min[k] : std::min(lo[k], polygon->min[k]);
            hi[k] = rings.empty() ? polygon->max[k] : std::max(hi[k], polygon->max[k]);
        }
        rings.push_back(polygon);
    }
    BoxGrid grid(lo, hi, static_cast<int>(rings.size()));
    for (size_t i = 0; i < rings.size(); ++i) {
        const double pad = 2 * tolerance;
        const double a[2] = {rings[i]->min[0] - pad, rings[i]->min[1] - pad};
        const double b[2] = {rings[i]->max[0] + pad, rings[i]->max[1] + pad};
        grid.Add(static_cast<int>(i) + 1, a, b);
    }
    std::vector<int> near;
    // Inside a face of kind 0 and inside no island of kind 1, a point on a border counting as
    // inside that polygon.
    auto insideSet = [&](const double p[2]) {
        grid.Query(p, p, 1, &near);
        bool included = false;
        for (int i : near) {
            BoundaryPolygon* polygon = rings[static_cast<size_t>(i) - 1];
            if (polygon->kind != 1 && included) continue;
            if (!polygon->Contains(p, 1)) continue;
            if (polygon->kind == 1) return false;
            included = true;
        }
        return included;
    };
    for (int t = 1; t <= scratch.triangles.count; ++t) {
        int v[3];
        if (!scratch.TriangleVertices(t, &v[0], &v[1], &v[2])) continue;
        MtPoint* corner[3];
        int mine[3];
        bool complete = true;
        for (int i = 0; i < 3; ++i) {
            corner[i] = scratch.Point(v[i]);
            if (corner[i] == nullptr) complete = false;
        }
        if (!complete) continue;
        for (int i = 0; i < 3; ++i) mine[i] = FindPointObject(corner[i]);
        for (int i = 0; i < 3; ++i) {
            int first = mine[i], second = mine[(i + 1) % 3];
            if (first == 0 || second == 0) continue;
            const MtPoint* a = corner[i];
            const MtPoint* b = corner[(i + 1) % 3];
            const double mid[3] = {(a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2};
            MtUniEdge* e = NewEdge(first, second, 0.0);
            if (e == nullptr) continue;
            if (FindEdgeOf(e) == 0 && insideSet(mid)) AddEdgeObject(e);
            else FreeEdge(e);
        }
    }
}
