// MtTIN: duplicate, clipped copy, translation, diagnostics sink and vertex chains as points.
#include "tin/mt_tin.h"

MtTIN* MtTIN::Duplicate()
{
    auto* copy = new MtTIN;
    copy->tolerance = tolerance;
    copy->structureMode = structureMode;
    copy->helperPoints = helperPoints;
    auto copyPoint = [this, copy](int h) {
        MtPoint* p = Point(h);
        const double at[3] = {p->x, p->y, p->z};
        int c = copy->AddPointXYZ(at);
        if (MtPoint* q = copy->Point(c)) {
            q->flags = p->flags;
            q->state = p->state;
        }
        return c;
    };
    for (int e = 1; e <= edges->count; ++e) {
        MtUniEdge* edge = Edge(e);
        if (edge == nullptr || Point(edge->Lower()) == nullptr || Point(edge->Higher()) == nullptr) continue;
        int a = copyPoint(edge->Lower());
        int b = copyPoint(edge->Higher());
        if (MtUniEdge* made = copy->Edge(copy->AddEdge(a, b, 0.0))) {
            made->flags = edge->flags;
            made->breakFlags = edge->breakFlags;
        }
    }
    return copy;
}

MtTIN* MtTIN::Copy(BoundaryPolygon* list, int edge, int mode)
{
    if (messageCallback) messageCallback("Creating a copy of TIN...");
    MtTIN* copy = Duplicate();
    copy->ApplyBoundaries(list, EdgeInCopy(copy, edge), mode, 0, nullptr);
    return copy;
}

// The copy's handle of edge e of this TIN, found through its two end points; for a missing edge
// the copy's last edge when e is our last one, else 0.
int MtTIN::EdgeInCopy(MtTIN* copy, int e)
{
    MtUniEdge* source = e != 0 ? Edge(e) : nullptr;
    MtPoint* a = source ? Point(source->p1) : nullptr;
    MtPoint* b = source ? Point(source->p2) : nullptr;
    if (a != nullptr && b != nullptr) {
        const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
        return copy->FindEdge(copy->AddPointXYZ(pa), copy->AddPointXYZ(pb));
    }
    return e == LastEdgeHandle() ? copy->LastEdgeHandle() : 0;
}

void MtTIN::Translate(const double delta[3], int rebuildNow)
{
    for (int h = 1; h <= points->count; ++h)
        if (MtPoint* p = Point(h)) {
            p->x += delta[0];
            p->y += delta[1];
            p->z += delta[2];
        }
    for (int i = 0; i < 3; ++i) offset[i] += delta[i];
    points->Rebuild(tolerance, rebuildNow ? 0 : 1);
    // Both describe the old position: kept, they would refuse every query at the new one.
    DropOutline();
    delete locator;
    locator = nullptr;
}

void MtTIN::SetDiagnosticSink(MtDiagnosticSink* sink)
{
    diagnostics = sink;
    points->diagnostics = sink;
    edges->diagnostics = sink;
    triangles.diagnostics = sink;
}

void MtTIN::AddVertexChain(const VertexNode* chain, int closed, int joined)
{
    if (chain == nullptr) return;
    int previous = 0;
    for (const VertexNode* v = chain; v != nullptr; v = v->next) {
        const double at[3] = {v->x, v->y, v->z};
        int h = AddPointXYZ(at);
        if (joined && previous != 0 && h != previous) AddEdge(previous, h, 0.0);
        previous = h;
    }
    if (joined && closed) {
        const double first[3] = {chain->x, chain->y, chain->z};
        int h0 = FindPoint(first);
        if (h0 != previous) AddEdge(previous, h0, 0.0);
    }
}
