/*
 * Collects named points into outline figures and turns the figures into triangular 3D faces. While
 * points arrive, MeshList starts a figure, makes it active and appends the following points to it;
 * nothing is drawn until DrawAll, which first lets the figures hand their outlines over as holes
 * and only then draws. A FACE3D is moved into its own plane, triangulated there and moved back; a
 * block is triangulated twice in world x and y and closed by side faces; a wall is built straight
 * from its segments. With a record list the faces are appended to it instead of entering the
 * drawing.
 */
#include "drawing/face3d_mesh.h"
#include "drawing/face3d_output.h"
#include "drawing/layers_styles.h"
#include "drawing/tags.h"

#include "engine/settings.h"
#include "geometry/chain_passes.h"
#include "geometry/polygon_sets.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_tin.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/selection.h"

#include <strings.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A qlString can hold a null buffer; the empty string returned then keeps printf, strcasecmp and
// the [0] tests below valid.
const char* text(const qlString& s) { return s.buffer ? s.buffer : ""; }

// name is borrowed from the MeshPoint it was taken from, so a Corner must not outlive the figure's
// points.
struct Corner {
    double p[3];
    const char* name;
};

std::vector<Corner> corners_from(const MeshPoint* first)
{
    std::vector<Corner> out;
    for (const MeshPoint* m = first; m; m = m->next) out.push_back({{m->x, m->y, m->z}, text(m->name)});
    return out;
}

// The lift is along world z, not along the outline's normal, so the sides of a block or wall stay
// vertical even on a sloping outline.
void raise(const double p[3], double h, double out[3])
{
    out[0] = p[0], out[1] = p[1], out[2] = p[2] + h;
}

// The triangle across edge e from triangle t, or 0.
int triangle_across(MtUniEdge* e, int t)
{
    // The edge stores its triangles with a sign, so the numbers are compared without it.
    const int pos = std::abs(e->posTri), neg = std::abs(e->negTri);
    return pos == t ? neg : pos;
}

// Keeps inside only the triangles that lie an odd number of breaklines (the outline and the holes
// forced in) away from the hull: slivers along the outline, whose centres lie on it within the
// boundary test's tolerance, are decided by the topology, exactly. Triangles are only taken out.
void keep_inside_by_parity(MtTIN& tin)
{
    // -1 means not reached yet, 0 an even and 1 an odd number of breaklines crossed. Triangles are
    // numbered from 1, hence the extra element.
    std::vector<signed char> parity(tin.triangles.count + 1, -1);
    std::vector<int> queue;
    // The walk starts at the hull: edges with a triangle on exactly one side. If such an edge is
    // itself a breakline, its triangle is already one crossing in and starts with 1, otherwise
    // with 0.
    for (int h = 1; h <= tin.edges->count; ++h) {
        MtUniEdge* e = tin.Edge(h);
        if (e == nullptr || (e->posTri != 0) == (e->negTri != 0)) continue;
        const int t = std::abs(e->posTri != 0 ? e->posTri : e->negTri);
        if (t <= 0 || t > tin.triangles.count || parity[t] >= 0) continue;
        parity[t] = e->breakFlags ? 1 : 0;
        queue.push_back(t);
    }
    // The queue grows while it is walked, so it is read by index; a reference or iterator into it
    // would not survive push_back.
    for (size_t k = 0; k < queue.size(); ++k) {
        const int t = queue[k];
        MtTri* tri = tin.Triangle(t);
        for (int signedEdge : {tri->e1, tri->e2, tri->e3}) {
            MtUniEdge* e = tin.Edge(std::abs(signedEdge));
            if (e == nullptr) continue;
            const int u = triangle_across(e, t);
            if (u <= 0 || u > tin.triangles.count || parity[u] >= 0 || tin.Triangle(u) == nullptr) continue;
            // Crossing a breakline flips the parity, crossing a plain edge keeps it. From a hull
            // triangle with 0, passing the outline gives 1 (inside), and passing a hole's edge
            // from there gives 0 again (in the hole). The first value a triangle gets is final.
            parity[u] = static_cast<signed char>(parity[t] ^ (e->breakFlags ? 1 : 0));
            queue.push_back(u);
        }
    }
    // Only parity 0 clears the flag. A triangle the walk never reached still has -1 and keeps
    // whatever inside value it had.
    for (int t = 1; t <= tin.triangles.count; ++t)
        if (MtTri* tri = tin.Triangle(t); tri != nullptr && parity[t] == 0) tri->inside = 0;
}

// The 3D-face road through a TIN: the closed chain as a breakline, triangulated, clipped by the
// outline (inclusion) and the holes (exclusions), the outside deleted.
std::unique_ptr<MtTIN> triangulate_outline(VertexNode* chain, BoundaryPolygon* holes)
{
    auto tin = std::make_unique<MtTIN>();
    tin->quiet = 1;
    tin->AddBreakline(chain);
    tin->Triangulate(1, 0, 1, 0);
    // With no holes and every outline segment in whole, the parity from the hull alone decides.
    if (holes == nullptr && tin->crossingBreaklines == 0 && tin->failedBreaklines == 0) {
        // The parity pass can only take triangles out, so all of them have to be marked inside
        // first.
        for (int t = 1; t <= tin->triangles.count; ++t)
            if (MtTri* tri = tin->Triangle(t)) tri->inside = 1;
        keep_inside_by_parity(*tin);
        tin->DeleteTrianglesByFlag(0, 1, 0);
        return tin;
    }
    BoundaryPolygon outline;  // borrows the chain and the holes for the call
    outline.chain = chain;
    outline.next = holes;
    tin->ApplyBoundaries(&outline, tin->triangles.count, 0, 0, nullptr);
    // Both links are cleared before outline goes out of scope, so that it ends holding nothing of
    // the caller's: the caller still frees the chain, and the mesh still owns the holes.
    outline.chain = nullptr;
    outline.next = nullptr;
    keep_inside_by_parity(*tin);
    tin->DeleteTrianglesByFlag(0, 1, 0);
    return tin;
}

// The refusal of a block or a wall aimed at as a hole.
void refuse_as_hole(const char* kind, const qlString& start, const char* holePoint)
{
    acutPrintf("A 3D %s, started on point #%s, cannot be used as a hole.\nThe hole special code on point #%s has "
               "been ignored.\n",
               kind, text(start), holePoint);
}

// The height and the first outline point of a block or a wall: with height 0 the height is the
// first point's z over the second's and the outline starts at the second. false (message) when
// the figure has too few points: `fewest` with a height, one more without.
bool height_and_start(const Face3DBase& mesh, const char* kind, double height, int fewest, double* h,
                      const MeshPoint** start)
{
    // For a block (fewest 3) without a height, four points are needed. With first z 110 and second
    // z 100 the height becomes 10 and the outline runs from the second point on; a first point
    // below the second gives a negative height. The count test also guarantees that first->next
    // exists when it is read.
    const int n = mesh.CountPoints();
    if (height == 0 && n < fewest + 1) {
        acutPrintf("The %s starting at point #%s needs at least %d points since no height was specified.\n", kind,
                   text(mesh.startPoint), fewest + 1);
        return false;
    }
    if (n < fewest) {
        acutPrintf("The %s starting at point #%s needs at least %d points.\n", kind, text(mesh.startPoint), fewest);
        return false;
    }
    *h = height;
    *start = mesh.first;
    if (height == 0) *h = mesh.first->z - mesh.first->next->z, *start = mesh.first->next;
    return true;
}

// Every face of the set gets the one tag of the list with the mesh name; the set is freed.
void tag_and_free_set(ads_name set, PointNumberList& tag, const char* meshName, EntityRecordList* records)
{
    // With a record list the callers leave the set empty, and records is passed along for the
    // tagging. The set must be freed on this path too.
    tag.SetExtra(meshName);
    tag_selection_set(set, CRDName, &tag, records);
    acedSSFree(set);
}

// A new, empty selection set.
bool new_set(ads_name set)
{
    // On success the caller owns the set and has to release it, here through tag_and_free_set; on
    // failure the figures draw nothing.
    ads_name_clear(set);
    return acedSSAdd(nullptr, nullptr, set) == RTNORM;
}

}  // namespace

// ---- Face3DBase ----

Face3DBase::Face3DBase(const char* start) : startPoint(start) {}

// Frees only the points. next and holeTarget refer to figures owned by the MeshList and are left
// alone.
Face3DBase::~Face3DBase()
{
    while (first) {
        MeshPoint* n = first->next;
        delete first;
        first = n;
    }
    last = nullptr;
}

int Face3DBase::CountPoints() const
{
    int n = 0;
    for (const MeshPoint* m = first; m; m = m->next) ++n;
    return n;
}

// Points are appended at the tail because their order is the order of the outline. Repeated names
// or positions are kept as they come.
void Face3DBase::AddPoint(const char* name, const double xyz[3])
{
    auto* m = new MeshPoint;
    m->name = name;
    m->x = xyz[0], m->y = xyz[1], m->z = xyz[2];
    if (last) last->next = m;
    else first = m;
    last = m;
}

// A null name matches nothing. A point without a name compares as the empty string, which is why
// ResolveHoleTarget tests the target name for being non-empty before it searches.
int Face3DBase::HasPointNamed(const char* name) const
{
    if (!name) return 0;
    for (const MeshPoint* m = first; m; m = m->next)
        if (strcasecmp(text(m->name), name) == 0) return 1;
    return 0;
}

// A target may be held as a pointer or as a point name still to be looked up; either one blocks a
// second aim, so the first aim wins.
bool Face3DBase::HasTarget() const { return holeTarget || text(holeTargetName)[0]; }

void Face3DBase::SetHole(const char* holePoint, Face3DBase* mesh)
{
    if (!mesh) {
        acutPrintf("Internal error. Face3DBase::SetHole() called with NULL target mesh.\nThe hole special code on "
                   "point #%s has been ignored.\n",
                   holePoint);
        return;
    }
    if (HasTarget()) {
        acutPrintf("The exclusion polyline starting at point #%s is already being used for a hole.\nThe hole special "
                   "code on point #%s has been ignored.\n",
                   text(startPoint), holePoint);
        return;
    }
    holeTarget = mesh;
}

// A plain polyline needs a named target; a refused call leaves the stored target as it was.
void Face3DBase::SetHoleTargetName(const char* holePoint, const char* targetPoint)
{
    if (!targetPoint) {
        acutPrintf("The exclusion polyline starting at point #%s cannot have a hole applied to it.\nThe hole special "
                   "code on point #%s has been ignored.\n",
                   text(startPoint), holePoint);
        return;
    }
    if (HasTarget()) {
        acutPrintf("The exclusion polyline starting at point #%s is already being used for a hole.\nThe hole special "
                   "code on point #%s has been ignored.\n",
                   text(startPoint), holePoint);
        return;
    }
    holeTargetName = targetPoint;
}

// A target held as a pointer is used directly; a name is looked up only now, when all figures are
// in the list. The list is newest first and the search stops at the first figure holding the
// point, so if two figures share it, the one started later is taken and must be able to have a
// hole.
void Face3DBase::ResolveHoleTarget(Face3DBase* firstMesh)
{
    Face3DBase* target = holeTarget;
    if (!target && text(holeTargetName)[0]) {
        Face3DBase* found = nullptr;
        for (Face3DBase* m = firstMesh; m && !found; m = m->next)
            if (m->HasPointNamed(text(holeTargetName))) found = m;
        if (!found)
            acutPrintf("The hole that starts on point #%s specifies a mesh, but no mesh contains point #%s.\n",
                       text(startPoint), text(holeTargetName));
        else if (!found->CanHaveHole())
            acutPrintf("The hole that starts on point #%s specifies a target mesh that cannot have a hole.\nOnly "
                       "FACE3D meshes can have a hole.\n",
                       text(startPoint));
        else
            target = found;
    }
    if (!target) return;
    // The chain lives only for this call and is freed right after it, so an AddHole override must
    // not keep the pointer.
    VertexNode* chain = mesh_points_to_chain(first, 1);
    target->AddHole(chain);
    freeChain(chain);
}

// ---- Face3DMesh ----

Face3DMesh::Face3DMesh(const char* start, const char* name, const char* layerName, int colourNumber)
    : Face3DBase(start), layer(layerName), colour(colourNumber), meshName(name)
{
}

// Only holes is freed; lastHole points into the same list. The base destructor frees the points
// afterwards.
Face3DMesh::~Face3DMesh()
{
    if (holes) freePolygonList(&holes);
}

// lastHole gives the end of the list without a walk: the first hole is linked at holes, later ones
// behind the last. If no polygon can be made from the outline, the list stays unchanged.
void Face3DMesh::AddHole(const VertexNode* outline)
{
    BoundaryPolygon* hole = newBoundaryPolygon(outline, 1);
    if (!hole) return;
    (lastHole ? lastHole->next : holes) = hole;
    lastHole = hole;
}

void Face3DMesh::SetHole(const char* holePoint, Face3DBase* mesh)
{
    if (HasTarget()) {
        acutPrintf("The 3D faces starting at point #%s are already being used for a hole.\nThe hole special code on "
                   "point #%s has been ignored.\n",
                   text(startPoint), holePoint);
        return;
    }
    holeTarget = mesh;
}

void Face3DMesh::SetHoleTargetName(const char* holePoint, const char* targetPoint)
{
    if (HasTarget()) {
        acutPrintf("The 3D faces starting at point #%s are already being used for a hole.\nThe hole special code on "
                   "point #%s has been ignored.\n",
                   text(startPoint), holePoint);
        return;
    }
    if (!targetPoint)
        holeTarget = this;
    else
        holeTargetName = targetPoint;
}

// Has to run before the first face is made: add_3dface names no layer, and the figures pass colour
// -1, which sets no colour on the face either. The layer name is copied into a buffer of
// kLayerNameSize first.
void Face3DMesh::MakeLayerCurrent()
{
    char name[kLayerNameSize];
    bounded_copy(name, text(layer));
    my_mlayer(name, colour, 1);
}

void Face3DMesh::Draw(EntityRecordList* records)
{
    if (CountPoints() < 3) {
        acutPrintf("The FACE3D starting at point #%s needs at least 3 points.\n", text(startPoint));
        return;
    }
    MakeLayerCurrent();
    PointNumberList tag;
    ads_name set;
    if (!new_set(set)) return;
    VertexNode* chain = mesh_points_to_chain(first, 1);
    // All faces of the figure share one tag, which lists every outline point name once.
    for (const MeshPoint* m = first; m; m = m->next) tag.AddUnique(text(m->name));
    FacePlaneFrame frame;
    // A ring whose points all lie on one line spans no plane; then no face is made, but the set
    // and the chain are still released below.
    if (frame.FromRing(chain, 1)) {
        // The triangulation works on x and y, where a steep or vertical outline would collapse.
        // Outline and holes must go through the same frame, or the holes would no longer lie where
        // they cut the outline.
        frame.ChainToPlane(chain);
        frame.PolygonsToPlane(holes);
        std::unique_ptr<MtTIN> tin = triangulate_outline(chain, holes);
        frame.TinFromPlane(tin.get());
        // The holes belong to the mesh and were moved in place, so they go back to world
        // coordinates. The outline chain is a temporary and is simply freed.
        frame.PolygonsFromPlane(holes);
        draw_tin_faces(tin.get(), 1, &set, records);
    }
    tag_and_free_set(set, tag, GetMeshName(), records);
    freeChain(chain);
}

// ---- Block3DMesh ----

Block3DMesh::Block3DMesh(const char* start, const char* name, double h, const char* layerName, int colourNumber)
    : Face3DMesh(start, name, layerName, colourNumber), height(h)
{
}

// Both ways of aiming a block end in the message and store nothing, so the block never gets a
// target of its own.
void Block3DMesh::SetHole(const char* holePoint, Face3DBase*) { refuse_as_hole("Block", startPoint, holePoint); }

void Block3DMesh::SetHoleTargetName(const char* holePoint, const char*) { SetHole(holePoint, nullptr); }

void Block3DMesh::Draw(EntityRecordList* records)
{
    double h = 0;
    const MeshPoint* start = nullptr;
    if (!height_and_start(*this, "block", height, 3, &h, &start)) return;
    // Three outline points are completed to a parallelogram with d = a + c - b: (0,0), (4,0),
    // (4,3) give (0,3). The height point is left out of the count when there is one. The new point
    // stays in the figure, so a repeated Draw counts four and adds none; it reuses a's name, so
    // the tag gains no name.
    if (CountPoints() - (start == first ? 0 : 1) == 3) {
        const MeshPoint *a = start, *b = a->next, *c = b->next;
        const double d[3] = {a->x + c->x - b->x, a->y + c->y - b->y, a->z + c->z - b->z};
        AddPoint(text(a->name), d);
    }
    VertexNode* chain = mesh_points_to_chain(start, 1);
    // Side faces must face the same way relative to the body whichever way the outline runs, so
    // the corner order depends on its orientation. A negative height puts the body below the
    // outline and mirrors the sides, hence the second reversal.
    int flip = chainOrientation(chain, 0) != 1 ? 1 : 0;
    if (h < 0) flip = !flip;
    MakeLayerCurrent();
    PointNumberList tag;
    ads_name set;
    if (!new_set(set)) {
        freeChain(chain);
        return;
    }
    // Taken after the fourth corner may have been added. Unlike the chain, this list does not
    // repeat the first point; the modulo below closes the ring.
    const std::vector<Corner> outline = corners_from(start);
    ads_name last;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Corner& p = outline[i];
        const Corner& q = outline[(i + 1) % outline.size()];
        tag.AddUnique(p.name);
        double pu[3], qu[3];
        raise(p.p, h, pu);
        raise(q.p, h, qu);
        // Each side is two triangles sharing the diagonal from pu to q. For p (0,0,0), q (4,0,0)
        // and height 3 the first has corners p, (0,0,3), q with flip 1, and p, q, (0,0,3) with
        // flip 0. No tag is passed, because the names are complete only after the loop; the face
        // is collected in the set instead.
        if (make_3dface(p.p, pu, q.p, -1, flip, records, nullptr, CRDName) && !records &&
            acdbEntLast(last) == RTNORM)
            acedSSAdd(last, set, set);
        if (make_3dface(q.p, pu, qu, -1, flip, records, nullptr, CRDName) && !records &&
            acdbEntLast(last) == RTNORM)
            acedSSAdd(last, set, set);
    }
    // The outline itself is triangulated in world x and y, without a plane frame. This face and
    // the raised one get opposite corner orders, since they bound the body from opposite sides.
    draw_tin_faces(triangulate_outline(chain, nullptr).get(), h >= 0 ? 1 : 0, &set, records);
    // The chain is raised in place, so this must come after the first triangulation. x and y are
    // unchanged, only z differs.
    for (VertexNode* v = chain; v; v = v->next) v->z += h;
    draw_tin_faces(triangulate_outline(chain, nullptr).get(), h >= 0 ? 0 : 1, &set, records);
    tag_and_free_set(set, tag, GetMeshName(), records);
    freeChain(chain);
}

// ---- Wall3DMesh ----

Wall3DMesh::Wall3DMesh(const char* start, const char* name, double h, const char* layerName, int colourNumber)
    : Face3DMesh(start, name, layerName, colourNumber), height(h)
{
}

// As with the block, nothing is stored, whichever way the wall is aimed at a target.
void Wall3DMesh::SetHole(const char* holePoint, Face3DBase*) { refuse_as_hole("Wall", startPoint, holePoint); }

void Wall3DMesh::SetHoleTargetName(const char* holePoint, const char*) { SetHole(holePoint, nullptr); }

// The wall is an open line: no segment joins the last point to the first. Three outline points
// give two segments and, with two triangles in both corner orders, eight faces.
void Wall3DMesh::Draw(EntityRecordList* records)
{
    double h = 0;
    const MeshPoint* start = nullptr;
    if (!height_and_start(*this, "wall", height, 2, &h, &start)) return;
    const int positive = h > 0 ? 1 : 0;
    MakeLayerCurrent();
    for (const MeshPoint* p = start; p && p->next; p = p->next) {
        const MeshPoint* q = p->next;
        // Each segment has its own tag with the names of its two ends, so faces are tagged one by
        // one as they are made and no selection set is needed.
        PointNumberList tag;
        tag.SetExtra(GetMeshName());
        tag.SetPair(text(p->name), text(q->name));
        const double pp[3] = {p->x, p->y, p->z}, qq[3] = {q->x, q->y, q->z};
        double pu[3], qu[3];
        raise(pp, h, pu);
        raise(qq, h, qu);
        // Every triangle is made in both corner orders, so the wall has a face towards each side.
        // The sign of the height only decides which order comes first.
        for (int flip : {positive, positive ? 0 : 1}) {
            make_3dface(pp, pu, qq, -1, flip, records, &tag, CRDName);
            make_3dface(qq, pu, qu, -1, flip, records, &tag, CRDName);
        }
    }
}

// ---- MeshList ----

void MeshList::Free()
{
    // next is read before the figure is deleted. The list is empty and reusable afterwards.
    while (head) {
        Face3DBase* n = head->next;
        delete head;
        head = n;
    }
    active = nullptr;
}

// Takes ownership of the figure. Since it becomes head and active together, active is either the
// head or null.
void MeshList::Add(Face3DBase* mesh)
{
    mesh->next = head;
    head = mesh;
    active = mesh;
}

void MeshList::StartFace(const char* point, const char* codeName, const char* layer, int colour)
{
    Add(new Face3DMesh(point, codeName, layer, colour));
}

// A height of 0 is kept as it is; the real height is worked out from the first two points when the
// block is drawn.
void MeshList::StartBlock(const char* point, const char* codeName, double height, const char* layer, int colour)
{
    Add(new Block3DMesh(point, codeName, height, layer, colour));
}

void MeshList::StartWall(const char* point, const char* codeName, double height, const char* layer, int colour)
{
    Add(new Wall3DMesh(point, codeName, height, layer, colour));
}

void MeshList::StartHole(const char* point, const char* target)
{
    if (!target) {
        if (!active && !head) {
            acutPrintf("\nERROR: point #%s has the special code for creating a 3D hole, but does\nnot name a target "
                       "mesh and there is no active mesh or previous mesh.\n'%s' code ignored.\n",
                       point, gszHole3D);
            return;
        }
        // Read before Add, which makes the hole itself head and active. After EndActive the head
        // still gives the figure started last.
        Face3DBase* aim = active ? active : head;
        auto* hole = new Face3DBase(point);
        hole->SetHole(point, aim);
        Add(hole);
        return;
    }
    // An active mesh with a named target becomes the hole itself: no new figure starts, and
    // following points still go to it. A block or wall refuses with its message.
    if (active && !active->IsExclusion()) {
        active->SetHoleTargetName(point, target);
        return;
    }
    auto* hole = new Face3DBase(point);
    // Only the name is stored, so the target point may belong to a figure that is started later.
    hole->SetHoleTargetName(point, target);
    Add(hole);
}

// Returns 0 when no figure is active, so the caller can tell that the point was not taken.
int MeshList::AddPoint(const double xyz[3], const char* name)
{
    if (!active) return 0;
    active->AddPoint(name, xyz);
    return 1;
}

void MeshList::DrawAll(EntityRecordList* records)
{
    EndActive();
    // Resolving needs its own pass. A hole may name a mesh started after it, which stands nearer
    // the head; in a single pass that mesh would be drawn before the hole reached it. Call DrawAll
    // once per list, because resolving appends the holes to their targets each time.
    for (Face3DBase* m = head; m; m = m->next) m->ResolveHoleTarget(head);
    for (Face3DBase* m = head; m; m = m->next) m->Draw(records);
}

// The caller owns the chain and frees it with freeChain; no points give null. Closing A, B, C
// yields A, B, C, A, while two points stay open. If a vertex cannot be made, the chain ends there
// and n counts only those that were.
VertexNode* mesh_points_to_chain(const MeshPoint* first, int close)
{
    VertexNode* head = nullptr;
    VertexNode* tail = nullptr;
    int n = 0;
    for (const MeshPoint* m = first; m; m = m->next, ++n) {
        const double at[3] = {m->x, m->y, m->z};
        VertexNode* v = newVertex(at);
        if (!v) break;
        if (tail) tail->next = v;
        else head = v;
        tail = v;
    }
    if (close && n >= 3 && head) {
        const double at[3] = {head->x, head->y, head->z};
        if (VertexNode* v = newVertex(at)) tail->next = v;
    }
    return head;
}
