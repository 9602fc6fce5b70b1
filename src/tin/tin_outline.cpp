// MtTIN: triangles from loops of three edges, and the outline of border loops.
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include "geometry/chain_passes.h"

#include <algorithm>
#include <cstdlib>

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

void MtTIN::AnalyzeStructure(int)
{
    if (!quiet) tinProgressStart("Analyzing TIN structure...", 0, 100);
    int pass = 0;
    int count0;
    do {
        for (int i = 1; i <= edges->count; ++i)
            if (MtUniEdge* edge = Edge(i)) edge->flags = 0;
        count0 = edges->count;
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
                // clockwise are the outer border of a piece whose hull is a triangle.
                if (loop->ring.Count() == 3 && LoopRunsCounterClockwise(loop)) {
                    MtList& ring = loop->ring;
                    int a = ring.Next(0), b = ring.Next(a), c = ring.Next(b);
                    AddTriangleFromEdges(ring.Get(a)->id, ring.Get(b)->id, ring.Get(c)->id, 0, 0);
                } else {
                    OrientShapeEdges(loop);
                }
                loop->Release();
            }
        }
        ++pass;
    } while (edges->count != count0 && pass < 2);
    if (!quiet) tinProgressEnd();
}

BoundaryPolygon* MtTIN::BuildOutline(int keepAll, int report)
{
    if (triangles.count == 0) return nullptr;
    for (int i = 1; i <= edges->count; ++i) {
        MtUniEdge* edge = Edge(i);
        if (edge == nullptr) continue;
        // Only the trace marks are cleared: a breakline keeps its forced-in bit.
        if (edge->posTri == 0 && edge->negTri == 0) DeleteEdge(i);
        else edge->flags &= static_cast<uint8_t>(~3u);
    }
    bool failed = false;
    BoundaryPolygon* list = nullptr;
    for (int i = 1; i <= edges->count; ++i) {
        for (int side : {1, 0}) {
            MtUniEdge* edge = Edge(i);
            if (edge == nullptr) break;
            if ((side == 1 ? edge->posTri : edge->negTri) != 0) continue;
            MtShape* loop = TraceShape(i, side, 1);
            if (loop == nullptr) {
                failed = true;
                continue;
            }
            VertexNode* chain = ShapeToChain(loop);
            MtList& ring = loop->ring;
            for (int k = ring.Next(0); k != 0; k = ring.Next(k)) {
                int signedHandle = ring.Get(k)->id;
                MtUniEdge* border = Edge(std::abs(signedHandle));
                if (border == nullptr) continue;
                int32_t& emptySide = signedHandle >= 0 ? border->posTri : border->negTri;
                if (emptySide == 0) emptySide = kTracedMark;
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
        }
    }
    for (int i = 1; i <= edges->count; ++i)
        if (MtUniEdge* edge = Edge(i)) {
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
