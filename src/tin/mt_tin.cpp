// MtTIN: construction and destruction, memory report, points and edges, breaklines.
#include "tin/mt_tin.h"
#include "tin/mt_allocator.h"
#include "tin/tin_services.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

// The probe workPoint is made before pointPool is created, so it takes no slot of that pool. That
// is why the destructor, after closing the pools, still has to release it separately with
// FreePoint.
MtTIN::MtTIN()
{
    points = new MtKdTree(3, 40);
    edges = new MtList(10);
    points->twoD = 1;
    workPoint = NewPoint(0, 0, 0);
    triangles.EnsureQueue(2);
    pointPool = new MtAllocator(sizeof(MtPoint));
    edgePool = new MtAllocator(sizeof(MtUniEdge));
    trianglePool = new MtAllocator(sizeof(MtTri));
}

MtTIN::~MtTIN()
{
    // The teardown returns no slots: the pools go as a whole.
    pointPool->Close();
    edgePool->Close();
    trianglePool->Close();
    delete locator;
    locator = nullptr;
    delete points;
    points = nullptr;
    delete edges;
    edges = nullptr;
    FreePoint(workPoint);
    workPoint = nullptr;
    DropOutline();
    freeDxfLayers(&dxfList);
}

void MtTIN::DropOutline() { freePolygonList(&outline); }

int MtTIN::OwnedMemory()
{
    int main = SizeOf();
    int tree = points->MemoryUsage() + points->SizeOf();
    int allocator = pointPool->SizeOf() + pointPool->MemoryUsage();
    int edgesPart = 0;
    for (int h = 1; h <= points->count; ++h)
        if (MtPoint* p = Point(h)) edgesPart += p->edges.SizeOf() + p->edges.MemoryUsage();
    int pointBytes = tree + allocator;
    int edgeBytes = edges->MemoryUsage() + edges->SizeOf() + edgePool->MemoryUsage() + edgePool->SizeOf();
    int shapes = triangles.MemoryUsage() + trianglePool->MemoryUsage() + trianglePool->SizeOf();
    int cache = work.MemoryUsage();
    tinPrintf("Points tree: %d, allocator %d, edges part %d\n", tree, allocator, edgesPart);
    tinPrintf("Main size %d, points %d, edges %d, shapes %d, cache %d\n", main, pointBytes, edgeBytes, shapes, cache);
    return main + pointBytes + edgeBytes + shapes + cache;
}

// ---- points ----

// Searched by position: the tree passes over an entry whose id equals the probe's, which would
// hide the match of a point of another TIN whose id happens to be that handle.
int MtTIN::FindPointObject(MtPoint* point)
{
    if (point == nullptr) return 0;
    const double at[3] = {point->x, point->y, point->z};
    return FindPoint(at);
}

// Returns the handle of a point already within tolerance in plan, in which case the given z is not
// used; otherwise stores a new point. With the default tolerance 1e-6, x = 0.0000005 answers the
// point at x = 0 with the same y. Returns 0 when no point could be made.
int MtTIN::AddPointXYZ(const double xyz[3])
{
    workPoint->x = xyz[0];
    workPoint->y = xyz[1];
    workPoint->z = xyz[2];
    MtKdTree::Node* leaf = nullptr;
    // On a miss the search leaves its end node in leaf, and InsertAtNode takes it from there. The
    // tree must not change between the two calls.
    int h = points->FindWithin(workPoint, tolerance, &leaf, 0);
    if (h != 0) return h;
    MtPoint* p = NewPoint(xyz[0], xyz[1], xyz[2]);
    if (p == nullptr) return 0;
    return points->InsertAtNode(p, tolerance, leaf);
}

// The bulk path needs at least 64 points and a quarter of the handles already in the tree: 100
// points go in bulk while points->count is at most 400, and one by one from 401.
void MtTIN::AddPointsXYZ(const double* xyz, int n, int* handles)
{
    // A small batch goes in one by one: a bulk build costs the whole tree.
    bool bulk = n >= 64 && static_cast<long long>(n) * 4 >= points->count;
    // Here bulk is both loop condition and result: the scan is skipped for small batches and stops
    // at the first NaN or infinity, which sends the whole batch down the one-by-one path.
    for (int i = 0; bulk && i < 3 * n; ++i) bulk = std::isfinite(xyz[i]);
    if (!bulk) {
        for (int i = 0; i < n; ++i) handles[i] = AddPointXYZ(xyz + 3 * i);
        return;
    }
    points->InsertBulk(xyz, n, tolerance, handles,
                       [this](const double at[3]) -> MtTopoObject* { return NewPoint(at[0], at[1], at[2]); });
}

int MtTIN::AddPoint(MtPoint* point)
{
    if (point == nullptr) return 0;
    return points->InsertWithin(point, tolerance);
}

// Overwrites the shared workPoint, as AddPointXYZ does, so no position may be kept in it across
// calls.
int MtTIN::FindPoint(const double xyz[3])
{
    workPoint->x = xyz[0];
    workPoint->y = xyz[1];
    workPoint->z = xyz[2];
    return points->FindWithin(workPoint, tolerance, nullptr, 1);
}

void MtTIN::DeletePoint(int h)
{
    MtPoint* p = Point(h);
    if (p == nullptr) return;
    // DeleteEdge calls RemoveConnect on this same list during the loop, so the walk relies on a
    // removal leaving the other entries at their indices; a zero entry is skipped.
    for (int i = 1; i <= p->edges.count; ++i)
        if (int e = p->edges.Get(i)) DeleteEdge(e);
    // The locator's points link to points of this TIN. The link is cleared while p can still be
    // read for its position, since the slot is given back below.
    if (locator != nullptr) {
        const double at[3] = {p->x, p->y, p->z};
        if (MtPoint* sample = locator->Point(locator->FindPoint(at))) sample->link = nullptr;
    }
    RemovePooled(*points, pointPool, h);
}

double MtTIN::AverageSpacing()
{
    double min[3], max[3];
    if (spacing == 0.0 && points->count > 0 && Extents(min, max)) return AverageSpacing(min, max);
    return spacing;
}

// A spacing of 0.0 means not yet computed; once nonzero, the value is kept and the extents passed
// in are ignored.
double MtTIN::AverageSpacing(const double planMin[2], const double planMax[2])
{
    // A triangulation of n points has about 2n triangles, so this is the root of the mean plan
    // area per triangle: 100 points over 100 x 50 give sqrt(5000 / 200) = 5.
    if (spacing == 0.0 && points->count > 0)
        spacing = std::sqrt((planMax[0] - planMin[0]) * (planMax[1] - planMin[1]) / (2.0 * points->count));
    return spacing;
}

int MtTIN::Extents(double min[3], double max[3])
{
    bool found = false;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int h = 1; h <= points->count; ++h) {
        MtPoint* p = Point(h);
        if (p == nullptr) continue;
        const double c[3] = {p->x, p->y, p->z};
        for (int i = 0; i < 3; ++i) {
            // The first live point seeds both bounds on all three axes, as found is set only after
            // the inner loop. With lo <= hi from then on, a value can exceed only one of them, so
            // else-if is enough.
            if (!found) lo[i] = hi[i] = c[i];
            else if (c[i] > hi[i]) hi[i] = c[i];
            else if (c[i] < lo[i]) lo[i] = c[i];
        }
        found = true;
    }
    if (!found) return 0;
    for (int i = 0; i < 3; ++i) {
        min[i] = lo[i];
        max[i] = hi[i];
    }
    return 1;
}

void MtTIN::CollectTreeOrder(MtKdTree::Node* node, MtListLongEx* list) { points->CollectOrder(node, list); }

// ---- edges ----

MtUniEdge* MtTIN::NewEdge(int p1, int p2, double value) { return NewPooled<MtUniEdge>(edgePool, p1, p2, value); }

int MtTIN::AddEdgeObject(MtUniEdge* edge)
{
    if (edge == nullptr) return 0;
    MtPoint* a = Point(edge->p1);
    MtPoint* b = Point(edge->p2);
    return a != nullptr && b != nullptr ? StoreEdge(edge, a, b) : 0;
}

// The id must be set before IndexEdgePair, which files the edge under it. Both ends get the handle
// because ScanForEdge may search from either one.
int MtTIN::StoreEdge(MtUniEdge* edge, MtPoint* a, MtPoint* b)
{
    int h = edges->HasQueue() ? edges->Add(edge) : edges->Append(edge);
    edge->id = h;
    a->AddConnect(h);
    b->AddConnect(h);
    IndexEdgePair(edge);
    return h;
}

int MtTIN::MakeEdge(int p1, int p2, double value)
{
    MtUniEdge* edge = NewEdge(p1, p2, value);
    int h = AddEdgeObject(edge);
    // AddEdgeObject does not release an edge it refuses, so it is freed here.
    if (h == 0) FreeEdge(edge);
    return h;
}

// An edge found in either direction is returned as it is, and value is then not applied. The -1
// for equal ends is nonzero, so callers must test for > 0.
int MtTIN::AddEdge(int p1, int p2, double value)
{
    if (p1 == p2) return -1;
    if (int h = FindEdge(p1, p2)) return h;
    return MakeEdge(p1, p2, value);
}

int MtTIN::FindEdge(int p1, int p2)
{
    MtPoint* p = Point(p1);
    if (p == nullptr) return 0;
    MtPoint* q = Point(p2);
    // A short list is scanned at less cost than a probe into the index (its edges are near);
    // so is the list of a frame corner's partner.
    constexpr int kShortList = 48;
    auto isShort = [](MtPoint* v) { return v == nullptr || v->edges.count <= kShortList || (v->flags & 2); };
    if (pairIndex == PairIndex::Unusable || p1 == p2 || isShort(p) || isShort(q)) return ScanForEdge(p, q, p1, p2);
    if (pairIndex == PairIndex::NotBuilt && !BuildEdgeIndex()) return ScanForEdge(p, q, p1, p2);
    int e = edgeIndex.Find(p1, p2);
    // The built index covers every stored edge, so a miss is final and needs no scan.
    if (e == 0) return 0;
    MtUniEdge* edge = Edge(e);
    // A hit counts only if the edge really has both ends; otherwise the lists decide.
    return edge != nullptr && edge->HasEnd(p1) && edge->HasEnd(p2) ? e : ScanForEdge(p, q, p1, p2);
}

bool MtTIN::BuildEdgeIndex()
{
    // Set before the loop because IndexEdgePair does nothing in any other state. If an add fails
    // there, the state becomes Unusable, which ends the loop and makes the result false.
    pairIndex = PairIndex::Built;
    for (int e = 1; e <= edges->count && pairIndex == PairIndex::Built; ++e)
        if (MtUniEdge* edge = Edge(e)) IndexEdgePair(edge);
    return pairIndex == PairIndex::Built;
}

void MtTIN::IndexEdgePair(MtUniEdge* edge)
{
    if (pairIndex == PairIndex::Built && !edgeIndex.Add(edge->p1, edge->p2, edge->id)) {
        pairIndex = PairIndex::Unusable;
        edgeIndex.Clear();
    }
}

void MtTIN::ForgetEdgePair(MtUniEdge* edge)
{
    if (pairIndex == PairIndex::Built) edgeIndex.Remove(edge->p1, edge->p2, edge->id);
}

// p must not be null, while q may be. With 300 edges at p and 5 at q, the ends are swapped and 5
// entries are read, looking for p1 instead of p2.
int MtTIN::ScanForEdge(MtPoint* p, MtPoint* q, int p1, int p2)
{
    // One edge at most joins two points: it is sought from the end with fewer edges.
    int other = p2;
    if (q != nullptr && q->edges.count < p->edges.count) {
        std::swap(p, q);
        other = p1;
    }
    for (int i = 1; i <= p->edges.count; ++i) {
        int e = p->edges.Get(i);
        MtUniEdge* edge = e != 0 ? Edge(e) : nullptr;
        if (edge != nullptr && (edge->p2 == other || edge->p1 == other)) return e;
    }
    return 0;
}

int MtTIN::FindEdgeOf(MtBasicEdge* edge) { return edge != nullptr ? FindEdge(edge->p1, edge->p2) : 0; }

// The triangles on both sides go first, while the edge still exists; their handles are signed by
// direction, hence the abs. The pair must leave the index before the slot is released, because its
// removal reads the edge's ends and id.
void MtTIN::DeleteEdge(int h)
{
    MtUniEdge* edge = Edge(h);
    if (edge == nullptr) return;
    DeleteTriangle(std::abs(edge->posTri), 0);
    DeleteTriangle(std::abs(edge->negTri), 0);
    if (MtPoint* a = Point(edge->p1)) a->RemoveConnect(h);
    if (MtPoint* b = Point(edge->p2)) b->RemoveConnect(h);
    if (int at = edgeSet.Find(h)) edgeSet.Remove(at);
    ForgetEdgePair(edge);
    RemovePooled(*edges, edgePool, h);
}

int MtTIN::LastEdgeHandle()
{
    // The last slot may be empty after a deletion; then the search goes back to an earlier one.
    if (edges->Get(edges->count) != nullptr) return edges->count;
    return edges->Prev(edges->count);
}

// The new edge serves as the search key. If its ends are already joined, it is freed, its value is
// dropped and the stored edge is used.
void MtTIN::AddShapeEdge(int p1, int p2, double value, MtShape* shape, int triangle)
{
    MtUniEdge* edge = NewEdge(p1, p2, value);
    if (edge == nullptr) return;
    int h = FindEdgeOf(edge);
    if (h == 0) {
        h = AddEdgeObject(edge);
        if (h == 0) {
            FreeEdge(edge);
            return;
        }
        if (shape != nullptr) {
            edge->AddConnect(triangle);
            shape->AddConnect(h);
        }
        return;
    }
    FreeEdge(edge);
    MtUniEdge* stored = Edge(h);
    if (shape == nullptr || stored == nullptr) return;
    // Signs record direction. If the stored edge runs 7 to 9 and the shape asks for 9 to 7, the
    // shape gets -h and the edge gets -triangle; a newly made edge runs the shape's way, so both
    // stay positive.
    if (stored->p1 == p1) {
        shape->AddConnect(h);
        stored->AddConnect(triangle);
    } else {
        shape->AddConnect(-h);
        stored->AddConnect(-triangle);
    }
}

int MtTIN::AddBreakline(VertexNode* chain)
{
    if (chain == nullptr || chain->next == nullptr) return 0;
    const double first[3] = {chain->x, chain->y, chain->z};
    int h1 = AddPointXYZ(first);
    int made = 0;
    for (VertexNode* v = chain->next; v != nullptr; v = v->next) {
        const double at[3] = {v->x, v->y, v->z};
        int h2 = AddPointXYZ(at);
        // Consecutive vertices within tolerance share a handle, so AddEdge answers -1 and nothing
        // is counted: a chain A, B, B, C gives 2.
        if (AddEdge(h1, h2, 0.0) > 0) ++made;
        h1 = h2;
    }
    return made;
}
