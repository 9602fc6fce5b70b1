// MtTIN: triangles from loops of three edges, and the outline of border loops.
#include "tin/mt_tin.h"
#include "tin/tin_box_grid.h"
#include "tin/tin_services.h"

#include "geometry/chain_passes.h"
#include "geometry/polygon_sets.h"
#include "geometry/predicates.h"
#include "geometry/primitives.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Put on the empty side of a traced border edge so that the border is traced once.
constexpr int32_t kTracedMark = 98765432;

}  // namespace

bool MtTIN::LoopRunsCounterClockwise(MtShape* shape)
{
    VertexNode* chain = ShapeToChain(shape);
    bool ccw = chainOrientation(chain, 0) == -1;
    freeChain(chain);
    return ccw;
}

// Step c of the structure analysis: islands inside one triangle make that triangle a face
// (the triangle goes, its edges stay, so that nothing overlaps the new edges), islands are paired
// with the face around them, and the faces are triangulated.
void MtTIN::FillFaces(BoundaryPolygon** list)
{
    // Triangles by plan box, to find the one holding a vertex strictly inside.
    double min[3], max[3];
    if (*list == nullptr || !Extents(min, max)) return;
    BoxGrid grid(min, max, triangles.count);
    for (int t = 1; t <= triangles.count; ++t) {
        MtPoint* c[3];
        if (Triangle(t) == nullptr || !ResolveCorners(t, c)) continue;
        const double lo[2] = {std::min({c[0]->x, c[1]->x, c[2]->x}), std::min({c[0]->y, c[1]->y, c[2]->y})};
        const double hi[2] = {std::max({c[0]->x, c[1]->x, c[2]->x}), std::max({c[0]->y, c[1]->y, c[2]->y})};
        grid.Add(t, lo, hi);
    }
    std::vector<int> near;
    auto holder = [&](const double at[2]) {
        grid.Query(at, at, 1, &near);
        for (int t : near) {
            MtPoint* c[3];
            if (Triangle(t) == nullptr || !ResolveCorners(t, c)) continue;
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const double p[2] = {c[i]->x, c[i]->y}, q[2] = {c[(i + 1) % 3]->x, c[(i + 1) % 3]->y};
                inside = orient2dSign(p, q, at) > 0;
            }
            if (inside) return t;
        }
        return 0;
    };
    for (BoundaryPolygon* island = *list; island != nullptr; island = island->next) {
        if (island->kind != 1 || island->chain == nullptr) continue;
        int found = 0;
        bool inside = true;
        for (VertexNode* v = island->chain; v != nullptr && inside; v = v->next) {
            const double at[2] = {v->x, v->y};
            int t = holder(at);
            if (t == 0) inside = found == 0;
            else if (found != 0 && t != found) inside = false;
            else found = t;
        }
        if (!inside || found == 0) continue;
        int c[3];
        if (!TriangleVertices(found, &c[0], &c[1], &c[2])) continue;
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (int k : {0, 2, 1, 0}) {
            const MtPoint* p = Point(c[k]);
            const double at[3] = {p->x, p->y, p->z};
            VertexNode* node = newVertex(at);
            if (node == nullptr) break;
            if (tail == nullptr) head = node;
            else tail->next = node;
            tail = node;
        }
        // The triangle goes (its edges stay), so that nothing overlaps the edges added around
        // the island; a second island in it finds it gone.
        DeleteTriangle(found, 0);
        BoundaryPolygon* face = newBoundaryPolygon(nullptr, 0);
        face->chain = head;
        face->next = *list;
        *list = face;
    }
    for (BoundaryPolygon* island = *list; island != nullptr; island = island->next) {
        if (island->kind != 1 || island->chain == nullptr) continue;
        double lo[3], hi[3];
        chainExtents(island->chain, lo, hi);
        bool paired = false;
        for (BoundaryPolygon* face = *list; face != nullptr && !paired; face = face->next) {
            if (face->kind != 0 || face->chain == nullptr) continue;
            double flo[3], fhi[3];
            chainExtents(face->chain, flo, fhi);
            if (lo[0] < flo[0] || lo[1] < flo[1] || hi[0] > fhi[0] || hi[1] > fhi[1]) continue;
            paired = true;
            for (VertexNode* v = island->chain; v != nullptr && paired; v = v->next) {
                const double at[2] = {v->x, v->y};
                if (pointInChainStrict(at, face->chain) != 1) paired = false;
            }
        }
        if (!paired) {
            freeChain(island->chain);
            island->chain = nullptr;
        }
    }
    TriangulateBoundaries(*list);
}

void MtTIN::AnalyzeStructure(int fill)
{
    const bool filling = structureMode == 1 || fill == 1;
    if (!quiet) tinProgressStart("Analyzing TIN structure...", 0, 100);
    int pass = 0;
    int count0;
    do {
        for (int i = 1; i <= edges->count; ++i)
            if (MtUniEdge* edge = Edge(i)) edge->flags = 0;
        count0 = edges->count;
        BoundaryPolygon* faces = nullptr;
        for (int i = 1; i <= edges->count; ++i) {
            if (i % 500 == 0 && !quiet && count0 > 0)
                tinProgressPos(static_cast<int>(50LL * i / count0 + 50LL * pass));
            for (int side : {1, 0}) {
                MtUniEdge* edge = Edge(i);
                if (edge == nullptr) break;
                bool open = side == 1 ? edge->posTri == 0 && !(edge->flags & 1) : edge->negTri == 0 && !(edge->flags & 2);
                if (!open) continue;
                MtShape* loop = TraceShape(i, side, 0);
                if (loop == nullptr) continue;
                // Three edges around a bounded face make a triangle; three edges running
                // clockwise are the outer border of a piece whose hull is a triangle, and three
                // in a line (no area) are a face like any larger one.
                if (loop->ring.Count() == 3 && LoopRunsCounterClockwise(loop)) {
                    MtList& ring = loop->ring;
                    int a = ring.Next(0), b = ring.Next(a), c = ring.Next(b);
                    AddTriangleFromEdges(ring.Get(a)->id, ring.Get(b)->id, ring.Get(c)->id, 0, 0);
                } else {
                    OrientShapeEdges(loop);
                    if (filling && pass == 0) {
                        VertexNode* chain = ShapeToChain(loop);
                        BoundaryPolygon* face = newBoundaryPolygon(nullptr, chainOrientation(chain, 0) == -1 ? 0 : 1);
                        face->chain = chain;
                        face->next = faces;
                        faces = face;
                    }
                }
                loop->Release();
            }
            if (filling && pass == 0 && i == count0) break;
        }
        if (filling && pass == 0) FillFaces(&faces);
        freePolygonList(&faces);
        ++pass;
    } while (edges->count != count0 && pass < 2);
    if (!quiet) tinProgressEnd();
}

BoundaryPolygon* MtTIN::BuildOutline(int keepAll, int report)
{
    if (triangles.count == 0) return nullptr;
    // One pass: edges without triangles go, the others keep only the forced-in bit of a
    // breakline, and the sides without a triangle are noted in the order they are traced.
    struct OpenSide {
        int edge, side;
    };
    std::vector<OpenSide> open;
    for (int i = 1; i <= edges->count; ++i) {
        MtUniEdge* edge = Edge(i);
        if (edge == nullptr) continue;
        if (edge->posTri == 0 && edge->negTri == 0) {
            DeleteEdge(i);
            continue;
        }
        edge->flags &= static_cast<uint8_t>(0x20);
        if (edge->posTri == 0) open.push_back({i, 1});
        if (edge->negTri == 0) open.push_back({i, 0});
    }
    bool failed = false;
    BoundaryPolygon* list = nullptr;
    std::vector<int> marked;  // edges whose empty side holds the traced mark
    // Traces the loop from the side unless a triangle or the mark is there; false when the trace
    // failed (it may have removed a triangle, which opens sides not noted).
    auto trace = [&](int i, int side) {
        MtUniEdge* edge = Edge(i);
        if (edge == nullptr || (side == 1 ? edge->posTri : edge->negTri) != 0) return true;
        MtShape* loop = TraceShape(i, side, 1);
        if (loop == nullptr) return false;
        VertexNode* chain = ShapeToChain(loop);
        MtList& ring = loop->ring;
        for (int k = ring.Next(0); k != 0; k = ring.Next(k)) {
            int signedHandle = ring.Get(k)->id;
            MtUniEdge* border = Edge(std::abs(signedHandle));
            if (border == nullptr) continue;
            int32_t& emptySide = signedHandle >= 0 ? border->posTri : border->negTri;
            if (emptySide == 0) {
                emptySide = kTracedMark;
                marked.push_back(std::abs(signedHandle));
            }
        }
        int orientation = chainOrientation(chain, 0);
        if (orientation == 1 || keepAll) {
            BoundaryPolygon* polygon = newBoundaryPolygon(nullptr, orientation == 1 ? 1 : 0);
            polygon->chain = chain;
            polygon->next = list;
            list = polygon;
        } else {
            freeChain(chain);
        }
        loop->Release();
        return true;
    };
    size_t next = 0;
    while (next < open.size() && !failed) {
        failed = !trace(open[next].edge, open[next].side);
        ++next;
    }
    // After a failure every side from there on is looked at again.
    if (failed) {
        const OpenSide last = open[next - 1];
        for (int i = last.edge; i <= edges->count; ++i)
            for (int side : {1, 0}) {
                if (i == last.edge && side >= last.side) continue;
                if (Edge(i) == nullptr) break;
                if (!trace(i, side)) failed = true;
            }
    }
    for (int e : marked)
        if (MtUniEdge* edge = Edge(e)) {
            if (edge->posTri == kTracedMark) edge->posTri = 0;
            if (edge->negTri == kTracedMark) edge->negTri = 0;
        }
    if (report && failed)
        tinPrintf("Error: Unable to create outline of the TIN properly.\n"
                  "This indicates a presence of problems along the periphery of TIN file.\n");
    if (report && failed) CheckStructure(this);
    return list;
}

void MtTIN::EnsureOutline()
{
    if (outline != nullptr) return;
    outline = BuildOutline(1, 0);
    bool seeded = false;
    for (BoundaryPolygon* polygon = outline; polygon != nullptr; polygon = polygon->next) {
        polygon->kind = polygon->kind == 0 ? 1 : 0;
        if (polygon->chain == nullptr) continue;
        polygon->BuildIndex(polygon->chain);
        for (VertexNode* v = polygon->chain; v != nullptr; v = v->next) {
            if (!seeded) {
                outlineMin[0] = outlineMax[0] = v->x;
                outlineMin[1] = outlineMax[1] = v->y;
                outlineMin[2] = outlineMax[2] = v->z;
                seeded = true;
            }
            outlineMin[0] = std::min(outlineMin[0], v->x);
            outlineMin[1] = std::min(outlineMin[1], v->y);
            outlineMax[0] = std::max(outlineMax[0], v->x);
            outlineMax[1] = std::max(outlineMax[1], v->y);
        }
    }
}
