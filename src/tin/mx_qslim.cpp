/*
 * Simplifies a triangle mesh by contracting its cheapest edges first. Initialize sums plane
 * quadrics at the vertices, adds planes along open borders, then creates and costs the edges;
 * vertices must be fixed or put in chains before it, because costing reads those marks. The
 * decimation loops extract the top edge, Refused fills the shared record conx and tests the
 * changed faces, and ApplyContraction updates chains, edge lists and model before costing the
 * edges around the kept vertex again. An extracted edge that is passed over stays in its ends'
 * lists, so a later costing can put it back.
 */
#include "tin/mx_qslim.h"

#include "geometry/predicates.h"
#include "tin/tin_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <limits>

// ---- CostHeap ----

void CostHeap::SiftUp(int i)
{
    Entry x = items[i];
    while (i > 0) {
        int parent = (i - 1) / 2;
        if (!(items[parent].key < x.key)) break;
        Place(items[parent], i);
        i = parent;
    }
    Place(x, i);
}

void CostHeap::SiftDown(int i)
{
    Entry x = items[i];
    int n = items.Length();
    for (;;) {
        int child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && items[child + 1].key > items[child].key) ++child;
        if (!(items[child].key > x.key)) break;
        Place(items[child], i);
        i = child;
    }
    Place(x, i);
}

void CostHeap::Insert(ContractionEdge* e, double key)
{
    e->key = key;
    items.Add({key, e});
    e->heapPos = items.Length() - 1;
    SiftUp(e->heapPos);
}

void CostHeap::Update(ContractionEdge* e, double key)
{
    e->key = key;
    int i = e->heapPos;
    items[i].key = key;
    // The new key may be higher or lower. If it beats the parent it climbs; otherwise only the
    // children can be out of order, so one sift is enough.
    if (i > 0 && items[(i - 1) / 2].key < key) SiftUp(i);
    else SiftDown(i);
}

ContractionEdge* CostHeap::Extract()
{
    if (items.Length() == 0) return nullptr;
    ContractionEdge* e = items[0].edge;
    // With a single entry this copies it onto itself and writes 0 into e->heapPos, so kNotInHeap
    // is set only after the heap is repaired.
    Place(items.Last(), 0);
    items.Remove(items.Length() - 1);
    if (items.Length() > 0) SiftDown(0);
    e->heapPos = kNotInHeap;
    return e;
}

ContractionEdge* CostHeap::Remove(ContractionEdge* e)
{
    if (e->heapPos == kNotInHeap) return nullptr;
    int i = e->heapPos;
    Entry last = items.Last();
    items.Remove(items.Length() - 1);
    e->heapPos = kNotInHeap;
    // If e was the tail, dropping the tail already removed it; placing it at i would write past
    // the end and mark it as present.
    if (last.edge == e) return e;
    Place(last, i);
    if (e->key <= last.key) SiftUp(i);
    else SiftDown(i);
    return e;
}

// ---- MxStdSlim, MxQSlim ----

MxStdSlim::MxStdSlim(MxStdModel& m) : model(m)
{
    for (int v = 0; v < model.VertexCount(); ++v) validVerts += model.VertexValid(v);
    for (int f = 0; f < model.FaceCount(); ++f) validFaces += model.FaceValid(f);
}

MxQSlim::MxQSlim(MxStdModel& m) : MxStdSlim(m), quadrics(size_t(m.VertexCount())), fixedVertex(size_t(m.VertexCount()))
{
    for (ErrorQuadric& q : quadrics) q.Init(0.0);
}

void MxQSlim::Initialize()
{
    // CollectQuadrics clears the sums, so border planes must follow it. The transform comes last
    // to cover both kinds of plane.
    CollectQuadrics();
    if (boundaryWeight > 0.0) ConstrainBoundaries();
    if (objectTransform != nullptr) TransformQuadrics();
    initialized = 1;
}

void MxQSlim::CollectQuadrics()
{
    for (ErrorQuadric& q : quadrics) q.Init(0.0);
    for (int f = 0; f < model.FaceCount(); ++f) {
        if (!model.FaceValid(f)) continue;
        MxVector3 p0 = model.Corner(f, 0), p1 = model.Corner(f, 1), p2 = model.Corner(f, 2);
        double plane[4];
        // Policy 5 leaves the normal at its raw length, twice the face area, so squared distances
        // are weighted by 4 * area^2: 36 for area 3.
        if (weightingPolicy == 5) triangleRawPlane(p0, p1, p2, plane);
        else trianglePlane(p0, p1, p2, plane);
        ErrorQuadric Q = ErrorQuadric::FromPlane(plane[0], plane[1], plane[2], plane[3], triangleArea(p0, p1, p2), 1);
        const MxFace& face = model.Face(f);
        if (weightingPolicy == 2) {
            for (int i = 0; i < 3; ++i) {
                ErrorQuadric corner = Q;
                corner.Scale(model.CornerAngle(f, i));
                quadrics[face.v[i]] += corner;
            }
            continue;
        }
        // Large faces count for more: at distance 3 from a plane of area 2 the cost is 9 * 2 = 18.
        // Scale leaves Q.area unchanged.
        if (weightingPolicy == 1 || weightingPolicy == 4) Q.Scale(Q.area);
        for (uint32_t v : face.v) quadrics[v] += Q;
    }
}

void MxQSlim::ConstrainBoundaries()
{
    MxFaceList around(6), shared(6);
    for (int i = 0; i < model.VertexCount(); ++i) {
        if (!model.VertexValid(i)) continue;
        around.Reset();
        model.NeighbourVertices(i, around);
        for (int n = 0; n < around.Length(); ++n) {
            int j = int(around[n]);
            if (j <= i) continue;
            shared.Reset();
            model.FacesOfEdge(i, j, shared);
            if (shared.Length() != 1) continue;
            AddBoundaryPlanes(i, j, int(shared[0]));
            if (keepOutline) {
                fixedVertex[size_t(i)] = fixedVertex[size_t(j)] = 1;
                if (!chainOf.empty()) chainOf[size_t(i)] = chainOf[size_t(j)] = -1;  // the outline never slides
            }
        }
    }
}

void MxQSlim::AddBoundaryPlanes(int i, int j, int f)
{
    MxVector3 pi = model.Vertex(i).Position();
    MxVector3 e = model.Vertex(j).Position() - pi;
    MxVector3 n = triangleNormal(model.Corner(f, 0), model.Corner(f, 1), model.Corner(f, 2));
    // This plane holds the edge and stands at right angles to the face, so only leaving the border
    // line is charged. With weight 1000, edge length 2 and policy 1, a point 0.5 off adds 0.25 *
    // 1000 * 4 = 1000.
    MxVector3 normal = e ^ n;
    unitize(normal);
    ErrorQuadric Q = ErrorQuadric::FromPlane(normal.x, normal.y, normal.z, -(normal * pi), 1.0, 1);
    Q.Scale(boundaryWeight);
    if (weightingPolicy == 1 || weightingPolicy == 4) Q.Scale(e * e);
    quadrics[size_t(i)] += Q;
    quadrics[size_t(j)] += Q;
}

void MxQSlim::TransformQuadrics()
{
    for (ErrorQuadric& q : quadrics) q.Transform(*objectTransform);
}

// ---- MxEdgeQSlim ----

MxEdgeQSlim::MxEdgeQSlim(MxStdModel& m) : MxQSlim(m)
{
    edgeLinks.reserve(size_t(m.VertexCount()));
    for (int v = 0; v < m.VertexCount(); ++v) edgeLinks.emplace_back(6);
}

MxEdgeQSlim::~MxEdgeQSlim()
{
    for (ContractionEdge* b : edgeBlocks) std::free(b);
}

namespace {

constexpr int kEdgeBlock = 4096;

}  // namespace

ContractionEdge* MxEdgeQSlim::NewEdge()
{
    ContractionEdge* e;
    if (!freeEdges.empty()) {
        e = freeEdges.back();
        freeEdges.pop_back();
    } else {
        if (freshInBlock == 0) {
            void* block = std::malloc(sizeof(ContractionEdge) * kEdgeBlock);
            if (block == nullptr) throw std::bad_alloc();
            edgeBlocks.push_back(static_cast<ContractionEdge*>(block));
            freshInBlock = kEdgeBlock;
        }
        e = edgeBlocks.back() + (kEdgeBlock - freshInBlock--);
    }
    // Raw block memory has no valid heapPos; without the kNotInHeap set here, CompleteEdgeUpdate
    // would take the edge for one already in the heap.
    return new (e) ContractionEdge;
}

void MxEdgeQSlim::FreeEdge(ContractionEdge* e) { freeEdges.push_back(e); }

void MxEdgeQSlim::Initialize()
{
    MxQSlim::Initialize();
    CollectEdges();
}

void MxEdgeQSlim::CollectEdges()
{
    MxFaceList around(6);
    for (int i = 0; i < model.VertexCount(); ++i) {
        if (!model.VertexValid(i)) continue;
        around.Reset();
        model.NeighbourVertices(i, around);
        for (int n = 0; n < around.Length(); ++n)
            if (int(around[n]) > i) CreateEdge(i, int(around[n]));
    }
}

void MxEdgeQSlim::CreateEdge(int i, int j)
{
    ContractionEdge* e = NewEdge();
    edgeLinks[size_t(i)].Add(e);
    edgeLinks[size_t(j)].Add(e);
    e->k = i;
    e->r = j;
    ComputeEdgeInfo(e);
}

void MxEdgeQSlim::ComputeEdgeInfo(ContractionEdge* e)
{
    PlaceTarget(e);
    CompleteEdgeUpdate(e);
}

void MxEdgeQSlim::PlaceTarget(ContractionEdge* e)
{
    bool fixedK = fixedVertex[size_t(e->k)] != 0, fixedR = fixedVertex[size_t(e->r)] != 0;
    // A lone fixed end becomes k, the one that survives. P is read after the swap and is therefore
    // the fixed position.
    if (fixedR && !fixedK) std::swap(e->k, e->r);
    const ErrorQuadric& qk = quadrics[size_t(e->k)];
    const ErrorQuadric& qr = quadrics[size_t(e->r)];
    ErrorQuadric Q = qk + qr;
    MxVector3 P = model.Vertex(e->k).Position(), R = model.Vertex(e->r).Position();
    MxVector3 target;
    double cost;
    if (fixedK && fixedR) {
        // Two fixed ends are joined only by a slide along their breakline chain.
        if (ChainSlide(e)) {
            // ChainSlide may have swapped the ends, so the position is read again; P could belong
            // to the vertex that goes.
            target = model.Vertex(e->k).Position();
            cost = Q.Evaluate(target);
        } else {
            target = P;
            cost = std::numeric_limits<double>::infinity();
        }
    } else if (fixedK || fixedR) {
        // A fixed end stays where it is.
        target = P;
        cost = Q.Evaluate(P);
    } else if (placementPolicy == 3 && Q.Optimize(target)) {
        cost = Q.Evaluate(target);
    } else if ((placementPolicy == 2 || placementPolicy == 3) && Q.Optimize(target, P, R)) {
        cost = Q.Evaluate(target);
    } else {
        // Reached under the simpler policies or when the solves fail. If all candidates cost the
        // same, as 0 on a plane, the strict comparisons keep R.
        double costP = Q.Evaluate(P), costR = Q.Evaluate(R);
        if (costP < costR) cost = costP, target = P;
        else cost = costR, target = R;
        if (placementPolicy != 0) {
            MxVector3 mid = (P + R) * 0.5;
            double costMid = Q.Evaluate(mid);
            if (costMid < cost) cost = costMid, target = mid;
        }
    }
    if (weightingPolicy == 4) cost /= Q.area;
    e->target[0] = target.x;
    e->target[1] = target.y;
    e->target[2] = target.z;
    e->key = -cost;
}

void MxEdgeQSlim::CompleteEdgeUpdate(ContractionEdge* e)
{
    if (meshingPenalty > 1.0) ApplyPenalties(e);
    if (std::isinf(e->key)) {  // never contracted: kept out of the heap
        heap.Remove(e);
        return;
    }
    // An edge that was extracted and passed over is absent from the heap here and returns with its
    // new key.
    if (e->heapPos == kNotInHeap) heap.Insert(e, e->key);
    else heap.Update(e, e->key);
}

void MxEdgeQSlim::ApplyPenalties(ContractionEdge* e)
{
    MxFaceList& facesK = model.FacesOf(e->k);
    MxFaceList& facesR = model.FacesOf(e->r);
    // After the three passes, tag 1 marks faces touching one end only and 2 marks those touching
    // both, which vanish. A shared face goes 0, 1, 2; one of r alone goes 0, 1. Tags left by
    // earlier edges are overwritten.
    for (int i = 0; i < facesR.Length(); ++i) model.FaceTag(int(facesR[i])) = 0;
    for (int i = 0; i < facesK.Length(); ++i) model.FaceTag(int(facesK[i])) = 1;
    for (int i = 0; i < facesR.Length(); ++i) ++model.FaceTag(int(facesR[i]));
    double bias = 0.0;
    int degree = std::max(facesK.Length(), facesR.Length());
    // With limit 24, degree 30 and penalty 10 this adds 6 * 10 * 0.001 = 0.06, while a single
    // folded face adds 10.
    if (degree > vertexDegreeLimit) bias += (degree - vertexDegreeLimit) * meshingPenalty * 0.001;
    MxVector3 target{e->target[0], e->target[1], e->target[2]};
    int folds = CountFoldedFaces(e->k, e->r, target) + CountFoldedFaces(e->r, e->k, target);
    bias += folds * meshingPenalty;
    if (compactnessRatio > 0.0) {
        double c = std::min(MinCompactness(e->k, e->r, target), MinCompactness(e->r, e->k, target));
        if (c < compactnessRatio) bias += 1.0 - c;
    }
    e->key -= bias;
}

int MxEdgeQSlim::CountFoldedFaces(int v, int, const MxVector3& target)
{
    int count = 0;
    MxFaceList& faces = model.FacesOf(v);
    MxVector3 pv = model.Vertex(v).Position();
    for (int i = 0; i < faces.Length(); ++i) {
        int f = int(faces[i]);
        if (model.FaceTag(f) != 1) continue;
        const MxFace& face = model.Face(f);
        int at = face.v[0] == uint32_t(v) ? 0 : face.v[1] == uint32_t(v) ? 1 : 2;
        MxVector3 x = model.Vertex(int(face.v[(at + 1) % 3])).Position();
        MxVector3 y = model.Vertex(int(face.v[(at + 2) % 3])).Position();
        // n lies in the face, perpendicular to the edge opposite v and pointing towards v, so the
        // products below are heights over that edge. With threshold 0.2 and height 5, a target at
        // 0.9 counts as folded, one at 1.1 does not.
        MxVector3 n = ((y - x) ^ (pv - x)) ^ (y - x);
        unitize(n);
        if ((target - x) * n < localValidityThreshold * ((pv - x) * n)) ++count;
    }
    return count;
}

double MxEdgeQSlim::MinCompactness(int v, int, const MxVector3& target)
{
    double least = 1.0;
    MxFaceList& faces = model.FacesOf(v);
    for (int i = 0; i < faces.Length(); ++i) {
        int f = int(faces[i]);
        if (model.FaceTag(f) != 1) continue;
        MxVector3 c[3];
        for (int j = 0; j < 3; ++j) c[j] = model.Face(f).v[j] == uint32_t(v) ? target : model.Corner(f, j);
        least = std::min(least, triangleCompactness(c[0], c[1], c[2]));
    }
    return least;
}

bool MxEdgeQSlim::Overlaps(const ContractionEdge* e, const MxFaceList& changed)
{
    MxVector3 target{e->target[0], e->target[1], e->target[2]};
    for (int i = 0; i < changed.Length(); ++i) {
        int f = int(changed[i]);
        const MxFace& face = model.Face(f);
        int at = -1;
        for (int j = 0; j < 3 && at < 0; ++j)
            if (int(face.v[j]) == e->k || int(face.v[j]) == e->r) at = j;
        if (at < 0) {
            tinPrintf("\nInternal error in MxEdgeQSlim::Overlaps().\n");
            return false;
        }
        MxVector3 p[3] = {model.Corner(f, 0), model.Corner(f, 1), model.Corner(f, 2)};
        MxVector3 before = triangleRawNormal(p[0], p[1], p[2]);
        p[at] = target;
        // Only the sign matters, so raw normals suffice. Zero refuses too, which catches a face
        // shrunk to no area.
        if (before * triangleRawNormal(p[0], p[1], p[2]) <= 0.0) return true;
        if (planCheck) {
            const double a[2] = {p[0].x, p[0].y}, b[2] = {p[1].x, p[1].y}, c[2] = {p[2].x, p[2].y};
            if (orient2d(a, b, c) <= 0.0) return true;
            if (planCompactnessLimit > 0.0) {
                double after = planCompactness(p[0], p[1], p[2]);
                // A thin face may stay thin if it gets no worse: with limit 0.02, 0.01 to 0.015
                // passes and 0.03 to 0.015 is refused.
                if (after < planCompactnessLimit &&
                    after < planCompactness(model.Corner(f, 0), model.Corner(f, 1), model.Corner(f, 2)))
                    return true;
            }
        }
    }
    return false;
}

void MxEdgeQSlim::UpdatePreContract(const ContractionRecord& rec)
{
    int k = rec.k, r = rec.r;
    // star takes the neighbours of k before edges move over from r, to tell duplicates apart. With
    // k joined to r, 5, 7 and r to k, 7, 9, edge r-7 is dropped, r-9 becomes k-9, and k keeps 5,
    // 7, 9.
    star.Reset();
    GrowArray<ContractionEdge*>& linksK = edgeLinks[size_t(k)];
    for (int i = 0; i < linksK.Length(); ++i) {
        ContractionEdge* e = linksK[i];
        star.Add(uint32_t(e->k == k ? e->r : e->k));
    }
    GrowArray<ContractionEdge*>& linksR = edgeLinks[size_t(r)];
    for (int i = 0; i < linksR.Length(); ++i) {
        ContractionEdge* e = linksR[i];
        int u = e->k == r ? e->r : e->k;
        if (u == k || star.Find(uint32_t(u)) >= 0) {
            GrowArray<ContractionEdge*>& linksU = edgeLinks[size_t(u)];
            int at = linksU.Find(e);
            if (at >= 0) linksU.Remove(at);
            heap.Remove(e);
            // Edge k-r is the one being contracted; the decimation loop frees it afterwards, and
            // freeing it here would list it twice.
            if (u != k) FreeEdge(e);
        } else {
            e->k = k;
            e->r = u;
            linksK.Add(e);
        }
    }
    linksR.Reset();
}

void MxEdgeQSlim::UpdatePostExpand(const ContractionRecord& rec)
{
    int k = rec.k, r = rec.r;
    star.Reset();
    star2.Reset();
    // The model must already be expanded, because the new neighbourhoods place each edge: shared
    // neighbours keep theirs and get a second one to r, those lost to k move over.
    model.NeighbourVertices(k, star);
    model.NeighbourVertices(r, star2);
    GrowArray<ContractionEdge*>& linksK = edgeLinks[size_t(k)];
    for (int i = 0; i < linksK.Length(); ++i) {
        ContractionEdge* e = linksK[i];
        int u = e->k == k ? e->r : e->k;
        if (star.Find(uint32_t(u)) >= 0) {
            if (star2.Find(uint32_t(u)) >= 0) CreateEdge(r, u);
        } else {
            e->k = r;
            e->r = u;
            edgeLinks[size_t(r)].Add(e);
            linksK.Remove(i--);
        }
        ComputeEdgeInfo(e);
    }
    if (star.Find(uint32_t(r)) >= 0) CreateEdge(k, r);
}

void MxQSlim::SlideAlongChain(int v, int a, int b)
{
    if (chainOf.empty()) chainOf.assign(fixedVertex.size(), -1);
    fixedVertex[size_t(v)] = 1;
    chainOf[size_t(v)] = int(chains.size());
    chains.push_back({{a, b}, {0.0, 0.0}, {0.0, 0.0}});
}

bool MxQSlim::ChainFit(int k, int r, int* other, double* plan, double* height)
{
    if (chainOf.empty() || chainOf[size_t(r)] < 0) return false;
    const ChainVertex& c = chains[size_t(chainOf[size_t(r)])];
    int s = c.side[0] == k ? 0 : c.side[1] == k ? 1 : -1;
    if (s < 0) return false;
    int o = c.side[1 - s];
    if (o == k || !model.VertexValid(o)) return false;
    const MxVertex &A = model.Vertex(k), &B = model.Vertex(o), &R = model.Vertex(r);
    double dx = B.x - A.x, dy = B.y - A.y, len2 = dx * dx + dy * dy;
    // r is projected in plan onto the new piece from k to o, clamped to its ends. With k (0, 0,
    // 0), o (10, 0, 0) and r (4, 3, 1), t is 0.4, the plan offset 3 and the height offset 1.
    double t = len2 > 0 ? std::clamp(((R.x - A.x) * dx + (R.y - A.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double px = A.x + t * dx - R.x, py = A.y + t * dy - R.y, pz = A.z + t * (B.z - A.z) - R.z;
    *other = o;
    *plan = std::max(c.plan[0], c.plan[1]) + std::sqrt(px * px + py * py);
    *height = std::max(c.height[0], c.height[1]) + std::fabs(pz);
    // Points removed earlier are covered by adding the larger old bound to r's own offset: old
    // bounds 0.1 and 0.3 with offset 0.2 give 0.5, not 0.2.
    return *plan <= chainTolerance && *height <= chainTolerance;
}

bool MxQSlim::ChainSlide(ContractionEdge* e)
{
    int o = -1;
    double plan[2] = {0, 0}, height[2] = {0, 0};
    bool intoK = ChainFit(e->k, e->r, &o, &plan[0], &height[0]);
    bool intoR = ChainFit(e->r, e->k, &o, &plan[1], &height[1]);
    // Swapping makes r the end that leaves. If both directions fit, the smaller worst bound wins,
    // and a tie keeps the order.
    if (intoR && (!intoK || std::max(plan[1], height[1]) < std::max(plan[0], height[0]))) std::swap(e->k, e->r);
    return intoK || intoR;
}

void MxQSlim::JoinChain(int k, int r)
{
    int o;
    double plan, height;
    if (!ChainFit(k, r, &o, &plan, &height)) return;
    // k and o become chain neighbours and store the same bounds for later fits. In a chain
    // 3-4-5-6, removing 4 into 3 links 3 with 5. Vertices without a chain entry are skipped.
    for (int v : {k, o}) {
        if (chainOf[size_t(v)] < 0) continue;
        ChainVertex& c = chains[size_t(chainOf[size_t(v)])];
        int s = c.side[0] == r ? 0 : 1;
        c.side[s] = v == k ? o : k;
        c.plan[s] = plan;
        c.height[s] = height;
    }
    chainOf[size_t(r)] = -1;
    chainJoins.push_back({k, o});
}

void MxEdgeQSlim::ApplyContraction(ContractionEdge*)
{
    // far is found before JoinChain clears the entry of r; afterwards ChainFit would fail and the
    // far edges would keep old costs.
    int far = -1;
    if (fixedVertex[size_t(conx.k)] && fixedVertex[size_t(conx.r)]) {  // a slide along a chain
        double plan, height;
        ChainFit(conx.k, conx.r, &far, &plan, &height);
        JoinChain(conx.k, conx.r);
    }
    validVerts -= 1;
    validFaces -= conx.dead.Length();
    // Costing reads the quadrics, edge lists and model, so it must come after all three are
    // updated. Edges touching neither k nor far keep their keys.
    quadrics[size_t(conx.k)] = conx.quadric;
    UpdatePreContract(conx);
    model.ContractPair(conx);
    UpdatePostContract(conx);
    GrowArray<ContractionEdge*>& linksK = edgeLinks[size_t(conx.k)];
    for (int i = 0; i < linksK.Length(); ++i) ComputeEdgeInfo(linksK[i]);
    if (far >= 0) {  // the far neighbour's slides now measure from k
        GrowArray<ContractionEdge*>& linksFar = edgeLinks[size_t(far)];
        for (int i = 0; i < linksFar.Length(); ++i) ComputeEdgeInfo(linksFar[i]);
    }
}

// Prepares the contraction of e; true when it may not be made (it would turn a face over).
bool MxEdgeQSlim::Refused(ContractionEdge* e)
{
    if (fixedVertex[size_t(e->k)] && fixedVertex[size_t(e->r)]) {  // the chain may have changed since
        // This may also turn e round, so the target below is taken from k as it stands after the
        // call.
        if (!ChainSlide(e)) return true;
        MxVector3 at = model.Vertex(e->k).Position();
        e->target[0] = at.x, e->target[1] = at.y, e->target[2] = at.z;
    }
    MxVector3 target{e->target[0], e->target[1], e->target[2]};
    model.PrepareContraction(e->k, e->r, conx, &target, &quadrics[size_t(e->k)], &quadrics[size_t(e->r)]);
    return Overlaps(e, conx.changed);
}

bool MxEdgeQSlim::Decimate(int target)
{
    // The dead faces of an edge go together, so the count can pass the target: from 101 to 99 for
    // a target of 100.
    while (validFaces > target) {
        ContractionEdge* e = heap.Extract();
        if (e == nullptr) return false;
        // An edge refused here stays with its ends and returns when one of them changes.
        if (!model.VertexValid(e->k) || !model.VertexValid(e->r) || Refused(e)) continue;
        // With joinOnly no contraction removes a face, so validFaces never falls and the loop ends
        // when the heap is empty.
        if (joinOnly && conx.dead.Length() > 0) continue;
        if (contractCallback != nullptr) contractCallback(conx, -e->key);
        ApplyContraction(e);
        FreeEdge(e);
    }
    return true;
}

bool MxEdgeQSlim::DecimateToTolerance(double tol)
{
    for (;;) {
        ContractionEdge* e = heap.Extract();
        if (e == nullptr) return false;
        if (!model.VertexValid(e->k) || !model.VertexValid(e->r) || Refused(e)) continue;
        // The tolerance applies to the cost per plane, without the penalties the key may hold: 6
        // over 12 planes gives 0.5. Refused must have filled conx first.
        double error = conx.quadric.Evaluate(e->target[0], e->target[1], e->target[2]) / conx.quadric.planes;
        if (error > tol) return false;  // the edge stays with its ends and is released with them
        if (joinOnly && conx.dead.Length() > 0) continue;
        if (contractCallback != nullptr) contractCallback(conx, -e->key);
        ApplyContraction(e);
        FreeEdge(e);
    }
}
