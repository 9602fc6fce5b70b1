// Symbol tables, their records, and appending entities to a block of the object interface.
#include "objects_internal.h"

#include <algorithm>
#include <iterator>

using namespace cadhost::db;

namespace {

// The record type each table holds.
std::string record_type_of_table(const Record& table)
{
    // The table's own name group doubles as the type of its records: the table "LAYER" holds
    // records of type "LAYER". setName and add rely on this.
    auto n = first_group(table.data, 2);
    return n ? n->text : "";
}

// Whether an entity of the type may be appended to a block (no sub-entity, no table or marker).
// The answer for the last type asked is kept: the text held keeps its index that text's.
bool appendable_type(const GroupText& type)
{
    static auto* last = new GroupText;  // stays where it is made
    static bool lastAnswer = false;
    // The empty test covers the first call, when no answer is held yet. After that a run of
    // entities of one type is judged once.
    if (!last->empty() && last->index() == type.index()) return lastAnswer;
    lastAnswer = !is_sub_type(type) && is_entity_type(type);
    *last = type;
    return lastAnswer;
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTableRecord::getName(const char*& pName) const
{
    pName = nullptr;
    Record* r = rec();
    if (!r) return Acad::eNullObjectId;
    auto n = first_group(r->data, 2);
    // The text is kept in the object because the caller gets a bare pointer, good until the next
    // getName on this object or the end of the object. A record without a name group gives "" and
    // eOk.
    nameCache_ = n ? n->text : "";
    pName = nameCache_.c_str();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::getName(char*& pName) const
{
    const char* n = nullptr;
    Acad::ErrorStatus es = getName(n);
    // This copy belongs to the caller, who has to free it; later calls do not change it.
    pName = es == Acad::eOk ? acad_strdup(n) : nullptr;
    return es;
}

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const char* pName)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!pName || !valid_table_name(pName)) return Acad::eInvalidSymbolTableName;
    Record* r = rec();
    // A record that is still new has no table to clash in; AcDbSymbolTable::add makes the
    // duplicate test for it. A filed record may be given its own name again, hence other != r.
    if (!AcDbObjectAccess::is_new(this)) {
        Record* table = drawing().find(r->owner);
        Record* other = table ? drawing().table_record(record_type_of_table(*table), pName) : nullptr;
        if (other && other != r) return Acad::eDuplicateRecordName;
    }
    set_group(r->data, make_str(2, pName));
    ++drawing().recordEdits;
    return Acad::eOk;
}

AcDbLayerTableRecord::AcDbLayerTableRecord() : AcDbSymbolTableRecord("LAYER")
{
    // Colour 7 and "Continuous" are also what color and linetypeObjectId fall back on when the
    // group is missing.
    rec()->data = {make_str(2, ""), make_int(70, 0), make_int(62, 7), make_str(6, "Continuous")};
}

static int64_t flags_of(const Record* r)
{
    auto f = r ? first_group(r->data, 70) : std::nullopt;
    return f ? f->num : 0;
}

Acad::ErrorStatus AcDbLayerTableRecord::set_flag(int bit, bool on)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    int64_t f = flags_of(rec());
    // Only the given bit changes: frozen and locked together are 5, and clearing bit 1 leaves 4.
    set_group(rec()->data, make_int(70, on ? (f | bit) : (f & ~static_cast<int64_t>(bit))));
    return Acad::eOk;
}

// Three states share group 70: bit 1 for frozen, bit 2 for VPDFLT, bit 4 for locked. A record
// without the group has none of them set.
bool AcDbLayerTableRecord::isFrozen() const { return flags_of(rec()) & 1; }
Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool frozen) { return set_flag(1, frozen); }
bool AcDbLayerTableRecord::VPDFLT() const { return flags_of(rec()) & 2; }
void AcDbLayerTableRecord::setVPDFLT(bool frozen) { set_flag(2, frozen); }
bool AcDbLayerTableRecord::isLocked() const { return flags_of(rec()) & 4; }
void AcDbLayerTableRecord::setIsLocked(bool locked) { set_flag(4, locked); }

bool AcDbLayerTableRecord::isOff() const
{
    // Off is the sign of the colour group, not a flag: -3 is colour 3 switched off. A layer
    // without the group is on.
    Record* r = rec();
    auto c = r ? first_group(r->data, 62) : std::nullopt;
    return c && c->num < 0;
}

void AcDbLayerTableRecord::setIsOff(bool off)
{
    if (check_write() != Acad::eOk) return;
    Group* c = first_group(rec()->data.edit(), 62);
    int64_t v = c ? c->num : 7;
    // The sign is dropped first, so switching off a layer that is off keeps it off: -3 becomes 3,
    // then -3 again.
    if (v < 0) v = -v;
    set_group(rec()->data, make_int(62, off ? -v : v));
}

AcCmColor AcDbLayerTableRecord::color() const
{
    Record* r = rec();
    auto c = r ? first_group(r->data, 62) : std::nullopt;
    int v = c ? static_cast<int>(c->num) : 7;
    return AcCmColor(v < 0 ? -v : v);
}

void AcDbLayerTableRecord::setColor(const AcCmColor& color)
{
    if (check_write() != Acad::eOk) return;
    int v = color.colorIndex();
    // Numbers outside 1 to 255, 256 among them, become 7. Zero could not be stored here anyway
    // without losing the off state, as it carries no sign.
    if (v < 1 || v > 255) v = 7;
    // isOff reads the old value before set_group writes the new one, so a layer at -3 given colour
    // 5 ends at -5.
    set_group(rec()->data, make_int(62, isOff() ? -v : v));
}

AcDbObjectId AcDbLayerTableRecord::linetypeObjectId() const
{
    Record* r = rec();
    auto lt = r ? first_group(r->data, 6) : std::nullopt;
    // The layer holds the name of its line type, not an id, so every call looks it up. The id is
    // null when the table has no such record.
    Record* ltr = drawing().table_record("LTYPE", lt ? lt->text : "Continuous");
    return ltr ? AcDbObjectAccess::id_of(ltr->handle) : AcDbObjectId::kNull;
}

Acad::ErrorStatus AcDbLayerTableRecord::setLinetypeObjectId(AcDbObjectId id)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    Record* lt = record_of(id);
    // Other table records carry a name in group 2 as well; without the type test a layer's name
    // could be stored as a line type.
    if (!lt || lt->type != "LTYPE") return Acad::eInvalidInput;
    set_group(rec()->data, make_str(6, first_group(lt->data, 2)->text));
    return Acad::eOk;
}

AcDbTextStyleTableRecord::AcDbTextStyleTableRecord() : AcDbSymbolTableRecord("STYLE")
{
    rec()->data = {make_str(2, ""),    make_int(70, 0),     make_real(40, 0.0), make_real(41, 1.0), make_real(50, 0.0),
                   make_int(71, 0), make_real(42, 0.2), make_str(3, "txt"), make_str(4, "")};
}

static double real_or(const Record* r, int code, double fallback)
{
    // A null record and a missing group both give the fallback; a real group keeps its value in
    // pt[0].
    auto g = r ? first_group(r->data, code) : std::nullopt;
    return g ? g->pt[0] : fallback;
}

double AcDbTextStyleTableRecord::textSize() const { return real_or(rec(), 40, 0.0); }
double AcDbTextStyleTableRecord::xScale() const { return real_or(rec(), 41, 1.0); }

Acad::ErrorStatus AcDbTextStyleTableRecord::setTextSize(double size)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // Written as a negation so that NaN is refused as well. Zero is allowed and is what a new
    // style starts with; setXScale refuses it.
    if (!(size >= 0)) return Acad::eInvalidInput;
    set_group(rec()->data, make_real(40, size));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setXScale(double scale)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!(scale > 0)) return Acad::eInvalidInput;
    set_group(rec()->data, make_real(41, scale));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::fileName(const char*& name) const
{
    Record* r = rec();
    auto g = r ? first_group(r->data, 3) : std::nullopt;
    // Set before the record is judged, so even with eNullObjectId the caller gets a readable "",
    // where getName gives null. The pointer lasts until the next fileName call on this object.
    fileCache_ = g ? g->text : "";
    name = fileCache_.c_str();
    return r ? Acad::eOk : Acad::eNullObjectId;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setFileName(const char* name)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!name) return Acad::eInvalidInput;
    set_group(rec()->data, make_str(3, name));
    return Acad::eOk;
}

AcDbRegAppTableRecord::AcDbRegAppTableRecord() : AcDbSymbolTableRecord("APPID")
{
    rec()->data = {make_str(2, ""), make_int(70, 0)};
}

AcDbLinetypeTableRecord::AcDbLinetypeTableRecord() : AcDbSymbolTableRecord("LTYPE")
{
    rec()->data = {make_str(2, ""), make_int(70, 0), make_str(3, ""), make_int(72, 65), make_int(73, 0),
                   make_real(40, 0.0)};
}

AcDbBlockTableRecord::AcDbBlockTableRecord() : AcDbSymbolTableRecord("BLOCK_RECORD")
{
    // Only the name is set here; the begin and end markers are made when AcDbSymbolTable::add
    // files the block.
    rec()->data = {make_str(2, "")};
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& pOutputId, AcDbEntity* pEntity)
{
    pOutputId = AcDbObjectId::kNull;
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!pEntity) return Acad::eInvalidInput;
    // The entity is filed under the block's handle, so the block must be in the drawing already
    // and the entity must not.
    if (!resident()) return Acad::eNotInDatabase;
    if (!AcDbObjectAccess::is_new(pEntity)) return Acad::eAlreadyInDb;
    Drawing& d = drawing();
    Record* block = rec();
    Record* staged = AcDbObjectAccess::staged(pEntity);
    if (!appendable_type(staged->type)) return Acad::eWrongObjectType;
    bool paper = block->handle == d.paperSpace;
    // The groups to normalize, in a list kept with its room (taken apart by normalize_entity).
    static auto* kept = new Groups;  // stays where it is made
    Groups& in = *kept;
    in.clear();
    in.reserve(staged->data.size() + 4);  // room for a space and a few defaults
    // The block decides the space, not the entity: its own group 67 is dropped and 67 = 1 is added
    // only for paper space. Elsewhere the group stays out, which selection filters read as 0.
    std::copy_if(staged->data.begin(), staged->data.end(), std::back_inserter(in), [](const Group& g) { return g.code != 67; });
    if (paper) in.push_back(make_int(67, 1));
    Groups data;
    int err = 0;
    // normalize_entity works on a copy, so after a failure the staged groups are unchanged and the
    // entity is still new.
    const bool made = normalize_entity(d, staged->type, std::move(in), &data, &err);
    in.clear();
    if (!made) return Acad::eInvalidInput;
    staged->data = std::move(data);
    uint64_t h = AcDbObjectAccess::file(pEntity, block->handle);
    // Entities of the two spaces go into the sequence that acedSSGet walks. Those of other blocks
    // become children of the block, so mode "X" does not find them.
    if (block->handle == d.modelSpace || paper) d.append_to_sequence(h);
    else rec()->lists().children.push_back(h);
    // The parts are filed with h, which exists only once the entity itself is filed.
    AcDbObjectAccess::file_parts(pEntity, h);
    pOutputId = AcDbObjectAccess::id_of(h);
    return Acad::eOk;
}

// ---- tables -------------------------------------------------------------------------------------

Acad::ErrorStatus AcDbSymbolTable::getAt(const char* entryName, AcDbObjectId& recordId, bool getErasedRecord) const
{
    recordId = AcDbObjectId::kNull;
    Record* t = rec();
    if (!t) return Acad::eNullObjectId;
    if (!entryName) return Acad::eInvalidInput;
    // The first match in order wins. With getErasedRecord, an erased record standing before a live
    // one of the same name is the one returned.
    for (uint64_t h : t->children()) {
        Record* r = drawing().find(h);
        if (!r || (r->erased && !getErasedRecord)) continue;
        auto n = first_group(r->data, 2);
        if (n && same_name(n->text, entryName)) {
            recordId = AcDbObjectAccess::id_of(h);
            return Acad::eOk;
        }
    }
    return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const char* entryName, AcDbSymbolTableRecord*& pRec, AcDb::OpenMode mode,
                                         bool openErasedRec) const
{
    pRec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(entryName, id, openErasedRec);
    if (es != Acad::eOk) return es;
    // The choice about erased records goes to both steps, since a record found erased must also be
    // opened as such.
    return acdbOpenObject(pRec, id, mode, openErasedRec);
}

bool AcDbSymbolTable::has(const char* name) const
{
    AcDbObjectId id;
    return getAt(name, id) == Acad::eOk;
}

bool AcDbSymbolTable::has(AcDbObjectId id) const
{
    Record* t = rec();
    Record* r = record_of(id);
    // Ownership decides, so a live record of another table gives false.
    return t && r && !r->erased && r->owner == t->handle;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* pRecord)
{
    AcDbObjectId id;
    return add(id, pRecord);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& recordId, AcDbSymbolTableRecord* pRecord)
{
    recordId = AcDbObjectId::kNull;
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!pRecord) return Acad::eInvalidInput;
    if (!AcDbObjectAccess::is_new(pRecord)) return Acad::eAlreadyInDb;
    Record* t = rec();
    Record* staged = AcDbObjectAccess::staged(pRecord);
    // All checks come before the first change, so a refused record stays new and can be added
    // again once it is corrected.
    std::string tbl = record_type_of_table(*t);
    if (staged->type != tbl) return Acad::eWrongObjectType;
    auto n = first_group(staged->data, 2);
    if (!n || !valid_table_name(n->text)) return Acad::eInvalidSymbolTableName;
    if (has(n->text.c_str())) return Acad::eDuplicateRecordName;
    std::string name = n->text;
    Drawing& d = drawing();
    uint64_t h = AcDbObjectAccess::file(pRecord, t->handle);
    rec()->lists().children.push_back(h);
    // Both markers are owned by the new block, and their handles go to blockBegin and blockEnd,
    // not to children, the list appendAcDbEntity fills.
    if (tbl == "BLOCK_RECORD") {
        // A new block: its begin and end markers.
        Record* br = d.find(h);
        auto b = std::make_unique<Record>();
        b->type = "BLOCK";
        b->owner = h;
        b->data = {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockBegin"), make_str(2, name),
                   make_int(70, 0), make_pt(10, 0, 0, 0), make_str(3, name), make_str(1, "")};
        br->lists().blockBegin = d.add(std::move(b))->handle;
        auto e = std::make_unique<Record>();
        e->type = "ENDBLK";
        e->owner = h;
        e->data = {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockEnd")};
        d.find(h)->lists().blockEnd = d.add(std::move(e))->handle;
    }
    recordId = AcDbObjectAccess::id_of(h);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTable::getAt(const char* n, AcDbLayerTableRecord*& r, AcDb::OpenMode m, bool e) const
{
    r = nullptr;
    AcDbObjectId id;
    // The base class is named because the getAt declared in this class hides its overloads. The
    // lookup yields an id, which is then opened as a layer record.
    Acad::ErrorStatus es = AcDbSymbolTable::getAt(n, id, e);
    return es == Acad::eOk ? acdbOpenObject(r, id, m, e) : es;
}

Acad::ErrorStatus AcDbTextStyleTable::getAt(const char* n, AcDbTextStyleTableRecord*& r, AcDb::OpenMode m, bool e) const
{
    r = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = AcDbSymbolTable::getAt(n, id, e);
    // A failed lookup returns its own code with r still null, and nothing is opened.
    return es == Acad::eOk ? acdbOpenObject(r, id, m, e) : es;
}

Acad::ErrorStatus AcDbBlockTable::getAt(const char* n, AcDbBlockTableRecord*& r, AcDb::OpenMode m, bool e) const
{
    r = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = AcDbSymbolTable::getAt(n, id, e);
    // Lookup and opening can each fail, so the caller must check the status before using r, and
    // close the record when done.
    return es == Acad::eOk ? acdbOpenObject(r, id, m, e) : es;
}
