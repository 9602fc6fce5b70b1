// The object interface: ids, opening, AcDbObject and AcDbEntity.
#include "objects_internal.h"

#include "cadhost/dbentities.h"

#include "cadhost/sysvar.h"
#include "dxf_internal.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>

using namespace cadhost::db;

// Reads and changes the records of the current drawing through ids and objects opened on them. An
// id is a handle with the serial of its drawing, so it stops resolving once another drawing is
// current. Opening picks a class by the record's type and keeps the handle, serial and mode in the
// object; rec() then finds the record again for later calls. A newly made object owns a staged
// record until file_into_drawing() moves it into the drawing. Property setters pass check_write()
// before they change a group, and close() deletes the object, which packs a record open for
// writing. The database part reaches tables and current settings by name.
const AcDbObjectId AcDbObjectId::kNull;

namespace {

// Objects without a class of their own (VPORT records, LAYOUT objects, ...).
class GenericObject : public AcDbObject {
public:
    GenericObject() = default;
};

// Only 48 is told apart; any other error of the xdata parser becomes eInvalidInput.
Acad::ErrorStatus to_status(int err)
{
    return err == 48 ? Acad::eRegappIdNotFound : Acad::eInvalidInput;
}

}  // namespace

namespace cadhost::db {

// Replaces only the first group of the code, where it stands; later groups of the same code stay
// as they are.
void set_group(Groups& g, const Group& value)
{
    if (Group* old = first_group(g, value.code)) *old = value;
    else g.push_back(value);
}

// Keeps the common properties ahead of the entity's own data. A present code is replaced in place;
// a new one goes right behind the layer (8). Setting 62 in 100, 8, 10 gives 100, 8, 62, 10.
void set_common_group(Groups& g, const Group& value)
{
    if (Group* old = first_group(g, value.code)) {
        *old = value;
        return;
    }
    auto at = std::find_if(g.begin(), g.end(), [](const Group& x) { return x.code == 8; });
    if (at != g.end()) {
        g.insert(at + 1, value);
        return;
    }
    at = g.begin();
    // With no layer group the value goes to the front, but behind a leading 100 marker: setting 8
    // in 100, 10 gives 100, 8, 10. An empty list simply gets its first group.
    if (at != g.end() && at->code == 100) ++at;
    g.insert(at, value);
}

// Also returns erased records; a caller that must not touch those has to ask for itself.
Record* record_of(AcDbObjectId id)
{
    // What isValid asks, with one look-up.
    Drawing& d = drawing();
    // The serial is compared before the look-up because a handle means something only within its
    // own drawing: the same number may name an unrelated record in the next one.
    if (id.handle() == 0 || AcDbObjectAccess::serial_of(id) != d.serial) return nullptr;
    return d.find(id.handle());
}

}  // namespace cadhost::db

// ---- ids ------------------------------------------------------------------------------------

bool AcDbObjectId::isValid() const
{
    return handle_ != 0 && serial_ == drawing().serial && drawing().find(handle_) != nullptr;
}

// A null id, or one from another drawing, has no record and counts as erased.
bool AcDbObjectId::isErased() const
{
    Record* r = record_of(*this);
    return !r || effectively_erased(drawing(), *r);
}

// The one place where an id is stamped with the current serial. A handle of 0, or one the drawing
// does not know, gives the id as default-made, so callers may pass a failed look-up straight in.
AcDbObjectId AcDbObjectId::fromHandle(uint64_t handle)
{
    AcDbObjectId id;
    if (handle && drawing().find(handle)) {
        id.handle_ = handle;
        id.serial_ = drawing().serial;
    }
    return id;
}

AcDbObjectId AcDbObjectAccess::id_of(uint64_t handle)
{
    return AcDbObjectId::fromHandle(handle);
}

// Takes 0 to 256, the ends included: cecolor() uses 0 for BYBLOCK and 256 for BYLAYER. A refused
// index leaves the old colour.
Acad::ErrorStatus AcCmColor::setColorIndex(int index)
{
    if (index < 0 || index > 256) return Acad::eInvalidInput;
    index_ = index;
    return Acad::eOk;
}

// ---- AcDbObject -------------------------------------------------------------------------------

AcDbObject::AcDbObject() = default;

// The record belongs to this object, not to the drawing: closing the object before
// file_into_drawing() discards it.
AcDbObject::AcDbObject(const char* type) : staged_(std::make_unique<Record>())
{
    staged_->type = type;
}

// Staged records are left out, as they go with the object. rec() gives null when the drawing has
// changed meanwhile, so no record of the new drawing is packed by mistake.
AcDbObject::~AcDbObject()
{
    // A record changed through the object is packed again once it is closed.
    if (!staged_ && mode_ == AcDb::kForWrite)
        if (Record* r = rec()) {
            r->data.pack();
            r->xdata.pack();
        }
}

// Looks the record up afresh each time instead of keeping a pointer, so an object that outlives
// its drawing gets null and not a dangling record. The staged record comes first, since an unfiled
// object has no place in the drawing to look in.
Record* AcDbObject::rec() const
{
    if (staged_) return staged_.get();
    Drawing& d = drawing();
    if (!handle_ || serial_ != d.serial) return nullptr;
    return d.find(handle_);
}

bool AcDbObject::writable() const
{
    return mode_ == AcDb::kForWrite && rec() != nullptr;
}

// Must run before the change, not after it, because it also tells the drawing that the record is
// about to be edited. A missing record is reported ahead of a wrong mode.
Acad::ErrorStatus AcDbObject::check_write() const
{
    Record* r = rec();
    if (!r) return Acad::eNullObjectId;
    if (mode_ != AcDb::kForWrite) return Acad::eNotOpenForWrite;
    // A staged record is not part of the drawing yet, so there is no edit to note.
    if (!staged_) drawing().note_entity_edit(*r);  // the caller changes it next
    return Acad::eOk;
}

// Needs a staged record, so it can run once per object. The owner is set first so that the record
// enters the drawing complete.
uint64_t AcDbObject::file_into_drawing(uint64_t owner)
{
    Drawing& d = drawing();
    staged_->owner = owner;
    Record* r = d.add(std::move(*staged_));  // into the store's chunks
    // From here rec() no longer has a staged record to return and goes by handle and serial, which
    // the next lines set from the stored record.
    staged_.reset();
    handle_ = r->handle;
    serial_ = d.serial;
    // Filing leaves the object open for writing, so the caller can go on changing it and the
    // destructor packs the record.
    mode_ = AcDb::kForWrite;
    return handle_;
}

AcDbObjectId AcDbObject::objectId() const
{
    return staged_ ? AcDbObjectId::kNull : AcDbObjectAccess::id_of(handle_);
}

AcDbObjectId AcDbObject::ownerId() const
{
    Record* r = rec();
    return r && !staged_ ? AcDbObjectAccess::id_of(r->owner) : AcDbObjectId::kNull;
}

// An object without a record counts as erased, a staged one never does.
bool AcDbObject::isErased() const
{
    Record* r = rec();
    return !r || (!staged_ && effectively_erased(drawing(), *r));
}

std::string AcDbObject::dxfName() const
{
    Record* r = rec();
    return r ? r->type.str() : std::string();
}

// Only sets a flag: the record stays in the drawing, so erase(false) can bring it back.
Acad::ErrorStatus AcDbObject::erase(bool erasing)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (staged_) return Acad::eNotInDatabase;
    Record* r = rec();
    // Nothing changes here, so the edit count stays put. Erasing twice is an error, while
    // restoring a live object is not.
    if (r->erased == erasing) return erasing ? Acad::eWasErased : Acad::eOk;
    r->erased = erasing;
    // clayer() compares this count to decide whether its remembered layer still holds; without the
    // step it could miss an erased record.
    ++drawing().recordEdits;
    Record* owner = drawing().find(r->owner);
    if (erasing && owner && owner->type == "DICTIONARY") {
        auto& e = owner->lists().entries;
        // Drops every name in the dictionary that leads to this handle, so that a look-up by name
        // does not end at an erased object.
        e.erase(std::remove_if(e.begin(), e.end(), [&](const auto& x) { return x.second == r->handle; }), e.end());
    }
    return Acad::eOk;
}

// The result is a newly built chain that nothing here keeps, so the caller has to release it. Null
// means no record, no matching application or a failed conversion.
resbuf* AcDbObject::xData(const char* regappName) const
{
    Record* r = rec();
    if (!r) return nullptr;
    // Null, an empty name and "*" all ask for the data of every application.
    const bool every = !regappName || !*regappName || std::strcmp(regappName, "*") == 0;
    resbuf* head = nullptr;
    // Points at the link the next application is hung on: head at first, later the rbnext of the
    // last node, so the first needs no special case.
    resbuf** tail = &head;
    // Declared outside the loop because the items of each application may be read out into it and
    // must hold while they are converted.
    GroupsReadOut room;
    for (const XDataList::App x : r->xdata.apps(room)) {
        if (!every && !same_name(x.app, regappName)) continue;
        // (1001 . app) and the items, converted in place.
        resbuf* app = new_rb(1001);
        if (app) app->resval.rstring = acad_strdup(x.app.c_str());
        resbuf* items = x.items.empty() ? nullptr : chain_from_groups(drawing(), x.items);
        // Null items mean failure only if there was something to convert; an application without
        // items is just its 1001 node. A failure returns nothing rather than part of the data.
        if (!app || (!items && !x.items.empty())) {
            acutRelRb(app);
            acutRelRb(head);
            return nullptr;
        }
        app->rbnext = items;
        *tail = app;
        // Steps past the items just added, so the next 1001 follows them instead of replacing
        // them.
        tail = &cadhost::chain_last(app)->rbnext;
    }
    return head;
}

Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // The chain may start with a -3 header or directly with the first application; both are read
    // alike.
    if (xdata && xdata->restype == -3) xdata = xdata->rbnext;
    XDataList parsed;
    int err = 0;
    // Parsing goes into a local list first, so a bad chain returns its error with the record's
    // xdata untouched.
    if (!parse_xdata_chain(drawing(), xdata, &parsed, &err)) return to_status(err);
    Record* r = rec();
    if (r->xdata.empty()) {
        // Nothing to merge with: the parsed data are the object's (an empty one removes nothing).
        parsed.drop_empty_apps();
        r->xdata = std::move(parsed);
        return Acad::eOk;
    }
    r->xdata.merge(std::move(parsed));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::upgradeOpen()
{
    if (!rec()) return Acad::eNullObjectId;
    mode_ = AcDb::kForWrite;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen()
{
    if (!rec()) return Acad::eNullObjectId;
    // A staged object keeps its mode, as it still has to be filled in before it is filed; the call
    // reports eOk all the same.
    if (!staged_) mode_ = AcDb::kForRead;
    return Acad::eOk;
}

// Deletes the object itself, so it must have been made with new and the pointer is dead
// afterwards. The destructor then packs the record if it was open for writing.
Acad::ErrorStatus AcDbObject::close()
{
    delete this;
    return Acad::eOk;
}

// ---- AcDbEntity -------------------------------------------------------------------------------

namespace {

// Calls set on the record and, with doSubents, on the sub-entities of a complex entity of the
// drawing (a new entity has none filed).
template <class Set>
void with_subents(Record* r, bool doSubents, Set set)
{
    set(r);
    // A record with a parent is a sub-entity itself and has none below it.
    if (!doSubents || r->parent()) return;
    Drawing& d = drawing();
    if (!d.find(r->handle)) return;
    std::vector<uint64_t>* list = d.list_of(*r);
    if (!list) return;
    for (uint64_t h : d.subs_in(*list, r->handle)) set(d.find(h));
}

}  // namespace

// A sub-entity is not owned by the block directly, so its parent is asked. With a vertex whose
// parent polyline is owned by block record 1F, both give 1F.
AcDbObjectId AcDbEntity::blockId() const
{
    Record* r = rec();
    if (!r || AcDbObjectAccess::is_new(this)) return AcDbObjectId::kNull;
    if (r->parent()) {
        Record* p = drawing().find(r->parent());
        return p ? AcDbObjectAccess::id_of(p->owner) : AcDbObjectId::kNull;
    }
    return AcDbObjectAccess::id_of(r->owner);
}

char* AcDbEntity::layer() const
{
    // One copy, straight from the group (entity_layer would copy it first).
    Record* r = rec();
    auto name = r ? first_group(r->data, 8) : std::nullopt;
    // A missing layer group means layer "0". The string is a fresh copy for the caller to release.
    return acad_strdup(name ? name->text.c_str() : "0");
}

AcDbObjectId AcDbEntity::layerId() const
{
    Record* r = rec();
    auto name = r ? first_group(r->data, 8) : std::nullopt;
    Record* l = r ? drawing().table_record("LAYER", name ? name->text.str() : std::string("0")) : nullptr;
    return l ? AcDbObjectAccess::id_of(l->handle) : AcDbObjectId::kNull;
}

// The layer must exist already: an unknown name gives eKeyNotFound, and no layer is created.
Acad::ErrorStatus AcDbEntity::setLayer(const char* newVal, bool doSubents)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!newVal) return Acad::eInvalidInput;
    static const std::string kLayerTable = "LAYER";
    Record* layer = drawing().table_record(kLayerTable, newVal);
    if (!layer) return Acad::eKeyNotFound;
    Group name;  // the layer's own name, as its record holds it
    name.code = 8;
    name.text = first_group(layer->data, 2)->text;
    with_subents(rec(), doSubents && !AcDbObjectAccess::is_new(this), [&](Record* r) { set_common_group(r->data, name); });
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, bool doSubents)
{
    Record* l = record_of(layerId);
    if (!l || l->type != "LAYER") return Acad::eInvalidInput;
    // The group copied out here lives until the whole statement ends, so its text holds during the
    // call.
    return setLayer(first_group(l->data, 2)->text.c_str(), doSubents);
}

int AcDbEntity::colorIndex() const
{
    Record* r = rec();
    auto g = r ? first_group(r->data, 62) : std::nullopt;
    // No group 62 means BYLAYER, which is 256.
    return g ? static_cast<int>(g->num) : 256;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(int color, bool doSubents)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (color < 0 || color > 256) return Acad::eInvalidInput;
    // 256 is written out like any other colour rather than removing the group; colorIndex() reads
    // both the same.
    const Group g = make_int(62, color);
    with_subents(rec(), doSubents, [&](Record* r) { set_common_group(r->data, g); });
    return Acad::eOk;
}

AcDb::Visibility AcDbEntity::visibility() const
{
    Record* r = rec();
    auto g = r ? first_group(r->data, 60) : std::nullopt;
    return g && g->num != 0 ? AcDb::kInvisible : AcDb::kVisible;
}

// Invisible is stored as group 60 with 1; visible is stored by having no group 60, which
// visibility() reads as visible.
Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility newVal, bool doSubents)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    with_subents(rec(), doSubents, [&](Record* r) {
        if (newVal == AcDb::kInvisible) {
            set_common_group(r->data, make_int(60, 1));
            return;
        }
        // Leaves before edit(), which would open the packed groups for nothing.
        if (!first_group(r->data, 60)) return;
        Groups& g = r->data.edit();
        g.erase(std::remove_if(g.begin(), g.end(), [](const Group& x) { return x.code == 60; }), g.end());
    });
    return Acad::eOk;
}

char* AcDbEntity::linetype() const
{
    Record* r = rec();
    auto g = r ? first_group(r->data, 6) : std::nullopt;
    return acad_strdup(g ? g->text.c_str() : "BYLAYER");
}

// Like setLayer(), takes only a linetype that has a record and stores the name as that record
// spells it.
Acad::ErrorStatus AcDbEntity::setLinetype(const char* newVal, bool doSubents)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!newVal) return Acad::eInvalidInput;
    Record* lt = drawing().table_record("LTYPE", newVal);
    if (!lt) return Acad::eKeyNotFound;
    std::string name = first_group(lt->data, 2)->text;
    const Group g = make_str(6, name);
    with_subents(rec(), doSubents, [&](Record* r) { set_common_group(r->data, g); });
    return Acad::eOk;
}

// Rebuilds the entity's groups from its plain values: the 100 markers are taken out and
// normalize_entity() makes the list anew. If that fails, the record keeps its old groups.
void AcDbEntity::tidy()
{
    Record* r = rec();
    if (!r || AcDbObjectAccess::is_new(this)) return;
    Groups in;
    // Each group is copied, since one read from a packed list holds only until the loop moves on.
    for (const Group& g : r->data)
        if (g.code != 100) in.push_back(g);
    Groups out;
    int err = 0;
    if (normalize_entity(drawing(), r->type, in, &out, &err)) r->data = std::move(out);
}

Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents& extents) const
{
    Record* r = rec();
    double lo[3], hi[3];
    // On failure extents is left as the caller passed it.
    if (!r || !entity_extents(drawing(), *r, lo, hi)) return Acad::eInvalidExtents;
    extents.set(AcGePoint3d(lo[0], lo[1], lo[2]), AcGePoint3d(hi[0], hi[1], hi[2]));
    return Acad::eOk;
}

// ---- opening ----------------------------------------------------------------------------------

AcDbEntity* AcDbObjectAccess::open_entity(Drawing& d, Record& r, AcDb::OpenMode mode)
{
    // Stays null for a record that is no entity; open() relies on that to go on to the other
    // kinds.
    AcDbEntity* e = nullptr;
    const std::string_view t = r.type.str();  // compared by size first
    if (t == "POINT") {
        e = new AcDbPoint(AcDbPoint::Open{});
    } else if (t == "INSERT") {
        e = new AcDbBlockReference(AcDbBlockReference::Open{});
    } else if (t == "3DFACE") {
        e = new AcDbFace(AcDbFace::Open{});
    } else if (t == "MTEXT") {
        e = new AcDbMText(AcDbMText::Open{});
    } else if (t == "LWPOLYLINE") {
        e = new AcDbPolyline(AcDbPolyline::Open{});
    } else if (t == "POLYLINE") {
        auto f = first_group(r.data, 70);
        // Decided by the bits of group 70, with 8 tested first: 9 (8 + 1) opens as a 3D polyline,
        // 16 or 64 as a plain entity, and 0 or no group as a 2D polyline.
        if (f && (f->num & 8)) e = new AcDb3dPolyline(AcDb3dPolyline::Open{});
        else if (f && (f->num & (16 | 64))) e = new AcDbEntity();
        else e = new AcDb2dPolyline(AcDb2dPolyline::Open{});
    } else if (t == "VERTEX") {
        auto f = first_group(r.data, 70);
        int64_t flags = f ? f->num : 0;
        // Bits 64 and 128 are tested before 32, so 96 (64 + 32) opens as a plain entity and 32
        // alone as a 3D vertex. Anything else is a 2D vertex.
        if (flags & (64 | 128)) e = new AcDbEntity();
        else if (flags & 32) e = new AcDb3dPolylineVertex(AcDb3dPolylineVertex::Open{});
        else e = new AcDb2dVertex(AcDb2dVertex::Open{});
    } else if (is_entity_type(r.type)) {
        // An entity type without a class of its own still opens, with just the common properties.
        e = new AcDbEntity();
    } else {
        return nullptr;
    }
    set_open(e, d, r, mode);
    return e;
}

AcDbObject* AcDbObjectAccess::open(Drawing& d, Record& r, AcDb::OpenMode mode)
{
    // (No entity type is one of the names below.)
    if (AcDbEntity* e = open_entity(d, r, mode)) return e;
    AcDbObject* o = nullptr;
    const std::string_view t = r.type.str();  // compared by size first
    if (t == "DICTIONARY") o = new AcDbDictionary(AcDbDictionary::Open{});
    else if (t == "XRECORD") o = new AcDbXrecord(AcDbXrecord::Open{});
    else if (t == "LAYER") o = new AcDbLayerTableRecord(AcDbLayerTableRecord::Open{});
    else if (t == "STYLE") o = new AcDbTextStyleTableRecord(AcDbTextStyleTableRecord::Open{});
    else if (t == "APPID") o = new AcDbRegAppTableRecord(AcDbRegAppTableRecord::Open{});
    else if (t == "LTYPE") o = new AcDbLinetypeTableRecord(AcDbLinetypeTableRecord::Open{});
    else if (t == "BLOCK_RECORD") o = new AcDbBlockTableRecord(AcDbBlockTableRecord::Open{});
    else if (t == "VPORT" || t == "VIEW" || t == "UCS" || t == "DIMSTYLE") o = new AcDbSymbolTableRecord();
    else if (t == "TABLE") {
        auto n = first_group(r.data, 2);
        // The view points into the text held by n, which therefore has to stay in scope until the
        // last comparison.
        const std::string_view name = n ? std::string_view(n->text.str()) : std::string_view();
        if (name == "LAYER") o = new AcDbLayerTable();
        else if (name == "STYLE") o = new AcDbTextStyleTable();
        else if (name == "APPID") o = new AcDbRegAppTable();
        else if (name == "LTYPE") o = new AcDbLinetypeTable();
        else if (name == "BLOCK_RECORD") o = new AcDbBlockTable();
        else o = new AcDbSymbolTable();
    } else {
        // The fallback means that open() returns an object for any record, whatever its type.
        o = new GenericObject();
    }
    set_open(o, d, r, mode);
    return o;
}

// Takes down handle and serial, never the record's address. Any mode other than kForWrite opens
// for reading.
void AcDbObjectAccess::set_open(AcDbObject* o, Drawing& d, const Record& r, AcDb::OpenMode mode)
{
    o->handle_ = r.handle;
    o->serial_ = d.serial;
    o->mode_ = mode == AcDb::kForWrite ? AcDb::kForWrite : AcDb::kForRead;
}

// The record of id to open (erased ones only when openErased), or why there is none.
static Acad::ErrorStatus record_to_open(AcDbObjectId id, bool openErased, Record*& r)
{
    r = record_of(id);
    if (!r) return Acad::eNullObjectId;
    if (!openErased && effectively_erased(drawing(), *r)) return Acad::eWasErased;
    return Acad::eOk;
}

// Cleared first, so obj is null after any failure. On success the caller has a new object to end
// with close().
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased)
{
    obj = nullptr;
    Record* r = nullptr;
    if (Acad::ErrorStatus es = record_to_open(id, openErased, r); es != Acad::eOk) return es;
    obj = AcDbObjectAccess::open(drawing(), *r, mode);
    return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased)
{
    // As acdbOpenObject of an entity, with no object made for a record of another kind.
    ent = nullptr;
    Record* r = nullptr;
    if (Acad::ErrorStatus es = record_to_open(id, openErased, r); es != Acad::eOk) return es;
    ent = AcDbObjectAccess::open_entity(drawing(), *r, mode);
    // The record was found at this point, so null can only mean that it is not an entity.
    return ent ? Acad::eOk : Acad::eNotThatKindOfClass;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name objName)
{
    objId = AcDbObjectId::kNull;
    uint64_t h = 0;
    if (!decode_name(drawing(), objName, &h)) return Acad::eInvalidAdsName;
    objId = AcDbObjectId::fromHandle(h);
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& objName, AcDbObjectId objId)
{
    // Zeroed first, so that a failure does not leave an old name in place.
    objName[0] = objName[1] = 0;
    if (!objId.isValid()) return Acad::eNullObjectId;
    encode_name(drawing(), objId.handle(), objName);
    return Acad::eOk;
}

// ---- the database -------------------------------------------------------------------------------

namespace {

template <class T>
Acad::ErrorStatus open_typed(uint64_t handle, T*& out, AcDb::OpenMode mode)
{
    return acdbOpenObject(out, AcDbObjectId::fromHandle(handle), mode);
}

// 0 stands for a missing table; fromHandle() turns it into a null id.
uint64_t table_handle(const char* name)
{
    auto it = drawing().tables.find(name);
    return it == drawing().tables.end() ? 0 : it->second;
}

AcDbObjectId record_id(const char* tbl, const std::string& name)
{
    Record* r = drawing().table_record(tbl, name);
    return r ? AcDbObjectId::fromHandle(r->handle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus set_current(AcDbObjectId id, const char* type, const char* var)
{
    Record* r = record_of(id);
    // Checks the type too, so that a linetype's id, say, cannot become the current layer.
    if (!r || r->type != type || r->erased) return Acad::eInvalidInput;
    resbuf v{};
    v.restype = RTSTR;
    // The copied group is gone after this statement, yet the pointer holds: the text is shared and
    // the record's own group keeps it. The cast is needed because rstring is not const.
    v.resval.rstring = const_cast<char*>(first_group(r->data, 2)->text.c_str());
    cadhost::force_sysvar(var, v);
    return Acad::eOk;
}

}  // namespace

Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& pDict, AcDb::OpenMode mode)
{
    // drawing() is what the working database stands for. Any other database has its own drawing,
    // which these getters do not open, so they refuse and clear the pointer; the table getters
    // below do the same.
    if (!working_) {
        pDict = nullptr;
        return Acad::eNotApplicable;
    }
    return open_typed(drawing().namedDictionary, pDict, mode);
}
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m)
{
    if (!working_) {
        t = nullptr;
        return Acad::eNotApplicable;
    }
    return open_typed(table_handle("LAYER"), t, m);
}
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m)
{
    if (!working_) {
        t = nullptr;
        return Acad::eNotApplicable;
    }
    return open_typed(table_handle("STYLE"), t, m);
}
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m)
{
    if (!working_) {
        t = nullptr;
        return Acad::eNotApplicable;
    }
    return open_typed(table_handle("APPID"), t, m);
}
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m)
{
    if (!working_) {
        t = nullptr;
        return Acad::eNotApplicable;
    }
    return open_typed(table_handle("LTYPE"), t, m);
}
namespace {

// The block table of the current drawing, looked up by name once per drawing.
uint64_t block_table_handle()
{
    static uint64_t serial = 0, handle = 0;
    Drawing& d = drawing();
    // A handle of 0 is not taken as known, so a drawing without the table is asked again on each
    // call until it has one.
    if (serial != d.serial || !handle) {
        handle = table_handle("BLOCK_RECORD");
        serial = d.serial;
    }
    return handle;
}

}  // namespace

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m)
{
    if (!working_) {
        t = nullptr;
        return Acad::eNotApplicable;
    }
    return open_typed(block_table_handle(), t, m);
}

namespace {

// The record CLAYER named when last read: found again while no system variable changed and no
// record of the same drawing was renamed or erased.
struct KnownCurrentLayer {
    uint64_t drawing = 0;  // the drawing's serial
    uint64_t changes = 0;  // sysvar_changes() when read
    uint64_t edits = 0;    // the drawing's recordEdits when read
    uint64_t handle = 0;   // 0: none found
};

}  // namespace

// Avoids a look-up by name on each call. The remembered handle counts only if serial, system
// variables and record edits all match.
AcDbObjectId AcDbDatabase::clayer() const
{
    if (!working_) return AcDbObjectId::kNull;
    static KnownCurrentLayer known;
    Drawing& d = drawing();
    if (known.handle && known.drawing == d.serial && known.changes == cadhost::sysvar_changes() &&
        known.edits == d.recordEdits) {
        const Record* r = d.find(known.handle);
        // The record is still checked itself, so a handle that is gone or erased falls through to
        // the look-up by name.
        if (r && !r->erased) return AcDbObjectId::fromHandle(known.handle);
    }
    Record* r = d.table_record("LAYER", cadhost::sysvar_str("CLAYER", "0"));
    // Stored with the counts as they are now. If no layer was found the handle is 0, which makes
    // the next call look again.
    known = {d.serial, cadhost::sysvar_changes(), d.recordEdits, r ? uint64_t{r->handle} : 0};
    return r ? AcDbObjectId::fromHandle(r->handle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId)
{
    if (!working_) return Acad::eNotApplicable;
    return set_current(layerId, "LAYER", "CLAYER");
}

AcDbObjectId AcDbDatabase::textstyle() const
{
    if (!working_) return AcDbObjectId::kNull;
    return record_id("STYLE", cadhost::sysvar_str("TEXTSTYLE", "Standard"));
}

Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId styleId)
{
    if (!working_) return Acad::eNotApplicable;
    return set_current(styleId, "STYLE", "TEXTSTYLE");
}

// Names are compared in upper case, so "ByLayer" works too.
AcCmColor AcDbDatabase::cecolor() const
{
    std::string c = upper(cadhost::sysvar_str("CECOLOR", "BYLAYER"));
    if (c == "BYLAYER") return AcCmColor(256);
    if (c == "BYBLOCK") return AcCmColor(0);
    int n = std::atoi(c.c_str());
    // atoi gives 0 for text that is no number, so such values end as BYLAYER along with those out
    // of range: "7" gives 7, "300" gives 256. A plain "0" also gives 256; only BYBLOCK gives 0.
    return AcCmColor(n >= 1 && n <= 255 ? n : 256);
}

// Both arguments are ignored. The database starts without a drawing, and insert() refuses it until
// readDwgFile() has given it one.
AcDbDatabase::AcDbDatabase(bool, bool) {}
AcDbDatabase::AcDbDatabase(Working) : working_(true) {}
AcDbDatabase::~AcDbDatabase() = default;

// Fills a side database only; the working one is refused, so the current drawing is never replaced
// here.
Acad::ErrorStatus AcDbDatabase::readDwgFile(const char* fileName, int, bool, const char*)
{
    if (working_) return Acad::eNotApplicable;
    if (!fileName || !*fileName) return Acad::eInvalidInput;
    std::string path = fileName;
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "/a.b/plan" has no extension and becomes
    // "/a.b/plan.dxf".
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : upper(path.substr(dot));
    // The DXF file beside the named one is read: "plan.dwg" becomes "plan.dxf", while ".dxf" in
    // any case is kept as given.
    if (ext != ".DXF") path = (ext.empty() ? path : path.substr(0, dot)) + ".dxf";
    // Opened only to tell a missing file from one that cannot be parsed, which gives eBadDwgHeader
    // below.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) return Acad::eFileNotFound;
    std::string error;
    std::unique_ptr<Drawing> d = read_dxf_file(path, &error);
    if (!d) return Acad::eBadDwgHeader;
    // Replaced only after a complete read, so a failed one keeps the drawing read before.
    own_ = std::move(d);
    return Acad::eOk;
}

// Copies a side database's drawing into the current one as a block. Call it on the working
// database, with a pDb that readDwgFile() has filled.
Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const char* pBlockName, AcDbDatabase* pDb, bool)
{
    blockId = AcDbObjectId::kNull;
    if (!working_) return Acad::eNotApplicable;
    if (!pBlockName || !pDb || !pDb->own_) return Acad::eInvalidInput;
    std::string error;
    if (!insert_drawing_as_block(*pDb->own_, pBlockName, &error)) return Acad::eInvalidInput;
    // The insertion reports only success, so the new block's id is found by its name.
    Record* br = drawing().block_record(pBlockName);
    blockId = br ? AcDbObjectId::fromHandle(br->handle) : AcDbObjectId::kNull;
    return Acad::eOk;
}

AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const
{
    // One instance, made on the first call and shared by all callers, who must not delete it.
    static AcDbDatabase db{AcDbDatabase::Working{}};
    return &db;
}

AcDbHostApplicationServices* acdbHostApplicationServices()
{
    static AcDbHostApplicationServices services;
    return &services;
}
