// Edge-collapse simplification by the quadric error metric: every vertex carries the summed
// quadric of the planes around it, and the cheapest pair joined by an edge is contracted first.
//
// Beyond the metric, two guards keep a height field sound when enabled:
// - fixed vertices (FixVertex; with keepOutline every vertex of the outline) are never moved and
//   never removed: an edge with one fixed end contracts into that end, one with two is never
//   contracted (its cost is infinite);
// - planCheck refuses a contraction that would leave a changed face clockwise or of zero area in
//   plan; with planCompactnessLimit above 0 it also refuses one that would leave a changed face
//   less compact in plan than that limit and than the face was before (no new slivers: the plane
//   through three nearly collinear corners strays far from the points it covers).
//   A contraction whose faces turn over in space (normals opposed) is always refused.
#pragma once

#include "tin/mx_block_model.h"

#include <vector>

struct ContractionEdge {
    int k = -1, r = -1;            // kept and removed vertex
    double key = 0.0;              // the negated cost: the largest key is the cheapest edge
    int heapPos = -47;             // -47: not in the heap
    double target[3] = {0, 0, 0};
};

constexpr int kNotInHeap = -47;

// The plan compactness below which MtTIN::Reduce calls a new face a sliver.
constexpr double kSliverCompactness = 0.02;

// Max-heap of edges by key; every edge knows its position. The keys sit in the heap's own array
// beside the edges, so that sifting reads no edge record.
class CostHeap {
public:
    void Insert(ContractionEdge* e, double key);
    void Update(ContractionEdge* e, double key);
    ContractionEdge* Extract();                // null when empty
    ContractionEdge* Remove(ContractionEdge* e);  // null when e is not in the heap
    int Size() const { return items.Length(); }
    ContractionEdge* At(int i) { return items[i].edge; }

private:
    struct Entry {
        double key;
        ContractionEdge* edge;
    };
    void Place(const Entry& x, int i)
    {
        items[i] = x;
        x.edge->heapPos = i;
    }
    void SiftUp(int i);
    void SiftDown(int i);
    GrowArray<Entry> items{64};
};

class MxStdSlim {
public:
    explicit MxStdSlim(MxStdModel& model);
    MxStdSlim(const MxStdSlim&) = delete;
    MxStdSlim& operator=(const MxStdSlim&) = delete;
    virtual ~MxStdSlim() = default;
    virtual void Initialize() = 0;
    virtual bool Decimate(int target) = 0;

    MxStdModel& model;
    CostHeap heap;
    int validVerts = 0, validFaces = 0;
    int initialized = 0;
    int placementPolicy = 3, weightingPolicy = 1;
    uint8_t joinOnly = 0;
    double boundaryWeight = 1000.0, compactnessRatio = 0.0, meshingPenalty = 1.0, localValidityThreshold = 0.0;
    int vertexDegreeLimit = 24;
};

class MxQSlim : public MxStdSlim {
public:
    explicit MxQSlim(MxStdModel& model);
    void Initialize() override;
    ErrorQuadric& Quadric(int v) { return quadrics[size_t(v)]; }

    const Matrix4* objectTransform = nullptr;

protected:
    void CollectQuadrics();
    void ConstrainBoundaries();
    void AddBoundaryPlanes(int i, int j, int f);
    void TransformQuadrics();
    std::vector<ErrorQuadric> quadrics;

public:
    std::vector<uint8_t> fixedVertex;   // 1: never moved, never removed
    int keepOutline = 0;                // 1: ConstrainBoundaries fixes the outline's vertices
    int planCheck = 0;                  // 1: a face must stay counter-clockwise in plan
    double planCompactnessLimit = 0.0;  // with planCheck: least plan compactness of a changed face
    void FixVertex(int v) { fixedVertex[size_t(v)] = 1; }

    // A fixed vertex inside a breakline chain, between its chain neighbours a and b: it may still
    // be removed into a or b, when every point of the chain removed so far and this one stay within
    // chainTolerance of the chain's new course, in plan and in height. Every removal is listed as
    // the chain piece it makes.
    void SlideAlongChain(int v, int a, int b);
    double chainTolerance = 0.0;
    struct ChainJoin {
        int a, b;
    };
    std::vector<ChainJoin> chainJoins;

protected:
    struct ChainVertex {
        int side[2];
        double plan[2], height[2];  // how far the removed points between v and each side may lie
    };
    // Whether r may slide into its chain neighbour k: the far neighbour and the bounds of the new piece.
    bool ChainFit(int k, int r, int* other, double* plan, double* height);
    bool ChainSlide(ContractionEdge* e);  // orients e as the allowed slide; false when there is none
    void JoinChain(int k, int r);
    std::vector<int> chainOf;  // per vertex: its entry in chains, -1 none
    std::vector<ChainVertex> chains;
};

class MxEdgeQSlim : public MxQSlim {
public:
    explicit MxEdgeQSlim(MxStdModel& model);
    ~MxEdgeQSlim() override;

    void Initialize() override;
    bool Decimate(int target) override;
    bool DecimateToTolerance(double tol);
    virtual void ComputeEdgeInfo(ContractionEdge* e);
    virtual void UpdatePreContract(const ContractionRecord& rec);
    virtual void UpdatePostContract(const ContractionRecord&) {}
    virtual void UpdatePreExpand(const ContractionRecord&) {}
    virtual void UpdatePostExpand(const ContractionRecord& rec);

    // Called with the record and the cost before each contraction when set.
    void (*contractCallback)(const ContractionRecord& rec, double cost) = nullptr;
    int EdgeCount(int v) const { return edgeLinks[size_t(v)].Length(); }

protected:
    void CollectEdges();
    void CreateEdge(int i, int j);
    void PlaceTarget(ContractionEdge* e);
    void CompleteEdgeUpdate(ContractionEdge* e);
    void ApplyPenalties(ContractionEdge* e);
    int CountFoldedFaces(int v, int u, const MxVector3& target);
    double MinCompactness(int v, int u, const MxVector3& target);
    void ApplyContraction(ContractionEdge* e);
    bool Overlaps(const ContractionEdge* e, const MxFaceList& changed);
    bool Refused(ContractionEdge* e);

    ContractionEdge* NewEdge();
    void FreeEdge(ContractionEdge* e);

    std::vector<GrowArray<ContractionEdge*>> edgeLinks;
    std::vector<ContractionEdge*> edgeBlocks;  // edges are made in blocks and reused
    std::vector<ContractionEdge*> freeEdges;
    int freshInBlock = 0;
    MxFaceList star{6}, star2{6};
    ContractionRecord conx;
};
