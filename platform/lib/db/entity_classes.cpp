// Entity classes of the object interface: points, faces, block references, multi-line text,
// polylines and vertices.
#include "objects_internal.h"

#include "cadhost/dbentities.h"
#include "cadhost/sysvar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace cadhost::db;

// Holds the vertices appended to a polyline that is itself not filed yet. file_vertices files and
// deletes them and then empties the list, so this destructor deletes just what was left over, such
// as the vertices of a polyline dropped before it reached the drawing.
class AcDbComplexParts {
public:
    ~AcDbComplexParts()
    {
        for (AcDbObject* v : vertices) delete v;
    }
    std::vector<AcDbEntity*> vertices;  // not yet in the drawing; owned here
};

namespace {

// Reads a point group, giving the default point when the record is null or has no group of that
// code. A caller that must tell a missing point from a stored one cannot do so from this result.
AcGePoint3d point_of(const Record* r, int code)
{
    auto g = r ? first_group(r->data, code) : std::nullopt;
    return g ? AcGePoint3d(g->pt[0], g->pt[1], g->pt[2]) : AcGePoint3d();
}

// A real value sits in the first coordinate of a group's pt, so reals and points share their
// storage. The fallback stands for a missing group as well as for a null record.
double real_of(const Record* r, int code, double fallback)
{
    auto g = r ? first_group(r->data, code) : std::nullopt;
    return g ? g->pt[0] : fallback;
}

int64_t int_of(const Record* r, int code, int64_t fallback)
{
    auto g = r ? first_group(r->data, code) : std::nullopt;
    return g ? g->num : fallback;
}

// Changes one bit of group 70 and keeps the others; a missing group counts as 0 and is then
// written. With flags 129, clearing bit 1 leaves 128, so opening a polyline does not lose its
// linetype generation bit.
void set_flag(Record* r, int bit, bool on)
{
    int64_t f = int_of(r, 70, 0);
    set_group(r->data, make_int(70, on ? (f | bit) : (f & ~static_cast<int64_t>(bit))));
}

// The sub-entities (VERTEX, SEQEND) of a complex entity of the drawing, in order.
std::vector<uint64_t> subs_of(const Record& header)
{
    // A header whose list the drawing does not know gives an empty result, so callers can loop
    // over it without a check of their own.
    Drawing& d = drawing();
    std::vector<uint64_t>* list = d.list_of(header);
    return list ? d.subs_in(*list, header.handle) : std::vector<uint64_t>();
}

// The groups of a vertex (or SEQEND) record as given to normalize_entity when it is filed under
// its polyline header.
Groups vertex_input(const Record& r, const Record& header, bool threeD)
{
    Groups in;
    in.reserve(r.data.size() + 4);  // room for the flags, layer, space and a default
    // Groups 100 and 67 are left out of the copy: the markers belong to the normal form that
    // normalize_entity makes, and the space has to be the header's, which is added below, not one
    // the vertex brought along.
    for (const Group& g : r.data)
        if (g.code != 100 && g.code != 67) in.push_back(g);
    // Bit 32 marks a vertex of a 3D polyline. It is or-ed into existing flags so that spline bits
    // such as 8 or 16 survive: flags 16 become 48.
    if (r.type == "VERTEX" && threeD) {
        if (Group* f = first_group(in, 70)) f->num |= 32;
        else in.push_back(make_int(70, 32));
    }
    // A layer set on the vertex itself wins; the header's layer is taken when the vertex has none,
    // and "0" when the header has none either.
    if (!first_group(in, 8)) {
        auto layer = first_group(header.data, 8);
        in.push_back(layer ? *layer : make_str(8, "0"));  // the header's layer as entity_layer gives it
    }
    if (auto ps = first_group(header.data, 67)) in.push_back(*ps);
    return in;
}

// Files a sub-entity whose groups are in their normal form under its polyline header; its handle.
uint64_t file_under(AcDbEntity* part, const Record& header)
{
    // The parent is set on the staged record before it is filed, so the record already names its
    // header when it enters the drawing.
    Record* staged = AcDbObjectAccess::staged(part);
    staged->set_parent(header.handle);
    return AcDbObjectAccess::file(part, header.handle);
}

void file_normalized(AcDbEntity* part, const Record& header, Groups&& out)
{
    AcDbObjectAccess::staged(part)->data = std::move(out);
    file_under(part, header);
}

// Normalizes and files a vertex (or SEQEND) record under its polyline header.
bool file_sub(AcDbEntity* part, const Record& header, bool threeD)
{
    // The input is a copy, so when normalize_entity refuses it the staged groups stay as they were
    // and nothing is filed; the caller still has its vertex unchanged.
    Groups out;
    int err = 0;
    Record* r = AcDbObjectAccess::staged(part);
    if (!normalize_entity(drawing(), r->type, vertex_input(*r, header, threeD), &out, &err)) return false;
    file_normalized(part, header, std::move(out));
    return true;
}

// A template because it is called both with a plain Groups list and with a record's own data,
// which is a different type that can also be iterated.
template <class GroupRange>
size_t count_points(const GroupRange& g)
{
    return static_cast<size_t>(std::count_if(g.begin(), g.end(), [](const Group& x) { return x.code == 10; }));
}

// Normalizes the vertices filed under one header. They mostly differ only in their point: a
// vertex whose groups are those of the one before but for the value of its one point takes the
// normal form of that one with its point (no check or default looks at a finite point's value).
class VertexNormalizer {
public:
    // The header is kept by reference, so it must outlive the normalizer. One normalizer serves
    // one header, since the remembered normal form contains that header's layer and space.
    VertexNormalizer(const Record& header, bool threeD) : header_(header), threeD_(threeD) {}

    // Puts the vertex's groups in their normal form, in place (its own list kept for them).
    bool normalize(Record& vertex)
    {
        if (const Group* point = point_of_like_last(vertex)) {
            // The point found lies inside the vertex's own list, which the next assignment
            // overwrites, so its coordinates are copied out first.
            double pt[3];
            std::memcpy(pt, point->pt, sizeof pt);
            vertex.data = lastOut_;  // copied into the vertex's list, its room reused
            // lastOut_ was kept on condition that it holds exactly one group 10, so this loop
            // patches that one point and nothing else.
            for (Group& g : vertex.data.edit())
                if (g.code == 10) std::memcpy(g.pt, pt, sizeof g.pt);
            return true;
        }
        // The remembered vertex is dropped before the full path runs. If this vertex fails, or has
        // no point or several, the next one finds lastType_ empty and takes the full path too.
        lastType_.clear();
        Groups in = vertex_input(vertex, header_, threeD_);
        // Counted here because the input is moved into normalize_entity below. Both lists must
        // have one point for the vertex to serve as a pattern for the next.
        const bool onePoint = count_points(in) == 1 && count_points(vertex.data) == 1;
        Groups out;
        int err = 0;
        if (!normalize_entity(drawing(), vertex.type, std::move(in), &out, &err)) return false;
        if (onePoint && count_points(out) == 1) {
            // lastData_ has to be the groups as they came in, because the next vertex is compared
            // in that state. It is therefore taken before vertex.data is replaced by the normal
            // form, and lastOut_ is copied before out is moved away.
            lastData_ = vertex.data.unpack();
            lastOut_ = out;
            lastType_ = vertex.type;
        }
        vertex.data = std::move(out);
        return true;
    }

private:
    // The point of a vertex whose groups are the last one's but for the value of its one point,
    // a finite one; else null.
    const Group* point_of_like_last(const Record& vertex) const
    {
        const Groups* open = vertex.data.open_groups();  // a vertex being made is open
        if (!open) return nullptr;
        const Groups& d = *open;
        if (lastType_.empty() || vertex.type != lastType_ || d.size() != lastData_.size()) return nullptr;
        const Group* point = nullptr;
        // Groups are compared place by place, so order matters too. After a vertex with groups 10
        // and 70, another with 10 and 70 matches whatever its point, while one that adds a bulge
        // has three groups and was already refused by the size check.
        for (size_t i = 0; i < d.size(); ++i) {
            if (d[i].code == 10 && lastData_[i].code == 10) {
                point = &d[i];
                continue;
            }
            if (!same_group_bits(d[i], lastData_[i])) return nullptr;
        }
        // A point with an infinite or NaN coordinate is sent through normalize_entity, because the
        // short cut would bypass its checks.
        if (!point || !std::isfinite(point->pt[0]) || !std::isfinite(point->pt[1]) || !std::isfinite(point->pt[2]))
            return nullptr;
        return point;
    }

    const Record& header_;
    const bool threeD_;
    std::string lastType_;  // empty: no last vertex to follow
    Groups lastData_, lastOut_;
};

// Files the staged vertices after a new header, then its SEQEND.
void file_vertices(AcDbComplexParts* parts, uint64_t header, bool threeD)
{
    // The header must already be in the drawing: its record is looked up by handle and used
    // without a check. The vertices go into the same list as the header, in the order they were
    // appended, and the SEQEND comes last.
    Drawing& d = drawing();
    Record* hr = d.find(header);
    std::vector<uint64_t>* list = d.list_of(*hr);
    if (!list) return;
    // The drawing's main sequence has a position index beside it (seqPos), so additions to it go
    // through append_to_sequence; other lists have no such index here and take a plain push_back.
    auto append = [&](uint64_t h) {
        if (list == &d.sequence) d.append_to_sequence(h);
        else list->push_back(h);
    };
    if (parts) {
        VertexNormalizer normalizer(*hr, threeD);
        for (AcDbEntity* v : parts->vertices) {
            // A vertex whose groups cannot be normalized is not filed, and the ones after it still
            // are. Its object is deleted either way, because the list owned it.
            if (normalizer.normalize(*AcDbObjectAccess::staged(v))) append(file_under(v, *hr));
            delete v;
        }
        // The pointers are already deleted, so the list must be emptied or the destructor of
        // AcDbComplexParts would delete them again.
        parts->vertices.clear();
    }
    // The SEQEND does not pass through normalize_entity: its groups are written here directly,
    // with the space and layer taken from the header. It is made even when there are no vertices,
    // so a new header gets its end record in any case.
    auto seqend = std::make_unique<Record>();
    seqend->type = "SEQEND";
    seqend->owner = header;
    seqend->set_parent(header);
    Groups g = {make_str(100, "AcDbEntity")};
    if (auto ps = first_group(hr->data, 67)) g.push_back(*ps);
    g.push_back(make_str(8, entity_layer(*hr)));
    seqend->data = g;
    append(d.add(std::move(seqend))->handle);
}

// Appends a vertex to a polyline: kept with a new polyline, filed before the SEQEND of one of the
// drawing.
Acad::ErrorStatus append_vertex(AcDbEntity* poly, Record* header, bool resident, std::unique_ptr<AcDbComplexParts>& parts,
                                AcDbEntity* vertex, AcDbObjectId& outId, bool threeD)
{
    // The id is cleared first, so it stays null on each failure and also for a polyline that is
    // still new, where the vertex has no handle yet.
    outId = AcDbObjectId::kNull;
    if (!vertex || !AcDbObjectAccess::is_new(vertex)) return vertex ? Acad::eAlreadyInDb : Acad::eInvalidInput;
    if (!resident) {
        if (!parts) parts = std::make_unique<AcDbComplexParts>();
        // From here on the polyline owns the vertex and deletes it after filing or in the
        // destructor, so the caller must not delete it. On the error returns above, ownership has
        // not moved.
        parts->vertices.push_back(vertex);
        return Acad::eOk;
    }
    (void)poly;
    Drawing& d = drawing();
    if (!file_sub(vertex, *header, threeD)) return Acad::eInvalidInput;
    uint64_t vh = vertex->objectId().handle();
    std::vector<uint64_t>* list = d.list_of(*header);
    std::vector<uint64_t> subs = subs_of(*header);
    // Finds the last SEQEND of this header; 0 serves as "none", in which case the vertex goes to
    // the end of the list. The new vertex is skipped because it has already been filed under the
    // header.
    uint64_t before = 0;
    for (uint64_t s : subs)
        if (s != vh && d.find(s)->type == "SEQEND") before = s;
    size_t at = before ? d.position_in(*list, before) : list->size();
    // For a list of header, vertex, SEQEND, line, the SEQEND is at 2: the new vertex takes place
    // 2, and SEQEND and line move to 3 and 4. The index is rewritten from place 2 on, since later
    // lookups would otherwise find the old positions.
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), vh);
    if (list == &d.sequence)  // the entities from the new vertex on moved by one
        for (size_t i = at; i < d.sequence.size(); ++i) d.seqPos.set(d.sequence[i], i);
    outId = vertex->objectId();
    return Acad::eOk;
}

// LWPOLYLINE vertices.
struct LwVertex {
    // The zeros double as the meaning of missing groups: a vertex without 40, 41 or 42 has no
    // width and no bulge.
    double x = 0, y = 0, sw = 0, ew = 0, bulge = 0;
};

// A group 10 starts a vertex, and the 40, 41 and 42 after it belong to that vertex until the next
// 10. Such groups before the first 10 are ignored, since there is no vertex for them to change.
std::vector<LwVertex> lw_vertices(const Record* r)
{
    std::vector<LwVertex> v;
    if (!r) return v;
    for (const Group& g : r->data) {
        if (g.code == 10) v.push_back({g.pt[0], g.pt[1], 0, 0, 0});
        else if (!v.empty() && g.code == 40) v.back().sw = g.pt[0];
        else if (!v.empty() && g.code == 41) v.back().ew = g.pt[0];
        else if (!v.empty() && g.code == 42) v.back().bulge = g.pt[0];
    }
    return v;
}

// The vertex at index as lw_vertices reads it, without reading the others; false when there is none.
bool lw_vertex_at(const Record* r, size_t index, LwVertex* out)
{
    if (!r) return false;
    // dRoom gives view a place to put the groups if it needs one, so it must live as long as d is
    // used.
    Groups dRoom;
    const Groups& d = r->data.view(dRoom);
    // seen is raised just at groups of code 10, because the test of the code comes first. For
    // index 1 the first point compares 0 with 1 and goes on, and the second compares 1 with 1 and
    // stops.
    size_t i = 0, seen = 0;
    while (i < d.size() && !(d[i].code == 10 && seen++ == index)) ++i;
    if (i == d.size()) return false;
    LwVertex v = {d[i].pt[0], d[i].pt[1], 0, 0, 0};
    // Reads on to the next point, and a repeated group overwrites the earlier value, which gives
    // the same result as lw_vertices.
    for (++i; i < d.size() && d[i].code != 10; ++i) {
        if (d[i].code == 40) v.sw = d[i].pt[0];
        else if (d[i].code == 41) v.ew = d[i].pt[0];
        else if (d[i].code == 42) v.bulge = d[i].pt[0];
    }
    *out = v;
    return true;
}

size_t lw_vertex_count(const Record* r)
{
    return r ? count_points(r->data) : 0;
}

// Code 91 counts as a vertex group although LwVertex has no field for it. set_lw_vertices
// therefore removes it, and data that contains one is not taken as standing in the written form.
bool is_lw_vertex_code(int code) { return code == 10 || code == 40 || code == 41 || code == 42 || code == 91 || code == 90; }

// The groups set_lw_vertices writes for one vertex.
void add_lw_vertex_groups(Groups& out, const LwVertex& x)
{
    // Both widths are written when either is set: a start of 0 and an end of 0.5 give 40 = 0 and
    // 41 = 0.5. Zero widths and a zero bulge write nothing. written_vertices_end checks for
    // exactly this layout, so the two must change together.
    out.push_back(make_pt(10, x.x, x.y, 0));
    if (x.sw != 0 || x.ew != 0) {
        out.push_back(make_real(40, x.sw));
        out.push_back(make_real(41, x.ew));
    }
    if (x.bulge != 0) out.push_back(make_real(42, x.bulge));
}

// The end of the vertices after the count group at `at` when they stand as set_lw_vertices writes
// them: before the first 210 (or the end), no vertex group anywhere else and the count right;
// else 0.
size_t written_vertices_end(const Groups& d, size_t at)
{
    // The vertices must start right after the count. The result is at least at + 1, which leaves 0
    // free to mean "not in this form".
    size_t i = at + 1, count = 0;
    while (i < d.size() && d[i].code == 10) {
        // Negative zero compares equal to 0 but is not what add_lw_vertex_groups writes, hence the
        // extra test of the sign bit.
        if (d[i].pt[2] != 0 || std::signbit(d[i].pt[2])) return 0;
        ++i;
        // A 40 with nothing after it is not consumed here; the loop then stops on it, and the
        // check for 210 below rejects the data.
        if (i + 1 < d.size() && d[i].code == 40) {
            if (d[i + 1].code != 41 || (d[i].pt[0] == 0 && d[i + 1].pt[0] == 0)) return 0;
            i += 2;
        }
        if (i < d.size() && d[i].code == 42) {
            if (d[i].pt[0] == 0) return 0;
            ++i;
        }
        ++count;
    }
    // Anything but a 210 after the last vertex means set_lw_vertices would place the run
    // elsewhere. The fresh list of AcDbPolyline, 90 then 70, fails here: the 70 stands after the
    // count.
    if (i < d.size() && d[i].code != 210) return 0;
    if (d[at].num != static_cast<int64_t>(count)) return 0;
    // A 210 ahead of the count is refused as well, because set_lw_vertices inserts before the
    // first 210.
    for (size_t k = 0; k < at; ++k)
        if (is_lw_vertex_code(d[k].code) || d[k].code == 210) return 0;
    for (size_t k = i; k < d.size(); ++k)
        if (is_lw_vertex_code(d[k].code)) return 0;
    return i;
}

// The place of the vertex count and the end of the vertices of data standing as set_lw_vertices
// writes it (end 0: not known).
struct WrittenRun {
    // Indexes into the group list: countAt is the place of the 90, and end is one past the last
    // vertex group.
    size_t countAt = 0, end = 0;
};

// set_lw_vertices of the vertices with x put in at index (insert) or in place of the vertex at
// index, without reading them all again: true when the data stands as set_lw_vertices writes it
// (it would write it again as it stands, so only the groups of that vertex change) and index names
// a vertex (or, to insert, the end). *run: in, the run when known to stand so (else it is looked
// for); out, the run after the change (end 0 when nothing was changed).
bool put_lw_vertex(Record* r, size_t index, const LwVertex& x, bool insert, WrittenRun* run)
{
    Groups& d = r->data.edit();
    // The known run is copied and *run cleared at once, so each early return of false reports an
    // end of 0. Those returns all come before the first change, so the caller finds the groups
    // untouched and can rewrite them in full.
    WrittenRun known = *run;
    *run = {};
    // Without a known run the data is checked from end to end, which costs a pass over all groups;
    // a caller that hands in a kept run avoids that.
    if (known.end == 0) {
        auto count = std::find_if(d.begin(), d.end(), [](const Group& g) { return g.code == 90; });
        if (count == d.end()) return false;
        known.countAt = static_cast<size_t>(count - d.begin());
        known.end = written_vertices_end(d, known.countAt);
        if (known.end == 0) return false;
    }
    const size_t at = known.countAt, end = known.end;
    // The count is tested for a negative value before the cast, which would turn it into a huge
    // unsigned number.
    if (d[at].num < 0) return false;
    const size_t n = static_cast<size_t>(d[at].num);
    if (insert ? index > n : index >= n) return false;
    if (insert) d[at].num = static_cast<int64_t>(n + 1);
    // Appending at the very end moves no groups. With 70, 90 = 1, 10 the run is at 1 and ends at
    // 3; one more plain vertex makes the count 2 and the end 4.
    if (insert && index == n && end == d.size()) {  // after the last vertex, ending the data
        add_lw_vertex_groups(d, x);
        *run = {at, d.size()};
        return true;
    }
    // The groups of the vertex at index: from its 10 to the next vertex (none to insert).
    size_t from = at + 1, seen = 0;
    while (from < end && !(d[from].code == 10 && seen++ == index)) ++from;
    // For an insertion the range stays empty, and the new groups go in front of the vertex now at
    // index, or at end when index equals the count. For a replacement it covers the 10 and
    // everything up to the next one.
    size_t to = from;
    if (!insert) {
        do ++to;
        while (to < end && d[to].code != 10);
    }
    Groups add;
    add_lw_vertex_groups(add, x);
    *run = {at, end + add.size() - (to - from)};
    const auto first = d.begin() + static_cast<std::ptrdiff_t>(from);
    // With as many new groups as old ones, nothing after the vertex has to move. Giving a bulge to
    // a plain vertex turns one group into two, so that takes the erase and insert below, and the
    // run ends one place later.
    if (add.size() == to - from) {
        std::move(add.begin(), add.end(), first);
        return true;
    }
    d.erase(first, d.begin() + static_cast<std::ptrdiff_t>(to));
    // The position is worked out again from begin() because the erase invalidates iterators from
    // that place on.
    d.insert(d.begin() + static_cast<std::ptrdiff_t>(from), add.begin(), add.end());
    return true;
}

// Writes the count and all vertices anew as one run, placed before the first 210 or at the end of
// the data. Other groups keep their order among themselves. An empty v still writes a count of 0.
void set_lw_vertices(Record* r, const std::vector<LwVertex>& v)
{
    auto& d = r->data.edit();
    d.erase(std::remove_if(d.begin(), d.end(), [](const Group& g) { return is_lw_vertex_code(g.code); }), d.end());
    // Searched after the erase, which would have invalidated an earlier iterator.
    auto at = std::find_if(d.begin(), d.end(), [](const Group& g) { return g.code == 210; });
    Groups add = {make_int(90, static_cast<int64_t>(v.size()))};
    for (const LwVertex& x : v) add_lw_vertex_groups(add, x);
    d.insert(at, add.begin(), add.end());
}

}  // namespace

// ---- iterator -----------------------------------------------------------------------------------

void AcDbObjectIterator::start(bool atEnd)
{
    // With no ids the place is 0, which equals the size, so an empty iterator starts past its end
    // in both directions.
    at_ = atEnd ? (ids_.empty() ? 0 : ids_.size() - 1) : 0;
}

// Both directions run out at the same place, ids_.size(). With three ids, a step back from 0 gives
// 3. done() is asked before ids_[at_] is read, as that place holds no id.
void AcDbObjectIterator::step(bool backwards, bool skipDeleted)
{
    do {
        if (backwards) at_ = at_ == 0 ? ids_.size() : at_ - 1;
        else if (at_ < ids_.size()) ++at_;
    } while (skipDeleted && !done() && ids_[at_].isErased());
}

// The iterator comes from new and is kept nowhere here, so the caller has to delete it. A polyline
// not yet in the drawing gives an empty one even when it holds staged vertices, since those have
// no handles.
static AcDbObjectIterator* make_vertex_iterator(const Record* header, bool resident)
{
    auto* it = new AcDbObjectIterator();
    if (!header || !resident) return it;
    for (uint64_t h : subs_of(*header))
        if (drawing().find(h)->type == "VERTEX") AcDbObjectAccess::add_id(it, AcDbObjectId::fromHandle(h));
    return it;
}

// ---- point, face, block reference -----------------------------------------------------------

AcDbPoint::AcDbPoint() : AcDbEntity("POINT")
{
    rec()->data = {make_pt(10, 0, 0, 0)};
}

AcDbPoint::AcDbPoint(const AcGePoint3d& p) : AcDbEntity("POINT")
{
    Groups& data = rec()->data.edit();
    data.reserve(2);  // room for a layer
    data.push_back(make_pt(10, p.x, p.y, p.z));
}

AcGePoint3d AcDbPoint::position() const { return point_of(rec(), 10); }

// Like the other setters below, it asks check_write first and leaves the groups alone when the
// answer is not eOk.
Acad::ErrorStatus AcDbPoint::setPosition(const AcGePoint3d& p)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_group(rec()->data, make_pt(10, p.x, p.y, p.z));
    return Acad::eOk;
}

AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3, bool e0,
                   bool e1, bool e2, bool e3)
    : AcDbEntity("3DFACE")
{
    // Group 70 stores the hidden edges, not the visible ones: bits 1, 2, 4 and 8 stand for edges 0
    // to 3. If just e1 is false the value is 2, and with all edges visible it is 0.
    // isEdgeVisibleAt turns the bit round again.
    int hidden = (e0 ? 0 : 1) | (e1 ? 0 : 2) | (e2 ? 0 : 4) | (e3 ? 0 : 8);
    rec()->data = {make_pt(10, p0.x, p0.y, p0.z), make_pt(11, p1.x, p1.y, p1.z), make_pt(12, p2.x, p2.y, p2.z),
                   make_pt(13, p3.x, p3.y, p3.z), make_int(70, hidden)};
}

// A triangle is stored as a face with four corners whose last two are the same point.
AcDbFace::AcDbFace(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& p2, bool e0, bool e1, bool e2,
                   bool e3)
    : AcDbFace(p0, p1, p2, p2, e0, e1, e2, e3)
{
}

Acad::ErrorStatus AcDbFace::getVertexAt(int index, AcGePoint3d& point) const
{
    if (index < 0 || index > 3) return Acad::eInvalidInput;
    // The corners use consecutive codes, so index 0 to 3 maps to groups 10 to 13; the range check
    // keeps other groups from being read as corners.
    point = point_of(rec(), 10 + index);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbFace::isEdgeVisibleAt(int index, bool& visible) const
{
    if (index < 0 || index > 3) return Acad::eInvalidInput;
    visible = (int_of(rec(), 70, 0) & (1 << index)) == 0;
    return Acad::eOk;
}

AcGePoint3d AcDbBlockReference::position() const { return point_of(rec(), 10); }
double AcDbBlockReference::rotation() const { return real_of(rec(), 50, 0.0); }

AcGeScale3d AcDbBlockReference::scaleFactors() const
{
    AcGeScale3d s;
    // A missing scale group means 1, not 0, so a reference that stores no factors is read as
    // unscaled.
    s.sx = real_of(rec(), 41, 1.0);
    s.sy = real_of(rec(), 42, 1.0);
    s.sz = real_of(rec(), 43, 1.0);
    return s;
}

AcDbObjectId AcDbBlockReference::blockTableRecord() const
{
    // The block's name is a shared text: the drawing keeps the record of each recent one.
    const Record* r = rec();
    auto n = r ? first_group(r->data, 2) : std::nullopt;
    // The result is the null id both when the reference has no name group and when the drawing has
    // no block record of that name.
    Record* br = n ? drawing().table_record_of_text("BLOCK_RECORD", n->text) : nullptr;
    return br ? AcDbObjectId::fromHandle(br->handle) : AcDbObjectId::kNull;
}

// ---- multi-line text ------------------------------------------------------------------------

AcDbMText::AcDbMText() : AcDbEntity("MTEXT")
{
    // The height comes from the TEXTSIZE setting at the time of creation, with 0.2 if that cannot
    // be read; a later change of the setting does not reach this text.
    rec()->data = {make_pt(10, 0, 0, 0), make_real(40, cadhost::sysvar_real("TEXTSIZE", 0.2)), make_int(71, 1),
                   make_str(1, "")};
}

AcGePoint3d AcDbMText::location() const { return point_of(rec(), 10); }
double AcDbMText::rotation() const { return real_of(rec(), 50, 0.0); }
double AcDbMText::textHeight() const { return real_of(rec(), 40, 0.2); }
double AcDbMText::width() const { return real_of(rec(), 41, 0.0); }
AcDbMText::AttachmentPoint AcDbMText::attachment() const
{
    return static_cast<AttachmentPoint>(int_of(rec(), 71, 1));
}

Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& p)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_group(rec()->data, make_pt(10, p.x, p.y, p.z));
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setRotation(double angle)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_group(rec()->data, make_real(50, angle));
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setTextHeight(double height)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // Written as a negated comparison so that NaN is refused along with zero and negative heights.
    // setWidth uses the same form but lets 0 through.
    if (!(height > 0)) return Acad::eInvalidInput;
    set_group(rec()->data, make_real(40, height));
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setWidth(double w)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!(w >= 0)) return Acad::eInvalidInput;
    set_group(rec()->data, make_real(41, w));
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint a)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // attachment() casts the stored number to the enum without a check, so values out of range are
    // stopped here.
    if (a < kTopLeft || a > kBottomRight) return Acad::eInvalidInput;
    set_group(rec()->data, make_int(71, a));
    tidy();
    return Acad::eOk;
}

char* AcDbMText::contents() const
{
    // The text may be split over several groups, pieces under code 3 and the rest under code 1,
    // and is joined in stored order. The result is a separate copy because t ends with this call;
    // without a record it is an empty string.
    std::string t;
    if (Record* r = rec())
        for (const Group& g : r->data)
            if (g.code == 3 || g.code == 1) t += g.text;
    return acad_strdup(t.c_str());
}

// Gives the length of the text, or 0 on failure. Setting an empty text also gives 0, so that value
// alone does not tell the two apart.
int AcDbMText::setContents(const char* text)
{
    if (check_write() != Acad::eOk || !text) return 0;
    auto& d = rec()->data.edit();
    // The old pieces under code 3 must go, or contents() would join them to the new text, which is
    // stored whole in one group 1.
    d.erase(std::remove_if(d.begin(), d.end(), [](const Group& g) { return g.code == 3; }), d.end());
    set_group(d, make_str(1, text));
    tidy();
    return static_cast<int>(std::strlen(text));
}

// ---- lightweight polyline ---------------------------------------------------------------------

AcDbPolyline::AcDbPolyline(unsigned int) : AcDbEntity("LWPOLYLINE")
{
    // The count stands before the flags here, which is not the order set_lw_vertices leaves. The
    // first addVertexAt therefore rewrites the list as 70, 90, 10, and later ones can use the
    // short way.
    rec()->data = {make_int(90, 0), make_int(70, 0)};
}

unsigned int AcDbPolyline::numVerts() const { return static_cast<unsigned int>(lw_vertex_count(rec())); }

// Nothing but this object reaches a new polyline's groups, and its setters of other groups change
// one in place or change the list's length; a removal and an addition that keep the length move
// the count or leave the vertices where they were.
AcDbPolyline::WrittenVertices AcDbPolyline::kept_written() const
{
    // Checks the remembered run without walking the vertices: same storage, same length, a 90
    // still at its place and the end of the data or a 210 after the run. If anything differs it
    // returns an empty run, and put_lw_vertex searches again.
    const Record* r = rec();
    WrittenVertices w = written_;
    if (!r || !AcDbObjectAccess::is_new(this) || w.end == 0) return {};
    const Groups* open = r->data.open_groups();
    if (!open) return {};
    const Groups& d = *open;
    if (w.data != d.data() || w.size != d.size() || w.countAt >= d.size() || d[w.countAt].code != 90 ||
        w.end > d.size() || (w.end < d.size() && d[w.end].code != 210))
        return {};
    return w;
}

// Must be called after the change, since growing the list may move its storage and alter its
// length, and both are remembered for the later comparison.
void AcDbPolyline::keep_written(size_t countAt, size_t end)
{
    const Record* r = rec();
    const Groups* open = r ? r->data.open_groups() : nullptr;
    if (!open || end == 0) written_ = {};
    else written_ = {open->data(), open->size(), countAt, end};
}

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double sw, double ew)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // Negative widths are taken as 0 here, whereas setWidthsAt refuses them.
    const LwVertex x = {pt.x, pt.y, sw < 0 ? 0 : sw, ew < 0 ? 0 : ew, bulge};
    const WrittenVertices kept = kept_written();
    WrittenRun run = {kept.countAt, kept.end};
    // A false result means either that the data is not in the written form or that index is out of
    // range. The full path below tells them apart: it reads the vertices and refuses an index
    // beyond their count, while index equal to the count appends.
    if (!put_lw_vertex(rec(), index, x, true, &run)) {
        written_ = {};
        std::vector<LwVertex> v = lw_vertices(rec());
        if (index > v.size()) return Acad::eInvalidInput;
        v.insert(v.begin() + index, x);
        set_lw_vertices(rec(), v);
    }
    // After the full rewrite run is empty, so nothing is remembered; the next call finds the run
    // by a search and keeps it from then on.
    keep_written(run.countAt, run.end);
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index)
{
    // The remembered run is dropped even when the write is then refused; that costs the next
    // addition a search and changes no result.
    written_ = {};
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    std::vector<LwVertex> v = lw_vertices(rec());
    if (index >= v.size()) return Acad::eInvalidInput;
    v.erase(v.begin() + index);
    set_lw_vertices(rec(), v);
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const
{
    LwVertex v;
    if (!lw_vertex_at(rec(), index, &v)) return Acad::eInvalidInput;
    pt = AcGePoint2d(v.x, v.y);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const
{
    LwVertex v;
    if (!lw_vertex_at(rec(), index, &v)) return Acad::eInvalidInput;
    // The vertices store x and y, so the third coordinate is the elevation shared by the whole
    // polyline.
    pt = AcGePoint3d(v.x, v.y, elevation());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const
{
    LwVertex v;
    if (!lw_vertex_at(rec(), index, &v)) return Acad::eInvalidInput;
    bulge = v.bulge;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // The vertex is read first so that its point and widths are written back with the new bulge.
    // This also proves that index is in range, which the v[index] in the fallback relies on.
    LwVertex x;
    if (!lw_vertex_at(rec(), index, &x)) return Acad::eInvalidInput;
    x.bulge = bulge;
    const WrittenVertices kept = kept_written();
    WrittenRun run = {kept.countAt, kept.end};
    if (!put_lw_vertex(rec(), index, x, false, &run)) {
        std::vector<LwVertex> v = lw_vertices(rec());
        v[index] = x;
        set_lw_vertices(rec(), v);
    }
    keep_written(run.countAt, run.end);
    tidy();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& sw, double& ew) const
{
    LwVertex v;
    if (!lw_vertex_at(rec(), index, &v)) return Acad::eInvalidInput;
    sw = v.sw;
    ew = v.ew;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double sw, double ew)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    LwVertex x;
    if (!lw_vertex_at(rec(), index, &x) || sw < 0 || ew < 0) return Acad::eInvalidInput;
    x.sw = sw;
    x.ew = ew;
    auto& d = rec()->data.edit();
    // A constant width (43) is removed once a vertex gets widths of its own. That changes groups
    // outside the vertex run, so put_lw_vertex is skipped and the list is rewritten in full.
    const bool constantWidth = std::any_of(d.begin(), d.end(), [](const Group& g) { return g.code == 43; });
    const WrittenVertices kept = kept_written();
    WrittenRun run = {kept.countAt, kept.end};
    if (constantWidth || !put_lw_vertex(rec(), index, x, false, &run)) {
        std::vector<LwVertex> v = lw_vertices(rec());
        v[index] = x;
        d.erase(std::remove_if(d.begin(), d.end(), [](const Group& g) { return g.code == 43; }), d.end());
        set_lw_vertices(rec(), v);
        // When a constant width made the test skip put_lw_vertex, run still holds the place from
        // before the rewrite, so it must be cleared before keep_written sees it.
        run = {};
    }
    keep_written(run.countAt, run.end);
    tidy();
    return Acad::eOk;
}

double AcDbPolyline::elevation() const { return real_of(rec(), 38, 0.0); }

void AcDbPolyline::setElevation(double elev)
{
    written_ = {};
    // There is no status to return, so a refused write leaves the elevation unchanged without
    // telling the caller.
    if (check_write() != Acad::eOk) return;
    set_group(rec()->data, make_real(38, elev));
    tidy();
}

bool AcDbPolyline::isClosed() const { return int_of(rec(), 70, 0) & 1; }

void AcDbPolyline::setClosed(bool closed)
{
    written_ = {};
    if (check_write() != Acad::eOk) return;
    set_flag(rec(), 1, closed);
}

void AcDbPolyline::setPlinegen(bool on)
{
    written_ = {};
    if (check_write() != Acad::eOk) return;
    set_flag(rec(), 128, on);
}

double AcDbPolyline::thickness() const { return real_of(rec(), 39, 0.0); }

Acad::ErrorStatus AcDbPolyline::setThickness(double t)
{
    written_ = {};
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_group(rec()->data, make_real(39, t));
    tidy();
    return Acad::eOk;
}

// The caller passes the result of its own check_write, because this is a free function; that
// status comes back before the scale is looked at. Zero, negative and NaN scales are refused.
static Acad::ErrorStatus set_ltscale(AcDbEntity* e, Record* r, double scale, Acad::ErrorStatus writable)
{
    if (writable != Acad::eOk) return writable;
    if (!(scale > 0)) return Acad::eInvalidInput;
    set_common_group(r->data, make_real(48, scale));
    (void)e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setLinetypeScale(double scale)
{
    written_ = {};
    Acad::ErrorStatus es = set_ltscale(this, rec(), scale, check_write());
    tidy();
    return es;
}

// Can shorten the vertex list but not lengthen it. With five vertices and reuse set, a newSize of
// 3 keeps the first three and a newSize of 8 keeps all five; without reuse all are removed
// whatever newSize says.
Acad::ErrorStatus AcDbPolyline::reset(bool reuse, unsigned int newSize)
{
    written_ = {};
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    std::vector<LwVertex> v = lw_vertices(rec());
    if (!reuse) v.clear();
    else if (newSize < v.size()) v.resize(newSize);
    set_lw_vertices(rec(), v);
    tidy();
    return Acad::eOk;
}

// ---- vertices -----------------------------------------------------------------------------------

// Room a new vertex's list is made with: its normal form (subclass markers, layer, colour, space)
// then fits in it, so that the settings before it is filed and its normal form need no new list.
constexpr size_t kVertex2dRoom = 12, kVertex3dRoom = 8;

AcDb2dVertex::AcDb2dVertex() : AcDb2dVertex(AcGePoint3d()) {}

AcDb2dVertex::AcDb2dVertex(const AcGePoint3d& p, double bulge, double sw, double ew, double tangent)
    : AcDbEntity("VERTEX")
{
    Groups& data = rec()->data.edit();
    data.reserve(kVertex2dRoom);
    data.push_back(make_pt(10, p.x, p.y, p.z));
    data.push_back(make_int(70, 0));
    // Zero values are not stored, as the getters fall back to 0 for a missing group. At most six
    // groups are added here, so the rest of the reserved room is free for what filing adds.
    if (sw != 0) rec()->data.push_back(make_real(40, sw));
    if (ew != 0) rec()->data.push_back(make_real(41, ew));
    if (bulge != 0) rec()->data.push_back(make_real(42, bulge));
    if (tangent != 0) rec()->data.push_back(make_real(50, tangent));
}

// The bits are tested in a fixed order, so a vertex with several of them set gets the first match:
// flags 17 (16 and 1) count as a spline control vertex.
AcDb::Vertex2dType AcDb2dVertex::vertexType() const
{
    int64_t f = int_of(rec(), 70, 0);
    if (f & 16) return AcDb::k2dSplineCtlVertex;
    if (f & 8) return AcDb::k2dSplineFitVertex;
    if (f & 1) return AcDb::k2dCurveFitVertex;
    return AcDb::k2dVertex;
}

AcGePoint3d AcDb2dVertex::position() const { return point_of(rec(), 10); }
double AcDb2dVertex::bulge() const { return real_of(rec(), 42, 0.0); }
double AcDb2dVertex::startWidth() const { return real_of(rec(), 40, 0.0); }
double AcDb2dVertex::endWidth() const { return real_of(rec(), 41, 0.0); }

// Shared by the vertex setters and by the 2D polyline's widths and thickness. The caller passes in
// its check_write result, and the group is replaced just when that is eOk.
static Acad::ErrorStatus set_vertex_group(AcDbEntity* e, Record* r, Acad::ErrorStatus writable, const Group& g)
{
    if (writable != Acad::eOk) return writable;
    set_group(r->data, g);
    (void)e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dVertex::setPosition(const AcGePoint3d& p)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_pt(10, p.x, p.y, p.z));
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dVertex::setBulge(double b)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_real(42, b));
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dVertex::setStartWidth(double w)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_real(40, w));
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dVertex::setEndWidth(double w)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_real(41, w));
    tidy();
    return es;
}

AcDb3dPolylineVertex::AcDb3dPolylineVertex() : AcDb3dPolylineVertex(AcGePoint3d()) {}

AcDb3dPolylineVertex::AcDb3dPolylineVertex(const AcGePoint3d& p) : AcDbEntity("VERTEX")
{
    Groups& data = rec()->data.edit();
    data.reserve(kVertex3dRoom);
    data.push_back(make_pt(10, p.x, p.y, p.z));
    // Bit 32 is there from the start, so the vertex already reads as a 3D one before vertex_input
    // adds the same bit on filing.
    data.push_back(make_int(70, 32));
}

AcDb::Vertex3dType AcDb3dPolylineVertex::vertexType() const
{
    int64_t f = int_of(rec(), 70, 0);
    if (f & 16) return AcDb::k3dControlVertex;
    if (f & 8) return AcDb::k3dFitVertex;
    return AcDb::k3dSimpleVertex;
}

AcGePoint3d AcDb3dPolylineVertex::position() const { return point_of(rec(), 10); }

Acad::ErrorStatus AcDb3dPolylineVertex::setPosition(const AcGePoint3d& p)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_pt(10, p.x, p.y, p.z));
    tidy();
    return es;
}

// ---- 2D and 3D polylines ------------------------------------------------------------------------

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray* vertices, double elevation, bool closed,
                               double sw, double ew, const AcGeDoubleArray* bulges)
    : AcDbEntity("POLYLINE")
{
    // Bit 1 is closed, 2 is curve fit and 4 is spline. Group 75 then names the kind of curve: a
    // closed cubic spline gets flags 5 and 75 = 6. polyType reads the two back together.
    int flags = (closed ? 1 : 0) | (type == AcDb::k2dFitCurvePoly ? 2 : 0) |
                (type == AcDb::k2dQuadSplinePoly || type == AcDb::k2dCubicSplinePoly ? 4 : 0);
    // The elevation of a 2D polyline is kept as the z of its group 10, with x and y at 0;
    // elevation() and setElevation use the same place.
    rec()->data = {make_pt(10, 0, 0, elevation), make_int(70, flags)};
    if (sw != 0) rec()->data.push_back(make_real(40, sw));
    if (ew != 0) rec()->data.push_back(make_real(41, ew));
    if (type == AcDb::k2dQuadSplinePoly) rec()->data.push_back(make_int(75, 5));
    if (type == AcDb::k2dCubicSplinePoly) rec()->data.push_back(make_int(75, 6));
    if (type == AcDb::k2dFitCurvePoly) rec()->data.push_back(make_int(75, 8));
    if (vertices) {
        parts_ = std::make_unique<AcDbComplexParts>();
        // The vertices are only staged, and file_parts files them later. Their own z is replaced
        // by the elevation, and points beyond the end of the bulge list get a bulge of 0.
        for (size_t i = 0; i < vertices->size(); ++i) {
            const AcGePoint3d& p = (*vertices)[i];
            double b = bulges && i < bulges->size() ? (*bulges)[i] : 0.0;
            parts_->vertices.push_back(new AcDb2dVertex(AcGePoint3d(p.x, p.y, elevation), b));
        }
    }
}

AcDb2dPolyline::AcDb2dPolyline(Open) {}
// Defined here because destroying parts_ needs the full definition of AcDbComplexParts, which is
// in this file.
AcDb2dPolyline::~AcDb2dPolyline() = default;

AcDb::Poly2dType AcDb2dPolyline::polyType() const
{
    int64_t f = int_of(rec(), 70, 0), s = int_of(rec(), 75, 0);
    // With the spline bit set, any curve number other than 5 is read as cubic, including a missing
    // one.
    if (f & 4) return s == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly;
    if (f & 2) return AcDb::k2dFitCurvePoly;
    return AcDb::k2dSimplePoly;
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* vertex)
{
    AcDbObjectId id;
    return appendVertex(id, vertex);
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& outId, AcDb2dVertex* vertex)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // A polyline that is no longer new is treated as resident, so the vertex is filed at once;
    // otherwise it waits in parts_.
    return append_vertex(this, rec(), !AcDbObjectAccess::is_new(this), parts_, vertex, outId, false);
}

AcDbObjectIterator* AcDb2dPolyline::vertexIterator() const
{
    return make_vertex_iterator(rec(), !AcDbObjectAccess::is_new(this));
}

// The z stored in the vertex is ignored, so a vertex made before a call of setElevation still
// reports the polyline's present height.
AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& vertex) const
{
    AcGePoint3d p = vertex.position();
    p.z = elevation();
    return p;
}

double AcDb2dPolyline::elevation() const { return point_of(rec(), 10).z; }

Acad::ErrorStatus AcDb2dPolyline::setElevation(double elev)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_group(rec()->data, make_pt(10, 0, 0, elev));
    tidy();
    return Acad::eOk;
}

bool AcDb2dPolyline::isClosed() const { return int_of(rec(), 70, 0) & 1; }

Acad::ErrorStatus AcDb2dPolyline::makeClosed()
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_flag(rec(), 1, true);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::makeOpen()
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_flag(rec(), 1, false);
    return Acad::eOk;
}

double AcDb2dPolyline::defaultStartWidth() const { return real_of(rec(), 40, 0.0); }
double AcDb2dPolyline::defaultEndWidth() const { return real_of(rec(), 41, 0.0); }
double AcDb2dPolyline::thickness() const { return real_of(rec(), 39, 0.0); }

Acad::ErrorStatus AcDb2dPolyline::setDefaultStartWidth(double w)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_real(40, w));
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dPolyline::setDefaultEndWidth(double w)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_real(41, w));
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dPolyline::setThickness(double t)
{
    Acad::ErrorStatus es = set_vertex_group(this, rec(), check_write(), make_real(39, t));
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dPolyline::setLinetypeScale(double scale)
{
    Acad::ErrorStatus es = set_ltscale(this, rec(), scale, check_write());
    tidy();
    return es;
}
Acad::ErrorStatus AcDb2dPolyline::setLinetypeGenerationOn()
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_flag(rec(), 128, true);
    return Acad::eOk;
}
Acad::ErrorStatus AcDb2dPolyline::setLinetypeGenerationOff()
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_flag(rec(), 128, false);
    return Acad::eOk;
}

// Takes the handle the header received on filing, so the header must be filed first. parts_ may be
// null, and the SEQEND is still written. After the reset, further vertices go straight into the
// drawing through append_vertex.
void AcDb2dPolyline::file_parts(uint64_t header)
{
    file_vertices(parts_.get(), header, false);
    parts_.reset();
}

AcDb3dPolyline::AcDb3dPolyline() : AcDb3dPolyline(AcDb::k3dSimplePoly) {}

AcDb3dPolyline::AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray* vertices, bool closed)
    : AcDbEntity("POLYLINE")
{
    // Bit 8 marks the 3D kind and is set for each type. A closed quadratic spline gets 8 + 1 + 4 =
    // 13, with 75 = 5.
    int flags = 8 | (closed ? 1 : 0) | (type != AcDb::k3dSimplePoly ? 4 : 0);
    rec()->data = {make_pt(10, 0, 0, 0), make_int(70, flags)};
    if (type == AcDb::k3dQuadSplinePoly) rec()->data.push_back(make_int(75, 5));
    if (type == AcDb::k3dCubicSplinePoly) rec()->data.push_back(make_int(75, 6));
    if (vertices) {
        parts_ = std::make_unique<AcDbComplexParts>();
        // Each point keeps its own z here, unlike in the 2D polyline, where the elevation replaces
        // it.
        for (const AcGePoint3d& p : *vertices) parts_->vertices.push_back(new AcDb3dPolylineVertex(p));
    }
}

AcDb3dPolyline::AcDb3dPolyline(Open) {}
AcDb3dPolyline::~AcDb3dPolyline() = default;

AcDb::Poly3dType AcDb3dPolyline::polyType() const
{
    int64_t f = int_of(rec(), 70, 0), s = int_of(rec(), 75, 0);
    if (f & 4) return s == 5 ? AcDb::k3dQuadSplinePoly : AcDb::k3dCubicSplinePoly;
    return AcDb::k3dSimplePoly;
}

Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDb3dPolylineVertex* vertex)
{
    AcDbObjectId id;
    return appendVertex(id, vertex);
}

Acad::ErrorStatus AcDb3dPolyline::appendVertex(AcDbObjectId& outId, AcDb3dPolylineVertex* vertex)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // The last argument makes vertex_input add the 3D bit to the vertex flags when the vertex is
    // filed at once; file_parts passes the same value for staged ones.
    return append_vertex(this, rec(), !AcDbObjectAccess::is_new(this), parts_, vertex, outId, true);
}

AcDbObjectIterator* AcDb3dPolyline::vertexIterator() const
{
    return make_vertex_iterator(rec(), !AcDbObjectAccess::is_new(this));
}

bool AcDb3dPolyline::isClosed() const { return int_of(rec(), 70, 0) & 1; }

Acad::ErrorStatus AcDb3dPolyline::makeClosed()
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_flag(rec(), 1, true);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::makeOpen()
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    set_flag(rec(), 1, false);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::setLinetypeScale(double scale)
{
    Acad::ErrorStatus es = set_ltscale(this, rec(), scale, check_write());
    tidy();
    return es;
}

void AcDb3dPolyline::file_parts(uint64_t header)
{
    file_vertices(parts_.get(), header, true);
    parts_.reset();
}
