// Topology objects of a TIN: points, edges, triangles, traced shapes and the model that owns them.
//
// Handles: points, edges and triangles are named by their 1-based handles in the model's point
// index, edge list and triangle list; 0 means none.
// Edge direction: the positive direction of an edge runs from the lower of its two point handles
// to the higher one, whatever the order of p1 and p2. A triangle lists its edges in the order of
// a walk around it, +h for an edge walked lower to higher, -h the other way; triangles are walked
// counter-clockwise in plan, so that an edge's posTri lies to the left of its positive direction
// and negTri (holding the negated handle) to its right:
//
//            posTri
//     low ------------> high
//            negTri
//
// Absent coordinates read as 98765432.1 (0.0 for a triangle's).
#pragma once

#include "tin/mt_list.h"
#include "tin/mt_list_long.h"

#include <cstdint>
#include <new>

struct VertexNode;
class MtKdTree;
class MtAllocator;
class MtBasicModel;

// A slot of the pool, or null (keeps mt_allocator.h out of this header).
void* AllocateSlot(MtAllocator* pool);

constexpr double kTinNoValue = 98765432.1;

class MtTopoObject : public MtObject {
public:
    explicit MtTopoObject(int32_t objectId = 0) : MtObject(objectId) {}
    MtObject* Clone() override;
    virtual double GetCoord(int axis);
    virtual void SetCoord(int axis, double value);
    virtual int AddConnect(int h);
    virtual int RemoveConnect(int h);

    // Sum over axes 0..n-1 of the squared coordinate differences.
    double DistanceSquared(MtTopoObject* other, int n);

    int8_t axisCount = 0;
    void* link = nullptr;         // in a locator TIN: the main TIN's MtPoint this point samples
};

class MtPoint : public MtTopoObject {
public:
    MtPoint(double px, double py, double pz);
    MtObject* Clone() override;
    int SizeOf() override;
    int OwnedMemory() override;   // edges.MemoryUsage()
    const char* ClassName() override;
    void Cleanup() override;
    double GetCoord(int axis) override;
    void SetCoord(int axis, double value) override;
    int AddConnect(int h) override;
    int RemoveConnect(int h) override;

    double x, y, z;
    MtListFixedGrowLong edges;    // handles of the edges ending here
    uint8_t flags = 1;            // 2 frame corner, 4 inserted by the triangulation
    uint8_t state = 1;
    int32_t triangle = -1;        // a triangle known to touch the point, -1 none
};

class MtBasicEdge : public MtTopoObject {
public:
    MtBasicEdge(int32_t first, int32_t second, double value);
    MtObject* Clone() override;
    double GetCoord(int axis) override;       // 0 the lower point handle, 1 the higher
    void SetCoord(int axis, double value) override;
    int AddConnect(int h) override;           // not meant to be called: message box, 1
    int RemoveConnect(int h) override;

    int32_t Lower() const { return p1 < p2 ? p1 : p2; }
    int32_t Higher() const { return p1 < p2 ? p2 : p1; }
    bool HasEnd(int32_t p) const { return p1 == p || p2 == p; }

    int32_t p1, p2;
    uint8_t flags = 0;            // 1 / 2 traced positive / negative, 8 frame, 0x20 forced breakline
    uint8_t inside = 1;
    uint8_t mark = 0;
    uint8_t breakFlags = 0;       // nonzero: breakline (the TIN sets 2)
};

class MtUniEdge : public MtBasicEdge {
public:
    MtUniEdge(int32_t first, int32_t second, double value) : MtBasicEdge(first, second, value) {}
    int SizeOf() override;
    void Cleanup() override;
    int AddConnect(int h) override;           // h < 1 to negTri, else posTri
    int RemoveConnect(int h) override;        // clears the side holding |h|

    int32_t negTri = 0;           // negated handle of the triangle on the right, 0 none
    int32_t posTri = 0;           // handle of the triangle on the left, 0 none
};

class MtBasicShape : public MtTopoObject {
public:
    uint8_t kind = 0;
    uint8_t selected = 0;
    uint8_t flag = 0;
};

class MtTri : public MtBasicShape {
public:
    MtTri(int32_t a, int32_t b, int32_t c) : e1(a), e2(b), e3(c) {}
    int SizeOf() override;
    void Cleanup() override;
    double GetCoord(int axis) override;       // e1, e2, e3 as doubles, else 0.0

    // Edge i (1..3); edges 1 and 2 through the cache.
    MtUniEdge* EdgeObject(MtBasicModel* model, int i);
    // Corner i (1..3): 1 the end of e1 not on e2, 2 the point shared by e1 and e2, 3 the end of
    // e2 not on e1. Null when the first two edges share no point (the corruption message is printed).
    MtPoint* VertexObject(MtBasicModel* model, int i);
    int RefreshCache(MtBasicModel* model);    // 1 when all three corners were found

    uint8_t inside = 1;           // 0 outside the inclusion boundaries (before e1: in the base's padding)
    int32_t e1, e2, e3;
    MtUniEdge* edge1Cache = nullptr;
    MtUniEdge* edge2Cache = nullptr;
    MtPoint* vertexCache[3] = {nullptr, nullptr, nullptr};
};

// A ring of edges traced around a region: elements are plain MtObjects whose id is a signed edge
// handle, in walk order. The shape owns the ring and its elements.
class MtShape : public MtBasicShape {
public:
    MtShape(MtObject* templateObject, int reserved);
    const char* ClassName() override;
    int AddConnect(int h) override;           // appends an element with id h
    int RemoveConnect(int h) override;        // removes the element whose id is h

    MtList ring{3};
};

class MtBasicModel : public MtTopoObject {
public:
    MtBasicModel();
    ~MtBasicModel() override;
    int SizeOf() override;
    int OwnedMemory() override;

    virtual MtPoint* NewPoint(double x, double y, double z);   // pooled when the pool gives a slot
    virtual void FreePoint(MtPoint* point);
    virtual void FreeEdge(MtUniEdge* edge);
    virtual void FreeTriangle(MtTri* triangle);

    MtKdTree* points = nullptr;
    MtList* edges = nullptr;
    MtList triangles{3};
    MtAllocator* pointPool = nullptr;
    MtAllocator* edgePool = nullptr;
    MtAllocator* trianglePool = nullptr;

protected:
    // Returns a pooled element's slot (read before the element was released).
    static void ReturnSlot(MtAllocator* pool, bool pooled, void* storage);
    // Releases element h of the list and returns its slot to the pool when it had one.
    static void RemovePooled(MtList& list, MtAllocator* pool, int h);
    static void FreePooled(MtObject* element, MtAllocator* pool);
    // A new element in a slot of the pool (pooled 1), else on the heap; null when neither can be had.
    template <typename T, typename... Args>
    static T* NewPooled(MtAllocator* pool, Args... args);
};

template <typename T, typename... Args>
T* MtBasicModel::NewPooled(MtAllocator* pool, Args... args)
{
    if (pool != nullptr)
        if (void* slot = AllocateSlot(pool)) {
            T* element = new (slot) T(args...);
            element->pooled = 1;
            return element;
        }
    return new (std::nothrow) T(args...);
}

// A new chain node at the point's position with the bulge, in front of chain: the new head.
VertexNode* pushPointVertex(VertexNode* chain, MtPoint* point, double bulge);
