// MtTIN: alternative versions of the regions where a TIN differs from another, kept as pairs of
// snapshot TINs under a text mark and swapped in and out.
#include "tin/mt_tin.h"
#include "tin/tin_services.h"

#include <cstring>
#include <strings.h>

namespace {

// A mark buffer holds one character more than this, for the NUL. NewRevision applies the same
// limit, because fieldText refuses a longer mark and the revision could then not be found by it.
constexpr int kMarkLength = 255;

// The snapshot's text field into out (kMarkLength + 1 characters); false when missing or longer.
bool fieldText(MtTIN* snapshot, const char* name, char out[kMarkLength + 1])
{
    out[0] = '\0';
    // The length is tested first because GetFieldText is given no buffer size. A text of 255
    // characters fits with its NUL; one of 256 is refused.
    if (snapshot->revisionRecord.GetFieldLength(name) > kMarkLength) return false;
    return snapshot->revisionRecord.GetFieldText(name, out) != 0;
}

long fieldNumber(MtTIN* snapshot, const char* name)
{
    // The result of the read is not looked at, so a field that leaves value untouched answers 0.
    long value = 0;
    snapshot->revisionRecord.GetFieldLong(name, &value);
    return value;
}

bool markMatches(MtTIN* snapshot, const char* mark)
{
    char stored[kMarkLength + 1];
    // Case is ignored, so "North" finds "NORTH". A snapshot whose mark cannot be read matches
    // nothing.
    return fieldText(snapshot, "mark", stored) && strcasecmp(stored, mark) == 0;
}

}  // namespace

MtTIN* MtTIN::Snapshot(int h) { return static_cast<MtTIN*>(revisions.Get(h)); }

// Rebuilds triangle t of source in target from coordinates, because handles of one TIN mean
// nothing in another. A missing vertex or a refused edge ends the copy early, and the points and
// edges added by then stay in target.
void MtTIN::CopyTriangleInto(MtTIN* target, MtTIN* source, int t)
{
    int v[3];
    if (!source->TriangleVertices(t, &v[0], &v[1], &v[2])) return;
    int mine[3];
    for (int i = 0; i < 3; ++i) {
        MtPoint* p = source->Point(v[i]);
        if (p == nullptr) return;
        const double at[3] = {p->x, p->y, p->z};
        mine[i] = target->AddPointXYZ(at);
    }
    int e[3];
    for (int i = 0; i < 3; ++i) {
        // The modulo closes the ring: the edges run 0-1, 1-2 and 2-0.
        e[i] = target->AddEdge(mine[i], mine[(i + 1) % 3], 0.0);
        if (e[i] <= 0) return;
    }
    if (int made = target->AddTriangleFromEdges(e[0], e[1], e[2], 0, 0)) target->PushWork(made);
}

// Moves the triangles in which the two TINs differ into two new snapshots under one mark. This TIN
// loses its differing triangles, while those of other are copied and stay there.
void MtTIN::NewRevision(MtTIN* other, int flag, const char* mark)
{
    if (other == nullptr || mark == nullptr) return;
    if (std::strlen(mark) > static_cast<size_t>(kMarkLength)) {
        tinPrintf("Revision mark longer than %d characters refused.\n", kMarkLength);
        return;
    }
    CompareTins(this, other);
    MtTIN* a = new MtTIN;
    MtTIN* b = new MtTIN;
    // With flag set, this TIN's triangles go to a (revision 0, active 0) and those of other to b
    // (revision 1, active 1). With flag 0 the two sources change places.
    MtTIN* mineTo = flag ? a : b;
    MtTIN* otherTo = flag ? b : a;
    for (int t = 1; t <= triangles.count; ++t) {
        MtTri* tri = Triangle(t);
        // Triangles with selected equal to 1 stay where they are; the loop over the other TIN
        // applies the same test.
        if (tri == nullptr || tri->selected == 1) continue;
        CopyTriangleInto(mineTo, this, t);
        DeleteTriangle(t, 0);
    }
    for (int e = 1; e <= edges->count; ++e)
        if (MtUniEdge* edge = Edge(e); edge != nullptr && edge->flags == 0) DeleteEdge(e);
    for (int t = 1; t <= other->triangles.count; ++t) {
        MtTri* tri = other->Triangle(t);
        if (tri != nullptr && tri->selected != 1) CopyTriangleInto(otherTo, other, t);
    }
    // With no triangle on either side there is nothing to swap, so both snapshots are freed here.
    // Otherwise the list receives both.
    if (a->triangles.count == 0 && b->triangles.count == 0) {
        delete a;
        delete b;
        return;
    }
    a->revisionRecord.AddField("mark", mark, 1, nullptr);
    a->revisionRecord.AddFieldShort("revision", 0, 1, nullptr);
    a->revisionRecord.AddFieldShort("active", 0, 1, nullptr);
    b->revisionRecord.AddField("mark", mark, 1, nullptr);
    b->revisionRecord.AddFieldShort("revision", 1, 1, nullptr);
    b->revisionRecord.AddFieldShort("active", 1, 1, nullptr);
    revisions.Append(a);
    revisions.Append(b);
}

// Takes the snapshot's region out of this TIN by deleting the points inside it. Points on the rim
// of the region are kept, since the surrounding triangles use them too.
int MtTIN::DeactivateRevision(MtTIN* snapshot)
{
    if (snapshot == nullptr) return 0;
    for (int h = 1; h <= snapshot->points->count; ++h)
        if (MtPoint* p = snapshot->Point(h)) p->flags = 1;
    for (int e = 1; e <= snapshot->edges->count; ++e) {
        MtUniEdge* edge = snapshot->Edge(e);
        // An edge with a triangle on exactly one side lies on the rim, and its two ends lose the
        // mark set above. All the edges must be seen before any point is deleted.
        if (edge == nullptr || (edge->posTri != 0) == (edge->negTri != 0)) continue;
        for (int end : {edge->p1, edge->p2})
            if (MtPoint* p = snapshot->Point(end)) p->flags = 0;
    }
    for (int h = 1; h <= snapshot->points->count; ++h) {
        MtPoint* p = snapshot->Point(h);
        if (p == nullptr || p->flags != 1) continue;
        // The snapshot has its own handles, so the matching point of this TIN is looked up from
        // the point object.
        if (int mine = FindPointObject(p)) DeletePoint(mine);
    }
    snapshot->revisionRecord.AddField("active", "", 1, nullptr);
    return 1;
}

int MtTIN::ActivateRevision(MtTIN* snapshot)
{
    if (snapshot == nullptr) return 0;
    for (int t = 1; t <= snapshot->triangles.count; ++t)
        if (snapshot->Triangle(t) != nullptr) CopyTriangleInto(this, snapshot, t);
    snapshot->revisionRecord.AddFieldShort("active", 1, 1, nullptr);
    return 1;
}

// Swaps in the revision with the given number under mark, or the highest one when revision is -1.
// Returns 0, with the TIN unchanged, when none matches.
int MtTIN::RestoreRevision(const char* mark, int revision)
{
    if (mark == nullptr) return 0;
    MtTIN* active = nullptr;
    MtTIN* wanted = nullptr;
    long highest = -1;
    for (int h = 1; h <= revisions.count; ++h) {
        MtTIN* snapshot = Snapshot(h);
        if (snapshot == nullptr || !markMatches(snapshot, mark)) continue;
        if (fieldNumber(snapshot, "active") != 0) active = snapshot;
        long number = fieldNumber(snapshot, "revision");
        if (revision == -1) {
            // With equal numbers the later snapshot in the list wins. Starting from -1 lets
            // revision 0 qualify.
            if (number >= highest) {
                highest = number;
                wanted = snapshot;
            }
        } else if (number == revision) {
            wanted = snapshot;
        }
    }
    if (wanted == nullptr) return 0;
    // The old region must go first, because the wanted snapshot covers the same ground. A null
    // active is accepted and does nothing.
    DeactivateRevision(active);
    ActivateRevision(wanted);
    return 1;
}

int MtTIN::DeleteRevision(const char* mark, int deactivate)
{
    if (mark == nullptr) return 0;
    int removed = 0;
    for (int h = 1; h <= revisions.count; ++h) {
        MtTIN* snapshot = Snapshot(h);
        if (snapshot == nullptr || !markMatches(snapshot, mark)) continue;
        // This has to come before the removal, as it reads the snapshot's points and edges.
        if (deactivate && fieldNumber(snapshot, "active") != 0) DeactivateRevision(snapshot);
        revisions.Remove(h, 0);
        removed = 1;
    }
    return removed;
}
