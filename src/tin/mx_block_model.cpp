/*
 * Stores an indexed triangle mesh and collapses vertex pairs in it. Adding a vertex or face goes
 * through virtual allocation and init steps, which let MxStdModel keep its flags and incident face
 * lists in step with the arrays. A collapse has two stages: PrepareContraction sorts the faces
 * around both vertices into a record, and ContractPair applies that record, so the neighbourhood
 * must not change in between. The mark bytes are scratch shared by the queries, and their values
 * do not outlast the next one.
 */
#include "tin/mx_block_model.h"

#include <algorithm>
#include <cmath>

// ---- MxBlockModel ----

MxBlockModel::MxBlockModel(int vertexCapacity, int faceCapacity) : vertices(vertexCapacity), faces(faceCapacity) {}

MxBlockModel::~MxBlockModel()
{
    std::free(faceNormals);
}

int MxBlockModel::AllocVertex(double x, double y, double z, uint8_t tag)
{
    vertices.Add({x, y, z, tag});
    return vertices.Length() - 1;
}

int MxBlockModel::AllocFace(uint32_t a, uint32_t b, uint32_t c)
{
    faces.Add({{a, b, c}});
    return faces.Length() - 1;
}

int MxBlockModel::AddVertex(double x, double y, double z, uint8_t tag)
{
    int v = AllocVertex(x, y, z, tag);
    InitVertex(v);
    return v;
}

// With init 0 the face is stored but appears in no vertex's face list until InitFace is called for
// it.
int MxBlockModel::AddFace(uint32_t a, uint32_t b, uint32_t c, int init)
{
    int f = AllocFace(a, b, c);
    if (init) InitFace(f);
    return f;
}

void MxBlockModel::FaceNormal(int f, double out[3], int unit)
{
    MxVector3 n = triangleRawNormal(Corner(f, 0), Corner(f, 1), Corner(f, 2));
    if (unit) unitize(n);
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
}

double MxBlockModel::FaceArea(int f) { return triangleArea(Corner(f, 0), Corner(f, 1), Corner(f, 2)); }

double MxBlockModel::CornerAngle(int f, int i)
{
    MxVector3 at = Corner(f, i);
    // Going round the corners modulo 3, corner 0 has corner 2 before it and corner 1 after it.
    MxVector3 toPrev = Corner(f, (i + 2) % 3) - at, toNext = Corner(f, (i + 1) % 3) - at;
    unitize(toPrev);
    unitize(toNext);
    // Rounding can push the product of two unit vectors just past 1, where acos would give NaN.
    // The angle is in radians.
    return std::acos(std::clamp(toPrev * toNext, -1.0, 1.0));
}

// ---- MxStdModel ----

MxStdModel::MxStdModel(int vertexCapacity, int faceCapacity)
    : MxBlockModel(vertexCapacity, faceCapacity), vertexFlags(vertexCapacity), faceFlags(faceCapacity)
{
    faceLists.reserve(size_t(vertexCapacity));
}

int MxStdModel::AllocVertex(double x, double y, double z, uint8_t tag)
{
    int v = MxBlockModel::AllocVertex(x, y, z, tag);
    // One entry is added to each parallel array, so index v means the same vertex in all of them.
    // The second value sets the valid bit.
    vertexFlags.Add({0, 1, 0, 0});
    faceLists.emplace_back(6);
    return v;
}

void MxStdModel::FreeVertex(int v)
{
    vertexFlags[v] = vertexFlags.Last();
    vertexFlags.Remove(vertexFlags.Length() - 1);
    std::swap(faceLists[size_t(v)], faceLists.back());
    faceLists.pop_back();
}

int MxStdModel::AllocFace(uint32_t a, uint32_t b, uint32_t c)
{
    int f = MxBlockModel::AllocFace(a, b, c);
    faceFlags.Add({0, 1, 0, 0});
    return f;
}

void MxStdModel::InitFace(int f)
{
    for (uint32_t v : faces[f].v) faceLists[v].Add(uint32_t(f));
}

void MxStdModel::FreeFace(int f)
{
    faceFlags[f] = faceFlags.Last();
    faceFlags.Remove(faceFlags.Length() - 1);
}

void MxStdModel::SetFaceMarks(int v, uint8_t m)
{
    MxFaceList& list = faceLists[size_t(v)];
    for (int i = 0; i < list.Length(); ++i) faceFlags[int(list[i])].mark = m;
}

void MxStdModel::AddToFaceMarks(int v, uint8_t d)
{
    MxFaceList& list = faceLists[size_t(v)];
    for (int i = 0; i < list.Length(); ++i) faceFlags[int(list[i])].mark = uint8_t(faceFlags[int(list[i])].mark + d);
}

// Collects the faces of v whose mark is 0 and sets it to 1 at once, so no face is taken twice.
// Callers prepare the marks first; out is appended to, not cleared.
void MxStdModel::GatherUnmarkedFaces(int v, MxFaceList& out)
{
    MxFaceList& list = faceLists[size_t(v)];
    for (int i = 0; i < list.Length(); ++i) {
        Flags& fl = faceFlags[int(list[i])];
        if (fl.mark == 0) {
            out.Add(list[i]);
            fl.mark = 1;
        }
    }
}

// Mark 0 means "skip". Each sorted face is reset to 0, so a second pass from another vertex passes
// over the faces already placed.
void MxStdModel::SplitFacesByMark(int v, uint8_t pivot, MxFaceList& below, MxFaceList& above)
{
    MxFaceList& list = faceLists[size_t(v)];
    for (int i = 0; i < list.Length(); ++i) {
        Flags& fl = faceFlags[int(list[i])];
        if (fl.mark == 0) continue;
        (fl.mark < pivot ? below : above).Add(list[i]);
        fl.mark = 0;
    }
}

void MxStdModel::SetCornerMarks(const MxFaceList& list, uint8_t m)
{
    for (int i = 0; i < list.Length(); ++i)
        for (uint32_t v : faces[int(list[i])].v) vertexFlags[int(v)].mark = m;
}

void MxStdModel::GatherUnmarkedCorners(const MxFaceList& list, MxFaceList& out)
{
    for (int i = 0; i < list.Length(); ++i)
        for (uint32_t v : faces[int(list[i])].v) {
            if (vertexFlags[int(v)].mark != 0) continue;
            out.Add(v);
            vertexFlags[int(v)].mark = 1;
        }
}

void MxStdModel::FacesOfEdge(int a, int b, MxFaceList& list)
{
    // The order matters: a's faces get 1, then b's get 0, leaving 0 on just those of a's faces
    // that also touch b. The other way round, nothing would be gathered.
    SetFaceMarks(a, 1);
    SetFaceMarks(b, 0);
    GatherUnmarkedFaces(a, list);
}

void MxStdModel::NeighbourVertices(int v, MxFaceList& list)
{
    SetCornerMarks(faceLists[size_t(v)], 0);
    // Clearing the corner marks also cleared v's own; setting it again keeps v out of its own
    // neighbours.
    vertexFlags[v].mark = 1;
    GatherUnmarkedCorners(faceLists[size_t(v)], list);
}

// The face keeps its index and corners; it only loses its valid bit and its place in the corners'
// lists.
void MxStdModel::DetachFace(int f)
{
    faceFlags[f].flags &= uint8_t(~1u);
    for (uint32_t v : faces[f].v) {
        MxFaceList& list = faceLists[v];
        int at = list.Find(uint32_t(f));
        if (at >= 0) list.Remove(at);
    }
}

void MxStdModel::PrepareContraction(int k, int r, ContractionRecord& rec, const MxVector3* target,
                                    const ErrorQuadric* qk, const ErrorQuadric* qr)
{
    rec.k = k;
    rec.r = r;
    MxVector3 pk = vertices[k].Position(), pr = vertices[r].Position();
    MxVector3 dk = target != nullptr ? *target - pk : MxVector3{};
    MxVector3 dr = target != nullptr ? *target - pr : MxVector3{};
    rec.dk[0] = dk.x, rec.dk[1] = dk.y, rec.dk[2] = dk.z;
    rec.dr[0] = dr.x, rec.dr[1] = dr.y, rec.dr[2] = dr.z;
    rec.changed.Reset();
    rec.dead.Reset();
    // After these three calls a face with only one of the two vertices has mark 1 and a shared
    // face has 2. If k has 6 faces, r has 5 and 2 are shared, the first split puts 4 in changed
    // and 2 in dead, pivot becomes 4, and the second split adds r's other 3.
    SetFaceMarks(r, 0);
    SetFaceMarks(k, 1);
    AddToFaceMarks(r, 1);
    SplitFacesByMark(k, 2, rec.changed, rec.dead);
    rec.pivot = rec.changed.Length();
    SplitFacesByMark(r, 2, rec.changed, rec.dead);
    // Without both quadrics the record keeps whatever quadric it held.
    if (qk != nullptr && qr != nullptr) rec.quadric = *qk + *qr;
}

// The displacement is relative to k's position at preparation time, so a record may be applied
// only once.
void MxStdModel::ContractPair(ContractionRecord& rec)
{
    MxVertex& k = vertices[rec.k];
    k.x += rec.dk[0];
    k.y += rec.dk[1];
    k.z += rec.dk[2];
    for (int i = 0; i < rec.dead.Length(); ++i) DetachFace(int(rec.dead[i]));
    MxFaceList& kFaces = faceLists[size_t(rec.k)];
    // Faces before pivot already name k and are in its list; only those taken over from r need
    // renaming and adding.
    for (int i = rec.pivot; i < rec.changed.Length(); ++i) {
        MxFace& f = faces[int(rec.changed[i])];
        for (uint32_t& v : f.v)
            if (int(v) == rec.r) v = uint32_t(rec.k);
        kFaces.Add(rec.changed[i]);
    }
    // Face normals are never bound to faces here (normal binding 0), so none are stored.
    vertexFlags[rec.r].flags &= uint8_t(~1u);
    // All of r's faces are now either detached or listed under k, so its list is emptied.
    faceLists[size_t(rec.r)].Reset();
}
