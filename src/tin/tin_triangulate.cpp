// MtTIN: incremental triangulation inside a frame, with the sample and locator for large sets,
// both breakline passes, the area check and the frame removal; and the coarse locator TIN.
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include "geometry/quadtree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Interval, in points or segments inserted, between checks for a user break and progress messages.
constexpr int kPollEvery = 10000;
constexpr int kWarningPauseMs = 500;

}  // namespace

// Prints the text with the format ("\r%s", ...) and hands it to the message callback.
void MtTIN::Say(const char* format, const char* text)
{
    tinPrintf(format, text);
    if (messageCallback != nullptr) messageCallback(text);
}

// The count of breakline segments and, with it, the warnings of failed and crossing ones.
void MtTIN::SayBreaklineResults(int breaklines)
{
    if (breaklines == 0 || quiet) return;
    char text[96];
    std::snprintf(text, sizeof text, "Inserted %d breakline segments", breaklines);
    if (messageCallback != nullptr) messageCallback(text);
    tinPrintf("\r%s\n", text);
    auto warn = [this](const char* t) {
        tinPrintf("%s\n", t);
        // The pause comes only with a callback; a run that just prints does not wait.
        if (messageCallback != nullptr) {
            messageCallback(t);
            tinPause(kWarningPauseMs);
        }
    };
    if (failedBreaklines) {
        std::snprintf(text, sizeof text, "Warning: Failed to insert %d breakline(s)", failedBreaklines);
        warn(text);
    }
    if (crossingBreaklines) {
        std::snprintf(text, sizeof text, "Warning: Found %d crossing breakline(s)", crossingBreaklines);
        warn(text);
    }
}

// Small sets get no locator: with a step of 50 nothing is built up to 2500 point handles, and the
// return value is then 2500. At 2501 handles a sample of 51 points, handles 1, 51 and so on to
// 2501, is taken.
int MtTIN::BuildLocatorTin(int step, int insertFirst, int onlyInserted, int noSwap)
{
    if (points->count <= step * step) return step * step;
    return MakeLocatorTin(step, insertFirst, onlyInserted, noSwap);
}

// Builds a coarse TIN from every step-th point, in which each sample links to its point in this
// TIN. The links are plain pointers into this TIN's points, so the locator must be rebuilt when
// those are replaced. Only one of the two loops runs, chosen by insertFirst.
int MtTIN::MakeLocatorTin(int step, int insertFirst, int onlyInserted, int noSwap)
{
    delete locator;
    locator = new MtTIN;
    // Points inserted on the way are located through the locator as it grows.
    for (int h = 1; insertFirst && h <= points->count; h += step) {
        // Sets the point into the full TIN first, because the test of flag 4 below asks whether it
        // is already inserted.
        InsertPointInTriangle(h, noSwap, 0);
        MtPoint* p = Point(h);
        if (p == nullptr || (onlyInserted && !(p->flags & 4))) continue;
        const double at[3] = {p->x, p->y, p->z};
        MtPoint* sample = locator->Point(locator->AddPointXYZ(at));
        // Several points can end up on one sample; the first one linked stays.
        if (sample != nullptr && sample->link == nullptr) sample->link = p;
    }
    // Otherwise the samples go in as one batch (the locator's index built once), linked in order.
    std::vector<double> at;
    std::vector<MtPoint*> sampled;
    for (int h = 1; !insertFirst && h <= points->count; h += step) {
        MtPoint* p = Point(h);
        if (p == nullptr || (onlyInserted && !(p->flags & 4))) continue;
        at.insert(at.end(), {p->x, p->y, p->z});
        sampled.push_back(p);
    }
    std::vector<int> handles(sampled.size());
    locator->AddPointsXYZ(at.data(), static_cast<int>(sampled.size()), handles.data());
    // The handles come back in the order of the positions handed in, so index i pairs each sample
    // with its own point.
    for (size_t i = 0; i < sampled.size(); ++i) {
        MtPoint* sample = locator->Point(handles[i]);
        if (sample != nullptr && sample->link == nullptr) sample->link = sampled[i];
    }
    // Must be set before the call below, or the helper TIN would report its own progress and
    // results.
    locator->quiet = 1;
    // With no frame to keep and swapping on, this takes the kernel branch of Triangulate.
    return locator->Triangulate(1, 0, 1, 0);
}

// Inserts the points leaf by leaf, left subtree before right, so successive points are near each
// other. The running count is passed in and returned so that progress spans the whole tree; -1
// means the user cancelled.
int MtTIN::InsertTreePoints(MtKdTree::Node* node, int count, int noSwap)
{
    if (node == nullptr) return 0;
    if (!node->leaf) {
        int r = InsertTreePoints(node->left, count, noSwap);
        // A cancel in the left half skips the right half and is passed up through every level.
        return r == -1 ? -1 : InsertTreePoints(node->right, r, noSwap);
    }
    char text[64];
    for (int i = 0; i < node->bucketCount; ++i) {
        MtTopoObject* entry = node->bucket[i];
        MtPoint* p = entry != nullptr ? Point(entry->id) : nullptr;
        // Flag 4 marks points that are already in, such as the locator's samples; they are neither
        // inserted again nor counted.
        if (p == nullptr || (p->flags & 4)) continue;
        InsertPointInTriangle(p->id, noSwap, 0);
        if (++count % kPollEvery == 0) {
            if (tinUserBreak()) {
                tinPrintf("\nFunction cancelled at user request.");
                return -1;
            }
            if (!quiet) {
                std::snprintf(text, sizeof text, "Inserted %d points", count);
                Say("\r%s", text);
            }
        }
    }
    return count;
}

// Returns 0 when the user cancels and 1 otherwise, and adds the segments handled to count. Handles
// are collected in full before the first insertion, so the lists being walked are not the ones
// that insertion changes.
int MtTIN::FirstBreaklinePass(int noSwap, int* count)
{
    MtListLongEx order(3);
    CollectTreeOrder(points->root, &order);
    MtListLong listed(2);
    for (int i = 1; i <= order.count; ++i) {
        MtPoint* p = Point(order.Get(i));
        for (int k = 1; p != nullptr && k <= p->edges.count; ++k) {
            MtUniEdge* edge = Edge(p->edges.Get(k));
            // An edge hangs on both of its end points; accepting it only at p1 lists it once.
            // Since the points come in tree order, neighbouring segments follow each other.
            if (edge != nullptr && edge->p1 == p->id && edge->breakFlags) listed.Append(edge->id);
        }
    }
    char text[64];
    for (int i = 1; i <= listed.count; ++i) {
        // Looked up again because an earlier insertion may have removed or altered the edge since
        // it was listed.
        MtUniEdge* edge = Edge(listed.Get(i));
        if (edge == nullptr || (edge->flags & 0x20)) continue;
        if (edge->breakFlags) {
            InsertBreaklineSegment(edge->id, noSwap, 0);
            ++*count;
        }
        if (*count != 0 && *count % kPollEvery == 0) {
            if (tinUserBreak()) {
                tinPrintf("\nFunction cancelled at user request.");
                return 0;
            }
            if (!quiet) {
                std::snprintf(text, sizeof text, "Inserted %d breakline segments", *count);
                Say("\r%s", text);
            }
        }
    }
    if (!quiet) tinPrintf("\n");
    return 1;
}

// The frame's triangles take with them the slivers between the data and its convex hull: they
// are made again wherever the border turns inward, then swapped to Delaunay.
void MtTIN::CompleteConvexHull(int noSwap)
{
    // The border as a linked ring indexed by point handle: 0 means not on the border, -1 a point
    // the border passes more than once. Handles start at 1, hence the extra element.
    std::vector<int> next(points->count + 1, 0), prev(points->count + 1, 0);
    for (int e = 1; e <= edges->count; ++e) {
        MtUniEdge* edge = Edge(e);
        // A border edge has a triangle on exactly one side; edges with two or none are skipped.
        if (edge == nullptr || (edge->posTri != 0) == (edge->negTri != 0)) continue;
        // Directed with the triangle on its left: the border runs counter-clockwise.
        int from = edge->posTri != 0 ? edge->Lower() : edge->Higher();
        int to = edge->posTri != 0 ? edge->Higher() : edge->Lower();
        next[from] = next[from] == 0 ? to : -1;  // -1: a pinch point, left alone
        prev[to] = prev[to] == 0 ? from : -1;
    }
    std::vector<int> pending, border;
    for (int h = 1; h <= points->count; ++h)
        if (next[h] > 0) pending.push_back(h);
    border = pending;
    // The border points in a tree: a sliver looks only at those in its box.
    std::vector<QuadTreeBox> boxes(border.size());
    for (size_t i = 0; i < border.size(); ++i) {
        MtPoint* pv = Point(border[i]);
        boxes[i].SetPoint(pv->x, pv->y, border[i]);
    }
    QuadTree borderTree;
    borderTree.Build(boxes.data(), static_cast<int>(boxes.size()), 100);
    const int borderCount = static_cast<int>(border.size());
    while (!pending.empty()) {
        int q = pending.back();
        pending.pop_back();
        int p = prev[q], r = next[q];
        // Entries can be stale or repeated, since points are pushed again after each fill. The
        // links must agree in both directions, and p equal to r would leave no triangle.
        if (p <= 0 || r <= 0 || p == r || next[p] != q || prev[r] != q) continue;
        MtPoint *pp = Point(p), *pq = Point(q), *pr = Point(r);
        if (pp == nullptr || pq == nullptr || pr == nullptr) continue;
        // The border runs counter-clockwise, so a negative area is a notch in it: (0,0), (5,1),
        // (10,0) turns inward at the middle point and is filled. Outward and nearly straight
        // corners are left as they are.
        if (triangleArea2d(pp->x, pp->y, pq->x, pq->y, pr->x, pr->y) >= -tolerance * tolerance) continue;
        // The sliver lies outside the TIN unless the border reaches into it.
        bool reached = false;
        // Widened by the tolerance because the point test below accepts points that far outside
        // the triangle.
        const double box[4] = {std::min({pp->x, pq->x, pr->x}) - tolerance, std::min({pp->y, pq->y, pr->y}) - tolerance,
                               std::max({pp->x, pq->x, pr->x}) + tolerance, std::max({pp->y, pq->y, pr->y}) + tolerance};
        // Room for every border point, so no search result can be cut off.
        int* near = searchScratch(borderCount);
        int count = 0;
        borderTree.Search(box, near, &count, borderCount);
        for (int i = 0; i < count && !reached; ++i) {
            const int v = near[i];
            if (v == p || v == q || v == r || next[v] == 0) continue;
            MtPoint* pv = Point(v);
            reached = pointInTriangle(pv->x, pv->y, pp->x, pp->y, pq->x, pq->y, pr->x, pr->y, tolerance);
        }
        if (reached) continue;
        int ePQ = FindEdge(p, q), eQR = FindEdge(q, r);
        int ePR = AddEdge(p, r, 0.0);
        // On failure the ring is left unlinked from nothing: next and prev still describe the old
        // border, and the walk goes on with other points.
        if (ePR <= 0 || AddTriangleFromEdges(ePQ, eQR, ePR, 1, 1) <= 0) continue;
        // The new edge replaces the two old ones and q leaves the border. The corners at p and r
        // have changed and may now turn inward, so both are tried again. Each fill removes one
        // border point, so the loop ends.
        next[p] = r;
        prev[r] = p;
        next[q] = prev[q] = 0;
        pending.push_back(p);
        pending.push_back(r);
        if (!noSwap) {
            // The two old border edges now have a triangle on each side and can be swapped; the
            // new edge is border itself and has nothing to swap with.
            CheckSwapEdge(ePQ, 0);
            CheckSwapEdge(eQR, 0);
        }
    }
}

// Returns 1 when the frame method has finished and 0 for fewer than two points, too thin an extent
// or a user break; the kernel branch returns its own result. Existing triangles only cause a
// warning.
int MtTIN::Triangulate(int insertBreaklines, int keepFrame, int hardenEdges, int noSwap)
{
    if (triangles.Count() > 0 && !quiet) tinPrintf("\nWarning: triangulate called on a non-empty triangulation!");
    int pointCount = points->Count();
    if (pointCount < 2) return 0;
    // One pass over the points: flags reset, plan extents and, for the kernel, the positions.
    const bool byKernel = !keepFrame && !noSwap;
    std::vector<int> kernelHandle;
    std::vector<double> kernelXY;
    if (byKernel) {
        kernelHandle.reserve(static_cast<size_t>(pointCount));
        kernelXY.reserve(2 * static_cast<size_t>(pointCount));
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    // The records lie in space order, not in handle order: they are fetched a few handles ahead.
    constexpr int kAhead = 16;
    for (int h = 1; h <= points->count; ++h) {
        if (MtPoint* ahead = h + kAhead <= points->count ? Point(h + kAhead) : nullptr) {
            __builtin_prefetch(&ahead->x, 1);
            __builtin_prefetch(&ahead->flags, 1);
        }
        MtPoint* p = Point(h);
        if (p == nullptr) continue;
        // Clears flag 4 among others; left from an earlier run, it would make InsertTreePoints
        // skip the point.
        p->flags = 0;
        if (first || p->x < minX) minX = p->x;
        if (first || p->x > maxX) maxX = p->x;
        if (first || p->y < minY) minY = p->y;
        if (first || p->y > maxY) maxY = p->y;
        first = false;
        if (byKernel) {
            // Entry i belongs to the coordinates at 2i and 2i + 1; free handles are left out, so
            // the index is not the handle.
            kernelHandle.push_back(h);
            kernelXY.push_back(p->x);
            kernelXY.push_back(p->y);
        }
    }
    const double planMin[2] = {minX, minY}, planMax[2] = {maxX, maxY};
    AverageSpacing(planMin, planMax);
    bool anyBreakline = false;
    for (int e = 1; e <= edges->count; ++e)
        if (MtUniEdge* edge = Edge(e)) {
            edge->mark = 0;
            // Added to the existing bits, so every edge present before the run is treated as a
            // breakline without losing what it was.
            if (hardenEdges) edge->breakFlags |= 2;
            anyBreakline = anyBreakline || edge->breakFlags != 0;
        }
    // Resets breaklinesAbsent on each way out of this method, as the flag holds only for the edges
    // seen by this run.
    struct AbsenceScope {
        bool& flag;
        ~AbsenceScope() { flag = false; }
    } absence{breaklinesAbsent};
    breaklinesAbsent = !anyBreakline;
    double dx = maxX - minX, dy = maxY - minY;
    // Catches data on a line along an axis, which has no area. Points on a slanted line pass: from
    // (0,0) to (10,10) both extents are 10.
    if (dx < 1e-6 || dy < 1e-6) {
        if (!quiet) Say("\r%s", "The data can not be triagulated");
        return 0;
    }
    // Every caller's road: the kernel decides by exact predicates and needs no frame.
    if (byKernel) return TriangulateByKernel(insertBreaklines, pointCount, kernelHandle, kernelXY);

    // The frame reaches ten extents beyond the data on each side: data from 0 to 100 gives -1000
    // to 1100. The corners run counter-clockwise from the lower left.
    const double corners[4][3] = {{minX - 10 * dx, minY - 10 * dy, 0},
                                  {maxX + 10 * dx, minY - 10 * dy, 0},
                                  {maxX + 10 * dx, maxY + 10 * dy, 0},
                                  {minX - 10 * dx, maxY + 10 * dy, 0}};
    int s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = AddPointXYZ(corners[i]);
        // Set after the loop that cleared the flags, so the mark of the frame corners survives.
        Point(s[i])->flags = 2;
    }
    // Four sides and then the diagonal from the first to the third corner, which both starting
    // triangles share.
    int frame[5] = {AddEdge(s[0], s[1], 0.0), AddEdge(s[1], s[2], 0.0), AddEdge(s[2], s[3], 0.0),
                    AddEdge(s[3], s[0], 0.0), AddEdge(s[0], s[2], 0.0)};
    for (int e : frame) Edge(e)->flags = 8;
    AddTriangleFromEdges(frame[0], frame[1], frame[4], 1, 1);
    AddTriangleFromEdges(frame[4], frame[2], frame[3], 1, 1);

    // These counts belong to one run and must start at zero before the first breakline goes in.
    crossingBreaklines = 0;
    failedBreaklines = 0;
    triangles.EnsureQueue(2);
    // The frame's area against the result's is the gap warning; a quiet run does not measure.
    double area3d = 0, frameArea = 0, slope = 0, meanZ = 0;
    // Every insertion happens inside the frame, so the plan area measured now should be the same
    // at the end; a difference means gaps.
    if (!quiet) SurfaceStatistics(this, nullptr, 0, &area3d, &frameArea, &slope, &meanZ);
    if (!quiet) tinPrintf("\nInserting points...");
    BuildLocatorTin(50, 1, 1, noSwap);
    // A queue that was there before this call is left to whoever made it.
    bool queueMadeHere = !edges->HasQueue();
    edges->EnsureQueue(2);

    int breaklines = 0;
    // Breaklines go in before the bulk of the points; the loop after the points goes over the
    // edges again and takes those that flag 0x20 does not exclude.
    if (insertBreaklines == 1 && !FirstBreaklinePass(noSwap, &breaklines)) return 0;
    int r = InsertTreePoints(points->root, 0, noSwap);
    char text[96];
    if (!quiet) {
        std::snprintf(text, sizeof text, "Inserted %d points", pointCount);
        if (messageCallback != nullptr) messageCallback(text);
        tinPrintf("\r%s\n", text);
    }
    if (insertBreaklines == 1) {
        // The count is read anew on each turn, so edges appended by an insertion are visited as
        // well.
        for (int e = 1; e <= edges->count; ++e) {
            MtUniEdge* edge = Edge(e);
            if (edge == nullptr || (edge->flags & 0x20) || !edge->breakFlags) continue;
            InsertBreaklineSegment(e, noSwap, 0);
            ++breaklines;
        }
        if (!quiet) {
            std::snprintf(text, sizeof text, "Inserted %d breakline segments", breaklines);
            Say("\r%s", text);
        }
    }
    if (queueMadeHere) edges->DropQueue();
    if (r == -1) return 0;

    SayBreaklineResults(breaklines);
    double resultArea = 0;
    if (!quiet) SurfaceStatistics(this, nullptr, 0, &area3d, &resultArea, &slope, &meanZ);
    // A relative test in percent: for a frame area of 1000000 a difference above 0.01 gives the
    // warning. It has to come before the frame is removed, which changes the area.
    if (!quiet && std::fabs(frameArea - resultArea) / frameArea * 100.0 > 1e-6)
        tinPrintf("Warning: The resulting triangulation appears to have gaps (%f vs %f).\n", frameArea, resultArea);
    // Stays 1 as long as the frame corners are among the points, and goes back to 0 once they are
    // deleted.
    helperPoints = 1;
    if (!keepFrame) {
        for (int corner : s) DeletePoint(corner);
        helperPoints = 0;
        CompleteConvexHull(noSwap);
    }
    // Comes last because adding or deleting triangles drops the outline.
    EnsureOutline();
    return 1;
}
