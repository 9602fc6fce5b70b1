// MtTIN: the triangulated irregular network. Points distinct in plan within `tolerance`, edges
// between them (breaklines among them) and counter-clockwise triangles over the edges, all in
// pooled slots and addressed by handles (see mt_topo.h for handles and edge direction).
//
// Public state read and written by callers: `quiet` (nonzero: no progress lines or warnings),
// `points` (handles 1..points->count, skip null), `triangles` (1..triangles.count), `tolerance`
// and the points' x, y, z (a caller that moves points calls points->Rebuild(tolerance, 1)).
// Query results: triangle -1 = none at the position; elevation -98765432.1 = none.
#pragma once

#include "tin/mt_edge_index.h"
#include "tin/mt_kdtree.h"
#include "tin/mt_list_long.h"
#include "tin/mt_list_long_ex.h"
#include "tin/mt_topo.h"
#include "geometry/polygon_sets.h"
#include "geometry/primitives.h"
#include "geometry/vertex_chain.h"
#include "util/mt_uni_record.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class MtDiagnosticSink;
class TinKernel;
class MtBufferedFile;
struct CellGrid;

// A layer of the layer table that the DXF face reader keeps (tin_dxf_faces.cpp).
struct DxfLayer {
    char name[256];
    int32_t colour;
    DxfLayer* next;
};
// A new record with the empty name, colour 1 and no successor (malloc; null when out of memory).
DxfLayer* newDxfLayer();
void freeDxfLayers(DxfLayer** head);

constexpr double kTinNoElevation = -98765432.1;

class MtTIN : public MtBasicModel {
public:
    MtTIN();
    MtTIN(const MtTIN&) = delete;
    MtTIN& operator=(const MtTIN&) = delete;
    ~MtTIN() override;

    int OwnedMemory() override;                // prints the memory report; returns the total

    // ---- points and edges ----
    virtual int FindPointObject(MtPoint* point);
    virtual int AddPointXYZ(const double xyz[3]);
    // n points (x, y, z triples): handles[i] as AddPointXYZ one after another would answer, with
    // the point index built once over all points when the batch is large against the TIN.
    void AddPointsXYZ(const double* xyz, int n, int* handles);
    // The edges of a run of a file's edge records: ends[2i] to ends[2i + 1] with values[i],
    // handles[i] as AddEdge one after another would give them, done(i) called after edge i
    // (tin_bulk_elements.cpp).
    void AddEdgesInOrder(const int* ends, const double* values, int n, int* handles,
                         const std::function<void(int)>& done);
    virtual int AddEdge(int p1, int p2, double value);     // -1 when p1 = p2
    // A new edge between p1 and p2 without looking for one there: its handle, 0 when not made.
    int MakeEdge(int p1, int p2, double value);
    virtual MtUniEdge* NewEdge(int p1, int p2, double value);
    virtual double AverageSpacing();
    // The same from plan extents the caller has at hand (min x, y and max x, y of the points).
    double AverageSpacing(const double planMin[2], const double planMax[2]);
    virtual int AddPoint(MtPoint* point);
    virtual void DeletePoint(int h);
    virtual int FindPoint(const double xyz[3]);
    virtual int AddEdgeObject(MtUniEdge* edge);
    virtual void AddShapeEdge(int p1, int p2, double value, MtShape* shape, int triangle);
    virtual void DeleteEdge(int h);
    virtual int FindEdge(int p1, int p2);
    virtual int FindEdgeOf(MtBasicEdge* edge);
    virtual int AddBreakline(VertexNode* chain);           // edges made or found
    virtual int LastEdgeHandle();
    virtual int Extents(double min[3], double max[3]);     // 0 (untouched) without points

    // ---- copy and transforms ----
    // A new TIN (the caller's) with the points that have edges and the edges, without triangles.
    virtual MtTIN* Duplicate();
    // A duplicate (the caller's) clipped by the boundary list: the boundary step is run on it with
    // this TIN's edge translated into the copy, so its elements carry inside flags; nothing is
    // deleted. With a null list the copy has no triangles and everything is inside.
    virtual MtTIN* Copy(BoundaryPolygon* list, int edge, int mode);
    // Moves every point and the offset; the point index is rebuilt now or before the next query;
    // the outline and the locator TIN are dropped.
    virtual void Translate(const double delta[3], int rebuildNow);
    virtual void SetDiagnosticSink(MtDiagnosticSink* sink);  // not owned
    // Each vertex as a point; with joined the edges between them, with closed the closing edge.
    virtual void AddVertexChain(const VertexNode* chain, int closed, int joined);
    void CollectTreeOrder(MtKdTree::Node* node, MtListLongEx* list);

    // ---- triangles and traced shapes ----
    virtual MtTri* NewTriangle(int e1, int e2, int e3);
    virtual int AddTriangleObject(MtTri* triangle, int reuse);
    virtual int AddTriangleFromEdges(int e1, int e2, int e3, int reuse, int orient);
    virtual int AddTriangleXYZ(const double u[3], const double v[3], const double w[3], int reuse);
    virtual int AddTrianglesOf(MtTIN* other, int reuse);
    virtual int TriangleOfEdges(int e1, int e2, int e3);
    virtual void DeleteTriangle(int h, int orphanEdges);
    virtual void DeleteTrianglesByFlag(int deleteInside, int deleteOutside, int orphanEdges);
    virtual void CutFillInTriangle(int h, double level, double* cutVolume, double* cutArea, double* fillVolume,
                                   double* fillArea);
    virtual MtShape* TraceShape(int edge, int side, int mode);
    virtual void OrientShapeEdges(MtShape* shape);
    virtual VertexNode* ShapeToChain(MtShape* shape);
    double AngleAt(int p1, int p2, int p3);                 // degrees in [0, 360), counter-clockwise

    // ---- point location and surface queries ----
    virtual int TriangleAt(const double p[3], int closeTest);
    virtual int TriangleOfPoint(MtPoint* point, int closeTest);
    virtual int WalkToTriangle(MtPoint* start, const double p[3], int closeTest);
    int WalkVerticesTo(MtPoint* start, const double p[3], int closeTest);  // the vertex walk alone
    bool TurnsFurther(int prev, int cur, int q, int than);                 // the outline tracer's choice
    int WalkTrianglesTo(int t, const double p[3]);                         // exact walk over triangles
    virtual int PointInTriangle(int t, const double p[3], int closeTest, int anyEdge);
    virtual int TriangleVertices(int t, int* v1, int* v2, int* v3);
    virtual void NeighbourTriangles(int t, int* n1, int* n2, int* n3);
    virtual double ElevationAt(const double p[3]);
    virtual double ElevationInTriangle(int t, const double p[3]);
    virtual int DrapeChain(VertexNode* chain);
    virtual int TriangleNormal(int t, double n[3]);
    virtual int NormalAtPoint(int h, double n[3]);
    virtual double SlopeAtPoint(int h);
    virtual int PushWork(int t);

    // ---- point insertion and Delaunay swapping ----
    // 1 when point h is in the triangulation (or was a vertex already), 0 when there is no such
    // point, it lies in no triangle, or splitting the edge it lies on failed (the TIN restored).
    virtual int InsertPointInTriangle(int h, int noSwap, int acceptVertex);
    // 1 when the diagonal p1-p3 of the convex quadrilateral p1 p2 p3 p4 fails the in-circle test.
    virtual int16_t SwapTest(MtPoint* p1, MtPoint* p2, MtPoint* p3, MtPoint* p4);
    // 1 when edge e was swapped (breaklines never are); recursive up to depth 100.
    virtual int CheckSwapEdge(int e, int depth);
    virtual void CheckPointEdges(int h);
    void CheckSwapEdgeSet();

    // ---- profiles and line walks ----
    // The surface section from a to b, put in front of chain: the head is the last vertex found
    // (at b), the last node the first (at a); weed removes coincident vertices. hullEdges is the
    // caller's list for one series of profiles on this TIN (filled on first use).
    virtual VertexNode* Profile(const double a[3], const double b[3], VertexNode* chain, MtListLong* hullEdges,
                                int weed);
    // The draped chain in its own order, collinear vertices removed; null for fewer than 2 vertices.
    virtual VertexNode* ProfileResampled(const VertexNode* chain);
    // The edge where a-b first crosses the outline (or the hull edges) and the crossing in out; 0.
    virtual int IntersectOutline(const double a[3], const double b[3], MtListLong* hullEdges, double out[3],
                                 int skipStart);
    // Squared plan distance of point p from the unbounded line through a and b (the foot, with
    // its elevation along a-b, in foot when given); 98765432.1 when a point is missing.
    virtual double DistanceToLineSquared(int p, int a, int b, double foot[3]);
    // 1 when existing edges lead from point `from` to point `to` along the straight line.
    virtual int WalkEdgesToward(int from, int to);

    // ---- breakline insertion ----
    // Forces breakline edge e in: the number of crossed edges when it went in, 1 when it had
    // triangles on both sides already, -1 / -2 split at a crossing breakline / a vertex (two
    // breakline pieces left for a later pass), -3 failed (edge deleted, failedBreaklines + 1).
    virtual int InsertBreaklineSegment(int e, int noSwap, int takeCrossedZ);
    // Fills the cavity bounded by the closed ring of points (the last joined to the first).
    virtual void TriangulatePolygon(MtListLong* ring);

    // ---- triangulation ----
    // Constrained Delaunay triangulation of the points and breaklines: 1 when built, 0 for fewer
    // than two points, points spanning no area, or a cancel.
    virtual int Triangulate(int insertBreaklines, int keepFrame, int hardenEdges, int noSwap);
    virtual int InsertTreePoints(MtKdTree::Node* node, int count, int noSwap);  // -1 on cancel
    virtual int BuildLocatorTin(int step, int insertFirst, int onlyInserted, int noSwap);

    // ---- triangle centres, dual segments and frame points ----
    // A new point (the caller's; FreePoint) at the circumcentre, z the mean; null for a missing
    // triangle, no centre, or (FlatTriangleCentre) one level edge with a wide angle opposite it.
    virtual MtPoint* FlatTriangleCentre(int t);
    virtual MtPoint* FlatTrianglePoint(int t);
    // Two-node chain (the caller's) from the centre of the negTri triangle to that of the posTri one.
    virtual VertexNode* FlatEdgeSegment(int e);
    virtual VertexNode* FlatEdgeSegment2(int e);
    // One polygon per edge of the point that has a segment, in the order of its edges; null if none.
    virtual BoundaryPolygon* FlatSegmentsAtPoint(int h);
    // Deletes the frame corners (points with flags bit 2) when helperPoints is set.
    virtual void RemoveHelperPoints();

    // ---- structure analysis and outline ----
    virtual void AnalyzeStructure(int fill);
    virtual BoundaryPolygon* BuildOutline(int keepAll, int report);
    virtual void EnsureOutline();
    // Fills the faces of kind 0 of the list, less its islands of kind 1, with the inner edges of
    // a scratch triangulation of all their rings; adds edges only.
    virtual void TriangulateBoundaries(BoundaryPolygon* list);

    // ---- edge intersections and polylines (tin_intersections.cpp) ----
    // 0 no common point, 1 one (out1), 2 an overlap out1..out2.
    virtual int EdgesIntersect(int e1, int e2, double out1[3], double out2[3]);
    // The piece from the edge's lower end to p, or 0 when p is an end or not on the edge. The
    // pieces of a breakline are breaklines.
    virtual int SplitEdgeAtPoint(int e, int p);
    // A point at every crossing or overlap in plan, both edges split there; edges below
    // firstHandle are not compared with each other.
    virtual void AnalyzeIntersections(int firstHandle);
    // The edges the polyline crosses are split, its segments added as edges; the chain gains a
    // node at every crossing (in order along its segment).
    virtual void InsertPolyline(VertexNode* chain);

    // ---- revisions (tin_revisions.cpp) ----
    virtual void NewRevision(MtTIN* other, int flag, const char* mark);
    virtual int DeactivateRevision(MtTIN* snapshot);
    virtual int ActivateRevision(MtTIN* snapshot);
    virtual int RestoreRevision(const char* mark, int revision);
    virtual int DeleteRevision(const char* mark, int deactivate);

    // ---- inclusion and exclusion boundaries (tin_boundaries.cpp) ----
    // Makes the boundary segments part of the triangulation and marks every point, edge and
    // triangle inside (1) or outside (0); removes nothing. Always 1.
    virtual int ApplyBoundaries(BoundaryPolygon* list, int firstEdge, int mode, int fillMode,
                                const char* companionPath);
    virtual int IntersectInclusionPolylines(BoundaryPolygon* list, int firstEdge, int drape);
    virtual void MarkByBoundaries(BoundaryPolygon* list, int mode);
    // 1 when every point, edge midpoint and triangle centroid lies inside the closed chain.
    virtual int IsInsideChain(const VertexNode* chain);

    // ---- TIN files (tin_text_file.cpp, tin_binary_file.cpp, tin_save_as.cpp) ----
    // Adds the points, edges and triangles of a text, binary or fault-line TIN file: 1 when the
    // file was read, 0 when nothing was read or the file is damaged (message naming the line or
    // record; what was read before stays).
    virtual int LoadTinFile(const char* path, int buildTriangles);
    // Reads records from the stream's position: the bytes the records occupy by their length bytes.
    virtual int LoadBinary(FILE* file, int fileSize);
    // format 0 text, 1 binary with triangles by edges, 2 binary by corners with breaklines only.
    virtual void Write(FILE* file, int format, int selectedOnly, int revisionMode);
    void WriteTo(MtBufferedFile& out, int format, int selectedOnly, int revisionMode);
    // The marked part (or all) as a fault file (code 0, ".flt") or a TIN file (codes 1 text, 2
    // binary by corners, 3 binary by edges, ".tin"): 1 when written.
    virtual int SaveAs(const char* path, int inside, int outside, int boundary, int all, int formatCode);
    // Points and edges of the 3DFACE entities of an ASCII DXF file; 0 when it cannot be opened.
    virtual int LoadDxf(const char* path, int buildTriangles);
    // Points and edges of a cell grid (read from path, or the given one when path is null); 1 when
    // every cell was processed.
    virtual int FromGrid(const char* path, CellGrid* grid, int buildTriangles, int centreMode);

    // ---- structure check, comparison and statistics ----
    // Prints every inconsistency between edges and triangles, and flipped or needle-thin triangles.
    static void CheckStructure(MtTIN* tin);
    // Marks what a and b have in common (point and edge flags, triangle selected: 1 common,
    // 0 not) and links partners to each other.
    static void CompareTins(MtTIN* a, MtTIN* b);
    // Plan and surface area, mean slope (rise over run) and mean elevation of the inside
    // triangles of plan area above 1e-6; 1 when they have a plan area, else 0 (outputs untouched).
    // With a boundary list they are taken on tin's Copy (list, its last edge, mode), deleted after.
    static int SurfaceStatistics(MtTIN* tin, BoundaryPolygon* list, int mode, double* area3d,
                                 double* planArea, double* meanSlope, double* meanZ);

    // ---- reduction and the second triangulator ----
    // Simplifies by edge collapse until the next contraction would move the surface by more than
    // tolerance; breakline edges and the outline are kept. 1 when the triangle count changed.
    virtual int Reduce(double tolerance);
    // Adds the edges of the TMesh triangulation of the closed chain (its segments as breaklines)
    // that lie inside it and join two of this TIN's points.
    virtual void TriangulateWithTMesh(VertexNode* chain);

    MtPoint* Point(int h) { return static_cast<MtPoint*>(points->At(h)); }
    MtUniEdge* Edge(int h) { return static_cast<MtUniEdge*>(edges->At(h)); }
    MtTri* Triangle(int h) { return static_cast<MtTri*>(triangles.At(h)); }
    void DropOutline();

    MtStackLong work{2};                       // recently visited triangles (bound 3, doubled up to 384)
    int32_t crossingBreaklines = 0;
    int32_t failedBreaklines = 0;
    int32_t walkFailures = 0;          // point locations the walks missed and the full search found
    int32_t quiet = 0;
    int32_t structureMode = 0;
    MtSetLongEx edgeSet{3};
    MtList revisions{3};                       // revision snapshots (MtTIN), owned
    MtUniRecord revisionRecord;                // a snapshot's "mark", "revision" and "active"
    DxfLayer* dxfList = nullptr;               // layers of the last DXF face read, last first; owned
    MtPoint* workPoint = nullptr;              // probe for searches by position; never indexed
    BoundaryPolygon* outline = nullptr;  // owned; dropped whenever triangles change
    double outlineMin[3] = {0, 0, 0};
    double outlineMax[3] = {0, 0, 0};
    MtTIN* locator = nullptr;                  // coarse locator TIN, owned; its points' link = our points
    double spacing = 0.0;
    double tolerance = 1e-6;
    double offset[3] = {0, 0, 0};
    void (*messageCallback)(const char* text) = nullptr;
    MtDiagnosticSink* diagnostics = nullptr;
    int32_t helperPoints = 0;

private:
    friend class RecordBatch;  // the file readers' batches of records (tin_file_format.h)
    bool EdgeEnds(int e, double a[3], double b[3]);
    bool SharedEndOverlaps(const double a1[3], const double a2[3], const double b1[3], const double b2[3]);
    MtTIN* Snapshot(int h);
    static void CopyTriangleInto(MtTIN* target, MtTIN* source, int t);
    void FillFaces(BoundaryPolygon** list);
    int LoadBinaryAt(MtBufferedFile& in, int fileSize, int depth);
    int AddFileTriangle(int e1, int e2, int e3);
    // AddFileTriangle and AddTriangleFromEdges with the edges of the signed handles e at hand
    // (both arrays are used as work space).
    int AddFileTriangleOfSides(int (&e)[3], MtUniEdge* (&sides)[3]);
    int AddTriangleOfSides(int (&e)[3], MtUniEdge* (&sides)[3], int reuse, int orient);
    // The triangles of a run of a file's triangle records by edges: AddFileTriangle of
    // sides[3i..3i+2] one after another, flags[i] given to the triangle it answers, done(i)
    // called after triangle i (tin_bulk_elements.cpp).
    void AddFileTrianglesInOrder(const int* sides, const uint8_t* flags, int n,
                                 const std::function<void(int)>& done);
    // The same for triangle records by corners: the point handles corners[3i..3i+2] (0 for a
    // number without a point) joined by AddEdge one after another, the triangle of the three edges.
    void AddCornerTrianglesInOrder(const int* corners, const uint8_t* flags, int n,
                                   const std::function<void(int)>& done);
    // AddEdgeObject with the edge's ends at hand.
    int StoreEdge(MtUniEdge* edge, MtPoint* a, MtPoint* b);
    // AddTriangleObject with the edges e1, e2, e3 at hand (null: none) and the outline dropped.
    int StoreTriangle(MtTri* triangle, int reuse, MtUniEdge* const sides[3]);
    int64_t loadFault = 0;  // set by a binary load stopped by damage: the record number
    int EdgeInCopy(MtTIN* copy, int e);
    static int InsideStatistics(MtTIN* tin, double* area3d, double* planArea, double* meanSlope, double* meanZ);
    void CollectPointTriangles(MtPoint* point, MtListLong* out);
    int ResolveCorners(int t, MtPoint* corners[3]);
    double ElevationAlongEdge(const MtPoint* f, const MtPoint* s, const double p[3]);
    bool LoopRunsCounterClockwise(MtShape* shape);
    int SplitBreakline(int e, int v, int w, int b, int result);
    void ReportBarrier(const char* type, const double at[3], double delta, double shownZ, MtPoint* v, MtPoint* b,
                       MtPoint* c, MtPoint* d);
    void FillTriangle(int p1, int p2, int p3);
    void FillQuadrilateral(MtListLong* ring);
    int AddFillEdge(int p, int q);
    int AddFillTriangle(int e1, int e2, int e3);
    void ReportUnfilledCavity(int p);
    void Say(const char* format, const char* text);
    void SayBreaklineResults(int breaklines);
    int FirstBreaklinePass(int noSwap, int* count);
    void CompleteConvexHull(int noSwap);
    struct KernelPoints;
    // handle and xy: the live points in handle order and their plan positions (both taken).
    int TriangulateByKernel(int insertBreaklines, int pointCount, std::vector<int>& handle, std::vector<double>& xy);
    int MakeLocatorTin(int step, int insertFirst, int onlyInserted, int noSwap);
    int ForceBreaklines(TinKernel& kernel, KernelPoints& map);
    double MakeKernelElements(std::unique_ptr<TinKernel>& kernel, KernelPoints& map);  // frees the kernel
    MtPoint* CentreOf(int t, bool flatRule);
    VertexNode* SegmentAcross(int e, bool flatRule);
    bool FindEdgesUnder(int h, int t, int acceptVertex, MtListLong* onEdge, bool* isVertex);
    bool PointOnEdge(MtPoint* p, MtUniEdge* edge);
    int ThirdVertex(int t, int a, int b);
    int SplitTriangle(int h, int t, int noSwap, int acceptVertex);
    bool SplitEdge(int h, int e, int noSwap);
    int EdgeFoundOrAdded(int a, int b, MtListLong* added);
    int CheckSwapEdgeAt(int e, int depth);
    bool CrossesAsBreakline(int cd, MtPoint* pa, MtPoint* pb, MtPoint* pc, MtPoint* pd);
    std::vector<int> deferredSwaps;  // edges reached beyond the swap depth, checked afterwards
    // Every edge by its end points, built when two points with long edge lists are first looked
    // up and kept from then on; a second edge between the same two points (never made by
    // AddEdge) turns it off for good, and the edge lists are scanned instead.
    enum class PairIndex { NotBuilt, Built, Unusable };
    MtEdgeIndex edgeIndex;
    PairIndex pairIndex = PairIndex::NotBuilt;
    bool BuildEdgeIndex();
    void IndexEdgePair(MtUniEdge* edge);
    // Set by Triangulate while it runs on data without breaklines (none can arise then): a swap
    // check needs the edge across the quadrilateral only when it swaps.
    bool breaklinesAbsent = false;
    int ScanForEdge(MtPoint* p, MtPoint* q, int p1, int p2);
    void ForgetEdgePair(MtUniEdge* edge);
    void SwapDiagonal(int e, int tN, int tP, int a, int b, int c, int d, int found, int depth);
};
