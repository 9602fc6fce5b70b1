// The indexed triangle mesh of the edge-collapse simplifier.
//
// Vertices and faces are addressed by their 0-based position in the model's arrays; neither is
// ever moved or removed, only marked invalid. Every vertex knows its incident faces. Neighbourhood
// queries use one mark byte per vertex and per face instead of sets; each query sets the marks it
// reads first, so a query is linear in the faces around the vertex.
#pragma once

#include "tin/mx_quadric.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// A flat list of trivially copyable elements that doubles its storage when full (C heap). Removal
// moves the last element into the gap.
template <typename T>
class GrowArray {
public:
    explicit GrowArray(int capacity = 6) : cap(capacity > 0 ? capacity : 1)
    {
        data = static_cast<T*>(std::malloc(sizeof(T) * size_t(cap)));
        if (data == nullptr) throw std::bad_alloc();
    }
    GrowArray(GrowArray&& o) noexcept : cap(o.cap), data(o.data), count(o.count)
    {
        o.data = nullptr;
        o.cap = o.count = 0;
    }
    GrowArray& operator=(GrowArray&& o) noexcept
    {
        std::swap(cap, o.cap);
        std::swap(data, o.data);
        std::swap(count, o.count);
        return *this;
    }
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;
    ~GrowArray() { std::free(data); }

    int Length() const { return count; }
    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    T& Last() { return data[count - 1]; }
    void Add(const T& v)
    {
        if (count == cap) Grow();
        data[count++] = v;
    }
    void Remove(int i) { data[i] = data[--count]; }
    void Reset() { count = 0; }
    // Position of v, -1 when absent.
    int Find(const T& v) const
    {
        for (int i = 0; i < count; ++i)
            if (data[i] == v) return i;
        return -1;
    }

private:
    void Grow()
    {
        int newCap = cap > 0 ? cap * 2 : 1;
        T* grown = static_cast<T*>(std::realloc(data, sizeof(T) * size_t(newCap)));
        if (grown == nullptr) throw std::bad_alloc();
        data = grown;
        cap = newCap;
    }
    int cap;
    T* data;
    int count = 0;
};

struct MxVertex {
    double x, y, z;
    uint8_t tag;
    MxVector3 Position() const { return {x, y, z}; }
};

struct MxFace {
    uint32_t v[3];
};

using MxFaceList = GrowArray<uint32_t>;

// What one contraction of r into k changes: the faces that move (k's own first, up to `pivot`,
// then r's own) and the faces that die (those with both).
struct ContractionRecord {
    int k = -1, r = -1;
    double dk[3] = {0, 0, 0}, dr[3] = {0, 0, 0};  // displacement of k and of r to the target
    MxFaceList changed{6};
    int pivot = 0;
    MxFaceList dead{6};
    ErrorQuadric quadric;
};

class MxBlockModel {
public:
    MxBlockModel(int vertexCapacity, int faceCapacity);
    MxBlockModel(const MxBlockModel&) = delete;
    MxBlockModel& operator=(const MxBlockModel&) = delete;
    virtual ~MxBlockModel();

    virtual int AllocVertex(double x, double y, double z, uint8_t tag);
    virtual void InitVertex(int) {}
    virtual void FreeVertex(int) {}
    virtual int AllocFace(uint32_t a, uint32_t b, uint32_t c);
    virtual void InitFace(int) {}
    virtual void FreeFace(int) {}

    int AddVertex(double x, double y, double z, uint8_t tag);
    int AddFace(uint32_t a, uint32_t b, uint32_t c, int init);

    int VertexCount() const { return vertices.Length(); }
    int FaceCount() const { return faces.Length(); }
    MxVertex& Vertex(int i) { return vertices[i]; }
    MxFace& Face(int f) { return faces[f]; }
    MxVector3 Corner(int f, int i) { return vertices[int(faces[f].v[i])].Position(); }

    void FaceNormal(int f, double out[3], int unit);
    double FaceArea(int f);
    double CornerAngle(int f, int i);

    uint8_t colourBinding = 0, normalBinding = 0, texcoordBinding = 0;
    int16_t* faceNormals = nullptr;  // three per face; never bound here
    void* colours = nullptr;
    void* texcoords = nullptr;
    uint8_t bindingMask = 63;

protected:
    GrowArray<MxVertex> vertices;
    GrowArray<MxFace> faces;
};

class MxStdModel : public MxBlockModel {
public:
    MxStdModel(int vertexCapacity, int faceCapacity);

    int AllocVertex(double x, double y, double z, uint8_t tag) override;
    void FreeVertex(int v) override;
    int AllocFace(uint32_t a, uint32_t b, uint32_t c) override;
    void InitFace(int f) override;
    void FreeFace(int f) override;

    bool VertexValid(int v) const { return (vertexFlags[v].flags & 1) != 0; }
    bool FaceValid(int f) const { return (faceFlags[f].flags & 1) != 0; }
    uint8_t& VertexMark(int v) { return vertexFlags[v].mark; }
    uint8_t& FaceMark(int f) { return faceFlags[f].mark; }
    uint8_t& FaceTag(int f) { return faceFlags[f].tag; }
    MxFaceList& FacesOf(int v) { return faceLists[v]; }

    void SetFaceMarks(int v, uint8_t m);
    void AddToFaceMarks(int v, uint8_t d);
    void GatherUnmarkedFaces(int v, MxFaceList& list);
    void SplitFacesByMark(int v, uint8_t pivot, MxFaceList& below, MxFaceList& above);
    void SetCornerMarks(const MxFaceList& faces, uint8_t m);
    void GatherUnmarkedCorners(const MxFaceList& faces, MxFaceList& list);
    void FacesOfEdge(int a, int b, MxFaceList& list);
    void NeighbourVertices(int v, MxFaceList& list);
    void DetachFace(int f);
    void PrepareContraction(int k, int r, ContractionRecord& rec, const MxVector3* target, const ErrorQuadric* qk,
                            const ErrorQuadric* qr);
    void ContractPair(ContractionRecord& rec);

private:
    struct Flags {
        uint8_t mark, flags, tag, spare;
    };
    GrowArray<Flags> vertexFlags;
    GrowArray<Flags> faceFlags;
    std::vector<MxFaceList> faceLists;
};
