// MtTIN: clipping by inclusion and exclusion boundary polygons.
#include "tin/insider_helper.h"
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// Bit of breakFlags that IntersectInclusionPolylines sets on the edges present at its start, masks
// out when it looks for breaklines, and clears before it returns. ApplyBoundaries runs the
// clipping in order: optional filling of frame triangles, boundary edges put into the TIN, then
// marks on points, edges and triangles that tell which are kept. Nothing is deleted by the
// marking.
constexpr uint8_t kTemporaryMark = 64;

// Copies of the records with mark 0, each chain draped on the TIN (z from the triangle under the
// vertex, then x, y, z of a TIN point at the vertex).
BoundaryPolygon* drapedCopies(MtTIN& tin, BoundaryPolygon* list);

// The caller's chain is left alone and the copy must be freed with freeChain. A vertex outside
// every triangle keeps its own z. Height comes first because the search for a coinciding TIN point
// uses all three coordinates.
VertexNode* drapedChain(MtTIN& tin, const VertexNode* chain)
{
    VertexNode* copy = copyChain(chain, 0);
    for (VertexNode* v = copy; v != nullptr; v = v->next) {
        const double at[3] = {v->x, v->y, v->z};
        const int t = tin.TriangleAt(at, 1);
        if (t > 0) v->z = tin.ElevationInTriangle(t, at);
        const double probe[3] = {v->x, v->y, v->z};
        if (MtPoint* p = tin.Point(tin.FindPoint(probe))) v->x = p->x, v->y = p->y, v->z = p->z;
    }
    return copy;
}

// Records with another mark are left out, so the result can be null for a list that is not empty.
// Free it with freePolygonList.
BoundaryPolygon* drapedCopies(MtTIN& tin, BoundaryPolygon* list)
{
    BoundaryPolygon* head = nullptr;
    for (BoundaryPolygon* q = list; q != nullptr; q = q->next) {
        if (q->mark != 0) continue;
        BoundaryPolygon* copy = newBoundaryPolygon(nullptr, 0);
        copy->kind = q->kind;
        copy->mark = q->mark;
        copy->chain = drapedChain(tin, q->chain);
        copy->next = head;
        head = copy;
    }
    return head;
}

int elementCount(MtTIN& tin) { return tin.points->count + tin.edges->count + tin.triangles.count; }

void setTesterExtents(MtTIN& tin, InsiderHelper& tester)
{
    double lo[3], hi[3];
    // MarkByBoundaries and IsInsideChain test one position for each point, edge and triangle, so
    // the handle counts are an upper bound.
    tester.expectedTests = elementCount(tin);
    if (tin.Extents(lo, hi)) tester.SetExtents(lo, hi);
}

// Midpoint of an edge's two end points; false when one is missing.
bool edgeMidpoint(MtTIN& tin, MtUniEdge* e, double s[3])
{
    MtPoint* a = tin.Point(e->Lower());
    MtPoint* b = tin.Point(e->Higher());
    if (a == nullptr || b == nullptr) return false;
    s[0] = (a->x + b->x) / 2, s[1] = (a->y + b->y) / 2, s[2] = (a->z + b->z) / 2;
    return true;
}

// The centroid stands for the whole triangle, which is sound only if no boundary cuts through it;
// that is why the boundaries are made edges before marking.
bool triangleCentroid(MtTIN& tin, MtTri* t, double s[3])
{
    MtPoint* c[3];
    for (int i = 0; i < 3; ++i)
        if ((c[i] = t->VertexObject(&tin, i + 1)) == nullptr) return false;
    s[0] = (c[0]->x + c[1]->x + c[2]->x) / 3;
    s[1] = (c[0]->y + c[1]->y + c[2]->y) / 3;
    s[2] = (c[0]->z + c[1]->z + c[2]->z) / 3;
    return true;
}

// Combines the two testers into one keep flag; a Test result of 0 means inside. It only borrows
// the testers, which must outlive it.
struct Verdict {
    InsiderHelper& exclusion;
    InsiderHelper& inclusion;
    int mode;
    bool anyPolygon;

    // Without polygons everything is kept. In mode 0 exclusion is asked first and wins, so a
    // position inside both kinds gives 0; in other modes exclusion polygons have no say. With
    // valid inclusion polygons only what lies inside them is kept.
    uint8_t Flag(const double s[2], int edgeInside) const
    {
        if (!anyPolygon) return 1;
        if (mode == 0 && exclusion.Test(s, edgeInside) == 0) return 0;
        if (inclusion.IsValid()) return inclusion.Test(s, edgeInside) == 0 ? 1 : 0;
        return 1;
    }
};

// The boundary segment v-next as breakline edges between the points where it meets the TIN
// (added where missing), except where existing edges already run along it.
void addSegmentEdges(MtTIN& tin, const VertexNode* v, const VertexNode* next, MtListLong* scratch)
{
    const double a[3] = {v->x, v->y, v->z}, b[3] = {next->x, next->y, next->z};
    VertexNode* section = tin.Profile(a, b, nullptr, scratch, 0);
    int previous = 0;
    double previousAt[3] = {0, 0, 0};
    for (const VertexNode* s = section; s != nullptr; s = s->next) {
        const double q[3] = {s->x, s->y, s->z};
        int h = tin.FindPoint(q);
        // The new point is not yet part of the triangulation; IntersectInclusionPolylines inserts
        // it after all segments are done.
        if (h == 0 && tin.TriangleAt(q, 1) > 0) h = tin.AddPointXYZ(q);
        if (previous != 0 && h != 0 && previous != h && tin.WalkEdgesToward(previous, h) == 0) {
            const double m[3] = {(previousAt[0] + q[0]) / 2, (previousAt[1] + q[1]) / 2, (previousAt[2] + q[2]) / 2};
            // A piece whose middle lies in no triangle crosses a gap or leaves the TIN, and gets
            // no edge.
            if (tin.TriangleAt(m, 0) > 0) {
                const int e = tin.AddEdge(previous, h, 0.0);
                // This bit makes the later pass over the edges insert the new edge as a breakline.
                if (MtUniEdge* edge = tin.Edge(e)) edge->breakFlags |= 2;
            }
        }
        // Also taken over when h is 0, which breaks the line: after a position off the TIN no edge
        // joins the points on either side of it.
        previous = h;
        if (MtPoint* p = tin.Point(h)) previousAt[0] = p->x, previousAt[1] = p->y, previousAt[2] = p->z;
    }
    freeChain(section);
}

// 1 when a TIN point lies closer than reach to at in plan. The triangles that reach the square about
// at are walked from t (which holds at) across their edges, so only the neighbourhood is read.
bool pointNear(MtTIN& tin, int t, const double at[2], double reach)
{
    std::vector<int> stack{t};
    // Each triangle enters the stack at most once, so the walk ends even though neighbours refer
    // back to each other.
    std::unordered_set<int> seen{t};
    while (!stack.empty()) {
        MtTri* tri = tin.Triangle(stack.back());
        stack.pop_back();
        if (tri == nullptr) continue;
        double lo[2] = {at[0] + reach, at[1] + reach}, hi[2] = {at[0] - reach, at[1] - reach};
        bool whole = true;
        for (int i = 1; i <= 3; ++i) {
            MtPoint* c = tri->VertexObject(&tin, i);
            if (c == nullptr) {
                whole = false;
                break;
            }
            if (std::hypot(c->x - at[0], c->y - at[1]) < reach) return true;
            lo[0] = std::min(lo[0], c->x), lo[1] = std::min(lo[1], c->y);
            hi[0] = std::max(hi[0], c->x), hi[1] = std::max(hi[1], c->y);
        }
        if (!whole || lo[0] > at[0] + reach || lo[1] > at[1] + reach || hi[0] < at[0] - reach ||
            hi[1] < at[1] - reach)
            continue;
        for (int i = 1; i <= 3; ++i)
            if (MtUniEdge* e = tri->EdgeObject(&tin, i))
                for (int n : {e->posTri, -e->negTri})
                    if (n > 0 && seen.insert(n).second) stack.push_back(n);
    }
    return false;
}

// The companion surface of fill mode 2: the TIN file at the path with the two characters before
// its extension replaced by "ex"; null when there is none.
std::unique_ptr<MtTIN> loadCompanion(const char* path)
{
    const size_t n = path != nullptr ? std::strlen(path) : 0;
    // The name must have characters before the two replaced ones, and with its terminator must fit
    // the 260 bytes.
    if (n <= 6 || n > 259) return nullptr;
    char copy[260];
    std::memcpy(copy, path, n + 1);
    // Assumes a three-letter extension: "site_01.tin" has 11 characters, so positions 5 and 6
    // change and give "site_ex.tin".
    copy[n - 6] = 'e';
    copy[n - 5] = 'x';
    auto companion = std::make_unique<MtTIN>();
    companion->quiet = 1;
    if (!companion->LoadTinFile(copy, 0)) return nullptr;
    companion->AnalyzeStructure(-1);
    return companion;
}

// A boundary vertex in a frame triangle becomes a point with an elevation from the companion
// surface when it covers the point, else weighted from its neighbours; one without usable
// neighbours becomes a frame point.
struct Companion {
    const char* path;
    bool tried;                   // loaded or given up: no second attempt
    std::unique_ptr<MtTIN> tin;
    MtTIN* Get()
    {
        // Loading waits for the first vertex that needs the surface. A failed load is remembered
        // as a null tin, so the file is not tried again for each vertex.
        if (!tried) {
            tried = true;
            tin = loadCompanion(path);
        }
        return tin.get();
    }
};

void fillFrameVertex(MtTIN& tin, const VertexNode* v, Companion& source)
{
    const double at[3] = {v->x, v->y, v->z};
    MtTri* t = tin.Triangle(tin.TriangleAt(at, 0));
    if (t == nullptr) return;
    bool frame = false;
    for (int i = 1; i <= 3; ++i) {
        MtPoint* c = t->VertexObject(&tin, i);
        if (c == nullptr) return;
        if (c->flags & 2) frame = true;
    }
    // Flag 2 marks frame points. A triangle with none of them already has real elevations and
    // needs no extra point.
    if (!frame) return;
    // A point this close would make a near duplicate and sliver triangles.
    if (pointNear(tin, tin.TriangleAt(at, 0), at, 0.0001)) return;
    const int h = tin.AddPointXYZ(at);
    // Must come before the averaging below, which reads the edges that join the new point to its
    // neighbours.
    tin.InsertPointInTriangle(h, 0, 0);
    MtPoint* p = tin.Point(h);
    if (p == nullptr) return;
    if (MtTIN* companion = source.Get()) {
        const double pz[3] = {p->x, p->y, p->z};
        const int t2 = companion->TriangleAt(pz, 1);
        if (t2 != -1) {
            p->z = companion->ElevationInTriangle(t2, pz);
            return;
        }
    }
    double sumW = 0, sum = 0;
    for (int i = 1; i <= p->edges.count; ++i) {
        MtUniEdge* e = tin.Edge(p->edges.Get(i));
        if (e == nullptr) continue;
        MtPoint* other = tin.Point(e->p1 == h ? e->p2 : e->p1);
        if (other == nullptr || (other->flags & 2)) continue;
        const double d = std::hypot(other->x - p->x, other->y - p->y);
        if (d <= 0) continue;
        // Weights fall with the square of the plan distance: z 10 at distance 1 and z 20 at
        // distance 2 give (10 + 5) / 1.25 = 12. Frame points carry no weight, and a distance of 0
        // is skipped to avoid dividing by it.
        sumW += 1 / (d * d);
        sum += other->z / (d * d);
    }
    if (sumW == 0)
        p->flags = 2;
    else
        p->z = sum / sumW;
}

}  // namespace

// Returns 1 when all points, edge midpoints and triangle centroids of the TIN lie inside the
// polygon, stopping at the first that does not. Elements with missing ends or corners are passed
// over, so an empty TIN gives 1.
int MtTIN::IsInsideChain(const VertexNode* chain)
{
    InsiderHelper tester(0);
    VertexNode* draped = drapedChain(*this, chain);
    tester.AddPolygon(draped, 1, 1);
    setTesterExtents(*this, tester);
    int result = 1;
    double s[3];
    for (int h = 1; h <= points->count && result; ++h)
        if (MtPoint* p = Point(h)) {
            const double at[2] = {p->x, p->y};
            if (tester.Test(at, 1) != 0) result = 0;
        }
    for (int h = 1; h <= edges->count && result; ++h)
        if (MtUniEdge* e = Edge(h); e && edgeMidpoint(*this, e, s) && tester.Test(s, 1) != 0) result = 0;
    for (int h = 1; h <= triangles.count && result; ++h)
        if (MtTri* t = Triangle(h); t && triangleCentroid(*this, t, s) && tester.Test(s, 1) != 0) result = 0;
    freeChain(draped);
    return result;
}

// Writes the keep flag to state of points and to inside of edges and triangles. Kind 1 polygons
// exclude, the other kinds include. An edge or triangle whose position cannot be computed gets 0.
void MtTIN::MarkByBoundaries(BoundaryPolygon* list, int mode)
{
    InsiderHelper exclusion(0), inclusion(mode);
    EnsureOutline();
    BoundaryPolygon* draped = drapedCopies(*this, list);
    for (BoundaryPolygon* q = draped; q != nullptr; q = q->next)
        (q->kind == 1 ? exclusion : inclusion).AddPolygon(q->chain, 1, 1);
    setTesterExtents(*this, exclusion);
    setTesterExtents(*this, inclusion);
    // Judged by the draped copies, so a list holding only records with a nonzero mark counts as no
    // polygon and keeps everything.
    const Verdict verdict{exclusion, inclusion, mode, draped != nullptr};
    for (int h = 1; h <= points->count; ++h)
        if (MtPoint* p = Point(h)) {
            const double at[2] = {p->x, p->y};
            p->state = verdict.Flag(at, 1);
        }
    double s[3];
    for (int h = 1; h <= edges->count; ++h)
        if (MtUniEdge* e = Edge(h)) e->inside = edgeMidpoint(*this, e, s) ? verdict.Flag(s, 0) : 0;
    for (int h = 1; h <= triangles.count; ++h)
        if (MtTri* t = Triangle(h)) t->inside = triangleCentroid(*this, t, s) ? verdict.Flag(s, 0) : 0;
    freePolygonList(&draped);
}

// Returns 0 for a null list, else 1. Kind and mark are not looked at, so exclusion polygons are
// cut in as well. With drape set, the caller's own chains are changed.
int MtTIN::IntersectInclusionPolylines(BoundaryPolygon* list, int firstEdge, int drape)
{
    if (list == nullptr) return 0;
    AnalyzeStructure(0);
    EnsureOutline();
    for (int h = 1; h <= edges->count; ++h)
        if (MtUniEdge* e = Edge(h)) e->breakFlags |= kTemporaryMark;
    const int oldCount = points->count;
    int n = 0;
    for (BoundaryPolygon* q = list; q != nullptr; q = q->next) ++n;
    if (!quiet) tinProgressStart("Intersecting inclusion polylines ...", 0, n);
    int i = 0;
    MtListLong scratch(2);
    for (BoundaryPolygon* q = list; q != nullptr; q = q->next, ++i) {
        if (!quiet) tinProgressPos(i);
        if (drape) DrapeChain(q->chain);
        // A polygon around the whole TIN does not cut it, so its segments need no edges.
        if (IsInsideChain(q->chain)) continue;
        for (VertexNode* v = q->chain; v != nullptr && v->next != nullptr; v = v->next)
            addSegmentEdges(*this, v, v->next, &scratch);
    }
    if (!quiet) {
        tinProgressEnd();
        tinProgressStart("Inserting intersection points ...", 0, 100);
    }
    // Handles above oldCount are the points added by the segments. They go into the triangulation
    // first, so that the breakline edges between them have their ends in place.
    const int count = points->count;
    for (int h = oldCount + 1; h <= count; ++h) {
        // With a single new point the divisor would be 0. From 100 old points to 301, handle 200
        // shows 100 * 99 / 200 = 49.
        if (!quiet && count - oldCount - 1 != 0 && h % 100 == 0)
            tinProgressPos(100 * (h - oldCount - 1) / (count - oldCount - 1));
        InsertPointInTriangle(h, 0, 0);
    }
    if (!quiet) tinProgressEnd();
    // Edges below firstEdge are left as they are. The count is read again on each pass, so edges
    // appended by an insertion are looked at too. Flags 64 alone are masked to 0 and skipped,
    // while 66 leaves 2 and is inserted.
    for (int e = std::max(firstEdge, 1); e <= edges->count; ++e)
        if (MtUniEdge* edge = Edge(e); edge && (edge->breakFlags & ~kTemporaryMark) != 0)
            InsertBreaklineSegment(e, 0, 1);
    for (int h = 1; h <= edges->count; ++h)
        if (MtUniEdge* e = Edge(h)) e->breakFlags &= static_cast<uint8_t>(~kTemporaryMark);
    return 1;
}

// Runs the steps in an order that matters: filling adds ground under boundary vertices, the
// intersection makes edges follow the boundaries, and only then can midpoints and centroids
// decide. With a null list everything is marked as kept.
int MtTIN::ApplyBoundaries(BoundaryPolygon* list, int firstEdge, int mode, int fillMode, const char* companionPath)
{
    if (fillMode != 0) {
        AnalyzeStructure(0);
        EnsureOutline();
        // For fill modes other than 2, tried starts out true, so Get answers null at once and
        // elevations come from the neighbours.
        Companion companion{fillMode == 2 ? companionPath : nullptr, fillMode != 2, nullptr};
        for (BoundaryPolygon* q = list; q != nullptr; q = q->next)
            for (const VertexNode* v = q->chain; v != nullptr; v = v->next) fillFrameVertex(*this, v, companion);
        // Comes after the last vertex, because fillFrameVertex finds its work by the frame points.
        RemoveHelperPoints();
    }
    if (messageCallback) messageCallback("Adding inclusion/exclusion polylines...");
    IntersectInclusionPolylines(list, firstEdge, 0);
    MarkByBoundaries(list, mode);
    return 1;
}
