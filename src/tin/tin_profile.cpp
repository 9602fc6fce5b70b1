// MtTIN: profiles across the TIN, walking triangle by triangle and over gaps by the outline.
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include "geometry/chain_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kSegmentTol = 1e-6;
// Start value for the nearest-hit searches below. It is a squared distance, as distSq gives, so a
// crossing counts only when it is nearer than this.
constexpr double kNoneSq = 98765432.1 * 98765432.1;
constexpr int kStuckSteps = 20;

double distSq(const double a[2], const double b[2]) { return dist2dSq(a, b); }

// Keeps a list as a set without zeros. Zero stands for no triangle or no edge here, so callers can
// pass the empty side of a border edge unchecked.
void addOnce(MtListLong* list, int v)
{
    if (v != 0 && list->Find(v) == 0) list->Append(v);
}

// Corners may come in any order, and boxes that only touch count as overlapping. A horizontal or
// vertical segment has a box without width or height, and a strict test would lose its crossings.
bool boxesOverlap(const double a[2], const double b[2], const double c[2], const double d[2])
{
    return std::max(a[0], b[0]) >= std::min(c[0], d[0]) && std::max(c[0], d[0]) >= std::min(a[0], b[0]) &&
           std::max(a[1], b[1]) >= std::min(c[1], d[1]) && std::max(c[1], d[1]) >= std::min(a[1], b[1]);
}

}  // namespace

// Finds the crossing of a-b with the border that is nearest to a, puts it in out and returns the
// id of the crossed edge, or 0 when there is no crossing. A built outline is searched by its
// chains; without one, the border edges are collected in hullEdges. With skipStart set, a hit at a
// itself is passed over, so a walk standing on the border can get away from it.
int MtTIN::IntersectOutline(const double a[3], const double b[3], MtListLong* hullEdges, double out[3], int skipStart)
{
    if (outline != nullptr) {
        double best = kNoneSq;
        const VertexNode* from = nullptr;
        double found[3] = {0, 0, 0};
        // Every segment of every outline polygon, each first tested by its box.
        for (BoundaryPolygon* polygon = outline; polygon != nullptr; polygon = polygon->next)
            for (const VertexNode* s = polygon->chain; s != nullptr && s->next != nullptr; s = s->next) {
                const double p[3] = {s->x, s->y, s->z}, q[3] = {s->next->x, s->next->y, s->next->z};
                if (!boxesOverlap(p, q, a, b)) continue;
                double o1[3], o2[3];
                int r = segIntersect(p, q, a, b, o1, o2, kSegmentTol);
                if (r != 1 && r != 2) continue;
                double d = distSq(a, o1);
                if (skipStart && d <= 1e-12) continue;
                if (d < best) {
                    best = d;
                    from = s;
                    std::copy(o1, o1 + 3, found);
                }
            }
        if (from == nullptr) return 0;
        std::copy(found, found + 3, out);
        const double p[3] = {from->x, from->y, from->z}, q[3] = {from->next->x, from->next->y, from->next->z};
        // The outline holds coordinates, not ids, so the edge is found again through the points at
        // both ends of the crossed segment.
        return FindEdge(FindPoint(p), FindPoint(q));
    }
    // Filled only while empty, so a caller that passes the same list again pays for the scan over
    // all edges once. A border edge has a triangle on exactly one side.
    if (hullEdges->count == 0)
        for (int e = 1; e <= edges->count; ++e)
            if (MtUniEdge* edge = Edge(e); edge != nullptr && (edge->posTri != 0) != (edge->negTri != 0))
                hullEdges->Append(e);
    double best = kNoneSq;
    int result = 0;
    for (int i = 1; i <= hullEdges->count; ++i) {
        MtUniEdge* edge = Edge(hullEdges->Get(i));
        // The list can be older than the edges, so each entry must still be a border edge.
        if (edge == nullptr || (edge->posTri != 0) == (edge->negTri != 0)) continue;
        MtPoint* pp = Point(edge->Lower());
        MtPoint* pq = Point(edge->Higher());
        if (pp == nullptr || pq == nullptr) continue;
        const double p[3] = {pp->x, pp->y, pp->z}, q[3] = {pq->x, pq->y, pq->z};
        if (!boxesOverlap(p, q, a, b)) continue;
        double o1[3], o2[3];
        int r = segIntersect(p, q, a, b, o1, o2, kSegmentTol);
        if (r != 1 && r != 2) continue;
        // Only result 2 supplies a second point, and then both compete. The comparison is strict,
        // so o2, tried first, wins when both are equally far from a.
        for (double* o : {r == 2 ? o2 : nullptr, o1}) {
            if (o == nullptr) continue;
            double d = distSq(a, o);
            // A hit must lie beyond the tolerance from a and also closer to b than a is. This
            // rules out hits at the start and behind it.
            bool ahead = !skipStart || (distSq(o, b) < distSq(a, b) && d > tolerance * tolerance);
            if (ahead && d < best) {
                best = d;
                result = edge->id;
                std::copy(o, o + 3, out);
            }
        }
    }
    return result;
}

// Walks from a to b and puts each new vertex in front of chain, so the result runs from b back to
// a, followed by whatever chain was handed in. A segment that misses the TIN adds nothing.
VertexNode* MtTIN::Profile(const double a[3], const double b[3], VertexNode* chain, MtListLong* hullEdges, int weed)
{
    auto emit = [&chain](const double at[3]) {
        if (VertexNode* n = newVertex(at)) {
            n->next = chain;
            chain = n;
        }
    };
    double c[3] = {a[0], a[1], a[2]};
    int currentEdge = -1, t = 0, stuck = 0;
    bool nextKnown = false, emitted = false;
    // Counts a step of the walk; false when the walk is stuck.
    auto step = [&](const double to[3], const char* message) {
        double moved = std::sqrt(distSq(c, to));
        // Counts short steps in a row; one longer step sets the count back to 0. Twenty steps
        // without movement are accepted, the twenty-first ends the walk, so ties at one spot
        // cannot loop forever.
        stuck = moved < 1e-6 ? stuck + 1 : 0;
        std::copy(to, to + 3, c);
        if (stuck <= kStuckSteps) return true;
        tinPrintf(message, c[0], c[1]);
        return false;
    };
    // Off the TIN, or the walk cannot go on: on to where the segment comes back, if it does.
    // False when the profile ends here.
    auto leaveTin = [&]() {
        double o[3];
        // Once the chain has a vertex, c may itself lie on the border, and the same crossing would
        // be found again. With an empty chain, a hit right at the start is still wanted.
        int r = IntersectOutline(c, b, hullEdges, o, chain != nullptr ? 1 : 0);
        if (r == 0) {
            // This is also the normal end of a profile: when b lies inside the current triangle,
            // no edge is crossed on the way, and b gets its vertex here.
            if (TriangleAt(b, 1) != -1) {
                const double end[3] = {b[0], b[1], ElevationAt(b)};
                emit(end);
            }
            return false;
        }
        currentEdge = r;
        // Reached with emitted false when the start is off the TIN; that vertex keeps the
        // elevation the caller gave.
        if (!emitted) emit(c);
        emit(o);
        // The triangle entered next emits this spot again with its own elevation.
        emitted = false;
        MtUniEdge* edge = Edge(r);
        t = edge != nullptr ? (edge->negTri != 0 ? std::abs(edge->negTri) : edge->posTri) : 0;
        nextKnown = t != 0;
        return step(o, "Error: Unable to tarnex profile from TIN at %f,%f\n");
    };
    for (;;) {
        if (distSq(c, b) <= tolerance * tolerance) break;
        // The triangle predicted by the last step is used only if it holds c; otherwise a search
        // by position replaces it.
        if (nextKnown && !PointInTriangle(t, c, 1, 1)) nextKnown = false;
        if (!nextKnown) t = TriangleAt(c, 1);
        if (t == -1) {
            if (!leaveTin()) break;
            continue;
        }
        c[2] = ElevationInTriangle(t, c);
        if (!emitted) {
            emit(c);
            emitted = true;
        }
        MtTri* tri = Triangle(t);
        MtPoint* corner[3];
        if (tri == nullptr || !ResolveCorners(t, corner)) break;

        MtPoint* v = nullptr;
        double nearest = 0;
        for (MtPoint* k : corner) {
            const double at[2] = {k->x, k->y};
            if (!samePoint2d(c, at, tolerance)) continue;
            double d = distSq(c, at);
            if (v == nullptr || d < nearest) {
                v = k;
                nearest = d;
            }
        }
        MtUniEdge* current = currentEdge > 0 ? Edge(currentEdge) : nullptr;
        // A corner close to c is ignored when the walk came over an edge that does not end there.
        // Taking it would move the path onto a vertex off the crossed edge.
        if (v != nullptr && current != nullptr && !current->HasEnd(v->id)) v = nullptr;

        MtListLong fan(2), candidates(2), pointsNear(2);
        bool fromVertex = false;
        if (v != nullptr) {
            fromVertex = true;
            const double at[3] = {v->x, v->y, v->z};
            if (std::sqrt(distSq(c, at)) > 1e-6) {
                std::copy(at, at + 3, c);
                emit(c);
            }
            // From a vertex the segment can leave through any triangle around it, so the
            // candidates are the edges opposite the vertex. The far ends of its own edges are kept
            // for a segment that runs along one of them.
            for (int i = 1; i <= v->edges.count; ++i)
                if (MtUniEdge* edge = Edge(v->edges.Get(i))) {
                    addOnce(&fan, std::abs(edge->negTri));
                    addOnce(&fan, edge->posTri);
                    addOnce(&pointsNear, edge->Lower() != v->id ? edge->Lower() : edge->Higher());
                }
            for (int i = 1; i <= fan.count; ++i) {
                int q[3];
                if (!TriangleVertices(fan.Get(i), &q[0], &q[1], &q[2])) continue;
                addOnce(&candidates, q[0] == v->id ? FindEdge(q[1], q[2]) : q[1] == v->id ? FindEdge(q[0], q[2])
                                                                                      : FindEdge(q[0], q[1]));
            }
        } else {
            auto addEdgesOf = [&](int triangle, int except) {
                MtTri* of = Triangle(triangle);
                if (of == nullptr) return;
                for (int k : {of->e1, of->e2, of->e3}) {
                    MtUniEdge* edge = Edge(std::abs(k));
                    if (edge == nullptr || edge->id == except) continue;
                    addOnce(&candidates, edge->id);
                    addOnce(&pointsNear, edge->p1);
                    addOnce(&pointsNear, edge->p2);
                }
            };
            // The edge c was reached over is left out, since it would only give c again.
            if (PointInTriangle(t, c, 0, 0) || current != nullptr) {
                addEdgesOf(t, currentEdge);
            } else {
                // On a side not yet known, the segment may go into either neighbour, so the side
                // is identified first and the other edges of both triangles become candidates.
                for (int k = 0; k < 3 && currentEdge <= 0; ++k) {
                    MtPoint* p = corner[k];
                    MtPoint* q = corner[(k + 1) % 3];
                    const double pa[2] = {p->x, p->y}, pb[2] = {q->x, q->y};
                    if (pointOnSegment(pa, pb, c, tolerance, 0)) currentEdge = FindEdge(p->id, q->id);
                }
                if (MtUniEdge* side = currentEdge > 0 ? Edge(currentEdge) : nullptr) {
                    addEdgesOf(std::abs(side->negTri), side->id);
                    addEdgesOf(side->posTri, side->id);
                }
            }
        }

        // The crossing closest to b wins, and it must be closer than c. With c 10 from b and
        // crossings 10 and 6 away, 100 is only a tie and 36 becomes the best.
        double best = distSq(c, b);
        int bestEdge = 0, tieEdge = 0;
        double bestAt[3], tieAt[3];
        for (int i = 1; i <= candidates.count; ++i) {
            MtUniEdge* edge = Edge(candidates.Get(i));
            MtPoint* pp = edge != nullptr ? Point(edge->Lower()) : nullptr;
            MtPoint* pq = edge != nullptr ? Point(edge->Higher()) : nullptr;
            if (pp == nullptr || pq == nullptr) continue;
            const double p[3] = {pp->x, pp->y, pp->z}, q[3] = {pq->x, pq->y, pq->z};
            double o1[3], o2[3];
            int r = segIntersect(p, q, c, b, o1, o2, kSegmentTol);
            if (r != 1 && r != 2) continue;
            for (double* o : {r == 2 ? o2 : nullptr, o1}) {
                if (o == nullptr) continue;
                double d = distSq(o, b);
                if (d < best) {
                    best = d;
                    bestEdge = edge->id;
                    std::copy(o, o + 3, bestAt);
                }
                if (d == best) {
                    tieEdge = edge->id;
                    std::copy(o, o + 3, tieAt);
                }
            }
        }
        // No crossing brings the walk forward. A nearby vertex lying on the segment comes next,
        // then a crossing at c itself, and last the way off the TIN.
        if (bestEdge == 0) {
            double nearestToB = distSq(c, b);
            MtPoint* onTheWay = nullptr;
            for (int i = 1; i <= pointsNear.count; ++i) {
                MtPoint* p = Point(pointsNear.Get(i));
                if (p == nullptr) continue;
                const double at[2] = {p->x, p->y};
                if (distSq(at, c) < tolerance * tolerance || !pointOnSegment(c, b, at, tolerance, 0)) continue;
                if (distSq(at, b) < nearestToB) {
                    nearestToB = distSq(at, b);
                    onTheWay = p;
                }
            }
            if (onTheWay != nullptr) {
                // A vertex has no single edge or triangle behind it, so both are forgotten and the
                // next round searches by position.
                currentEdge = -1;
                t = 0;
                nextKnown = false;
                const double at[3] = {onTheWay->x, onTheWay->y, onTheWay->z};
                emit(at);
                if (!step(at, "Error2: Unable to tarnex profile from TIN at %f,%f\n")) break;
                continue;
            }
            if (tieEdge == 0) {
                if (!leaveTin()) break;
                continue;
            }
            bestEdge = tieEdge;
            std::copy(tieAt, tieAt + 3, bestAt);
        }
        currentEdge = bestEdge;
        MtUniEdge* across = Edge(bestEdge);
        int from = t;
        if (across == nullptr) t = 0;
        else if (fromVertex) t = PointInTriangle(std::abs(across->negTri), c, 1, 1) ? across->posTri : std::abs(across->negTri);
        else t = std::abs(across->negTri) != std::abs(from) ? std::abs(across->negTri) : across->posTri;
        emit(bestAt);
        nextKnown = t != 0;
        if (!step(bestAt, "Error: Unable to tarnex profile from TIN at %f,%f\n")) break;
    }
    if (weed) weedChain(chain, 1e-6);
    return chain;
}

// Returns a new chain draped over the TIN and leaves the given one as it is; fewer than two
// vertices give nullptr.
VertexNode* MtTIN::ProfileResampled(const VertexNode* chain)
{
    if (chain == nullptr || chain->next == nullptr) return nullptr;
    MtListLong hull(2);
    VertexNode* joined = nullptr;
    for (const VertexNode* n = chain; n->next != nullptr; n = n->next) {
        const double from[3] = {n->x, n->y, n->z}, to[3] = {n->next->x, n->next->y, n->next->z};
        // Each segment is walked from its end to its start, because Profile builds backwards; the
        // pieces thus come out in the direction of the chain. The shared hull list spares a new
        // edge scan per segment.
        joined = appendChain(joined, Profile(to, from, nullptr, &hull, 0));
    }
    removeCollinearVertices(joined, 1e-6, 1);
    return joined;
}
