// Topology objects: coordinates, connections, the triangle's cached edges and corners, and the
// model's pooled element storage.
#include "tin/mt_topo.h"
#include "tin/mt_allocator.h"
#include "tin/mt_kdtree.h"
#include "geometry/vertex_chain.h"
#include "tin/tin_services.h"

#include <cstdlib>
#include <new>

// ---- MtTopoObject ----

MtObject* MtTopoObject::Clone()
{
    // Coordinates are copied through the virtual GetCoord and SetCoord, axis by axis.
    auto* copy = new MtTopoObject(0);
    for (int axis = 0; axis < axisCount; ++axis) copy->SetCoord(axis, GetCoord(axis));
    return copy;
}

double MtTopoObject::GetCoord(int) { return kTinNoValue; }
void MtTopoObject::SetCoord(int, double) {}
int MtTopoObject::AddConnect(int) { return 0; }
int MtTopoObject::RemoveConnect(int) { return 0; }

// Stays squared, with no root taken. Coordinates come through the virtual GetCoord, so n chooses
// the measure: for two points, n = 2 gives the plan distance and n = 3 the spatial one. An axis
// that both points lack adds nothing, as both read as kTinNoValue.
double MtTopoObject::DistanceSquared(MtTopoObject* other, int n)
{
    double sum = 0.0;
    for (int axis = 0; axis < n; ++axis) {
        double d = GetCoord(axis) - other->GetCoord(axis);
        sum += d * d;
    }
    return sum;
}

// ---- MtPoint ----

MtPoint::MtPoint(double px, double py, double pz) : x(px), y(py), z(pz) { axisCount = 3; }

// Only the position is carried over; edges, flags, state and triangle start at their defaults, so
// the copy is connected to nothing.
MtObject* MtPoint::Clone() { return new MtPoint(x, y, z); }
int MtPoint::SizeOf() { return sizeof(MtPoint); }
int MtPoint::OwnedMemory() { return edges.MemoryUsage(); }
const char* MtPoint::ClassName() { return "MtPoint"; }
// Ends the object's life but leaves its storage alone, because that may be a pool slot, which
// ReturnSlot hands back separately.
void MtPoint::Cleanup() { this->~MtPoint(); }

double MtPoint::GetCoord(int axis)
{
    if (axis < 0 || axis >= axisCount) return kTinNoValue;
    return axis == 0 ? x : axis == 1 ? y : z;
}

void MtPoint::SetCoord(int axis, double value)
{
    if (axis < 0 || axis >= axisCount) return;
    (axis == 0 ? x : axis == 1 ? y : z) = value;
}

int MtPoint::AddConnect(int h) { return edges.Add(h); }

int MtPoint::RemoveConnect(int h)
{
    // Find answers with a 1-based position, so 0 means h was not connected; that 0 is also the
    // result.
    int at = edges.Find(h);
    if (at != 0) edges.Remove(at);
    return at;
}

// ---- MtBasicEdge, MtUniEdge ----

MtBasicEdge::MtBasicEdge(int32_t first, int32_t second, double) : p1(first), p2(second) { axisCount = 2; }

MtObject* MtBasicEdge::Clone() { return new MtBasicEdge(p1, p2, 0.0); }

// Reads the ends sorted, so an edge stored as (7, 3) and one stored as (3, 7) both give 3, 7.
double MtBasicEdge::GetCoord(int axis)
{
    if (axis == 0) return Lower();
    if (axis == 1) return Higher();
    return kTinNoValue;
}

// Writes the ends as stored, without sorting: setting axis 0 of edge (3, 7) to 9 stores (9, 7),
// which GetCoord then reads as 7, 9.
void MtBasicEdge::SetCoord(int axis, double value)
{
    if (axis == 0) p1 = static_cast<int32_t>(value);
    else if (axis == 1) p2 = static_cast<int32_t>(value);
}

int MtBasicEdge::AddConnect(int)
{
    tinMessageBox("Called virtual AddConnect");
    return 1;
}

int MtBasicEdge::RemoveConnect(int)
{
    tinMessageBox("Called virtual RemoveConnect");
    return 1;
}

int MtUniEdge::SizeOf() { return sizeof(MtUniEdge); }
void MtUniEdge::Cleanup() { this->~MtUniEdge(); }

// The sign picks the side: 12 goes to posTri, -12 goes to negTri with its sign kept. Whatever the
// side held before is overwritten, and 0 clears negTri only.
int MtUniEdge::AddConnect(int h)
{
    if (h < 1) negTri = h;
    else posTri = h;
    return 0;
}

// Either sign of h will do, since magnitudes are compared: with posTri 12 and negTri -15, both 15
// and -15 clear negTri.
int MtUniEdge::RemoveConnect(int h)
{
    int a = std::abs(h);
    if (std::abs(posTri) == a) posTri = 0;
    if (std::abs(negTri) == a) negTri = 0;
    return 0;
}

// ---- MtTri ----

int MtTri::SizeOf() { return sizeof(MtTri); }
void MtTri::Cleanup() { this->~MtTri(); }

double MtTri::GetCoord(int axis)
{
    if (axis == 0) return e1;
    if (axis == 1) return e2;
    if (axis == 2) return e3;
    return 0.0;
}

MtUniEdge* MtTri::EdgeObject(MtBasicModel* model, int i)
{
    // Edge references are signed by walking direction, while the list is indexed by the bare
    // handle.
    auto lookup = [model](int32_t e) { return static_cast<MtUniEdge*>(model->edges->At(std::abs(e))); };
    if (i == 1) {
        // Comparing ids catches a changed e1 without an explicit reset. The test reads the cached
        // edge itself, so that object must still exist; after an edge is replaced, RefreshCache
        // reloads the pointer without reading the old one.
        if (edge1Cache == nullptr || edge1Cache->id != std::abs(e1)) edge1Cache = lookup(e1);
        return edge1Cache;
    }
    if (i == 2) {
        if (edge2Cache == nullptr || edge2Cache->id != std::abs(e2)) edge2Cache = lookup(e2);
        return edge2Cache;
    }
    return lookup(e3);
}

// Reloads both edge pointers unconditionally, then finds the corners by matching the stored ends
// of the first two edges; e3 is not needed.
int MtTri::RefreshCache(MtBasicModel* model)
{
    edge1Cache = static_cast<MtUniEdge*>(model->edges->At(std::abs(e1)));
    edge2Cache = static_cast<MtUniEdge*>(model->edges->At(std::abs(e2)));
    int32_t corners[3] = {0, 0, 0};
    if (edge1Cache != nullptr && edge2Cache != nullptr) {
        int32_t a1 = edge1Cache->p1, b1 = edge1Cache->p2, a2 = edge2Cache->p1, b2 = edge2Cache->p2;
        // The four cases cover each way two edges can share an end. Edges (4, 9) and (9, 2) match
        // here and give corners 4, 9, 2; (9, 4) and (2, 9) reach the last case with the same
        // result. The shared point always lands in the middle.
        if (b1 == a2) corners[0] = a1, corners[1] = b1, corners[2] = b2;
        else if (b1 == b2) corners[0] = a1, corners[1] = b1, corners[2] = a2;
        else if (a1 == a2) corners[0] = b1, corners[1] = a1, corners[2] = b2;
        else if (a1 == b2) corners[0] = b1, corners[1] = a1, corners[2] = a2;
        else tinPrintf("Internal structure of the TIN appears corrupted. Please re-make TIN file.\n");
    }
    for (int i = 0; i < 3; ++i) vertexCache[i] = static_cast<MtPoint*>(model->points->At(corners[i]));
    return vertexCache[0] != nullptr && vertexCache[1] != nullptr && vertexCache[2] != nullptr ? 1 : 0;
}

MtPoint* MtTri::VertexObject(MtBasicModel* model, int i)
{
    if (i < 1 || i > 3) return nullptr;
    // Only an empty slot triggers a refresh; a filled one is returned unchecked, unlike the edge
    // cache. Code that changes e1 or e2 must therefore call RefreshCache itself, or the old
    // corners stay in use.
    if (vertexCache[i - 1] == nullptr) RefreshCache(model);
    return vertexCache[i - 1];
}

// ---- MtShape ----

MtShape::MtShape(MtObject*, int) {}

const char* MtShape::ClassName() { return "MtShape"; }

int MtShape::AddConnect(int h) { return ring.Add(new MtObject(h)); }

int MtShape::RemoveConnect(int h)
{
    int at = ring.FindById(h);
    if (at != 0) ring.Remove(at, 0);
    return at;
}

// ---- MtBasicModel ----

void* AllocateSlot(MtAllocator* pool) { return pool->Alloc(); }

MtBasicModel::MtBasicModel() = default;

MtBasicModel::~MtBasicModel()
{
    delete pointPool;
    delete edgePool;
    // Triangles may sit in slots of trianglePool, so the list lets go of them before the pool is
    // deleted. The points and edges containers are not deleted here, and their pooled elements
    // must be finished with before this destructor runs.
    triangles.RemoveAll(0);
    delete trianglePool;
}

int MtBasicModel::SizeOf() { return sizeof(MtBasicModel); }

int MtBasicModel::OwnedMemory()
{
    int bytes = triangles.MemoryUsage();
    if (points != nullptr) bytes += points->MemoryUsage() + points->SizeOf();
    if (edges != nullptr) bytes += edges->MemoryUsage() + edges->SizeOf();
    return bytes;
}

MtPoint* MtBasicModel::NewPoint(double x, double y, double z) { return NewPooled<MtPoint>(pointPool, x, y, z); }

void MtBasicModel::ReturnSlot(MtAllocator* pool, bool pooled, void* storage)
{
    if (pooled && pool != nullptr) pool->Free(storage);
}

void MtBasicModel::FreePooled(MtObject* element, MtAllocator* pool)
{
    if (element == nullptr) return;
    // Must be read before Release, which may end the element's life; afterwards the pointer serves
    // only as the address of the slot.
    bool pooled = element->pooled != 0;
    element->Release();
    ReturnSlot(pool, pooled, element);
}

void MtBasicModel::RemovePooled(MtList& list, MtAllocator* pool, int h)
{
    MtObject* element = list.Get(h);
    if (element == nullptr) return;
    // Same order as in FreePooled: the flag is saved before Remove releases the element.
    bool pooled = element->pooled != 0;
    list.Remove(h, 0);
    ReturnSlot(pool, pooled, element);
}

void MtBasicModel::FreePoint(MtPoint* point) { FreePooled(point, pointPool); }
void MtBasicModel::FreeEdge(MtUniEdge* edge) { FreePooled(edge, edgePool); }
void MtBasicModel::FreeTriangle(MtTri* triangle) { FreePooled(triangle, trianglePool); }

// Each call prepends, so pushing A, B, C yields the chain C, B, A. When no node can be had the old
// head comes back unchanged: the chain stays usable, but lacks that vertex.
VertexNode* pushPointVertex(VertexNode* chain, MtPoint* point, double bulge)
{
    const double p[3] = {point->x, point->y, point->z};
    VertexNode* node = newVertex(p);
    if (node == nullptr) return chain;
    node->bulge = bulge;
    node->next = chain;
    return node;
}
