// MtTMesh: a self-contained Delaunay triangulator with breaklines on records of its own.
//
// Points are inserted one by one into a mesh that starts as a rectangle enclosing the input (-2
// to +3 times the extents on both axes, from the minimum corner; the points keep their own
// coordinates, which the exact predicates need no shift for). The mesh inserts in a biased
// randomised order of its own (random rounds of doubling size, each along a Morton curve) and
// finds each point's triangle by a walk from the previous insertion, so that consecutive work
// stays close in the plan and in memory whatever order the caller gives. The Delaunay property is
// restored by recursive swaps (at most 247 swap tests per side) and breakline segments are forced
// in by edge flips. Triangles are counter-clockwise: nb0 lies across c0-c1, nb1 across c1-c2, nb2
// across c2-c0 (null on the outer boundary). All plan decisions use the exact predicates.
//
// Ownership: the mesh owns every record on its lists (pending and inserted points, triangles,
// segments, link cells) and frees them when destroyed; make points and segments for it with
// newTMeshPoint and newTMeshSegment (C heap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct TMeshTriangle;
struct TMeshLink;

struct TMeshPoint {
    double x, y, z;
    TMeshTriangle* owner;           // once a vertex: one triangle that has it as a corner
    TMeshLink* partners;            // the points joined to this one by breakline segments
    TMeshPoint* mark;               // scratch of the breakline phase
    TMeshPoint* next;               // pending list, or the list of points inserted with breaklines
    TMeshPoint* prev;               // pending list
    int state;                      // 0 pending, 1 vertex, 2 not insertable
};

struct TMeshTriangle {
    TMeshPoint* c[3];
    TMeshTriangle* nb[3];
    TMeshTriangle* next;
};

struct TMeshSegment {
    TMeshPoint* start;
    TMeshPoint* end;
    TMeshSegment* next;
};

struct TMeshLink {
    TMeshPoint* point;
    TMeshLink* next;
};

// The position of a plan point (fx, fy in 0..1 of the extents) along a Morton curve.
uint64_t mortonKey(double fx, double fy);

TMeshPoint* newTMeshPoint(double x, double y, double z);  // null when out of memory
TMeshSegment* newTMeshSegment(TMeshPoint* start, TMeshPoint* end);

class MtTMesh {
public:
    MtTMesh();
    MtTMesh(const MtTMesh&) = delete;
    MtTMesh& operator=(const MtTMesh&) = delete;
    virtual ~MtTMesh();

    // Null: p accepted (the caller puts it on the pending list); an earlier point within 1e-6 in
    // x and y: p duplicates it (the caller frees p); p: ignored (the caller frees it).
    TMeshPoint* AddPoint(TMeshPoint* p);
    void LinkBreakPartners(TMeshSegment* s);
    int IsBreakPartner(const TMeshPoint* p, const TMeshPoint* q) const;
    // Triangulates the pending points (pendingHead, after intake) and the segments; 5100 always.
    int Triangulate();
    int InsertPoint(TMeshPoint* p);
    void SwapTest(TMeshPoint* u, TMeshPoint* v, TMeshTriangle* across, TMeshPoint* p, TMeshTriangle* t);
    int ShouldSwap(TMeshPoint* u, TMeshPoint* w, TMeshPoint* v, TMeshPoint* p, TMeshTriangle* across);
    int ResolveCocircular(TMeshPoint* u, TMeshPoint* w, TMeshPoint* v, TMeshPoint* p, TMeshTriangle* across);
    // 1 when a-b and c-d cross at a point inside both (touching does not count).
    static int SegmentsCross(const TMeshPoint* a, const TMeshPoint* b, const TMeshPoint* c, const TMeshPoint* d);
    void SplitBreaklinesAtPoints();
    // 1 done (connected or given up), 0 failed on a first attempt.
    int connect_barrier_points(TMeshSegment* s, TMeshTriangle* ta, TMeshTriangle* tb, int first);
    // Puts s at the head of the segment list (the mesh owns it from then on).
    void AddSegment(TMeshSegment* s);
    // The pending list of points taken by AddPoint, in the caller's order (the caller links it).
    void SetPending(TMeshPoint* head) { pending = head; }

    TMeshTriangle* triangles = nullptr;  // newest first
    int ignoreZero = 0, ignoredCount = 0, failedCount = 0;
    double contourInterval = 1.0;
    TMeshPoint* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    TMeshPoint* pending = nullptr;       // head of the pending list
    TMeshPoint* insertedWithBreaklines = nullptr;
    long inHundred = 0, hundreds = 0, total = 0;
    int swapCounter = 0;
    double maxZ = -98765432.1, maxX = -98765432.1, maxY = -98765432.1;
    double minZ = 98765432.1, minX = 98765432.1, minY = 98765432.1;
    TMeshSegment* segments = nullptr;
    int splitAtPoints = 0;
    int16_t quiet = 1;

    // The extents of every kept point (the caller widens them while adding).
    void Widen(const TMeshPoint* p);
    static int Contains(const TMeshTriangle* t, const TMeshPoint* q);  // inside or on

private:
    TMeshTriangle* NewTriangle(TMeshPoint* a, TMeshPoint* b, TMeshPoint* c);
    TMeshLink* NewLink(TMeshPoint* p, TMeshLink* next);
    void FreeLink(TMeshLink* l);
    void Flip(TMeshTriangle* t, int side);
    bool FindSide(TMeshPoint* x, TMeshPoint* y, TMeshTriangle** t, int* side);
    TMeshTriangle* Locate(TMeshPoint* q, TMeshTriangle* start);
    void SplitOnSide(TMeshPoint* p, TMeshTriangle* t, int side);
    void Unpartner(TMeshPoint* p, TMeshPoint* q);
    void Partner(TMeshPoint* p, TMeshPoint* q);
    int SplitSegmentAt(TMeshSegment* s, TMeshPoint* q);
    void Legalise(std::vector<std::pair<TMeshPoint*, TMeshPoint*>>& stack);
    void TakeElevationExtents();
    int InsertPending(TMeshPoint* p);
    void Unlink(TMeshPoint* p);
    TMeshPoint* FindTwin(const TMeshPoint* p) const;
    void KeepForIntake(TMeshPoint* p);
    void SpatialOrder(std::vector<TMeshPoint*>& points) const;

    struct IntakeSlot {
        uint64_t key;       // hash of the point's plan cell
        TMeshPoint* point;  // null: empty
    };
    std::vector<IntakeSlot> intake;
    size_t intakeCount = 0;
    TMeshTriangle* hint = nullptr;    // where the next point location starts: near the last insertion

    std::vector<TMeshTriangle*> triangleBlocks;
    std::vector<TMeshLink*> linkBlocks;
    TMeshTriangle* freshTriangles = nullptr;
    int freshTriangleCount = 0;
    TMeshLink* freshLinks = nullptr;
    int freshLinkCount = 0;
    TMeshLink* freeLinks = nullptr;
};
